/*
 * Checks what a Document promises to the code around it: its state when new, which canvas is being
 * edited, how colours are sampled, how quick mask and selection turn into each other, and which
 * actions leave a history step. Undo is tested in two ways. Some cases look at the history
 * directly, while others send commands through an UndoController, which reaches the document
 * through OneDocumentWindow and reports back by its refresh callbacks. The window only counts and
 * stores those calls. It refers to the document without owning it, so the document is declared
 * first in each test and outlives it.
 */
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/undo_controller.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"

#include "document_test_util.h"

#include <QtTest>

#include <functional>
#include <thread>

using namespace vesk;
using namespace vesk::test;

namespace {

constexpr uint8_t kRgba8 = uint8_t(TileFormat::Rgba8);

// The least a window needs for the undo commands to drive one document.
class OneDocumentWindow : public UndoWindow {
public:
    explicit OneDocumentWindow(Document& doc) : doc_(doc) {}
    // The controller works on the document's undo target, not on the Document itself.
    UndoDocument* currentDocument() override { return &doc_.undoTarget(); }
    void refreshWholeCanvas() override { ++wholeCanvasRefreshes; }
    void refreshAfterCanvasChange(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight,
                                  bool resampled) override {
        // The entries stay in the order of the calls, so a test can tell one step from the next.
        canvasChanges.push_back({oldWidth, oldHeight, newWidth, newHeight, resampled});
    }
    bool runWithProgress(const QString& title, const QString& label,
                         const std::function<bool(const ProgressReporter&)>& task) override {
        progressTitles << title + QStringLiteral(" / ") + label;
        // Runs the task at once on the calling thread and hands on its result. The reporter's
        // answer means "go on", and it reads cancelProgress at each call, so a test can switch
        // cancelling on and off between commands.
        return task([this](int, int) { return !cancelProgress; });
    }
    int wholeCanvasRefreshes = 0;
    std::vector<UndoDocument::CanvasChange> canvasChanges;
    QStringList progressTitles;
    bool cancelProgress = false;

private:
    Document& doc_;
};

} // namespace

class TestDocument : public QObject {
    Q_OBJECT

private slots:
    // Callers may rely on these values right after construction: one transparent layer, white
    // paper held as a colour, no selection, nothing to undo and nothing modified.
    void newDocumentInvariants() {
        Document doc(1000, 800, 256, kRgba8, CanvasShape::Rectangle);
        QCOMPARE(doc.layers->count(), 1);
        QCOMPARE(doc.layers->activeIndex, 0);
        const LayerPtr background = doc.layers->layerAt(0);
        QCOMPARE(background->name, std::string("Background"));
        QCOMPARE(background->pixels->tileCount(), size_t(0)); // transparent: the paper is not pixels
        QVERIFY(background->pageable);
        QVERIFY(doc.layers->tilePaging);
        QCOMPARE(doc.backgroundColour, (Colour{1.0f, 1.0f, 1.0f, 1.0f}));
        QVERIFY(!doc.hasSelection());
        QCOMPARE(doc.selection->width(), 1000);
        QCOMPARE(doc.selection->height(), 800);
        QVERIFY(!doc.selection->hasShapeClip());
        QVERIFY(!doc.modified);
        QVERIFY(doc.filePath.isEmpty());
        QVERIFY(!doc.quickMaskCanvas);
        QVERIFY(!doc.quickMaskActive);
        QVERIFY(!doc.lastStroke.valid);
        QVERIFY(!doc.recording.has_value());
        // The cast comes before the shift, so the product 536870912 is worked out in 64 bits.
        QCOMPARE(doc.history->budget(), uint64_t(512) << 20);
        QCOMPARE(doc.history->undoCount(), 0);
        QCOMPARE(doc.tileSize, 256);
        // The timer has to be valid from the start, so that unsaved time can be measured before
        // there has been any save.
        QVERIFY(doc.unsavedTimer.isValid());
        QCOMPARE(doc.heatMap.width, 1000);
        QCOMPARE(doc.heatMap.height, 800);
        for (const ViewBookmark& b : doc.viewBookmarks) {
            QVERIFY(!b.set);
            QCOMPARE(b, (ViewBookmark{0.5f, 0.5f, 1.0f, 0.0f, false, false}));
        }
        // Target 0 is the index of the active layer without the mask bit, which means the layer's
        // pixels.
        QCOMPARE(doc.editTargetId(), 0);
        QCOMPARE(doc.editTargetCanvas(), background->pixels.get());
        // With no selection the bounds are the whole canvas, not an empty rectangle, so an action
        // limited to these bounds works on everything.
        QCOMPARE(doc.selectionBounds(), (Rect{0, 0, 1000, 800}));
    }

