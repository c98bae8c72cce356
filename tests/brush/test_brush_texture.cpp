/*
 * Follows a brush pattern from image to coverage: makeTextureAsset() turns an image into grey and
 * optional colour bytes, sample() reads them with wrapping, adjustValue() applies brightness,
 * contrast and inversion, and textureBlend() combines the result with the tip's coverage.
 * dabTextureValue() runs that chain for one pixel of a dab, while stateFor() gathers the same
 * settings for a pass over the whole stroke. textureStartOffset() picks the phase at which the
 * pattern begins. The last tests cover the helper that splits large loops across threads, which
 * must visit each index once and finish before it returns.
 */
#include <QTest>

#include "brush/brush_random.h"
#include "brush/brush_settings.h"
#include "brush/stroke_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_blend.h"
#include "brush/texture_parallel_for.h"

#include <QImage>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

using namespace vesk;

namespace {

// Takes the plane as it is, without checking its length against the size. The edge-case tests
// depend on that to build patterns with a missing or short plane. The colour plane stays empty.
std::shared_ptr<TextureAsset> greyAsset(int w, int h, std::vector<uint8_t> grey) {
    auto a = std::make_shared<TextureAsset>();
    a->width = w;
    a->height = h;
    a->greyPixels = std::move(grey);
    return a;
}

// An absolute tolerance, which also works around 0. A NaN makes the comparison false, so a broken
// result fails.
bool near(float a, float b, float eps = 1e-5f) {
    return std::fabs(a - b) <= eps;
}

} // namespace

class TestBrushTexture : public QObject {
    Q_OBJECT

private slots:
    void sampleWrapsAndInterpolates();
    void sampleEdgeCases();
    void sampleColour();
    void adjustValue_data();
    void adjustValue();
    void textureBlend_data();
    void textureBlend();
    void blendChannelUnknownModeMultiplies();
    void stateFor_data();
    void stateFor();
    void startOffsets();
    void dabTextureOnTipRepeatsPerDab();
    void dabTextureOnCanvasIgnoresTheDab();
    void dabTextureColourAlphaAndCommitPass();
    void makeTextureAssetConverts_data();
    void makeTextureAssetConverts();
    void makeTextureAssetRejectsEmpty();
    void makeTextureAssetThreadedMatchesReference();
    void parallelRangeCounts_data();
    void parallelRangeCounts();
    void parallelForVisitsEveryIndexOnce();
};

// A coordinate of 1 spans the whole pattern and pixel centres lie at half steps, so the position
// in pixels is u * width - 0.5. For u = 0.375 and width 4 that is exactly 1, which reads 85.
void TestBrushTexture::sampleWrapsAndInterpolates() {
    auto a = greyAsset(4, 2, {0, 85, 170, 255, 10, 20, 30, 40});
    // Pixel centres sample the pixel itself.
    QVERIFY(near(a->sample(0.125f, 0.25f), 0.0f));
    QVERIFY(near(a->sample(0.375f, 0.25f), 85.0f / 255.0f));
    QVERIFY(near(a->sample(0.375f, 0.75f), 20.0f / 255.0f));
    // Halfway between two columns, and between the last column and the first (wrap).
    QVERIFY(near(a->sample(0.25f, 0.25f), 42.5f / 255.0f));
    // u = 0 lies half a pixel before the first column, so the last column takes part: (255 + 0) /
    // 2 = 127.5.
    QVERIFY(near(a->sample(0.0f, 0.25f), 127.5f / 255.0f));
    // Between rows, wrapping from the last row to the first.
    QVERIFY(near(a->sample(0.125f, 0.0f), 5.0f / 255.0f));
    // With two rows, both v = 0 and v = 0.5 fall midway between them, so the same average of 0 and
    // 10 is expected.
    QVERIFY(near(a->sample(0.125f, 0.5f), 5.0f / 255.0f));
    // Whole repeats and negative coordinates.
    QCOMPARE(a->sample(1.0f, 0.0f), a->sample(0.0f, 0.0f));
    QCOMPARE(a->sample(-0.25f, 0.0f), a->sample(0.75f, 0.0f));
    // Negative coordinates have to wrap upwards: -3.375 is the same place as 0.625. Plain
    // truncation would leave a negative remainder.
    QCOMPARE(a->sample(-3.375f, 5.25f), a->sample(0.625f, 0.25f));
    QVERIFY(near(a->sample(1.0001f, 0.3f), a->sample(0.0001f, 0.3f), 1e-4f));
    // Far from the origin the wrap still lands on the same pixel.
    QCOMPARE(a->sample(1000000.125f, 0.25f), a->sample(0.125f, 0.25f));
}

