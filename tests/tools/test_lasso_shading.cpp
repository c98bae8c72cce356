/*
 * Checks the per-pixel maths of the lasso paint at single points, with expected values that can be
 * followed by hand or were pinned in advance. It goes from the hash and the noise up to the fan
 * strands, the pressure factor, the shape's coverage, the texture and colour mixing and the bevel,
 * and ends with shadePixel, which joins several of these steps. Because the upper steps draw their
 * random values from hash01, a change in the hash or in how a seed is mixed shifts the pinned
 * results above it as well. The helpers build uniform textures and quiet fans so that one effect
 * shows at a time.
 */
#include "tools/lasso_paint_shading.h"

#include "brush/texture_asset.h"
#include "core/blend_mode.h"

#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

// A difference equal to eps still passes. NaN fails, because a comparison with it is false.
bool near(float a, float b, float eps = 1e-5f) {
    return std::fabs(a - b) <= eps;
}

bool nearColour(Colour a, Colour b, float eps = 1e-5f) {
    return near(a.r, b.r, eps) && near(a.g, b.g, eps) && near(a.b, b.b, eps) && near(a.a, b.a, eps);
}

// A 2 x 2 texture of one colour (RGBA bytes); grey from its luma, colour plane when asked.
TextureAsset flatTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool colour) {
    TextureAsset t;
    t.width = 2;
    t.height = 2;
    // Integer luma with weights that add up to 1000, so a grey stays exact: 153 gives 153. Pure
    // blue gives 114 * 255 / 1000 = 29, rounded down. As all four texels are alike, the sampling
    // position does not affect the result.
    const uint8_t grey = uint8_t((299u * r + 587u * g + 114u * b) / 1000u);
    t.greyPixels.assign(4, grey);
    if (colour)
        for (int i = 0; i < 4; ++i)
            t.colourPixels.insert(t.colourPixels.end(), {r, g, b, a});
    return t;
}

// Fan settings with every smearing effect off, so a strand's coverage is its hashes alone.
LassoPaintSettings plainFan() {
    LassoPaintSettings s;
    s.fill = 2;
    s.fanSource = 0;
    s.fanWobble = 0.0f;
    s.fanJitter = 0.0f;
    s.fanBreakup = 0.0f;
    s.fanDensity = 1.0f;
    // With a scale of 6, strand k covers r from 6k to 6k + 6 and has its centre at 6k + 3; the
    // tests below pick their radii by this.
    s.fanScale = 6.0f;
    return s;
}

LassoTextureFrame frameAt(float pivotX, float pivotY, uint32_t seed) {
    LassoTextureFrame f;
    f.pivotX = pivotX;
    f.pivotY = pivotY;
    f.seed = seed;
    return f;
}

} // namespace

class TestLassoShading : public QObject {
    Q_OBJECT
private slots:
    // Expected values worked out independently from the hash and noise formulas in exact
    // 32-bit wrapping arithmetic.
    void hashPinned_data() {
        QTest::addColumn<uint>("n");
        QTest::addColumn<double>("value");
        QTest::newRow("0") << 0u << 0.0;
        QTest::newRow("1") << 1u << 0.40834903717041016;
        QTest::newRow("golden") << 0x9e3779b1u << 0.42703574895858765;
        QTest::newRow("all ones") << 0xffffffffu << 0.4039384126663208;
        QTest::newRow("123456789") << 123456789u << 0.6599404215812683;
    }
    void hashPinned() {
        QFETCH(uint, n);
        QFETCH(double, value);
        // Widening the float to double is exact, and QCOMPARE on doubles is far finer than one
        // float step, so this pins the hash to its last bit.
        QCOMPARE(double(lassoPaint::hash01(n)), value);
    }

