/*
 * Checks blendColour and blendModeName against values worked by hand, using Qt Test tables: a slot
 * ending in _data fills the rows, and the slot it is named after runs once per row and fetches the
 * columns by name. Modes travel as plain ints, so numbers outside the enum can be tried too.
 * Separable modes are fed greys, which lets one s and d pair exercise three channels, and a
 * further test gives the channels different pairs. The rest pin the common rules: the result
 * carries the source's alpha, and unknown mode numbers return the source.
 */
#include <QTest>

#include <cmath>
#include <limits>

#include "core/blend_mode.h"

using namespace vesk;

// Lets a Colour travel in a QVariant, which addColumn and QFETCH rely on. The macro specialises a
// Qt template, so it has to stand at global scope.
Q_DECLARE_METATYPE(vesk::Colour)

namespace {

Colour grey(float v, float a = 1.0f) {
    return Colour{v, v, v, a};
}

// Inclusive absolute tolerance: tol 0 demands equality, and a NaN on either side gives false, so a
// NaN result fails its test.
bool near(float a, float b, float tol) {
    return std::fabs(a - b) <= tol;
}

} // namespace

// QTest finds the tests through the meta-object, so they must stay private slots, and a table must
// be named exactly after its test plus _data.
class TestBlendModes : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void separable_data();
    void separable();
    void channelsAreIndependent();
    void nonSeparable_data();
    void nonSeparable();
    void alphaIsTheSources();
    void passThroughModes();
};

void TestBlendModes::names_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    // The position in this list is the mode's number: Multiply is third, so it must be mode 2.
    // Inserting a mode in the middle of the enum shifts the names after it and fails here.
    const char* expected[] = {"Normal",
                              "Darken",
                              "Multiply",
                              "Color Burn",
                              "Linear Burn",
                              "Lighten",
                              "Screen",
                              "Color Dodge",
                              "Linear Dodge (Add)",
                              "Overlay",
                              "Soft Light",
                              "Hard Light",
                              "Vivid Light",
                              "Linear Light",
                              "Pin Light",
                              "Difference",
                              "Exclusion",
                              "Hue",
                              "Saturation",
                              "Color",
                              "Luminosity",
                              "Grain Extract",
                              "Grain Merge",
                              "Hard Mix",
                              "Geometric Mean",
                              "Parallel",
                              "Allanon",
                              "Fog Lighten",
                              "Easy Dodge",
                              "Flat Light",
                              "Gamma Light",
                              "Gamma Illumination",
                              "Gamma Dark",
                              "Fog Darken",
                              "Reflect",
                              "Glow",
                              "Freeze",
                              "Heat",
                              "Subtract",
                              "Divide",
                              "Hard Overlay",
                              "One Coat"};
    // The bound must equal the length of the list, since a larger one would read past its end.
    for (int m = 0; m < 42; ++m)
        QTest::addRow("%d", m) << m << QString(expected[m]);
    QTest::newRow("42") << 42 << QString("Unknown");
    QTest::newRow("255") << 255 << QString("Unknown");
    // 258 is 0x102, whose low byte is 2, so the upper bits must be dropped before the name is
    // looked up.
    QTest::newRow("only the low byte: 256 + 2") << 258 << QString("Multiply");
    // In two's complement the low byte of -1 is 255, which names no mode.
    QTest::newRow("only the low byte: -1") << -1 << QString("Unknown");
}

void TestBlendModes::names() {
    QFETCH(int, mode);
    QFETCH(QString, name);
    QCOMPARE(QString(blendModeName(mode)), name);
    if (mode >= 0 && mode < 42)
        QCOMPARE(QString(blendModeName(BlendMode(mode))), name);
    // Ties the last mode to the count, so adding a mode means extending this test as well.
    QCOMPARE(int(BlendMode::OneCoat), 41);
    QCOMPARE(kBlendModeCount, 42);
}

