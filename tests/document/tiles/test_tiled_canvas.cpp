/*
 * Checks a canvas made of square tiles that come into being on demand: how pixels map to tiles,
 * how fills, shifts and image copies treat them, and how the change log tells a consumer which
 * tiles to look at again. Expected values come from numbers worked by hand or from slow
 * pixel-by-pixel helpers that the canvas's own results must match. Each test builds its own
 * canvases, so the tests share no state and can run in any order.
 */
#include "document/tiles/tiled_canvas.h"

#include "support/image_compare.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>

using namespace vesk;

namespace {

// Tile bytes from a plain vector.
PixelBytes px(const std::vector<uint8_t>& v) {
    // A copy, so the bytes given to adoptData() can still be compared with the caller's vector
    // afterwards.
    return PixelBytes(v.begin(), v.end());
}

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);
// Tiles of this format can be stored and moved, but filling, loading and exporting leave their
// pixels unconverted, which several tests below pin down.
constexpr uint8_t kHalf = uint8_t(TileFormat::RgbaHalf);

// Colour and alpha are both random. With holes, rows 0, 7, 14 and so on are fully transparent,
// which random bytes alone would hardly ever give.
QImage randomImage(int w, int h, uint32_t seed, bool withHoles = true) {
    QImage img(w, h, QImage::Format_RGBA8888);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < w * 4; ++x)
            row[x] = uchar(rng());
        if (withHoles && y % 7 == 0)
            std::memset(row, 0, size_t(w) * 4);
    }
    return img;
}

// A change-log consumer that acknowledges every present tile, as the renderer does.
struct Visitor {
    // Both lists belong to the test, which can empty them between two replays while it keeps the
    // same visitor.
    std::vector<TileKey>* presentKeys;
    std::vector<TileKey>* missingKeys;
    void present(TileKey key, const std::shared_ptr<Tile>& tile) {
        presentKeys->push_back(key);
        // While this flag is set, further writes to the tile add no entry to the log. A consumer
        // that did not clear it would never hear of later changes.
        tile->clearInChangeLog();
    }
    void missing(TileKey key) { missingKeys->push_back(key); }
};

// Shift of an image by (dx, dy) into a canvas-sized frame: the reference for translate.
QImage shifted(const QImage& src, int dx, int dy) {
    // Pixels that nothing lands on stay transparent, and pixels pushed over an edge are dropped.
    QImage out(src.size(), QImage::Format_RGBA8888);
    out.fill(Qt::transparent);
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < src.width() && ny < src.height())
                std::memcpy(out.scanLine(ny) + nx * 4, src.constScanLine(y) + x * 4, 4);
        }
    }
    return out;
}

// The canvas's pixels as the per-pixel readers see them: the reference for the threaded copies.
QImage pixelByPixel(const TiledCanvas& c, const Rect& r) {
    QImage out(r.width, r.height, QImage::Format_RGBA8888);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // Goes through pixelAt(), so it sees just what lies inside the canvas, and each pixel
            // makes the trip to Colour and back, which must not change it.
            const uint32_t p = c.pixelAt(r.x + x, r.y + y).toRgba8();
            std::memcpy(out.scanLine(y) + x * 4, &p, 4);
        }
    return out;
}

} // namespace

class TestTiledCanvas : public QObject {
    Q_OBJECT

private slots:
    void tileIndexRoundsDown_data();
    void tileIndexRoundsDown();
    void keyHashIsSplitmix();
    void tileKeysInRect();
    void setPixelOutsideCanvas();
    void fillOnlyMissing();
    void fillEdgeTiles();
    void tilesOnlyReadHoldNoBuffer();
    void changeLogTrimAndCursor();
    void cursorPastEndAfterLoad();
    void tilesOutliveTheirCanvas();
    void translateWholeTiles();
    void translateRoundTrip_data();
    void translateRoundTrip();
    void translateKeepsHalfFloatContent();
    void writeImageWithSelection();
    void writeImageWeights_data();
    void writeImageWeights();
    void loadAndConvertImages();
    void copyRectBeyondEdges();
    void opaqueBounds();
    void visitTilesInRectBothWalks();
    void snapshotRect();
    void threadedCopiesMatchThePixelRule_data();
    void threadedCopiesMatchThePixelRule();
};

