#include <QSet>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/blend_if_data.h"
#include "core/compositing.h"
#include "core/shader_constants.h"

using namespace vesk;

Q_DECLARE_METATYPE(vesk::Colour)
Q_DECLARE_METATYPE(vesk::BlendIfRange)

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool near(float a, float b, float tol) {
    return std::fabs(a - b) <= tol;
}
bool nearColour(const Colour& a, const Colour& b, float tol) {
    return near(a.r, b.r, tol) && near(a.g, b.g, tol) && near(a.b, b.b, tol) && near(a.a, b.a, tol);
}
QString str(const Colour& c) {
    return QString("(%1, %2, %3, %4)").arg(c.r).arg(c.g).arg(c.b).arg(c.a);
}
float clamp01(float v) {
    return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
}
bool sameBits(const Colour& a, const Colour& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool hasNaN(const Colour& c) {
    return c.r != c.r || c.g != c.g || c.b != c.b || c.a != c.a;
}

// Blend-if data with only the grey this-layer range set.
BlendIfData greyThis(BlendIfRange r) {
    BlendIfData d;
    d.thisLayer[BlendIfData::Grey] = r;
    return d;
}

} // namespace

class TestCompositing : public QObject {
    Q_OBJECT

private slots:
    void opacityZeroKeepsDestination_data();
    void opacityZeroKeepsDestination();
    void normalSourceOver_data();
    void normalSourceOver();
    void modesOverTransparencyPaintTheSource();
    void modeTail();
    void oneCoat_data();
    void oneCoat();
    void oneCoatBand();
    void hueBlending();
    void hueBlendCoverage_data();
    void hueBlendCoverage();
    void badNumbersComeOutClamped_data();
    void badNumbersComeOutClamped();
    void rangeFactor_data();
    void rangeFactor();
    void untouchedBlackSideKeepsBlack();
    void blendIfWeightOfGrey_data();
    void blendIfWeightOfGrey();
    void customChannels();
    void blendIfDefaults();
    void maskCoverage();
    void shaderConstantTable();
};

void TestCompositing::opacityZeroKeepsDestination_data() {
    QTest::addColumn<int>("mode");
    for (int m = 0; m < 43; ++m)
        QTest::addRow("%s", m < 42 ? blendModeName(m) : "42") << m;
}

void TestCompositing::opacityZeroKeepsDestination() {
    QFETCH(int, mode);
    const Colour src{0.9f, 0.1f, 0.4f, 1.0f}, dst{0.2f, 0.7f, 0.3f, 0.6f};
    QCOMPARE(compositePixel(BlendMode(mode), src, dst, 0.0f, 1.0f, 0.04f), dst);
    // A transparent source gives the destination exactly, even a transparent one
    // with colour in it.
    const Colour clearDst{0.5f, 0.25f, 0.125f, 0.0f};
    QCOMPARE(compositePixel(BlendMode(mode), Colour{1, 1, 1, 0}, clearDst, 1.0f, 1.0f, 0.04f), clearDst);
    QCOMPARE(compositePixel(BlendMode(mode), src, dst, -0.5f, 0.0f, 0.04f), dst);
}

void TestCompositing::normalSourceOver_data() {
    QTest::addColumn<Colour>("src");
    QTest::addColumn<Colour>("dst");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<Colour>("expected");
    const Colour red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    QTest::newRow("opaque at 1 is the source") << red << blue << 1.0f << red;
    QTest::newRow("half over opaque") << red << blue << 0.5f << Colour{0.5f, 0, 0.5f, 1};
    QTest::newRow("half over half") << Colour{1, 0, 0, 0.5f} << Colour{0, 0, 1, 0.5f} << 1.0f
                                    << Colour{2.0f / 3.0f, 0, 1.0f / 3.0f, 0.75f};
    QTest::newRow("over transparent")
        << Colour{0.2f, 0.4f, 0.6f, 0.8f} << Colour{1, 1, 1, 0} << 0.5f << Colour{0.2f, 0.4f, 0.6f, 0.4f};
    QTest::newRow("out of range colour passes unclamped")
        << Colour{1.5f, -0.5f, 0, 1} << blue << 0.5f << Colour{0.75f, -0.25f, 0.5f, 1};
}