// Pairs chosen on both sides of every test a mode makes, and on its thresholds.
void TestBlendModes::separable_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("s");
    QTest::addColumn<float>("d");
    QTest::addColumn<float>("expected");
    auto row = [](BlendMode m, float s, float d, float e) {
        QTest::addRow("%s s=%g d=%g", blendModeName(m), double(s), double(d)) << int(m) << s << d << e;
    };
    using M = BlendMode;
    row(M::Darken, 0.3f, 0.6f, 0.3f);
    row(M::Darken, 0.8f, 0.2f, 0.2f);
    row(M::Multiply, 0.5f, 0.5f, 0.25f);
    row(M::Multiply, 1.0f, 0.3f, 0.3f);
    row(M::ColorBurn, 0.0f, 1.0f, 1.0f); // d = 1 wins over s = 0
    row(M::ColorBurn, 0.0f, 0.5f, 0.0f);
    // 1 - (1 - d) / s = 1 - 0.4 / 0.8 = 0.5, while the next row reaches 1 - 0.5 / 0.2 = -1.5 and
    // is clamped to 0.
    row(M::ColorBurn, 0.8f, 0.6f, 0.5f);
    row(M::ColorBurn, 0.2f, 0.5f, 0.0f);
    row(M::LinearBurn, 0.7f, 0.6f, 0.3f);
    row(M::LinearBurn, 0.2f, 0.3f, 0.0f);
    row(M::Lighten, 0.3f, 0.6f, 0.6f);
    row(M::Lighten, 0.9f, 0.6f, 0.9f);
    row(M::Screen, 0.5f, 0.5f, 0.75f);
    row(M::ColorDodge, 1.0f, 0.0f, 0.0f); // d = 0 wins over s = 1
    row(M::ColorDodge, 1.0f, 0.5f, 1.0f);
    // d / (1 - s) = 0.25 / 0.5 = 0.5; with d = 0.75 the quotient is 1.5 and is cut to 1.
    row(M::ColorDodge, 0.5f, 0.25f, 0.5f);
    row(M::ColorDodge, 0.5f, 0.75f, 1.0f);
    row(M::LinearDodge, 0.3f, 0.4f, 0.7f);
    row(M::LinearDodge, 0.7f, 0.6f, 1.0f);
    // Up to d = 0.5 the result is 2sd = 0.3. Above it, as in the d = 0.75 row, it is 1 - 2(1 -
    // s)(1 - d) = 1 - 2 * 0.8 * 0.25 = 0.6.
    row(M::Overlay, 0.6f, 0.25f, 0.3f);
    row(M::Overlay, 0.6f, 0.5f, 0.6f); // both branches agree at the switch
    row(M::Overlay, 0.2f, 0.75f, 0.6f);
    // Below s = 0.5 the mode darkens: d - (1 - 2s) * d * (1 - d) = 0.5 - 0.5 * 0.25 = 0.375. At s
    // = 0.5 d comes back unchanged.
    row(M::SoftLight, 0.25f, 0.5f, 0.375f);
    row(M::SoftLight, 0.5f, 0.3f, 0.3f);
    row(M::SoftLight, 0.75f, 0.25f, 0.375f); // polynomial branch at d = 0.25
    row(M::SoftLight, 0.75f, 0.64f, 0.72f);  // square-root branch
    row(M::HardLight, 0.25f, 0.6f, 0.3f);
    row(M::HardLight, 0.5f, 0.6f, 0.6f);
    row(M::HardLight, 0.75f, 0.6f, 0.8f);
    row(M::VividLight, 0.5f, 0.3f, 0.3f); // burn half with 2s = 1 gives d
    // Burn with 2s = 0.5 in place of s: 1 - 0.4 / 0.5 = 0.2. For s = 0.75 it is a dodge with 2s -
    // 1 = 0.5: 0.25 / 0.5 = 0.5.
    row(M::VividLight, 0.25f, 0.6f, 0.2f);
    row(M::VividLight, 0.2f, 1.0f, 1.0f);
    row(M::VividLight, 0.75f, 0.25f, 0.5f);
    row(M::VividLight, 1.0f, 0.0f, 0.0f);
    row(M::VividLight, 1.0f, 0.5f, 1.0f);
    row(M::LinearLight, 0.75f, 0.25f, 0.75f);
    row(M::LinearLight, 0.1f, 0.5f, 0.0f);
    row(M::LinearLight, 0.9f, 0.8f, 1.0f);
    // The lower half takes min(d, 2s) = min(0.8, 0.5). The upper half takes max(d, 2s - 1), so at
    // s = 0.75 a d of 0.2 is raised to 0.5 and 0.9 stays.
    row(M::PinLight, 0.25f, 0.8f, 0.5f);
    row(M::PinLight, 0.5f, 0.7f, 0.7f);
    row(M::PinLight, 0.75f, 0.2f, 0.5f);
    row(M::PinLight, 0.75f, 0.9f, 0.9f);
    row(M::Difference, 0.2f, 0.7f, 0.5f);
    row(M::Difference, 0.9f, 0.4f, 0.5f);
    row(M::Exclusion, 0.5f, 0.5f, 0.5f);
    row(M::Exclusion, 1.0f, 0.25f, 0.75f);
    row(M::GrainExtract, 0.25f, 0.5f, 0.75f);
    row(M::GrainExtract, 0.9f, 0.1f, 0.0f);
    row(M::GrainMerge, 0.75f, 0.5f, 0.75f);
    row(M::GrainMerge, 0.9f, 0.9f, 1.0f);
    row(M::HardMix, 0.25f, 0.6f, 0.0f);  // vivid 0.2
    row(M::HardMix, 0.75f, 0.25f, 1.0f); // vivid exactly 0.5 is not below 0.5
    row(M::GeometricMean, 0.25f, 1.0f, 0.5f);
    // The product is negative, so a bare square root would give NaN; 0 is required instead.
    row(M::GeometricMean, -0.5f, 0.5f, 0.0f);
    row(M::Parallel, 0.0f, 0.0f, 0.0f); // no division by zero
    row(M::Parallel, 0.5f, 0.5f, 0.5f);
    // 2sd / (s + d) = 0.5 / 1.25 = 0.4.
    row(M::Parallel, 1.0f, 0.25f, 0.4f);
    row(M::Allanon, 0.5f, 0.25f, 0.375f);
    row(M::Allanon, 1.5f, 1.5f, 1.5f); // the one separable mode that is not clamped
    row(M::FogLighten, 0.25f, 1.0f, 0.625f);
    row(M::FogLighten, 0.1f, 0.1f, 0.0f);
    row(M::FogLighten, 1.0f, 1.0f, 1.0f);
    row(M::EasyDodge, 1.0f, 0.2f, 1.0f);
    row(M::EasyDodge, 0.5f, 0.25f, 0.25f / 1.5f);
    row(M::EasyDodge, 0.5f, 0.5f, 0.5f);
    row(M::FlatLight, 0.75f, 0.25f, 0.5f);
    row(M::FlatLight, 0.25f, 0.6f, 0.2f);
    row(M::GammaLight, 0.0f, 0.5f, 1.0f);
    row(M::GammaLight, 0.5f, 0.5f, 0.25f);
    row(M::GammaLight, 1.0f, 0.3f, 0.3f);
    row(M::GammaIllumination, 0.0f, 0.5f, 1.0f);
    row(M::GammaIllumination, 0.5f, 0.5f, 0.75f);
    row(M::GammaDark, 0.5f, 0.25f, 0.5f);
    // 0.25 to the power 0.001 is about 0.9986, far enough from 1 for the 2e-6 tolerance to tell
    // the floor from an exponent of 0.
    row(M::GammaDark, 0.0f, 0.25f, std::pow(0.25f, 0.001f)); // exponent floored at 0.001
    row(M::FogDarken, 0.5f, 0.5f, 0.5f);
    row(M::FogDarken, 0.0f, 0.0f, 0.0f);
    row(M::FogDarken, 1.0f, 0.8f, 1.0f);
    row(M::Reflect, 0.5f, 1.0f, 1.0f);
    row(M::Reflect, 0.5f, 0.5f, 0.25f / 0.500001f);
    row(M::Reflect, 0.8f, 0.5f, 1.0f);
    row(M::Glow, 1.0f, 0.5f, 1.0f);
    row(M::Glow, 0.5f, 0.5f, 0.25f / 0.500001f);
    row(M::Glow, 0.5f, 0.8f, 1.0f);
    row(M::Freeze, 0.5f, 0.0f, 0.0f);
    row(M::Freeze, 0.5f, 0.5f, 1.0f - 0.25f / 0.500001f);
    row(M::Freeze, 0.0f, 0.5f, 0.0f);
    row(M::Heat, 0.0f, 0.5f, 0.0f);
    row(M::Heat, 0.5f, 0.5f, 1.0f - 0.25f / 0.500001f);
    row(M::Heat, 0.5f, 0.0f, 0.0f);
    row(M::Subtract, 0.3f, 0.5f, 0.2f);
    row(M::Subtract, 0.6f, 0.5f, 0.0f);
    // d / s must give 1, not infinity, when s is 0; further down 0.5 / 0.25 = 2 is cut to 1 as
    // well.
    row(M::Divide, 0.0f, 0.5f, 1.0f);
    row(M::Divide, 0.5f, 0.25f, 0.5f);
    row(M::Divide, 0.25f, 0.5f, 1.0f);
    row(M::HardOverlay, 0.49f, 0.6f, 2.0f * 0.49f * 0.6f);
    row(M::HardOverlay, 0.5f, 0.6f, 0.4f); // jumps at 0.5 from about d to 1 - d
    // (1 - d) / (2 - 2s) = 0.2 / 0.5 = 0.4. At s = 1 that divisor is 0 and the answer has to be 1.
    row(M::HardOverlay, 0.75f, 0.8f, 0.4f);
    row(M::HardOverlay, 1.0f, 0.6f, 1.0f);
}