    void noisePinned_data() {
        QTest::addColumn<int>("dims");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<uint>("seed");
        QTest::addColumn<double>("value");
        QTest::newRow("1d origin") << 1 << 0.0f << 0.0f << 0u << 0.0;
        QTest::newRow("1d") << 1 << 2.25f << 0.0f << 7u << 0.4788873791694641;
        QTest::newRow("1d negative") << 1 << -3.7f << 0.0f << 12345u << 0.7865407533645632;
        QTest::newRow("1d wrapping product") << 1 << 123456.5f << 0.0f << 0xdeadbeefu << 0.6883854866027832;
        QTest::newRow("2d origin") << 2 << 0.0f << 0.0f << 0u << 0.0;
        QTest::newRow("2d") << 2 << 1.5f << 2.25f << 99u << 0.8218858584761619;
        QTest::newRow("2d negative") << 2 << -7.3f << 4.6f << 0x1234u << 0.19840898288574205;
        QTest::newRow("2d wrapping") << 2 << -1000.375f << 3000.875f << 5u << 0.4536086182954023;
        QTest::newRow("2d near zero") << 2 << 12.1f << -0.6f << 0xffffffffu << 0.0017326503509520474;
        QTest::newRow("2d clamped") << 2 << 70000.75f << -65000.25f << 0xcafebabeu << 1.0;
    }
    void noisePinned() {
        QFETCH(int, dims);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(uint, seed);
        QFETCH(double, value);
        // The one-dimensional rows leave y unused. Unlike the bare hash, the noise is interpolated
        // in float, hence the tolerance on the next line.
        const float got = dims == 1 ? lassoPaint::valueNoise1(x, seed) : lassoPaint::valueNoise2(x, y, seed);
        QVERIFY2(near(got, float(value), 2e-5f), qPrintable(QString("%1 vs %2").arg(got).arg(value)));
    }

    // Strand coverage of a noise fan at strand centres (circles round the pivot, u = r / scale).
    void fanStrandsPinned_data() {
        QTest::addColumn<float>("r");
        QTest::addColumn<float>("density");
        QTest::addColumn<int>("strand");
        QTest::addColumn<double>("coverage");
        // The strand is floor(r / 6): 3 gives 0.5 and strand 0, 15 gives 2.5 and strand 2, 30003
        // gives 5000.5 and strand 5000. Centres are used so that rounding cannot tip a radius into
        // the next strand.
        QTest::newRow("strand 0") << 3.0f << 1.0f << 0 << 0.4409361779689789;
        QTest::newRow("strand 2") << 15.0f << 1.0f << 2 << 0.4367326438426971;
        QTest::newRow("strand 7") << 45.0f << 1.0f << 7 << 0.43201032280921936;
        QTest::newRow("strand 100") << 603.0f << 1.0f << 100 << 0.6344140708446502;
        QTest::newRow("strand 5000") << 30003.0f << 1.0f << 5000 << 0.7775853216648101;
        // density hashes: strand 0 0.4559, strand 2 0.4413
        QTest::newRow("strand 0 dropped") << 3.0f << 0.45f << 0 << 0.0;
        // A strand stays while its density hash is below the density: 0.4413 is under 0.45 and
        // 0.4559 is not. A strand that stays keeps the coverage it has at density 1, so thinning
        // the fan does not change the rest.
        QTest::newRow("strand 2 kept") << 15.0f << 0.45f << 2 << 0.4367326438426971;
    }
    void fanStrandsPinned() {
        QFETCH(float, r);
        QFETCH(float, density);
        QFETCH(int, strand);
        QFETCH(double, coverage);
        LassoPaintSettings s = plainFan();
        s.fanDensity = density;
        // The pivot is the origin and y is 0, so x is the radius itself.
        const LassoFanSample f = lassoPaint::fanSample(s, {}, r, 0.0f, frameAt(0, 0, 24301));
        QCOMPARE(f.strand, strand);
        QCOMPARE(f.band, 0);
        QCOMPARE(f.seed, 24301u);
        QVERIFY2(near(f.coverage, float(coverage)), qPrintable(QString::number(f.coverage)));
    }

    // Rays: a negative strand index, whose product with the golden constant wraps.
    void fanRaysNegativeStrand() {
        LassoPaintSettings s = plainFan();
        s.fanRays = true;
        // The point lies at atan2(-3, -4), about -2.498 radians, which leads to negative indices
        // for both the strand and the band.
        LassoFanSample f = lassoPaint::fanSample(s, {}, -4.0f, -3.0f, frameAt(0, 0, 777));
        QCOMPARE(f.strand, -107);
        QCOMPARE(f.band, -36);
        QVERIFY(near(f.coverage, 0.7158971854025152f, 1e-4f));
        // 0.983 is above the density of 0.9, so the same point now falls on a dropped strand and
        // its coverage is exactly 0.
        s.fanDensity = 0.9f; // its density hash is 0.983
        f = lassoPaint::fanSample(s, {}, -4.0f, -3.0f, frameAt(0, 0, 777));
        QCOMPARE(f.coverage, 0.0f);
    }

