/*
 * Tests how PickupCache copies a rectangle of a TiledCanvas, adjusts it and grows it, and how
 * BrushEngine uses such a cache as its clone source. Data runs from canvas tiles through readRect
 * or sampleLayer into the cache, and colourAt reads it back in canvas coordinates. The generation
 * counter shows whether pixels were read again, so several tests check it along with the colours.
 * Each test builds its own canvas and cache.
 */
#include <QTest>

#include "brush/brush_engine.h"
#include "brush/pickup_cache.h"
#include "document/tiles/tiled_canvas.h"

using namespace vesk;

class TestPickupCache : public QObject {
    Q_OBJECT

private slots:
    void readRectClipsAndSkipsMissingTiles();
    void fillsAndFlattensOntoBackground();
    void hueShiftAndThreshold();
    void largeShiftMatchesRowByRow();
    void extendKeepsFirstSnapshot();
    void sourceNearEdgeRefillsAsMidCanvas_data();
    void sourceNearEdgeRefillsAsMidCanvas();
    void emptyAndOutsideReads();
    void foreignGenerationNotExtended();
};

void TestPickupCache::readRectClipsAndSkipsMissingTiles() {
    TiledCanvas c(40, 40, 16, 0);
    c.setPixel(0, 0, Colour{1, 0, 0, 1});
    c.setPixel(39, 39, Colour{0, 1, 0, 1});
    // Prefilled with 7 so that bytes readRect never writes can be told from zeros it wrote.
    std::vector<uint8_t> out(size_t(50 * 50 * 4), 7);
    c.readRect(-5, -5, 50, 50, out.data(), 50 * 4);
    // The rectangle starts at (-5, -5), so canvas pixel (x, y) lands at (x + 5, y + 5): (0, 0) at
    // (5, 5) and (39, 39) at (44, 44). Buffer pixel (25, 25) is canvas (20, 20), in a 16 px tile
    // that was never painted.
    auto px = [&](int x, int y) { return out.data() + (size_t(y) * 50 + size_t(x)) * 4; };
    QCOMPARE(int(px(5, 5)[0]), 255);
    QCOMPARE(int(px(44, 44)[1]), 255);
    QCOMPARE(int(px(0, 0)[0]), 7);   // outside the canvas: untouched
    QCOMPARE(int(px(25, 25)[3]), 7); // a missing tile: untouched
}