void TestCompositing::normalSourceOver() {
    QFETCH(Colour, src);
    QFETCH(Colour, dst);
    QFETCH(float, opacity);
    QFETCH(Colour, expected);
    const Colour out = compositePixel(BlendMode::Normal, src, dst, opacity, 0.0f, 0.04f);
    QVERIFY2(nearColour(out, expected, 1e-6f), qPrintable(str(out)));
    // Hue blending does nothing to an opaque source at full opacity.
    if (src.a * opacity >= 1.0f)
        QCOMPARE(compositePixel(BlendMode::Normal, src, dst, opacity, 1.0f, 0.04f), out);
}

void TestCompositing::modesOverTransparencyPaintTheSource() {
    // The blend is gated toward the source by the backdrop's alpha: over nothing every
    // mode paints the source colour at the source alpha.
    const Colour src{0.3f, 0.6f, 0.9f, 0.8f}, clear{0.7f, 0.2f, 0.5f, 0.0f};
    for (int m = 1; m < 41; ++m) {
        const Colour out = compositePixel(BlendMode(m), src, clear, 0.5f, 0.0f, 0.04f);
        QVERIFY2(nearColour(out, Colour{0.3f, 0.6f, 0.9f, 0.4f}, 1e-6f),
                 qPrintable(blendModeName(m) + str(out)));
    }
}

void TestCompositing::modeTail() {
    // Multiply at half coverage over an opaque backdrop: half the product, half the
    // backdrop. Over a half-transparent backdrop the blend is half gated.
    const Colour src{0.5f, 1.0f, 0.2f, 1.0f};
    const Colour out =
        compositePixel(BlendMode::Multiply, src, Colour{0.8f, 0.4f, 1.0f, 1.0f}, 0.5f, 0.0f, 0.04f);
    QVERIFY2(nearColour(out, Colour{0.6f, 0.4f, 0.6f, 1.0f}, 1e-6f), qPrintable(str(out)));
    const Colour halfDst{0.8f, 0.4f, 1.0f, 0.5f};
    const Colour out2 = compositePixel(BlendMode::Multiply, src, halfDst, 1.0f, 0.0f, 0.04f);
    // B = s * d; B' = s + (B - s) * 0.5; sa = 1 hides the backdrop.
    QVERIFY2(nearColour(out2, Colour{0.45f, 0.7f, 0.2f, 1.0f}, 1e-6f), qPrintable(str(out2)));
    // Hue blending is for Normal only.
    QCOMPARE(compositePixel(BlendMode::Multiply, src, halfDst, 0.4f, 1.0f, 0.04f),
             compositePixel(BlendMode::Multiply, src, halfDst, 0.4f, 0.0f, 0.04f));
    // Unknown modes composite as Normal.
    QCOMPARE(compositePixel(BlendMode(42), src, halfDst, 0.4f, 0.0f, 0.04f),
             compositePixel(BlendMode::Normal, src, halfDst, 0.4f, 0.0f, 0.04f));
}

