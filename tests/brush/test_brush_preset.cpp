/*
 * Checks how a brush preset starts out, how it is copied and moved, what its thumbnails contain
 * and which ids are accepted. The thumbnail tests set a few fields, call renderThumbnails() and
 * then work out the expected pixels from tip-space coordinates with their own arithmetic. The edge
 * of a hard round tip also depends on cachedBrushPixelMode, which outlives a single test, so tests
 * that write it hold a guard that puts the old value back. Slots ending in _data fill the rows
 * that the slot of the same name reads with QFETCH.
 */
#include <QTest>

#include "settings/startup_facts.h"
#include "brush/brush_preset.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "document/unique_ids.h"

#include <cmath>
#include <set>

using namespace vesk;

namespace {

// Must be constructed before the flag is written, since it remembers the value it finds. A
// destructor does the restoring because a failed QCOMPARE returns from the test at once and would
// skip a plain assignment at the end.
struct PixelModeGuard {
    bool saved = cachedBrushPixelMode;
    ~PixelModeGuard() { cachedBrushPixelMode = saved; }
};

// Pixel centre (i row, j column) in tip space, -1..1 across the thumbnail.
float tipX(int j) {
    // Column 0 gives -1 and column 63 gives +1, so the centre falls between 31 and 32 and the
    // nearest pixels sit about 0.0159 to either side. Rows use the same mapping, since the
    // thumbnail is square.
    return (float(j) - 31.5f) / 31.5f;
}

// Row-major, one byte per pixel. The index is not checked, so renderThumbnails() has to have
// filled the 4096 bytes first.
uint8_t at(const BrushPreset& p, int i, int j) {
    return p.tipThumbnail[size_t(i) * 64 + size_t(j)];
}

} // namespace

class TestBrushPreset : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void copiesShareImages();
    void hardRoundThumbnail_data();
    void hardRoundThumbnail();
    void coneThumbnail();
    void roundnessSquashesTheThumbnail();
    void stampThumbnail();
    void tipsWithoutImagesAreBlank_data();
    void tipsWithoutImagesAreBlank();
    void textureThumbnail_data();
    void textureThumbnail();
    void presetIds_data();
    void presetIds();
    void makeUuidIsHex();
};

void TestBrushPreset::defaults() {
    const BrushPreset p;
    QCOMPARE(p.name, std::string("New Brush"));
    QVERIFY(p.id.empty());
    QCOMPARE(p.size, 20.0f);
    QCOMPARE(p.spacing, 0.02f);
    QCOMPARE(p.hardness, 0.8f);
    QCOMPARE(p.minSizePercent, 1.0f);
    QVERIFY(p.pressureSize && p.pressureFlow && !p.pressureOpacity);
    // -1 marks a limit as off. Zero can't do that job, because it is a limit that can really be
    // set.
    for (float limit : {p.sizeLimitMin, p.sizeLimitMax, p.opacityLimitMin, p.opacityLimitMax, p.flowLimitMin,
                        p.flowLimitMax, p.hardnessLimitMin, p.hardnessLimitMax}) {
        QCOMPARE(limit, -1.0f);
    }
    QVERIFY(!p.saveColours);
    QCOMPARE(p.foreground.toRgba8(), 0xFF000000u);
    QCOMPARE(p.background.toRgba8(), 0xFFFFFFFFu);
    QVERIFY(p.tipThumbnail.empty() && p.textureThumbnail.empty() && p.preview.empty());
    QCOMPARE(p.previewWidth, 0);
    QVERIFY(p.groupId.empty());
    QCOMPARE(p.order, 0);
    QCOMPARE(p.highlight, 0u);
}

// Stamp and pattern are held by shared pointers, so a copy refers to the same images, while the
// thumbnail bytes are duplicated.
void TestBrushPreset::copiesShareImages() {
    BrushPreset a;
    a.stamp = std::make_shared<StampTexture>();
    a.texture.asset = std::make_shared<TextureAsset>();
    a.tipThumbnail.assign(4096, 7);
    BrushPreset b = a;
    QCOMPARE(b.stamp, a.stamp);
    QCOMPARE(b.texture.asset, a.texture.asset);
    QCOMPARE(a.stamp.use_count(), 2);
    b.tipThumbnail[0] = 9;
    QCOMPARE(a.tipThumbnail[0], uint8_t(7)); // the vectors are the copy's own
    // Relies on the preset having a real move constructor. A user-declared destructor or copy
    // constructor would suppress the implicit one, the move would become a copy and b would keep
    // its stamp.
    BrushPreset c = std::move(b);
    QVERIFY(!b.stamp && b.tipThumbnail.empty());
    QCOMPARE(c.tipThumbnail[0], uint8_t(9));
}

