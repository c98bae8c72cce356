/*
 * Drives UndoController against fake documents and a fake window, and checks what it does to the
 * history, the pixels, the selection and the user interface. One document is a handful of canvases
 * looked up by target code, for tile steps, refusals and counters; the other has a real layer
 * stack and selection, for canvas and image resizing. The window answers the controller's
 * questions from flags the tests set and records each request in lists or counters. A typical test
 * changes the document, pushes the matching step, calls the controller's slots and compares
 * fingerprints with those taken earlier. Expected warnings are registered before the call that
 * prints them.
 */
#include "document/history/undo_controller.h"

#include "document/layers/layer.h"
#include "document/layers/layer_canvas_ops.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/history_test_helpers.h"

#include <QtTest>

#include <cmath>
#include <map>

using namespace vesk;
using namespace vesk::test;

namespace {

// A document of a few canvases addressed by edit-target code.
class FakeDocument : public UndoDocument {
public:
    History hist{1ull << 30};
    int notices = 0;
    void postChange(DocumentChanges) override { ++notices; }
    // Only canvas() adds entries here; editTarget just looks them up. Erasing a key is how a test
    // makes the target of a recorded step vanish.
    std::map<int32_t, std::unique_ptr<TiledCanvas>> canvases;
    bool blocked = false;
    bool timeUp = false;
    bool selectionShown = false;
    int32_t selectionX = 0;
    int32_t selectionY = 0;
    int flattened = 0;
    int modified = 0;
    uint64_t undos = 0;
    uint64_t redos = 0;
    // The longest run of undos reported so far. A shorter chain later on does not lower it.
    uint64_t longestChain = 0;
    int flips = 0;

    // With compression off a step's size follows from its tiles alone, which the megabyte figures
    // in the clear test depend on.
    FakeDocument() { hist.setCompressionEnabled(false); }

    TiledCanvas& canvas(int32_t code) {
        // Makes the canvas on first use, with 128 by 128 pixels in tiles of 64, so a target has
        // two by two tiles.
        auto& c = canvases[code];
        if (!c)
            c = std::make_unique<TiledCanvas>(128, 128, 64, kRgba8Format);
        return *c;
    }

    History& history() override { return hist; }
    TiledCanvas* editTarget(int32_t code) override {
        auto it = canvases.find(code);
        return it == canvases.end() ? nullptr : it->second.get();
    }
    void markModified() override { ++modified; }
    bool undoRedoBlocked() const override { return blocked; }
    bool timeLimitExhausted() const override { return timeUp; }
    bool hasSelection() const override { return selectionShown; }
    void translateSelection(int32_t dx, int32_t dy) override {
        selectionX += dx;
        selectionY += dy;
    }
    void flattenQuickMaskToSelection() override { ++flattened; }
    void countUndo(uint64_t chain) override {
        ++undos;
        longestChain = std::max(longestChain, chain);
    }
    void countRedo() override { ++redos; }
    bool applyFlipStep(bool undo) override {
        // The step is looked at on the list it would leave: the undo list for an undo, the redo
        // list otherwise. With an empty list or another kind of step nothing is moved and the
        // caller gets false.
        HistoryEntry* top = undo ? hist.undoTop() : hist.redoTop();
        if (!top || top->kind != HistoryEntryKind::CanvasFlip)
            return false;
        // The entry changes lists here, in the document, and no pixels are touched; the count
        // shows that the call arrived.
        hist.moveNewest(undo);
        ++flips;
        return true;
    }

    // One stroke over the given tiles of a target, pushed as a tile step.
    void stroke(int32_t target, const std::vector<TileKey>& keys, uint32_t seed, uint32_t group = 0,
                const std::string& label = "Brush Stroke") {
        TiledCanvas& c = canvas(target);
        // The tiles are captured before painting. Captured afterwards, the step would hold the new
        // pixels and undo would change nothing.
        HistoryEntryPtr e = captureStep(label, target, c, keys, group);
        // The seed varies with the tile, so the tiles of one stroke differ: with seed 10, tile (0,
        // 0) gets 10 and tile (1, 1) gets 14.
        for (const TileKey& k : keys)
            paintTile(c, k.tx, k.ty, seed + uint32_t(k.tx * 3 + k.ty));
        hist.push(std::move(e));
    }
};

// A document with real layers and a real selection, for the canvas-wide steps. Its canvas
// resize and resample stand in for the document's own: content moves by the offset with
// nothing cropped, and layers are scaled through images.
class CanvasDocument : public UndoDocument {
public:
    History hist{1ull << 30};
    int notices = 0;
    void postChange(DocumentChanges) override { ++notices; }
    LayerStack stack{200, 150, 64, kRgba8Format};
    std::unique_ptr<Selection> sel = std::make_unique<Selection>(200, 150);
    CanvasShape shape = CanvasShape::Rectangle;
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};
    int modified = 0;
    // Counts calls of resampleLayers, including cancelled ones, so tests can tell scaling from
    // putting saved layers back.
    int resamples = 0;
    int clipsApplied = 0;

    CanvasDocument() { stack.setTilePaging(true); }

    History& history() override { return hist; }
    TiledCanvas* editTarget(int32_t code) override {
        const int32_t index = code & ~kEditTargetMaskBit;
        // An index outside the stack gives null, and so does the mask of a layer without one.
        if (!stack.contains(index))
            return nullptr;
        Layer& layer = *stack.layers[size_t(index)];
        return (code & kEditTargetMaskBit) ? layer.mask.get() : layer.pixels.get();
    }
    void markModified() override { ++modified; }
    LayerStack* layerStack() override { return &stack; }
    Selection* selection() override { return sel.get(); }
    bool hasSelection() const override { return selectionHasPixels(sel.get()); }

    // A round canvas's clip with a soft edge some pixels wide; none on a rectangle.
    std::vector<uint8_t> roundClip() const {
        if (shape != CanvasShape::Round)
            return {};
        std::vector<uint8_t> clip(size_t(stack.width) * size_t(stack.height));
        const float rx = float(stack.width) / 2.0f, ry = float(stack.height) / 2.0f;
        for (int32_t i = 0; i < stack.height; ++i) {
            for (int32_t j = 0; j < stack.width; ++j) {
                // The pixel's centre is mapped so that the ellipse's edge lies at distance 1. On a
                // width of 200, column 100 gives (100.5 - 100) / 100 = 0.005.
                const float nx = (float(j) + 0.5f - rx) / rx, ny = (float(i) + 0.5f - ry) / ry;
                // Falls from full to nothing over the outer part of the ellipse. Where nx * nx +
                // ny * ny is 0.9 the result is 0.6, stored as 153; up to five sixths it is 255,
                // and from 1 outwards it is 0.
                const float d = std::clamp((1.0f - nx * nx - ny * ny) * 6.0f, 0.0f, 1.0f);
                clip[size_t(i) * size_t(stack.width) + size_t(j)] = uint8_t(std::lround(d * 255.0f));
            }
        }
        return clip;
    }
    void reapplySelectionClip() override {
        ++clipsApplied;
        // The clip is built from the stack's current size, so the stack and the selection must
        // both have their new size before this runs.
        sel->setShapeClip(roundClip());
    }

