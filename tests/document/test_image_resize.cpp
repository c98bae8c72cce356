/*
 * Resizes whole documents and compares the result with images scaled one at a time. The first
 * tests pin down the arithmetic that decides how many canvases are resampled together; later ones
 * follow the progress calls, cancelling, undo and redo, and the data kept beside the layers. Batch
 * size depends on the memory figure and on the thread count of the machine, so tests that rely on
 * it fix the first and compute with the second. A progress callback that returns false cancels,
 * and the document must then be as it was.
 */
#include "settings/startup_facts.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/image_resize.h"

#include "document_test_util.h"
#include "document/layers/layer_test_util.h"

#include <QtTest>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);

using Calls = std::vector<std::pair<int, int>>;

// Returns a callback that notes each call and answers false on call number cancelAtCall, counted
// from 1. The default of -1 never equals a count, so it never cancels. The callback holds a
// reference to calls, which must outlive it.
ResampleProgress recorder(Calls& calls, int cancelAtCall = -1) {
    return [&calls, cancelAtCall](int done, int total) {
        calls.emplace_back(done, total);
        return int(calls.size()) != cancelAtCall;
    };
}

// Restores the start-up memory figure a test changed.
struct ScopedRam {
    int64_t saved;
    // The old figure is saved before the body overwrites it. As the destructor puts it back, a
    // failed check that leaves the test early does not pass the changed value on to the next test.
    explicit ScopedRam(int64_t mb) : saved(startupFacts().ramMB) { startupFacts().ramMB = mb; }
    ~ScopedRam() { startupFacts().ramMB = saved; }
};

} // namespace

class TestImageResize : public QObject {
    Q_OBJECT

private slots:
    void batchFigures() {
        // The figures fit a sixteenth of the memory, held between 1024 and 4096. 32768 / 16 gives
        // 2048, while 1048576 / 16 = 65536 is cut to 4096. Zero and negative memory get the lower
        // bound.
        QCOMPARE(imageresize::budgetMiB(0), int64_t(1024));
        QCOMPARE(imageresize::budgetMiB(-5), int64_t(1024));
        QCOMPARE(imageresize::budgetMiB(16384), int64_t(1024));
        QCOMPARE(imageresize::budgetMiB(32768), int64_t(2048));
        QCOMPARE(imageresize::budgetMiB(1 << 20), int64_t(4096));
        // 3 layers, one with a mask, 4000 x 4000 to 2000 x 2000 on 8 threads and 16 GiB.
        const int64_t perCanvas = imageresize::resampleBytesPerCanvas(4000, 4000, 2000, 2000);
        // Source and target images are counted together at 4 bytes a pixel: (16000000 + 4000000) *
        // 4 = 80000000.
        QCOMPARE(perCanvas, int64_t(80000000));
        // The budget of 1024 MiB is 1073741824 bytes, room for 13 canvases of 80000000. With 8
        // threads the thread count is the tighter limit; with 32 the budget is.
        QCOMPARE(imageresize::batchSize(perCanvas, 16384, 8), 8);
        QCOMPARE(imageresize::batchSize(perCanvas, 16384, 32), 13);
        // A cost of zero must not be divided by, so the threads alone decide. Zero threads still
        // gives a batch of one, without which the resample could not move forward.
        QCOMPARE(imageresize::batchSize(0, 16384, 6), 6);
        QCOMPARE(imageresize::batchSize(perCanvas, 16384, 0), 1);
    }