void TestBrushPreset::hardRoundThumbnail_data() {
    QTest::addColumn<bool>("pixelMode");
    QTest::newRow("pixel mode: hard edge") << true;
    QTest::newRow("anti-aliased: one step softer") << false;
}

void TestBrushPreset::hardRoundThumbnail() {
    QFETCH(bool, pixelMode);
    PixelModeGuard guard;
    cachedBrushPixelMode = pixelMode;
    BrushPreset p;
    p.tipKind = 0;
    p.hardness = 1.0f;
    p.renderThumbnails();
    QCOMPARE(p.tipThumbnail.size(), size_t(4096));
    QVERIFY(p.textureThumbnail.empty());
    const float h = 1.0f - 1.5f / 31.5f; // the cap on a 31.5-pixel radius
    int soft = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            const float d = std::sqrt(tipX(j) * tipX(j) + tipX(i) * tipX(i));
            uint8_t want;
            if (d > 1.0f) {
                want = 0;
            } else if (pixelMode || d < h) {
                want = 255;
            } else {
                // Falls linearly from 255 at d = h to 0 at d = 1, and the cast truncates. Row 31,
                // column 62 has d = 0.9684 and h = 0.9524, so the ramp gives 0.664 * 255 = 169.3,
                // stored as 169.
                want = uint8_t((1.0f - (d - h) / (1.0f - h)) * 255.0f);
                ++soft;
            }
            QCOMPARE(at(p, i, j), want);
        }
    }
    // Proves that the anti-aliased row really reached the ramp; without it a loop that met no edge
    // pixel would pass unnoticed.
    QCOMPARE(soft > 0, !pixelMode);
}

// Hardness 0 with falloff 0 gives a straight cone, 1 - d. Pixel mode is left as found, since
// capping the hardness can't lower a value that is already 0.
void TestBrushPreset::coneThumbnail() {
    BrushPreset p;
    p.hardness = 0.0f;
    p.falloff = 0.0f;
    p.renderThumbnails();
    // The four middle pixels have d = 0.0224, which gives 249; the bound leaves one step of slack.
    QVERIFY(at(p, 31, 31) >= 248 && at(p, 32, 32) >= 248);
    for (int j = 32; j < 64; ++j) {
        const float d = std::sqrt(tipX(j) * tipX(j) + tipX(31) * tipX(31));
        const uint8_t want = d > 1.0f ? 0 : uint8_t((1.0f - d) * 255.0f);
        QCOMPARE(at(p, 31, j), want);
    }
    QCOMPARE(at(p, 0, 0), uint8_t(0));
}

void TestBrushPreset::roundnessSquashesTheThumbnail() {
    PixelModeGuard guard;
    // With a soft edge, row 16 at d = 0.984 would lie on the ramp and miss the 255 expected below.
    cachedBrushPixelMode = true;
    BrushPreset p;
    p.hardness = 1.0f;
    p.roundness = 0.5f;
    p.renderThumbnails();
    int rows = 0;
    int columns = 0;
    for (int k = 0; k < 64; ++k) {
        // Walks down column 31 and along row 31 at once, adding 1 for each covered pixel.
        // Roundness divides only y, so the height halves and the width stays.
        rows += at(p, k, 31) > 0;
        columns += at(p, 31, k) > 0;
    }
    QCOMPARE(columns, 62); // the outermost pixel centres lie just outside the circle
    QCOMPARE(rows, 32);    // |y| / 0.5 <= 1 holds on rows 16..47
    QCOMPARE(at(p, 15, 31), uint8_t(0));
    QCOMPARE(at(p, 16, 31), uint8_t(255));
}