    static void resized(std::unique_ptr<TiledCanvas>& canvas, int32_t w, int32_t h, int32_t dx, int32_t dy) {
        // The content is shifted in the old canvas first, so the tiles can then be copied under
        // the same keys into a canvas of the new size.
        canvas->translate(dx, dy);
        auto next = std::make_unique<TiledCanvas>(w, h, canvas->tileSize(), canvas->format());
        next->setPageable(canvas->isPageable());
        copyTiles(*canvas, *next);
        // Replaces the canvas object and destroys the old one, so a raw pointer to a layer's
        // canvas taken before a resize must not be used after it.
        canvas = std::move(next);
    }
    void resizeCanvas(int32_t w, int32_t h, int32_t dx, int32_t dy, CanvasShape newShape) override {
        for (const LayerPtr& layer : stack.layers) {
            resized(layer->pixels, w, h, dx, dy);
            if (layer->mask)
                resized(layer->mask, w, h, dx, dy);
        }
        // Size and shape are updated before the clip is applied again below, because roundClip
        // reads both.
        stack.width = w;
        stack.height = h;
        shape = newShape;
        sel->resizeCanvas(w, h, dx, dy);
        reapplySelectionClip();
    }
    bool resampleLayers(int32_t w, int32_t h, int mode,
                        const std::function<bool(int, int)>& progress) override {
        ++resamples;
        // Asked before any layer is touched, so a cancel here leaves the layers and the stack's
        // size as they were. An empty function means that nobody is listening and the work simply
        // runs.
        if (progress && !progress(0, stack.count()))
            return false;
        for (const LayerPtr& layer : stack.layers) {
            for (TiledCanvas* c : {layer->pixels.get(), layer->mask.get()}) {
                if (!c)
                    continue;
                // A canvas without tiles has nothing to scale, so it only takes the new size.
                if (c->tileCount() == 0) {
                    c->resetEmpty(w, h);
                    continue;
                }
                // Mode 0 scales without smoothing; any other value smooths.
                c->loadFromImage(
                    c->toImage().scaled(w, h, Qt::IgnoreAspectRatio,
                                        mode == 0 ? Qt::FastTransformation : Qt::SmoothTransformation));
            }
        }
        stack.width = w;
        stack.height = h;
        if (progress)
            progress(stack.count(), stack.count());
        return true;
    }
    void resizeSideData(int32_t w, int32_t h, int mode) override {
        // Runs after resampleLayers, which has already given the stack its new size; the clip
        // applied next is computed from that size.
        sel->resize(w, h, mode);
        reapplySelectionClip();
    }
    void setBackgroundColour(const Colour& c) override { background = c; }

    // The commands, as the document records them.
    void captureSelection(HistoryEntry& step) const {
        // With nothing selected the step keeps no tiles and no selection size.
        if (!selectionHasPixels(sel.get()))
            return;
        // The size is stored with the mask because the selection will have other dimensions by the
        // time the step is undone.
        step.selectionWidth = sel->width();
        step.selectionHeight = sel->height();
        step.tiles = Selection::snapshotChunks(sel->mask());
    }
    void canvasSize(int32_t w, int32_t h, int32_t dx, int32_t dy, CanvasShape newShape, Colour colour) {
        auto step = std::make_unique<HistoryEntry>();
        step->label = "Canvas Size";
        step->oldWidth = stack.width;
        step->oldHeight = stack.height;
        step->newWidth = w;
        step->newHeight = h;
        step->offsetX = dx;
        step->offsetY = dy;
        step->shapeBefore = shape;
        step->shapeAfter = newShape;
        step->backgroundBefore = background;
        step->backgroundAfter = colour;
        // Must come before the resize. Layers keep pixels beyond the edge and can simply be moved
        // back, but a selection loses what falls outside the new canvas, so its old mask has to be
        // saved.
        captureSelection(*step);
        resizeCanvas(w, h, dx, dy, newShape);
        background = colour;
        hist.pushResizeStep(std::move(step));
    }
    void imageSize(int32_t w, int32_t h, int mode) {
        auto step = std::make_unique<HistoryEntry>();
        step->label = "Image Size";
        step->resample = true;
        step->oldWidth = stack.width;
        step->oldHeight = stack.height;
        step->newWidth = w;
        step->newHeight = h;
        step->resampleMode = mode;
        // Scaling changes neither shape nor background, so both sides of the step get the same
        // values.
        step->shapeBefore = step->shapeAfter = shape;
        step->backgroundBefore = step->backgroundAfter = background;
        for (const LayerPtr& layer : stack.layers) {
            // Scaling cannot be reversed from the scaled pixels, so undo needs full copies, taken
            // before the layers change. Their size is added up for the step.
            step->savedLayers.push_back(layer->duplicate());
            step->savedBytes += History::layerTileBytes(layer.get());
        }
        QVERIFY(resampleLayers(w, h, mode, {}));
        // The layers are scaled by now, but the selection still has its old size and content until
        // resizeSideData runs, so this is the last moment to save it.
        captureSelection(*step);
        resizeSideData(w, h, mode);
        hist.pushResizeStep(std::move(step));
    }
};

// Whether a tile holds any non-zero byte.
bool tileHasContent(const Tile& tile) {
    const uint8_t* p = const_cast<Tile&>(tile).pixelsForRead();
    // Stops at the first byte that is not zero; a tile of zeros counts as empty.
    return std::any_of(p, p + tile.byteSize(), [](uint8_t b) { return b != 0; });
}

// A hash of the stack: its size, every layer's identity, name, pixels and mask with their
// flags. With contentOnly, tiles holding nothing are left out (moving content by an offset
// that is not a whole tile and back may leave empty tiles behind).
QByteArray stackFingerprint(const LayerStack& stack, bool contentOnly) {
    auto canvasHash = [contentOnly](const TiledCanvas& c) {
        if (!contentOnly)
            return canvasFingerprint(c);
        // Builds a second canvas with only the tiles that hold something, so a leftover empty tile
        // hashes like a missing one. The bytes are copied and the original keeps its tiles.
        TiledCanvas copy(c.width(), c.height(), c.tileSize(), c.format());
        for (const auto& [key, tile] : c.tiles()) {
            if (tileHasContent(*tile)) {
                const uint8_t* p = tile->pixelsForRead();
                copy.tileAt(key.tx, key.ty)->adoptData(PixelBytes(p, p + tile->byteSize()));
            }
        }
        return canvasFingerprint(copy);
    };
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int32_t dims[3] = {stack.width, stack.height, stack.count()};
    // Hashing the size makes two stacks with the same tiles but different canvas sizes unequal.
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(dims), sizeof dims));
    for (const LayerPtr& layer : stack.layers) {
        // The address is part of the hash, so undo has to put content back into the same layer
        // objects, not into new ones. It also means that fingerprints can only be compared within
        // one run.
        const Layer* identity = layer.get();
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&identity), sizeof identity));
        hash.addData(QByteArray::fromStdString(layer->name));
        hash.addData(canvasHash(*layer->pixels));
        // The mask's presence is hashed as a flag of its own, besides its pixels.
        const char flags[3] = {char(layer->mask ? 1 : 0), char(layer->maskEnabled), char(layer->editMask)};
        hash.addData(QByteArrayView(flags, 3));
        if (layer->mask)
            hash.addData(canvasHash(*layer->mask));
    }
    return hash.result();
}