    void selectAllFollowsTheCanvasShape_data() {
        QTest::addColumn<int>("shape");
        QTest::newRow("rectangle") << int(CanvasShape::Rectangle);
        QTest::newRow("round") << int(CanvasShape::Round);
    }

    void selectAllFollowsTheCanvasShape() {
        QFETCH(int, shape);
        Document doc(40, 30, 16, kRgba8, CanvasShape(shape));
        doc.selection->selectAll();
        const bool round = shape == int(CanvasShape::Round);
        // Selecting everything on a round canvas brings in a clip, which keeps the corners at 0
        // while the middle is fully selected.
        QCOMPARE(doc.selection->hasShapeClip(), round);
        QCOMPARE(doc.selection->at(0, 0), uint8_t(round ? 0 : 255));
        QCOMPARE(doc.selection->at(39, 29), uint8_t(round ? 0 : 255));
        QCOMPARE(doc.selection->at(20, 15), uint8_t(255));
    }

    void quickMaskCoverageCreatesOnlyTilesWithCoverage() {
        Document doc(100, 70, 32, kRgba8, CanvasShape::Rectangle);
        doc.quickMaskCanvas = std::make_unique<TiledCanvas>(100, 70, 32, kRgba8);
        std::vector<uint8_t> coverage(100 * 70, 0);
        std::vector<TileKey> touched;
        // Coverage of zeros everywhere must not create tiles, or an empty quick mask would take up
        // memory for the whole canvas.
        doc.setQuickMaskCoverage(coverage, &touched);
        QCOMPARE(doc.quickMaskCanvas->tileCount(), size_t(0));
        QVERIFY(touched.empty());

        // 70 / 32 = 2 and 40 / 32 = 1. That tile spans x 64..95 and y 32..63, which are the
        // corners checked below.
        coverage[size_t(40) * 100 + 70] = 200; // tile (2, 1)
        doc.setQuickMaskCoverage(coverage, &touched);
        QCOMPARE(doc.quickMaskCanvas->tileCount(), size_t(1));
        QCOMPARE(touched.size(), size_t(1));
        QCOMPARE(touched[0], (TileKey{2, 1}));
        // Every pixel of that tile inside the canvas was written as opaque grey.
        QCOMPARE(pixelOf(*doc.quickMaskCanvas, 70, 40), packed(200, 200, 200, 255));
        // Zero coverage in a tile that was created is opaque black. In a tile that was not created
        // the pixel reads as 0, yet the snapshot gives coverage 0 for both.
        QCOMPARE(pixelOf(*doc.quickMaskCanvas, 64, 32), packed(0, 0, 0, 255));
        QCOMPARE(pixelOf(*doc.quickMaskCanvas, 95, 63), packed(0, 0, 0, 255));
        QCOMPARE(pixelOf(*doc.quickMaskCanvas, 96, 63), 0u); // the next tile was not created
        QCOMPARE(doc.snapshotQuickMaskCoverage(), coverage);

        // A wrong length does nothing.
        doc.setQuickMaskCoverage(std::vector<uint8_t>(10, 255), &touched);
        // The canvas needs 100 * 70 = 7000 values, so a vector of 10 is refused and the earlier
        // coverage stays.
        QCOMPARE(doc.snapshotQuickMaskCoverage(), coverage);
    }

    void quickMaskCoverageWithinARect() {
        Document doc(100, 70, 32, kRgba8, CanvasShape::Rectangle);
        doc.quickMaskCanvas = std::make_unique<TiledCanvas>(100, 70, 32, kRgba8);
        std::vector<uint8_t> coverage(100 * 70, 255);
        std::vector<TileKey> touched;
        // The rectangle covers x 33..42 and y 0..9, which lies wholly in tile (1, 0) with its
        // columns 32..63. The other tiles stay out although the coverage is 255 all over.
        doc.setQuickMaskCoverage(coverage, &touched, Rect{33, 0, 10, 10});
        QCOMPARE(touched, (std::vector<TileKey>{{1, 0}}));
        doc.setQuickMaskCoverage(coverage, &touched, Rect{200, 0, 10, 10}); // outside: nothing
        // The list still has its entry from the call before: a rectangle outside the canvas adds
        // nothing and does not clear it.
        QCOMPARE(touched.size(), size_t(1));
    }