void TestBrushTexture::sampleEdgeCases() {
    // With a single pixel, both neighbours in both directions wrap to that pixel, so any
    // coordinate reads the same value.
    auto one = greyAsset(1, 1, {128});
    for (float u : {0.0f, 0.3f, -7.9f, 1.0f, 123.456f}) {
        QCOMPARE(one->sample(u, u * 0.5f), 128.0f / 255.0f);
    }
    TextureAsset empty;
    QVERIFY(!empty.hasPixels());
    // A pattern without usable pixels reads as middle grey, and callers need no check of their own
    // before sampling.
    QCOMPARE(empty.sample(0.3f, 0.3f), 0.5f);
    // Sizes set but no plane, or a plane too short for them, count as empty.
    auto noPlane = greyAsset(4, 4, {});
    QCOMPARE(noPlane->sample(0.1f, 0.1f), 0.5f);
    // Three bytes can't fill 4 x 4, so the length has to be checked before sampling, or it would
    // read past the end.
    auto shortPlane = greyAsset(4, 4, {1, 2, 3});
    QCOMPARE(shortPlane->sample(0.1f, 0.1f), 0.5f);
    // Broken coordinates give a defined value, not a wild read.
    auto a = greyAsset(2, 2, {0, 255, 255, 0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Converting NaN, infinity or a huge float to an integer is undefined in C++, so such input
    // must be caught before an index is made. 3e38 is finite, but multiplying it by the width of 2
    // overflows. The range check also rejects a NaN result.
    for (float u : {nan, inf, -inf, 3e38f}) {
        const float v = a->sample(u, u);
        QVERIFY(v >= 0.0f && v <= 1.0f);
    }
}

void TestBrushTexture::sampleColour() {
    auto grey = greyAsset(1, 1, {51});
    // Without a colour plane the grey value is used for all three channels and alpha is 1: 51 /
    // 255 = 0.2.
    const Colour g = grey->sampleColour(0.4f, 0.9f);
    QVERIFY(near(g.r, 0.2f) && near(g.g, 0.2f) && near(g.b, 0.2f));
    QCOMPARE(g.a, 1.0f);

    auto a = greyAsset(2, 1, {0, 0});
    a->colourPixels = {255, 0, 0, 255, 0, 0, 255, 0};
    QVERIFY(a->hasColour());
    const Colour left = a->sampleColour(0.25f, 0.5f);
    QCOMPARE(left, (Colour{1.0f, 0.0f, 0.0f, 1.0f}));
    const Colour mid = a->sampleColour(0.5f, 0.5f);
    // Channels are mixed independently, without weighting by alpha. Blue comes out at 0.5 although
    // its pixel is fully transparent.
    QVERIFY(near(mid.r, 0.5f) && near(mid.g, 0.0f) && near(mid.b, 0.5f) && near(mid.a, 0.5f));
    // Wraps like the grey plane.
    QCOMPARE(a->sampleColour(-0.75f, 3.5f), left);
}

// The rows fix the order of steps: brightness and contrast around 0.5, then the clamp, then
// inversion. Positive contrast c multiplies by 1 / (1 - c), negative contrast by 1 + c.
void TestBrushTexture::adjustValue_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("brightness");
    QTest::addColumn<float>("contrast");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<float>("expected");
    QTest::newRow("neutral") << 0.3f << 0.0f << 0.0f << false << 0.3f;
    QTest::newRow("brightness") << 0.3f << 0.2f << 0.0f << false << 0.5f;
    QTest::newRow("brightness clamps") << 0.9f << 0.5f << 0.0f << false << 1.0f;
    QTest::newRow("contrast half doubles") << 0.6f << 0.0f << 0.5f << false << 0.7f;
    // For positive contrast, brightness is added before the gain: (0.5 + 0.1 - 0.5) * 2 + 0.5 =
    // 0.7.
    QTest::newRow("contrast gain scales brightness") << 0.5f << 0.1f << 0.5f << false << 0.7f;
    QTest::newRow("negative contrast flattens") << 0.9f << 0.0f << -0.5f << false << 0.7f;
    QTest::newRow("contrast -1 is flat") << 0.9f << 0.0f << -1.0f << false << 0.5f;
    // For negative contrast, brightness is added after the gain; otherwise a contrast of -1 would
    // wipe it out. The value flattens to 0.5 and then gains 0.2.
    QTest::newRow("contrast -1 plus brightness") << 0.1f << 0.2f << -1.0f << false << 0.7f;
    // At contrast 1 the gain would divide by zero, so the value becomes a threshold at 0.5, which
    // brightness shifts.
    QTest::newRow("contrast 1 thresholds low") << 0.49f << 0.0f << 1.0f << false << 0.0f;
    QTest::newRow("contrast 1 thresholds high") << 0.51f << 0.0f << 1.0f << false << 1.0f;
    QTest::newRow("contrast 1 threshold shifted") << 0.45f << 0.1f << 1.0f << false << 1.0f;
    // 0.9 + 0.5 is clamped to 1 and then inverted to 0. Inverting first would give -0.4 before the
    // clamp and hide a wrong order only by chance.
    QTest::newRow("invert after clamp") << 0.9f << 0.5f << 0.0f << true << 0.0f;
    QTest::newRow("invert") << 0.3f << 0.0f << 0.0f << true << 0.7f;
}

void TestBrushTexture::adjustValue() {
    QFETCH(float, value);
    QFETCH(float, brightness);
    QFETCH(float, contrast);
    QFETCH(bool, invert);
    QFETCH(float, expected);
    QVERIFY2(near(stroketex::adjustValue(value, brightness, contrast, invert), expected),
             qPrintable(QString::number(stroketex::adjustValue(value, brightness, contrast, invert))));
}

// Each row gives tip coverage, pattern value and depth for one mode. Depth weakens the pattern
// before the mode is applied, so the neutral value differs: white for multiply, darken, both
// burns, middle grey for overlay, black for subtract and dodge.
void TestBrushTexture::textureBlend_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("t");
    QTest::addColumn<float>("depth");
    QTest::addColumn<float>("expected");
    // Coverage 0.6, texture 0.3 at full depth.
    QTest::newRow("multiply d1") << 0 << 0.6f << 0.3f << 1.0f << 0.18f;
    QTest::newRow("subtract d1") << 1 << 0.6f << 0.3f << 1.0f << 0.3f;
    QTest::newRow("darken d1") << 2 << 0.6f << 0.3f << 1.0f << 0.3f;
    // Overlay switches formula on the coverage. At 0.6 it gives 1 - 2 * 0.4 * 0.7 = 0.44; the next
    // row, at 0.4, gives 2 * 0.4 * 0.3 = 0.24.
    QTest::newRow("overlay d1") << 3 << 0.6f << 0.3f << 1.0f << 0.44f;
    QTest::newRow("overlay low d1") << 3 << 0.4f << 0.3f << 1.0f << 0.24f;
    QTest::newRow("dodge d1") << 4 << 0.6f << 0.3f << 1.0f << 0.6f / 0.7f;
    // Dodge divides by 1 - t and burn by t, so white and black patterns need an answer that avoids
    // dividing by zero: 1 for dodge, 0 for burn.
    QTest::newRow("dodge white") << 4 << 0.2f << 1.0f << 1.0f << 1.0f;
    QTest::newRow("burn d1") << 5 << 0.6f << 0.3f << 1.0f << 0.0f;
    QTest::newRow("burn black") << 5 << 0.9f << 0.0f << 1.0f << 0.0f;
    QTest::newRow("burn light") << 5 << 0.9f << 0.5f << 1.0f << 0.8f;
    QTest::newRow("linear burn d1") << 6 << 0.6f << 0.3f << 1.0f << 0.0f;
    QTest::newRow("linear burn bright") << 6 << 0.6f << 0.8f << 1.0f << 0.4f;
    QTest::newRow("hard mix d1") << 7 << 0.6f << 0.3f << 1.0f << 0.3f;
    // The height rows fit a gain of 12 * depth on the coverage: 0.05 becomes 0.6, then linear
    // height gives 0.6 * (1 - 0.3) = 0.42 and height gives 0.6 - 0.3 = 0.3.
    QTest::newRow("linear height d1") << 8 << 0.05f << 0.3f << 1.0f << 0.42f;
    QTest::newRow("height d1") << 9 << 0.05f << 0.3f << 1.0f << 0.3f;
    QTest::newRow("height 0.5 under white") << 9 << 0.5f << 1.0f << 1.0f << 1.0f;
    QTest::newRow("height faint under white") << 9 << 0.05f << 1.0f << 1.0f << 0.0f;
    // Half depth pulls the texture halfway to the mode's neutral value.
    QTest::newRow("multiply d.5") << 0 << 0.6f << 0.3f << 0.5f << 0.39f;
    QTest::newRow("multiply black d.5 halves") << 0 << 0.8f << 0.0f << 0.5f << 0.4f;
    QTest::newRow("subtract d.5") << 1 << 0.6f << 0.3f << 0.5f << 0.45f;
    QTest::newRow("darken d.5") << 2 << 0.6f << 0.3f << 0.5f << 0.6f;
    // Overlay moves towards 0.5, so the pattern value is 0.4 and the result 1 - 2 * 0.4 * 0.6 =
    // 0.52.
    QTest::newRow("overlay d.5") << 3 << 0.6f << 0.3f << 0.5f << 0.52f;
    QTest::newRow("dodge d.5") << 4 << 0.6f << 0.3f << 0.5f << 0.6f / 0.85f;
    QTest::newRow("burn d.5") << 5 << 0.6f << 0.3f << 0.5f << 1.0f - 0.4f / 0.65f;
    QTest::newRow("linear burn d.5") << 6 << 0.6f << 0.3f << 0.5f << 0.25f;
    QTest::newRow("hard mix d.5") << 7 << 0.6f << 0.3f << 0.5f << 0.45f;
    QTest::newRow("linear height d.5") << 8 << 0.05f << 0.3f << 0.5f << 0.21f;
    QTest::newRow("height d.5") << 9 << 0.05f << 0.3f << 0.5f << 0.0f;
    // The gain is 6 at half depth: 0.2 becomes 1.2, less 0.3 leaves 0.9. The gained value must not
    // be clamped to 1 before the subtraction, or this would give 0.7.
    QTest::newRow("height d.5 strong") << 9 << 0.2f << 0.3f << 0.5f << 0.9f;
    // Depth 0 leaves coverage alone except in the two height modes, which give 0.
    for (int m = 0; m <= 7; ++m) {
        QTest::addRow("mode %d d0", m) << m << 0.6f << 0.3f << 0.0f << 0.6f;
    }
    QTest::newRow("linear height d0") << 8 << 0.6f << 0.3f << 0.0f << 0.0f;
    QTest::newRow("height d0") << 9 << 0.6f << 0.3f << 0.0f << 0.0f;
    // Subtract at full depth: coverage 0.3 under 0.5 vanishes.
    QTest::newRow("subtract vanishes") << 1 << 0.3f << 0.5f << 1.0f << 0.0f;
    // Unknown modes multiply with the texture pulled toward white.
    QTest::newRow("unknown mode d.5") << 42 << 0.6f << 0.3f << 0.5f << 0.39f;
}