void TestCompositing::oneCoat_data() {
    QTest::addColumn<Colour>("src");
    QTest::addColumn<Colour>("dst");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<Colour>("expected");
    const Colour red{1, 0, 0, 1};
    QTest::newRow("opaque destination stays") << red << Colour{0, 0, 1, 1} << 1.0f << Colour{0, 0, 1, 1};
    QTest::newRow("over transparent at 0.5") << red << Colour{0, 1, 0, 0} << 0.5f << Colour{1, 0, 0, 0.5f};
    // Coverage already above the paint's: nothing is added, the colour is not thinned.
    QTest::newRow("thicker destination stays")
        << Colour{1, 0, 0, 0.3f} << Colour{0, 0, 1, 0.8f} << 1.0f << Colour{0, 0, 1, 0.8f};
    // Below the paint by more than the band: topped up to the paint's alpha.
    // newA = 0.6, fo = (0.6 - 0.2) / 0.8 = 0.5.
    QTest::newRow("topped up") << Colour{1, 0, 0, 0.6f} << Colour{0, 0, 1, 0.2f} << 1.0f
                               << Colour{0.5f / 0.6f, 0, 0.1f / 0.6f, 0.6f};
    // Inside the band the smoothstep is half way: x = 0.5, w = 0.5, a = newA = 0.5 = dA.
    QTest::newRow("equal coverage adds nothing")
        << Colour{1, 0, 0, 0.5f} << Colour{0, 0, 1, 0.5f} << 1.0f << Colour{0, 0, 1, 0.5f};
    // dA - sa = -0.02: x = 0.25, w = 0.15625, a = 0.5 - 0.02 * 0.15625 = 0.496875;
    // fo = 0.016875 / 0.52.
    const float fo = 0.016875f / 0.52f;
    QTest::newRow("in the band") << Colour{1, 0, 0, 0.5f} << Colour{0, 0, 1, 0.48f} << 1.0f
                                 << Colour{fo / 0.496875f, 0, 0.48f * (1 - fo) / 0.496875f, 0.496875f};
}

void TestCompositing::oneCoat() {
    QFETCH(Colour, src);
    QFETCH(Colour, dst);
    QFETCH(float, opacity);
    QFETCH(Colour, expected);
    const Colour out = compositePixel(BlendMode::OneCoat, src, dst, opacity, 1.0f, 0.04f);
    QVERIFY2(nearColour(out, expected, 2e-6f), qPrintable(str(out)));
    // One Coat ignores hue blending.
    QCOMPARE(compositePixel(BlendMode::OneCoat, src, dst, opacity, 0.0f, 0.04f), out);
}

void TestCompositing::oneCoatBand() {
    QVERIFY(near(oneCoatBandForStrength(0.8f), 0.04f, 1e-7f));
    QVERIFY(near(oneCoatBandForStrength(0.0f), 0.2f, 1e-7f));
    QCOMPARE(oneCoatBandForStrength(1.0f), 1.0f / 512.0f);
    QCOMPARE(oneCoatBandForStrength(7.0f), 1.0f / 512.0f);
    QVERIFY(near(oneCoatBandForStrength(-1.0f), 0.2f, 1e-7f));
    QCOMPARE(oneCoatBandForStrength(kNaN), 1.0f / 512.0f);
    // A band of zero or NaN from a caller would divide by zero: it is taken as the
    // narrowest band instead.
    const Colour src{1, 0, 0, 0.5f}, dst{0, 0, 1, 0.5f};
    for (float band : {0.0f, -1.0f, kNaN}) {
        const Colour out = compositePixel(BlendMode::OneCoat, src, dst, 1.0f, 0.0f, band);
        QCOMPARE(out, compositePixel(BlendMode::OneCoat, src, dst, 1.0f, 0.0f, 1.0f / 512.0f));
        QVERIFY(!hasNaN(out));
    }
}