void TestBrushPreset::stampThumbnail() {
    // A 3 x 3 stamp: thumbnail pixels sample it bilinearly, the corners of the thumbnail at
    // the stamp's corners; flipX mirrors it.
    auto stamp = std::make_shared<StampTexture>();
    stamp->size = 3;
    // The second level is all zeros, so a thumbnail that read or blended it in would come out too
    // dark.
    stamp->levels = {{0, 30, 60, 90, 120, 150, 180, 210, 240}, std::vector<uint8_t>(9, 0)};
    for (bool flip : {false, true}) {
        BrushPreset p;
        p.tipKind = 2;
        p.stamp = stamp;
        p.flipX = flip;
        p.renderThumbnails();
        for (int i = 0; i < 64; ++i) {
            for (int j = 0; j < 64; ++j) {
                const float x = flip ? -tipX(j) : tipX(j);
                // Maps -1..1 onto 0..2, the index range of three stamp pixels. In row 0, column 21
                // has x = -1/3 and u = 0.667, which mixes 0 and 30 to about 20.
                const float u = (x + 1.0f) * 0.5f * 2.0f;
                const float v = (tipX(i) + 1.0f) * 0.5f * 2.0f;
                // At the far edge u is exactly 2, so the neighbour would be 3; the clamp keeps it
                // on the last pixel.
                const int x0 = std::min(int(std::floor(u)), 2), y0 = std::min(int(std::floor(v)), 2);
                const int x1 = std::min(x0 + 1, 2), y1 = std::min(y0 + 1, 2);
                const float fx = u - std::floor(u), fy = v - std::floor(v);
                const auto b = [&](int px, int py) {
                    return float(stamp->levels[0][size_t(py * 3 + px)]) / 255.0f;
                };
                const float c = (b(x0, y0) * (1 - fx) + b(x1, y0) * fx) * (1 - fy) +
                                (b(x0, y1) * (1 - fx) + b(x1, y1) * fx) * fy;
                // Both sides truncate to a byte, so a tiny float difference near a whole number
                // can move the result by one.
                QVERIFY2(std::abs(int(at(p, i, j)) - int(c * 255.0f)) <= 1,
                         qPrintable(QString("%1,%2").arg(i).arg(j)));
            }
        }
        // At the corners the fractions are 0, so the stamp bytes must come through exactly.
        // Flipping swaps the columns but leaves the rows.
        QCOMPARE(at(p, 0, flip ? 63 : 0), uint8_t(0));
        QCOMPARE(at(p, 63, flip ? 0 : 63), uint8_t(240));
    }
}

void TestBrushPreset::tipsWithoutImagesAreBlank_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("emptyStamp");
    QTest::newRow("textured, no stamp") << 3 << false;
    QTest::newRow("stamp, stamp without levels") << 2 << true;
    QTest::newRow("unknown kind") << 7 << false;
}

// A tip that can't be drawn still gets a full-size thumbnail of zeros, not an empty vector.
// BrushSettings::fromPreset treats an unknown kind differently and keeps its default round tip.
void TestBrushPreset::tipsWithoutImagesAreBlank() {
    QFETCH(int, kind);
    QFETCH(bool, emptyStamp);
    BrushPreset p;
    p.tipKind = kind;
    if (emptyStamp) {
        p.stamp = std::make_shared<StampTexture>();
    }
    p.renderThumbnails();
    QCOMPARE(p.tipThumbnail, std::vector<uint8_t>(4096, 0));
}

// The texture thumbnail is drawn only when the section is on, colourise is on and the pattern has
// a colour plane; three rows take away one condition each.
void TestBrushPreset::textureThumbnail_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("colourise");
    QTest::addColumn<bool>("colourPlane");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("colourised with colour plane") << true << true << true << true;
    QTest::newRow("not colourised") << true << false << true << false;
    QTest::newRow("greyscale pattern") << true << true << false << false;
    QTest::newRow("texture off") << false << true << true << false;
}