void TestBrushTexture::textureBlend() {
    QFETCH(int, mode);
    QFETCH(float, a);
    QFETCH(float, t);
    QFETCH(float, depth);
    QFETCH(float, expected);
    const float got = strokepass::textureBlend(a, t, static_cast<TextureMode>(mode), depth);
    QVERIFY2(near(got, expected), qPrintable(QString("got %1").arg(got)));
}

// blendChannel() takes no depth and works as textureBlend() does at depth 1, so the height results
// match the full-depth rows above.
void TestBrushTexture::blendChannelUnknownModeMultiplies() {
    QVERIFY(near(strokepass::blendChannel(0.5f, 0.4f, static_cast<TextureMode>(200)), 0.2f));
    // The height modes at full gain.
    QVERIFY(near(strokepass::blendChannel(0.05f, 0.3f, TextureMode::LinearHeight), 0.42f));
    QVERIFY(near(strokepass::blendChannel(0.05f, 0.3f, TextureMode::Height), 0.3f));
}

void TestBrushTexture::stateFor_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("on");
    QTest::newRow("usable") << "" << true;
    QTest::newRow("section off") << "disabled" << false;
    QTest::newRow("alpha not modulated") << "noModulate" << false;
    QTest::newRow("each tip") << "eachTip" << false;
    QTest::newRow("depth 0") << "depth0" << false;
    QTest::newRow("no pattern") << "noAsset" << false;
    QTest::newRow("empty pattern") << "emptyAsset" << false;
}

