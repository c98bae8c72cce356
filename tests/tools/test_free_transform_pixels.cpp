/*
 * Checks how a free transform lifts pixels off a tiled canvas, writes them back transformed and
 * puts the canvas back as it was. A typical test paints a known pattern, calls captureSource to
 * move the pixels into sourceImage and save the tiles beneath, changes the box or the warp, then
 * calls renderInto, flipInto or rotateInto. The canvas and the state's savedTiles tie the steps
 * together: restoreSavedTiles, or a history entry made from that list, brings the old tiles back,
 * so capture comes first and restore last. The composite tests skip the lift and hand in an image
 * of their own.
 */
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/selection/selection.h"
#include "document/tiles/tile_pager.h"
#include "document/tiles/tile_save_snapshots.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/free_transform_state.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <map>

using namespace vesk;

namespace {

// put and get split coordinates by this size, so they only fit canvases built with 64 px tiles.
// The 12000 px canvas further down has 256 px tiles and goes through tileAt and findTile directly.
constexpr int32_t kTile = 64;

// Copies the bytes in memory order, which is also the order of Format_RGBA8888, so a packed value
// can be compared with a pixel copied out of a QImage. On a little-endian machine red is the low
// byte and alpha the high one: pack(1, 2, 3, 255) is 0xff030201.
uint32_t pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t v;
    std::memcpy(&v, bytes, 4);
    return v;
}

// tileAt has to supply a tile where none exists yet, since paint starts from an empty canvas. The
// tile index has to round down for negative coordinates: x = -3 belongs to tile -1, at local
// column -3 + 64 = 61.
void put(TiledCanvas& canvas, int32_t x, int32_t y, uint32_t rgba) {
    const int32_t tx = tileIndexOf(x, kTile), ty = tileIndexOf(y, kTile);
    canvas.tileAt(tx, ty)->setPixel(x - tx * kTile, y - ty * kTile, rgba);
}

// Looks the tile up without adding one, which would upset the tile counts and byte maps compared
// below. A missing tile reads as 0, just like a cleared pixel, so a test that cares about the
// difference has to use tileCount or tileBytes.
uint32_t get(const TiledCanvas& canvas, int32_t x, int32_t y) {
    const int32_t tx = tileIndexOf(x, kTile), ty = tileIndexOf(y, kTile);
    const std::shared_ptr<Tile> tile = canvas.findTile(tx, ty);
    return tile ? tile->pixel(x - tx * kTile, y - ty * kTile) : 0;
}

// The top byte is alpha only in the little-endian layout of pack. The masks and shifts the tests
// use for red, green and blue rest on the same order.
uint8_t alphaOf(uint32_t v) {
    return uint8_t(v >> 24);
}

// Opaque-ish colours that differ at every pixel of the rectangle.
void paint(TiledCanvas& canvas, const Rect& r, bool opaque) {
    // The channels wrap at 256: at (100, 100) red is 500 - 256 = 244 and green 300 - 256 = 44. The
    // translucent alpha runs from 60 to 249, so a painted pixel can't be mistaken for an empty
    // one.
    for (int32_t y = r.y; y < r.bottom(); ++y)
        for (int32_t x = r.x; x < r.right(); ++x)
            put(canvas, x, y,
                pack(uint8_t(x * 5), uint8_t(y * 3), uint8_t(x + y), opaque ? 255 : uint8_t(60 + (x * 7 + y) % 190)));
}

// Copies the bytes out, so the result stays as it was while the canvas changes. The keys take part
// in the comparison: a tile added or dropped makes two maps unequal even if it holds nothing but
// zeros.
std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> tileBytes(const TiledCanvas& canvas) {
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> out;
    for (const auto& [key, tile] : canvas.tiles()) {
        const uint8_t* p = tile->pixelsForRead();
        out[{key.tx, key.ty}] = std::vector<uint8_t>(p, p + tile->byteSize());
    }
    return out;
}

