/*
 * Checks that a selection survives the trip into a paintable canvas and back. The enter step turns
 * each selection byte into a pixel and empties the selection, the flatten step reads the pixels
 * back as bytes, and a snapshot reads the same coverage without a selection. Further cases cover
 * reuse of the canvas, refused sizes, pixels beyond the edge and half-float tiles. The last two
 * tests check which canvas and id an edit goes to, first from hand-made queries and then from a
 * real layer stack.
 */
#include "document/selection/quick_mask.h"
#include "document/selection/quick_mask_edit_target.h"

#include <QtTest>

using namespace vesk;

namespace {

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);
constexpr uint8_t kHalf = uint8_t(TileFormat::RgbaHalf);

// Packs red into the lowest byte and alpha into the highest, so rgba(1, 1, 1, 255) is 0xFF010101.
// Nothing is masked: each argument must stay within 0..255 or it spills into the next channel.
uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

} // namespace

class TestQuickMask : public QObject {
    Q_OBJECT

private slots:
    void coverageEncoding() {
        for (uint32_t c = 0; c < 256; ++c) {
            // Opaque grey and white with varying alpha must both give the exact byte, with no
            // rounding loss; the round trip below depends on the grey half.
            QCOMPARE(quickmask::coverageOf(rgba(c, c, c, 255)), uint8_t(c));
            QCOMPARE(quickmask::coverageOf(rgba(255, 255, 255, c)), uint8_t(c));
        }
        QCOMPARE(quickmask::coverageOf(rgba(255, 255, 255, 0)), uint8_t(0));
        QCOMPARE(quickmask::coverageOf(rgba(0, 255, 0, 255)), uint8_t(182)); // 0.7152 of 255
        // Luma and alpha multiply: 0.2126 of 255 is about 54, and 128/255 of that is about 27.
        QCOMPARE(quickmask::coverageOf(rgba(255, 0, 0, 128)), uint8_t(27));
    }

    void everyByteSurvivesTheRoundTrip() {
        // 70 x 50 over tiles of 32: every value 0..255 appears, and the tiles of the lower
        // right stay without coverage.
        const int w = 70, h = 50;
        Selection s(w, h);
        // Only rows 0 to 31 are written. The second tile row starts at y = 32, so it holds nothing
        // but zeros and must get no tiles.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < w; ++x)
                s.mutableMask()[size_t(y) * w + x] = uint8_t((y * w + x) % 256);
        s.markChanged();
        const std::vector<uint8_t> before = s.snapshot();

        std::unique_ptr<TiledCanvas> canvas;
        quickmask::enter(canvas, s, w, h, 32, kRgba8);
        QVERIFY(canvas);
        QCOMPARE(canvas->width(), w);
        QCOMPARE(canvas->tileCount(), size_t(3)); // the top tile row only
        QVERIFY(s.isEmpty());
        QVERIFY(s.emptinessKnown());
        QCOMPARE(canvas->pixelAt(1, 0).toRgba8(), rgba(1, 1, 1, 255));
        QCOMPARE(canvas->pixelAt(0, 0).a, 0.0f); // a 0 byte leaves the pixel transparent

        // Compared before flattening, because the selection is empty at this point and the bytes
        // can only come from the canvas.
        QVERIFY(quickmask::snapshotCoverage(canvas.get(), w, h) == before);
        QVERIFY(quickmask::flattenToSelection(canvas.get(), s));
        QVERIFY(s.mask() == before);
        QVERIFY(!s.differsFrom(before));
    }

    void enteringWithNothingSelected() {
        Selection s(40, 40);
        const std::vector<uint8_t> before = s.snapshot();
        std::unique_ptr<TiledCanvas> canvas;
        quickmask::enter(canvas, s, 40, 40, 16, kRgba8);
        // Zero bytes make no tiles, yet the canvas itself exists, so flattening still succeeds and
        // returns an empty selection.
        QCOMPARE(canvas->tileCount(), size_t(0));
        QVERIFY(quickmask::flattenToSelection(canvas.get(), s));
        QVERIFY(s.isEmpty());
        QVERIFY(!s.differsFrom(before)); // leaving at once records nothing
    }