// Starts from settings that are usable in full and breaks one condition per row, so a failure
// points at the condition that was missed.
void TestBrushTexture::stateFor() {
    QFETCH(QString, change);
    QFETCH(bool, on);
    BrushSettings s;
    BrushTextureSettings& t = s.texture;
    t.enabled = true;
    t.asset = greyAsset(40, 20, std::vector<uint8_t>(800, 7));
    t.scale = 0.5f;
    t.offsetX = 3.0f;
    t.offsetY = -4.0f;
    t.rotation = 30.0f;
    t.brightness = 0.1f;
    t.contrast = 0.2f;
    t.invert = true;
    t.mode = TextureMode::Overlay;
    t.depth = 0.7f;
    if (change == "disabled") {
        t.enabled = false;
    } else if (change == "noModulate") {
        t.modulateAlpha = false;
    } else if (change == "eachTip") {
        // With eachTip the pattern belongs to the single dab, so the state for the whole stroke
        // has to stay off.
        t.eachTip = true;
    } else if (change == "depth0") {
        t.depth = 0.0f;
    } else if (change == "noAsset") {
        t.asset.reset();
    } else if (change == "emptyAsset") {
        t.asset = std::make_shared<TextureAsset>();
    }
    const stroketex::State st = stroketex::stateFor(s);
    QCOMPARE(st.on, on);
    if (!on) {
        // A switched-off state holds no pattern and keeps neutral values instead of the ones set
        // above. A tile width of 1 also means that dividing by it does no harm.
        QVERIFY(!st.texture);
        QCOMPARE(st.tileWidth, 1.0f);
        QCOMPARE(st.depth, 1.0f);
        return;
    }
    QCOMPARE(st.texture, t.asset);
    // The size of one repeat is the pattern size times the scale: 40 * 0.5 and 20 * 0.5.
    QCOMPARE(st.tileWidth, 20.0f);
    QCOMPARE(st.tileHeight, 10.0f);
    // Stays 0 although the default start is random: choosing the phase is left to
    // textureStartOffset().
    QCOMPARE(st.startU, 0.0f);
    QCOMPARE(st.offsetX, 3.0f);
    QCOMPARE(st.offsetY, -4.0f);
    QCOMPARE(st.rotation, 30.0f);
    QCOMPARE(st.brightness, 0.1f);
    QCOMPARE(st.contrast, 0.2f);
    QCOMPARE(st.invert, uint8_t(1));
    QCOMPARE(st.mode, TextureMode::Overlay);
    QCOMPARE(st.depth, 0.7f);

    // A tiny scale never makes a repeat narrower than a pixel.
    t.scale = 0.01f;
    const stroketex::State tiny = stroketex::stateFor(s);
    // 40 * 0.01 would be 0.4 pixels, so the width is raised to 1, and the height from 0.2
    // likewise.
    QCOMPARE(tiny.tileWidth, 1.0f);
    QCOMPARE(tiny.tileHeight, 1.0f);
}