void TestBrushPreset::textureThumbnail() {
    QFETCH(bool, enabled);
    QFETCH(bool, colourise);
    QFETCH(bool, colourPlane);
    QFETCH(bool, drawn);
    // A 2 x 1 pattern, red | blue at half alpha: u = j / 32 repeats it twice across.
    auto asset = std::make_shared<TextureAsset>();
    asset->width = 2;
    asset->height = 1;
    asset->greyPixels = {76, 29};
    if (colourPlane) {
        asset->colourPixels = {255, 0, 0, 255, 0, 0, 255, 128};
    }
    BrushPreset p;
    // A cone makes the coverage vary across the row, so the alpha check below sees many different
    // factors.
    p.hardness = 0.0f;
    p.texture.enabled = enabled;
    p.texture.colourise = colourise;
    p.texture.asset = asset;
    p.renderThumbnails();
    if (!drawn) {
        QVERIFY(p.textureThumbnail.empty());
        return;
    }
    QCOMPARE(p.textureThumbnail.size(), size_t(16384));
    for (int i : {0, 20, 31, 50}) {
        for (int j = 0; j < 64; ++j) {
            // Pixel centres lie at half steps, hence the -0.5. At j = 0, x is -0.5, so the index
            // wraps from -1 to 1 and blue mixes evenly with red; j = 8 gives pure red and j = 24
            // pure blue.
            const float x = 2.0f * (float(j) / 32.0f) - 0.5f;
            const float fx = x - std::floor(x);
            const int x0 = ((int(std::floor(x)) % 2) + 2) % 2;
            const auto ch = [&](int c) {
                const float a = asset->colourPixels[size_t(x0 * 4 + c)] / 255.0f;
                const float b = asset->colourPixels[size_t(((x0 + 1) % 2) * 4 + c)] / 255.0f;
                return a * (1 - fx) + b * fx;
            };
            const uint8_t* px = p.textureThumbnail.data() + (size_t(i) * 64 + size_t(j)) * 4;
            const float c = float(at(p, i, j)) / 255.0f;
            QVERIFY(std::abs(int(px[0]) - int(ch(0) * 255.0f)) <= 1);
            QCOMPARE(px[1], uint8_t(0));
            QVERIFY(std::abs(int(px[2]) - int(ch(2) * 255.0f)) <= 1);
            // Only alpha carries the tip's coverage; the colour bytes stay unmultiplied. The slack
            // is 2 because the coverage read back was already cut to a byte.
            QVERIFY(std::abs(int(px[3]) - int(ch(3) * c * 255.0f)) <= 2);
        }
    }
}

// Accepted ids have 1 to 64 bytes and use ASCII letters, digits, hyphen and underscore in these
// rows. Dots and both slashes are refused, so an id can't step out of a directory when used as a
// file name.
void TestBrushPreset::presetIds_data() {
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<bool>("valid");
    QTest::newRow("uuid") << QByteArray("0f8e7a1c-3b2d-4c5e-9f00-aabbccddeeff") << true;
    QTest::newRow("built-in") << QByteArray("builtin-round-soft") << true;
    QTest::newRow("underscore") << QByteArray("My_Brush_2") << true;
    QTest::newRow("64 bytes") << QByteArray(64, 'a') << true;
    QTest::newRow("65 bytes") << QByteArray(65, 'a') << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("parent") << QByteArray("../x") << false;
    QTest::newRow("slash") << QByteArray("a/b") << false;
    QTest::newRow("backslash") << QByteArray("a\\b") << false;
    QTest::newRow("dot") << QByteArray("a.b") << false;
    // The explicit length keeps the NUL and what follows. Without it the array would end at "a",
    // which is a valid id.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
    QTest::newRow("non-ASCII") << QByteArray("pinsel\xc3\xa9") << false;
}

void TestBrushPreset::presetIds() {
    QFETCH(QByteArray, id);
    QFETCH(bool, valid);
    QCOMPARE(isValidPresetId(id.toStdString()), valid);
}

// Ids are 32 lower-case hex digits without hyphens, and fifty in a row must differ.
void TestBrushPreset::makeUuidIsHex() {
    std::set<std::string> seen;
    for (int n = 0; n < 50; ++n) {
        const std::string id = makeUuid();
        QCOMPARE(id.size(), size_t(32));
        for (char c : id) {
            QVERIFY((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        }
        seen.insert(id);
    }
    QCOMPARE(seen.size(), size_t(50));
}

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestBrushPreset)
#include "test_brush_preset.moc"