// The negative rows are the point: dividing -1 by 256 in C++ gives 0, but the pixel belongs to
// tile -1. For -257 the index is -2 and the place within the tile is -257 + 512 = 255.
void TestTiledCanvas::tileIndexRoundsDown_data() {
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("local");
    QTest::newRow("-1") << -1 << 256 << -1 << 255;
    QTest::newRow("-256") << -256 << 256 << -1 << 0;
    QTest::newRow("-257") << -257 << 256 << -2 << 255;
    QTest::newRow("0") << 0 << 256 << 0 << 0;
    QTest::newRow("255") << 255 << 256 << 0 << 255;
    QTest::newRow("256") << 256 << 256 << 1 << 0;
    QTest::newRow("-1 of 128") << -1 << 128 << -1 << 127;
}

void TestTiledCanvas::tileIndexRoundsDown() {
    QFETCH(int, p);
    QFETCH(int, size);
    QFETCH(int, index);
    QFETCH(int, local);
    QCOMPARE(tileIndexOf(p, size), index);
    // The place within the tile is never negative, which lets it serve directly as an index into
    // the tile's pixels.
    QCOMPARE(p - tileIndexOf(p, size) * size, local);
}

void TestTiledCanvas::keyHashIsSplitmix() {
    // splitmix64 finaliser of 0x0000000100000002 and of (-1, -1) = 0xFFFFFFFFFFFFFFFF.
    auto ref = [](uint64_t x) {
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    };
    // The column fills the upper 32 bits and the row the lower 32.
    QCOMPARE(hashTileKey({1, 2}), ref(0x0000000100000002ULL));
    QCOMPARE(hashTileKey({-1, -1}), ref(0xFFFFFFFFFFFFFFFFULL));
    // A row of -1 must fill just the lower half. If its sign spread upwards, this key would hash
    // like (-1, -1).
    QCOMPARE(hashTileKey({0, -1}), ref(0x00000000FFFFFFFFULL));
    QVERIFY(hashTileKey({1, 0}) != hashTileKey({0, 1}));
}

void TestTiledCanvas::tileKeysInRect() {
    TiledCanvas c(1000, 1000, 256, kRgba8);
    // The order counts here: row by row, and from left to right within a row.
    const std::vector<TileKey> expected{{-1, -1}, {0, -1}, {-1, 0}, {0, 0}};
    QVERIFY(c.tileKeysInRect(Rect{-10, -10, 20, 20}) == expected);
    // Not tested for emptiness: width 0 at x 5 gives the column of x 4.
    const auto zero = c.tileKeysInRect(Rect{5, 5, 0, 1});
    // The last column is taken from x + width - 1 = 4, which lies in tile 0 like x 5 itself.
    QCOMPARE(zero.size(), size_t(1));
    QCOMPARE(zero[0], (TileKey{0, 0}));
    // The pixels run from 0 to 512, and 512 is the first pixel of tile 2, so there are three
    // columns. A height of exactly 256 stays within one row.
    QCOMPARE(c.tileKeysInRect(Rect{0, 0, 513, 256}).size(), size_t(3));
}

void TestTiledCanvas::setPixelOutsideCanvas() {
    TiledCanvas c(100, 100, 256, kRgba8);
    c.setPixel(-5, -5, Colour{1, 0, 0, 1});
    // Writing is not clipped to the canvas: the pixel lands in tile (-1, -1) at -5 + 256 = 251.
    // pixelAt() is clipped and returns an empty colour for the same place.
    QVERIFY(c.findTile(-1, -1));
    // Red sits in the lowest byte and alpha in the highest.
    QCOMPARE(c.findTile(-1, -1)->pixel(251, 251), 0xFF0000FFu);
    QCOMPARE(c.pixelAt(-5, -5), Colour{});
    c.setPixel(7, 9, Colour{0, 0, 1, 1});
    QCOMPARE(c.pixelAt(7, 9), (Colour{0, 0, 1, 1}));
    QCOMPARE(c.pixelAt(8, 9), Colour{});
}

void TestTiledCanvas::fillOnlyMissing() {
    TiledCanvas c(600, 300, 256, kRgba8);
    c.setPixel(3, 3, Colour{1, 0, 0, 1});
    c.fill(Colour{0, 1, 0, 1}, true);
    // 600 x 300 needs three columns and two rows of tiles of 256. The one already there counts
    // too.
    QCOMPARE(c.tileCount(), size_t(6));
    QCOMPARE(c.pixelAt(3, 3), (Colour{1, 0, 0, 1}));
    QCOMPARE(c.pixelAt(4, 4), Colour{}); // the existing tile is skipped whole
    QCOMPARE(c.pixelAt(300, 4), (Colour{0, 1, 0, 1}));
    // The last pixel of the canvas, in the tile at the lower right, which is only partly covered.
    QCOMPARE(c.pixelAt(599, 299), (Colour{0, 1, 0, 1}));
}