// Everything the canvas-wide steps restore, to compare at once.
struct CanvasState {
    QByteArray stack;
    std::vector<uint8_t> selection;
    // Needed beside the bytes: a mask of 200 by 150 and one of 150 by 200 both hold 30000 bytes.
    int32_t selectionWidth = 0;
    CanvasShape shape = CanvasShape::Rectangle;
    Colour background;
    bool operator==(const CanvasState& o) const {
        return stack == o.stack && selection == o.selection && selectionWidth == o.selectionWidth &&
               shape == o.shape && background == o.background;
    }
};

CanvasState stateOf(const CanvasDocument& doc, bool contentOnly) {
    return CanvasState{stackFingerprint(doc.stack, contentOnly), doc.sel->mask(), doc.sel->width(), doc.shape,
                       doc.background};
}

// Layers with pixels inside and beyond the canvas, one with a mask, and a soft selection.
void paintScene(CanvasDocument& doc) {
    // The background gets a checkerboard over four by three tiles, six of them painted. Column 2
    // ends at x = 192, so column 3 runs from there to 256, past the canvas width of 200.
    LayerPtr a = doc.stack.addLayer("Background");
    LayerPtr b = doc.stack.addLayer("Layer 1");
    for (int32_t ty = 0; ty < 3; ++ty)
        for (int32_t tx = 0; tx < 4; ++tx)
            if ((tx + ty) % 2 == 0)
                paintTile(*a->pixels, tx, ty, uint32_t(10 + tx + 4 * ty));
    paintTile(*b->pixels, 1, 1, 40);
    paintTile(*b->pixels, -1, 0, 41); // beyond the left edge
    // The mask has to exist before the next line paints on it.
    b->ensureMask();
    paintTile(*b->mask, 1, 0, 42);
    // The clip goes in before the fills, so that on a round canvas they meet its soft edge. On a
    // rectangle it is empty.
    doc.reapplySelectionClip();
    doc.sel->fillEllipse(20, 10, 150, 120, 255);
    doc.sel->fillRect(60, 40, 30, 30, 128);
    doc.sel->fillRect(150, 0, 50, 150, 255); // over the soft edge of a round canvas
}

class FakeWindow : public UndoWindow {
public:
    UndoDocument* doc = nullptr;
    bool stroking = false;
    bool liquify = false;
    bool freeTransform = false;
    bool filterEditorOpen = false;
    bool quickMask = false;
    // The undo count at which undo stops while quick mask mode is on.
    int quickMaskBase = -1;
    bool answerYes = true;
    QStringList refusals;
    QStringList messages;
    QStringList toasts;
    QStringList calls;
    int refreshes = 0;
    // One pair for each call: the target and how many tiles were dropped, without the keys.
    std::vector<std::pair<int32_t, size_t>> dropped;
    LayerProperties lastProps;
    std::shared_ptr<TiledCanvas> lastMask;
    QString question;

    UndoDocument* currentDocument() override { return doc; }
    bool refuseWhileStroking(const QString& text) override {
        // The text is recorded only when the call refuses, so the list holds exactly the refusals
        // a user would have seen.
        if (stroking)
            refusals << text;
        return stroking;
    }
    bool liquifyActive() const override { return liquify; }
    void undoLiquifyStroke() override { calls << "undoLiquify"; }
    void redoLiquifyStroke() override { calls << "redoLiquify"; }
    bool hasPendingFreeTransform() const override { return freeTransform; }
    void cancelFreeTransform() override {
        calls << "cancelFreeTransform";
        // Clearing the flag makes this a one-time answer: the next undo finds no transform
        // pending.
        freeTransform = false;
    }
    bool closeFilterEditor() override {
        // Reports whether the editor was open and closes it, so a second call returns false.
        const bool was = filterEditorOpen;
        filterEditorOpen = false;
        return was;
    }
    bool quickMaskActive() const override { return quickMask; }
    int quickMaskUndoBase() const override { return quickMaskBase; }
    void showMessage(const QString& text, int) override { messages << text; }
    void showToast(const QString& text, int) override { toasts << text; }
    bool confirmClearHistory(int steps, const QString& mb) override {
        // Built with the controller's own text functions, so a test can check the wording, and an
        // empty string proves that nobody was asked.
        question =
            UndoController::clearHistoryQuestion(steps) + " | " + UndoController::clearHistoryDetail(mb);
        return answerYes;
    }
    void refreshLayerUi() override { ++refreshes; }
    void dropCachedTiles(int32_t target, const std::vector<TileKey>& keys) override {
        dropped.emplace_back(target, keys.size());
    }
    void refreshWholeCanvas() override { calls << "refreshWholeCanvas"; }
    int selectionSignals = 0;
    int repaints = 0;
    int allTilesDropped = 0;
    QStringList canvasChanges;
    QStringList progressDialogs;
    int cancelAtCall = -1; // the reporter answers false on this call (0 the first)
    std::vector<std::pair<int, int>> progressCalls;
    void emitSelectionChanged() override { ++selectionSignals; }
    void repaintCanvas() override { ++repaints; }
    void invalidateAllTiles() override { ++allTilesDropped; }
    void refreshAfterCanvasChange(int32_t ow, int32_t oh, int32_t nw, int32_t nh, bool resampled) override {
        canvasChanges << QStringLiteral("%1x%2 -> %3x%4%5")
                             .arg(ow)
                             .arg(oh)
                             .arg(nw)
                             .arg(nh)
                             .arg(resampled ? QStringLiteral(" resampled") : QString());
    }
    bool runWithProgress(const QString& title, const QString& label,
                         const std::function<bool(const ProgressReporter&)>& task) override {
        progressDialogs << title + " | " + label;
        // Runs the task at once and passes its result back, so a cancel reaches the controller as
        // false.
        return task([this](int done, int total) {
            progressCalls.emplace_back(done, total);
            // The call just added has index size - 1. With cancelAtCall at 0 the first report
            // makes 1 - 1 = 0 and returns false; -1 never matches, since the index starts at 0.
            return int(progressCalls.size()) - 1 != cancelAtCall;
        });
    }
    void restoreLayerPropsStep(const std::shared_ptr<Layer>&, const LayerProperties& props) override {
        lastProps = props;
        calls << "props";
    }
    void restoreLayerMaskStep(const std::shared_ptr<Layer>&, const std::shared_ptr<TiledCanvas>& mask,
                              bool editMask) override {
        // A null mask is kept as null, so the tests can tell a removed mask from a restored one.
        lastMask = mask;
        calls << QStringLiteral("mask %1").arg(editMask);
    }
};

