#pragma once

#include "document/history/history.h"
#include "document/layers/layer_properties.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vesk {

class Layer;
class LayerStack;
class Selection;
class TiledCanvas;
struct AdjustmentData;
struct FillData;
struct TextSettings;

// What the undo commands need of the current document. The document implements it; every
// call is made on the main thread while the document is current.
class UndoDocument {
public:
    virtual ~UndoDocument() = default;

    virtual History& history() = 0;
    // The document's change notice after a step was undone or redone.
    virtual void postChange(DocumentChanges /*changes*/) {}
    // The canvas an edit-target code designates (a layer's pixels, its mask, the quick
    // mask); null when it no longer resolves.
    virtual TiledCanvas* editTarget(int32_t code) = 0;
    virtual void markModified() {}
    // The document's layer stack and the filters subsystem's stacks by layer; null when the
    // document has none (structure and filter steps then change nothing).
    virtual LayerStack* layerStack() { return nullptr; }
    virtual HistoryFilterStacks* filterStacks() { return nullptr; }

    // Challenge mode: undo and redo blocked, or the time is up.
    virtual bool undoRedoBlocked() const { return false; }
    // Challenge mode with a time limit that has started and no seconds left.
    virtual bool timeLimitExhausted() const { return false; }

    // The selection moved with a tile step's content.
    virtual bool hasSelection() const { return false; }
    virtual void translateSelection(int32_t /*dx*/, int32_t /*dy*/) {}
    // After a quick-mask step is undone or redone outside quick mask mode.
    virtual void flattenQuickMaskToSelection() {}

    // The run of undos counted for the statistics: its length and the history's push count
    // at the last counted undo.
    uint64_t undoChainLength = 0;
    uint64_t undoChainPushCount = 0;
    // Adds one to "undos" (with the chain's length for "longestUndoChain") or to "redos" in
    // the document's statistics and the lifetime aggregate.
    virtual void countUndo(uint64_t /*chainLength*/) {}
    virtual void countRedo() {}

    // The canvas flip step: flips every layer and the side data, marks the document modified
    // and moves the entry to the other list. False when the newest entry is not a flip step.
    virtual bool applyFlipStep(bool /*undo*/) { return false; }

    // --- Selection steps and the selection part of resize steps
    // The document's selection; null when it has none (a selection step then only moves).
    virtual Selection* selection() { return nullptr; }
    // Sets the selection's shape clip from the canvas shape: the inscribed ellipse on a round
    // canvas, none otherwise.
    virtual void reapplySelectionClip() {}
    // Writes a resize step's saved selection bytes back when they fit the selection as it is
    // now (the step's selection size, the mask's length), with the clip of the canvas shape in
    // place, and marks the selection changed. The default works through selection() and
    // reapplySelectionClip(). False only when the step held selection bytes that could not be
    // read back.
    virtual bool restoreSelectionFromStep(HistoryEntry& step);

    // --- Resize steps (canvas size and image size)
    // The canvas resize: content moves by (dx, dy) and nothing is cropped (it stays in tiles
    // beyond the edges, so moving back restores it); the stack, every canvas, the selection
    // with its clip, the quick mask and the heat map take the new size, and the canvas the
    // shape.
    virtual void resizeCanvas(int32_t /*width*/, int32_t /*height*/, int32_t /*dx*/, int32_t /*dy*/,
                              CanvasShape /*shape*/) {}
    // Scales every layer's pixels and mask to the new size (mode 0 nearest neighbour, else
    // smooth) and sets the stack's size, asking `progress` between batches. False when
    // cancelled: every canvas is then as it was.
    virtual bool resampleLayers(int32_t /*width*/, int32_t /*height*/, int /*mode*/,
                                const std::function<bool(int done, int total)>& /*progress*/) {
        return false;
    }
    // The selection, quick mask and heat map scaled to a new size; the last stroke goes.
    virtual void resizeSideData(int32_t /*width*/, int32_t /*height*/, int /*mode*/) {}
    virtual void setBackgroundColour(const Colour& /*colour*/) {}

    // The canvas size before and after an applied resize step, as a window records it.
    struct CanvasChange {
        int32_t oldWidth = 0;
        int32_t oldHeight = 0;
        int32_t newWidth = 0;
        int32_t newHeight = 0;
        bool resampled = false;
    };
};