void TestCompositing::hueBlending() {
    const Colour red{1, 0, 0, 1}, yellow{1, 1, 0, 1};
    const Colour plain = compositePixel(BlendMode::Normal, red, yellow, 0.5f, 0.0f, 0.04f);
    const Colour arced = compositePixel(BlendMode::Normal, red, yellow, 0.5f, 1.0f, 0.04f);
    QCOMPARE(arced.a, plain.a);
    QVERIFY(arced != plain);
    // Exactly source-over plus what the arc adds to the plain mix.
    const Colour expectArc = mixHueInLch(Colour{1, 0.5f, 0, 1}, yellow, red, 0.5f, 1.0f, false, 55.0f);
    QVERIFY2(nearColour(arced, Colour{clamp01(expectArc.r), clamp01(expectArc.g), clamp01(expectArc.b), 1.0f},
                        1e-6f),
             qPrintable(str(arced)));
    for (float v : {arced.r, arced.g, arced.b})
        QVERIFY(v >= 0.0f && v <= 1.0f);
    // Over a colour nearly opposite in CIELAB but a third of the wheel away, a half
    // glaze keeps its colour where plain source-over turns grey.
    const float rad = 0.017453292f, h1 = rybHueToLab(180) * rad, h2 = rybHueToLab(300) * rad;
    const Colour violet = Colour::fromLab(60, 40 * std::cos(h2), 40 * std::sin(h2), 1);
    const Colour green = Colour::fromLab(60, 40 * std::cos(h1), 40 * std::sin(h1), 1);
    const Colour::Lab dull = compositePixel(BlendMode::Normal, violet, green, 0.5f, 0.0f, 0.04f).toLab();
    const Colour::Lab kept = compositePixel(BlendMode::Normal, violet, green, 0.5f, 1.0f, 0.04f).toLab();
    QVERIFY(std::hypot(dull.a, dull.b) < 15.0f);
    QVERIFY(std::hypot(kept.a, kept.b) > 25.0f);
    // The arc is weighted by the backdrop: over transparency it adds nothing.
    const Colour clear{1, 1, 0, 0};
    QCOMPARE(compositePixel(BlendMode::Normal, red, clear, 0.5f, 1.0f, 0.04f),
             compositePixel(BlendMode::Normal, red, clear, 0.5f, 0.0f, 0.04f));
    // At or below 0.001 it is off.
    QCOMPARE(compositePixel(BlendMode::Normal, red, yellow, 0.5f, 0.001f, 0.04f), plain);
    // Grey under the paint has no hue to walk from.
    const Colour greyDst{0.5f, 0.5f, 0.5f, 1};
    QCOMPARE(compositePixel(BlendMode::Normal, red, greyDst, 0.5f, 1.0f, 0.04f),
             compositePixel(BlendMode::Normal, red, greyDst, 0.5f, 0.0f, 0.04f));
}

void TestCompositing::hueBlendCoverage_data() {
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("expected");
    QTest::newRow("0") << 0.0f << 1.0f;
    QTest::newRow("0.5 full") << 0.5f << 1.0f;
    QTest::newRow("0.75 halved") << 0.75f << 0.5f;
    QTest::newRow("0.9") << 0.9f << 0.104f; // u = 0.2: 0.04 * 2.6
    QTest::newRow("1") << 1.0f << 0.0f;
}

void TestCompositing::hueBlendCoverage() {
    QFETCH(float, a);
    QFETCH(float, expected);
    QVERIFY(near(blend::hueBlendCoverage(a), expected, 1e-6f));
}

void TestCompositing::badNumbersComeOutClamped_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<Colour>("src");
    QTest::addColumn<Colour>("dst");
    QTest::addColumn<float>("opacity");
    QTest::addColumn<float>("hueBlend");
    const Colour ok{0.4f, 0.5f, 0.6f, 0.7f}, dst{0.2f, 0.3f, 0.9f, 0.8f};
    for (int m : {0, 2, 7, 10, 17, 28, 30, 39, 41}) {
        const char* n = blendModeName(m);
        QTest::addRow("%s NaN opacity", n) << m << ok << dst << kNaN << 0.5f;
        QTest::addRow("%s NaN source alpha", n) << m << Colour{0.4f, 0.5f, 0.6f, kNaN} << dst << 1.0f << 0.5f;
        QTest::addRow("%s NaN destination alpha", n)
            << m << ok << Colour{0.2f, 0.3f, 0.9f, kNaN} << 1.0f << 0.5f;
        QTest::addRow("%s NaN colours", n)
            << m << Colour{kNaN, 0.5f, kNaN, 0.7f} << Colour{0.2f, kNaN, kNaN, 0.8f} << 0.6f << 0.5f;
        QTest::addRow("%s opacity above 1", n) << m << ok << dst << 3.0f << 0.0f;
        QTest::addRow("%s alphas out of range", n)
            << m << Colour{0.4f, 0.5f, 0.6f, 2.0f} << Colour{0.2f, 0.3f, 0.9f, -1.0f} << 1.0f << 0.0f;
        QTest::addRow("%s colours out of range", n)
            << m << Colour{-2.0f, 3.0f, kInf, 0.5f} << Colour{5.0f, -kInf, -0.5f, 0.5f} << 0.8f << 1.0f;
        QTest::addRow("%s NaN hue blend", n) << m << ok << dst << 0.5f << kNaN;
    }
}