    // Walks the centres of 3000 strands, out to r = 17997. A density of 1 must not drop a strand,
    // however high its hash.
    void fanDensityOneKeepsEveryStrand() {
        const LassoPaintSettings s = plainFan();
        for (int k = 0; k < 3000; ++k) {
            const LassoFanSample f =
                lassoPaint::fanSample(s, {}, 6.0f * k + 3.0f, 0.0f, frameAt(0, 0, 24301));
            QVERIFY2(f.coverage > 0.0f, qPrintable(QString::number(k)));
        }
    }

    // Along the outline profile, the strand coordinate is r / R * (max radius / scale): a square
    // profile puts the same strand at the same fraction of the way out in every direction.
    void fanFollowsOutline() {
        LassoPaintSettings s = plainFan();
        LassoTextureFrame frame = frameAt(0, 0, 1);
        frame.fan = lassoPaint::fanProfile({{-30, -30}, {30, -30}, {30, 30}, {-30, 30}}, {0, 0});
        // Read back from the profile and not computed as 30 * sqrt(2), so the expected strand
        // holds for the radius that the profile really stored.
        const float maxRadius = frame.fan.maxRadius;
        const LassoFanSample side = lassoPaint::fanSample(s, {}, 15.0f, 0.0f, frame);
        // Both points are half way out: 15 of 30 toward the side, and about 21.2 of 42.4 toward
        // the corner. With plain circles they would fall on strands 2 and 3.
        const LassoFanSample diagonal = lassoPaint::fanSample(s, {}, -15.0f, 15.0f, frame);
        const int expected = int(std::floor(0.5f * maxRadius / 6.0f));
        QCOMPARE(side.strand, expected);
        QCOMPARE(diagonal.strand, expected);
    }

    void pressureFactorTargets_data() {
        QTest::addColumn<int>("pressure");
        QTest::addColumn<bool>("stroke");
        QTest::addColumn<int>("fill");
        QTest::addColumn<float>("fade");
        QTest::addColumn<float>("amount");
        QTest::addColumn<float>("p");
        QTest::addColumn<float>("factor");
        QTest::newRow("off") << 0 << false << 0 << 0.0f << 1.0f << 0.0f << 1.0f;
        QTest::newRow("opacity none") << 1 << false << 0 << 0.0f << 1.0f << 0.0f << 0.25f;
        QTest::newRow("opacity full") << 1 << false << 0 << 0.0f << 1.0f << 1.0f << 1.0f;
        // The pressure first runs from the floor to 1: with the default floor of 0.25, p = 0.5
        // gives 0.25 + 0.75 * 0.5 = 0.625.
        QTest::newRow("opacity half") << 1 << false << 0 << 0.0f << 1.0f << 0.5f << 0.625f;
        // The amount then blends that value with 1: at p = 0 and half amount the factor is 1 - 0.5
        // * (1 - 0.25) = 0.625. An amount of 0 leaves 1.
        QTest::newRow("opacity half amount") << 1 << false << 0 << 0.0f << 0.5f << 0.0f << 0.625f;
        QTest::newRow("no amount") << 1 << false << 0 << 0.0f << 0.0f << 0.0f << 1.0f;
        // A target that is not in use gives 1, so pressure has no effect: width needs a stroke,
        // and texture needs a fill other than the plain colour.
        QTest::newRow("width without stroke") << 2 << false << 0 << 0.0f << 1.0f << 0.0f << 1.0f;
        QTest::newRow("width with stroke") << 2 << true << 0 << 0.0f << 1.0f << 0.0f << 0.25f;
        QTest::newRow("bg colour") << 3 << false << 0 << 0.0f << 1.0f << 0.0f << 0.25f;
        QTest::newRow("texture on colour fill") << 4 << false << 0 << 0.0f << 1.0f << 0.0f << 1.0f;
        QTest::newRow("texture on texture fill") << 4 << false << 1 << 0.0f << 1.0f << 0.0f << 0.25f;
        // At full fade there is nothing left for pressure to add, so the factor is 1 even without
        // pressure.
        QTest::newRow("fade at full fade") << 5 << false << 0 << 1.0f << 1.0f << 0.0f << 1.0f;
        QTest::newRow("fade") << 5 << false << 0 << 0.5f << 1.0f << 0.0f << 0.25f;
        // Unclamped, p = 3 would give 0.25 + 0.75 * 3 = 2.5 and raise the result above its full
        // value.
        QTest::newRow("pressure clamped") << 1 << false << 0 << 0.0f << 1.0f << 3.0f << 1.0f;
    }
    void pressureFactorTargets() {
        QFETCH(int, pressure);
        QFETCH(bool, stroke);
        QFETCH(int, fill);
        QFETCH(float, fade);
        QFETCH(float, amount);
        QFETCH(float, p);
        QFETCH(float, factor);
        LassoPaintSettings s;
        s.pressure = uint8_t(pressure);
        s.strokeShape = stroke;
        s.fill = uint8_t(fill);
        s.fade = fade;
        s.pressureAmount = amount;
        QVERIFY(near(lassoPaint::pressureFactor(s, p), factor));
    }

