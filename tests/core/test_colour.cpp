/*
 * Tests the colour type and the mixing built on it, from the ground up. Packing and the HSV, HSL,
 * CIELAB and Oklab conversions come first, checked with known values and round trips. Then come
 * the mapping between CIELAB hue and a painters' RYB wheel, the mixing that walks round that
 * wheel, and the search for the largest chroma that fits the gamut. The mixing tests compute their
 * inputs and expectations with the conversions and hue mappings tested earlier, so when several
 * tests fail, the first failure is the one to look at.
 */
#include <QTest>

#include <cmath>
#include <limits>

#include "core/colour.h"

using namespace vesk;

// Needed for the Colour columns in the tables below.
Q_DECLARE_METATYPE(vesk::Colour)

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Builds the packed form independently of Colour, red in the lowest byte and alpha in the highest.
// Arguments must lie in 0 to 255, or they spill into the neighbouring channel. The cast comes
// before the shift because 255 << 24 doesn't fit a signed int.
uint32_t bytes(int r, int g, int b, int a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

bool near(float a, float b, float tol) {
    return std::fabs(a - b) <= tol;
}

// Distance from the neutral axis in CIELAB: 0 for a grey, larger for a stronger colour, whatever
// its hue.
float chroma(const Colour::Lab& l) {
    return std::sqrt(l.a * l.a + l.b * l.b);
}

} // namespace

class TestColour : public QObject {
    Q_OBJECT

private slots:
    void packing_data();
    void packing();
    void unpacking();
    void hsv_data();
    void hsv();
    void hsl_data();
    void hsl();
    void greysHaveHueZero();
    void fromHsvSectors_data();
    void fromHsvSectors();
    void hsvAndHslRoundTrip();
    void labKnownValues_data();
    void labKnownValues();
    void labRoundTrip();
    void labProjected();
    void oklabPublishedValues_data();
    void oklabPublishedValues();
    void oklabRoundTripAndAlpha();
    void ditherNoise();
    void hueAnchorTable();
    void rybMapping_data();
    void rybMapping();
    void rybRoundTrip();
    void chromaReference();
    void hueArcLeavesBaseAlone_data();
    void hueArcLeavesBaseAlone();
    void hueArcKeepsChroma();
    void hueArcComplementsTakeTheChord();
    void hueArcBaseOwnsLightness();
    void pigmentLerpStraightWhenOff();
    void gamutSearch();
};

void TestColour::packing_data() {
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<uint>("packed");
    // 1.2 and -0.1 are clamped to 255 and 0, and 0.5 * 255 = 127.5 goes up to 128.
    QTest::newRow("clamped and half") << Colour{1.2f, -0.1f, 0.5f, 1.0f} << uint(bytes(255, 0, 128, 255));
    QTest::newRow("zero") << Colour{} << uint(0);
    // In units of one byte step these are 0.5, 0.49, 254.5 and 1.5. Halves go up: rounding halves
    // to even would give 0 and 254 for the first and third.
    QTest::newRow("rounds to nearest")
        << Colour{0.5f / 255.0f, 0.49f / 255.0f, 254.5f / 255.0f, 1.5f / 255.0f} << uint(bytes(1, 0, 255, 2));
    QTest::newRow("byte order r g b a")
        << Colour{1.0f / 255, 2.0f / 255, 3.0f / 255, 4.0f / 255} << uint(bytes(1, 2, 3, 4));
    // NaN fails every ordered comparison, so a clamp can let it through, and converting it to an
    // integer is undefined. Green is an ordinary 1 to show that its neighbours don't disturb it.
    QTest::newRow("NaN packs as 0") << Colour{kNaN, 1.0f, kNaN, kNaN} << uint(bytes(0, 255, 0, 0));
    QTest::newRow("infinities clamp")
        << Colour{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 0.0f, 1.0f}
        << uint(bytes(255, 0, 0, 255));
}

void TestColour::packing() {
    QFETCH(Colour, colour);
    QFETCH(uint, packed);
    QCOMPARE(uint(colour.toRgba8()), packed);
}

void TestColour::unpacking() {
    // Every byte survives a round trip through the float form.
    for (int v = 0; v < 256; ++v) {
        // Red and green each run through all 256 values, in opposite directions, so swapped
        // channels would be noticed.
        const uint32_t p = bytes(v, 255 - v, v / 2, 255 - v / 3);
        QCOMPARE(Colour::fromRgba8(p).toRgba8(), p);
    }
    // 51 / 255 = 0.2 and 102 / 255 = 0.4, so the scale is 255 and not 256.
    const Colour c = Colour::fromRgba8(bytes(255, 0, 51, 102));
    QCOMPARE(c, (Colour{1.0f, 0.0f, 0.2f, 0.4f}));
}