template <typename Document> struct FixtureOf {
    Document doc;
    // Must be declared before the controller, which is constructed with a reference to it. Members
    // are destroyed in reverse, so the controller goes first.
    FakeWindow window;
    UndoController undo{window};
    // The window has no document until this body runs, after the controller has been constructed.
    FixtureOf() { window.doc = &doc; }
};
using Fixture = FixtureOf<FakeDocument>;
using CanvasFixture = FixtureOf<CanvasDocument>;

} // namespace

class TestUndoController : public QObject {
    Q_OBJECT

private slots:
    void undoRedoUndoRestoresPixels();
    void refusalsAndTemporaryModes();
    void filterEditorClosesFirst();
    void quickMaskBoundary();
    void groupUndoneAsOneCommand();
    void selectionMovesWithTheStep();
    void unresolvedTargets();
    void unreadableStepIsDroppedWithOlder();
    void statistics();
    void jump();
    void clear();
    void movedEntries();
    void challengeModeBlocks();
    void selectionStepUndoRedoUndo();
    void unreadableSelectionStepIsDroppedWithOlder();
    void canvasResizeUndoRedoUndo_data();
    void canvasResizeUndoRedoUndo();
    void imageResizeUndoRedoUndo();
    void imageResizeRedoCancelled();
    void imageResizeThatNoLongerApplies();
    void resizeWithUnreadableSelection();
};

void TestUndoController::undoRedoUndoRestoresPixels() {
    Fixture f;
    TiledCanvas& c = f.doc.canvas(0);
    // Tile (0, 0) has content before the stroke and tile (1, 1) has none, so undo must restore old
    // pixels in one and take the paint out of the other.
    paintTile(c, 0, 0, 1);
    const QByteArray start = canvasFingerprint(c);
    f.doc.stroke(0, {TileKey{0, 0}, TileKey{1, 1}}, 10);
    const QByteArray painted = canvasFingerprint(c);
    f.undo.onUndo();
    QCOMPARE(canvasFingerprint(c), start);
    // Holds the number of undo steps there were before the last undo, here one.
    QCOMPARE(f.undo.undoCountBefore(), 1);
    f.undo.onRedo();
    QCOMPARE(canvasFingerprint(c), painted);
    f.undo.onUndo();
    QCOMPARE(canvasFingerprint(c), start);
    // Undo, redo and undo each drop the cached tiles once, and each time for both tiles of the
    // stroke.
    QCOMPARE(f.window.dropped.size(), size_t(3));
    QCOMPARE(f.window.dropped[0].first, 0);
    QCOMPARE(f.window.dropped[0].second, size_t(2));
    // Each step reaches the views through the painting's notice alone.
    QCOMPARE(f.doc.notices, 3);
    QCOMPARE(f.window.refreshes + f.window.repaints, 0);
    QCOMPARE(f.doc.modified, 3);
}

void TestUndoController::refusalsAndTemporaryModes() {
    Fixture f;
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    // While a stroke is being drawn all four commands are refused, each with its own text, and the
    // history stays as it is.
    f.window.stroking = true;
    f.undo.onUndo();
    f.undo.onRedo();
    f.undo.onJumpToHistoryState(0);
    f.undo.onClearHistory();
    QCOMPARE(f.window.refusals,
             (QStringList{"Can't undo", "Can't redo", "Can't jump through history", "Can't clear history"}));
    QCOMPARE(f.doc.hist.undoCount(), 1);
    // A refused undo leaves -1 here, which sets it apart from an undo that found some number of
    // steps.
    QCOMPARE(f.undo.undoCountBefore(), -1);
    f.window.stroking = false;

    // A pending transform: undo cancels it, redo refuses.
    f.window.freeTransform = true;
    f.undo.onRedo();
    QCOMPARE(f.window.messages, QStringList{"Finish or cancel the transform before redoing."});
    QCOMPARE(f.window.toasts, QStringList{"Finish or cancel the transform before redoing."});
    // Cancelling the transform uses up this undo: the stroke below it stays on the list.
    f.undo.onUndo();
    QCOMPARE(f.window.calls, QStringList{"cancelFreeTransform"});
    QCOMPARE(f.doc.hist.undoCount(), 1);

    // In liquify mode undo and redo are handed to the window and the document's history is not
    // touched.
    f.window.liquify = true;
    f.undo.onUndo();
    f.undo.onRedo();
    QCOMPARE(f.window.calls, (QStringList{"cancelFreeTransform", "undoLiquify", "redoLiquify"}));
    QCOMPARE(f.doc.hist.undoCount(), 1);
    f.window.liquify = false;

    // No document: nothing at all.
    f.window.doc = nullptr;
    f.undo.onUndo();
    f.undo.onRedo();
    f.undo.onJumpToHistoryState(0);
    f.undo.onClearHistory();
    QCOMPARE(f.doc.hist.undoCount(), 1);
}

void TestUndoController::filterEditorClosesFirst() {
    Fixture f;
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    f.window.filterEditorOpen = true;
    // The first undo only closes the editor. By the second it is closed, so that one takes the
    // stroke back.
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 1);
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 0);
}

void TestUndoController::quickMaskBoundary() {
    Fixture f;
    for (int i = 0; i < 5; ++i)
        f.doc.stroke(0, {TileKey{0, 0}}, uint32_t(i));
    f.window.quickMask = true;
    // Five steps exist when quick mask mode begins. The two strokes below make seven, so two undos
    // reach the base and a third must stop there.
    f.window.quickMaskBase = 5;
    f.doc.canvas(kEditTargetQuickMask);
    f.doc.stroke(kEditTargetQuickMask, {TileKey{0, 0}}, 50, 0, "Quickmask Stroke");
    f.doc.stroke(kEditTargetQuickMask, {TileKey{1, 0}}, 60, 0, "Quickmask Stroke");
    f.undo.onUndo();
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 5);
    QCOMPARE(f.doc.flattened, 0); // quick mask mode is still on
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 5);
    // An undo stopped at the base looks like a refused one.
    QCOMPARE(f.undo.undoCountBefore(), -1);
    // Outside quick mask mode, a quick-mask step copies the coverage back into the selection.
    f.window.quickMask = false;
    f.undo.onRedo();
    QCOMPARE(f.doc.flattened, 1);
}