// Tiles made and read but never written cost no pixel memory; a write gives only its own
// tile a buffer.
void TestTiledCanvas::tilesOnlyReadHoldNoBuffer() {
    TiledCanvas c(600, 300, 256, kRgba8);
    for (int32_t ty = 0; ty < 2; ++ty)
        for (int32_t tx = 0; tx < 3; ++tx)
            c.tileAt(tx, ty);
    // Copying touches all six tiles, so it shows that reading does not give them buffers.
    const QImage image = c.copyRectToImage(Rect{0, 0, 600, 300});
    QCOMPARE(image.size(), QSize(600, 300));
    QVERIFY(tileBytesAllZero(image.constBits(), size_t(image.sizeInBytes())));
    // A width of zero or less means that nothing visible was found.
    QVERIFY(c.opaqueBounds().width <= 0);
    // Counts afresh at each call, so the same check works before and after the write.
    auto holding = [&] {
        int n = 0;
        c.forEachTile([&](const std::shared_ptr<Tile>& t) { n += t->holdsPixels(); });
        return n;
    };
    QCOMPARE(holding(), 0);
    c.setPixel(300, 10, Colour{1, 0, 0, 1});
    QCOMPARE(holding(), 1);
    // Pixel 300 lies in column 1 (256 to 511), so this tile gets the buffer and the other five
    // stay without.
    QVERIFY(c.findTile(1, 0)->holdsPixels());
    QCOMPARE(c.pixelAt(300, 10), (Colour{1, 0, 0, 1}));
    QCOMPARE(c.pixelAt(301, 10), Colour{});
}

void TestTiledCanvas::fillEdgeTiles() {
    TiledCanvas c(300, 300, 256, kRgba8);
    // With false, tiles that already exist would be filled too; here there are none.
    c.fill(Colour{1, 1, 1, 1}, false);
    QCOMPARE(c.tileCount(), size_t(4));
    // Counts the pixels that are not zero, to show where the fill stopped inside a tile.
    auto countSet = [](Tile& t) {
        int n = 0;
        for (int y = 0; y < t.size(); ++y)
            for (int x = 0; x < t.size(); ++x)
                n += t.pixel(x, y) != 0;
        return n;
    };
    QCOMPARE(countSet(*c.findTile(0, 0)), 256 * 256);
    // Of the second column just 300 - 256 = 44 pixels lie on the canvas. The rest of the tile
    // stays zero, so no colour hides beyond the edge.
    QCOMPARE(countSet(*c.findTile(1, 0)), 44 * 256);
    QCOMPARE(countSet(*c.findTile(0, 1)), 256 * 44);
    QCOMPARE(countSet(*c.findTile(1, 1)), 44 * 44);
    // Place 43 is canvas pixel 299, the last one; place 44 is already outside.
    QCOMPARE(c.findTile(1, 1)->pixel(43, 43), 0xFFFFFFFFu);
    QCOMPARE(c.findTile(1, 1)->pixel(44, 43), 0u);

    TiledCanvas half(300, 300, 256, kHalf);
    half.fill(Colour{1, 1, 1, 1}, false);
    QCOMPARE(half.tileCount(), size_t(4));
    auto t = half.findTile(0, 0);
    // Filling creates the half-float tiles but writes no colour into them.
    QVERIFY(tileBytesAllZero(t->pixelsForRead(), size_t(t->byteSize())));
    // A tile just made stands at revision 2, so the fill adds a single step.
    QCOMPARE(t->revision(), int64_t(3)); // marked as written, left untouched
}