void TestBlendModes::separable() {
    QFETCH(int, mode);
    QFETCH(float, s);
    QFETCH(float, d);
    QFETCH(float, expected);
    // The two alphas differ, so a result that mixed in the destination's would fail the last
    // check.
    const Colour out = blendColour(mode, grey(s, 0.7f), grey(d, 0.2f));
    QVERIFY2(near(out.r, expected, 2e-6f), qPrintable(QString("got %1").arg(double(out.r), 0, 'g', 9)));
    QCOMPARE(out.g, out.r);
    QCOMPARE(out.b, out.r);
    QCOMPARE(out.a, 0.7f);
}

void TestBlendModes::channelsAreIndependent() {
    // Three different pairs in r, g, b must give each pair's own answer.
    const Colour src{0.25f, 0.75f, 0.5f, 1}, dst{0.5f, 0.25f, 0.3f, 1};
    // r: 2 * 0.25 * 0.5 = 0.25; g: 1 - 2 * 0.25 * 0.75 = 0.625; b: s = 0.5 returns d = 0.3.
    const Colour hard = blendColour(BlendMode::HardLight, src, dst);
    QVERIFY(near(hard.r, 0.25f, 1e-6f) && near(hard.g, 0.625f, 1e-6f) && near(hard.b, 0.3f, 1e-6f));
    // r has d = 1 and stays 1, g falls to 1 - 1 / 0.75 and clamps to 0, b is 1 - 0.5 / 0.5 = 0.
    // Tolerance 0 demands the first two exactly.
    const Colour burn = blendColour(BlendMode::ColorBurn, src, Colour{1.0f, 0.0f, 0.5f, 1});
    QVERIFY(near(burn.r, 1.0f, 0) && near(burn.g, 0.0f, 0) && near(burn.b, 0.0f, 1e-6f));
}

