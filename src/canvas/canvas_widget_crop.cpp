// The canvas widget's crop tool: the frame's pointer drags, keys, frame undo and redo, the
// crop request and the frame drawn over the canvas. The frame's geometry lives in CropFrame
// (src/tools); the crop itself is the main window's, asked for with cropRequested. Main
// thread only.

#include "canvas/canvas_widget.h"
#include "canvas/key_bindings.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "document/document.h"

namespace vesk {

namespace {

// The crop frame's colours.
const QColor kOutline(25, 51, 102, 220);
const QColor kDash(230, 180, 128, 220);
const QColor kHandleLine(25, 51, 102, 235);
const QColor kHandleFill(245, 245, 245, 235);
// Alpha 150 of 255 leaves about 41 percent of the canvas's brightness outside the frame, so the
// part to be cut stays readable.
const QColor kShade(0, 0, 0, 150);
const QColor kThirds(255, 255, 255, 70);

// The canvas-wide modal flags repeat two facts that cropFrame owns, and updateCursor reads
// modal.cropFrame rather than the frame itself. Call this after a step that may create or drop the
// frame, or start or end a drag; otherwise the cursor choice works from stale flags.
void syncCropFlags(CanvasWidget::ModalEdits& modal, const CropFrame& frame) {
    modal.cropFrame = frame.present;
    modal.cropDrag = frame.dragging();
}

} // namespace

// Starts a fresh frame on the selection's bounds if there is a selection, else on the whole
// canvas. With no document open the old frame is dropped and no cropGeometryChanged goes out.
void CanvasWidget::resetCropFrame() {
    Document* doc = currentDocument ? currentDocument->source.get() : nullptr;
    if (!currentDocument) {
        clearCropFrame();
        return;
    }
    cropFrame.present = true;
    // requestCrop compares this pointer with the open document, so that a frame set up on one
    // painting cannot crop another.
    cropFrame.document = currentDocument.get();
    QRectF r(0.0, 0.0, currentDocument->width, currentDocument->height);
    if (doc && doc->hasSelection()) {
        const Rect b = doc->selection->bounds();
        r = QRectF(b.x, b.y, b.width, b.height);
    }
    cropFrame.rect = r;
    cropFrame.clearDrag();
    // Both lists hold rectangles of the earlier frame; kept, they would let cropUndo bring back a
    // frame that does not belong to this start.
    cropFrame.undoList.clear();
    cropFrame.redoList.clear();
    syncCropFlags(modal, cropFrame);
    emit cropGeometryChanged(r.x(), r.y(), r.width(), r.height());
    update();
}

// Assigning a new CropFrame drops the rectangle, drag state, history and document pointer in one
// go, so that no field can be left over from the old frame.
void CanvasWidget::clearCropFrame() {
    cropFrame = CropFrame{};
    syncCropFlags(modal, cropFrame);
    update();
}

// Unlike resetCropFrame this ignores the selection and needs a frame to be there already. It also
// empties the history, so cropUndo cannot return to the earlier frame; cropEscape reaches the same
// rectangle but records it.
void CanvasWidget::resetCropFrameToCanvas() {
    if (!cropFrame.present || !currentDocument)
        return;
    cropFrame.rect = QRectF(0.0, 0.0, currentDocument->width, currentDocument->height);
    cropFrame.clearDrag();
    cropFrame.undoList.clear();
    cropFrame.redoList.clear();
    syncCropFlags(modal, cropFrame);
    const QRectF& r = cropFrame.rect;
    emit cropGeometryChanged(r.x(), r.y(), r.width(), r.height());
    update();
}

// A press either takes hold of the existing frame or starts drawing a new one. The sample's
// position is in canvas pixels, the same space as cropFrame.rect. If there is no frame yet, one is
// made first, so the press is tested against that default frame.
void CanvasWidget::cropPress(const TabletInput& sample) {
    if (!currentDocument)
        return;
    if (!cropFrame.present)
        resetCropFrame();
    const QPointF p(sample.x, sample.y);
    // The reach is 9 view pixels turned into canvas pixels, so handles are equally easy to hit at
    // each zoom: 4.5 canvas pixels at zoom 2, and 18 at zoom 0.5. The floor of 0.0001 keeps the
    // division finite.
    const CropHandle h = cropFrame.hitHandle(p, 9.0 / std::max(double(view.zoom), 0.0001));
    if (h != CropHandle::None) {
        // CropHandle::Move also comes through here, so moving the whole frame is a handle drag
        // like a resize. The rectangle and point are kept from the press so that the drag can be
        // worked out from its start.
        cropFrame.handle = h;
        cropFrame.creating = false;
        cropFrame.dragStartRect = cropFrame.rect;
        cropFrame.dragStartPoint = p;
    } else {
        // The old rectangle has to be saved before the line below overwrites it with an empty one
        // at the press point; it is what remains of the frame from before the drawing began.
        cropFrame.beforeDrawRect = cropFrame.rect;
        cropFrame.anchor = p;
        cropFrame.rect = QRectF(p.x(), p.y(), 0.0, 0.0);
        cropFrame.creating = true;
    }
    syncCropFlags(modal, cropFrame);
    update();
}

// Handles hovering as well as dragging: with no drag under way, a move only picks the cursor.
void CanvasWidget::cropDragMove(const TabletInput& sample) {
    const QPointF p(sample.x, sample.y);
    if (!cropFrame.dragging()) {
        updateCropCursor(p);
        return;
    }
    // The modifiers are read afresh on each move, so pressing or letting go of Shift or Alt in the
    // middle of a drag takes effect with the next sample.
    const Qt::KeyboardModifiers mods = toolHost.modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    if (cropFrame.creating)
        cropFrame.dragNewFrame(p, shift, alt);
    else
        cropFrame.dragHandle(p, shift, alt);
    const QRectF& r = cropFrame.rect;
    emit cropGeometryChanged(r.x(), r.y(), r.width(), r.height());
    update();
}

// The release position is not used; the last cropDragMove was the last to read the pointer. A
// release with no drag to finish changes nothing and sends no signal.
void CanvasWidget::cropRelease(const TabletInput&) {
    if (!cropFrame.finishDrag())
        return;
    syncCropFlags(modal, cropFrame);
    const QRectF& r = cropFrame.rect;
    emit cropGeometryChanged(r.x(), r.y(), r.width(), r.height());
    update();
}

void CanvasWidget::cropDoubleClick() {
    if (!cropFrame.present)
        return;
    // The last pointer position is in view coordinates, while the frame lives in canvas pixels, so
    // it is unprojected before the test.
    const QPointF c = unprojectToCanvas(QPointF(lastPointerX, lastPointerY));
    if (!cropFrame.rect.contains(c))
        return;
    // A press that came before the double click may have begun a drag, and requestCrop refuses
    // while one is under way, so the drag has to be cleared first.
    cropFrame.clearDrag();
    syncCropFlags(modal, cropFrame);
    requestCrop();
}

// Moves the frame by 1 canvas pixel per arrow key, or 10 with Shift. A key that is not an arrow
// leaves the frame alone and sends no signal.
void CanvasWidget::nudgeCropFrame(int key, bool shift) {
    if (!currentDocument || !cropFrame.present)
        return;
    const double step = shift ? 10.0 : 1.0;
    double dx = 0.0, dy = 0.0;
    if (!arrowKeyOffset(key, step, dx, dy))
        return;
    cropFrame.nudge(dx, dy);
    const QRectF& r = cropFrame.rect;
    emit cropGeometryChanged(r.x(), r.y(), r.width(), r.height());
    update();
}

// Works in two stages: during a drag Esc only cancels the drag, and otherwise it sets the frame to
// the full canvas. The frame itself stays present either way.
void CanvasWidget::cropEscape() {
    if (!currentDocument || !cropFrame.present)
        return;
    if (cropFrame.dragging()) {
        // Esc during a drag gives back the frame the drag started from, unrecorded.
        cropFrame.cancelDrag();
    } else {
        // This must be a copy, not a reference, because recordUndo gets the old rectangle after
        // cropFrame.rect already holds the new one.
        const QRectF previous = cropFrame.rect;
        cropFrame.rect = QRectF(0.0, 0.0, currentDocument->width, currentDocument->height);
        cropFrame.recordUndo(previous);
    }
    syncCropFlags(modal, cropFrame);
    const QRectF& r = cropFrame.rect;
    emit cropGeometryChanged(r.x(), r.y(), r.width(), r.height());
    update();
}

void CanvasWidget::setCropFrame(double x, double y, double w, double h) {
    if (!currentDocument || !cropFrame.present)
        return;
    // The tool options typed these: no cropGeometryChanged back to them.
    const QRectF previous = cropFrame.rect;
    // Width and height are held to at least 1 canvas pixel, so a typed 0 gives 1. The position is
    // taken as typed and may lie outside the canvas.
    cropFrame.rect = QRectF(x, y, std::max(w, 1.0), std::max(h, 1.0));
    cropFrame.recordUndo(previous);
    update();
}

// Checks the frame and passes its pixel rectangle on; the canvas is not changed here. An
// unfinished drag is refused because its rectangle is still moving.
void CanvasWidget::requestCrop() {
    if (!cropFrame.present || !currentDocument || cropFrame.dragging())
        return;
    if (cropFrame.document && cropFrame.document != currentDocument.get()) {
        // A frame drawn over another painting says nothing about this one.
        qWarning("[crop] refused: the crop frame was drawn for another painting");
        return;
    }
    const Rect r = cropFrame.pixelRect();
    // The comparison uses the same whole-pixel rectangle that would be sent. On an 800 by 600
    // canvas a result of 0, 0, 800, 600 stops here with a message, and no crop is counted or asked
    // for.
    if (r == Rect{0, 0, currentDocument->width, currentDocument->height}) {
        emit statusMessage(
            QStringLiteral("The crop frame already covers the whole canvas - nothing to crop."), QString());
        return;
    }
    addStat(&currentDocument->statistics(), &PaintStats::crops);
    emit cropRequested(r.x, r.y, r.width, r.height);
}

// Returns true only when the frame really stepped back. The tool is tested first, so under another
// tool the short-circuit leaves the frame's history untouched.
bool CanvasWidget::cropUndo() {
    if (tool != ToolType::Crop || !cropFrame.undo())
        return false;
    const QRectF& r = cropFrame.rect;
    emit cropGeometryChanged(r.x(), r.y(), r.width(), r.height());
    update();
    return true;
}

bool CanvasWidget::cropRedo() {
    if (tool != ToolType::Crop || !cropFrame.redo())
        return false;
    const QRectF& r = cropFrame.rect;
    emit cropGeometryChanged(r.x(), r.y(), r.width(), r.height());
    update();
    return true;
}

// Picks a resize cursor by the handle's direction on screen, not by its name, so that it stays
// right when the view is turned or mirrored.
void CanvasWidget::updateCropCursor(QPointF p) {
    // The reach has to match the one in cropPress; otherwise the cursor would promise a handle
    // that a press does not take.
    const CropHandle h = cropFrame.hitHandle(p, 9.0 / std::max(double(view.zoom), 0.0001));
    if (h == CropHandle::None) {
        setCursor(Qt::CrossCursor);
        return;
    }
    if (h == CropHandle::Move) {
        setCursor(Qt::SizeAllCursor);
        return;
    }
    const QRectF& r = cropFrame.rect;
    const double l = r.x(), t = r.y(), rr = r.x() + r.width(), b = r.y() + r.height();
    const double mx = (l + rr) / 2.0, my = (t + b) / 2.0;
    // The anchor is the handle's point on the frame and dir points outward from it, both in canvas
    // space. The default case serves the left edge.
    QPointF anchor, dir;
    switch (h) {
    case CropHandle::TopLeft:
        anchor = {l, t};
        dir = {-1, -1};
        break;
    case CropHandle::Top:
        anchor = {mx, t};
        dir = {0, -1};
        break;
    case CropHandle::TopRight:
        anchor = {rr, t};
        dir = {1, -1};
        break;
    case CropHandle::Right:
        anchor = {rr, my};
        dir = {1, 0};
        break;
    case CropHandle::BottomRight:
        anchor = {rr, b};
        dir = {1, 1};
        break;
    case CropHandle::Bottom:
        anchor = {mx, b};
        dir = {0, 1};
        break;
    case CropHandle::BottomLeft:
        anchor = {l, b};
        dir = {-1, 1};
        break;
    default:
        anchor = {l, my};
        dir = {-1, 0};
        break;
    }
    // A step of 16 view pixels outward is mapped through canvasToView at both ends, and the
    // difference is the screen direction with the view's rotation and mirroring included.
    const double reach = 16.0 / std::max(double(view.zoom), 0.0001);
    const QPointF d = canvasToView(anchor + dir * reach) - canvasToView(anchor);
    if (std::fabs(d.x()) < 1e-6 && std::fabs(d.y()) < 1e-6) {
        setCursor(Qt::CrossCursor);
        return;
    }
    // Opposite directions share a cursor, so the angle is folded into 0 to 180. In an upright view
    // the left handle gives 180, plus 360 is 540, modulo 180 is 0: horizontal. The bottom right
    // gives 45, and with y pointing down that is the SizeFDiagCursor slant. The top right gives
    // -45, which folds to 135 and SizeBDiagCursor.
    const double angle = std::fmod(std::atan2(d.y(), d.x()) * 180.0 / M_PI + 360.0, 180.0);
    if (angle < 22.5 || angle >= 157.5)
        setCursor(Qt::SizeHorCursor);
    else if (angle < 67.5)
        setCursor(Qt::SizeFDiagCursor);
    else if (angle < 112.5)
        setCursor(Qt::SizeVerCursor);
    else
        setCursor(Qt::SizeBDiagCursor);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void CanvasWidget::paintCropAndTransformFrames() {
    paintCropFrame();
    paintTransformFrame();
}

void CanvasWidget::paintCropFrame() {
    if (tool != ToolType::Crop || !cropFrame.present || !currentDocument)
        return;
    const QRect pane = activePaneRect();
    const QRectF& r = cropFrame.rect;
    // The corners are mapped one at a time because in a turned view the frame is no longer an
    // upright rectangle in the widget.
    const QPointF tl = canvasToView(r.topLeft());
    const QPointF tr = canvasToView(QPointF(r.x() + r.width(), r.y()));
    const QPointF br = canvasToView(QPointF(r.x() + r.width(), r.y() + r.height()));
    const QPointF bl = canvasToView(QPointF(r.x(), r.y() + r.height()));
    const QPolygonF quad({tl, tr, br, bl});

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(pane);

    // The shade is the pane minus the frame, filled as one path, so the inside of the frame keeps
    // the painting's own colours.
    QPainterPath outside;
    outside.addRect(QRectF(pane));
    QPainterPath inside;
    inside.addPolygon(quad);
    inside.closeSubpath();
    painter.fillPath(outside.subtracted(inside), kShade);

    const bool dragging = cropFrame.dragging();
    if (dragging) {
        painter.setPen(QPen(kThirds, 1.0));
        // Each line joins points at the same fraction of two opposite edges, so the thirds turn
        // with the frame.
        for (double f : {1.0 / 3.0, 2.0 / 3.0}) {
            painter.drawLine(tl + (tr - tl) * f, bl + (br - bl) * f);
            painter.drawLine(tl + (bl - tl) * f, tr + (br - tr) * f);
        }
    }

    painter.setBrush(Qt::NoBrush);
    // The solid line goes down first and the dashes over it, so the dark colour shows in the gaps
    // and the frame can be made out on light and dark paint.
    painter.setPen(QPen(kOutline, 1.5));
    painter.drawPolygon(quad);
    QPen dash(kDash, 1.0);
    dash.setDashPattern({4.0, 4.0});
    painter.setPen(dash);
    painter.drawPolygon(quad);

    painter.setPen(QPen(kHandleLine, 1.0));
    painter.setBrush(kHandleFill);
    // Corners and edge midpoints are taken in view space, so the squares stay 8 pixels wide and
    // upright at each zoom and rotation.
    for (const QPointF& p :
         {tl, (tl + tr) / 2.0, tr, (tr + br) / 2.0, br, (br + bl) / 2.0, bl, (bl + tl) / 2.0})
        painter.drawRect(QRectF(p.x() - 4.0, p.y() - 4.0, 8.0, 8.0));

    if (dragging) {
        // The label shows the whole-pixel size that requestCrop would send, not the fractional
        // size of the dragged rectangle.
        const Rect px = cropFrame.pixelRect();
        const QString text = QStringLiteral("%1 x %2").arg(px.width).arg(px.height);
        QFont font = painter.font();
        font.setPointSizeF(9.0);
        painter.setFont(font);
        const QSize ts = QFontMetrics(font).size(Qt::TextSingleLine, text);
        const QPointF mid = (bl + br) / 2.0;
        // The box adds 6 pixels on each side and 3 above and below the text, and hangs 8 pixels
        // under the middle of the bottom edge. A text of 60 by 12 gives a box of 72 by 18.
        QRectF box(mid.x() - (ts.width() + 12) / 2.0, mid.y() + 8.0, ts.width() + 12, ts.height() + 6);
        const QRectF inner = QRectF(pane).adjusted(4, 4, -4, -4);
        // Right and bottom are corrected before left and top, so in a pane too small for the box
        // the left and top limits win and the start of the text stays in view.
        if (box.right() > inner.right())
            box.moveRight(inner.right());
        if (box.bottom() > inner.bottom())
            box.moveBottom(inner.bottom());
        if (box.left() < inner.left())
            box.moveLeft(inner.left());
        if (box.top() < inner.top())
            box.moveTop(inner.top());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 170));
        painter.drawRoundedRect(box, 4.0, 4.0);
        painter.setPen(QColor(255, 255, 255, 220));
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

} // namespace vesk