    // The lock protects the alpha of the layer's pixels. While a mask is the edit target it must
    // not apply, so activeLayerAlphaLocked answers for the current target and not just for the
    // layer's flag.
    void alphaLockGivesWayToMasks() {
        Document doc(64, 64, 32, kRgba8, CanvasShape::Rectangle);
        const LayerPtr layer = doc.layers->activeLayer();
        layer->alphaLock = true;
        QVERIFY(doc.activeLayerAlphaLocked());
        QVERIFY(!doc.targetIsMask());
        // Creating the mask also makes it the edit target, which is why no call to
        // setEditMask(true) is needed.
        layer->ensureMask();
        QVERIFY(layer->editMask);
        QVERIFY(!doc.activeLayerAlphaLocked());
        QVERIFY(doc.targetIsMask());
        // The code is the layer index with the mask bit added, so one number names both the layer
        // and which of its canvases is meant.
        QCOMPARE(doc.editTargetId(), 0 | kEditTargetMaskBit);
        QCOMPARE(doc.editTargetCanvas(), layer->mask.get());
        layer->setEditMask(false);
        // The layer's own flag was never cleared, so the lock is back as soon as the pixels are
        // the target again.
        QVERIFY(doc.activeLayerAlphaLocked());
        // The quick mask goes before both canvases of the active layer: while it is on, the target
        // and the lock no longer depend on the layer.
        doc.enterQuickMask();
        QVERIFY(!doc.activeLayerAlphaLocked());
        QVERIFY(doc.targetIsMask());
        QCOMPARE(doc.editTargetId(), kEditTargetQuickMask);
        QCOMPARE(doc.editTargetCanvas(), doc.quickMaskCanvas.get());
        QCOMPARE(doc.stats.quickMasksMade, uint64_t(1));
    }

    // The eyedropper's colour and the pickup's: the edit target or the whole stack, over white
    // or transparent, with a buffered stroke in flight laid over at its opacity.
    void sampleColourSeesTheStrokeInFlight() {
        Document doc(64, 64, 64, 0, CanvasShape::Rectangle);
        doc.layers->layerAt(0)->pixels->setPixel(5, 5, Colour{1, 0, 0, 0.5f});
        doc.layers->addLayer("top");
        doc.layers->layerAt(1)->pixels->setPixel(5, 5, Colour{0, 0, 1, 0.5f});
        // Makes the lower, red layer the edit target again, so that sampling the target and
        // sampling the stack give different colours.
        doc.layers->activeIndex = 0;
        // The tolerance leaves room for the rounding of stored colours.
        auto near = [](Colour a, Colour b) {
            return std::fabs(a.r - b.r) < 0.01f && std::fabs(a.g - b.g) < 0.01f &&
                   std::fabs(a.b - b.b) < 0.01f && std::fabs(a.a - b.a) < 0.01f;
        };
        // The third argument chooses the whole stack over the edit target, the fourth lays the
        // result over white. Here the red comes back with its own alpha.
        QVERIFY(near(doc.sampleColour(5, 5, false, false), Colour{1, 0, 0, 0.5f}));
        // Half red over white: red 1, green and blue 0.5 from the paper, alpha 1.
        QVERIFY(near(doc.sampleColour(5, 5, false, true), Colour{1, 0.5f, 0.5f, 1}));
        // Blue at 0.5 over red at 0.5: alpha 0.75, two thirds blue.
        QVERIFY(near(doc.sampleColour(5, 5, true, false), Colour{1.0f / 3, 0, 2.0f / 3, 0.75f}));
        // The same mix over white adds 0.25 of white to each channel: red 0.25 + 0.25, green 0 +
        // 0.25, blue 0.5 + 0.25.
        QVERIFY(near(doc.sampleColour(5, 5, true, true), Colour{0.5f, 0.25f, 0.75f, 1}));
        // Points outside the canvas give alpha 0 even when white is asked for, so a caller can
        // tell them from white paper. Row 64 is the first one past the bottom.
        QCOMPARE(doc.sampleColour(-1, 5, true, true).a, 0.0f);
        QCOMPARE(doc.sampleColour(5, 64, false, true).a, 0.0f);

        doc.strokeBuffer = std::make_unique<Layer>("__stroke__", 64, 64, 64, 0);
        doc.strokeBuffer->pixels->setPixel(5, 5, Colour{0, 1, 0, 1});
        doc.commitOpacity = 0.5f;
        doc.buffered = true;
        // Opaque green at stroke opacity 0.5 over red at 0.5: alpha is 0.5 + 0.5 * 0.5 = 0.75, of
        // which green makes up 0.5 / 0.75 = 2/3 and red the remaining third.
        QVERIFY(near(doc.sampleColour(5, 5, false, false), Colour{1.0f / 3, 2.0f / 3, 0, 0.75f}));
        QVERIFY(near(doc.sampleColour(6, 5, false, false), Colour{0, 0, 0, 0})); // no paint there
        doc.bufferErase = true; // an eraser takes away what it covers
        // The eraser leaves the colour alone and scales alpha by 1 - 0.5, so 0.5 becomes 0.25.
        QVERIFY(near(doc.sampleColour(5, 5, false, false), Colour{1, 0, 0, 0.25f}));
        // The buffer still exists and still holds paint. The flag alone decides whether it counts,
        // so the layer reads as it did at first.
        doc.buffered = false;
        QVERIFY(near(doc.sampleColour(5, 5, false, false), Colour{1, 0, 0, 0.5f}));
    }