void TestUndoController::groupUndoneAsOneCommand() {
    Fixture f;
    for (int32_t t = 0; t < 3; ++t)
        paintTile(f.doc.canvas(t), 0, 0, uint32_t(t));
    f.doc.stroke(0, {TileKey{0, 0}}, 5); // a step of its own below the group
    // Taken after the lone stroke, so undoing the group must leave that stroke's paint in place.
    QByteArray before[3], after[3];
    for (int32_t t = 0; t < 3; ++t)
        before[t] = canvasFingerprint(f.doc.canvas(t));
    // The three pushes share this id, which is what makes them one command; strokes without a
    // group pass 0.
    const uint32_t group = f.doc.hist.nextGroupId();
    for (int32_t t = 0; t < 3; ++t)
        f.doc.stroke(t, {TileKey{0, 0}, TileKey{1, 0}}, 100 + uint32_t(t), group, "Free Transform");
    for (int32_t t = 0; t < 3; ++t)
        after[t] = canvasFingerprint(f.doc.canvas(t));
    f.undo.onUndo();
    // One undo moves all three group steps and leaves the lone stroke: four steps become one, and
    // three wait for redo.
    QCOMPARE(f.doc.hist.undoCount(), 1);
    QCOMPARE(f.doc.hist.redoCount(), 3);
    for (int32_t t = 0; t < 3; ++t)
        QCOMPARE(canvasFingerprint(f.doc.canvas(t)), before[t]);
    f.undo.onRedo();
    QCOMPARE(f.doc.hist.undoCount(), 4);
    for (int32_t t = 0; t < 3; ++t)
        QCOMPARE(canvasFingerprint(f.doc.canvas(t)), after[t]);
    // Three steps moved, yet the counters rise by one, since they count commands and not entries.
    QCOMPARE(f.doc.undos, uint64_t(1)); // one command, one count
    QCOMPARE(f.doc.redos, uint64_t(1));
}

void TestUndoController::selectionMovesWithTheStep() {
    Fixture f;
    // The fake has no real selection, so this flag makes the controller believe there is one to
    // move.
    f.doc.selectionShown = true;
    auto e = captureStep("Move Selection", 0, f.doc.canvas(0), {TileKey{0, 0}});
    e->selectionDx = 7;
    e->selectionDy = -3;
    f.doc.hist.push(std::move(e));
    // Undo applies the negated offset, (-7, 3), and redo adds (7, -3) again, which brings the sum
    // back to zero.
    f.undo.onUndo();
    QCOMPARE(f.doc.selectionX, -7);
    QCOMPARE(f.doc.selectionY, 3);
    f.undo.onRedo();
    QCOMPARE(f.doc.selectionX, 0);
    QCOMPARE(f.doc.selectionY, 0);
}

void TestUndoController::unresolvedTargets() {
    Fixture f;
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    f.doc.stroke(3, {TileKey{0, 0}}, 2);
    f.doc.canvases.erase(3); // its layer went
    // Has to be registered before the undo; the test fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, "undo: dropping a tile step whose target layer 3 no longer resolves");
    f.undo.onUndo();
    // Only the step without a target is gone; the older stroke on target 0 stays and can still be
    // undone.
    QCOMPARE(f.doc.hist.undoCount(), 1);
    QCOMPARE(f.doc.undos, uint64_t(1)); // a dropped step shortens the list and counts
    // Redo of a step whose target does not resolve leaves it in place without a word.
    f.undo.onUndo();
    // The step is already on the redo list when its target disappears, and unlike an undo, the
    // redo keeps it.
    f.doc.canvases.erase(0);
    f.undo.onRedo();
    QCOMPARE(f.doc.hist.redoCount(), 1);
    // A step of a kind nobody handles is discarded.
    f.doc.canvas(0);
    auto odd = captureStep("?", 0, f.doc.canvas(0), {TileKey{0, 0}});
    // A value without a handler. The step must leave the list, or it would block the undo of
    // whatever lies below it.
    odd->kind = HistoryEntryKind(77);
    f.doc.hist.push(std::move(odd));
    QTest::ignoreMessage(QtWarningMsg, "undo: no handler for history step kind 77 - discarding it");
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 0);
}

void TestUndoController::unreadableStepIsDroppedWithOlder() {
    QTemporaryDir dir;
    Fixture f;
    f.doc.hist.setScratchFolder(dir.path());
    for (int i = 0; i < 3; ++i)
        f.doc.stroke(0, {TileKey{0, 0}}, uint32_t(i));
    const QByteArray now = canvasFingerprint(f.doc.canvas(0));
    HistoryEntry* newest = f.doc.hist.undoTop();
    // A result above zero means that the step's data went to a file in the scratch folder.
    QVERIFY(f.doc.hist.spillToScratch(newest) > 0);
    QFile file(QString::fromStdString(newest->scratchPath));
    // Cutting the file to 10 bytes makes reading it back fail.
    QVERIFY(file.resize(10));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("history: the scratch file .* could not be read back.*"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("undo: the step \"Brush Stroke\" could not be read back; "
                                            "dropped it and 2 step\\(s\\) that depend on it"));
    f.undo.onUndo();
    // Said so, and did not pretend: the pixels are untouched and the steps are gone.
    QCOMPARE(canvasFingerprint(f.doc.canvas(0)), now);
    QCOMPARE(f.window.messages, QStringList{UndoController::unreadableStepMessage()});
    QCOMPARE(f.window.toasts, QStringList{UndoController::unreadableStepMessage()});
    // All three steps go: an older step's tiles only fit the state that undoing the newer one
    // would have restored.
    QCOMPARE(f.doc.hist.undoCount(), 0);
    QVERIFY(f.doc.hist.earlierDiscarded());
    // The dropped step takes its scratch file with it.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestUndoController::statistics() {
    Fixture f;
    for (int i = 0; i < 4; ++i)
        f.doc.stroke(0, {TileKey{0, 0}}, uint32_t(i));
    // Three undos in a row make a chain of three, and each counts as one undo.
    for (int i = 0; i < 3; ++i)
        f.undo.onUndo();
    QCOMPARE(f.doc.undoChainLength, uint64_t(3));
    QCOMPARE(f.doc.longestChain, uint64_t(3));
    QCOMPARE(f.doc.undos, uint64_t(3));
    f.undo.onRedo(); // a redo ends the chain
    QCOMPARE(f.doc.undoChainLength, uint64_t(0));
    QCOMPARE(f.doc.redos, uint64_t(1));
    // The chain is at zero since the redo, so the undo after this stroke reports 1, and the
    // longest chain remains 3.
    f.doc.stroke(0, {TileKey{1, 0}}, 9); // a push starts a new chain
    f.undo.onUndo();
    QCOMPARE(f.doc.undoChainLength, uint64_t(1));
    QCOMPARE(f.doc.longestChain, uint64_t(3));
    // Redo of an empty redo list counts nothing; one that cannot be applied still counts.
    f.undo.onRedo();
    f.undo.onRedo();
    QCOMPARE(f.doc.redos, uint64_t(2));
    f.undo.onUndo();
    f.doc.canvases.erase(0);
    f.undo.onRedo();
    QCOMPARE(f.doc.redos, uint64_t(3));
}