void TestColour::hsv_data() {
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<float>("h");
    QTest::addColumn<float>("s");
    QTest::addColumn<float>("v");
    QTest::newRow("red") << Colour{1, 0, 0, 1} << 0.0f << 1.0f << 1.0f;
    QTest::newRow("yellow") << Colour{1, 1, 0, 1} << 60.0f << 1.0f << 1.0f;
    QTest::newRow("green") << Colour{0, 1, 0, 1} << 120.0f << 1.0f << 1.0f;
    QTest::newRow("cyan") << Colour{0, 1, 1, 1} << 180.0f << 1.0f << 1.0f;
    QTest::newRow("blue") << Colour{0, 0, 1, 1} << 240.0f << 1.0f << 1.0f;
    QTest::newRow("magenta") << Colour{1, 0, 1, 1} << 300.0f << 1.0f << 1.0f;
    // Red is the maximum and (g - b) / spread = -0.5, which is -30 degrees before 360 is added.
    QTest::newRow("rose wraps negative") << Colour{1, 0, 0.5f, 1} << 330.0f << 1.0f << 1.0f;
    // Green leads with a spread of 0.3: 60 * (2 + (0.3 - 0.1) / 0.3) = 160, and saturation is 0.3
    // / 0.4 = 0.75. The alpha of 0 must not matter.
    QTest::newRow("dark teal") << Colour{0.1f, 0.4f, 0.3f, 0} << 160.0f << 0.75f << 0.4f;
    // The maximum is 0 here, so saturation must be set to 0 rather than computed as 0 / 0.
    QTest::newRow("black") << Colour{0, 0, 0, 1} << 0.0f << 0.0f << 0.0f;
}

void TestColour::hsv() {
    QFETCH(Colour, colour);
    QFETCH(float, h);
    QFETCH(float, s);
    QFETCH(float, v);
    const Colour::Hsv hsv = colour.toHsv();
    // The hue is in degrees, up to 360, so it gets a wider tolerance than the 0 to 1 values.
    QVERIFY2(near(hsv.h, h, 1e-3f), qPrintable(QString::number(hsv.h)));
    QVERIFY(near(hsv.s, s, 1e-5f));
    QVERIFY(near(hsv.v, v, 1e-6f));
}

void TestColour::hsl_data() {
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<float>("h");
    QTest::addColumn<float>("s");
    QTest::addColumn<float>("l");
    QTest::newRow("red") << Colour{1, 0, 0, 1} << 0.0f << 1.0f << 0.5f;
    QTest::newRow("steel blue") << Colour{0.25f, 0.5f, 0.75f, 1} << 210.0f << 0.5f << 0.5f;
    // Above l = 0.5 the spread is divided by 2 - max - min: 0.2 / (2 - 1.6) = 0.5. Dividing by max
    // + min, as in the lower half, would give 0.125.
    QTest::newRow("pale, l above half") << Colour{0.9f, 0.7f, 0.8f, 1} << 330.0f << 0.5f << 0.8f;
    // For white 2 - max - min is 0, so saturation must come from the grey case and not from a
    // division.
    QTest::newRow("white") << Colour{1, 1, 1, 1} << 0.0f << 0.0f << 1.0f;
}

void TestColour::hsl() {
    QFETCH(Colour, colour);
    QFETCH(float, h);
    QFETCH(float, s);
    QFETCH(float, l);
    const Colour::Hsl hsl = colour.toHsl();
    QVERIFY2(near(hsl.h, h, 1e-3f), qPrintable(QString::number(hsl.h)));
    QVERIFY2(near(hsl.s, s, 1e-5f), qPrintable(QString::number(hsl.s)));
    QVERIFY(near(hsl.l, l, 1e-6f));
}

void TestColour::greysHaveHueZero() {
    // A spread below 1e-6 counts as grey: hue 0 in both spaces, HSL saturation
    // exactly 0, HSV saturation d / max (tiny, not zero).
    const Colour grey{0.5f, 0.5f + 4e-7f, 0.5f, 1};
    const Colour::Hsv hsv = grey.toHsv();
    const Colour::Hsl hsl = grey.toHsl();
    QCOMPARE(hsv.h, 0.0f);
    QCOMPARE(hsl.h, 0.0f);
    QCOMPARE(hsl.s, 0.0f);
    // Here d / max is about 4e-7 / 0.5 = 8e-7.
    QVERIFY(hsv.s > 0.0f && hsv.s < 1e-6f);
    QCOMPARE(Colour{}.toHsv().s, 0.0f);
}