    void editTargetCodesResolve() {
        Document doc(64, 64, 32, kRgba8, CanvasShape::Rectangle);
        const LayerPtr top = doc.layers->addLayer("Top");
        top->ensureMask();
        // A plain code is a layer index. Codes that lead to no canvas resolve to null, so callers
        // have to check the result: a mask the layer lacks, index 2 with only two layers, or a
        // negative index.
        QCOMPARE(doc.editTarget(1), top->pixels.get());
        QCOMPARE(doc.editTarget(1 | kEditTargetMaskBit), top->mask.get());
        QCOMPARE(doc.editTarget(0 | kEditTargetMaskBit), nullptr); // no mask there
        QCOMPARE(doc.editTarget(2), nullptr);
        QCOMPARE(doc.editTarget(-1), nullptr);
        QCOMPARE(doc.editTarget(kEditTargetQuickMask), nullptr); // never entered
        doc.enterQuickMask();
        QCOMPARE(doc.editTarget(kEditTargetQuickMask), doc.quickMaskCanvas.get());
    }

    void quickMaskToSelection() {
        Document doc(50, 40, 16, kRgba8, CanvasShape::Rectangle);
        // Without a quick mask canvas the result is an empty selection that already has the
        // document's size.
        Selection none = doc.quickMaskToSelection();
        QCOMPARE(none.width(), 50);
        QCOMPARE(none.height(), 40);
        QVERIFY(none.isEmpty());

        // Coverage 180 is neither empty nor full, so a conversion that only knew selected and
        // unselected would be noticed.
        doc.selection->fillRect(5, 6, 10, 4, 180);
        doc.enterQuickMask();
        // Entering moves the selection into the quick mask and leaves the selection itself empty.
        QVERIFY(doc.selection->isEmpty());
        Selection back = doc.quickMaskToSelection();
        QCOMPARE(back.at(5, 6), uint8_t(180));
        // The filled area is x 5..14 and y 6..9, so (14, 9) is its last pixel and x 15 the first
        // one outside.
        QCOMPARE(back.at(14, 9), uint8_t(180));
        QCOMPARE(back.at(15, 9), uint8_t(0));
        QVERIFY(back.isDirty());
        // The new selection reports the whole canvas as dirty, not just the filled area, so a
        // redraw also clears what an earlier selection showed elsewhere.
        QCOMPARE(back.dirtyRect(), (Rect{0, 0, 50, 40}));
    }