    void byteCountsNearTheLimits() {
        // A 20000 x 20000 canvas: its images alone are past 32 bits, and one canvas runs alone.
        const int64_t perCanvas = imageresize::resampleBytesPerCanvas(20000, 20000, 20000, 20000);
        // 20000 * 20000 * 4 is 1600000000 bytes for each of the two images. The budget of 4096 MiB
        // holds one such canvas but not two.
        QCOMPARE(perCanvas, int64_t(3200000000));
        QVERIFY(perCanvas > int64_t(INT32_MAX));
        QCOMPARE(imageresize::batchSize(perCanvas, 65536, 16), 1);
        // 46341 is the smallest side whose square, 2147488281, exceeds INT32_MAX, so even the
        // pixel count has to be computed in 64 bits.
        QCOMPARE(imageresize::resampleBytesPerCanvas(46341, 46341, 46341, 46341), int64_t(17179906248));
        // Its half-float pixels, tile by tile, add up in 64 bits too.
        const int64_t tiles = int64_t((20000 + 255) / 256) * ((20000 + 255) / 256);
        // 79 * 79 = 6241 tiles of 256 * 256 * 8 = 524288 bytes each.
        QCOMPARE(tiles * Tile::byteSizeFor(256, uint8_t(TileFormat::RgbaHalf)), int64_t(3272081408));
    }

    void progressIsAskedBeforeEachBatchAndAtTheEnd() {
        ScopedRam ram(16384);
        Document doc(64, 64, 32, kRgba8, CanvasShape::Rectangle);
        paintNoise(*doc.layers->layerAt(0)->pixels, 1);
        const LayerPtr second = doc.layers->addLayer("Second");
        // The mask is a canvas of its own. Three layers therefore make four canvases, while
        // progress is still reported in layers.
        second->ensureMask();
        paintNoise(*doc.layers->addLayer("Third")->pixels, 3);
        // Computed the way the resample is expected to do it, since the thread count differs
        // between machines.
        const int batch = imageresize::batchSize(imageresize::resampleBytesPerCanvas(64, 64, 32, 32), 16384,
                                                 parallel::hardwareThreads());
        // Canvases in order: layer 0, layer 1, layer 1's mask, layer 2.
        const int canvasLayer[] = {0, 1, 1, 2};
        Calls expected;
        // Each batch reports the layer of its first canvas. A batch size of 2 gives (0, 3), (1, 3)
        // and the closing (3, 3); a size of 1 reports layer 1 twice, for its pixels and for its
        // mask.
        for (int first = 0; first < 4; first += batch)
            expected.emplace_back(canvasLayer[first], 3);
        expected.emplace_back(3, 3);
        Calls calls;
        QVERIFY(doc.layers->resampleCanvas(32, 32, 1, recorder(calls)));
        QCOMPARE(calls, expected);
        QCOMPARE(doc.layers->width, 32);
        QCOMPARE(second->pixels->width(), 32);
        QCOMPARE(second->pixels->tileCount(), size_t(0)); // an empty layer stays empty
        QCOMPARE(second->mask->width(), 32);
        QCOMPARE(doc.layers->layerAt(0)->pixels->width(), 32);
    }

    // The canvases of a batch are resampled side by side: each must come back as its own
    // picture scaled, byte for byte, whether it is a layer, a mask or empty, in the first batch
    // or a later one.
    void everyCanvasGetsItsOwnResample_data() {
        QTest::addColumn<int>("moreLayers");
        QTest::newRow("one batch") << 0;
        // A batch is never larger than the thread count, so this many layers on top of the first
        // four forces at least a second batch.
        QTest::newRow("several batches") << parallel::hardwareThreads();
    }