void TestColour::fromHsvSectors_data() {
    QTest::addColumn<float>("h");
    QTest::addColumn<Colour>("expected");
    QTest::newRow("0") << 0.0f << Colour{1, 0, 0, 0.5f};
    // The middle channel is 1 - |(h / 60) mod 2 - 1| = 1 - |1.5 - 1| = 0.5. The rows up to 330
    // visit the six sectors once each, so a wrong channel order in any of them shows.
    QTest::newRow("90") << 90.0f << Colour{0.5f, 1, 0, 0.5f};
    QTest::newRow("150") << 150.0f << Colour{0, 1, 0.5f, 0.5f};
    QTest::newRow("210") << 210.0f << Colour{0, 0.5f, 1, 0.5f};
    QTest::newRow("270") << 270.0f << Colour{0.5f, 0, 1, 0.5f};
    QTest::newRow("330") << 330.0f << Colour{1, 0, 0.5f, 0.5f};
    // Not wrapped: -10 takes the first sector's formula with a negative X, 360 the last.
    QTest::newRow("-10") << -10.0f << Colour{1, -1.0f / 6.0f, 0, 0.5f};
    QTest::newRow("360") << 360.0f << Colour{1, 0, 0, 0.5f};
    // 380 / 60 is 6.33, whose remainder by 2 is 0.33, so the middle channel is 1/3. A wrapped hue
    // of 20 would put that third in green instead of blue.
    QTest::newRow("380 stays in the last sector") << 380.0f << Colour{1, 0, 1.0f / 3.0f, 0.5f};
}

void TestColour::fromHsvSectors() {
    QFETCH(float, h);
    QFETCH(Colour, expected);
    // Full saturation and value leave the sector formula bare, with no offset added to the
    // channels.
    const Colour c = Colour::fromHsv(h, 1, 1, 0.5f);
    QVERIFY2(near(c.r, expected.r, 1e-5f) && near(c.g, expected.g, 1e-5f) && near(c.b, expected.b, 1e-5f),
             qPrintable(QString("%1 %2 %3").arg(c.r).arg(c.g).arg(c.b)));
    QCOMPARE(c.a, 0.5f);
}

void TestColour::hsvAndHslRoundTrip() {
    for (int i = 0; i < 500; ++i) {
        // The periods 7, 11 and 13 share no factor, so the 500 colours are all different. They
        // include channels at 0 and 1, and black at i = 0.
        const Colour c{float(i % 7) / 6.0f, float(i % 11) / 10.0f, float(i % 13) / 12.0f, 0.25f};
        const Colour::Hsv hsv = c.toHsv();
        const Colour fromV = Colour::fromHsv(hsv.h, hsv.s, hsv.v, c.a);
        const Colour::Hsl hsl = c.toHsl();
        const Colour fromL = Colour::fromHsl(hsl.h, hsl.s, hsl.l, c.a);
        QVERIFY(near(fromV.r, c.r, 1e-5f) && near(fromV.g, c.g, 1e-5f) && near(fromV.b, c.b, 1e-5f));
        QVERIFY(near(fromL.r, c.r, 1e-5f) && near(fromL.g, c.g, 1e-5f) && near(fromL.b, c.b, 1e-5f));
        QCOMPARE(fromV.a, 0.25f);
        QCOMPARE(fromL.a, 0.25f);
    }
}

void TestColour::labKnownValues_data() {
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<float>("L");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    // Published sRGB / D65 values.
    QTest::newRow("white") << Colour{1, 1, 1, 1} << 100.0f << 0.0f << 0.0f;
    QTest::newRow("black") << Colour{0, 0, 0, 1} << 0.0f << 0.0f << 0.0f;
    QTest::newRow("mid grey") << Colour{0.5f, 0.5f, 0.5f, 1} << 53.39f << 0.0f << 0.0f;
    QTest::newRow("red") << Colour{1, 0, 0, 1} << 53.24f << 80.09f << 67.20f;
    QTest::newRow("green") << Colour{0, 1, 0, 1} << 87.73f << -86.18f << 83.18f;
    QTest::newRow("blue") << Colour{0, 0, 1, 1} << 32.30f << 79.19f << -107.86f;
}

void TestColour::labKnownValues() {
    QFETCH(Colour, colour);
    QFETCH(float, L);
    QFETCH(float, a);
    QFETCH(float, b);
    const Colour::Lab lab = colour.toLab();
    // The reference values have two decimals, which is why the tolerances are this wide.
    QVERIFY2(near(lab.L, L, 0.02f) && near(lab.a, a, 0.05f) && near(lab.b, b, 0.05f),
             qPrintable(QString("%1 %2 %3").arg(lab.L).arg(lab.a).arg(lab.b)));
}

