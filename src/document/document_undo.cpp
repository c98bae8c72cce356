/*
 * Gives undo and redo code a narrow way into one document: the calls pass on to doc_, which holds
 * the history, selection, layers and limits. None of the steps here asks undoRedoBlocked() itself,
 * so a caller that must respect the block has to ask before it applies anything.
 */
#include "document/document_undo.h"

#include "document/document.h"

#include <algorithm>

namespace vesk {

History& DocumentUndo::history() {
    return *doc_.history;
}

TiledCanvas* DocumentUndo::editTarget(int32_t code) {
    return doc_.editTarget(code);
}

void DocumentUndo::markModified() {
    doc_.modified = true;
}

bool DocumentUndo::undoRedoBlocked() const {
    return doc_.limits.blockUndoRedo || timeLimitExhausted();
}

bool DocumentUndo::timeLimitExhausted() const {
    return doc_.limits.isTimeUp(challengeClockMs());
}

bool DocumentUndo::hasSelection() const {
    return doc_.hasSelection();
}

void DocumentUndo::translateSelection(int32_t dx, int32_t dy) {
    doc_.selection->translate(dx, dy);
}

void DocumentUndo::flattenQuickMaskToSelection() {
    doc_.flattenQuickMaskToSelection();
}

void DocumentUndo::countUndo(uint64_t chainLength) {
    // Both records get the same update. The chain figure is a running maximum: chains of 3, 5 and
    // 2 leave 5.
    for (PaintStats* s : {&doc_.stats, &lifetimePaintStats()}) {
        ++s->undos;
        s->longestUndoChain = std::max(s->longestUndoChain, chainLength);
    }
}

void DocumentUndo::countRedo() {
    ++doc_.stats.redos;
    ++lifetimePaintStats().redos;
}

bool DocumentUndo::applyFlipStep(bool undo) {
    return doc_.replayFlipStep(undo);
}

bool DocumentUndo::applyResizeStep(bool undo, const std::function<bool(int done, int total)>& progress,
                                   CanvasChange* change) {
    const HistoryEntry* step = undo ? doc_.history->undoTop() : doc_.history->redoTop();
    if (!step || step->kind != HistoryEntryKind::Resize)
        return false;
    // Copied before the step runs, so the entry is not read after the history has moved. The sizes
    // stay in recorded order for undo too, old first.
    CanvasChange sizes{step->oldWidth, step->oldHeight, step->newWidth, step->newHeight, step->resample};
    const bool applied = undo ? doc_.undoResizeStep() : doc_.redoResizeStep(progress);
    if (applied && change)
        *change = sizes;
    return applied;
}

LayerStack* DocumentUndo::layerStack() {
    return doc_.layers.get();
}

} // namespace vesk