void TestBlendModes::nonSeparable_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<Colour>("src");
    QTest::addColumn<Colour>("dst");
    QTest::addColumn<Colour>("expected");
    const Colour red{1, 0, 0, 0.6f};
    const Colour steel{0.25f, 0.5f, 0.75f, 1}; // HSL 210, 0.5, 0.5
    const Colour darkGrey{0.2f, 0.2f, 0.2f, 0.6f};
    // With steel's s and l of 0.5 the channel spread is (1 - |2l - 1|) * s = 0.5, centred on l, so
    // the channels run from 0.25 to 0.75.
    QTest::newRow("Hue: red hue, steel s and l")
        << int(BlendMode::Hue) << red << steel << Colour{0.75f, 0.25f, 0.25f, 0.6f};
    QTest::newRow("Saturation: steel hue and l, full s")
        << int(BlendMode::Saturation) << red << steel << Colour{0.0f, 0.5f, 1.0f, 0.6f};
    QTest::newRow("Color: red hue and s, steel l")
        << int(BlendMode::Color) << red << steel << Colour{1, 0, 0, 0.6f};
    // At l = 0.2 the spread is 0.4 * 0.5 = 0.2, hence 0.1 to 0.3, and hue 210 puts green midway.
    QTest::newRow("Luminosity: steel hue and s, grey l")
        << int(BlendMode::Luminosity) << darkGrey << steel << Colour{0.1f, 0.2f, 0.3f, 0.6f};
    // A grey has hue 0 and saturation 0: Hue paints red, Color paints a grey.
    QTest::newRow("Hue with a grey source")
        << int(BlendMode::Hue) << darkGrey << steel << Colour{0.75f, 0.25f, 0.25f, 0.6f};
    QTest::newRow("Color with a grey source")
        << int(BlendMode::Color) << darkGrey << steel << Colour{0.5f, 0.5f, 0.5f, 0.6f};
    // The red comes from the destination's hue of 0, not from the source's colour: full saturation
    // at l = 0.4 spreads the channels from 0 to 0.8.
    QTest::newRow("Saturation over a grey")
        << int(BlendMode::Saturation) << red << Colour{0.4f, 0.4f, 0.4f, 1} << Colour{0.8f, 0.0f, 0.0f, 0.6f};
}