void TestColour::labRoundTrip() {
    // White is exactly the D65 white point; fromLab keeps the caller's alpha.
    const Colour::Lab w = Colour{1, 1, 1, 1}.toLab();
    QVERIFY(near(w.L, 100.0f, 1e-4f) && near(w.a, 0.0f, 1e-4f) && near(w.b, 0.0f, 1e-4f));
    const Colour white = Colour::fromLab(100, 0, 0, 0.3f);
    QVERIFY(near(white.r, 1, 1e-5f) && near(white.g, 1, 1e-5f) && near(white.b, 1, 1e-5f));
    QCOMPARE(white.a, 0.3f);
    for (int i = 0; i < 300; ++i) {
        // 5 * 9 * 17 = 765 is more than 300, so no colour repeats.
        const Colour c{float(i % 5) / 4.0f, float(i % 9) / 8.0f, float(i % 17) / 16.0f, 1};
        const Colour::Lab lab = c.toLab();
        const Colour back = Colour::fromLab(lab.L, lab.a, lab.b, 1);
        QVERIFY2(near(back.r, c.r, 1e-4f) && near(back.g, c.g, 1e-4f) && near(back.b, c.b, 1e-4f),
                 qPrintable(QString("%1 %2 %3").arg(c.r).arg(c.g).arg(c.b)));
    }
    // No clamping on the way in: values beyond the cube give values beyond white.
    QVERIFY((Colour{1.2f, 1.2f, 1.2f, 1}.toLab().L > 100.0f));
    QVERIFY((Colour{-0.1f, -0.1f, -0.1f, 1}.toLab().L < 0.0f));
    // labToLinearRgb does not clamp either.
    const LinearRgb out = labToLinearRgb(50, 150, -150);
    QVERIFY(out.r > 1.0f || out.g < 0.0f || out.b > 1.0f);
}

void TestColour::labProjected() {
    // In gamut the projection is exactly the plain conversion.
    for (const Colour& c :
         {Colour{0.8f, 0.3f, 0.2f, 1}, Colour{0.1f, 0.5f, 0.9f, 1}, Colour{0.5f, 0.5f, 0.5f, 1}}) {
        const Colour::Lab lab = c.toLab();
        // Compared with QCOMPARE rather than near, so a projection that nudges colours already in
        // gamut fails.
        QCOMPARE(Colour::fromLabProjected(lab.L, lab.a, lab.b, 0.7f),
                 Colour::fromLab(lab.L, lab.a, lab.b, 0.7f));
    }
    // Far out of gamut: lightness kept within 2 L*, chroma given up.
    const float L = 30, a = 0, b = -120; // a blue beyond sRGB
    const Colour p = Colour::fromLabProjected(L, a, b, 0.6f);
    const Colour::Lab got = p.toLab();
    QVERIFY2(std::fabs(got.L - L) <= 2.0f, qPrintable(QString::number(got.L)));
    // The request had chroma 120; less than that must come back.
    QVERIFY(chroma(got) < std::sqrt(a * a + b * b));
    QCOMPARE(p.a, 0.6f);
    // The plain clamp keeps the chroma and loses lightness instead.
    QVERIFY(std::fabs(Colour::fromLab(L, a, b, 1).toLab().L - L) > 2.0f);
}

void TestColour::oklabPublishedValues_data() {
    QTest::addColumn<Colour>("colour");
    QTest::addColumn<float>("L");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::newRow("white") << Colour{1, 1, 1, 1} << 1.0f << 0.0f << 0.0f;
    QTest::newRow("red") << Colour{1, 0, 0, 1} << 0.62796f << 0.22486f << 0.12585f;
    QTest::newRow("green") << Colour{0, 1, 0, 1} << 0.86644f << -0.23389f << 0.17950f;
    QTest::newRow("blue") << Colour{0, 0, 1, 1} << 0.45201f << -0.03246f << -0.31153f;
    // Clamping gives (1, 0, 0), so the numbers repeat the red row. toOklab differs in this from
    // toLab, which keeps values beyond the cube.
    QTest::newRow("clamped first") << Colour{1.5f, -0.5f, -2.0f, 1} << 0.62796f << 0.22486f << 0.12585f;
}

void TestColour::oklabPublishedValues() {
    QFETCH(Colour, colour);
    QFETCH(float, L);
    QFETCH(float, a);
    QFETCH(float, b);
    const Colour::Oklab ok = colour.toOklab();
    QVERIFY2(near(ok.L, L, 2e-4f) && near(ok.a, a, 2e-4f) && near(ok.b, b, 2e-4f),
             qPrintable(QString("%1 %2 %3").arg(ok.L).arg(ok.a).arg(ok.b)));
}

void TestColour::oklabRoundTripAndAlpha() {
    for (int i = 0; i < 300; ++i) {
        const Colour c{float(i % 7) / 6.0f, float(i % 5) / 4.0f, float(i % 11) / 10.0f, 0.2f};
        const Colour::Oklab ok = c.toOklab();
        // fromOklab takes no alpha, so the 0.2 of c can't come through.
        const Colour back = Colour::fromOklab(ok.L, ok.a, ok.b);
        QVERIFY(near(back.r, c.r, 1e-3f) && near(back.g, c.g, 1e-3f) && near(back.b, c.b, 1e-3f));
        QCOMPARE(back.a, 1.0f); // always opaque, whatever the caller's colour had
    }
    // Out-of-gamut requests land inside the cube.
    const Colour far = Colour::fromOklab(0.7f, 0.4f, -0.4f);
    for (float v : {far.r, far.g, far.b})
        QVERIFY(v >= 0.0f && v <= 1.0f);
}