    void shapeCoverageTable_data() {
        QTest::addColumn<bool>("fill");
        QTest::addColumn<bool>("stroke");
        QTest::addColumn<float>("fade");
        QTest::addColumn<float>("width");
        QTest::addColumn<int>("pressure");
        QTest::addColumn<float>("M");
        QTest::addColumn<float>("d");
        QTest::addColumn<float>("coverage");
        QTest::addColumn<float>("strokeFactor");
        // max distance 10 throughout
        QTest::newRow("fade 0 edge") << true << false << 0.0f << 8.0f << 0 << 1.0f << 1.0f << 1.0f << 0.0f;
        QTest::newRow("fade 0 deep") << true << false << 0.0f << 8.0f << 0 << 1.0f << 10.0f << 1.0f << 0.0f;
        // The ramp runs over fade * max distance: here 3 / 10 = 0.3, and in the row with half the
        // fade 2.5 / 5 = 0.5.
        QTest::newRow("fade 1 ramp") << true << false << 1.0f << 8.0f << 0 << 1.0f << 3.0f << 0.3f << 0.0f;
        QTest::newRow("fade 1 deepest")
            << true << false << 1.0f << 8.0f << 0 << 1.0f << 10.0f << 1.0f << 0.0f;
        QTest::newRow("fade half") << true << false << 0.5f << 8.0f << 0 << 1.0f << 2.5f << 0.5f << 0.0f;
        // A pressure factor of 0.5 on a shape without fade acts like a fade of 0.5, so the result
        // matches the row before.
        QTest::newRow("pressure fade") << true << false << 0.0f << 8.0f << 5 << 0.5f << 2.5f << 0.5f << 0.0f;
        // The stroke rows fit a band of width + 1 - d, clamped to 0 and 1, with a width of at
        // least 0.5. Width 0 thus gives 0.5 at d = 1 and nothing at d = 2, a thin line instead of
        // none.
        QTest::newRow("width 0 first ring")
            << false << true << 0.0f << 0.0f << 0 << 1.0f << 1.0f << 0.5f << 0.0f;
        QTest::newRow("width 0 second ring")
            << false << true << 0.0f << 0.0f << 0 << 1.0f << 2.0f << 0.0f << 0.0f;
        QTest::newRow("stroke band") << false << true << 0.0f << 4.0f << 0 << 1.0f << 4.0f << 1.0f << 0.0f;
        // The band ends in a soft edge one pixel wide: 4 + 1 - 4.5 = 0.5.
        QTest::newRow("stroke inner edge")
            << false << true << 0.0f << 4.0f << 0 << 1.0f << 4.5f << 0.5f << 0.0f;
        // The factor scales the width before the band is formed: 4 * 0.5 = 2, and 2 + 1 - 3 = 0,
        // though d = 3 is well inside the full width.
        QTest::newRow("stroke width pressure")
            << false << true << 0.0f << 4.0f << 2 << 0.5f << 3.0f << 0.0f << 0.0f;
        // For a stroke alone, the fade ramp is measured against the stroke width and not the
        // shape's depth: 1 / (0.5 * 4) = 0.5.
        QTest::newRow("stroke fade") << false << true << 0.5f << 4.0f << 0 << 1.0f << 1.0f << 0.5f << 0.0f;
        QTest::newRow("fill and stroke band")
            << true << true << 0.0f << 4.0f << 0 << 1.0f << 2.0f << 1.0f << 1.0f;
        // e = 0.2, the band faded in to k = 2 / 4
        QTest::newRow("fill and stroke faded")
            << true << true << 1.0f << 4.0f << 0 << 1.0f << 2.0f << 0.5f << 0.5f;
        // Past the band the fill's own ramp remains, 8 / 10 = 0.8, and the stroke factor falls to
        // 0.
        QTest::newRow("fill and stroke deep")
            << true << true << 1.0f << 4.0f << 0 << 1.0f << 8.0f << 0.8f << 0.0f;
    }
    void shapeCoverageTable() {
        QFETCH(bool, fill);
        QFETCH(bool, stroke);
        QFETCH(float, fade);
        QFETCH(float, width);
        QFETCH(int, pressure);
        QFETCH(float, M);
        QFETCH(float, d);
        QFETCH(float, coverage);
        QFETCH(float, strokeFactor);
        LassoPaintSettings s;
        s.fillShape = fill;
        s.strokeShape = stroke;
        s.fade = fade;
        s.pressure = uint8_t(pressure);
        // Starts at a value that no row expects, so the test notices if the factor is not written
        // even where 0 is the answer.
        float N = -1.0f;
        const float got = lassoPaint::shapeCoverage(s, d, 10.0f, width, &N, M);
        QVERIFY2(near(got, coverage), qPrintable(QString::number(got)));
        QVERIFY2(near(N, strokeFactor), qPrintable(QString::number(N)));
        // The stroke factor is optional: with a null pointer the coverage must come out the same.
        QVERIFY(near(lassoPaint::shapeCoverage(s, d, 10.0f, width, nullptr, M), coverage));
    }

