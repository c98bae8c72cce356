// The canvas widget's side of the type tool: pointer, keys and style through to the tool of
// src/tools, and the text selection and caret drawn over the canvas. Main thread only.

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include "canvas/canvas_widget.h"

namespace vesk {

void CanvasWidget::syncTypeToolFlags() {
    modal.typeEdit = typeTool.isEditing();
    modal.textSelectionDrag = typeTool.isDragging();
}

void CanvasWidget::invalidateLayerCaches(int32_t layerIndex, const void* canvas) {
    if (!currentRenderer)
        return;
    // Invalidation deletes textures at once, so it needs the context.
    if (glInitialised)
        makeCurrent();
    currentRenderer->invalidateLayer(layerIndex);
    currentRenderer->invalidateCanvas(canvas);
    if (glInitialised)
        doneCurrent();
}

void CanvasWidget::typeToolPress(const TabletInput& sample) {
    typeTool.press(QPointF(sample.x, sample.y), toolHost.modifiers());
    syncTypeToolFlags();
}

void CanvasWidget::typeToolDrag(const TabletInput& sample) {
    typeTool.drag(QPointF(sample.x, sample.y));
}

void CanvasWidget::typeToolKey(QKeyEvent* event) {
    // Every key goes to the text while it is edited, whatever the tool makes of it.
    event->accept();
    const TextKeyResult result = typeTool.key(*event);
    if (result == TextKeyResult::Commit || result == TextKeyResult::Cancel)
        syncTypeToolFlags();
}

void CanvasWidget::commitTypeLayer() {
    typeTool.commit();
    syncTypeToolFlags();
}

void CanvasWidget::cancelTypeEdit() {
    typeTool.cancel();
    syncTypeToolFlags();
}

void CanvasWidget::setTextFont(const QString& family) {
    typeTool.setFont(family);
}
void CanvasWidget::setTextSize(float pixels) {
    typeTool.setSize(pixels);
}
void CanvasWidget::setTextBold(bool on) {
    typeTool.setBold(on);
}
void CanvasWidget::setTextItalic(bool on) {
    typeTool.setItalic(on);
}
void CanvasWidget::setTextAlign(int align) {
    typeTool.setAlign(align);
}

void CanvasWidget::paintTextEditor() {
    const std::vector<QRectF> rects = typeTool.selectionRects();
    if (rects.empty())
        return;
    QPainter painter(this);
    painter.setClipRect(activePaneRect());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 130, 245, 90));
    // Corner by corner through the view, so the highlight turns and mirrors with the canvas.
    for (const QRectF& r : rects) {
        const QPolygonF quad{canvasToView(r.topLeft()), canvasToView(r.topRight()),
                             canvasToView(r.bottomRight()), canvasToView(r.bottomLeft())};
        painter.drawPolygon(quad);
    }
}

void CanvasWidget::paintTextCaret() {
    QPointF top, bottom;
    if (!typeTool.caretSegment(&top, &bottom))
        return;
    const QPointF a = canvasToView(top);
    const QPointF b = canvasToView(bottom);
    QPainter painter(this);
    painter.setClipRect(activePaneRect());
    painter.setRenderHint(QPainter::Antialiasing, false);
    // White under black, so the caret shows on any paint.
    painter.setPen(QPen(Qt::white, 3.0));
    painter.drawLine(a, b);
    painter.setPen(QPen(Qt::black, 1.0));
    painter.drawLine(a, b);
}

} // namespace vesk