void TestColour::ditherNoise() {
    const float unit = 1.0f / 255.0f;
    double sum = 0;
    int alphaDiffers = 0;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // Far from 0 and 1 by more than one byte step, so clamping can't cut the noise off and
            // distort the sum.
            Colour c{0.5f, 0.25f, 0.75f, 0.5f};
            c.addDitherNoise(x, y);
            const float n = c.r - 0.5f;
            // The noise reaches at most one 8-bit step either way. The factor 1.0001 allows for
            // rounding when 0.5 is subtracted again.
            QVERIFY(std::fabs(n) <= unit * 1.0001f);
            // One value for all three colour channels.
            QVERIFY(near(c.g - 0.25f, n, 1e-6f) && near(c.b - 0.75f, n, 1e-6f));
            QVERIFY(std::fabs(c.a - 0.5f) <= unit * 1.0001f);
            // Alpha has noise of its own, but at single positions the two values may happen to
            // agree, so positions are counted rather than each one required to differ.
            if (!near(c.a - 0.5f, n, 1e-7f))
                ++alphaDiffers;
            sum += n;

            Colour again{0.5f, 0.25f, 0.75f, 0.5f};
            // Must depend on position alone: hidden state, such as a running generator, would make
            // this second call differ.
            again.addDitherNoise(x, y);
            QCOMPARE(again, c); // repeatable per position

            // At the ends of the range the noise must not push a channel out: positive noise on 1
            // and negative noise on 0 are clamped.
            Colour opaque{1, 1, 0, 1};
            opaque.addDitherNoise(x, y);
            QVERIFY(opaque.a <= 1.0f && opaque.a >= 1.0f - unit * 1.0001f);
            QVERIFY(opaque.r <= 1.0f && opaque.b >= 0.0f);
        }
    }
    // Of the 4096 positions, up to 95 may have equal noise in colour and alpha.
    QVERIFY(alphaDiffers > 4000);
    // The mean must stay within a twentieth of a byte step, or dithering would lighten or darken
    // the whole picture.
    QVERIFY(std::fabs(sum / 4096.0) < unit * 0.05); // centred on zero

    // The hash itself: (x, y) = (0, 0) hashes 0, whose noise is exactly 0; the alpha
    // salt makes its alpha noise non-zero.
    Colour z{0.5f, 0.5f, 0.5f, 0.5f};
    z.addDitherNoise(0, 0);
    QCOMPARE(z.r, 0.5f);
    QVERIFY(z.a != 0.5f);
}

void TestColour::hueAnchorTable() {
    // The wheel as the painters' reference gives it; written out here independently.
    const float expected[13][3] = {{35.1f, 0, 98.3f},     {46.3f, 30, 95.7f},    {67.1f, 60, 83.2f},
                                   {83.8f, 90, 83.9f},    {99.4f, 120, 93.3f},   {123.5f, 150, 104.8f},
                                   {148.7f, 180, 89.8f},  {186.1f, 210, 53.4f},  {271.5f, 240, 58.2f},
                                   {300.1f, 270, 108.5f}, {314.3f, 300, 122.2f}, {352.3f, 330, 87.7f},
                                   {395.1f, 360, 98.3f}};
    for (int i = 0; i < 13; ++i) {
        QCOMPARE(Colour::hueAnchors[i].labHue, expected[i][0]);
        QCOMPARE(Colour::hueAnchors[i].rybHue, expected[i][1]);
        QCOMPARE(Colour::hueAnchors[i].cmax, expected[i][2]);
    }
}

void TestColour::rybMapping_data() {
    QTest::addColumn<float>("lab");
    QTest::addColumn<float>("ryb");
    QTest::newRow("first spoke") << 35.1f << 0.0f;
    // 34 lies below the first anchor, so a turn is added and it falls between 352.3 and 395.1: 330
    // + 41.7 / 42.8 * 30 is about 359.23.
    QTest::newRow("34 is 394, between the last rows") << 34.0f << 330.0f + (394.0f - 352.3f) / 42.8f * 30.0f;
    QTest::newRow("midway rows 0 and 1") << 40.7f << 15.0f;
    QTest::newRow("spoke 8") << 271.5f << 240.0f;
    // 228.8 is halfway between the anchors 186.1 and 271.5, so the answer is halfway between 210
    // and 240.
    QTest::newRow("between 7 and 8") << 228.8f << 225.0f;
    // This row and the next take their expectation from labHueToRyb itself, so they check the
    // wrapping and not the mapping.
    QTest::newRow("negative wraps") << -7.7f << labHueToRyb(352.3f);
    QTest::newRow("720 is 0") << 720.0f << labHueToRyb(0.0f);
    // A NaN hue must still give a usable angle.
    QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
}