void TestBrushTexture::startOffsets() {
    // Aligned: the pattern position of the first dab is the texture's centre, with or
    // without rotation.
    for (float rotation : {0.0f, 30.0f, -135.0f}) {
        BrushRandom rng(1);
        // Starts from a value the function should not return, so an output it failed to write
        // would be noticed.
        float u = 9.0f;
        float v = 9.0f;
        const float x = 217.0f, y = -41.5f, w = 64.0f, h = 32.0f, ox = 5.0f, oy = 7.0f;
        stroketex::textureStartOffset(TextureStart::Aligned, x, y, w, h, ox, oy, rotation, rng, u, v);
        float px = 0.0f;
        float py = 0.0f;
        stroketex::rotateIntoPattern(x - ox, y - oy, rotation, px, py);
        // Without rotation, px is 217 - 5 = 212, or 3.3125 repeats of 64, so u has to be -2.8125.
        // The phase is not wrapped into 0..1; sampling does that later.
        QVERIFY(near(px / w + u, 0.5f, 1e-4f));
        QVERIFY(near(py / h + v, 0.5f, 1e-4f));
        // The stroke's random sequence must not shift because another start mode was chosen, so a
        // mode that needs no random numbers may take none.
        QCOMPARE(rng, BrushRandom(1)); // no draws taken
    }
    // Canvas: left as they were.
    BrushRandom rng(5);
    float u = 0.25f;
    float v = 0.75f;
    stroketex::textureStartOffset(TextureStart::Canvas, 10, 10, 8, 8, 0, 0, 0, rng, u, v);
    QCOMPARE(u, 0.25f);
    QCOMPARE(v, 0.75f);
    // Random: two draws in order; the same seed replays them, another seed differs.
    BrushRandom a(1234);
    BrushRandom b(1234);
    BrushRandom c(99);
    float ua = 0, va = 0, ub = 0, vb = 0, uc = 0, vc = 0;
    stroketex::textureStartOffset(TextureStart::Random, 0, 0, 8, 8, 0, 0, 0, a, ua, va);
    stroketex::textureStartOffset(TextureStart::Random, 0, 0, 8, 8, 0, 0, 0, b, ub, vb);
    stroketex::textureStartOffset(TextureStart::Random, 0, 0, 8, 8, 0, 0, 0, c, uc, vc);
    QCOMPARE(ua, ub);
    QCOMPARE(va, vb);
    // Shows that one draw isn't used for both axes, which would confine the start to the pattern's
    // diagonal.
    QVERIFY(ua != va);
    QVERIFY(ua != uc || va != vc);
    BrushRandom replay(1234);
    // Fixes the order of the draws, u first and then v. Swapping them would change how a stroke
    // with a stored seed looks when replayed.
    QCOMPARE(ua, static_cast<float>(replay.next()));
    QCOMPARE(va, static_cast<float>(replay.next()));
}