// Leaves sourceRect alone; the difference between it and the corners is the transform that
// renderInto draws.
void moveBox(TransformBox& box, double dx, double dy) {
    for (QPointF& c : box.corners)
        c += QPointF(dx, dy);
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot the rows of its namesake ending in
// _data. The tests build their own canvas and state, but the pager instance and the save snapshot
// mode are shared, so a test that uses them has to leave them as it found them.
class TestFreeTransformPixels : public QObject {
    Q_OBJECT

private slots:
    void defaultsAndMoves() {
        FreeTransformState state;
        QVERIFY(!state.active);
        QCOMPARE(state.targetId, 0);
        QCOMPARE(state.name, std::string("Free Transform"));
        QCOMPARE(int(state.floatBlendMode), 0);
        QVERIFY(state.sourceImage.isNull());
        QCOMPARE(state.box.pivotU, 0.5);
        QCOMPARE(state.box.pivotV, 0.5);
        QCOMPARE(int(state.box.dragMode), 0);
        QVERIFY(!state.hasWarp());
        QCOMPARE(state.warp.strength, 1.0);
        QCOMPARE(state.warp.dragIndex, -1);
        QVERIFY(!state.warpMode);

        TiledCanvas canvas(128, 128, kTile, 0);
        paint(canvas, Rect{4, 4, 20, 20}, true);
        // The rectangle spans x 0 to 99, hence tiles 0 and 1 of the top row. Two records are
        // expected although only the first tile was painted, because an absent tile has to be
        // remembered as absent.
        QVERIFY(state.captureSource(canvas, nullptr, Rect{0, 0, 100, 30}));
        const size_t saved = state.savedTiles.size();
        QCOMPARE(saved, size_t(2));
        FreeTransformState copy = state;
        QCOMPARE(copy.savedTiles.size(), saved);
        QCOMPARE(copy.savedKeys.size(), saved);
        FreeTransformState moved = std::move(state);
        QCOMPARE(moved.savedTiles.size(), saved);
        QCOMPARE(moved.sourceImage.size(), QSize(100, 30));

        // A displaced handle counts as a warp only while the strength is not zero. With strength 0
        // the point is still out of place, yet the state reports no warp.
        moved.warp.points[5] += QPointF(0.01, 0);
        QVERIFY(moved.hasWarp());
        moved.warp.strength = 0;
        QVERIFY(!moved.hasWarp());
    }

    // Takes translucent pixels through lift, write-back and restore. The block at (100, 100)
    // shares tile (1, 1) with the lift but lies below the bounds, which end at y = 69, so clearing
    // must go by pixel and not by tile.
    void liftThenRestoreIsExact() {
        TiledCanvas canvas(256, 256, kTile, 0);
        paint(canvas, Rect{10, 20, 50, 40}, false);
        paint(canvas, Rect{100, 100, 8, 8}, true); // outside the lift
        const auto before = tileBytes(canvas);
        const size_t tilesBefore = canvas.tileCount();

        FreeTransformState state;
        const Rect bounds{10, 20, 100, 50};
        QVERIFY(state.captureSource(canvas, nullptr, bounds));
        QVERIFY(!state.liftedThroughSelection);
        QCOMPARE(state.box.sourceRect, QRectF(10, 20, 100, 50));
        // Lifted unchanged, cleared on the layer.
        QCOMPARE(state.sourceImage.format(), QImage::Format_RGBA8888);
        for (int32_t y = 20; y < 60; y += 7) {
            for (int32_t x = 10; x < 60; x += 5) {
                const uint8_t* p = state.sourceImage.constScanLine(y - 20) + (x - 10) * 4;
                uint32_t lifted;
                std::memcpy(&lifted, p, 4);
                QCOMPARE(lifted, pack(uint8_t(x * 5), uint8_t(y * 3), uint8_t(x + y), uint8_t(60 + (x * 7 + y) % 190)));
                QCOMPARE(get(canvas, x, y), 0u);
            }
        }
        QCOMPARE(get(canvas, 100, 100), pack(244, 44, 200, 255));

        // Write it back 90 px right and 140 px down, reaching into empty tiles.
        moveBox(state.box, 90, 140);
        QVERIFY(state.renderInto(canvas));
        QVERIFY(canvas.tileCount() > tilesBefore);
        // This is source pixel (15, 25), as 15 + 90 = 105 and 25 + 140 = 165. It reads red 75,
        // green 75, blue 40 and alpha 60 + 130 = 190, with nothing blended in because the target
        // was empty.
        QCOMPARE(get(canvas, 100 + 5, 160 + 5), pack(uint8_t(15 * 5), uint8_t(25 * 3), 40, uint8_t(60 + (15 * 7 + 25) % 190)));

        // The tile count has to fall back too: tiles that the write-back created are removed, not
        // merely cleared.
        state.restoreSavedTiles(canvas);
        QCOMPARE(canvas.tileCount(), tilesBefore);
        QVERIFY(tileBytes(canvas) == before);
    }

    // Coverage splits the pixel's alpha between layer and float, and the two shares are rounded
    // separately. At 128 the float gets 200 * 128 / 255 = 100.4 and the layer keeps 200 * 127 /
    // 255 = 99.6, so both read 100.
    void coverage_data() {
        QTest::addColumn<int>("coverage");
        QTest::addColumn<int>("leftAlpha");
        QTest::addColumn<int>("liftedAlpha");
        // A pixel of alpha 200.
        QTest::newRow("none selected") << 0 << 200 << 0;
        QTest::newRow("half") << 128 << 100 << 100;
        // 200 * 3 / 255 = 2.35 stays behind as alpha 2, and 197.6 is lifted as 198.
        QTest::newRow("252 keeps a trace") << 252 << 2 << 198;
        // The remainder would be 200 * 2 / 255 = 1.57 and round to 2, yet the layer must read 0:
        // so small a rest is dropped. The lifted share is still 198.4, not the full 200.
        QTest::newRow("253 clears") << 253 << 0 << 198;
        QTest::newRow("full") << 255 << 0 << 200;
    }
    void coverage() {
        QFETCH(int, coverage);
        QFETCH(int, leftAlpha);
        QFETCH(int, liftedAlpha);
        TiledCanvas canvas(64, 64, kTile, 0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                put(canvas, x, y, pack(90, 150, 30, 200));
        Selection selection(64, 64);
        selection.fillRect(0, 0, 64, 64, uint8_t(coverage));
        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, &selection, Rect{0, 0, 16, 16}));
        QVERIFY(state.liftedThroughSelection);
        const uint32_t left = get(canvas, 7, 7);
        QCOMPARE(int(alphaOf(left)), leftAlpha);
        // A cleared pixel has no colour to compare, so this runs only where some alpha stays. The
        // mask drops the alpha byte, and pack with alpha 0 gives the expected side the same form.
        if (leftAlpha > 0)
            QCOMPARE(left & 0xffffffu, pack(90, 150, 30, 0)); // colour kept
        // Byte 1 is green. It stays 150 at any coverage that lifts something, because the image
        // holds straight colour and only the alpha is scaled.
        const uint8_t* p = state.sourceImage.constScanLine(7) + 7 * 4;
        QCOMPARE(int(p[3]), liftedAlpha);
        if (liftedAlpha > 0)
            QCOMPARE(int(p[1]), 150);
    }

    void liftOutsideTheSelectionsCanvas() {
        // Content beyond the canvas edge has no selection bytes, so it stays.
        TiledCanvas canvas(32, 32, kTile, 0);
        put(canvas, -3, 5, pack(1, 2, 3, 255));
        put(canvas, 3, 5, pack(1, 2, 3, 255));
        Selection selection(32, 32);
        selection.fillRect(0, 0, 32, 32, 255);
        FreeTransformState state;
        // The bounds run from x = -8 to 7, so both pixels lie inside them and the selection alone
        // decides which one goes.
        QVERIFY(state.captureSource(canvas, &selection, Rect{-8, 0, 16, 16}));
        QCOMPARE(get(canvas, -3, 5), pack(1, 2, 3, 255));
        QCOMPARE(get(canvas, 3, 5), 0u);
    }

    void packedTilesAndARunningSave() {
        TiledCanvas canvas(128, 128, kTile, 0);
        canvas.setPageable(true);
        paint(canvas, Rect{0, 0, 128, 64}, true);
        const auto before = tileBytes(canvas);
        // A packed tile is read back before it is lifted.
        std::shared_ptr<Tile> packed = canvas.findTile(0, 0);
        QVERIFY(TilePager::instance().compressTile(*packed));
        QVERIFY(!packed->isResident());
        // A background save holds the other tile: it must still read the bytes from before.
        std::shared_ptr<Tile> saving = canvas.findTile(1, 0);
        // The mode is switched on before the tile enters its snapshot and off after the tile has
        // left it, so the two pairs of calls nest.
        enterSaveSnapshotMode();
        saving->enterSaveSnapshot();

        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{0, 0, 128, 64}));
        QCOMPARE(get(canvas, 3, 3), 0u);
        QCOMPARE(get(canvas, 70, 3), 0u);
        // Pixel (3, 3) of the pattern is red 15, green 9, blue 6. Finding it in the image shows
        // that the packed tile was unpacked before it was read.
        uint32_t lifted;
        std::memcpy(&lifted, state.sourceImage.constScanLine(3) + 3 * 4, 4);
        QCOMPARE(lifted, pack(15, 9, 6, 255));
        // The lift has already cleared the live tile, so getting the old bytes here shows that the
        // snapshot kept them apart.
        std::vector<uint8_t> seenBySave;
        saving->readForSave([&](const uint8_t* bytes, size_t length) { seenBySave.assign(bytes, bytes + length); });
        QVERIFY(seenBySave == before.at({1, 0}));
        saving->leaveSaveSnapshot();
        leaveSaveSnapshotMode();

        // Restoring over a packed copy puts the saved bytes back, not the packed ones.
        QVERIFY(TilePager::instance().compressTile(*packed));
        state.restoreSavedTiles(canvas);
        QVERIFY(tileBytes(canvas) == before);
        canvas.setPageable(false);
    }

    void normalCompositeIsStraightSourceOver() {
        TiledCanvas canvas(64, 64, kTile, 0);
        put(canvas, 2, 2, pack(255, 0, 0, 128));
        FreeTransformState state;
        QImage image(4, 4, QImage::Format_RGBA8888);
        image.fill(0);
        // Image pixel (1, 1) lands on canvas (2, 2), as the image is placed at (1, 1). The length
        // has to be given because the literal contains zero bytes.
        std::memcpy(image.scanLine(1) + 1 * 4, "\x00\x00\xff\x80", 4);
        // There was no lift here to save the tiles, so they are saved before the image is put
        // down.
        state.saveTilesUnder(canvas, Rect{1, 1, 4, 4});
        state.compositeImage(canvas, image, 1, 1);
        // da = sa = 128/255: ao = 0.7490, red share da(1 - sa) / ao ~ 0.3307.
        const uint32_t v = get(canvas, 2, 2);
        // Straight alpha needs the division by ao. The expected bytes come to red 85, blue 170 and
        // alpha 192; premultiplied values would be 64 and 128 for the colours.
        const float sa = 128 / 255.0f, da = 128 / 255.0f;
        const float ao = da * (1 - sa) + sa;
        QCOMPARE(int(v & 0xff), int(std::lround(da * (1 - sa) / ao * 255)));
        QCOMPARE(int((v >> 16) & 0xff), int(std::lround(sa / ao * 255)));
        QCOMPARE(int(alphaOf(v)), int(std::lround(ao * 255)));
        QCOMPARE(get(canvas, 3, 3), 0u); // transparent source pixels leave the canvas alone
    }

    void quickMaskFloat_data() {
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("floatAlpha");
        QTest::addColumn<int>("expected");
        // A grey 100 float in Multiply.
        QTest::newRow("over white keeps the float's grey") << 255 << 255 << 100;
        QTest::newRow("over black stays black") << 0 << 255 << 0;
        // The factor is 1 + (0.392 - 1) * 0.502 = 0.695, which turns white into 177.
        QTest::newRow("half alpha over white") << 255 << 128 << int(std::lround((1 + (100 / 255.0 - 1) * 128 / 255.0) * 255));
    }
    void quickMaskFloat() {
        QFETCH(int, base);
        QFETCH(int, floatAlpha);
        QFETCH(int, expected);
        TiledCanvas mask(64, 64, kTile, 0);
        mask.fill(Colour{base / 255.0f, base / 255.0f, base / 255.0f, 1.0f}, false);
        FreeTransformState state;
        state.targetId = kEditTargetQuickMask;
        state.floatBlendMode = BlendMode::Multiply;
        QImage image(8, 8, QImage::Format_RGBA8888);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = image.scanLine(y) + x * 4;
                p[0] = p[1] = p[2] = 100;
                p[3] = uint8_t(floatAlpha);
            }
        }
        state.compositeImage(mask, image, 4, 4);
        const uint32_t v = get(mask, 6, 6);
        // One level of slack allows for rounding between this formula and the stored bytes. The
        // mask must also stay grey and opaque, whatever the float's alpha.
        QVERIFY2(std::abs(int(v & 0xff) - expected) <= 1, qPrintable(QString::number(v & 0xff)));
        QCOMPARE(int((v >> 8) & 0xff), int(v & 0xff));
        QCOMPARE(int(alphaOf(v)), 255);
    }

    // On half-float tiles the calls report success and save the tiles, but the pixel work must
    // leave every byte alone.
    void halfFloatCanvasIsLeftAlone() {
        TiledCanvas canvas(128, 128, kTile, uint8_t(TileFormat::RgbaHalf));
        std::shared_ptr<Tile> tile = canvas.tileAt(0, 0);
        uint8_t* bytes = tile->pixelsForWrite();
        // The odd factor 31 runs through all 256 byte values before it repeats, so a stray write
        // is likely to show. The tiles are compared as bytes because such a pattern need not form
        // ordinary numbers.
        for (int64_t i = 0; i < tile->byteSize(); ++i)
            bytes[i] = uint8_t(i * 31);
        const auto before = tileBytes(canvas);

        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{0, 0, 100, 40}));
        QCOMPARE(state.savedTiles.size(), size_t(2)); // keys saved all the same
        QVERIFY(state.savedTiles[0].present);
        moveBox(state.box, 10, 10);
        QVERIFY(state.renderInto(canvas));
        QImage image(10, 10, QImage::Format_RGBA8888);
        image.fill(Qt::red);
        // At x = 70 the image would fall in tile (1, 0), which does not exist. The tile count of 1
        // below shows that none was made for it.
        state.compositeImage(canvas, image, 70, 0);
        state.flipInto(canvas, true);
        QCOMPARE(canvas.tileCount(), size_t(1));
        QVERIFY(tileBytes(canvas) == before);
        state.restoreSavedTiles(canvas);
        QVERIFY(tileBytes(canvas) == before);
    }

    void historyEntryRestoresEveryTile() {
        TiledCanvas canvas(256, 256, kTile, 0);
        paint(canvas, Rect{30, 30, 60, 60}, false);
        const auto before = tileBytes(canvas);
        FreeTransformState state;
        state.targetId = 3;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{30, 30, 60, 60}));
        // Rotate by 30 degrees about the centre and scale up: the write-back reaches new tiles.
        state.box.beginDrag(QPointF(200, 60), TransformHandle::Outside, false);
        // The pointer stays 140 px from the centre at (60, 60), so the drag changes the angle
        // alone.
        state.box.drag(QPointF(60 + 140 * std::cos(M_PI / 6), 60 + 140 * std::sin(M_PI / 6)), false, false, 0);
        state.box.endDrag();
        // The 60 px square grows to 108 px and, turned, reaches 54 * (0.866 + 0.5) = 73.8 px from
        // its centre, from about -14 to 134. That passes tiles 0 and 1, which the lift covered, on
        // both sides.
        state.box.setScalePercent(180, 180);
        QVERIFY(state.renderInto(canvas));
        QVERIFY(tileBytes(canvas) != before);
        // Counted now because makeHistoryEntry takes the saved tiles out of the state. From then
        // on the entry, not restoreSavedTiles, is the way back.
        const size_t touched = state.savedTiles.size();

        std::unique_ptr<HistoryEntry> entry = state.makeHistoryEntry("Free Transform");
        QCOMPARE(entry->label, std::string("Free Transform"));
        QCOMPARE(entry->target, 3);
        QCOMPARE(int(entry->kind), int(HistoryEntryKind::TileStep));
        QCOMPARE(entry->tiles.size(), touched);
        QVERIFY(state.savedTiles.empty());

        History history;
        history.push(std::move(entry));
        // Starts at -1 so that the 3 can only have come from the undone step.
        int32_t target = -1;
        QCOMPARE(int(history.undoTileStep(canvas, &target, nullptr)), int(HistoryStepResult::Applied));
        QCOMPARE(target, 3);
        QVERIFY(tileBytes(canvas) == before);
    }

    // A move by whole pixels has to copy them without resampling, hence no tolerance.
    void plainRoadMovesPixelsExactly() {
        TiledCanvas canvas(128, 128, kTile, 0);
        paint(canvas, Rect{10, 10, 20, 20}, true);
        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{10, 10, 20, 20}));
        moveBox(state.box, 30, 20);
        QVERIFY(state.renderInto(canvas));
        for (int32_t y = 10; y < 30; ++y)
            for (int32_t x = 10; x < 30; ++x)
                QCOMPARE(get(canvas, x + 30, y + 20), pack(uint8_t(x * 5), uint8_t(y * 3), uint8_t(x + y), 255));
        // (15, 15) was lifted and not drawn over. (39, 35) lies one column left of the target,
        // which starts at x = 40, and would show any bleeding across the edge.
        QCOMPARE(get(canvas, 15, 15), 0u);
        QCOMPARE(alphaOf(get(canvas, 39, 35)), uint8_t(0));
    }

    // A move by half a pixel blends each pixel over two, as the preview shows it; it is not
    // put down on whole pixels.
    void fractionalMoveIsNotSnapped() {
        TiledCanvas canvas(128, 128, kTile, 0);
        for (int32_t y = 20; y < 40; ++y)
            put(canvas, 30, y, pack(200, 100, 50, 255));
        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{30, 20, 1, 20}));
        moveBox(state.box, 10.5, 0);
        QVERIFY(state.renderInto(canvas));
        // The one-pixel line now covers half of x = 40 and half of x = 41.
        QVERIFY2(std::abs(int(alphaOf(get(canvas, 40, 30))) - 128) <= 2, qPrintable(QString::number(alphaOf(get(canvas, 40, 30)))));
        QVERIFY(std::abs(int(alphaOf(get(canvas, 41, 30))) - 128) <= 2);
        // Blending with the transparent neighbour halves the alpha and must not darken the red.
        QCOMPARE(int(get(canvas, 40, 30) & 0xff), 200); // straight colour kept
        QCOMPARE(alphaOf(get(canvas, 30, 30)), uint8_t(0));
    }

    void warpRoadRendersThroughTheResampler() {
        TiledCanvas canvas(128, 128, kTile, 0);
        paint(canvas, Rect{20, 20, 40, 40}, true);
        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{20, 20, 40, 40}));
        state.warp.points[5] += QPointF(0.2, 0.2);
        QVERIFY(state.hasWarp());
        QVERIFY(state.renderInto(canvas));
        // The corners of the patch stay put; the interior handle pulled the middle down and
        // right, so the centre now shows pixels from up and left of it.
        const uint32_t corner = get(canvas, 21, 21);
        QCOMPARE(int(alphaOf(corner)), 255);
        // Red rises by 5 a pixel, so a tolerance of 3 keeps the corner within one pixel of where
        // it was.
        QVERIFY(std::abs(int(corner & 0xff) - 21 * 5) <= 3);
        QCOMPARE(int(alphaOf(get(canvas, 58, 22))), 255);
        const uint32_t centre = get(canvas, 40, 40);
        QCOMPARE(int(alphaOf(centre)), 255);
        // A shift of one whole pixel would give red 195 and green 117, so the bounds of 197 and
        // 118 already accept a little less than that. Red wraps at x = 52, which is why the colour
        // probes stay left of it.
        QVERIFY(int(centre & 0xff) < 40 * 5 - 3);
        QVERIFY(int((centre >> 8) & 0xff) < 40 * 3 - 2);
    }

    void farOutDragStaysInTheWorkingArea_data() {
        QTest::addColumn<bool>("warped");
        QTest::newRow("plain") << false;
        QTest::newRow("warped") << true;
    }
    void farOutDragStaysInTheWorkingArea() {
        QFETCH(bool, warped);
        TiledCanvas canvas(64, 64, kTile, 0);
        paint(canvas, Rect{0, 0, 16, 16}, true);
        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{0, 0, 16, 16}));
        if (warped)
            state.warp.points[6] += QPointF(0.1, 0.05);
        // A corner dragged thousands of canvases away: a near-degenerate projective quad.
        state.box.beginDrag(QPointF(16, 16), TransformHandle::BottomRight, true);
        state.box.drag(QPointF(5e6, 3e6), false, false, 0);
        QVERIFY(state.renderInto(canvas));
        const Rect area = FreeTransformState::workingArea(canvas);
        // The area adds one canvas size on every side: -64 to 127, which is tiles -1 to 1.
        QCOMPARE(area, (Rect{-64, -64, 192, 192}));
        int64_t painted = 0;
        for (const auto& [key, tile] : canvas.tiles()) {
            QVERIFY(key.tx >= -1 && key.tx <= 1 && key.ty >= -1 && key.ty <= 1);
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x)
                    painted += alphaOf(tile->pixel(x, y)) != 0;
        }
        QVERIFY(painted > 256); // larger than what was lifted
        // The records have to keep to the same tiles, or a far drag would save tiles in which
        // nothing can be drawn.
        for (const TileRecord& r : state.savedTiles)
            QVERIFY(r.key.tx >= -1 && r.key.tx <= 1 && r.key.ty >= -1 && r.key.ty <= 1);
    }

    void imageThatCannotBeMadeReportsFailure_data() {
        QTest::addColumn<bool>("warped");
        QTest::newRow("plain") << false;
        QTest::newRow("warped") << true;
    }
    void imageThatCannotBeMadeReportsFailure() {
        QFETCH(bool, warped);
        // The working area of a 12000 px canvas is 36000 px square, past the 1.2 billion pixels.
        TiledCanvas canvas(12000, 12000, 256, 0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                canvas.tileAt(0, 0)->setPixel(x, y, pack(9, 9, 9, 255));
        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{0, 0, 16, 16}));
        if (warped)
            state.warp.points[9] += QPointF(0.05, 0);
        const auto afterLift = tileBytes(canvas);
        const size_t saved = state.savedTiles.size();
        // The quad covers the whole working area, which runs from -12000 to 24000, so clipping to
        // that area can't make the image small enough.
        state.box.corners = {QPointF(-20000, -20000), QPointF(30000, -20000), QPointF(30000, 30000),
                             QPointF(-20000, 30000)};
        // A failed render must leave the canvas and the saved tiles just as the lift left them, so
        // that the session can still be retried, as below, or restored.
        QVERIFY(!state.renderInto(canvas));
        QVERIFY(tileBytes(canvas) == afterLift);
        QCOMPARE(state.savedTiles.size(), saved);
        // Smaller, it renders.
        state.box.corners = {QPointF(-100, -100), QPointF(300, -100), QPointF(300, 300), QPointF(-100, 300)};
        QVERIFY(state.renderInto(canvas));
        QCOMPARE(alphaOf(canvas.findTile(0, 0)->pixel(100, 100)), uint8_t(255));
    }

    void degenerateQuadRendersNothing() {
        TiledCanvas canvas(64, 64, kTile, 0);
        paint(canvas, Rect{0, 0, 16, 16}, true);
        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{0, 0, 16, 16}));
        // The corners all lie on the line y = x, so the quad has no area. That counts as success
        // with nothing drawn, unlike an image that can't be made.
        state.box.corners = {QPointF(0, 0), QPointF(10, 10), QPointF(20, 20), QPointF(30, 30)};
        QVERIFY(state.renderInto(canvas));
        QCOMPARE(get(canvas, 5, 5), 0u); // the lift stays removed
        state.restoreSavedTiles(canvas);
        QCOMPARE(get(canvas, 5, 5), pack(25, 15, 10, 255));
    }

    // The red values 1 to 6 name the pixels a to f, so a wrong turn or mirror shows as a wrong
    // number. A restore stands between the rounds because the next capture would otherwise lift
    // the turned pixels.
    void flipAndRotateWriteBacks() {
        TiledCanvas canvas(64, 64, kTile, 0);
        // A 3 x 2 block at (5, 7): a b c / d e f.
        const uint32_t px[6] = {pack(1, 0, 0, 255), pack(2, 0, 0, 255), pack(3, 0, 0, 255),
                                pack(4, 0, 0, 255), pack(5, 0, 0, 255), pack(6, 0, 0, 255)};
        for (int i = 0; i < 6; ++i)
            put(canvas, 5 + i % 3, 7 + i / 3, px[i]);
        FreeTransformState state;
        QVERIFY(state.captureSource(canvas, nullptr, Rect{5, 7, 3, 2}));
        // Mirrored left to right, the rows read c b a / f e d.
        state.flipInto(canvas, true);
        QCOMPARE(get(canvas, 5, 7), px[2]);
        QCOMPARE(get(canvas, 7, 8), px[3]);
        state.restoreSavedTiles(canvas);
        QCOMPARE(get(canvas, 5, 7), px[0]);

        QVERIFY(state.captureSource(canvas, nullptr, Rect{5, 7, 3, 2}));
        state.rotateInto(canvas, 1);
        // Clockwise: 2 wide and 3 tall at (lround(5.5), lround(6.5)) = (6, 7): d a / e b / f c.
        QCOMPARE(get(canvas, 6, 7), px[3]);
        QCOMPARE(get(canvas, 7, 7), px[0]);
        QCOMPARE(get(canvas, 6, 9), px[5]);
        QCOMPARE(get(canvas, 7, 9), px[2]);
        // The turned block starts at x = 6, so the old left column has to be empty.
        QCOMPARE(get(canvas, 5, 7), 0u);
        state.restoreSavedTiles(canvas);

        QVERIFY(state.captureSource(canvas, nullptr, Rect{5, 7, 3, 2}));
        // Two quarter turns make a half turn in either direction, and the block keeps its 3 x 2
        // place: f e d / c b a.
        state.rotateInto(canvas, -2);
        QCOMPARE(get(canvas, 5, 7), px[5]);
        QCOMPARE(get(canvas, 7, 8), px[0]);
        state.restoreSavedTiles(canvas);
        QCOMPARE(get(canvas, 5, 7), px[0]);
        QCOMPARE(get(canvas, 7, 8), px[5]);
        state.rotateInto(canvas, 4); // nothing
        QCOMPARE(get(canvas, 5, 7), px[0]);
    }
};

// QImage pixel access works without a GUI application, so the core one is enough.
QTEST_GUILESS_MAIN(TestFreeTransformPixels)
#include "test_free_transform_pixels.moc"