void TestTiledCanvas::changeLogTrimAndCursor() {
    // Tiles of one pixel keep 65536 of them cheap. Most lie outside the 10 x 10 canvas, which does
    // not stop tileAt() from making and logging them.
    TiledCanvas c(10, 10, 1, kRgba8);
    int64_t cursor = 100;
    std::vector<TileKey> present, missing;
    Visitor v{&present, &missing};
    for (int i = 0; i < 65536; ++i)
        c.tileAt(i, 0);
    QCOMPARE(c.changeLogSize(), size_t(65536));
    QCOMPARE(c.changeLogBase(), int64_t(0));
    c.tileAt(-1, 0); // the 65,537th key
    // One key over the limit drops the oldest 32768 entries: 65537 - 32768 = 32769 remain, and the
    // base moves up by the number dropped.
    QCOMPARE(c.changeLogSize(), size_t(32769));
    QCOMPARE(c.changeLogBase(), int64_t(32768));
    // Position 100 lies before the base, so those entries are gone. The call reports that it
    // cannot replay them and leaves the cursor alone.
    QVERIFY(!c.changesSince(cursor, v));
    QCOMPARE(cursor, int64_t(100));

    // Positions go on counting across a trim, so the end minus two still means the last two keys,
    // (65535, 0) and (-1, 0).
    cursor = c.changeLogEnd() - 2;
    c.clear(); // tiles gone, log untouched: the replay reports them missing
    // Logged after the clear, so the replay has three entries: two whose tiles are gone and this
    // one.
    c.tileAt(5, 5);
    QVERIFY(c.changesSince(cursor, v));
    QCOMPARE(cursor, c.changeLogEnd());
    QCOMPARE(missing.size(), size_t(2));
    QCOMPARE(present.size(), size_t(1));
    QCOMPARE(present[0], (TileKey{5, 5}));

    // A consumer that cleared inChangeLog sees the next write once more.
    c.setPixel(5, 5, Colour{1, 1, 1, 1});
    // The first write logs the tile and sets its flag, so this second write adds nothing and the
    // tile is reported once.
    c.setPixel(5, 5, Colour{0, 1, 1, 1});
    present.clear();
    QVERIFY(c.changesSince(cursor, v));
    QCOMPARE(present.size(), size_t(1));
}

void TestTiledCanvas::cursorPastEndAfterLoad() {
    TiledCanvas c(64, 64, 16, kRgba8);
    // Ten new tiles make ten entries, so the cursor stands at 10.
    for (int i = 0; i < 10; ++i)
        c.tileAt(i, i);
    int64_t cursor = c.changeLogEnd();
    QImage clear(32, 32, QImage::Format_RGBA8888);
    clear.fill(Qt::transparent);
    // Loading replaces the content and starts the log afresh. A fully transparent image makes no
    // tiles, so the new log ends before the old cursor.
    c.loadFromImage(clear);
    std::vector<TileKey> present, missing;
    Visitor v{&present, &missing};
    QVERIFY(cursor > c.changeLogEnd());
    // A cursor beyond the end is accepted with nothing to report and pulled back to the end. If it
    // stayed at 10, the next changes would be logged below it and missed.
    QVERIFY(c.changesSince(cursor, v));
    QVERIFY(present.empty() && missing.empty());
    QCOMPARE(cursor, c.changeLogEnd());
}

void TestTiledCanvas::tilesOutliveTheirCanvas() {
    std::shared_ptr<Tile> kept;
    {
        TiledCanvas c(64, 64, 16, kRgba8);
        kept = c.tileAt(0, 0);
        // Without this the flag would still be set, and the write below would skip the log instead
        // of trying to reach it.
        kept->clearInChangeLog();
    }
    kept->setPixel(0, 0, 7); // appends to nothing
    QCOMPARE(kept->pixel(0, 0), 7u);
}

// Compares a shift by whole tiles, where tiles keep their content and just change place, with a
// shift that splits them.
void TestTiledCanvas::translateWholeTiles() {
    TiledCanvas c(1024, 1024, 256, kRgba8);
    c.setPixel(10, 20, Colour{1, 0, 0, 1});
    c.translate(256, 0);
    QCOMPARE(c.tileCount(), size_t(1));
    QVERIFY(c.findTile(1, 0));
    QCOMPARE(c.pixelAt(266, 20), (Colour{1, 0, 0, 1}));

    TiledCanvas d(1024, 1024, 256, kRgba8);
    d.setPixel(10, 20, Colour{1, 0, 0, 1});
    d.translate(10, 0);
    // The block of 256 pixels now covers 10 to 265 and so touches two columns. The second tile is
    // there although the coloured pixel, now at 20, is in the first.
    QCOMPARE(d.tileCount(), size_t(2));
    QVERIFY(d.findTile(0, 0) && d.findTile(1, 0));
    QCOMPARE(d.pixelAt(20, 20), (Colour{1, 0, 0, 1}));

    // All-zero tiles are dropped.
    TiledCanvas e(512, 512, 256, kRgba8);
    e.tileAt(0, 0);
    e.translate(3, 3);
    QCOMPARE(e.tileCount(), size_t(0));
}

// The rows mix signs, a shift by whole tiles of 64, one that leaves just 50 of 200 columns in
// view, and one that moves all content out of the canvas.
void TestTiledCanvas::translateRoundTrip_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("right") << 37 << 0;
    QTest::newRow("down left") << -19 << 53;
    QTest::newRow("whole tiles") << 64 << -128;
    QTest::newRow("off the right edge") << 150 << 7;
    QTest::newRow("far away") << -1000 << 999;
}