void TestCompositing::badNumbersComeOutClamped() {
    QFETCH(int, mode);
    QFETCH(Colour, src);
    QFETCH(Colour, dst);
    QFETCH(float, opacity);
    QFETCH(float, hueBlend);
    const Colour out = compositePixel(BlendMode(mode), src, dst, opacity, hueBlend, 0.04f);
    // The result alpha is always a real coverage, and a NaN factor never wipes the pixel.
    if (dst.a == dst.a || src.a == src.a)
        QVERIFY2(out.a == out.a && out.a >= 0.0f && out.a <= 1.0f, qPrintable(str(out)));
    // A NaN that arises from the inputs comes out as 0; only a pixel left exactly as it
    // was may still carry the destination's own NaN.
    if (!sameBits(out, dst))
        QVERIFY2(!hasNaN(Colour{out.r, out.g, out.b, 0}), qPrintable(str(out)));
    if (opacity != opacity)
        QCOMPARE(out, dst);
    // And the packed bytes are clamped.
    const uint32_t p = out.toRgba8();
    const Colour back = Colour::fromRgba8(p);
    QVERIFY(!hasNaN(back));
}

void TestCompositing::rangeFactor_data() {
    QTest::addColumn<BlendIfRange>("range");
    QTest::addColumn<float>("v");
    QTest::addColumn<float>("expected");
    const BlendIfRange ramp{0, 50, 200, 250};
    QTest::newRow("black end of a ramp") << ramp << 0.0f << 0.0f;
    QTest::newRow("half up the black ramp") << ramp << 25.0f << 0.5f;
    QTest::newRow("black high") << ramp << 50.0f << 1.0f;
    QTest::newRow("white low") << ramp << 200.0f << 1.0f;
    QTest::newRow("down the white ramp") << ramp << 237.5f << 0.25f;
    QTest::newRow("white high") << ramp << 250.0f << 0.0f;
    QTest::newRow("above white high") << ramp << 255.0f << 0.0f;
    const BlendIfRange lifted{20, 60, 255, 255};
    QTest::newRow("below black low") << lifted << 10.0f << 0.0f;
    QTest::newRow("at black low") << lifted << 20.0f << 0.0f;
    QTest::newRow("on the lifted ramp") << lifted << 30.0f << 0.25f;
    const BlendIfRange hard{100, 100, 255, 255};
    QTest::newRow("hard black edge below") << hard << 99.5f << 0.0f;
    QTest::newRow("hard black edge at") << hard << 100.0f << 1.0f;
    const BlendIfRange whiteMoved{0, 0, 200, 255};
    QTest::newRow("white moved, 255 gives 0") << whiteMoved << 255.0f << 0.0f;
    QTest::newRow("white moved, black kept") << whiteMoved << 0.0f << 1.0f;
    const BlendIfRange hardWhite{0, 0, 128, 128};
    QTest::newRow("hard white edge at") << hardWhite << 128.0f << 1.0f;
    QTest::newRow("hard white edge above") << hardWhite << 128.5f << 0.0f;
    QTest::newRow("default at 0") << BlendIfRange{} << 0.0f << 1.0f;
    QTest::newRow("default at 255") << BlendIfRange{} << 255.0f << 1.0f;
    QTest::newRow("below the scale clamps to 0") << whiteMoved << -25.0f << 1.0f;
    QTest::newRow("above the scale clamps to 255") << ramp << 300.0f << 0.0f;
    QTest::newRow("NaN gives 0") << BlendIfRange{} << kNaN << 0.0f;
    const BlendIfRange crossed{60, 20, 10, 5};
    QTest::newRow("crossed limits, no division by zero") << crossed << 40.0f << 0.0f;
}