    void foldUnsavedStatsTwiceIsOnce() {
        // The lifetime record is shared by the process and may already be high. Adding 12 to it
        // makes sure this document sets a new record in both places.
        const uint64_t lifetimeBefore = StatsStore::instance().aggregate.longestUnsavedStrokes;
        Document doc(10, 10, 16, kRgba8, CanvasShape::Rectangle);
        doc.unsavedStrokes = lifetimeBefore + 12;
        doc.foldUnsavedStats();
        const PaintStats once = doc.stats;
        QCOMPARE(once.longestUnsavedStrokes, lifetimeBefore + 12);
        QCOMPARE(StatsStore::instance().aggregate.longestUnsavedStrokes, lifetimeBefore + 12);
        doc.foldUnsavedStats();
        // Folding keeps the larger value and does not add up, so it can be repeated at any time
        // without harm.
        QCOMPARE(doc.stats.longestUnsavedStrokes, once.longestUnsavedStrokes);
        // The clock may have moved on between the two folds, so the time can only be checked as
        // not having become shorter.
        QVERIFY(doc.stats.longestUnsavedMs >= once.longestUnsavedMs);
        // A shorter stretch later does not lower the record.
        doc.unsavedStrokes = 1;
        doc.foldUnsavedStats();
        QCOMPARE(doc.stats.longestUnsavedStrokes, lifetimeBefore + 12);
    }

    void resetSaveTarget() {
        Document doc(10, 10, 16, kRgba8, CanvasShape::Rectangle);
        doc.textureUuid = "abc";
        doc.textureName = "Canvas grain";
        doc.textureColour = false;
        // Clears the texture fields too. textureColour goes back to true, its default, and not to
        // false.
        doc.resetSaveTarget();
        QVERIFY(doc.textureUuid.isEmpty());
        QVERIFY(doc.textureName.isEmpty());
        QVERIFY(doc.textureColour);
    }

    void commitSelectionChangeRecordsRealChangesOnly() {
        Document doc(30, 20, 16, kRgba8, CanvasShape::Rectangle);
        const uint64_t lifetimeBefore = StatsStore::instance().aggregate.selectionsMade;
        // The copy has to be taken before the selection changes, because commitSelectionChange
        // compares it with the current state to see whether there is anything to record.
        std::vector<uint8_t> before = doc.selectionMaskCopy();
        doc.commitSelectionChange("Select All", before); // nothing changed
        QCOMPARE(doc.history->undoCount(), 0);
        QCOMPARE(doc.stats.selectionsMade, uint64_t(0));

        doc.selection->selectAll();
        // The same copy now differs from the selection, so this call adds one step and raises both
        // the document's counter and the lifetime one.
        doc.commitSelectionChange("Select All", before);
        QCOMPARE(doc.history->undoCount(), 1);
        QCOMPARE(doc.history->undoTop()->label, std::string("Select All"));
        QCOMPARE(doc.history->undoTop()->kind, HistoryEntryKind::Selection);
        QCOMPARE(doc.stats.selectionsMade, uint64_t(1));
        QCOMPARE(StatsStore::instance().aggregate.selectionsMade, lifetimeBefore + 1);
        doc.commitSelectionChange("Deselect", {}); // no copy: nothing
        QCOMPARE(doc.history->undoCount(), 1);
    }

    void magicWandSelectsTheClickedColour() {
        Document doc(40, 20, 16, kRgba8, CanvasShape::Rectangle);
        TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
        // The left half is red and the right half stays unpainted, so the selection has to end at
        // x 20.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                setPacked(pixels, x, y, packed(255, 0, 0, 255));
        QVERIFY(doc.magicWandSelect(3.5f, 4.0f, 0, 1, true, false, SelectionMode::Replace));
        QCOMPARE(doc.selection->at(10, 10), uint8_t(255));
        QCOMPARE(doc.selection->at(30, 10), uint8_t(0));
        // x 45 is past the width of 40, so the click hits no pixel and the call returns false.
        QVERIFY(!doc.magicWandSelect(45.0f, 4.0f, 32, 32, true, false, SelectionMode::Replace));
    }

    void undoCommandsDriveTheFlipStep() {
        Document doc(64, 32, 16, kRgba8, CanvasShape::Rectangle);
        TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
        setPacked(pixels, 1, 2, packed(10, 20, 30, 255));
        // x' = 63 - 1 = 62, and the row stays at 2.
        doc.recordCanvasFlip(true, "Flip Canvas Horizontal");
        QCOMPARE(pixelOf(pixels, 62, 2), packed(10, 20, 30, 255));
        QCOMPARE(doc.history->undoTop()->kind, HistoryEntryKind::CanvasFlip);
        // Cleared so that the check further down shows that the undo itself marks the document as
        // modified.
        doc.modified = false;

        OneDocumentWindow window(doc);
        UndoController undo(window);
        undo.onUndo();
        QCOMPARE(pixelOf(pixels, 1, 2), packed(10, 20, 30, 255));
        // The pixel must be gone from its mirrored place, or the undo would have copied it and not
        // moved it.
        QCOMPARE(pixelOf(pixels, 62, 2), 0u);
        QCOMPARE(doc.history->redoCount(), 1);
        QVERIFY(doc.modified);
        // A flip does not change the size, so the window is asked to refresh the whole canvas
        // once.
        QCOMPARE(window.wholeCanvasRefreshes, 1);
        QCOMPARE(doc.stats.undos, uint64_t(1));
        undo.onRedo();
        QCOMPARE(pixelOf(pixels, 62, 2), packed(10, 20, 30, 255));
        QCOMPARE(doc.history->undoCount(), 1);
        QCOMPARE(doc.stats.redos, uint64_t(1));
    }