namespace {

// A small pattern from a fixed linear generator, so each run sees the same pixels. Unsigned
// overflow is well defined and wraps. Contrast and brightness are non-zero so that these
// adjustments take part in the dab tests.
BrushTextureSettings noisyTexture() {
    BrushTextureSettings t;
    t.enabled = true;
    std::vector<uint8_t> grey(64);
    uint32_t seed = 3;
    for (uint8_t& g : grey) {
        seed = seed * 1103515245u + 12345u;
        g = static_cast<uint8_t>(seed >> 23);
    }
    t.asset = greyAsset(8, 8, grey);
    t.mode = TextureMode::Multiply;
    t.contrast = 0.25f;
    t.brightness = 0.05f;
    return t;
}

} // namespace

// Compares two dabs pixel by pixel at equal offsets from their centres. A pattern pinned to the
// tip has to look the same in both, wherever they land on the canvas.
void TestBrushTexture::dabTextureOnTipRepeatsPerDab() {
    BrushTextureSettings t = noisyTexture();
    t.eachTip = true;
    t.pin = TexturePin::Tip;
    t.rotation = 25.0f;
    stroketex::DabContext ctx;
    ctx.startU = 0.3f; // a start phase the tip-pinned pattern still applies
    bool varies = false;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const float first =
                stroketex::dabTextureValue(0.8f, 10 + dx, 20 + dy, 10.5f, 20.5f, 1.0f, 8.0f, 8.0f, t, ctx);
            const float second =
                stroketex::dabTextureValue(0.8f, 37 + dx, 3 + dy, 37.5f, 3.5f, 1.0f, 8.0f, 8.0f, t, ctx);
            QVERIFY(near(first, second));
            // Notes whether the pattern changed any pixel; if the function returned the coverage
            // untouched, the two dabs would agree as well.
            varies = varies || !near(first, 0.8f);
        }
    }
    QVERIFY(varies);
}

// The pin keeps its default, the tip, yet the dab's centre must not matter: with eachTip off the
// pattern stays fixed to the canvas.
void TestBrushTexture::dabTextureOnCanvasIgnoresTheDab() {
    BrushTextureSettings t = noisyTexture();
    t.offsetX = 2.0f;
    t.offsetY = -1.0f;
    t.rotation = 90.0f;
    t.mode = TextureMode::Subtract;
    stroketex::DabContext ctx;
    ctx.startU = 0.125f;
    ctx.startV = 0.5f;
    ctx.wrapOffsetX = 16.0f;
    const float w = 8.0f;
    const float h = 4.0f;
    // Includes a pixel left of the origin, to cover negative pattern coordinates.
    for (int px : {0, 5, 17, -9}) {
        const int py = px / 2 + 3;
        const float a = stroketex::dabTextureValue(0.7f, px, py, 100.5f, 1.5f, 0.6f, w, h, t, ctx);
        const float b = stroketex::dabTextureValue(0.7f, px, py, -40.5f, 9.5f, 0.6f, w, h, t, ctx);
        QCOMPARE(a, b);
        // Turning the pattern by 90 degrees maps (qx, qy) to (qy, -qx).
        const float qx = px + 0.5f - (16.0f + 2.0f);
        const float qy = py + 0.5f - (0.0f - 1.0f);
        const float s =
            stroketex::adjustValue(t.asset->sample(qy / w + 0.125f, -qx / h + 0.5f), 0.05f, 0.25f, false);
        // The depth comes from the argument, 0.6, and not from the settings. The wider tolerance
        // allows for the rotation's sine and cosine in float.
        QVERIFY(near(a, strokepass::textureBlend(0.7f, s, TextureMode::Subtract, 0.6f), 1e-4f));
    }
    // A section that is off leaves coverage alone.
    t.enabled = false;
    QCOMPARE(stroketex::dabTextureValue(0.7f, 3, 4, 0, 0, 1.0f, w, h, t, ctx), 0.7f);
}