    void enteringReusesOrReplacesTheCanvas() {
        std::unique_ptr<TiledCanvas> canvas;
        Selection s(20, 20);
        s.fillRect(0, 0, 5, 5, 255);
        quickmask::enter(canvas, s, 20, 20, 16, kRgba8);
        // A borrowed pointer, kept only to compare identity; the unique_ptr still owns the canvas.
        TiledCanvas* first = canvas.get();
        QCOMPARE(canvas->tileCount(), size_t(1));
        // Same size: the same canvas, emptied of what it held.
        Selection empty(20, 20);
        quickmask::enter(canvas, empty, 20, 20, 16, kRgba8);
        QCOMPARE(canvas.get(), first);
        QCOMPARE(canvas->tileCount(), size_t(0));
        // After a canvas resize: a new canvas of the new size.
        Selection bigger(50, 30);
        bigger.fillRect(40, 20, 5, 5, 9);
        quickmask::enter(canvas, bigger, 50, 30, 16, kRgba8);
        QCOMPARE(canvas->width(), 50);
        QCOMPARE(canvas->height(), 30);
        QCOMPARE(canvas->tileCount(), size_t(1));
        // The rectangle spans x 40..44 and y 20..24. With tiles of 16 that lies wholly in column 2
        // (32..47) and row 1 (16..31).
        QVERIFY(canvas->findTile(2, 1));
    }

    void flattenRefusesOtherSizes() {
        TiledCanvas canvas(10, 10, 16, kRgba8);
        canvas.setPixel(3, 3, Colour{1, 1, 1, 1});
        Selection s(11, 10);
        s.fillRect(0, 0, 2, 2, 80);
        // Taken after the fill, so the check below shows that a refused flatten neither changes
        // bytes nor marks the selection changed.
        const uint64_t rev = s.revision();
        QVERIFY(!quickmask::flattenToSelection(&canvas, s));
        QVERIFY(!quickmask::flattenToSelection(nullptr, s));
        Selection none(0, 0);
        QVERIFY(!quickmask::flattenToSelection(&canvas, none));
        QCOMPARE(s.revision(), rev);
        QCOMPARE(s.at(0, 0), uint8_t(80));
    }

    void coverageOutsideTheCanvasIsIgnored() {
        TiledCanvas canvas(20, 20, 16, kRgba8);
        // Tile -1 starts at x = -16, so its pixel 15 is canvas x = -1, just left of the edge.
        // Reading it without clipping would index before the row.
        canvas.tileAt(-1, 0)->setPixel(15, 0, rgba(255, 255, 255, 255));
        canvas.tileAt(1, 1)->setPixel(3, 3, rgba(255, 255, 255, 255)); // canvas pixel (19, 19)
        canvas.tileAt(1, 1)->setPixel(4, 4, rgba(255, 255, 255, 255)); // (20, 20): outside
        // This tile starts at (80, 80), wholly outside, whereas tile (1, 1) straddles the edge and
        // must be cut pixel by pixel.
        canvas.tileAt(5, 5)->setPixel(0, 0, rgba(255, 255, 255, 255));
        const std::vector<uint8_t> cov = quickmask::snapshotCoverage(&canvas, 20, 20);
        QCOMPARE(std::count(cov.begin(), cov.end(), uint8_t(255)), 1);
        QCOMPARE(cov[size_t(19) * 20 + 19], uint8_t(255));
        // A null canvas still gives a full-length result, 3 * 2 = 6 zeros, so callers can compare
        // it with other snapshots.
        QVERIFY(quickmask::snapshotCoverage(nullptr, 3, 2) == std::vector<uint8_t>(6, 0));
    }

    void halfFloatCanvasCarriesNothing() {
        Selection s(20, 20);
        s.selectAll();
        std::unique_ptr<TiledCanvas> canvas;
        quickmask::enter(canvas, s, 20, 20, 16, kHalf);
        QCOMPARE(canvas->tileCount(), size_t(0));
        // Makes a tile by hand, so the snapshot meets an existing half-float tile and not just an
        // empty canvas.
        canvas->tileAt(0, 0);
        const std::vector<uint8_t> cov = quickmask::snapshotCoverage(canvas.get(), 20, 20);
        QVERIFY(std::all_of(cov.begin(), cov.end(), [](uint8_t b) { return b == 0; }));
    }

