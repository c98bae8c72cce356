// The Free Transform session's editing: pointer and nudges, the warp mode, and the selection
// transform.
#include "tools/transform_session.h"

#include "document/document.h"
#include "document/selection/selection.h"
#include "tools/tool_host.h"

#include <algorithm>

namespace vesk {

// The returned length is in canvas units and shrinks as the view zooms in: 9 at zoom 1, 3 at zoom
// 3, 18 at zoom 0.5. Box drags use it for snapping and warpPress as the reach of a handle. The
// floor on the zoom keeps the division finite at zero.
double TransformSession::snapRadius() const {
    return 9.0 / std::max(double(host_.zoom()), 0.0001);
}

// Runs the same hit test as a press, with Alt read live, so the hover shows what a press at this
// point would grab.
bool TransformSession::pivotHoverAt(const TransformBox& box, QPointF p) const {
    return transformHitTest(box, p, host_.zoom(), host_.modifiers().testFlag(Qt::AltModifier)) ==
           TransformHandle::Pivot;
}

// ---------------------------------------------------------------------------------------------
// Pointer

void TransformSession::press(QPointF p) {
    // Kept so that updateHoverHandle can repeat the hover test when only a key changes and no
    // pointer event arrives.
    lastPointer_ = p;
    hasLastPointer_ = true;
    if (primary.active) {
        if (primary.warpMode) {
            warpPress(p);
            return;
        }
        const Qt::KeyboardModifiers mods = host_.modifiers();
        const TransformHandle h = transformHitTest(primary.box, p, host_.zoom(), mods.testFlag(Qt::AltModifier));
        // Ctrl is read only here, when the drag starts. Shift and Alt are read again on every
        // move, so pressing them halfway through a drag takes effect.
        primary.box.beginDrag(p, h, mods.testFlag(Qt::ControlModifier));
        host_.requestRepaint();
    } else if (selection.active) {
        selectionPress(p);
    }
}

void TransformSession::move(QPointF p) {
    lastPointer_ = p;
    hasLastPointer_ = true;
    if (primary.active) {
        if (primary.warpMode) {
            warpMove(p);
            return;
        }
        // A running drag returns before the hover test, so hoversPivot goes stale until release
        // works it out again.
        if (primary.box.dragMode != TransformDragMode::None) {
            const Qt::KeyboardModifiers mods = host_.modifiers();
            primary.box.drag(p, mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::AltModifier), snapRadius());
            host_.requestRepaint();
            return;
        }
        const bool hover = pivotHoverAt(primary.box, p);
        if (hover != hoversPivot) {
            hoversPivot = hover;
            host_.requestRepaint();
        }
    } else if (selection.active) {
        selectionMove(p);
    }
}

void TransformSession::release(QPointF p) {
    lastPointer_ = p;
    hasLastPointer_ = true;
    if (primary.active) {
        if (primary.warpMode) {
            primary.warp.clearDrag();
            host_.requestRepaint();
            return;
        }
        primary.box.endDrag();
        hoversPivot = pivotHoverAt(primary.box, p);
        host_.requestRepaint();
    } else if (selection.active) {
        selectionRelease(p);
    }
}

void TransformSession::nudge(int dx, int dy) {
    TransformBox* box = primary.active ? &primary.box : selection.active ? &selection.box : nullptr;
    if (!box)
        return;
    // The same offset on all four corners is a pure translation: the box keeps its size, angle and
    // shape.
    for (QPointF& c : box->corners)
        c += QPointF(dx, dy);
    host_.requestRepaint();
}