void TestColour::rybMapping() {
    QFETCH(float, lab);
    QFETCH(float, ryb);
    QVERIFY2(near(labHueToRyb(lab), ryb, 1e-3f), qPrintable(QString::number(labHueToRyb(lab))));
    // A literal for the wrapped case, so that it doesn't rest on the formula in the table alone.
    QVERIFY(near(labHueToRyb(34.0f), 359.2f, 0.05f));
}

void TestColour::rybRoundTrip() {
    // Stops before the thirteenth anchor, whose 360 wraps to 0 and would give 35.1 instead of its
    // 395.1.
    for (int i = 0; i < 12; ++i)
        QVERIFY(near(rybHueToLab(Colour::hueAnchors[i].rybHue), Colour::hueAnchors[i].labHue, 1e-4f));
    QVERIFY(near(rybHueToLab(360.0f), 35.1f, 1e-4f)); // 360 wraps to 0
    // Halfway through the last span is 373.7, which has to come back as 13.7.
    QVERIFY(near(rybHueToLab(345.0f), std::fmod((352.3f + 395.1f) / 2.0f, 360.0f), 1e-3f));
    QVERIFY(near(rybHueToLab(-15.0f), rybHueToLab(345.0f), 1e-4f));
    for (float h = 0; h < 360; h += 7.3f) {
        const float back = rybHueToLab(labHueToRyb(h));
        // Signed difference on the circle, brought into -180 to 180, so that 359.999 and 0.001
        // count as 0.002 apart. Adding 540 keeps the argument of fmod positive, since fmod takes
        // the sign of its dividend.
        const float diff = std::fabs(std::fmod(back - h + 540.0f, 360.0f) - 180.0f);
        QVERIFY2(diff < 1e-3f, qPrintable(QString("%1 -> %2").arg(h).arg(back)));
    }
}

void TestColour::chromaReference() {
    QVERIFY(near(chromaRefForRyb(0), 98.3f, 1e-4f));
    // 45 is halfway between the anchors at 30 and 60, so the result is the mean of 95.7 and 83.2,
    // or 89.45.
    QVERIFY(near(chromaRefForRyb(45), (95.7f + 83.2f) / 2.0f, 1e-3f));
    QVERIFY(near(chromaRefForRyb(-90), chromaRefForRyb(270), 1e-4f));
    // A NaN hue falls back to 90 instead of spreading NaN into the mix.
    QCOMPARE(chromaRefForRyb(std::numeric_limits<float>::quiet_NaN()), 90.0f);
}

void TestColour::hueArcLeavesBaseAlone_data() {
    QTest::addColumn<Colour>("ca");
    QTest::addColumn<Colour>("cb");
    QTest::addColumn<float>("t");
    QTest::addColumn<float>("strength");
    const Colour red{1, 0, 0, 1}, yellow{1, 1, 0, 1};
    QTest::newRow("strength below 0.001") << red << yellow << 0.5f << 0.0009f;
    QTest::newRow("t 0") << red << yellow << 0.0f << 1.0f;
    QTest::newRow("t 1") << red << yellow << 1.0f << 1.0f;
    // A grey has no meaningful hue, so there is no arc to walk and the base has to stand.
    QTest::newRow("grey source") << Colour{0.5f, 0.5f, 0.5f, 1} << yellow << 0.5f << 1.0f;
    QTest::newRow("near-grey, chroma about 6") << red << Colour{0.55f, 0.5f, 0.5f, 1} << 0.5f << 1.0f;
    QTest::newRow("NaN t") << red << yellow << std::numeric_limits<float>::quiet_NaN() << 1.0f;
}

void TestColour::hueArcLeavesBaseAlone() {
    QFETCH(Colour, ca);
    QFETCH(Colour, cb);
    QFETCH(float, t);
    QFETCH(float, strength);
    // Guards the near-grey row: if the conversion ever gave this colour more chroma, the row would
    // no longer test what it says.
    QVERIFY((Colour{0.55f, 0.5f, 0.5f, 1}.toLab().a < 8.0f));
    // Unlike either source and with its own alpha, so any trace of mixing would show.
    const Colour base{0.3f, 0.6f, 0.1f, 0.8f};
    QCOMPARE(mixHueInLch(base, ca, cb, t, strength, false, 55.0f), base);
}