void TestUndoController::jump() {
    Fixture f;
    TiledCanvas& c = f.doc.canvas(0);
    const QByteArray start = canvasFingerprint(c);
    // The strokes alternate between two tiles and cover each other, so the end state is only
    // reached if they are replayed in order.
    for (int i = 0; i < 7; ++i)
        f.doc.stroke(0, {TileKey{i % 2, 0}}, uint32_t(i));
    const QByteArray end = canvasFingerprint(c);
    // The argument is the number of steps that should be applied afterwards: 0 is the start and 7
    // the present state.
    f.undo.onJumpToHistoryState(7); // the current row: nothing
    QCOMPARE(f.doc.undos, uint64_t(0));
    f.undo.onJumpToHistoryState(8); // past the end: nothing
    f.undo.onJumpToHistoryState(-1);
    QCOMPARE(f.doc.hist.undoCount(), 7);
    f.undo.onJumpToHistoryState(0);
    QCOMPARE(f.doc.hist.undoCount(), 0);
    // A jump is made of single undos, and each of them is counted.
    QCOMPARE(f.doc.undos, uint64_t(7));
    QCOMPARE(canvasFingerprint(c), start);
    // The flag is down again once the jump has finished.
    QVERIFY(!f.undo.jumpingHistory());
    f.undo.onJumpToHistoryState(7);
    QCOMPARE(f.doc.hist.undoCount(), 7);
    QCOMPARE(canvasFingerprint(c), end);
    // A jump stops at the first undo that changes nothing.
    f.window.quickMask = true;
    f.window.quickMaskBase = 4;
    // The way from 7 to 1 is cut short at 4, the quick mask base. Without a stop on failure the
    // jump would keep repeating an undo that does nothing.
    f.undo.onJumpToHistoryState(1);
    QCOMPARE(f.doc.hist.undoCount(), 4);
    // Liquify: silently nothing.
    f.window.quickMask = false;
    f.window.liquify = true;
    f.undo.onJumpToHistoryState(0);
    QCOMPARE(f.doc.hist.undoCount(), 4);
}

void TestUndoController::clear() {
    QCOMPARE(UndoController::clearHistoryQuestion(1), QString("Discard all 1 history step?"));
    QCOMPARE(UndoController::clearHistoryQuestion(12), QString("Discard all 12 history steps?"));
    Fixture f;
    f.undo.onClearHistory(); // nothing to clear: no question
    QVERIFY(f.window.question.isEmpty());
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    // Liquify mode, and the expired time limit below, end the command before the user is asked
    // anything.
    f.window.liquify = true;
    f.undo.onClearHistory();
    QVERIFY(f.window.question.isEmpty());
    f.window.liquify = false;
    f.doc.timeUp = true;
    f.undo.onClearHistory();
    QVERIFY(f.window.question.isEmpty());
    f.doc.timeUp = false;
    // A "no" keeps the history. The single step holds one tile of 64 * 64 * 4 bytes, 16 KiB, which
    // shows as 0.0 MB.
    f.window.answerYes = false;
    f.undo.onClearHistory();
    QCOMPARE(f.window.question, QString("Discard all 1 history step? | This frees around 0.0 MB of memory.\n"
                                        "Careful - you can't undo this change!"));
    QCOMPARE(f.doc.hist.undoCount(), 1);
    f.window.answerYes = true;
    for (int i = 0; i < 70; ++i)
        f.doc.stroke(0, {TileKey{0, 0}, TileKey{1, 0}, TileKey{0, 1}}, uint32_t(i)); // 48 KiB a step
    // Moves one step to the redo list, so the count and size below must cover both lists.
    f.undo.onUndo();
    f.undo.onClearHistory();
    // 1 + 70 steps make 71. Their tiles take 16 + 70 * 48 = 3376 KiB, and divided by 1024 that is
    // about 3.3 MB.
    QVERIFY(f.window.question.startsWith("Discard all 71 history steps? | This frees around 3.3 MB"));
    QCOMPARE(f.doc.hist.undoCount() + f.doc.hist.redoCount(), 0);
    QCOMPARE(f.window.toasts, QStringList{"History cleared - 3.3 MB freed"});
    QVERIFY(f.doc.hist.earlierDiscarded());
}

void TestUndoController::movedEntries() {
    Fixture f;
    TiledCanvas& c = f.doc.canvas(2);
    paintTile(c, 0, 0, 4);
    // Moving creates empty tiles on the way: compare what the canvas shows.
    const QImage start = c.toImage();
    // The canvas is moved first and the step records only the offset, with no pixels. Undo
    // therefore shifts by (-30, 10).
    c.translate(30, -10);
    const QImage moved = c.toImage();
    QVERIFY(moved != start);
    auto move = std::make_unique<HistoryEntry>();
    move->kind = HistoryEntryKind::LayerMoved;
    move->label = "Move Layer";
    move->target = 2;
    move->dx = 30;
    move->dy = -10;
    f.doc.hist.push(std::move(move));
    f.undo.onUndo();
    QCOMPARE(c.toImage(), start);
    // The step is on the redo list and can be applied again.
    QCOMPARE(f.doc.hist.redoCount(), 1);
    f.undo.onRedo();
    QCOMPARE(c.toImage(), moved);

    auto props = std::make_unique<HistoryEntry>();
    props->kind = HistoryEntryKind::LayerProperties;
    props->label = "Opacity";
    // Only the opacities differ. Undo hands the window the "before" set and redo the "after" set.
    props->propsBefore.opacity = 0.25f;
    props->propsAfter.opacity = 0.75f;
    f.doc.hist.push(std::move(props));
    f.undo.onUndo();
    QCOMPARE(f.window.lastProps.opacity, 0.25f);
    f.undo.onRedo();
    QCOMPARE(f.window.lastProps.opacity, 0.75f);

    auto mask = std::make_unique<HistoryEntry>();
    mask->kind = HistoryEntryKind::MaskChange;
    mask->label = "Add Mask";
    // The mask before is left null, so undoing this step means having no mask at all.
    mask->maskAfter = std::make_shared<TiledCanvas>(128, 128, 64, kRgba8Format);
    mask->editMaskAfter = true;
    // The entry is moved into the history next, so the canvas is kept here to check that redo
    // returns this very object and not a copy.
    auto maskCanvas = mask->maskAfter;
    f.doc.hist.push(std::move(mask));
    // Removes the calls recorded for the opacity step, so that only the mask calls are compared.
    f.window.calls.clear();
    f.undo.onUndo();
    QVERIFY(!f.window.lastMask);
    f.undo.onRedo();
    QCOMPARE(f.window.lastMask, maskCanvas);
    QCOMPARE(f.window.calls, (QStringList{"mask 0", "mask 1"}));

    auto flip = std::make_unique<HistoryEntry>();
    flip->kind = HistoryEntryKind::CanvasFlip;
    flip->label = "Flip Canvas Horizontal";
    f.doc.hist.push(std::move(flip));
    f.undo.onUndo();
    f.undo.onRedo();
    // The document handles flips itself and counts one for the undo and one for the redo;
    // afterwards the step is on the undo list again.
    QCOMPARE(f.doc.flips, 2);
    QCOMPARE(f.doc.hist.undoLabels().last(), QString("Flip Canvas Horizontal"));
}

void TestUndoController::challengeModeBlocks() {
    Fixture f;
    f.doc.stroke(0, {TileKey{0, 0}}, 1);
    f.doc.blocked = true;
    f.undo.onUndo();
    QCOMPARE(f.doc.hist.undoCount(), 1);
    f.doc.blocked = false;
    f.undo.onUndo();
    f.doc.blocked = true;
    f.undo.onRedo();
    QCOMPARE(f.doc.hist.redoCount(), 1);
    // A blocked redo neither moves the step nor counts, and the user gets no message.
    QCOMPARE(f.doc.redos, uint64_t(0));
    QVERIFY(f.window.messages.isEmpty());
}