void TestBrushTexture::dabTextureColourAlphaAndCommitPass() {
    BrushTextureSettings t = noisyTexture();
    t.colourise = true;
    auto colour = greyAsset(1, 1, {0});
    colour->colourPixels = {10, 20, 30, 51};
    t.colourAsset = colour;
    stroketex::DabContext ctx;
    ctx.texturePass = true; // the grey pattern waits for the commit
    const float alpha = 51.0f / 255.0f;
    // The colour pattern's alpha scales the coverage, and depth fades that factor towards 1: alpha
    // is 0.2, so half depth gives 0.6 and a coverage of 0.3. Full depth gives 0.1, and depth 0
    // leaves 0.5.
    QVERIFY(
        near(stroketex::dabTextureValue(0.5f, 1, 1, 0, 0, 0.5f, 8, 8, t, ctx), 0.5f * (0.5f * alpha + 0.5f)));
    QVERIFY(near(stroketex::dabTextureValue(0.5f, 1, 1, 0, 0, 1.0f, 8, 8, t, ctx), 0.5f * alpha));
    QVERIFY(near(stroketex::dabTextureValue(0.5f, 1, 1, 0, 0, 0.0f, 8, 8, t, ctx), 0.5f));
    // A colour pattern without a colour plane leaves the alpha factor at 1.
    t.colourAsset = greyAsset(1, 1, {200});
    QCOMPARE(stroketex::dabTextureValue(0.5f, 1, 1, 0, 0, 1.0f, 8, 8, t, ctx), 0.5f);
    // Without the commit pass the grey pattern bites as well.
    ctx.texturePass = false;
    t.colourise = false;
    // The repeat is as wide as the pattern, so the centre of pixel (1, 1) falls on a pattern pixel
    // and no interpolation is involved.
    const float expected = strokepass::textureBlend(
        0.5f, stroketex::adjustValue(t.asset->sample(1.5f / 8.0f, 1.5f / 8.0f), 0.05f, 0.25f, false),
        TextureMode::Multiply, 1.0f);
    QVERIFY(near(stroketex::dabTextureValue(0.5f, 1, 1, 0, 0, 1.0f, 8, 8, t, ctx), expected));
}

void TestBrushTexture::makeTextureAssetConverts_data() {
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("grey");
    // Grey is 0.299 R + 0.587 G + 0.114 B, cut down and not rounded: red gives 76.2, and green
    // gives 149.7 but is stored as 149.
    QTest::newRow("red") << QColor(255, 0, 0) << 76;
    QTest::newRow("green") << QColor(0, 255, 0) << 149;
    QTest::newRow("blue") << QColor(0, 0, 255) << 29;
    QTest::newRow("white") << QColor(255, 255, 255) << 255;
    QTest::newRow("black") << QColor(0, 0, 0) << 0;
    QTest::newRow("mid grey") << QColor(128, 128, 128) << 128;
    // 0.587 * 72 + 0.114 * 24 is exactly 45 on paper, but the floating-point sum can end just
    // below it, and plain truncation would then store 44. The next row does the same with 53.
    QTest::newRow("whole-number sum") << QColor(0, 72, 24) << 45;
    QTest::newRow("whole-number sum 2") << QColor(8, 80, 32) << 53;
}

void TestBrushTexture::makeTextureAssetConverts() {
    QFETCH(QColor, colour);
    QFETCH(int, grey);
    // The formats order and pack their bytes differently, yet the result must be RGBA. At 3 pixels
    // wide an RGB888 row has 9 bytes and is padded to 12, so rows have to be read by their stride.
    for (QImage::Format format : {QImage::Format_RGBA8888, QImage::Format_ARGB32, QImage::Format_RGB888}) {
        QImage image(3, 2, format);
        image.fill(colour);
        auto asset = makeTextureAsset(image, false);
        QVERIFY(asset);
        QCOMPARE(asset->width, 3);
        QCOMPARE(asset->height, 2);
        QVERIFY(asset->id.empty() && asset->name.empty());
        QCOMPARE(asset->greyPixels, std::vector<uint8_t>(6, static_cast<uint8_t>(grey)));
        QVERIFY(asset->colourPixels.empty());

        auto withColour = makeTextureAsset(image, true);
        QVERIFY(withColour && withColour->hasColour());
        QCOMPARE(withColour->colourPixels.size(), size_t(24));
        // Bytes 20 to 23 are the last of the six pixels, which is reached correctly only if the
        // row padding was skipped.
        QCOMPARE(int(withColour->colourPixels[20]), colour.red());
        QCOMPARE(int(withColour->colourPixels[21]), colour.green());
        QCOMPARE(int(withColour->colourPixels[22]), colour.blue());
        QCOMPARE(int(withColour->colourPixels[23]), 255);
    }
    // Premultiplied input comes out as straight colour.
    QImage pm(1, 1, QImage::Format_ARGB32_Premultiplied);
    pm.fill(QColor(200, 100, 50, 128));
    auto asset = makeTextureAsset(pm, true);
    QVERIFY(asset);
    // Premultiplying stores 200 * 128 / 255 as about 100, and dividing back gives about 199, so an
    // exact match can't be expected.
    QVERIFY(std::abs(int(asset->colourPixels[0]) - 200) <= 2);
    QCOMPARE(int(asset->colourPixels[3]), 128);
}

void TestBrushTexture::makeTextureAssetRejectsEmpty() {
    // Empty images give a null pointer, which callers have to check before using the asset.
    QVERIFY(!makeTextureAsset(QImage(), true));
    QVERIFY(!makeTextureAsset(QImage(0, 0, QImage::Format_RGBA8888), false));
    QVERIFY(!makeTextureAsset(QImage(0, 5, QImage::Format_ARGB32), false));
}