void TestBlendModes::nonSeparable() {
    QFETCH(int, mode);
    QFETCH(Colour, src);
    QFETCH(Colour, dst);
    QFETCH(Colour, expected);
    const Colour out = blendColour(mode, src, dst);
    QVERIFY2(near(out.r, expected.r, 1e-5f) && near(out.g, expected.g, 1e-5f) &&
                 near(out.b, expected.b, 1e-5f),
             qPrintable(QString("%1 %2 %3").arg(out.r).arg(out.g).arg(out.b)));
    QCOMPARE(out.a, expected.a);
}

void TestBlendModes::alphaIsTheSources() {
    const Colour src{0.3f, 0.6f, 0.9f, 0.35f}, dst{0.8f, 0.1f, 0.4f, 0.9f};
    // Runs on to 43 so that two numbers past the last mode are held to the same rule.
    for (int m = 0; m < 44; ++m) {
        QCOMPARE(blendColour(m, src, dst).a, 0.35f);
        // Neither alpha takes part in the colour.
        Colour src2 = src, dst2 = dst;
        src2.a = 1.0f;
        dst2.a = 0.0f;
        const Colour a = blendColour(m, src, dst), b = blendColour(m, src2, dst2);
        // Alpha is zeroed on both sides so that just the colour is compared. The extra parentheses
        // stop the commas inside the braces from splitting the macro's arguments.
        QCOMPARE((Colour{a.r, a.g, a.b, 0}), (Colour{b.r, b.g, b.b, 0}));
    }
}

void TestBlendModes::passThroughModes() {
    const Colour src{0.3f, 0.6f, 0.9f, 0.35f}, dst{0.8f, 0.1f, 0.4f, 0.9f};
    QCOMPARE(blendColour(BlendMode::Normal, src, dst), src);
    QCOMPARE(blendColour(BlendMode::OneCoat, src, dst), src);
    // Numbers without a mode behave like Normal rather than giving black or an error.
    QCOMPARE(blendColour(42, src, dst), src);
    QCOMPARE(blendColour(200, src, dst), src);
    QCOMPARE(blendColour(256 + 2, src, dst), blendColour(BlendMode::Multiply, src, dst)); // low byte only
}

// Runs the tests without creating an application object. The moc output has to be included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_APPLESS_MAIN(TestBlendModes)
#include "test_blend_modes.moc"