void TestUndoController::selectionStepUndoRedoUndo() {
    CanvasFixture f;
    f.doc.hist.setCompressionEnabled(true);
    paintScene(f.doc);
    // The old mask is copied before the change, because the history is given the selection as it
    // was and the live one already holds the new state.
    const std::vector<uint8_t> before = f.doc.sel->snapshot();
    const CanvasState start = stateOf(f.doc, false);
    f.doc.sel->combineRect(0, 0, 50, 50, SelectionMode::Subtract);
    // Makes sure the rectangle really removed something; otherwise the round trip would prove
    // nothing.
    QVERIFY(f.doc.sel->differsFrom(before));
    f.doc.hist.pushSelectionChange("Rectangular Marquee", before, 200, 150);
    const CanvasState changed = stateOf(f.doc, false);

    f.undo.onUndo();
    QCOMPARE(f.undo.undoCountBefore(), 1);
    QVERIFY(stateOf(f.doc, false) == start);
    QCOMPARE(f.doc.hist.redoCount(), 1);
    // One signal and one notice for each command, so three of each kind would be wrong at this
    // point; the signals reach three only after redo and undo.
    QCOMPARE(f.window.selectionSignals, 1);
    QCOMPARE(f.doc.notices, 1);
    f.undo.onRedo();
    QVERIFY(stateOf(f.doc, false) == changed);
    f.undo.onUndo();
    QVERIFY(stateOf(f.doc, false) == start);
    QCOMPARE(f.window.selectionSignals, 3);
    QCOMPARE(f.doc.hist.undoLabels(), QStringList());
    QCOMPARE(f.doc.hist.redoLabels(), QStringList{"Rectangular Marquee"});
}

void TestUndoController::unreadableSelectionStepIsDroppedWithOlder() {
    QTemporaryDir dir;
    CanvasFixture f;
    f.doc.hist.setScratchFolder(dir.path());
    paintScene(f.doc);
    // The two masks hold only ones and only twos, so neither matches the live selection, and
    // restoring either by mistake would show.
    f.doc.hist.pushSelectionChange("Lasso", std::vector<uint8_t>(200 * 150, 1), 200, 150);
    f.doc.hist.pushSelectionChange("Magic Wand", std::vector<uint8_t>(200 * 150, 2), 200, 150);
    HistoryEntry* newest = f.doc.hist.undoTop();
    QVERIFY(f.doc.hist.spillToScratch(newest) > 0);
    {
        // The block closes the file before the undo tries to read it.
        QFile file(QString::fromStdString(newest->scratchPath));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
    }
    const std::vector<uint8_t> now = f.doc.sel->mask();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("scratch file .* could not be read back"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the step \"Magic Wand\" could not be read back"));
    f.undo.onUndo();
    QVERIFY(f.doc.sel->mask() == now);
    // The "Lasso" step is intact, but it lies below the unreadable one and is dropped with it.
    QCOMPARE(f.doc.hist.undoCount(), 0);
    QCOMPARE(f.doc.hist.redoCount(), 0);
    QVERIFY(f.doc.hist.earlierDiscarded());
    QCOMPARE(f.window.messages, QStringList{UndoController::unreadableStepMessage()});
    // The selection was not changed, so nobody is told that it was.
    QCOMPARE(f.window.selectionSignals, 0);
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestUndoController::canvasResizeUndoRedoUndo_data() {
    QTest::addColumn<int>("newWidth");
    QTest::addColumn<int>("newHeight");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("roundBefore");
    QTest::addColumn<bool>("spill");
    // Whole tiles: the tile map comes back key for key. Other offsets may leave empty tiles
    // behind, so only the content is compared there.
    QTest::newRow("shrink by whole tiles") << 136 << 86 << -64 << -64 << false << false;
    QTest::newRow("shrink, top-left anchor") << 120 << 100 << 0 << 0 << false << false;
    // Growing by 101 in both directions with the content moved by 50 keeps it centred to within a
    // pixel. The step also goes through a scratch file before each undo.
    QTest::newRow("grow, centre anchor, spilled") << 301 << 251 << 50 << 50 << false << true;
    // The only row that starts round, so here undo has to bring back the shape and a selection
    // clipped at its soft edge.
    QTest::newRow("from a round canvas") << 230 << 150 << -15 << 0 << true << true;
}