void TestBrushTexture::makeTextureAssetThreadedMatchesReference() {
    // Large enough (and with an odd width, so rows are padded) for the threaded path.
    const int w = 301;
    const int h = 257;
    QImage image(w, h, QImage::Format_RGBA8888);
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w * 4; ++x) {
            seed = seed * 1664525u + 1013904223u;
            row[x] = static_cast<uchar>(seed >> 24);
        }
    }
    auto asset = makeTextureAsset(image, true);
    QVERIFY(asset);
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* p = row + x * 4;
            const double g = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            // The small term lifts sums that are whole on paper but come out a hair too low. Alpha
            // plays no part in grey, although it is random here.
            const int expected = std::min(255, static_cast<int>(std::floor(g + 1e-9)));
            const size_t i = static_cast<size_t>(y) * w + x;
            // Compared by hand so that a failure names the pixel, which helps to tell a bad range
            // boundary from a wrong formula.
            if (asset->greyPixels[i] != expected) {
                QFAIL(qPrintable(QString("grey at %1,%2: %3 != %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(asset->greyPixels[i])
                                     .arg(expected)));
            }
            // Straight RGBA input must arrive unchanged, including colour under low alpha, which a
            // detour through premultiplied storage would damage.
            if (std::memcmp(asset->colourPixels.data() + i * 4, p, 4) != 0) {
                QFAIL(qPrintable(QString("colour at %1,%2").arg(x).arg(y)));
            }
        }
    }
}

void TestBrushTexture::parallelRangeCounts_data() {
    QTest::addColumn<qint64>("items");
    QTest::addColumn<uint>("threads");
    QTest::addColumn<qint64>("ranges");
    QTest::newRow("at the inline limit") << qint64(65535) << 8u << qint64(1);
    // One item more than the limit switches from a single range to as many as the thread count
    // allows, up to eight.
    QTest::newRow("just past it") << qint64(65536) << 8u << qint64(8);
    QTest::newRow("capped at eight") << qint64(1000000) << 32u << qint64(8);
    QTest::newRow("capped at hardware") << qint64(1000000) << 3u << qint64(3);
    QTest::newRow("one thread") << qint64(1000000) << 1u << qint64(1);
    // The standard library may report 0 hardware threads when it can't tell; that must still give
    // one range and not none.
    QTest::newRow("unknown thread count") << qint64(1000000) << 0u << qint64(1);
}

void TestBrushTexture::parallelRangeCounts() {
    QFETCH(qint64, items);
    QFETCH(uint, threads);
    QFETCH(qint64, ranges);
    QCOMPARE(texture::parallelRangeCount(items, threads), ranges);
}

void TestBrushTexture::parallelForVisitsEveryIndexOnce() {
    // Covers an empty range, small ones that stay in one piece, and 200003, which does not divide
    // evenly by eight, so the leftover items must be neither lost nor visited twice.
    for (int64_t n : {int64_t(0), int64_t(10), int64_t(65535), int64_t(200003)}) {
        std::vector<std::atomic<int>> hits(static_cast<size_t>(n) + 5);
        // Starts at 5 to show that the callback receives real indices and not ones counted from 0.
        // The first five counters must stay untouched.
        texture::parallelForRows(int64_t(5), n + 5, [&](int64_t b, int64_t e) {
            for (int64_t i = b; i < e; ++i) {
                hits[static_cast<size_t>(i)].fetch_add(1);
            }
        });
        for (int64_t i = 0; i < n + 5; ++i) {
            // The counters are read right after the call without waiting, so parallelForRows() has
            // to have finished its work before it returns.
            QCOMPARE(hits[static_cast<size_t>(i)].load(), i < 5 ? 0 : 1);
        }
    }
    std::atomic<int64_t> sum{0};
    // The range is symmetric around 0, so the sum cancels only if no index is lost or repeated.
    // Sums are 64-bit because the negative half alone comes to -5000050000.
    texture::parallelForRows(int32_t(-100000), int32_t(100001), [&](int32_t b, int32_t e) {
        int64_t local = 0;
        for (int32_t i = b; i < e; ++i) {
            local += i;
        }
        sum += local;
    });
    QCOMPARE(sum.load(), int64_t(0));
    // An inverted range does nothing.
    bool called = false;
    // The length would be -7; treated as unsigned it would become an enormous count.
    texture::parallelForRows(int32_t(10), int32_t(3), [&](int32_t, int32_t) { called = true; });
    QVERIFY(!called);
}

QTEST_GUILESS_MAIN(TestBrushTexture)
#include "test_brush_texture.moc"