    void undoCommandsDriveResizeSteps() {
        Document doc(200, 100, 64, kRgba8, CanvasShape::Rectangle);
        TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
        // This pixel lies outside the canvas after the first resize. It can return only if the cut
        // tiles survive both steps below and their undo.
        setPacked(pixels, 190, 90, packed(1, 2, 3, 255));
        doc.applyCanvasResize(100, 50, 0, 0, CanvasShape::Rectangle, "Canvas Size");
        // Scales to half the size as a second, separate step on top of the shrink.
        QVERIFY(doc.resizeImage(50, 25, 0));
        QCOMPARE(doc.history->undoCount(), 2);

        OneDocumentWindow window(doc);
        UndoController undo(window);
        undo.onUndo(); // image size
        QCOMPARE(doc.width(), 100);
        undo.onUndo(); // canvas size: the cut pixel is back
        QCOMPARE(doc.width(), 200);
        // The reference was taken before both resizes, so resizing and undoing have to keep the
        // same canvas object in the layer.
        QCOMPARE(pixelOf(pixels, 190, 90), packed(1, 2, 3, 255));
        QCOMPARE(doc.history->redoCount(), 2);
        QCOMPARE(window.canvasChanges.size(), size_t(2));
        // The newest step was undone first, so entry 0 is the image size going from 50 back to 100
        // and entry 1 the canvas size going back to 200. The last field tells scaled pixels from
        // moved ones.
        QCOMPARE(window.canvasChanges[0].oldWidth, 50);
        QCOMPARE(window.canvasChanges[0].newWidth, 100);
        QVERIFY(window.canvasChanges[0].resampled);
        QCOMPARE(window.canvasChanges[1].newWidth, 200);
        QVERIFY(!window.canvasChanges[1].resampled);

        undo.onRedo(); // canvas size
        QCOMPARE(doc.width(), 100);
        window.cancelProgress = true;
        undo.onRedo(); // image size, cancelled: stays to redo
        // A cancelled redo leaves the document at its old size and the step on the redo side, so
        // it can be tried again, as happens next.
        QCOMPARE(doc.width(), 100);
        QCOMPARE(doc.history->redoCount(), 1);
        window.cancelProgress = false;
        undo.onRedo();
        QCOMPARE(doc.width(), 50);
        QCOMPARE(doc.history->redoCount(), 0);
        QCOMPARE(window.progressTitles.last(), QStringLiteral("Resize Image / Resampling layers..."));
    }

