// The lasso paint commit into the edit target: its labels, carving, alpha lock, painting
// behind, the selection's weight, wrap-around copies with an exact undo, the same bytes on one
// thread and on all, and the statistics and heat map of a shape partly off the canvas.

#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/document_undo.h"
#include "document/heat_map.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "tools/lasso_paint_commit.h"
#include "tools/lasso_paint_tool.h"

using namespace vesk;

namespace {

constexpr int kW = 96; // three tile columns of 32
// Two tile rows, so the canvas has six tiles. Several tests choose sample points by this layout,
// so a new size means checking their coordinates too.
constexpr int kH = 64;
constexpr int kTile = 32;

// Hands the undo controller its document. The pointer is not owned and starts null, so it must be
// set before undo is called and must not outlive the Document.
struct Window final : UndoWindow {
    UndoDocument* doc = nullptr;
    UndoDocument* currentDocument() override { return doc; }
};

using Bytes = std::map<std::pair<int, int>, std::vector<uint8_t>>;

// Copies the bytes of every existing tile, keyed by tile position. Comparing two such maps catches
// tiles that were added or removed as well as changed bytes, and the order in which tiles are
// visited does not matter.
Bytes tilesOf(const TiledCanvas& c) {
    Bytes out;
    c.forEachTile([&](const std::shared_ptr<Tile>& t) {
        const uint8_t* p = t->pixelsForRead();
        out[{t->tx(), t->ty()}] = std::vector<uint8_t>(p, p + t->byteSize());
    });
    return out;
}

// Bytes R, G, B, A of a pixel; 0 where no tile exists.
std::array<int, 4> px(const TiledCanvas& c, int x, int y) {
    // Division truncates toward zero, so x and y must not be negative. For example (70, 25) is
    // tile (2, 0), pixel (6, 25) inside it.
    const std::shared_ptr<Tile> t = c.findTile(x / kTile, y / kTile);
    if (!t)
        return {0, 0, 0, 0};
    const uint32_t v = t->pixel(x % kTile, y % kTile);
    // Red is the lowest byte and alpha the highest, so opaque blue is 0xffff0000 and comes out as
    // {0, 0, 255, 255}.
    return {int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff), int(v >> 24)};
}

