/*
 * Turns marquee, lasso and magic wand gestures into changes of the document's selection.
 * Unfinished shapes live in state_; when one is completed, the selection is copied, the shape
 * combined into it, and record commits the difference and tells the host. A replace-mode press
 * inside the selection, for the marquee and both lassos, moves the outline instead: beginMove,
 * dragMove and endMove share savedMask_ as the before-state.
 */
#include "tools/selection_tools.h"

#include <cmath>
#include <utility>

#include "document/document.h"
#include "tools/marquee_shape.h"
#include "tools/tool_host.h"

namespace vesk {

namespace {

SelectionMode modeOf(Qt::KeyboardModifiers mods) {
    return selectionModeFromModifiers(mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::AltModifier));
}

} // namespace

Document* SelectionTools::document() const {
    return host_.document();
}

bool SelectionTools::isInsideSelection(float x, float y) const {
    const Document* doc = document();
    if (!doc || !doc->hasSelection())
        return false;
    // Truncated toward zero, as the press point is everywhere else in these tools.
    const int32_t px = int32_t(x);
    // Truncation makes -0.4 into 0, so such a point counts as the first row or column, while -1
    // and below fail the range test.
    const int32_t py = int32_t(y);
    const Selection& sel = *doc->selection;
    if (px < 0 || py < 0 || px >= sel.width() || py >= sel.height())
        return false;
    // Half coverage is not inside: 128 fails, 129 passes, so a press on the faint part of a soft
    // edge starts a new shape.
    return sel.at(px, py) > 128;
}

std::vector<uint8_t> SelectionTools::snapshot(const Document& doc) const {
    const Selection& sel = *doc.selection;
    if (sel.width() < 1 || sel.height() < 1)
        return {};
    return sel.snapshot();
}

// Call this after the selection has changed, with a copy taken before. The host is notified even
// when the bytes turn out equal.
void SelectionTools::record(Document& doc, const char* label, const SelectionCopy& before) {
    // Records and counts only when the bytes changed.
    doc.commitSelectionCopy(label, before);
    host_.selectionChanged();
    host_.requestRepaint();
}

void SelectionTools::applyOutline(Document& doc, const std::vector<Point2D>& points, SelectionMode mode) {
    // Fewer than three points enclose no area. In replace mode that acts as a click that
    // deselects; the other modes leave the selection alone.
    if (points.size() >= 3)
        doc.selection->combine(points, mode);
    else if (mode == SelectionMode::Replace)
        doc.selection->clear();
}

// ---------------------------------------------------------------------------------------------
// Marquee

void SelectionTools::marqueePress(Point2D p, Qt::KeyboardModifiers mods) {
    const SelectionMode mode = modeOf(mods);
    // Only replace mode turns a press inside into a move; the other modes must be able to start a
    // shape there to change the selection.
    if (mode == SelectionMode::Replace && isInsideSelection(p.x, p.y)) {
        beginMove(p);
        return;
    }
    MarqueeDrag& m = state_.marquee;
    m.active = true;
    // Both corners start at the press, so a release without a move has zero size and shapeFromDrag
    // treats it as a click.
    m.startX = m.currentX = p.x;
    m.startY = m.currentY = p.y;
    m.mode = mode;
    host_.requestRepaint();
}

void SelectionTools::marqueeMove(Point2D p) {
    if (state_.movingSelection) {
        dragMove(p);
        return;
    }
    state_.marquee.currentX = p.x;
    state_.marquee.currentY = p.y;
    host_.requestRepaint();
}

void SelectionTools::marqueeRelease(bool ellipse) {
    // A press that began a move never set up a marquee, so the release has to end the move and
    // leave before any shape is combined.
    if (state_.movingSelection) {
        endMove();
        return;
    }
    Document* doc = document();
    if (!doc)
        return;
    // The copy must come before shapeFromDrag, which changes the selection in place; taken later,
    // it would leave nothing to undo.
    const SelectionCopy before = doc->selection->compactCopy();
    bool changed = false;
    marquee::shapeFromDrag(state_.marquee, changed, *doc->selection, ellipse);
    record(*doc, ellipse ? "Elliptical Marquee" : "Rectangular Marquee", before);
}

// ---------------------------------------------------------------------------------------------
// Freehand lasso

bool SelectionTools::lassoPress(Point2D p, Qt::KeyboardModifiers mods) {
    // A press during a drawing extends it, under the usual spacing rule. True is returned only
    // when a new lasso starts.
    if (state_.lassoDrawing) {
        LassoStroke::addPoint(state_.lassoPoints, p);
        host_.requestRepaint();
        return false;
    }
    const SelectionMode mode = modeOf(mods);
    if (mode == SelectionMode::Replace && isInsideSelection(p.x, p.y)) {
        beginMove(p);
        return false;
    }
    state_.lassoDrawing = true;
    state_.lassoPoints.clear();
    state_.lassoPoints.push_back(p);
    state_.lassoMode = mode;
    host_.requestRepaint();
    return true;
}