void TestTiledCanvas::translateRoundTrip() {
    QFETCH(int, dx);
    QFETCH(int, dy);
    // The seed differs from row to row. A negative sum wraps round in the cast, which is well
    // defined for unsigned types.
    const QImage ref = randomImage(200, 150, uint32_t(dx * 31 + dy));
    TiledCanvas c(200, 150, 64, kRgba8);
    c.loadFromImage(ref);
    c.translate(dx, dy);
    VESK_COMPARE_IMAGES(c.toImage(), shifted(ref, dx, dy), 0, 0,
                        QStringLiteral("translate_%1_%2").arg(dx).arg(dy));
    // Shifting back must restore the whole image, so tiles pushed beyond the edge have to be kept
    // and not cut off. For the far shift, all of the content waits outside.
    c.translate(-dx, -dy);
    VESK_COMPARE_IMAGES(c.toImage(), ref, 0, 0, QStringLiteral("translate_back_%1_%2").arg(dx).arg(dy));
}

void TestTiledCanvas::translateKeepsHalfFloatContent() {
    TiledCanvas c(128, 128, 64, kHalf);
    auto t = c.tileAt(0, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(t->byteSize()));
    // The factor 7 makes neighbouring bytes differ and the pattern repeat only after 256 bytes, so
    // bytes out of place would show.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    t->adoptData(px(bytes));
    // A shift of exactly one tile each way, so the raw bytes must arrive unchanged whatever the
    // pixel format means.
    c.translate(64, 64);
    auto moved = c.findTile(1, 1);
    QVERIFY(moved);
    QVERIFY(std::memcmp(moved->pixelsForRead(), bytes.data(), bytes.size()) == 0);
    c.translate(-64, -64);
    QVERIFY(std::memcmp(c.findTile(0, 0)->pixelsForRead(), bytes.data(), bytes.size()) == 0);
}

void TestTiledCanvas::writeImageWithSelection() {
    TiledCanvas c(100, 100, 32, kRgba8);
    QImage img(40, 40, QImage::Format_RGBA8888);
    img.fill(QColor(255, 0, 0, 255));
    std::vector<uint8_t> mask(100 * 100, 0);
    // The selection points into the mask and does not copy it, so the fill further down changes
    // what this same object selects. The vector must not be resized or destroyed while it is in
    // use.
    CoverageMask sel{mask.data(), 100, 100};
    c.writeImage(Rect{10, 10, 40, 40}, img, &sel);
    // Pixels 10 to 49 reach into tiles 0 and 1 in both directions, hence 2 x 2.
    QCOMPARE(c.tileCount(), size_t(4)); // created although nothing was written
    for (auto& [key, tile] : c.tiles()) {
        QVERIFY(tileBytesAllZero(tile->pixelsForRead(), size_t(tile->byteSize())));
        // The revision of a tile just made; a pixel with no coverage does not count as written.
        QCOMPARE(tile->revision(), int64_t(2));
    }
    // Full coverage stores the source; revision advances once per written pixel.
    std::fill(mask.begin(), mask.end(), 255);
    // The rectangle sets the extent, not the image: 4 x 4 pixels are taken from the top left of
    // the 40 x 40 source.
    c.writeImage(Rect{0, 0, 4, 4}, img, &sel);
    QCOMPARE(c.findTile(0, 0)->revision(), int64_t(2 + 16));
    QCOMPARE(c.pixelAt(3, 3), (Colour{1, 0, 0, 1}));
}

// Results are cut down, not rounded. For weight 1 over 200: 200 x 254 / 255 = 199.2 gives 199. For
// weight 64: 100 + 100 x 64 / 255 = 125.1 gives 125. From 253 up the source is stored as it is,
// while 252 still mixes.
void TestTiledCanvas::writeImageWeights_data() {
    QTest::addColumn<int>("old");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("result");
    QTest::newRow("128 of 255 over 0") << 0 << 255 << 128 << 128;
    QTest::newRow("253 stores source") << 10 << 200 << 253 << 200;
    QTest::newRow("252 blends") << 0 << 255 << 252 << 252;
    QTest::newRow("1 over 200") << 200 << 0 << 1 << 199;
    QTest::newRow("64 between") << 100 << 200 << 64 << 125;
}