    void editTargetsAgree_data() {
        QTest::addColumn<bool>("quickMask");
        QTest::addColumn<bool>("quickMaskCanvas");
        QTest::addColumn<int>("layerKind"); // 0 none, 1 pixels, 2 generated
        QTest::addColumn<bool>("editMask");
        QTest::addColumn<bool>("hasMask");
        QTest::addColumn<int>("wantId");
        QTest::addColumn<int>("wantCanvas"); // 0 null, 1 quick mask, 2 pixels, 3 layer mask
        // Quick mask mode wins over whatever the layer offers. Layer rows use index 3, and editing
        // that layer's mask adds 0x8000 to it.
        QTest::newRow("quick mask") << true << true << 1 << false << false << 0x4000 << 1;
        // A missing quick-mask canvas gives null and never falls back to the layer, or paint would
        // land in the picture.
        QTest::newRow("quick mask without canvas") << true << false << 1 << false << false << 0x4000 << 0;
        QTest::newRow("quick mask over a layer mask") << true << true << 1 << true << true << 0x4000 << 1;
        QTest::newRow("pixels") << false << true << 1 << false << false << 3 << 2;
        QTest::newRow("layer mask") << false << false << 1 << true << true << (3 + 0x8000) << 3;
        // The edit-mask flag counts only when a mask exists; otherwise the pixels stay the target.
        QTest::newRow("edit mask without one") << false << false << 1 << true << false << 3 << 2;
        QTest::newRow("fill or type layer") << false << false << 2 << false << false << 3 << 0;
        QTest::newRow("mask of a fill layer") << false << false << 2 << true << true << (3 + 0x8000) << 3;
        // Without a layer there is nothing to paint on, but the id still carries the index that
        // was passed in.
        QTest::newRow("no layer") << false << false << 0 << false << false << 3 << 0;
    }
    void editTargetsAgree() {
        QFETCH(bool, quickMask);
        QFETCH(bool, quickMaskCanvas);
        QFETCH(int, layerKind);
        QFETCH(bool, editMask);
        QFETCH(bool, hasMask);
        QFETCH(int, wantId);
        QFETCH(int, wantCanvas);
        TiledCanvas qm(8, 8, 16, kRgba8), pixels(8, 8, 16, kRgba8), mask(8, 8, 16, kRgba8);
        // The pixel canvas is passed even for a generated layer, so the null result must come from
        // the generated flag and not from a missing pointer.
        edittarget::ActiveLayer layer{&pixels, hasMask ? &mask : nullptr, editMask, layerKind == 2};
        const edittarget::Query query{quickMask, quickMaskCanvas ? &qm : nullptr, 3,
                                      layerKind ? &layer : nullptr};
        const edittarget::EditTarget t = edittarget::resolve(query);
        QCOMPARE(t.id, wantId);
        // The order must match the wantCanvas codes in the data table, since the code is used as
        // the index.
        TiledCanvas* const canvases[] = {nullptr, &qm, &pixels, &mask};
        QCOMPARE(t.canvas, canvases[wantCanvas]);
        // The id names the quick mask exactly when paint could only reach the quick mask.
        if (t.id == edittarget::kQuickMask)
            QVERIFY(t.canvas == nullptr || t.canvas == &qm);
        else
            QVERIFY(t.canvas != &qm);
        // Holds in both directions: a layer-mask id always comes with the mask canvas, and the
        // mask canvas never comes with a plain index.
        QCOMPARE(bool(t.id & edittarget::kLayerMaskBit) && t.id != edittarget::kQuickMask, t.canvas == &mask);
    }

    void editTargetsOnTheLayerStack() {
        LayerStack stack(32, 32, 16, kRgba8);
        QCOMPARE(edittarget::resolve(false, nullptr, stack).canvas, nullptr); // empty stack
        LayerPtr plain = stack.addLayer("plain");
        FillData fill;
        fill.kind = FillKind::Solid;
        LayerPtr filled = stack.addFillLayer(fill, "");
        const int32_t fillIndex = stack.indexOf(filled.get());
        // Adding a layer makes it the active one, which the resolve calls below rely on.
        QCOMPARE(stack.activeIndex, fillIndex);
        edittarget::EditTarget t = edittarget::resolve(false, nullptr, stack);
        QCOMPARE(t.id, fillIndex);
        QCOMPARE(t.canvas, nullptr); // a fill layer's pixels are generated
        // The test sets no edit-mask flag itself; once the fill layer has a mask, the target moves
        // from null to that mask.
        filled->ensureMask();
        t = edittarget::resolve(false, nullptr, stack);
        QCOMPARE(t.id, fillIndex + 0x8000);
        QCOMPARE(t.canvas, filled->mask.get());
        // Looks the index up from the layer, so the test does not depend on where the fill layer
        // was inserted.
        stack.setActiveIndex(stack.indexOf(plain.get()));
        t = edittarget::resolve(false, nullptr, stack);
        QCOMPARE(t.canvas, plain->pixels.get());
        // In quick mask without a quick-mask canvas, paint must not reach the layer.
        t = edittarget::resolve(true, nullptr, stack);
        QCOMPARE(t.id, 0x4000);
        QCOMPARE(t.canvas, nullptr);
        TiledCanvas qm(32, 32, 16, kRgba8);
        QCOMPARE(edittarget::resolve(true, &qm, stack).canvas, &qm);
    }
};

// Runs without a GUI application. The moc include after it is needed because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQuickMask)
#include "test_quick_mask.moc"
