/*
 * Carries out undo, redo, jumping and clearing on the current document's history, reaching the
 * document and the window through their interfaces. An undo or redo first settles open edits and
 * gives way to temporary modes; only then does dispatch read the newest entry, hand it to the
 * applier for its kind and post one change notice if either list changed length. Appliers move an
 * entry between the lists or drop it, so its fields must be read in the right order around that
 * move. Resize steps have window-free functions of their own, which the controller wraps with
 * progress and refresh.
 */
#include "document/history/undo_controller.h"

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"

#include <QDebug>

namespace vesk {

QString UndoController::unreadableStepMessage() {
    return QStringLiteral("Can't restore that step - its saved pixels could not be read back.");
}

QString UndoController::selectionNotRestoredMessage() {
    return QStringLiteral("The selection could not be restored - its saved copy could not be read back.");
}

// The return value reports readability, not whether the selection changed: true also covers a step
// without selection bytes and one that no longer fits. The caller must resize the selection first,
// because the step's size is compared with the size the selection has now.
bool UndoDocument::restoreSelectionFromStep(HistoryEntry& step) {
    // A spilled step whose scratch file was unreadable has lost its selection bytes.
    if (step.damaged)
        return false;
    Selection* s = selection();
    if (step.tiles.empty() || !s || !s->hasBytes())
        return true;
    // With a step saved at 800 x 600 and a selection now at 1000 x 600, the bytes would land on
    // the wrong rows, so the selection is left alone and this is not a failure.
    if (s->width() != step.selectionWidth || s->height() != step.selectionHeight)
        return true;
    std::vector<uint8_t> bytes;
    if (!step.joinedTileBytes(bytes))
        return false;
    // The saved bytes replace the whole mask, so their count has to match it exactly, even after
    // the dimensions agreed.
    if (bytes.size() != s->mask().size())
        return true;
    // The clip goes in first and the bytes after it: they were clipped when they were saved,
    // and multiplying the soft edge of a round canvas in a second time would darken it.
    reapplySelectionClip();
    s->restoreMask(std::move(bytes));
    return true;
}

// Counts an undo only if the undo list changed length. The -1 set here survives every early return
// of applyUndoStep, so cancelling a transform or undoing a liquify stroke is not counted. The
// document is looked up after the step because settling edits can change which one is current.
void UndoController::onUndo() {
    undoCountBefore_ = -1;
    applyUndoStep();
    UndoDocument* doc = window_.currentDocument();
    if (!doc || undoCountBefore_ < 0 || doc->history().undoCount() == undoCountBefore_)
        return;
    // A dropped step that no longer applied also shortened the list and counts.
    const uint64_t pushes = doc->history().pushCount();
    // A push since the last counted undo breaks the run. Three undos in a row count as lengths 1,
    // 2 and 3; after a new edit the next undo counts as 1 again. A redo breaks the run too, by
    // setting the length to 0 in onRedo.
    if (pushes != doc->undoChainPushCount)
        doc->undoChainLength = 0;
    ++doc->undoChainLength;
    doc->undoChainPushCount = pushes;
    doc->countUndo(doc->undoChainLength);
}

// The order of the checks decides what one undo command is spent on. Each temporary mode that
// takes it returns at once, so the history is reached only when nothing else used the command up.
void UndoController::applyUndoStep() {
    UndoDocument* doc = window_.currentDocument();
    if (!doc)
        return;
    if (window_.refuseWhileStroking(QStringLiteral("Can't undo")))
        return;
    window_.finishPendingEdits();
    // Finishing the edits may have changed or closed the current document, so the pointer from
    // before the call is not used again.
    doc = window_.currentDocument();
    if (!doc)
        return;
    if (window_.liquifyActive()) {
        window_.undoLiquifyStroke();
        return;
    }
    if (window_.hasPendingSelectionTransform()) {
        window_.cancelSelectionTransform();
        return;
    }
    if (window_.hasPendingFreeTransform()) {
        window_.cancelFreeTransform();
        return;
    }
    if (window_.clearModifierPanelContent())
        return;
    if (doc->undoRedoBlocked())
        return;
    if (window_.cropUndo())
        return;
    // Flushed before the undo count is read, so that an opacity step still waiting to be recorded
    // is the one this undo takes back.
    window_.flushPendingOpacityStep();
    if (window_.closeFilterEditor())
        return;
    History& h = doc->history();
    if (h.undoCount() == 0)
        return;
    // The steps from before quick mask mode cannot be undone inside it.
    const int base = window_.quickMaskUndoBase();
    // A base of 5 means that 5 steps existed on entering the mode: with 6 on the list one can be
    // undone, with 5 the command does nothing. A negative base sets no limit.
    if (window_.quickMaskActive() && base >= 0 && h.undoCount() <= base)
        return;
    // Recorded as late as possible, since a value of 0 or more tells onUndo that a history step
    // was really attempted.
    undoCountBefore_ = h.undoCount();
    dispatch(*doc, true);
}

// Follows the order of applyUndoStep with two differences: a pending transform refuses the redo
// with a message instead of being cancelled, and there is no quick mask limit.
void UndoController::onRedo() {
    UndoDocument* doc = window_.currentDocument();
    if (!doc)
        return;
    if (window_.refuseWhileStroking(QStringLiteral("Can't redo")))
        return;
    window_.finishPendingEdits();
    doc = window_.currentDocument();
    if (!doc)
        return;
    if (window_.liquifyActive()) {
        window_.redoLiquifyStroke();
        return;
    }
    if (window_.hasPendingFreeTransform() || window_.hasPendingSelectionTransform()) {
        const QString text = QStringLiteral("Finish or cancel the transform before redoing.");
        window_.showMessage(text, 3000);
        window_.showToast(text, 3000);
        return;
    }
    if (doc->undoRedoBlocked())
        return;
    if (window_.cropRedo())
        return;
    window_.flushPendingOpacityStep();
    if (window_.closeFilterEditor())
        return;
    if (doc->history().redoCount() == 0)
        return;
    // Counted before it is applied: a redo that cannot be applied still counts.
    doc->undoChainLength = 0;
    doc->countRedo();
    dispatch(*doc, false);
}

// Every step undone or redone (or dropped because it could not be) reaches the views through
// the document's change notice, whichever applier ran.
void UndoController::dispatch(UndoDocument& doc, bool undo) {
    // The changes are worked out before the step runs, because the applier may move or drop the
    // entry they are read from. With no entry to read, every kind of change is assumed.
    History& h = doc.history();
    const HistoryEntry* top = undo ? h.undoTop() : h.redoTop();
    const DocumentChanges changes = (top ? changesOfEntry(*top) : kEveryDocumentChange) |
                                    DocumentChange::History | DocumentChange::FileState;
    const int undoBefore = h.undoCount();
    const int redoBefore = h.redoCount();
    applyStep(doc, undo);
    // Both counts are compared because the appliers differ. From 5 undo and 0 redo entries, an
    // applied undo gives 4 and 1 while a dropped one gives 4 and 0, and both need a notice. A
    // cancelled resize redo leaves both counts alone and posts nothing.
    if (h.undoCount() != undoBefore || h.redoCount() != redoBefore)
        doc.postChange(changes);
}

void UndoController::applyStep(UndoDocument& doc, bool undo) {
    History& h = doc.history();
    const uint32_t kind = undo ? h.undoTopKind() : h.redoTopKind();
    switch (HistoryEntryKind(kind)) {
    case HistoryEntryKind::Structure:
        restoreMultiLayerStep(doc, undo);
        return;
    case HistoryEntryKind::LayerProperties:
    case HistoryEntryKind::Adjustment:
    case HistoryEntryKind::TypeLayer:
    case HistoryEntryKind::FillLayer:
    case HistoryEntryKind::MaskChange:
    case HistoryEntryKind::MaskMoved:
    case HistoryEntryKind::LayerMoved:
        // These kinds store plain before and after values, so one applier can move the entry and
        // write back the side that is wanted.
        applyMovedEntry(doc, undo);
        return;
    case HistoryEntryKind::MaskApplied:
        applyMaskStep(doc, undo);
        return;
    case HistoryEntryKind::FilterStack:
        applyFilterStep(doc, undo);
        return;
    case HistoryEntryKind::CanvasFlip:
        if (doc.applyFlipStep(undo))
            window_.refreshWholeCanvas();
        return;
    case HistoryEntryKind::Selection:
        applySelectionStep(doc, undo);
        return;
    case HistoryEntryKind::Resize:
        if (undo)
            undoResizeStep(doc);
        else
            redoResizeStep(doc);
        return;
    // Tile steps arrive here, and so does a kind without a case above. On undo such an entry is
    // dropped further down, so it cannot block the older steps; on redo it stays in place.
    default:
        tileStepLoop(doc, undo);
        return;
    }
}

// Applies one tile step, then goes on while the next entry is a tile step of the same group. Group
// 0 means ungrouped and ends after one step. With groups 0, 7, 7 from oldest to newest, one undo
// takes back the two steps of group 7 and stops at the 0. A step that fails ends the loop, and
// kMaxGroupSteps bounds it.
void UndoController::tileStepLoop(UndoDocument& doc, bool undo) {
    History& h = doc.history();
    const uint32_t group = undo ? h.undoTopGroup() : h.redoTopGroup();
    for (int i = 0; i < History::kMaxGroupSteps; ++i) {
        const bool applied = undo ? undoOneTileState() : redoOneTileState();
        if (!applied || group == 0)
            return;
        const HistoryEntry* next = undo ? h.undoTop() : h.redoTop();
        if (next && next->kind != HistoryEntryKind::TileStep)
            return;
        if ((undo ? h.undoTopGroup() : h.redoTopGroup()) != group)
            return;
    }
}

bool UndoController::undoOneTileState() {
    UndoDocument* doc = window_.currentDocument();
    if (!doc)
        return false;
    History& h = doc->history();
    const HistoryEntry* top = h.undoTop();
    const int32_t target = top ? top->target : -1;
    TiledCanvas* canvas = target >= 0 ? doc->editTarget(target) : nullptr;
    if (!canvas) {
        // An undo entry without a canvas is removed, since left on top it would stop every later
        // undo from reaching the steps below it. Returning false also ends a group at this point.
        if (top)
            qWarning() << "undo: dropping a tile step whose target layer" << target << "no longer resolves";
        h.dropNewestUndo();
        return false;
    }
    // Copied while the entry is still the newest undo step; applying it takes it off that place,
    // and the values are needed afterwards.
    const int32_t dx = top->selectionDx;
    const int32_t dy = top->selectionDy;
    const uint32_t kind = uint32_t(top->kind);
    std::vector<TileKey> keys;
    const HistoryStepResult result = h.undoTileStep(*canvas, nullptr, &keys);
    if (result == HistoryStepResult::WrongKind) {
        qWarning() << "undo: no handler for history step kind" << kind << "- discarding it";
        h.dropNewestUndo();
        return false;
    }
    if (result == HistoryStepResult::Unreadable) {
        dropUnreadable(*doc, true);
        return false;
    }
    // The entry stores the offset in the redo direction. With a stored dx of 12 the undo moves the
    // selection by -12, and the redo moves it by 12.
    if ((dx != 0 || dy != 0) && doc->hasSelection()) {
        doc->translateSelection(-dx, -dy);
        window_.emitSelectionChanged();
    }
    // Only the tiles whose pixels were swapped are forgotten by the renderer, so the rest of its
    // cache stays usable.
    window_.dropCachedTiles(target, keys);
    // Outside quick mask mode the mask itself is not being edited, so its restored content has to
    // be carried into the selection to have an effect there.
    if (target == kEditTargetQuickMask && !window_.quickMaskActive())
        doc->flattenQuickMaskToSelection();
    doc->markModified();
    return true;
}

// Mirrors undoOneTileState, except that an unresolved target or a wrong kind leaves the entry on
// the redo list instead of dropping it.
bool UndoController::redoOneTileState() {
    UndoDocument* doc = window_.currentDocument();
    if (!doc)
        return false;
    History& h = doc->history();
    const HistoryEntry* top = h.redoTop();
    const int32_t target = top ? top->target : -1;
    // An entry whose target no longer resolves stays where it is: redo has no effect until
    // a push or a clear empties the list.
    TiledCanvas* canvas = target >= 0 ? doc->editTarget(target) : nullptr;
    if (!canvas)
        return false;
    const int32_t dx = top->selectionDx;
    const int32_t dy = top->selectionDy;
    std::vector<TileKey> keys;
    const HistoryStepResult result = h.redoTileStep(*canvas, nullptr, &keys);
    if (result == HistoryStepResult::WrongKind)
        return false;
    if (result == HistoryStepResult::Unreadable) {
        dropUnreadable(*doc, false);
        return false;
    }
    if ((dx != 0 || dy != 0) && doc->hasSelection()) {
        doc->translateSelection(dx, dy);
        window_.emitSelectionChanged();
    }
    window_.dropCachedTiles(target, keys);
    if (target == kEditTargetQuickMask && !window_.quickMaskActive())
        doc->flattenQuickMaskToSelection();
    doc->markModified();
    return true;
}

// The steps behind an unreadable one go with it, because they apply only to the state it would
// have produced. The label is copied first, as the drop destroys the entry.
void UndoController::dropUnreadable(UndoDocument& doc, bool undo) {
    History& h = doc.history();
    const HistoryEntry* top = undo ? h.undoTop() : h.redoTop();
    const QString label = top ? QString::fromStdString(top->label) : QString();
    const int dropped = undo ? h.dropNewestUndoWithOlder() : h.dropAllRedo();
    qWarning().noquote() << QStringLiteral(
                                "%1: the step \"%2\" could not be read back; dropped it and %3 step(s) "
                                "that depend on it")
                                .arg(undo ? QStringLiteral("undo") : QStringLiteral("redo"), label)
                                .arg(dropped - 1);
    const QString text = unreadableStepMessage();
    window_.showMessage(text, 4000);
    window_.showToast(text, 4000);
}

// The entry changes lists before its values are applied and is then read through the returned
// pointer. It therefore moves even when its layer is gone: the weak pointer locks to null and the
// window changes nothing.
void UndoController::applyMovedEntry(UndoDocument& doc, bool undo) {
    HistoryEntry* e = doc.history().moveNewest(undo);
    if (!e)
        return;
    switch (e->kind) {
    case HistoryEntryKind::LayerProperties:
        window_.restoreLayerPropsStep(e->layer.lock(), undo ? e->propsBefore : e->propsAfter);
        for (const HistoryEntry::LayerPropsChange& more : e->morePropsChanges)
            window_.restoreLayerPropsStep(more.layer.lock(), undo ? more.before : more.after);
        return;
    case HistoryEntryKind::Adjustment:
        window_.restoreAdjustmentStep(e->layer.lock(), undo ? e->adjustmentBefore : e->adjustmentAfter,
                                      undo ? e->blendModeBefore : e->blendModeAfter);
        return;
    case HistoryEntryKind::TypeLayer:
        window_.restoreTypeLayerStep(e->layer.lock(), undo ? e->textBefore : e->textAfter);
        return;
    case HistoryEntryKind::FillLayer:
        window_.restoreFillStep(e->layer.lock(), undo ? e->fillBefore : e->fillAfter);
        return;
    case HistoryEntryKind::MaskChange:
        window_.restoreLayerMaskStep(e->layer.lock(), undo ? e->maskBefore : e->maskAfter,
                                     undo ? e->editMaskBefore : e->editMaskAfter);
        return;
    case HistoryEntryKind::MaskMoved:
        // The entry keeps both masks from before the move. Undo gives each layer its own one back;
        // redo leaves the source without a mask and hands the source's mask and edit state to the
        // target, replacing what the target had.
        if (undo) {
            window_.restoreLayerMaskStep(e->sourceLayer.lock(), e->sourceMask, e->sourceEditMask);
            window_.restoreLayerMaskStep(e->targetLayer.lock(), e->targetMask, e->targetEditMask);
        } else {
            window_.restoreLayerMaskStep(e->sourceLayer.lock(), nullptr, false);
            window_.restoreLayerMaskStep(e->targetLayer.lock(), e->sourceMask, e->sourceEditMask);
        }
        return;
    case HistoryEntryKind::LayerMoved: {
        TiledCanvas* canvas = doc.editTarget(e->target);
        if (!canvas)
            return; // nothing changes, but the entry has moved
        // With a stored dx of 10 the content goes 10 pixels back on undo and 10 forward on redo.
        // Moved content can touch any tile, so whole caches are invalidated instead of single
        // keys.
        canvas->translate(undo ? -e->dx : e->dx, undo ? -e->dy : e->dy);
        canvas->touchAllTiles();
        window_.invalidateCanvas(e->target);
        window_.invalidateAllTiles();
        doc.markModified();
        return;
    }
    default:
        return;
    }
}

void UndoController::restoreMultiLayerStep(UndoDocument& doc, bool undo) {
    LayerStack* stack = doc.layerStack();
    if (!stack)
        return;
    History& h = doc.history();
    // Shared pointers to the old layers are held until the end, so a layer the step removes stays
    // alive while its filter stack is being cleared by address.
    const std::vector<LayerPtr> before = stack->layers;
    History::RestoredFilters filters;
    const HistoryStepResult r = undo ? h.undoStructureStep(*stack, &filters) : h.redoStructureStep(*stack);
    if (r != HistoryStepResult::Applied)
        return;
    if (HistoryFilterStacks* stacks = filterStacksOf(doc)) {
        // Layers that left the stack lose their filters first, then the stacks saved with the step
        // are set. Only undo fills `filters`, so after a redo the second loop has nothing to do.
        for (const LayerPtr& layer : before) {
            if (stack->indexOf(layer.get()) < 0)
                stacks->setStack(layer.get(), HistoryFilterStack());
        }
        for (auto& [layer, stackCopy] : filters)
            stacks->setStack(layer.get(), std::move(stackCopy));
    }
    window_.invalidateAllTiles();
    window_.pointFilterPanelAtActiveLayer();
    doc.markModified();
}

// Reverts or repeats the pixel change first, then fixes the layer's mask: undo puts back the mask
// and its edit state, redo takes the mask away because the pixels already contain its effect.
void UndoController::applyMaskStep(UndoDocument& doc, bool undo) {
    History& h = doc.history();
    const int32_t target = undo ? h.undoTopTarget() : h.redoTopTarget();
    TiledCanvas* canvas = target >= 0 ? doc.editTarget(target) : nullptr;
    if (!canvas) {
        // Only undo drops an entry without a canvas; a redo leaves it on its list.
        if (undo) {
            qWarning() << "undo: dropping an apply-mask step whose layer" << target << "no longer resolves";
            h.dropNewestUndo();
        }
        return;
    }
    std::vector<TileKey> keys;
    std::shared_ptr<Layer> layer;
    std::shared_ptr<TiledCanvas> mask;
    bool editMask = false;
    const HistoryStepResult r = undo ? h.undoApplyMaskStep(*canvas, &layer, &mask, &editMask, nullptr, &keys)
                                     : h.redoApplyMaskStep(*canvas, &layer, nullptr, &keys);
    if (r == HistoryStepResult::Unreadable) {
        dropUnreadable(doc, undo);
        return;
    }
    if (r != HistoryStepResult::Applied)
        return;
    window_.dropCachedTiles(target, keys);
    LayerStack* stack = doc.layerStack();
    // A layer outside the current stack keeps its mask as it is, although the entry has already
    // moved and the cached tiles were dropped.
    if (!layer || !stack || stack->indexOf(layer.get()) < 0)
        return;
    layer->restoreMask(undo ? mask : nullptr, undo ? editMask : false);
    window_.invalidateLayer(layer.get());
    window_.invalidateAllTiles();
    doc.markModified();
}

// The document's own stacks win over the controller's. The result is null when neither exists, so
// callers must allow for that.
HistoryFilterStacks* UndoController::filterStacksOf(UndoDocument& doc) {
    HistoryFilterStacks* own = doc.filterStacks();
    return own ? own : filterStacks_.get();
}

void UndoController::applyFilterStep(UndoDocument& doc, bool undo) {
    History& h = doc.history();
    HistoryFilterStacks* stacks = filterStacksOf(doc);
    const HistoryStepResult r =
        undo ? h.undoFilterStep(stacks, nullptr, nullptr) : h.redoFilterStep(stacks, nullptr, nullptr);
    if (r != HistoryStepResult::Applied)
        return;
    window_.rebuildFilterPanel();
}

void UndoController::applySelectionStep(UndoDocument& doc, bool undo) {
    const HistoryStepResult r = doc.history().swapSelectionStep(doc.selection(), undo);
    if (r == HistoryStepResult::Unreadable) {
        dropUnreadable(doc, undo);
        return;
    }
    // Any other result means the selection did not change, so no signal is sent.
    if (r != HistoryStepResult::Applied)
        return;
    window_.emitSelectionChanged();
}

void UndoController::reportSelectionNotRestored(const HistoryEntry& step) {
    qWarning().noquote() << QStringLiteral("undo: the selection saved with \"%1\" could not be read back")
                                .arg(QString::fromStdString(step.label));
    const QString text = selectionNotRestoredMessage();
    window_.showMessage(text, 4000);
    window_.showToast(text, 4000);
}

namespace resizestep {

// The entry stays the newest undo step until everything has been restored and moves to the redo
// list last. The size is restored before the selection, because restoreSelectionFromStep accepts
// only bytes that match the current size.
UndoResult undo(UndoDocument& doc, bool* selectionRestored) {
    History& h = doc.history();
    HistoryEntry* step = h.takeResizeStep(true);
    if (!step)
        return UndoResult::NoStep;
    if (step->resample) {
        LayerStack* stack = doc.layerStack();
        // Image size is undone from the saved canvases, not by scaling back, which would not
        // return the original pixels. Side data has no such copy here and is scaled with the
        // step's mode.
        if (!stack || !stack->restoreCanvases(step->savedLayers, step->oldWidth, step->oldHeight)) {
            qWarning() << "undo: dropping a resize step that no longer applies";
            h.dropNewestUndo();
            return UndoResult::Dropped;
        }
        doc.resizeSideData(step->oldWidth, step->oldHeight, step->resampleMode);
    } else {
        // If growing from 800 to 1000 wide moved the content by 100, undo sets 800 again and moves
        // it by -100.
        doc.resizeCanvas(step->oldWidth, step->oldHeight, -step->offsetX, -step->offsetY, step->shapeBefore);
    }
    const bool restored = doc.restoreSelectionFromStep(*step);
    if (selectionRestored)
        *selectionRestored = restored;
    doc.setBackgroundColour(step->backgroundBefore);
    doc.markModified();
    h.moveNewest(true);
    return UndoResult::Applied;
}

// Does not touch the entry until the end, so a cancelled resample returns with the step still on
// the redo list and the background colour unchanged.
bool redo(UndoDocument& doc, const std::function<bool(int done, int total)>& progress) {
    History& h = doc.history();
    const HistoryEntry* step = h.takeResizeStep(false);
    if (!step)
        return false;
    // Copied first: a resample reports progress, and a progress dialog runs events.
    const bool resample = step->resample;
    const int32_t width = step->newWidth, height = step->newHeight;
    const int32_t dx = step->offsetX, dy = step->offsetY;
    const int mode = step->resampleMode;
    const CanvasShape shape = step->shapeAfter;
    const Colour background = step->backgroundAfter;
    if (resample) {
        if (!doc.resampleLayers(width, height, mode, progress))
            return false;
        doc.resizeSideData(width, height, mode);
    } else {
        doc.resizeCanvas(width, height, dx, dy, shape);
    }
    // The selection is not restored on redo: the resize itself resized it.
    doc.setBackgroundColour(background);
    doc.markModified();
    h.moveNewest(false);
    return true;
}

} // namespace resizestep

void UndoController::undoResizeStep(UndoDocument& doc) {
    const HistoryEntry* step = doc.history().takeResizeStep(true);
    if (!step)
        return;
    // Copied before the undo because a dropped step no longer exists afterwards. `step` is read
    // again only in the Applied case, where the entry has moved but still lives.
    const int32_t oldWidth = step->oldWidth, oldHeight = step->oldHeight;
    const int32_t newWidth = step->newWidth, newHeight = step->newHeight;
    const bool resample = step->resample;
    bool selectionRestored = true;
    switch (resizestep::undo(doc, &selectionRestored)) {
    case resizestep::UndoResult::NoStep:
        return;
    case resizestep::UndoResult::Dropped:
        return;
    case resizestep::UndoResult::Applied:
        break;
    }
    // The canvas is whole again even when the selection saved with it is not: the step is
    // applied and kept, and the loss is said. The entry lives on, now on the redo list.
    if (!selectionRestored)
        reportSelectionNotRestored(*step);
    // The undo goes from the step's new size to its old one, so the sizes are passed in reverse;
    // redoResizeStep passes them in stored order.
    window_.refreshAfterCanvasChange(newWidth, newHeight, oldWidth, oldHeight, resample);
}

void UndoController::redoResizeStep(UndoDocument& doc) {
    const HistoryEntry* step = doc.history().takeResizeStep(false);
    if (!step)
        return;
    // Copied first: the task runs inside a modal dialog's event loop.
    const bool resample = step->resample;
    const int32_t oldWidth = step->oldWidth, oldHeight = step->oldHeight;
    const int32_t newWidth = step->newWidth, newHeight = step->newHeight;
    const bool applied = window_.runWithProgress(
        QStringLiteral("Resize Image"), QStringLiteral("Resampling layers..."),
        [&doc](const UndoWindow::ProgressReporter& progress) { return resizestep::redo(doc, progress); });
    if (!applied) {
        // Cancelled: the step stays to be redone; the canvases were put back as they were.
        window_.invalidateAllTiles();
        return;
    }
    window_.refreshAfterCanvasChange(oldWidth, oldHeight, newWidth, newHeight, resample);
}

// `index` is the wanted length of the undo list. With 7 undo and 3 redo entries, 0 to 10 are in
// range and 7 is where the document already stands; 4 undoes and 9 redoes. The steps run through
// onUndo and onRedo, so they count in the statistics.
void UndoController::onJumpToHistoryState(int index) {
    UndoDocument* doc = window_.currentDocument();
    if (!doc || jumpingHistory_)
        return;
    if (window_.refuseWhileStroking(QStringLiteral("Can't jump through history")))
        return;
    if (window_.liquifyActive())
        return;
    // The open edits are committed first: an undo spent on cancelling one would end the jump
    // there. The list clicked keeps its steps below the new ones, so the index still names the
    // state the painter picked.
    window_.settleOpenEdits();
    doc = window_.currentDocument();
    if (!doc)
        return;
    window_.flushPendingOpacityStep();
    History& h = doc->history();
    const int undoCount = h.undoCount();
    if (index < 0 || index > undoCount + h.redoCount() || index == undoCount)
        return;
    // Blocks a second jump or a clear while this one runs, which matters because redoing a
    // resample runs a dialog's event loop.
    jumpingHistory_ = true;
    if (index < undoCount) {
        while (h.undoCount() > index) {
            const int before = h.undoCount();
            onUndo();
            // A step that was refused, cancelled or spent on something else leaves the count as it
            // was; without this check the loop would never end. A grouped step may lower the count
            // by more than one.
            if (h.undoCount() == before)
                break;
        }
    } else {
        while (h.undoCount() < index) {
            const int before = h.undoCount();
            onRedo();
            if (h.undoCount() == before)
                break;
        }
    }
    // The steps' notices are folded into one refresh after this event, when the list is no
    // longer skipping its rebuilds.
    jumpingHistory_ = false;
}

void UndoController::onClearHistory() {
    UndoDocument* doc = window_.currentDocument();
    if (!doc || jumpingHistory_)
        return;
    if (window_.refuseWhileStroking(QStringLiteral("Can't clear history")))
        return;
    if (window_.liquifyActive() || doc->timeLimitExhausted())
        return;
    History& h = doc->history();
    const int steps = h.undoCount() + h.redoCount();
    if (steps == 0)
        return;
    // Measured before clearing, as the same figure is shown in the question and in the closing
    // toast. 5767168 bytes give "5.5".
    const QString megabytes = QString::number(double(h.bytesInMemory()) / 1048576.0, 'f', 1);
    if (!window_.confirmClearHistory(steps, megabytes))
        return;
    // The editor is closed and the waiting opacity step flushed only after a Yes, and before the
    // clear, so that a step recorded by either is discarded with the rest.
    window_.closeFilterEditor();
    window_.flushPendingOpacityStep();
    h.clear();
    window_.showToast(QStringLiteral("History cleared - %1 MB freed").arg(megabytes), 4500);
}

// Gives "Discard all 1 history step?" for 1 and "Discard all 3 history steps?" for 3.
QString UndoController::clearHistoryQuestion(int steps) {
    return QStringLiteral("Discard all %1 history step%2?")
        .arg(steps)
        .arg(steps == 1 ? QString() : QStringLiteral("s"));
}

QString UndoController::clearHistoryDetail(const QString& megabytes) {
    return QStringLiteral("This frees around %1 MB of memory.\nCareful - you can't undo this change!")
        .arg(megabytes);
}

} // namespace vesk