// Applying the newest resize step (canvas size, paper colour, image size) to a document,
// without anything a window shows: the undo commands and the document's own calls share it.
namespace resizestep {
enum class UndoResult { NoStep, Applied, Dropped };
// Undo of the newest undo step when it is a resize step. An image-size step whose saved
// layers no longer match the stack is dropped with a warning (Dropped). *selectionRestored,
// when given, is false when the step's saved selection could not be read back; the step is
// applied all the same.
UndoResult undo(UndoDocument& doc, bool* selectionRestored = nullptr);
// Redo of the newest redo step when it is a resize step; an image-size step resamples under
// `progress` and stays on the redo list when cancelled (false, every canvas as it was).
bool redo(UndoDocument& doc, const std::function<bool(int done, int total)>& progress);
} // namespace resizestep

// What the undo commands need of the main window, its canvas widget and panels. Every call is
// made on the main thread; the defaults do nothing and report nothing pending, so a window
// implements only what it has.
class UndoWindow {
public:
    virtual ~UndoWindow() = default;

    // The current document, null when none is.
    virtual UndoDocument* currentDocument() = 0;

    // --- Temporary modes that undo gives way to
    // Finishes every open edit and pending commit on its own painting and layer (a pending
    // lasso paint shape, a type edit, floating pixels), leaving liquify and the transforms,
    // which undo and redo step through themselves. Called once nothing refused the step.
    virtual void finishPendingEdits() {}
    // Commits every open edit into its own layer and painting.
    virtual void settleOpenEdits() {}
    // Shows "%1 - finish the stroke first." and returns true while a stroke is in flight.
    virtual bool refuseWhileStroking(const QString& /*text*/) { return false; }
    virtual bool liquifyActive() const { return false; }
    virtual void undoLiquifyStroke() {}
    virtual void redoLiquifyStroke() {}
    virtual bool hasPendingSelectionTransform() const { return false; }
    virtual bool hasPendingFreeTransform() const { return false; }
    virtual void cancelSelectionTransform() {}
    virtual void cancelFreeTransform() {}
    // Clears the overlay modifier panel's content and emits its closed signal; false when it
    // hosted nothing.
    virtual bool clearModifierPanelContent() { return false; }
    virtual bool cropUndo() { return false; }
    virtual bool cropRedo() { return false; }
    virtual void flushPendingOpacityStep() {}
    // Closes an open filter editor; false when none was open.
    virtual bool closeFilterEditor() { return false; }
    virtual bool quickMaskActive() const { return false; }
    virtual int quickMaskUndoBase() const { return -1; }

    // --- Messages
    // In the status bar and as a toast, for `ms` milliseconds.
    virtual void showMessage(const QString& /*text*/, int /*ms*/) {}
    virtual void showToast(const QString& /*text*/, int /*ms*/) {}
    // The "Clear History" question; true for Yes.
    virtual bool confirmClearHistory(int /*steps*/, const QString& /*megabytes*/) { return false; }

    // --- Refreshing
    virtual void refreshLayerUi() {}
    virtual void repaintCanvas() {}
    virtual void emitSelectionChanged() {}
    // The renderer forgets its cached tiles of these keys of the target's canvas.
    virtual void dropCachedTiles(int32_t /*target*/, const std::vector<TileKey>& /*keys*/) {}
    // The renderer's caches of one canvas (moved content), then all of them.
    virtual void invalidateCanvas(int32_t /*target*/) {}
    virtual void invalidateAllTiles() {}
    virtual void refreshWholeCanvas() {}
    // After the canvas size changed: every cached tile dropped, the new size handed on when
    // resampled, the panels and the window refreshed.
    virtual void refreshAfterCanvasChange(int32_t /*oldWidth*/, int32_t /*oldHeight*/, int32_t /*newWidth*/,
                                          int32_t /*newHeight*/, bool /*resampled*/) {}
    // Runs a task on the main thread under a modal progress dialog; the reporter (done, total)
    // answers false once the user cancelled. Without a dialog the task gets no reporter.
    using ProgressReporter = std::function<bool(int done, int total)>;
    virtual bool runWithProgress(const QString& /*title*/, const QString& /*label*/,
                                 const std::function<bool(const ProgressReporter&)>& task) {
        return task(ProgressReporter{});
    }
    // The renderer's cache of one layer.
    virtual void invalidateLayer(const Layer* /*layer*/) {}
    virtual void updateWindowTitle() {}
    virtual void rebuildFilterPanel() {}
    virtual void pointFilterPanelAtActiveLayer() {}