    void everyCanvasGetsItsOwnResample() {
        QFETCH(int, moreLayers);
        ScopedRam ram(16384);
        Document doc(200, 120, 32, kRgba8, CanvasShape::Rectangle);
        paintNoise(*doc.layers->layerAt(0)->pixels, 11);
        doc.layers->addLayer("Empty");
        const LayerPtr masked = doc.layers->addLayer("Masked");
        paintNoise(*masked->pixels, 12);
        masked->ensureMask();
        paintMaskRamp(*masked->mask, 0, 200);
        paintNoise(*doc.layers->addLayer("Top")->pixels, 13);
        for (int i = 0; i < moreLayers; ++i)
            paintNoise(*doc.layers->addLayer("")->pixels, uint32_t(20 + i));
        // The expected images are made before the resample, which replaces the pixels. The canvas
        // pointers are read again afterwards, so the resample has to change the canvases in place.
        std::vector<TiledCanvas*> canvases;
        std::vector<QImage> expected;
        for (const LayerPtr& layer : doc.layers->layers) {
            for (TiledCanvas* canvas : {layer->pixels.get(), layer->mask.get()}) {
                if (!canvas)
                    continue;
                canvases.push_back(canvas);
                // The width shrinks from 200 to 130 and the height grows from 120 to 310, so both
                // directions are covered and swapped axes would show. A null image marks a canvas
                // that has no tiles.
                expected.push_back(canvas->tileCount() > 0 ? imageresize::scaledImage(canvas->toImage(), 130, 310, 1)
                                                           : QImage());
            }
        }
        // An empty progress function is allowed and means that nobody is asked.
        QVERIFY(doc.layers->resampleCanvas(130, 310, 1, {}));
        for (size_t i = 0; i < canvases.size(); ++i) {
            QCOMPARE(canvases[i]->width(), 130);
            QCOMPARE(canvases[i]->height(), 310);
            if (expected[i].isNull())
                QCOMPARE(canvases[i]->tileCount(), size_t(0));
            else
                QCOMPARE(canvases[i]->toImage(), expected[i].convertToFormat(QImage::Format_RGBA8888));
        }
    }

    void cancelLeavesTheSameTileObjects() {
        // More layers than one batch holds, so the second question comes after a batch was done.
        const int layers = parallel::hardwareThreads() + 2;
        Document doc(80, 48, 32, kRgba8, CanvasShape::Rectangle);
        paintNoise(*doc.layers->layerAt(0)->pixels, 1);
        for (int i = 1; i < layers; ++i)
            paintNoise(*doc.layers->addLayer("")->pixels, uint32_t(i));
        // The copied maps share ownership of the tiles. That keeps the old tiles alive, so a new
        // tile cannot turn up at an old address and pass the pointer comparison below.
        std::vector<TiledCanvas::TileMap> maps;
        std::vector<QImage> images;
        for (const LayerPtr& layer : doc.layers->layers) {
            maps.push_back(layer->pixels->tiles());
            images.push_back(layer->pixels->toImage());
            // Empties the log, so that its size at the end counts only what the cancelled resample
            // added.
            layer->pixels->trimChangeLog();
        }
        Calls calls;
        // The first call lets one batch run and the second answers false, so finished canvases
        // have to be rolled back as well as the untouched ones left alone.
        QVERIFY(!doc.layers->resampleCanvas(160, 96, 1, recorder(calls, 2)));
        QCOMPARE(calls.size(), size_t(2));
        QVERIFY(calls[1].first > 0); // a batch had been resampled
        QCOMPARE(doc.layers->width, 80);
        for (size_t i = 0; i < doc.layers->layers.size(); ++i) {
            const TiledCanvas& canvas = *doc.layers->layers[i]->pixels;
            QCOMPARE(canvas.width(), 80);
            QCOMPARE(canvas.height(), 48);
            QCOMPARE(canvas.tileCount(), maps[i].size());
            for (const auto& [key, tile] : maps[i])
                QCOMPARE(canvas.findTile(key.tx, key.ty).get(), tile.get());
            QCOMPARE(canvas.toImage(), images[i]);
        }
        // Every restored tile is listed for the consumers to read again.
        const TiledCanvas& first = *doc.layers->layers[0]->pixels;
        QCOMPARE(first.changeLogSize(), first.tileCount());
    }

    // Refusing at the first question must leave no trace: no undo step, no modified flag and no
    // count in the statistics.
    void cancelledResizeImageRecordsNothing() {
        Document doc(40, 40, 32, kRgba8, CanvasShape::Rectangle);
        paintNoise(*doc.layers->layerAt(0)->pixels, 4);
        const QImage before = doc.layers->layerAt(0)->pixels->toImage();
        QVERIFY(!doc.resizeImage(80, 80, 1, [](int, int) { return false; }));
        QCOMPARE(doc.history->undoCount(), 0);
        QCOMPARE(doc.width(), 40);
        QCOMPARE(doc.layers->layerAt(0)->pixels->toImage(), before);
        QVERIFY(!doc.modified);
        QCOMPARE(doc.stats.documentResizes, uint64_t(0));
    }