void TestPickupCache::fillsAndFlattensOntoBackground() {
    TiledCanvas c(32, 32, 16, 0);
    c.setPixel(3, 4, Colour::fromRgba8(0x80'00'00'ffu)); // (255, 0, 0, 128)
    PickupCache cache;
    cache.fillBackground = true;
    cache.background = Colour{1, 1, 1, 1};
    QVERIFY(PickupCache::sampleLayer(cache, c, 0, 0, 8, 8));
    QVERIFY(cache.valid);
    QCOMPARE(cache.generation, uint64_t(1));
    // Packed values hold alpha in the top byte and red in the lowest. Over white, green becomes
    // 255 * (1 - 128 / 255) = 127, and alpha ends opaque.
    QCOMPARE(cache.colourAt(3, 4).toRgba8(), 0xff'7f'7f'ffu); // (255, 127, 127, 255)
    QCOMPARE(cache.colourAt(0, 0).toRgba8(), 0xffffffffu);    // transparent reads as opaque background
}

void TestPickupCache::hueShiftAndThreshold() {
    TiledCanvas c(16, 16, 16, 0);
    c.setPixel(1, 1, Colour{1, 0, 0, 1});
    PickupCache cache;
    // Set before sampling, because sampleLayer builds the adjusted copy from the shifts in force
    // at that time.
    cache.hueShift = 120.0f;
    PickupCache::sampleLayer(cache, c, 0, 0, 4, 4);
    QCOMPARE(cache.colourAt(1, 1).toRgba8(), 0xff'00'ff'00u); // pure green
    QCOMPARE(cache.colourAt(0, 0).toRgba8(), 0u);             // transparent stays (0, 0, 0, 0)
    QVERIFY(!cache.adjusted.empty());
    cache.hueShift = 0.005f; // no adjustment: the copy is freed
    // Changing a shift later needs this call; the row range includes its last row. With the copy
    // gone, colourAt falls back to the unshifted pixels, so red returns.
    cache.refreshAdjusted(0, cache.height - 1);
    QVERIFY(cache.adjusted.empty());
    QCOMPARE(cache.colourAt(1, 1).toRgba8(), 0xff'00'00'ffu);
}

void TestPickupCache::largeShiftMatchesRowByRow() {
    TiledCanvas c(700, 420, 128, 0);
    for (int y = 0; y < 420; y += 3)
        for (int x = 0; x < 700; x += 5)
            c.setPixel(x, y, Colour{float(x % 255) / 255.0f, float(y % 255) / 255.0f, 0.5f, 1.0f});
    PickupCache big;
    big.saturationShift = -0.3f;
    big.valueShift = 0.1f;
    // 700 * 420 = 294,000 pixels, enough to pass the limit.
    PickupCache::sampleLayer(big, c, 0, 0, 700, 420); // > 262,143 pixels: parallel chunks
    PickupCache small = big;
    // Clearing the copied result first means a row that hsvShiftRows skipped would show up as
    // zeros instead of passing on old data. The final comparison is byte for byte, so chunk
    // borders must not alter any pixel.
    std::fill(small.adjusted.begin(), small.adjusted.end(), 0);
    for (int r = 0; r < small.height; ++r)
        strokeengine::hsvShiftRows(small, r);
    QVERIFY(small.adjusted == big.adjusted);
}

void TestPickupCache::extendKeepsFirstSnapshot() {
    TiledCanvas c(1000, 600, 64, 0);
    c.fill(Colour{1, 0, 0, 1}, false);
    PickupCache cache;
    PickupCache::sampleLayer(cache, c, 100, 100, 50, 50);
    c.fill(Colour{0, 0, 1, 1}, false); // the stroke paints over the source
    // The request covers 140 to 180 and overlaps the cached 100 to 150. Only pixels outside the
    // old rectangle may come from the canvas, which is now blue; otherwise a stroke would pick up
    // its own paint.
    QVERIFY(cache.extendFromLayer(c, 140, 140, 40, 40));
    QCOMPARE(cache.generation, uint64_t(2));
    QCOMPARE(cache.colourAt(120, 120).toRgba8(), 0xff'00'00'ffu); // first snapshot kept
    QCOMPARE(cache.colourAt(170, 170).toRgba8(), 0xff'ff'00'00u); // new pixels read afresh
    // Grown by 256 px on every side, past the canvas edge too (zeros there).
    QCOMPARE(cache.x, 100 - 256);
    // The union of both rectangles spans 100 to 180, so with the margin it runs from -156 to an
    // exclusive right edge of 436.
    QCOMPARE(cache.rect().right(), 180 + 256);
    QCOMPARE(cache.colourAt(-10, 120).toRgba8(), 0u);
    // Already covered: nothing is read.
    QVERIFY(cache.extendFromLayer(c, 150, 150, 10, 10));
    QCOMPARE(cache.generation, uint64_t(2));
}

void TestPickupCache::sourceNearEdgeRefillsAsMidCanvas_data() {
    QTest::addColumn<float>("sourceX");
    QTest::newRow("mid-canvas") << 500.0f;
    QTest::newRow("10 px from the left edge") << 10.0f;
}

// The clone source moves with the pen; a source whose brush reaches past the canvas edge must
// not re-read the cache on every sample.
void TestPickupCache::sourceNearEdgeRefillsAsMidCanvas() {
    QFETCH(float, sourceX);
    BrushEngine e(1);
    TiledCanvas c(1000, 1000, 64, 0);
    c.fill(Colour{0, 1, 0, 1}, false);
    e.settings.cloneStamp = true;
    e.settings.size = 40;
    e.cloneSource = Point2D{sourceX, 500};
    e.cloneSourceSet = true;
    TabletInput t;
    t.x = 700;
    t.y = 100;
    e.beginStroke(t, c);
    // Taken after beginStroke, so the fill at the start of the stroke is not counted.
    const uint64_t first = e.cloneCache.generation;
    for (int i = 1; i <= 200; ++i) {
        t.y = 100.0f + float(i);
        e.continueStroke(t, c);
    }
    e.endStroke();
    // 200 moves of 1 px stay inside the first margin wherever the source sits.
    QVERIFY2(e.cloneCache.generation - first <= 1,
             qPrintable(QString::number(e.cloneCache.generation - first)));
}

void TestPickupCache::emptyAndOutsideReads() {
    TiledCanvas c(16, 16, 16, 0);
    c.fill(Colour{1, 1, 1, 1}, false);
    PickupCache cache;
    QVERIFY(PickupCache::sampleLayer(cache, c, 2, 2, 4, 4));
    // The canvas is white at (1, 3), so the zero comes from the cache bounds and not from the
    // canvas.
    QCOMPARE(cache.colourAt(1, 3).toRgba8(), 0u); // one pixel left of the rectangle
    // An empty rectangle is a successful fill that replaces the old contents: (2, 2) was white
    // before and now reads as zero.
    QVERIFY(PickupCache::sampleLayer(cache, c, 2, 2, 0, 0));
    QVERIFY(cache.valid);
    QCOMPARE(cache.colourAt(2, 2).toRgba8(), 0u);
    // 2^20 * 2^20 is 2^40 pixels, which also overflows a 32-bit count.
    QVERIFY(!PickupCache::sampleLayer(cache, c, 0, 0, 1 << 20, 1 << 20)); // too large: refused
    QVERIFY(!PickupCache::sampleLayer(cache, c, 0, 0, -1, 4));
}

void TestPickupCache::foreignGenerationNotExtended() {
    BrushEngine e(1);
    TiledCanvas c(400, 400, 64, 0);
    e.settings.cloneStamp = true;
    e.settings.size = 10;
    e.cloneSource = Point2D{200, 200};
    e.cloneSourceSet = true;
    PickupCache::sampleLayer(e.cloneCache, c, 195, 195, 10, 10); // filled by someone else
    // The cache is at generation 1 after the fill above, so 0 makes the engine's record disagree
    // with it.
    e.cacheGeneration = 0;
    TabletInput t;
    t.x = 50;
    t.y = 50;
    // A brush of 100 around (200, 200) needs far more than the cached 195 to 205, so an engine
    // that ignored the mismatch would have to extend. Unchanged generation and width show that it
    // left the cache alone.
    e.settings.size = 100;
    e.beginStroke(t, c);
    QCOMPARE(e.cloneCache.generation, uint64_t(1));
    QCOMPARE(e.cloneCache.width, 10);
}

QTEST_MAIN(TestPickupCache)
#include "test_pickup_cache.moc"