void TestUndoController::canvasResizeUndoRedoUndo() {
    QFETCH(int, newWidth);
    QFETCH(int, newHeight);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, roundBefore);
    QFETCH(bool, spill);
    QTemporaryDir dir;
    CanvasFixture f;
    f.doc.hist.setScratchFolder(dir.path());
    if (roundBefore)
        f.doc.shape = CanvasShape::Round;
    paintScene(f.doc);
    // An offset of 0 or -64 leaves no remainder and is compared tile for tile. With 50 or -15 only
    // the content counts.
    const bool wholeTiles = dx % 64 == 0 && dy % 64 == 0;
    const CanvasState start = stateOf(f.doc, !wholeTiles);
    // Looks for values from 1 to 127. The value 128 is left out, because paintScene fills a
    // rectangle with exactly that value.
    if (roundBefore) // the soft edge of the clip is in the selection's bytes
        QVERIFY(std::any_of(start.selection.begin(), start.selection.end(),
                            [](uint8_t b) { return b > 0 && b < 128; }));

    const Colour paper{0.2f, 0.3f, 0.4f, 1.0f};
    // The shape changes in every row, so each one also tests that undo and redo switch it.
    const CanvasShape after = roundBefore ? CanvasShape::Rectangle : CanvasShape::Round;
    f.doc.canvasSize(newWidth, newHeight, dx, dy, after, paper);
    const CanvasState resized = stateOf(f.doc, !wholeTiles);
    QVERIFY(!(resized == start));
    if (spill) {
        // The step is taken out of the compression queue before it is written to the scratch file.
        f.doc.hist.takeFromCompressionQueue(f.doc.hist.undoTop());
        QVERIFY(f.doc.hist.spillToScratch(f.doc.hist.undoTop()) > 0);
    }

    f.undo.onUndo();
    QCOMPARE(f.undo.undoCountBefore(), 1);
    QVERIFY(stateOf(f.doc, !wholeTiles) == start);
    QCOMPARE(f.doc.hist.redoCount(), 1);
    QCOMPARE(f.doc.hist.redoTopKind(), uint32_t(HistoryEntryKind::Resize));
    f.undo.onRedo();
    QVERIFY(stateOf(f.doc, !wholeTiles) == resized);
    // Only the redo opens a progress dialog; the undo runs without one.
    QCOMPARE(f.window.progressDialogs, QStringList{"Resize Image | Resampling layers..."});
    // Redo has read the step back into memory, so it is written out again to make the second undo
    // read a file too.
    if (spill) {
        f.doc.hist.takeFromCompressionQueue(f.doc.hist.undoTop());
        QVERIFY(f.doc.hist.spillToScratch(f.doc.hist.undoTop()) > 0);
    }
    f.undo.onUndo();
    QVERIFY(stateOf(f.doc, !wholeTiles) == start);

    const QString grown = QStringLiteral("%1x%2").arg(newWidth).arg(newHeight);
    QCOMPARE(f.window.canvasChanges,
             (QStringList{grown + " -> 200x150", "200x150 -> " + grown, grown + " -> 200x150"}));
    QCOMPARE(f.doc.modified, 3);
    // Changing the canvas size moves content but never scales it.
    QCOMPARE(f.doc.resamples, 0);
    // After the last undo nothing is left in the scratch folder, so files are removed once they
    // have been read.
    QCOMPARE(f.doc.hist.scratchBytes(), uint64_t(0));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestUndoController::imageResizeUndoRedoUndo() {
    QTemporaryDir dir;
    CanvasFixture f;
    f.doc.hist.setScratchFolder(dir.path());
    f.doc.hist.setCompressionEnabled(true);
    paintScene(f.doc);
    // Compared tile for tile, including empty ones: the saved layers must come back exactly, and
    // into the same layer objects.
    const CanvasState start = stateOf(f.doc, false);
    f.doc.imageSize(100, 90, 1);
    const CanvasState scaled = stateOf(f.doc, false);
    QVERIFY(!(scaled == start));
    QCOMPARE(f.doc.stack.layers[1]->pixels->width(), 100);
    // Compressed, then spilled: the selection comes back from the scratch file.
    HistoryEntry* step = f.doc.hist.undoTop();
    // Taken from the queue and then written out, as in the canvas resize test.
    f.doc.hist.takeFromCompressionQueue(step);
    QVERIFY(f.doc.hist.spillToScratch(step) > 0);

    f.undo.onUndo();
    QVERIFY(stateOf(f.doc, false) == start);
    QCOMPARE(f.doc.resamples, 1); // undo puts the saved layers back instead of scaling
    f.undo.onRedo();
    QVERIFY(stateOf(f.doc, false) == scaled);
    // One call came from the command and one from the redo.
    QCOMPARE(f.doc.resamples, 2);
    QCOMPARE(f.window.progressDialogs, QStringList{"Resize Image | Resampling layers..."});
    QVERIFY(!f.window.progressCalls.empty());
    // The first report says that none of the two layers is done.
    QCOMPARE(f.window.progressCalls.front(), (std::pair<int, int>{0, 2}));
    f.undo.onUndo();
    QVERIFY(stateOf(f.doc, false) == start);
    QCOMPARE(f.window.canvasChanges,
             (QStringList{"100x90 -> 200x150 resampled", "200x150 -> 100x90 resampled",
                          "100x90 -> 200x150 resampled"}));
    QCOMPARE(f.doc.hist.redoLabels(), QStringList{"Image Size"});
    QCOMPARE(f.doc.hist.scratchBytes(), uint64_t(0));
}

void TestUndoController::imageResizeRedoCancelled() {
    CanvasFixture f;
    paintScene(f.doc);
    f.doc.imageSize(80, 60, 0);
    f.undo.onUndo();
    const CanvasState start = stateOf(f.doc, false);
    // The first progress report is answered with false. By then no layer has been touched, so
    // cancelling leaves nothing to repair.
    f.window.cancelAtCall = 0;
    f.window.canvasChanges.clear();
    // Read after the undo, which sends a notice of its own.
    const int noticesBefore = f.doc.notices;
    f.undo.onRedo();
    QVERIFY(stateOf(f.doc, false) == start);
    QCOMPARE(f.doc.hist.redoCount(), 1);
    QCOMPARE(f.doc.hist.undoCount(), 0);
    // The cached tiles are thrown away even though the redo was cancelled.
    QCOMPARE(f.window.allTilesDropped, 1);
    QCOMPARE(f.doc.notices, noticesBefore); // nothing changed
    QVERIFY(f.window.canvasChanges.isEmpty());
    // The step is still there to be redone.
    f.window.cancelAtCall = -1;
    f.undo.onRedo();
    QCOMPARE(f.doc.hist.undoCount(), 1);
    QCOMPARE(f.doc.stack.width, 80);
}

void TestUndoController::imageResizeThatNoLongerApplies() {
    CanvasFixture f;
    paintScene(f.doc);
    f.doc.imageSize(100, 75, 1);
    // The step saved two layers and the stack now has three, so the saved ones no longer fit.
    f.doc.stack.addLayer("Added since"); // pushed by its own step in the program
    const CanvasState now = stateOf(f.doc, false);
    QTest::ignoreMessage(QtWarningMsg, "undo: dropping a resize step that no longer applies");
    f.undo.onUndo();
    QVERIFY(stateOf(f.doc, false) == now);
    QCOMPARE(f.doc.stack.width, 100);
    QCOMPARE(f.doc.hist.undoCount(), 0);
    // The step is dropped, not moved: it cannot be redone either.
    QCOMPARE(f.doc.hist.redoCount(), 0);
    QVERIFY(f.window.canvasChanges.isEmpty());
    QCOMPARE(f.doc.notices, 1); // the dropped step leaves the list
}

void TestUndoController::resizeWithUnreadableSelection() {
    QTemporaryDir dir;
    CanvasFixture f;
    f.doc.hist.setScratchFolder(dir.path());
    paintScene(f.doc);
    const CanvasState start = stateOf(f.doc, false);
    // An offset of one whole tile leaves no empty tiles behind, so the stack can be compared
    // exactly after the undo.
    f.doc.canvasSize(136, 86, -64, -64, CanvasShape::Rectangle, f.doc.background);
    HistoryEntry* step = f.doc.hist.undoTop();
    QVERIFY(f.doc.hist.spillToScratch(step) > 0);
    {
        QFile file(QString::fromStdString(step->scratchPath));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Only the saved selection is lost with the file; moving the layers back needs nothing but
        // the sizes and the offset in the step.
        QVERIFY(file.resize(10));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("scratch file .* could not be read back"));
    // Two warnings are expected: one from the history about the file, and this one from the
    // controller about the selection.
    QTest::ignoreMessage(QtWarningMsg,
                         "undo: the selection saved with \"Canvas Size\" could not be read back");
    f.undo.onUndo();
    // The canvas is as it was; the selection keeps what the resize back left of it, and the
    // user is told.
    const CanvasState undone = stateOf(f.doc, false);
    // Only the stack is compared with the start, since the selection is expected to differ.
    QCOMPARE(undone.stack, start.stack);
    QCOMPARE(undone.selectionWidth, 200);
    // Shrinking to 136 by 86 cut the selection, and growing back to 200 by 150 cannot return the
    // part that was cut.
    QVERIFY(undone.selection != start.selection);
    QCOMPARE(f.window.messages, QStringList{UndoController::selectionNotRestoredMessage()});
    // Unlike a tile step that cannot be read, this one still counts as undone and waits for redo.
    QCOMPARE(f.doc.hist.redoCount(), 1);
    QCOMPARE(f.window.canvasChanges, QStringList{"136x86 -> 200x150"});
}

QTEST_GUILESS_MAIN(TestUndoController)
#include "test_undo_controller.moc"