    // Image Size with its scaling pass on another thread, as the window runs it: every layer's
    // pixels and mask are those of a resample on the calling thread (nearest and smooth, down
    // and up); undo gives back the very bytes from before, and redo the result again.
    void imageSizeOnAWorkerMatchesTheInlineResample_data() {
        // Mode 1 is smooth and mode 0 nearest. None of the sizes is a whole fraction or multiple
        // of 150 by 100, so source and target pixels do not line up.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("newWidth");
        QTest::addColumn<int>("newHeight");
        QTest::newRow("smooth, smaller") << 1 << 91 << 47;
        QTest::newRow("smooth, larger") << 1 << 260 << 170;
        QTest::newRow("nearest, smaller") << 0 << 91 << 47;
    }
    void imageSizeOnAWorkerMatchesTheInlineResample() {
        QFETCH(int, mode);
        QFETCH(int, newWidth);
        QFETCH(int, newHeight);
        // Called twice to build two equal documents. There is nothing random in it, so a later
        // difference can only come from the resize.
        const auto painted = [] {
            auto doc = std::make_unique<Document>(150, 100, 32, kRgba8, CanvasShape::Rectangle);
            LayerStack& stack = *doc->layers;
            stack.addLayer("top");
            // Layer 0 has each pixel set. Layer 1 starts at x 17 and sets every second one, so its
            // resample also meets gaps. Alpha runs from 60 to 255, so partly transparent pixels
            // are mixed too.
            for (int i = 0; i < stack.count(); ++i) {
                Layer& layer = *stack.layerAt(i);
                for (int y = 0; y < 100; ++y)
                    for (int x = (i * 17) % 40; x < 150; x += 1 + i)
                        setPacked(*layer.pixels, x, y,
                                  packed(uint8_t(x * 3 + i), uint8_t(y * 2), uint8_t(x ^ y),
                                         uint8_t(60 + (x + y) % 196)));
            }
            Layer& top = *stack.layerAt(stack.count() - 1);
            top.addWhiteMask();
            for (int y = 10; y < 60; ++y)
                for (int x = 20; x < 90; ++x)
                    setPacked(*top.mask, x, y, packed(uint8_t(x * 2), uint8_t(x * 2), uint8_t(x * 2), 255));
            return doc;
        };
        // Two entries for each layer, pixels and then mask, with a null image when there is no
        // mask. The last entry is therefore the mask of the top layer.
        const auto pictures = [](const Document& doc) {
            std::vector<QImage> out;
            for (const LayerPtr& layer : doc.layers->layers) {
                out.push_back(layer->pixels->toImage());
                out.push_back(layer->mask ? layer->mask->toImage() : QImage());
            }
            return out;
        };
        auto inlineDoc = painted();
        auto workerDoc = painted();
        const std::vector<QImage> before = pictures(*workerDoc);
        // Without a runner the scaling happens on the calling thread, which gives the result to
        // compare with.
        QVERIFY(inlineDoc->resizeImage(newWidth, newHeight, mode));
        int passes = 0;
        QVERIFY(workerDoc->resizeImage(newWidth, newHeight, mode, {},
                                       [&passes](const std::function<void()>& pass) {
                                           // The runner may use any thread but must return only
                                           // when the pass has finished, because resizeImage goes
                                           // on to use its result. Hence the join before leaving.
                                           ++passes;
                                           std::thread worker(pass);
                                           worker.join();
                                       }));
        // How many passes there are is not fixed; this only makes sure the runner was used at all.
        QVERIFY(passes >= 1);
        const std::vector<QImage> result = pictures(*workerDoc);
        QCOMPARE(result, pictures(*inlineDoc));
        QCOMPARE(result[0].size(), QSize(newWidth, newHeight));
        QVERIFY(!result.back().isNull()); // the mask was resampled too

        OneDocumentWindow window(*workerDoc);
        UndoController undo(window);
        undo.onUndo();
        QCOMPARE(workerDoc->width(), 150);
        // Scaling 91 columns back up to 150 could not give these pixels, so undo has to restore
        // kept ones.
        QCOMPARE(pictures(*workerDoc), before);
        undo.onRedo();
        // Redo starts from the restored pixels and must arrive at the same bytes, although here it
        // runs through the window's progress call and not through the worker.
        QCOMPARE(pictures(*workerDoc), result);
    }

    void challengeModeBlocksUndo() {
        Document doc(16, 16, 16, kRgba8, CanvasShape::Rectangle);
        // The target is fetched once and kept, so its answers have to follow later changes to the
        // document's limits.
        DocumentUndo& target = doc.undoTarget();
        QVERIFY(!target.undoRedoBlocked());
        doc.limits.blockUndoRedo = true;
        QVERIFY(target.undoRedoBlocked());
        doc.limits.blockUndoRedo = false;
        doc.limits.limitTime = true;
        doc.limits.timeLimitSeconds = 60;
        // A limit of 60 seconds is set, but without a start time no time has been used up.
        QVERIFY(!target.timeLimitExhausted()); // not started
        // Set 61 seconds back on the challenge clock, one second past the limit, so the test need
        // not wait.
        doc.limits.timerStartMs = challengeClockMs() - 61000;
        QVERIFY(target.timeLimitExhausted());
        // blockUndoRedo is off here, so time running out is enough by itself to block undo and
        // redo.
        QVERIFY(target.undoRedoBlocked());
        // The time left stops at 0 and does not go to 60 - 61 = -1.
        QCOMPARE(doc.limits.secondsLeft(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDocument)
#include "test_document.moc"