    void textureAlphaModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("maskTexture");
        QTest::addColumn<float>("amount");
        QTest::addColumn<float>("alpha");
        // The texel is grey 0.2 with alpha 0.8; the mask texture is grey 0.6 (153), opaque.
        QTest::newRow("texture") << 0 << true << 1.0f << 0.8f;
        QTest::newRow("dark") << 1 << true << 1.0f << 0.8f * 0.2f;
        QTest::newRow("light") << 2 << true << 1.0f << 0.8f * 0.8f;
        // The amount blends the factor with 1: the light mode gives 1 - 0.2 = 0.8, and half of it
        // gives 1 - 0.5 * (1 - 0.8) = 0.9.
        QTest::newRow("light half amount") << 2 << true << 0.5f << 0.8f * 0.9f;
        QTest::newRow("mask") << 3 << true << 1.0f << 0.8f * 0.6f;
        QTest::newRow("mask inverted") << 4 << true << 1.0f << 0.8f * 0.4f;
        // Without a mask texture both mask modes leave the alpha alone. The inverted one must not
        // treat the missing mask as black or white.
        QTest::newRow("mask without texture") << 3 << false << 1.0f << 0.8f;
        QTest::newRow("mask inverted without texture") << 4 << false << 1.0f << 0.8f;
        QTest::newRow("unknown") << 7 << true << 1.0f << 0.8f;
    }
    void textureAlphaModes() {
        QFETCH(int, mode);
        QFETCH(bool, maskTexture);
        QFETCH(float, amount);
        QFETCH(float, alpha);
        LassoPaintSettings s;
        s.textureAlpha = uint8_t(mode);
        s.textureAlphaAmount = amount;
        const TextureAsset mask = flatTexture(153, 153, 153, 255, false);
        Colour c{0.2f, 0.2f, 0.2f, 0.8f};
        // The mask has one colour throughout, so the coordinates do not influence the result. The
        // colour is changed in place, and only its alpha may change.
        lassoPaint::textureAlpha(s, maskTexture ? &mask : nullptr, 0.3f, 0.7f, c);
        QVERIFY2(near(c.a, alpha, 1e-4f), qPrintable(QString::number(c.a)));
        QCOMPARE(c.r, 0.2f);
    }

    // With fill and stroke, the texture shows inside and the band keeps the plain base colour;
    // the texture's transparency thins the fill but never the band.
    void textureFillKeepsStrokeBand() {
        LassoPaintSettings s;
        s.fill = 1;
        s.fillShape = true;
        s.strokeShape = true;
        // The default blend is soft light; with the normal blend the expected colour is simply the
        // texture's own.
        s.blend = uint8_t(BlendMode::Normal);
        const TextureAsset tex = flatTexture(0, 0, 255, 128, true);
        const LassoTextures textures{&tex, nullptr};
        const LassoTextureFrame frame;
        const Colour base{1.0f, 0.0f, 0.0f, 1.0f};

        // fillColourAt changes the coverage through its argument, so it is set back to 1 before
        // the calls that follow.
        float coverage = 1.0f;
        Colour band = lassoPaint::fillColourAt(s, base, textures, 4, 4, frame, coverage, 1.0f, 1.0f);
        QVERIFY(nearColour(band, base));
        QCOMPARE(coverage, 1.0f);

        coverage = 1.0f;
        const Colour inside = lassoPaint::fillColourAt(s, base, textures, 4, 4, frame, coverage, 0.0f, 1.0f);
        // The texel's alpha of 128 / 255 thins the coverage and does not weaken the colour, which
        // is why full blue is expected here.
        QVERIFY(nearColour(inside, Colour{0.0f, 0.0f, 1.0f, 1.0f}, 1e-4f));
        QVERIFY(near(coverage, 128.0f / 255.0f));

        // Half in the band: coverage c * (1 - ta) + ta, colour half way.
        coverage = 1.0f;
        const Colour half = lassoPaint::fillColourAt(s, base, textures, 4, 4, frame, coverage, 0.5f, 1.0f);
        // In numbers: 0.5 * (1 - 0.502) + 0.502 is about 0.751, between the thinned fill and the
        // solid band.
        QVERIFY(near(coverage, 0.5f * (1.0f - 128.0f / 255.0f) + 128.0f / 255.0f));
        QVERIFY(nearColour(half, Colour{0.5f, 0.0f, 0.5f, 1.0f}, 1e-4f));

        // Strength and the strength factor scale the mix.
        s.strength = 0.5f;
        coverage = 1.0f;
        const Colour weak = lassoPaint::fillColourAt(s, base, textures, 4, 4, frame, coverage, 0.0f, 0.5f);
        QVERIFY(nearColour(weak, Colour{0.75f, 0.0f, 0.25f, 1.0f}, 1e-4f));

        // Without a usable texture a texture fill is the flat base colour.
        coverage = 1.0f;
        const TextureAsset empty;
        QVERIFY(nearColour(
            lassoPaint::fillColourAt(s, base, {&empty, nullptr}, 4, 4, frame, coverage, 0.0f, 1.0f), base));
        QCOMPARE(coverage, 1.0f);
    }

    void fillPatchBelowOneActsAsOne() {
        LassoPaintSettings s;
        s.fillHue = 40.0f;
        s.fillShade = 0.5f;
        const Colour base{0.8f, 0.4f, 0.2f, 1.0f};
        // The rows cover y from -20 upward, so patches on the negative side are tested too. Both
        // patch sizes use the same seed and must agree exactly.
        for (int k = 0; k < 50; ++k) {
            s.fillPatch = 0.2f;
            const Colour small = lassoPaint::colourVariation(s, base, k * 3, k * 7 - 20, 11);
            s.fillPatch = 1.0f;
            const Colour one = lassoPaint::colourVariation(s, base, k * 3, k * 7 - 20, 11);
            QCOMPARE(small, one);
        }
        s.fillHue = 0.0f;
        s.fillShade = 0.0f;
        // With hue and shade at 0 the base must come back exactly, without the small error of a
        // trip through another colour space.
        QCOMPARE(lassoPaint::colourVariation(s, base, 3, 4, 11), base);
    }

    // A whole-shape hue shift that takes red below 0 wraps round to the magenta side.
    void shapeHueWrapsBelowZero() {
        LassoPaintSettings s;
        s.fillShapeHue = 30.0f;
        uint32_t seed = 0;
        // Searches for a seed whose hash is at most 0.25, so that the shift (2h - 1) * 30 lies
        // between -30 and -15 degrees. The seed is mixed here as colourVariation is expected to
        // mix it; if one changes, the other must too.
        while (lassoPaint::hash01(seed ^ 0x9e3779b9u) > 0.25f)
            ++seed;
        const float shift = (2.0f * lassoPaint::hash01(seed ^ 0x9e3779b9u) - 1.0f) * 30.0f;
        QVERIFY(shift < 0.0f);
        const Colour red{1.0f, 0.0f, 0.0f, 0.5f};
        const Colour got = lassoPaint::colourVariation(s, red, 0, 0, seed);
        QVERIFY(nearColour(got, Colour::fromHsv(360.0f + shift, 1.0f, 1.0f, 0.5f)));
        // Red sits at hue 0, so a shift of -15 must give 345, with some blue and no green.
        // Clamping at 0 instead would leave pure red. The alpha of 0.5 is kept.
        QVERIFY(got.b > 0.0f && got.g == 0.0f);
    }

    void fanColourVariation() {
        LassoPaintSettings s;
        s.fanHue = 0.0f;
        s.fanValue = 0.0f;
        s.fanStreak = 0.0f;
        const Colour c{0.3f, 0.6f, 0.9f, 0.7f};
        QCOMPARE(lassoPaint::fanColourVariation(s, c, 5, 6, 7), c);
        s.fanValue = 1.0f;
        // Repeats the draw for strand 5 and seed 7. The 6 does not enter it, as the streak is off.
        const float h = lassoPaint::hash01((5u * 0x9e3779b1u) ^ 7u ^ 0x27d4eb2fu);
        const Colour darker = lassoPaint::fanColourVariation(s, c, 5, 6, 7);
        // Blue is the largest channel and so the colour's HSV value; the variation multiplies it
        // by 1 - h, which can darken but not brighten.
        QVERIFY(near(darker.b, 0.9f * (1.0f - h)));
        QCOMPARE(darker.a, 0.7f);
    }

    // On a ramp h(x) = x the round profile is steepest (factor 4) at the edge; the bevel is flat
    // at and beyond the bevel width.
    void bevelProfiles_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<int>("x");
        QTest::addColumn<float>("shade");
        // edge: neighbours clamp, gx = (1 - 0) * 0.5 * m; light (-1, 0): shade = gx / sqrt(gx^2 + 1)
        QTest::newRow("round edge") << 0 << 0 << float(2.0 / std::sqrt(5.0));
        // The ramp rises by 1 per pixel, but at x = 0 the left neighbour is clamped to x itself,
        // which halves the slope to 0.5.
        QTest::newRow("linear edge") << 1 << 0 << float(0.5 / std::sqrt(1.25));
        QTest::newRow("smooth edge") << 2 << 0 << 0.0f;
        QTest::newRow("round at width") << 0 << 8 << 0.0f;
        QTest::newRow("linear beyond width") << 1 << 9 << 0.0f;
        // x = 4: g = 0.5, round m = 0.5 / sqrt(0.75), gx = m
        QTest::newRow("round middle")
            << 0 << 4 << float((0.5 / std::sqrt(0.75)) / std::sqrt(1 + 0.25 / 0.75));
        // At g = 0.5 the smooth profile is at its steepest, with a factor of 6 * 0.5 * 0.5 = 1.5,
        // while at the edge its factor is 0. The shade is then 1.5 / sqrt(3.25), about 0.83.
        QTest::newRow("smooth middle") << 2 << 4 << float(1.5 / std::sqrt(1 + 2.25));
    }
    void bevelProfiles() {
        QFETCH(int, profile);
        QFETCH(int, x);
        QFETCH(float, shade);
        LassoPaintSettings s;
        s.bevel = 1.0f;
        s.bevelSize = 1.0f;
        s.bevelProfile = uint8_t(profile);
        // The three rows are alike and the middle one is sampled, so there is no slope in y and
        // the shade depends on x alone.
        std::vector<float> ramp(12 * 3);
        for (int y = 0; y < 3; ++y)
            for (int k = 0; k < 12; ++k)
                ramp[y * 12 + k] = float(k);
        // The light comes from the left, toward the low side of the ramp, so a rising slope shades
        // positive. The bevel width is 8.
        const float got = lassoPaint::bevelShade(s, {-1.0f, 0.0f}, ramp.data(), 12, 3, x, 1, 8.0f);
        QVERIFY2(near(got, shade), qPrintable(QString::number(got)));
        s.bevel = 0.0f;
        QCOMPARE(lassoPaint::bevelShade(s, {-1.0f, 0.0f}, ramp.data(), 12, 3, x, 1, 8.0f), 0.0f);
    }

    void lightAndBevelWidth() {
        LassoPaintSettings s;
        const Point2D light = lassoPaint::lightDirection(s); // 135 degrees: from the upper left
        // The y axis points down, so the upper left has both components negative.
        QVERIFY(near(light.x, -float(std::sqrt(0.5))) && near(light.y, -float(std::sqrt(0.5))));
        s.bevelSize = 0.5f;
        QCOMPARE(lassoPaint::bevelWidth(s, 20.0f, 8.0f), 10.0f);
        s.strokeShape = true;
        s.fillShape = false;
        // For a stroke without a fill the width follows the stroke and not the depth: 0.5 * 8 = 4.
        // A stroke width of 0 counts as 0.5, which gives 0.25.
        QCOMPARE(lassoPaint::bevelWidth(s, 20.0f, 8.0f), 4.0f);
        QCOMPARE(lassoPaint::bevelWidth(s, 20.0f, 0.0f), 0.25f);
        s.bevelSize = 0.0f;
        // A bevel size of 0 still gives a tiny positive width, so it can be used as a divisor.
        QCOMPARE(lassoPaint::bevelWidth(s, 20.0f, 8.0f), 0.0001f);
    }

    // The pixel pipeline: mask and opacity, pressure to opacity and to background colour, pickup.
    void pixelPipeline() {
        LassoPaintSettings s;
        s.opacity = 0.5f;
        s.pressure = 3;
        const float pressure[1] = {0.0f}; // factor 0.25
        const LassoTextureFrame frame;
        LassoShadeInputs in;
        // The inputs keep pointers to the settings, the frame and the pressure field. Changes to s
        // below therefore reach the next call without setting up the inputs again, and the three
        // must outlive them.
        in.settings = &s;
        in.frame = &frame;
        in.fieldWidth = 1;
        in.fieldHeight = 1;
        in.pressure = pressure;
        in.foreground = Colour{1.0f, 0.0f, 0.0f, 1.0f};
        in.background = Colour{0.0f, 0.0f, 1.0f, 0.3f};
        LassoShade px = lassoPaint::shadePixel(in, 255, 0, 0, 0, 0);
        // Pressure toward the background changes the colour and leaves the coverage at the
        // opacity. The mix is a quarter red and three quarters blue; the background's alpha of 0.3
        // plays no part.
        QVERIFY(near(px.coverage, 0.5f));
        QVERIFY(nearColour(px.colour, Colour{0.25f, 0.0f, 0.75f, 1.0f}));

        s.pressure = 1;
        px = lassoPaint::shadePixel(in, 102, 0, 0, 0, 0);
        // The mask is a byte, 102 / 255 = 0.4, and with pressure on opacity the three factors
        // multiply: 0.4 * 0.5 * 0.25 = 0.05.
        QVERIFY(near(px.coverage, 0.4f * 0.5f * 0.25f));
        QVERIFY(nearColour(px.colour, in.foreground));

        s.pressure = 0;
        s.pickup = 0.5f;
        const Colour under{0.0f, 1.0f, 0.0f, 0.5f};
        px = lassoPaint::shadePixel(in, 255, 0, 0, 0, 0, &under);
        // The pickup is weighted by the alpha of the colour underneath: 0.5 * 0.5 = 0.25, so a
        // quarter of the red is replaced by green and the result stays opaque.
        QVERIFY(nearColour(px.colour, Colour{0.75f, 0.25f, 0.0f, 1.0f}));

        // A mask of 0, or an opacity of 0 below, must give exactly no coverage.
        QCOMPARE(lassoPaint::shadePixel(in, 0, 0, 0, 0, 0).coverage, 0.0f);
        s.opacity = 0.0f;
        QCOMPARE(lassoPaint::shadePixel(in, 255, 0, 0, 0, 0).coverage, 0.0f);
    }
};

QTEST_MAIN(TestLassoShading)
#include "test_lasso_shading.moc"