    void modesKeepOrBlendEdges_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("nearest") << 0;
        QTest::newRow("smooth") << 1;
    }

    void modesKeepOrBlendEdges() {
        QFETCH(int, mode);
        Document doc(8, 8, 32, kRgba8, CanvasShape::Rectangle);
        TiledCanvas& pixels = *doc.layers->layerAt(0)->pixels;
        // Only pure black and white go in, so a grey value in the result can come from nothing but
        // blending.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                setPacked(pixels, x, y, (x + y) % 2 ? packed(255, 255, 255, 255) : packed(0, 0, 0, 255));
        QVERIFY(doc.resizeImage(16, 16, mode));
        bool intermediate = false;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const uint32_t p = pixelOf(pixels, x, y);
                const uint32_t r = p & 0xffu;
                if (r != 0 && r != 255)
                    intermediate = true;
                // Nearest turns each source pixel into a 2 x 2 block. Target (3, 0) reads source
                // (1, 0), whose sum is odd, so it is white.
                if (mode == 0)
                    QCOMPARE(p, ((x / 2 + y / 2) % 2) ? packed(255, 255, 255, 255) : packed(0, 0, 0, 255));
            }
        }
        // Nearest must yield no grey at all; smooth must yield some, or it would not be smoothing.
        QCOMPARE(intermediate, mode != 0);
    }

    void undoPutsTheOldLayersBack() {
        Document doc(50, 30, 16, kRgba8, CanvasShape::Round);
        paintNoise(*doc.layers->layerAt(0)->pixels, 8);
        // The same layer pointer is read after the resize and after the undo, so both have to work
        // on the existing layer object and not put another in its place.
        const LayerPtr top = doc.layers->addLayer("Top");
        top->ensureMask();
        paintMaskRamp(*top->mask, 0, 50);
        doc.selection->fillRect(10, 10, 20, 10, 255);
        const std::vector<uint8_t> selectionBefore = doc.selection->mask();
        const QImage pixelsBefore = doc.layers->layerAt(0)->pixels->toImage();
        const QImage maskBefore = top->mask->toImage();

        QVERIFY(doc.resizeImage(100, 60, 1));
        QCOMPARE(doc.width(), 100);
        QCOMPARE(doc.selection->width(), 100);
        QVERIFY(doc.selection->hasShapeClip());
        QCOMPARE(top->mask->width(), 100);
        const HistoryEntry* step = doc.history->undoTop();
        QCOMPARE(step->label, std::string("Image Size"));
        QVERIFY(step->resample);
        QCOMPARE(step->savedLayers.size(), size_t(2));
        // Adds up the tiles of pixels and masks alike, as the memory the step is charged for has
        // to cover both.
        uint64_t expectedBytes = 0;
        for (const LayerPtr& saved : step->savedLayers) {
            saved->pixels->forEachTile(
                [&](const std::shared_ptr<Tile>& t) { expectedBytes += uint64_t(t->byteSize()); });
            if (saved->mask)
                saved->mask->forEachTile(
                    [&](const std::shared_ptr<Tile>& t) { expectedBytes += uint64_t(t->byteSize()); });
        }
        QCOMPARE(step->savedBytes, expectedBytes);
        QCOMPARE(doc.stats.documentResizes, uint64_t(1));

        QVERIFY(doc.undoResizeStep());
        QCOMPARE(doc.width(), 50);
        QCOMPARE(doc.layers->layerAt(0)->pixels->toImage(), pixelsBefore);
        QCOMPARE(top->mask->toImage(), maskBefore);
        QCOMPARE(doc.selection->width(), 50);
        // The round clip went in once more when the bytes came back; inside it they are as before.
        QCOMPARE(doc.selection->at(25, 15), selectionBefore[15 * 50 + 25]);
        QCOMPARE(doc.selection->at(10, 10), selectionBefore[10 * 50 + 10]);

        Calls calls;
        // Redo takes a progress callback because it resamples again; the last call reports both
        // layers as done.
        QVERIFY(doc.redoResizeStep(recorder(calls)));
        QCOMPARE(doc.width(), 100);
        QVERIFY(!calls.empty());
        QCOMPARE(calls.back(), (std::pair<int, int>{2, 2}));
        QCOMPARE(doc.history->undoCount(), 1);
        // A cancelled redo leaves the step on the redo list.
        QVERIFY(doc.undoResizeStep());
        // The width stays at 50, so the refused redo has changed nothing and can be tried again.
        QVERIFY(!doc.redoResizeStep([](int, int) { return false; }));
        QCOMPARE(doc.width(), 50);
        QCOMPARE(doc.history->redoCount(), 1);
    }

    void undoDropsAStepThatNoLongerFits() {
        Document doc(20, 20, 16, kRgba8, CanvasShape::Rectangle);
        QVERIFY(doc.resizeImage(40, 40, 0));
        // The step saved one layer and the document now has two, so the saved layers can no longer
        // be matched. Undo has to refuse and drop the step, or it would block the older ones.
        doc.layers->addLayer("Later");
        // Has to be set before the call that warns. Qt Test also fails the test if the message
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, "undo: dropping a resize step that no longer applies");
        QVERIFY(!doc.undoResizeStep());
        QCOMPARE(doc.history->undoCount(), 0);
        QCOMPARE(doc.width(), 40);
    }

    // The cases build on one another: each starts from the canvas and the heat map that the one
    // before left behind, so their order matters.
    void sideData() {
        Document doc(40, 40, 16, kRgba8, CanvasShape::Rectangle);
        // Not in quick mask: the canvas goes.
        doc.quickMaskCanvas = std::make_unique<TiledCanvas>(40, 40, 16, kRgba8);
        doc.resizeSideData(80, 80, 1);
        QVERIFY(!doc.quickMaskCanvas);
        // In quick mask with nothing in it: reset to the new size.
        doc.enterQuickMask();
        doc.resizeSideData(20, 20, 1);
        QVERIFY(doc.quickMaskCanvas);
        QCOMPARE(doc.quickMaskCanvas->width(), 20);
        QCOMPARE(doc.quickMaskCanvas->tileCount(), size_t(0));
        // With coverage: scaled.
        setPacked(*doc.quickMaskCanvas, 0, 0, packed(255, 255, 255, 255));
        doc.resizeSideData(40, 40, 0);
        // Going from 20 to 40 with nearest spreads pixel (0, 0) over a 2 x 2 block, and (1, 1) is
        // its far corner.
        QCOMPARE(pixelOf(*doc.quickMaskCanvas, 1, 1), packed(255, 255, 255, 255));
        QCOMPARE(doc.quickMaskCanvas->width(), 40);
        // A heat map never reset is reset to the new size rather than rescaled.
        doc.heatMap = HeatMap{};
        doc.resizeSideData(30, 10, 1);
        QCOMPARE(doc.heatMap.width, 30);
        QCOMPARE(doc.heatMap.height, 10);
        // A painted heat map follows the scaling.
        doc.heatMap.cells[0] = 1.0f;
        doc.resizeSideData(60, 20, 1);
        QCOMPARE(doc.heatMap.width, 60);
        QVERIFY(doc.heatMap.cellAt(0, 0) > 0.0f);
        // The test wrote a cell and never the flag, so the flag has to be right after scaling
        // without help from the caller.
        QVERIFY(doc.heatMap.painted);
    }
};

QTEST_GUILESS_MAIN(TestImageResize)
#include "test_image_resize.moc"