void TransformSession::updateHoverHandle() {
    if (primary.active) {
        // Until a first pointer event there is no position to test, and the hover counts as off.
        const bool hover = hasLastPointer_ && pivotHoverAt(primary.box, lastPointer_);
        if (hover != hoversPivot) {
            hoversPivot = hover;
            host_.requestRepaint();
        }
    } else {
        hoversPivot = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Warp mode

std::vector<WarpHandle> TransformSession::warpHandlesInCanvas() const {
    if (!primary.active || !primary.warpMode)
        return {};
    std::vector<WarpHandle> handles = primary.warp.handles();
    // The mesh holds its handles in unit coordinates. They are mapped afresh on each call, so they
    // follow the box as it changes.
    const QTransform toCanvas = primary.toQTransform();
    for (WarpHandle& h : handles)
        h.canvas = toCanvas.map(h.unit);
    return handles;
}

void TransformSession::warpPress(QPointF p) {
    QTransform toUnit;
    // The mesh works in unit coordinates, so a press is dropped when the box can't supply the
    // mapping from the canvas.
    if (!primary.box.canvasToUnit(toUnit))
        return;
    const QPointF q = toUnit.map(p);
    const double reach = snapRadius();
    bool grabbed = false;
    for (const WarpHandle& h : warpHandlesInCanvas()) {
        const QPointF d = h.canvas - p;
        // Distance is measured on the canvas, so the reach looks the same at any zoom, while the
        // mesh is given the unit point. At zoom 3 the reach is 3, and a handle 2 across and 2 down
        // is hit, since 8 <= 9. The first handle within reach wins, not the nearest.
        if (d.x() * d.x() + d.y() * d.y() <= reach * reach) {
            primary.warp.beginHandleDrag(h, q);
            grabbed = true;
            break;
        }
    }
    if (!grabbed)
        primary.warp.beginSurfaceGrab(q);
    host_.requestRepaint();
}

void TransformSession::warpMove(QPointF p) {
    QTransform toUnit;
    // The drag kind is tested first, so moving the pointer with nothing grabbed costs no mapping.
    if (primary.warp.dragKind == WarpHandleKind::None || !primary.box.canvasToUnit(toUnit))
        return;
    primary.warp.drag(toUnit.map(p));
    host_.requestRepaint();
}

void TransformSession::setWarpMode(bool on) {
    Document* doc = host_.document();
    if (!doc)
        return;
    if (on && !primary.active)
        begin();
    // begin() can refuse, so the state is tested again. A failed request to switch on is answered
    // with false, so that the control that sent it can go back; switching off with nothing open
    // needs no answer.
    if (!primary.active) {
        if (on)
            host_.warpModeChanged(false);
        return;
    }
    if (on && doc->quickMaskActive) {
        host_.statusMessage(QStringLiteral("Warp isn't available while editing a quick mask"));
        host_.warpModeChanged(false);
        return;
    }
    // Leaving before the drags are cleared means that asking for the current mode again can't
    // interrupt a drag.
    if (primary.warpMode == on)
        return;
    primary.warpMode = on;
    // Pointer events go to the other handler from here on. A drag left running in either one would
    // resume without a press on switching back.
    primary.warp.clearDrag();
    primary.box.endDrag();
    host_.refreshCursor();
    host_.warpModeChanged(on);
    if (on)
        host_.warpStateChanged(primary.warp.strength * 100.0);
    host_.requestRepaint();
}

void TransformSession::setWarpStrength(double strengthPct) {
    if (!primary.active)
        return;
    // Strength is kept as a fraction but passed in and reported in percent: 50 becomes 0.5, 150
    // becomes 1.
    primary.warp.strength = std::clamp(strengthPct / 100.0, 0.0, 1.0);
    host_.requestRepaint();
}

void TransformSession::resetWarp() {
    if (!primary.active)
        return;
    primary.warp.resetPoints();
    host_.warpStateChanged(primary.warp.strength * 100.0);
    host_.requestRepaint();
}

// ---------------------------------------------------------------------------------------------
// Selection transform

bool TransformSession::beginSelectionTransform() {
    Document* doc = host_.document();
    if (!doc || selection.active)
        return false;
    // The selection is examined only after this, so the transform starts from the selection as the
    // commit left it.
    if (primary.active)
        commit();
    if (!doc->hasSelection())
        return false;
    selection = SelectionTransformState{};
    if (!selection.beginFromSelection(*doc->selection))
        return false;
    if (repeat.kind == TransformRepeat::Matrix) {
        selection.box.pivotU = repeat.pivotU;
        selection.box.pivotV = repeat.pivotV;
    }
    selection.hoversPivot = false;
    host_.takeFocus();
    host_.refreshCursor();
    host_.selectionTransformModeChanged(true);
    // Renders once before any drag, so the mask and the reported geometry agree with the box from
    // the start.
    updateSelectionTransform();
    return true;
}

void TransformSession::updateSelectionTransform() {
    Document* doc = host_.document();
    if (!selection.active || !doc)
        return;
    // This overwrites the document's live mask, which leaves savedMask as the way back. It comes
    // before the notifications so that listeners see the new mask.
    selection.renderIntoSelection(*doc->selection);
    double x = 0, y = 0, w = 100, h = 100;
    selection.geometry(x, y, w, h);
    host_.selectionTransformGeometryChanged(x, y, w, h);
    host_.selectionChanged();
    host_.requestRepaint();
}

void TransformSession::commitSelectionTransform() {
    if (!selection.active)
        return;
    if (Document* doc = host_.document()) {
        Selection& sel = *doc->selection;
        if (sel.hasShapeClip() && sel.hasBytes()) {
            sel.shapeClip(); // a clip waiting for the bytes is made now
            // The clip goes into the whole mask before the change is committed below, so what is
            // committed is already clipped.
            sel.applyShapeClip(0, 0, sel.width(), sel.height());
            sel.markChanged();
        }
        // savedMask serves as the state before the transform, because the previews have replaced
        // the live mask. It has to be used before endSelectionTransform discards it.
        doc->commitSelectionChange("Transform Selection", selection.savedMask);
    }
    endSelectionTransform();
}

void TransformSession::cancelSelectionTransform() {
    if (!selection.active)
        return;
    if (Document* doc = host_.document()) {
        Selection& sel = *doc->selection;
        // The saved mask goes back only if its size still matches the selection: 640 by 480 needs
        // 307200 entries. Widening before the multiplication avoids 32-bit overflow.
        if (sel.hasBytes() && selection.savedMask.size() == size_t(sel.width()) * size_t(sel.height()))
            sel.restoreMask(selection.savedMask);
    }
    endSelectionTransform();
}

void TransformSession::endSelectionTransform() {
    // Clears the active flag and the saved mask ahead of the callbacks, so a listener that asks
    // finds the transform closed.
    selection = SelectionTransformState{};
    host_.refreshCursor();
    host_.selectionTransformModeChanged(false);
    host_.selectionChanged();
    host_.requestRepaint();
}

void TransformSession::selectionPress(QPointF p) {
    const Qt::KeyboardModifiers mods = host_.modifiers();
    const TransformHandle h = transformHitTest(selection.box, p, host_.zoom(), mods.testFlag(Qt::AltModifier));
    selection.box.beginDrag(p, h, mods.testFlag(Qt::ControlModifier));
    host_.requestRepaint();
}

void TransformSession::selectionMove(QPointF p) {
    if (selection.box.dragMode != TransformDragMode::None) {
        const Qt::KeyboardModifiers mods = host_.modifiers();
        selection.box.drag(p, mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::AltModifier), snapRadius());
        // The mask does not depend on the pivot.
        if (selection.box.dragMode == TransformDragMode::Pivot)
            host_.requestRepaint();
        else
            updateSelectionTransform();
        return;
    }
    const bool hover = pivotHoverAt(selection.box, p);
    if (hover != selection.hoversPivot) {
        selection.hoversPivot = hover;
        host_.requestRepaint();
    }
}

void TransformSession::selectionRelease(QPointF p) {
    // The release point doesn't move the box; the last move has already rendered the mask. The
    // point only refreshes the hover.
    selection.box.endDrag();
    selection.hoversPivot = pivotHoverAt(selection.box, p);
    host_.requestRepaint();
}

void TransformSession::setSelectionTransformPosition(double x, double y) {
    if (!selection.active)
        return;
    selection.moveBoundingBoxTo(x, y);
    updateSelectionTransform();
}

void TransformSession::setSelectionTransformScale(double wPercent, double hPercent) {
    if (!selection.active)
        return;
    selection.box.setScalePercent(wPercent, hPercent);
    updateSelectionTransform();
}

} // namespace vesk
