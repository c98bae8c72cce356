/*
 * Passes the undo commands' requests on to the document held by reference, keeping no state of its
 * own. What it adds is small: the undo block joins a setting with the time limit, and counting an
 * undo updates two statistics.
 */
#include "document/history/document_undo.h"

#include "document/document.h"

#include <algorithm>

namespace vesk {

History& DocumentUndo::history() {
    // The history is dereferenced unchecked, so the document must hold one before a command asks
    // for it.
    return *doc_.history;
}

void DocumentUndo::postChange(DocumentChanges changes) {
    doc_.postChange(changes);
}

TiledCanvas* DocumentUndo::editTarget(int32_t code) {
    return doc_.editTarget(code);
}

void DocumentUndo::markModified() {
    doc_.modified = true;
}

bool DocumentUndo::undoRedoBlocked() const {
    // Either reason is enough: the limits may forbid undo outright, or the time may have run out.
    return doc_.limits.blockUndoRedo || timeLimitExhausted();
}

bool DocumentUndo::timeLimitExhausted() const {
    // The clock is read on each call, so the answer can change between two calls.
    return doc_.limits.isTimeUp(challengeClockMs());
}

bool DocumentUndo::hasSelection() const {
    return doc_.hasSelection();
}

void DocumentUndo::translateSelection(int32_t dx, int32_t dy) {
    // Needs an existing selection; the pointer is not tested here.
    doc_.selection->translate(dx, dy);
}

void DocumentUndo::flattenQuickMaskToSelection() {
    doc_.flattenQuickMaskToSelection();
}

void DocumentUndo::countUndo(uint64_t chainLength) {
    addStat(&doc_.stats, &PaintStats::undos);
    raiseStat(&doc_.stats, &PaintStats::longestUndoChain, chainLength);
}

void DocumentUndo::countRedo() {
    addStat(&doc_.stats, &PaintStats::redos);
}

bool DocumentUndo::applyFlipStep(bool undo) {
    return doc_.replayFlipStep(undo);
}

LayerStack* DocumentUndo::layerStack() {
    // A borrowed pointer: ownership stays with the document.
    return doc_.layers.get();
}

Selection* DocumentUndo::selection() {
    return doc_.selection.get();
}

void DocumentUndo::reapplySelectionClip() {
    doc_.reapplySelectionClip();
}

void DocumentUndo::resizeCanvas(int32_t width, int32_t height, int32_t dx, int32_t dy, CanvasShape shape) {
    doc_.resizeCanvas(width, height, dx, dy, shape);
}

bool DocumentUndo::resampleLayers(int32_t width, int32_t height, int mode,
                                  const std::function<bool(int done, int total)>& progress) {
    return doc_.layers->resampleCanvas(width, height, mode, progress);
}

void DocumentUndo::resizeSideData(int32_t width, int32_t height, int mode) {
    doc_.resizeSideData(width, height, mode);
}

void DocumentUndo::setBackgroundColour(const Colour& colour) {
    doc_.backgroundColour = colour;
}

} // namespace vesk