void SelectionTools::lassoAddPoint(Point2D p) {
    if (LassoStroke::addPoint(state_.lassoPoints, p))
        host_.requestRepaint();
}

void SelectionTools::lassoFinish() {
    Document* doc = document();
    if (!doc)
        return;
    const SelectionCopy before = doc->selection->compactCopy();
    state_.lassoDrawing = false;
    applyOutline(*doc, state_.lassoPoints, state_.lassoMode);
    // Emptied only after applyOutline has read the points.
    state_.lassoPoints.clear();
    record(*doc, "Lasso", before);
}

// ---------------------------------------------------------------------------------------------
// Polygonal lasso

void SelectionTools::polygonalPress(Point2D p, Qt::KeyboardModifiers mods) {
    if (!state_.polygonOpen) {
        const SelectionMode mode = modeOf(mods);
        if (mode == SelectionMode::Replace && isInsideSelection(p.x, p.y)) {
            beginMove(p);
            return;
        }
        state_.polygonOpen = true;
        state_.polygonPoints.clear();
        // The first corner's modifiers fix the mode for the whole polygon; those held at later
        // clicks are ignored.
        state_.polygonMode = mode;
    }
    // Every click is a corner, however close to the last.
    state_.polygonPoints.push_back(p);
    state_.polygonRubberBand = p;
    host_.requestRepaint();
}

void SelectionTools::polygonalMove(Point2D p) {
    state_.polygonRubberBand = p;
    host_.requestRepaint();
}

bool SelectionTools::polygonalDoubleClick() {
    // The double click's own press added its point once more.
    if (state_.polygonPoints.size() >= 2)
        state_.polygonPoints.pop_back();
    // Corners A, B, C, C arrive here as A, B, C and are combined; A, B, B arrive as two points,
    // which applyOutline takes as no shape.
    return commitPolygonal();
}

bool SelectionTools::commitPolygonal() {
    Document* doc = document();
    if (!state_.polygonOpen || !doc)
        return false;
    const SelectionCopy before = doc->selection->compactCopy();
    applyOutline(*doc, state_.polygonPoints, state_.polygonMode);
    state_.polygonOpen = false;
    state_.polygonPoints.clear();
    record(*doc, "Polygonal Lasso", before);
    return true;
}

// Open corners have not touched the selection yet, so dropping them needs no history step. False
// means no polygon was open.
bool SelectionTools::cancelPolygonal() {
    if (!state_.polygonOpen)
        return false;
    state_.polygonOpen = false;
    state_.polygonPoints.clear();
    host_.requestRepaint();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Magic wand

bool SelectionTools::magicWandClick(Point2D p, Qt::KeyboardModifiers mods, const MagicWandOptions& options,
                                    bool sampleAllLayers) {
    Document* doc = document();
    if (!doc)
        return false;
    const SelectionCopy before = doc->selection->compactCopy();
    // When the wand reports failure the copy is simply discarded: no history step, no notice to
    // the host.
    if (!doc->magicWandSelect(p.x, p.y, options.tolerance, options.range, options.contiguous, sampleAllLayers,
                              modeOf(mods)))
        return false;
    record(*doc, "Magic Wand", before);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Moving the outline

void SelectionTools::beginMove(Point2D p) {
    const Document* doc = document();
    // One snapshot is taken for the whole drag, so all its steps become a single history entry in
    // endMove. Without a document it stays empty.
    savedMask_.clear();
    if (doc)
        savedMask_ = snapshot(*doc);
    state_.movingSelection = true;
    state_.moveAnchor = p;
}

void SelectionTools::dragMove(Point2D p) {
    Document* doc = document();
    if (!state_.movingSelection || !doc)
        return;
    const int32_t dx = int32_t(p.x - state_.moveAnchor.x);
    const int32_t dy = int32_t(p.y - state_.moveAnchor.y);
    if (dx == 0 && dy == 0)
        return;
    doc->selection->translate(dx, dy);
    // The anchor advances by the whole pixels applied, not to the pointer: from 10.0 to 12.7 moves
    // 2 and leaves it at 12.0, so a pointer at 13.1 moves 1 more. Setting it to 12.7 would lose
    // that step.
    state_.moveAnchor.x += float(dx);
    state_.moveAnchor.y += float(dy);
    // The host hears of each step so the outline follows the pointer; history waits for endMove.
    host_.selectionChanged();
    host_.requestRepaint();
}

void SelectionTools::endMove() {
    // Cleared before the document is looked up, so the move ends even when there is none.
    state_.movingSelection = false;
    if (Document* doc = document())
        doc->commitSelectionChange("Move Selection", std::move(savedMask_));
    savedMask_.clear();
    host_.selectionChanged();
    host_.requestRepaint();
}

} // namespace vesk