void TestCompositing::rangeFactor() {
    QFETCH(BlendIfRange, range);
    QFETCH(float, v);
    QFETCH(float, expected);
    const float f = blendIfRangeFactor(range, v);
    QVERIFY2(near(f, expected, 1e-6f), qPrintable(QString::number(f)));
}

void TestCompositing::untouchedBlackSideKeepsBlack() {
    // Only the white side of the grey range moved: pure black must still show. An
    // "at or below blackLow gives 0" rule would make every pure black pixel vanish.
    BlendIfData data = greyThis({0, 0, 200, 230});
    const Colour black{0, 0, 0, 1}, under{0.5f, 0.5f, 0.5f, 1};
    QCOMPARE(blendIfWeight(data, black, under), 1.0f);
    // The same on the underlying side and on a colour channel: a red-free backdrop
    // keeps the layer when only the red range's white side moved.
    BlendIfData u;
    u.underlying[BlendIfData::Red] = {0, 0, 100, 150};
    QCOMPARE(blendIfWeight(u, under, Colour{0, 1, 1, 1}), 1.0f);
    QCOMPARE(blendIfWeight(u, under, Colour{1, 0, 0, 1}), 0.0f);
    // And the white side does what it was moved to do.
    QCOMPARE(blendIfWeight(data, Colour{1, 1, 1, 1}, under), 0.0f);
    // Through the compositor: black paint under such a layer keeps its coverage.
    const float w = blendIfWeight(data, black, Colour{1, 1, 1, 1});
    const Colour out = compositePixel(BlendMode::Normal, black, Colour{1, 1, 1, 1}, w, 0.0f, 0.04f);
    QCOMPARE(out, (Colour{0, 0, 0, 1}));
}

void TestCompositing::blendIfWeightOfGrey_data() {
    QTest::addColumn<Colour>("thisColour");
    QTest::addColumn<Colour>("under");
    QTest::addColumn<float>("expected");
    const Colour mid{0.5f, 0.5f, 0.5f, 1};
    QTest::newRow("luma 25 of 255") << Colour{25.0f / 255, 25.0f / 255, 25.0f / 255, 1} << mid << 0.5f;
    QTest::newRow("luma 0") << Colour{0, 0, 0, 1} << mid << 0.0f;
    QTest::newRow("luma 255") << Colour{1, 1, 1, 1} << mid << 1.0f;
    // Grey is weighted luma: pure blue has luma 0.114 * 255 = 29.07.
    QTest::newRow("pure blue") << Colour{0, 0, 1, 1} << mid << 29.07f / 50.0f;
    QTest::newRow("NaN colour") << Colour{kNaN, 0, 0, 1} << mid << 0.0f;
}

void TestCompositing::blendIfWeightOfGrey() {
    QFETCH(Colour, thisColour);
    QFETCH(Colour, under);
    QFETCH(float, expected);
    const BlendIfData data = greyThis({0, 50, 255, 255});
    const float w = vesk::blendIfWeight(data, thisColour, under);
    QVERIFY2(near(w, expected, 1e-4f), qPrintable(QString::number(w)));
}

void TestCompositing::customChannels() {
    BlendIfData data;
    CustomBlendIfChannel red;
    red.name = "Reds";
    red.target = Colour{1, 0, 0, 1};
    red.thisLayer = {0, 255, 255, 255};
    data.custom.push_back(red);
    const Colour mid{0.5f, 0.5f, 0.5f, 1};
    QCOMPARE(blendIfWeight(data, Colour{1, 0, 0, 1}, mid), 1.0f);
    QCOMPARE(blendIfWeight(data, Colour{0, 1, 1, 1}, mid), 0.0f); // distance sqrt(3)
    // Half way in distance, half way up the ramp.
    const float w = blendIfWeight(data, Colour{1, 0.5f, 0.5f, 1}, mid);
    QVERIFY(near(w, 1.0f - std::sqrt(0.5f) / 1.7320508f, 1e-4f));

    // The underlying range of the same channel multiplies in.
    data.custom[0].underlying = {0, 0, 127, 128};
    QCOMPARE(blendIfWeight(data, Colour{1, 0, 0, 1}, Colour{1, 0, 0, 1}), 0.0f);
    QCOMPARE(blendIfWeight(data, Colour{1, 0, 0, 1}, Colour{0, 1, 1, 1}), 1.0f);

    // A channel with default ranges is off whatever its colour.
    BlendIfData off;
    off.custom.push_back(CustomBlendIfChannel{"x", Colour{0, 1, 0, 1}, {}, {}});
    QVERIFY(off.isDefault());
    QCOMPARE(blendIfWeight(off, Colour{1, 0, 1, 1}, Colour{1, 0, 1, 1}), 1.0f);

    // Grey and custom channels multiply.
    BlendIfData both = data;
    both.custom[0].underlying = {};
    both.thisLayer[BlendIfData::Grey] = {0, 255, 255, 255};
    const Colour pureRed{1, 0, 0, 1};
    QVERIFY(near(blendIfWeight(both, pureRed, mid), 0.299f, 1e-5f));
}