void TestTiledCanvas::writeImageWeights() {
    QFETCH(int, old);
    QFETCH(int, source);
    QFETCH(int, weight);
    QFETCH(int, result);
    TiledCanvas c(8, 8, 8, kRgba8);
    // The multiplication puts the same value into all four channels, so one number describes the
    // pixel and the order of channels does not matter.
    c.tileAt(0, 0)->setPixel(2, 2, uint32_t(old) * 0x01010101u);
    QImage img(1, 1, QImage::Format_RGBA8888);
    img.fill(QColor(source, source, source, source));
    std::vector<uint8_t> mask(64, uint8_t(weight));
    CoverageMask sel{mask.data(), 8, 8};
    c.writeImage(Rect{2, 2, 1, 1}, img, &sel);
    QCOMPARE(c.findTile(0, 0)->pixel(2, 2), uint32_t(result) * 0x01010101u);
}

void TestTiledCanvas::loadAndConvertImages() {
    QImage clear(300, 200, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    TiledCanvas c(10, 10, 128, kRgba8);
    c.loadFromImage(clear);
    QCOMPARE(c.tileCount(), size_t(0));
    // The canvas takes the size of the image; its former 10 x 10 is gone.
    QCOMPARE(c.width(), 300);
    QCOMPARE(c.height(), 200);

    // Another format is converted; tiles appear only where something is visible.
    QImage argb(300, 200, QImage::Format_ARGB32);
    argb.fill(Qt::transparent);
    argb.setPixelColor(290, 190, QColor(10, 20, 30, 40));
    c.loadFromImage(argb);
    QCOMPARE(c.tileCount(), size_t(1));
    QVERIFY(c.findTile(2, 1));
    // Pixel (290, 190) lies at (34, 62) in tile (2, 1). Read from the top byte down, the value is
    // alpha 40, blue 30, green 20 and red 10.
    QCOMPARE(c.findTile(2, 1)->pixel(290 - 256, 190 - 128), 0x281E140Au);
    VESK_COMPARE_IMAGES(c.toImage(), toRgba8888(argb), 0, 0, QStringLiteral("load_argb"));

    const QImage rgba = randomImage(8, 8, 5);
    // Compares the addresses, not the pixels. constBits() matters here, as bits() could detach the
    // image and give it a buffer of its own.
    QCOMPARE(toRgba8888(rgba).constBits(), rgba.constBits()); // shared, not copied

    TiledCanvas half(64, 64, 32, kHalf);
    // Loading into half-float tiles makes the tiles but does not convert the pixels, so the
    // exported image has the right size and is transparent.
    half.loadFromImage(randomImage(64, 64, 9, false));
    QCOMPARE(half.tileCount(), size_t(4));
    const QImage out = half.toImage();
    QCOMPARE(out.size(), QSize(64, 64));
    QCOMPARE(out.pixelColor(5, 5).alpha(), 0);
}

void TestTiledCanvas::copyRectBeyondEdges() {
    TiledCanvas c(50, 50, 32, kRgba8);
    c.setPixel(-3, -3, Colour{1, 0, 0, 1});
    c.setPixel(60, 10, Colour{0, 1, 0, 1});
    // Unlike pixelAt(), this copy is not limited to the canvas. The rectangle starts at -5, so
    // canvas pixel (-3, -3) appears at (2, 2) and (60, 10) at (65, 15).
    const QImage img = c.copyRectToImage(Rect{-5, -5, 70, 20});
    QCOMPARE(img.size(), QSize(70, 20));
    QCOMPARE(img.pixelColor(2, 2), QColor(255, 0, 0, 255));
    QCOMPARE(img.pixelColor(65, 15), QColor(0, 255, 0, 255));
    QCOMPARE(img.pixelColor(10, 10).alpha(), 0);
    // toImage clips to the canvas.
    const QImage whole = c.toImage();
    QCOMPARE(whole.size(), QSize(50, 50));
}

void TestTiledCanvas::opaqueBounds() {
    TiledCanvas c(100, 100, 32, kRgba8);
    c.setPixel(-3, 4, Colour{1, 1, 1, 1});
    // The single pixel lies left of the canvas, so the result is the empty rectangle.
    QCOMPARE(c.opaqueBounds(), Rect{});
    c.tileAt(1, 1); // all zero: skipped
    c.setPixel(40, 50, Colour{1, 1, 1, 1});
    // Half transparent pixels count as well: anything visible extends the bounds.
    c.setPixel(99, 5, Colour{1, 1, 1, 0.5f});
    c.setPixel(120, 120, Colour{1, 1, 1, 1}); // beyond the canvas
    // The columns run from 40 to 99, which is 60, and the rows from 5 to 50, which is 46.
    QCOMPARE(c.opaqueBounds(), (Rect{40, 5, 60, 46}));
}

void TestTiledCanvas::visitTilesInRectBothWalks() {
    TiledCanvas c(1000, 1000, 16, kRgba8);
    std::mt19937 rng(3);
    // Places run from -10 to 69 both ways, so some tiles lie outside the canvas. Where a place is
    // drawn twice, the tile is simply found again.
    for (int i = 0; i < 300; ++i)
        c.tileAt(int(rng() % 80) - 10, int(rng() % 80) - 10);
    // From a single pixel to far more than the canvas, so a visit by keys and a visit by existing
    // tiles would both have to give the same set.
    const Rect rects[] = {{0, 0, 20, 20}, {-100, -100, 2000, 2000}, {33, 47, 160, 5}, {-7, 3, 1, 1}};
    for (const Rect& r : rects) {
        std::set<std::pair<int, int>> seen;
        c.visitTilesInRect(r, [&](const std::shared_ptr<Tile>& t) { seen.insert({t->tx(), t->ty()}); });
        std::set<std::pair<int, int>> expected;
        for (auto& [key, tile] : c.tiles()) {
            const int x = key.tx * 16, y = key.ty * 16;
            // The far edges do not belong to the tile or the rectangle. For {33, 47, 160, 5} this
            // gives columns 2 to 12 and rows 2 to 3.
            if (r.x < x + 16 && x < r.x + r.width && r.y < y + 16 && y < r.y + r.height)
                expected.insert({key.tx, key.ty});
        }
        QCOMPARE(seen, expected);
    }
    int calls = 0;
    c.visitTilesInRect(Rect{0, 0, 0, 10}, [&](const std::shared_ptr<Tile>&) { ++calls; });
    // An empty rectangle visits nothing, while tileKeysInRect() does not test for that and can
    // still return keys.
    QCOMPARE(calls, 0);
}

void TestTiledCanvas::snapshotRect() {
    TiledCanvas c(64, 64, 32, kRgba8);
    c.setPixel(40, 1, Colour{0, 0, 1, 1});
    const auto records = c.snapshotRect(Rect{0, 0, 64, 32});
    // There is a record for each place in the rectangle, also where no tile exists. That records
    // the absence itself, so a snapshot can tell an empty place from a zero tile.
    QCOMPARE(records.size(), size_t(2));
    QVERIFY(!records[0].present && records[0].data.empty());
    QVERIFY(records[1].present);
    QCOMPARE(records[1].key, (TileKey{1, 0}));
    QCOMPARE(records[1].data.size(), size_t(32 * 32 * 4));
    // Canvas pixel (40, 1) is (8, 1) in its tile, so its bytes start at (32 + 8) x 4 = 160, and
    // blue is the third of them, at 162.
    QCOMPARE(records[1].data[(1 * 32 + 8) * 4 + 2], uint8_t(255));
    QVERIFY(!records[1].compressed);
}

void TestTiledCanvas::threadedCopiesMatchThePixelRule_data() {
    QTest::addColumn<int>("tileSize");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("selected");
    // 400 x 300 in tiles of 32 or 64: hundreds of tiles, so the work is split over threads.
    QTest::newRow("whole canvas, tiles of 64") << 64 << QRect(0, 0, 400, 300) << false;
    // Tiles of 32 cover the canvas in 13 columns and 10 rows, tiles of 64 in 7 and 5. This
    // rectangle starts and ends inside tiles, so partly covered tiles are tested on all four
    // sides.
    QTest::newRow("inner rectangle across tiles, 32") << 32 << QRect(37, 21, 301, 255) << false;
    QTest::newRow("inner rectangle through a soft selection") << 32 << QRect(37, 21, 301, 255) << true;
    QTest::newRow("whole canvas through a soft selection, 64") << 64 << QRect(0, 0, 400, 300) << true;
}

// writeImage, copyRectToImage, toImage and loadFromImage split their tiles over threads: each
// gives the bytes the pixel-at-a-time rule gives (the write through the selection's weight:
// clear keeps, 253 and up replaces, the rest mixes), and the write moves each tile's revision
// by one a pixel written.
void TestTiledCanvas::threadedCopiesMatchThePixelRule() {
    QFETCH(int, tileSize);
    QFETCH(QRect, area);
    const Rect rect{area.x(), area.y(), area.width(), area.height()};
    QFETCH(bool, selected);
    const int w = 400, h = 300;
    const QImage start = randomImage(w, h, 17);
    TiledCanvas c(w, h, tileSize, kRgba8);
    c.loadFromImage(start);
    // Loading is checked first through the pixel reader, since pixelByPixel() serves as the
    // reference for the steps that follow.
    VESK_COMPARE_IMAGES(pixelByPixel(c, Rect{0, 0, w, h}), start, 0, 0, QStringLiteral("threaded_load"));
    VESK_COMPARE_IMAGES(c.toImage(), start, 0, 0, QStringLiteral("threaded_to_image"));
    VESK_COMPARE_IMAGES(c.copyRectToImage(rect), pixelByPixel(c, rect), 0, 0,
                        QStringLiteral("threaded_copy"));

    // A band of rows no tile holds yet: a write through a clear selection makes no bytes there.
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 255);
    // Coverage is zero left of column 120, then climbs by two a column, with a small change from
    // row to row, and is full from column 248. At x 121 and y 3 it is 2 + 3 = 5. All three cases
    // of the write occur.
    if (selected)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mask[size_t(y * w + x)] = x < 120 ? 0 : uint8_t(std::min(255, (x - 120) * 2 + (y % 5)));
    const CoverageMask sel{mask.data(), w, h};
    const QImage source = randomImage(rect.width, rect.height, 99, false);
    // Starts from the canvas before the write, because mixing needs the old pixels and the area
    // outside the rectangle must stay as it is.
    QImage expected = pixelByPixel(c, Rect{0, 0, w, h});
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            const int cx = rect.x + x, cy = rect.y + y;
            // The mask is indexed by canvas position, but the source image by position within the
            // rectangle.
            const int a = selected ? mask[size_t(cy * w + cx)] : 255;
            uchar* d = expected.scanLine(cy) + cx * 4;
            const uchar* p = source.constScanLine(y) + x * 4;
            if (a == 0)
                continue;
            if (a >= 253) {
                std::memcpy(d, p, 4);
                continue;
            }
            // The form of this sum matters, as the cast cuts off the fraction. Old 10, source 21
            // and weight 128 give 15.5, stored as 15; rounding instead would differ by one.
            const float t = float(a) / 255.0f;
            for (int k = 0; k < 4; ++k)
                d[k] = uint8_t(std::clamp(float(d[k]) * (1.0f - t) + float(p[k]) * t, 0.0f, 255.0f));
        }
    // Must be taken before the write, since the test looks at the difference. Pairs serve as keys
    // because std::map needs an order.
    std::map<std::pair<int, int>, int64_t> revisions;
    for (const auto& [key, tile] : c.tiles())
        revisions[std::make_pair(key.tx, key.ty)] = tile->revision();
    const size_t tilesBefore = c.tileCount();
    c.writeImage(rect, source, selected ? &sel : nullptr);
    VESK_COMPARE_IMAGES(pixelByPixel(c, Rect{0, 0, w, h}), expected, 0, 0, QStringLiteral("threaded_write"));
    QCOMPARE(c.tileCount(), tilesBefore); // every tile of the rectangle held content already
    for (const auto& [key, tile] : c.tiles()) {
        const int64_t x0 = int64_t(key.tx) * tileSize, y0 = int64_t(key.ty) * tileSize;
        // Tiles outside the rectangle are checked too: for them nothing is counted, so their
        // revision must not move at all.
        const bool inRect = x0 < rect.x + rect.width && x0 + tileSize > rect.x && y0 < rect.y + rect.height &&
                            y0 + tileSize > rect.y;
        // One revision step a pixel written, as the pixel-at-a-time write counted them.
        int64_t written = 0;
        // Walks the part of the tile that lies in the rectangle. With tiles of 32 and the
        // rectangle at (37, 21), tile (1, 0) has columns 37 to 63 and rows 21 to 31: without a
        // selection, 27 x 11 = 297 steps.
        for (int64_t y = std::max<int64_t>(y0, rect.y);
             inRect && y < std::min<int64_t>(y0 + tileSize, rect.y + rect.height); ++y)
            for (int64_t x = std::max<int64_t>(x0, rect.x);
                 x < std::min<int64_t>(x0 + tileSize, rect.x + rect.width); ++x)
                written += !selected || mask[size_t(y * w + x)] != 0;
        // The index operator would quietly add a zero for an unknown key; the tile count checked
        // above makes that unlikely to pass unseen.
        const int64_t moved = tile->revision() - revisions[std::make_pair(key.tx, key.ty)];
        QCOMPARE(moved, written);
    }
}

// QImage works without a GUI application, so a core application is enough to run these tests.
QTEST_GUILESS_MAIN(TestTiledCanvas)
#include "test_tiled_canvas.moc"