// The four corners in order around the edge, without repeating the first to close the outline. The
// first corner also serves as the separate point that the tests pass to prepareCommit.
std::vector<Point2D> square(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

const Colour kBlue{0.0f, 0.0f, 1.0f, 1.0f};

// Runs a whole commit in one call. The store lives as long as the Painter, so its totals add up
// over several paints.
struct Painter {
    StatsStore store{QString()};
    // 1 asks for a single thread and 0 for all of them.
    int threads = 0;
    Colour foreground = kBlue;

    // The three steps must run in this order, because the job carries the state from one to the
    // next. If prepareCommit refuses, the later steps are skipped and a default result goes back.
    LassoCommitResult paint(Document& doc, const std::vector<Point2D>& points, const LassoPaintSettings& s,
                            bool carve = false) {
        LassoShapeDraws draws;
        draws.carve = carve;
        // The seed and the offset are fixed so that two paints of the same shape get the same
        // draws; the thread comparison needs this to compare bytes.
        draws.seed = 99;
        draws.offsetFractionX = 0.25f;
        draws.startMs = 100;
        LassoPaintCommitJob job;
        if (!lassoPaint::prepareCommit(doc, points, {}, points.front(), s, draws, foreground,
                                       Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0, job))
            return {};
        lassoPaint::commitTask(job);
        LassoCommitOptions options;
        options.threads = threads;
        // With the start at 100 this makes the shape last 500 ms, the colour weight the statistics
        // test expects.
        options.nowMs = 600;
        return lassoPaint::applyCommit(doc, job, options, store);
    }
};

std::unique_ptr<Document> makeDocument() {
    return std::make_unique<Document>(kW, kH, kTile, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
}

// This is the layer at index 0, whichever one is active. Inserting a layer below it makes the same
// call return another canvas.
TiledCanvas& pixels(Document& doc) {
    return *doc.layers->layerAt(0)->pixels;
}

} // namespace

class TestLassoPaintCommit : public QObject {
    Q_OBJECT

private slots:
    void labels_data() {
        QTest::addColumn<bool>("fill");
        QTest::addColumn<bool>("stroke");
        QTest::addColumn<bool>("carve");
        QTest::addColumn<QString>("label");
        QTest::newRow("fill") << true << false << false << "Lasso Paint";
        QTest::newRow("fill and stroke") << true << true << false << "Lasso Paint";
        QTest::newRow("stroke only") << false << true << false << "Lasso Stroke";
        QTest::newRow("carve") << true << false << true << "Lasso Carve";
    }
    void labels() {
        QFETCH(bool, fill);
        QFETCH(bool, stroke);
        QFETCH(bool, carve);
        QFETCH(QString, label);
        auto doc = makeDocument();
        // An opaque layer gives the carve row some alpha to take away; on an empty layer it would
        // have nothing to change.
        pixels(*doc).fill(Colour{1.0f, 0.0f, 0.0f, 1.0f}, false);
        LassoPaintSettings s;
        s.fillShape = fill;
        s.strokeShape = stroke;
        Painter p;
        QVERIFY(p.paint(*doc, square(10, 10, 50, 40), s, carve).applied);
        QCOMPARE(doc->history->undoCount(), 1);
        QCOMPARE(QString::fromStdString(doc->history->undoTop()->label), label);
        QVERIFY(doc->modified);
    }

    void neitherFillNorStrokePaintsNothing() {
        auto doc = makeDocument();
        LassoPaintSettings s;
        // Only the fill is switched off, so the test counts on the stroke being off by default.
        s.fillShape = false;
        Painter p;
        QVERIFY(!p.paint(*doc, square(10, 10, 50, 40), s).applied);
        QCOMPARE(doc->history->undoCount(), 0);
        // No tile at all may exist, not even a blank one.
        QVERIFY(tilesOf(pixels(*doc)).empty());
    }

    // A carve takes alpha away and leaves the colour; what falls below 0.001 becomes
    // transparent black.
    // The layer under the shape when it closed gets the paint, though a layer came in and
    // another became active while the task ran; the entry names that layer's place now.
    void paintLandsOnTheLayerItClosedOver() {
        auto doc = makeDocument();
        doc->layers->addLayer("ink");
        doc->layers->setActiveIndex(1);
        // Held by pointer because the layer's index changes further down.
        const LayerPtr ink = doc->layers->layerAt(1);
        // Painter is not used here, since the layer stack has to change between commitTask and
        // applyCommit.
        LassoShapeDraws draws;
        draws.seed = 99;
        LassoPaintCommitJob job;
        const std::vector<Point2D> points = square(10, 10, 50, 40);
        QVERIFY(lassoPaint::prepareCommit(*doc, points, {}, points.front(), LassoPaintSettings{}, draws, kBlue,
                                          Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0, job));
        lassoPaint::commitTask(job);
        // The insert at 2 goes above ink and the insert at 0 pushes everything up by one. The
        // stack is then under, the first layer, ink, new, which puts ink at index 2.
        doc->layers->insertLayer(2, "new");
        doc->layers->insertLayer(0, "under");
        doc->layers->setActiveIndex(0);
        StatsStore store{QString()};
        const LassoCommitResult r = lassoPaint::applyCommit(*doc, job, LassoCommitOptions{}, store);
        QVERIFY(r.applied);
        QCOMPARE(r.canvas, ink->pixels.get());
        QCOMPARE(px(*ink->pixels, 30, 25), (std::array<int, 4>{0, 0, 255, 255}));
        for (const int other : {0, 1, 3})
            QVERIFY(doc->layers->layerAt(other)->pixels->opaqueBounds().isEmpty());
        QCOMPARE(doc->history->undoTop()->target, 2);
    }

    void carveReducesAlphaOnly() {
        auto doc = makeDocument();
        pixels(*doc).fill(Colour{0.2f, 0.4f, 0.6f, 1.0f}, false);
        // Read back from the tile, so the test does not depend on how 0.2, 0.4 and 0.6 are rounded
        // to bytes.
        const std::array<int, 4> before = px(pixels(*doc), 30, 25);
        LassoPaintSettings s;
        s.opacity = 0.5f;
        Painter p;
        QVERIFY(p.paint(*doc, square(10, 10, 50, 40), s, true).applied);
        const std::array<int, 4> half = px(pixels(*doc), 30, 25);
        QCOMPARE(half[0], before[0]);
        QCOMPARE(half[1], before[1]);
        QCOMPARE(half[2], before[2]);
        // Half of 255 is 127.5, so one step of rounding either way is accepted.
        QVERIFY(std::abs(half[3] - 128) <= 1);
        QCOMPARE(px(pixels(*doc), 70, 25), before); // outside the shape
        // The second carve works on the half-transparent result of the first and removes what is
        // left, so the colour bytes must go to zero too.
        s.opacity = 1.0f;
        QVERIFY(p.paint(*doc, square(10, 10, 50, 40), s, true).applied);
        QCOMPARE(px(pixels(*doc), 30, 25), (std::array<int, 4>{0, 0, 0, 0}));
        QCOMPARE(doc->stats.lassoCarves, uint64_t(2));
    }

    void alphaLockChangesColoursOnly() {
        auto doc = makeDocument();
        doc->layers->layerAt(0)->alphaLock = true;
        // Half-transparent red fills columns 0 to 29 and the shape spans 10 to 50. Column 20
        // therefore has alpha to keep, and column 40 lies in the shape but is empty.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < 30; ++x)
                pixels(*doc).setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 0.5f});
        Painter p;
        QVERIFY(p.paint(*doc, square(10, 10, 50, 40), LassoPaintSettings{}).applied);
        const std::array<int, 4> inside = px(pixels(*doc), 20, 25);
        QCOMPARE(inside[0], 0);
        QCOMPARE(inside[2], 255);
        QVERIFY(std::abs(inside[3] - 128) <= 1); // the alpha stays
        QCOMPARE(px(pixels(*doc), 40, 25)[3], 0); // transparent pixels stay transparent
        // A carve on an alpha-locked layer does nothing at all.
        const Bytes before = tilesOf(pixels(*doc));
        QVERIFY(!p.paint(*doc, square(10, 10, 50, 40), LassoPaintSettings{}, true).applied);
        QCOMPARE(tilesOf(pixels(*doc)), before);
        // The one entry is from the first paint; the refused carve must not add another.
        QCOMPARE(doc->history->undoCount(), 1);
    }

    void behindLeavesOpaquePixels() {
        auto doc = makeDocument();
        // Red covers columns 0 to 29 only, so the shape crosses both opaque and empty pixels:
        // column 20 must stay red while column 40 turns blue.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < 30; ++x)
                pixels(*doc).setPixel(x, y, Colour{1.0f, 0.0f, 0.0f, 1.0f});
        LassoPaintSettings s;
        s.behind = true;
        Painter p;
        QVERIFY(p.paint(*doc, square(10, 10, 50, 40), s).applied);
        QCOMPARE(px(pixels(*doc), 20, 25), (std::array<int, 4>{255, 0, 0, 255}));
        QCOMPARE(px(pixels(*doc), 40, 25), (std::array<int, 4>{0, 0, 255, 255}));
    }

    void selectionByteWeighsTheCoverage() {
        auto doc = makeDocument();
        doc->selection->fillRect(0, 0, kW, kH, 128);
        // This must follow the full fill, as it replaces the 128 in columns 0 to 19 with 0.
        doc->selection->fillRect(0, 0, 20, kH, 0);
        Painter p;
        QVERIFY(p.paint(*doc, square(10, 10, 50, 40), LassoPaintSettings{}).applied);
        // Full paint weighted by 128 out of 255 leaves an alpha of about 128.
        QVERIFY(std::abs(px(pixels(*doc), 30, 25)[3] - 128) <= 1);
        QCOMPARE(px(pixels(*doc), 15, 25)[3], 0); // unselected
    }

    // A wrap-around shape across the left edge paints both edges; one undo gives back every
    // tile byte for byte (tiles the shape made are gone again).
    void wrapAroundAcrossTheLeftEdgeAndUndo() {
        auto doc = makeDocument();
        doc->wrapAround = true;
        // Grey stands in columns 0, 7, 14 and so on up to 91. Column 91 is thus overpainted by the
        // wrapped copy, while column 48 is empty beforehand and must stay so.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; x += 7)
                pixels(*doc).setPixel(x, y, Colour{0.5f, 0.5f, 0.5f, 1.0f});
        const Bytes before = tilesOf(pixels(*doc));
        Painter p;
        // The part from -12 to 0 comes back at columns 84 to 96.
        QVERIFY(p.paint(*doc, square(-12, 20, 12, 40), LassoPaintSettings{}).applied);
        QCOMPARE(px(pixels(*doc), 5, 30), (std::array<int, 4>{0, 0, 255, 255}));
        QCOMPARE(px(pixels(*doc), kW - 5, 30), (std::array<int, 4>{0, 0, 255, 255}));
        QCOMPARE(px(pixels(*doc), kW / 2, 30), (std::array<int, 4>{0, 0, 0, 0}));
        Window window;
        window.doc = &doc->undoTarget();
        UndoController undo{window};
        undo.onUndo();
        QCOMPARE(tilesOf(pixels(*doc)), before);
    }

    void oneThreadAndAllThreadsAgree() {
        // Many effects are on together so that the comparison covers more than a flat fill.
        LassoPaintSettings s;
        s.strokeShape = true;
        s.fade = 0.6f;
        s.bevel = 0.5f;
        s.pickup = 0.5f;
        s.layerBlend = 2;
        s.fillHue = 30.0f;
        s.fillShade = 0.3f;
        // A concave outline that reaches into all six tiles, with a notch at (40, 30).
        const std::vector<Point2D> shape{{3, 4}, {90, 8}, {70, 60}, {40, 30}, {8, 58}};
        Bytes results[2];
        for (int i = 0; i < 2; ++i) {
            auto doc = makeDocument();
            // The gradient gives pickup different colours to read from place to place, so a
            // mistake in position would show in the bytes.
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    pixels(*doc).setPixel(x, y, Colour{float(x) / kW, float(y) / kH, 0.3f, 0.8f});
            Painter p;
            p.threads = i == 0 ? 1 : 0;
            QVERIFY(p.paint(*doc, shape, s).applied);
            results[i] = tilesOf(pixels(*doc));
        }
        QCOMPARE(results[0], results[1]);
    }

    void statisticsAndHeatMapOfAShapePartlyOffTheCanvas() {
        auto doc = makeDocument();
        // The heat map is sized to the canvas before painting, since the cells are looked up by
        // canvas position below.
        doc->heatMap.reset(kW, kH);
        Painter p;
        // Only the corner from (0, 0) to (20, 20) lies on the canvas.
        QVERIFY(p.paint(*doc, square(-40, -30, 20, 20), LassoPaintSettings{}).applied);
        QCOMPARE(doc->stats.lassoShapes, uint64_t(1));
        // The same shape is counted in the document's own statistics and in the store's totals.
        QCOMPARE(p.store.aggregate.lassoShapes, uint64_t(1));
        const uint32_t key = uint32_t(colourUsageKey(kBlue.r, kBlue.g, kBlue.b));
        QCOMPARE(doc->stats.lassoColourUses[key], uint64_t(1));
        // The weight is the shape's duration, 600 - 100 = 500.
        QCOMPARE(doc->stats.lassoColourWeight[key], uint64_t(500));
        QCOMPARE(p.store.aggregate.colourUses[key], uint64_t(1));
        QVERIFY(doc->heatMap.cellAt(5, 5) > 0.0f);
        QCOMPARE(doc->heatMap.cellAt(kW - 1, kH - 1), 0.0f);
        QVERIFY(doc->heatMap.painted);
    }

    // Mask samples off the canvas count nowhere: a naive index would wrap the left overhang
    // into the cells at the right end of the row above.
    void heatMapMaskSkipsSamplesOffTheCanvas_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        // The mask is 40 wide, so at x = -20 only columns 0 to 19 land on the map.
        QTest::newRow("past the left edge") << -20 << 10;
        QTest::newRow("past the right edge") << 80 << 10;
        QTest::newRow("past the top") << 10 << -20;
        QTest::newRow("past the bottom") << 10 << 80;
    }
    void heatMapMaskSkipsSamplesOffTheCanvas() {
        QFETCH(int, x);
        QFETCH(int, y);
        HeatMap map;
        map.reset(100, 100); // one cell per pixel
        const int w = 40, h = 30;
        std::vector<uint8_t> mask(size_t(w) * h, 255);
        map.addMask(mask.data(), w, h, w, x, y, 1.0f, false);
        for (int row = 0; row < 100; ++row) {
            for (int column = 0; column < 100; ++column) {
                // The loops visit map cells only, so this is the mask's rectangle clipped to the
                // map. Every cell is checked, which also finds heat that landed in a wrong row.
                const bool inside = column >= x && column < x + w && row >= y && row < y + h;
                QCOMPARE(map.cellAt(column, row) > 0.0f, inside);
            }
        }
        map.addMask(mask.data(), w, h, w, x, y, 1.0f, true); // a carve takes it back
        for (float v : map.cells)
            QCOMPARE(v, 0.0f);
    }
};

// The test class is declared in this .cpp, so its moc output must be included after it, or the
// members Q_OBJECT declares would have no definitions.
QTEST_MAIN(TestLassoPaintCommit)
#include "test_lasso_paint_commit.moc"