// Two moderate colours a third of the wheel apart (RYB 180 and 300) that lie nearly
// opposite in CIELAB, so a straight mix passes close to grey.
void TestColour::hueArcKeepsChroma() {
    const float rad = 0.017453292f;
    // These are 148.7 and 314.3 degrees, 165.6 apart. Two CIELAB vectors of length 40 at that
    // angle have a mean of length about 5.
    const float h1 = rybHueToLab(180), h2 = rybHueToLab(300);
    const Colour ca = Colour::fromLab(60, 40 * std::cos(h1 * rad), 40 * std::sin(h1 * rad), 1);
    const Colour cb = Colour::fromLab(60, 40 * std::cos(h2 * rad), 40 * std::sin(h2 * rad), 1);
    const Colour straight = Colour::pigmentLerp(ca, cb, 0.5f, 0.0f, 55.0f);
    const Colour arced = Colour::pigmentLerp(ca, cb, 0.5f, 1.0f, 30.0f);
    // With strength 0 the result is the plain average of the channels, taken on the values as
    // stored.
    QCOMPARE(straight, (Colour{(ca.r + cb.r) / 2, (ca.g + cb.g) / 2, (ca.b + cb.b) / 2, 1}));
    const Colour::Lab ls = straight.toLab(), la = arced.toLab();
    QVERIFY2(chroma(ls) < 15.0f, qPrintable(QString::number(chroma(ls))));
    QVERIFY2(chroma(la) > 30.0f, qPrintable(QString::number(chroma(la))));
    // Both ends have L 60, so the arc must stay there too.
    QVERIFY(std::fabs(la.L - 60.0f) < 2.0f);
    // It walks the short way round, through the blues, weighted towards the side
    // with more colourant for its hue.
    const float h = labHueToRyb(std::atan2(la.b, la.a) * 57.29578f);
    QVERIFY2(h > 200.0f && h < 240.0f, qPrintable(QString::number(h)));
    QCOMPARE(arced.a, 1.0f);

    // Half strength moves half way from the base to the arc.
    const Colour half = mixHueInLch(straight, ca, cb, 0.5f, 0.5f, false, 30.0f);
    QVERIFY(near(half.g, (straight.g + arced.g) / 2.0f, 1e-5f));

    // Yellow and blue, which a straight mix turns grey, give a green on the wheel.
    const Colour yellow{1, 1, 0, 1};
    // The straight mean of these two is exactly (0.5, 0.5, 0.5), so the lead of green over red
    // comes entirely from the wheel.
    const Colour green = Colour::pigmentLerp(yellow, Colour{0, 0, 1, 1}, 0.5f, 1.0f, 28.0f);
    QVERIFY2(green.g > green.r + 0.3f,
             qPrintable(QString("%1 %2 %3").arg(green.r).arg(green.g).arg(green.b)));
    QVERIFY(chroma(green.toLab()) > 20.0f);
}

void TestColour::hueArcComplementsTakeTheChord() {
    // Find two saturated colours whose wheel hues lie exactly opposite: both knees are
    // then 0 and the result is the straight vector mean of the two on the wheel.
    const Colour ca = Colour::fromLab(60, 40, 20, 1);
    // Chroma and hue are read back from the finished colour, not taken from 40 and 20, because the
    // mix sees just what the colour holds.
    const Colour::Lab la = ca.toLab();
    const float h1 = labHueToRyb(std::atan2(la.b, la.a) * 57.29578f);
    // Opposite on the RYB wheel, not in CIELAB: the half turn is added in RYB degrees and then
    // mapped back.
    const float hOpp = rybHueToLab(h1 + 180.0f) * 0.017453292f;
    const Colour cb = Colour::fromLab(60, 40 * std::cos(hOpp), 40 * std::sin(hOpp), 1);
    const Colour::Lab lb = cb.toLab();
    const float C1 = chroma(la), C2 = chroma(lb);
    const float h2 = labHueToRyb(std::atan2(lb.b, lb.a) * 57.29578f);
    // Checks the premise before the result: the wrapped difference must be 180 in size, with
    // either sign.
    QVERIFY(std::fabs(std::fabs(std::fmod(h2 - h1 + 540.0f, 360.0f) - 180.0f) - 180.0f) < 0.01f);

    const float t = 0.3f;
    // Each colour is a vector with its chroma as length and its RYB hue as angle, and the two are
    // averaged with weights 0.7 and 0.3.
    const float x = C1 * std::cos(h1 * 0.017453292f) * (1 - t) + C2 * std::cos(h2 * 0.017453292f) * t;
    const float y = C1 * std::sin(h1 * 0.017453292f) * (1 - t) + C2 * std::sin(h2 * 0.017453292f) * t;
    const float chordC = std::sqrt(x * x + y * y);
    // The angle of the mean is an RYB hue and must go through rybHueToLab before it can be used
    // for a and b.
    const float chordH = rybHueToLab(std::atan2(y, x) * 57.29578f) * 0.017453292f;
    const Colour expected = Colour::fromLabProjected(la.L + (lb.L - la.L) * t, chordC * std::cos(chordH),
                                                     chordC * std::sin(chordH), 1);
    const Colour base{0.5f, 0.5f, 0.5f, 1};
    // At strength 1 the grey base must leave no trace in the colour.
    const Colour got = mixHueInLch(base, ca, cb, t, 1.0f, false, 30.0f);
    QVERIFY2(near(got.r, expected.r, 2e-3f) && near(got.g, expected.g, 2e-3f) &&
                 near(got.b, expected.b, 2e-3f),
             qPrintable(QString("%1 %2 %3 vs %4 %5 %6")
                            .arg(got.r)
                            .arg(got.g)
                            .arg(got.b)
                            .arg(expected.r)
                            .arg(expected.g)
                            .arg(expected.b)));
}