void TestCompositing::blendIfDefaults() {
    BlendIfData d;
    QVERIFY(d.isDefault());
    for (int i = 0; i < 4; ++i)
        QCOMPARE(d.thisLayer[i], (BlendIfRange{0, 0, 255, 255}));
    QCOMPARE(blendIfWeight(d, Colour{0, 0, 0, 1}, Colour{1, 1, 1, 1}), 1.0f);
    d.editorChannel = 3; // the editor's view, not a restriction
    QVERIFY(d.isDefault());
    for (int i = 0; i < 4; ++i) {
        BlendIfData t, u;
        t.thisLayer[i].whiteLow = 254;
        u.underlying[i].blackHigh = 1;
        QVERIFY(!t.isDefault());
        QVERIFY(!u.isDefault());
    }
    BlendIfData c;
    c.custom.push_back(CustomBlendIfChannel{"", Colour{}, {}, {0, 0, 255, 254}});
    QVERIFY(!c.isDefault());
}

void TestCompositing::maskCoverage() {
    QCOMPARE(maskCoverageOfPixel(0x00ffffffu), 1.0f); // alpha ignored
    QCOMPARE(maskCoverageOfPixel(0xff000000u), 0.0f);
    QVERIFY(near(maskCoverageOfPixel(0xff0000ffu), 0.299f, 1e-6f));
    QVERIFY(near(maskCoverageOfPixel(0xff00ff00u), 0.587f, 1e-6f));
    QVERIFY(near(maskCoverageOfPixel(0xffff0000u), 0.114f, 1e-6f));
}

void TestCompositing::shaderConstantTable() {
    using namespace shaderconst;
    QSet<QString> names;
    for (const ShaderFloatConstant& c : shaderFloatConstants()) {
        QVERIFY2(!names.contains(c.name), c.name);
        names.insert(c.name);
        QVERIFY(c.count >= 1 && c.values);
        for (int i = 0; i < c.count; ++i)
            QVERIFY(std::isfinite(c.values[i]));
    }
    for (const ShaderUintConstant& c : shaderUintConstants()) {
        QVERIFY2(!names.contains(c.name), c.name);
        names.insert(c.name);
    }
    // The table carries the numbers the code computes with.
    auto find = [](const char* n) -> const ShaderFloatConstant* {
        for (const ShaderFloatConstant& c : shaderFloatConstants())
            if (QByteArray(c.name) == n)
                return &c;
        return nullptr;
    };
    QVERIFY(find("kHueBlendSoftFull") && find("kHueBlendSoftFull")->values[0] == 55.0f);
    QVERIFY(find("kOneCoatDefaultBand") && find("kOneCoatDefaultBand")->values[0] == 0.04f);
    QVERIFY(find("kHueAnchorLabHue") && find("kHueAnchorLabHue")->count == 13);
    QVERIFY(find("kXyzToSrgb") && find("kXyzToSrgb")->count == 9);
    QCOMPARE(kDitherAlphaSalt, 88945243u);
    QCOMPARE(kDitherUnit, 1.0f / 65535.0f);
}

QTEST_APPLESS_MAIN(TestCompositing)
#include "test_compositing.moc"