    // --- Restoring the values of moved entries. Each finds the layer in the current stack
    // by identity (a null pointer never matches) and changes nothing when it is not there.
    virtual void restoreLayerPropsStep(const std::shared_ptr<Layer>& /*layer*/,
                                       const LayerProperties& /*props*/) {}
    virtual void restoreAdjustmentStep(const std::shared_ptr<Layer>& /*layer*/,
                                       const AdjustmentData& /*data*/, BlendMode /*mode*/) {}
    virtual void restoreTypeLayerStep(const std::shared_ptr<Layer>& /*layer*/, const TextSettings& /*text*/) {
    }
    virtual void restoreFillStep(const std::shared_ptr<Layer>& /*layer*/, const FillData& /*fill*/) {}
    virtual void restoreLayerMaskStep(const std::shared_ptr<Layer>& /*layer*/,
                                      const std::shared_ptr<TiledCanvas>& /*mask*/, bool /*editMask*/) {}
};

// The history commands of the main window (Undo, Redo, jumping to a row of the undo history
// panel and clearing the history), headless: the window owns one, connects its actions and the
// panel's signals to it, and implements UndoWindow. Main thread only.
class UndoController {
public:
    explicit UndoController(UndoWindow& window) : window_(window) {}

    // One undo step, then the undo statistics.
    void onUndo();
    // The checks and one undo step, without statistics.
    void applyUndoStep();
    void onRedo();
    // One tile step in either direction with its refresh; true when one was applied.
    bool undoOneTileState();
    bool redoOneTileState();
    // Undoes or redoes until the undo list holds `index` entries.
    void onJumpToHistoryState(int index);
    void onClearHistory();

    // The undo list's length when applyUndoStep began to apply a step; -1 when it did not.
    int undoCountBefore() const { return undoCountBefore_; }
    bool jumpingHistory() const { return jumpingHistory_; }

    // The filter stacks that filter and structure steps put back when the current document
    // has none of its own (the window's stacks of every open document).
    void setFilterStacks(std::unique_ptr<HistoryFilterStacks> stacks) { filterStacks_ = std::move(stacks); }

    static QString unreadableStepMessage();
    static QString selectionNotRestoredMessage();
    // The texts of the "Clear History" question the window shows.
    static QString clearHistoryQuestion(int steps);
    static QString clearHistoryDetail(const QString& megabytes);

private:
    // Applies the newest entry of one list by its kind.
    void dispatch(UndoDocument& doc, bool undo);
    void applyStep(UndoDocument& doc, bool undo);
    void tileStepLoop(UndoDocument& doc, bool undo);
    void applyMovedEntry(UndoDocument& doc, bool undo);
    // Structure steps: the stack changes, then the filter stacks follow the layers.
    void restoreMultiLayerStep(UndoDocument& doc, bool undo);
    void applyMaskStep(UndoDocument& doc, bool undo);
    void applyFilterStep(UndoDocument& doc, bool undo);
    void applySelectionStep(UndoDocument& doc, bool undo);
    void undoResizeStep(UndoDocument& doc);
    void redoResizeStep(UndoDocument& doc);
    // A resize step whose saved selection could not be read back was applied without it.
    void reportSelectionNotRestored(const HistoryEntry& step);
    // An entry whose saved pixels could not be read back: says so and drops it with the steps
    // that depend on it (every older undo step, or every redo step).
    void dropUnreadable(UndoDocument& doc, bool undo);

    HistoryFilterStacks* filterStacksOf(UndoDocument& doc);

    UndoWindow& window_;
    std::unique_ptr<HistoryFilterStacks> filterStacks_;
    int undoCountBefore_ = -1;
    bool jumpingHistory_ = false;
};

} // namespace vesk