void TestColour::hueArcBaseOwnsLightness() {
    const Colour red{1, 0, 0, 1}, yellow{1, 1, 0, 1};
    const Colour darkBase{0.3f, 0.15f, 0.0f, 0.4f};
    // The flag is the only difference between the two calls, so the gap in lightness is its doing.
    const Colour owned = mixHueInLch(darkBase, red, yellow, 0.5f, 1.0f, true, 28.0f);
    const Colour lerped = mixHueInLch(darkBase, red, yellow, 0.5f, 1.0f, false, 28.0f);
    QVERIFY(std::fabs(owned.toLab().L - darkBase.toLab().L) < 2.5f);
    // Without the flag lightness comes from the two sources: red has L of about 53 and yellow
    // about 97, so the middle is near 75, far above the dark base.
    QVERIFY(lerped.toLab().L > owned.toLab().L + 20.0f);
    QCOMPARE(owned.a, 0.4f); // alpha stays the base's
}

void TestColour::pigmentLerpStraightWhenOff() {
    const Colour a{0.2f, 0.4f, 0.6f, 0.0f}, b{1.0f, 0.0f, 0.2f, 1.0f};
    // 0.0009 is under the 0.001 limit, so the plain weighted mean is due: red is 0.2 * 0.75 + 1.0
    // * 0.25 = 0.4. Alpha is weighted the same way, and colour isn't scaled by it, although a is
    // fully transparent.
    const Colour m = Colour::pigmentLerp(a, b, 0.25f, 0.0009f, 55.0f);
    QVERIFY(near(m.r, 0.4f, 1e-6f) && near(m.g, 0.3f, 1e-6f) && near(m.b, 0.5f, 1e-6f) &&
            near(m.a, 0.25f, 1e-6f));
}

void TestColour::gamutSearch() {
    // Halving 0 to 132 twelve times can raise the lower bound no further than 132 less one 4096th,
    // about 131.97.
    const float cap = 132.0f * (1.0f - std::ldexp(1.0f, -12));
    for (int space = 0; space < 4; ++space) {
        for (float L = 0; L <= 100; L += 12.5f) {
            // Hues from -30 to 393 include some outside one turn, which must give a valid chroma
            // too.
            for (float hue = -30; hue < 400; hue += 47) {
                const float c = maxChromaInGamut(MixViewSpace(space), L, hue);
                QVERIFY(c >= 0.0f && c <= cap);
            }
        }
    }
    // HSV wheel: any lightness above 0 reaches nearly the whole radius; 0 is a point.
    QVERIFY(maxChromaInGamut(MixViewSpace::HsvWheel, 40, 200) > 131.0f);
    QVERIFY(maxChromaInGamut(MixViewSpace::HsvWheel, 0, 200) <= 1.5f);
    // CIELAB: black and white have next to no chroma, mid lightness plenty.
    QVERIFY(maxChromaInGamut(MixViewSpace::Cielab, 0, 40) < 8.0f);
    QVERIFY(maxChromaInGamut(MixViewSpace::Cielab, 100, 40) < 8.0f);
    QVERIFY(maxChromaInGamut(MixViewSpace::Cielab, 55, 40) > 60.0f);
    // What the search finds really is reachable at that lightness.
    const float c = maxChromaInGamut(MixViewSpace::Cielab, 55, 40);
    // 0.6981317 is 40 degrees in radians, the hue searched for. The plain fromLab is used so that
    // a chroma beyond the gamut would be clamped and show up as a shift in lightness or chroma.
    const Colour probe = Colour::fromLab(55, c * std::cos(0.6981317f), c * std::sin(0.6981317f), 1);
    QVERIFY(std::fabs(probe.toLab().L - 55.0f) <= 2.0f);
    QVERIFY(chroma(probe.toLab()) >= c - 1.5f);
    // Unknown spaces are CIELAB.
    QCOMPARE(maxChromaInGamut(MixViewSpace(7), 55, 40), c);
    QVERIFY(maxChromaInGamut(MixViewSpace::Oklab, 60, 30) > 20.0f);
}

// Like the conversions themselves, the tests need no application object.
QTEST_APPLESS_MAIN(TestColour)
#include "test_colour.moc"
