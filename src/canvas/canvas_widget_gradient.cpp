// The canvas widget's side of the gradient tool: the linear and radial drag, the path
// session's pointer events and keys, and the guide, preview and path drawn over the canvas.
// The logic lives in src/tools (GradientTool, GradientPathSession); this file turns the
// widget's events into their calls and paints what they hold. Main thread only.

#include "canvas/canvas_widget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

// Pointer samples arrive in view coordinates and go to gradientTool for a plain drag or to
// gradientSession for a path. The session handlers for the pointer, node deletion, apply and end
// finish by copying the session's state into the modal flags, where a negative dragged node means
// that none is held. keyPressEvent reads those flags, so a handler that skipped the copy could
// leave Return, Escape and Delete acting on a stale state. Painting maps canvas points through the
// current view on each paint, so the guide follows pan and zoom.
void CanvasWidget::syncGradientModal() {
    modal.gradientPath = gradientSession.active();
    modal.pathNodeDrag = gradientSession.draggedNode() >= 0;
}

// ---------------------------------------------------------------------------------------------
// Linear and radial drag

void CanvasWidget::gradientDragBegin(const TabletInput& sample) {
    // The style is read at every press: the path style opens a session instead.
    if (gradientPathShapeSelected || gradientTool.settings().isPath) {
        editPathNode(sample);
        return;
    }
    // A press carries no modifiers here, so an armed line stands in for Shift; later moves and the
    // release pass the caller's own modifiers.
    gradientTool.dragBegin(QPointF(sample.x, sample.y), lineArmed ? Qt::ShiftModifier : Qt::NoModifier);
    modal.gradientDrag = true;
}

void CanvasWidget::gradientDragMove(const TabletInput& sample, Qt::KeyboardModifiers modifiers) {
    gradientTool.dragMove(QPointF(sample.x, sample.y), modifiers);
}

// The tool takes the final point before the flag drops; from then on paintGradientDecorations no
// longer draws the guide.
void CanvasWidget::gradientDragEnd(const TabletInput& sample, Qt::KeyboardModifiers modifiers) {
    gradientTool.dragEnd(QPointF(sample.x, sample.y), modifiers);
    modal.gradientDrag = false;
}

// An active session takes precedence and commits the field it holds; without one, the state of the
// last drag is committed.
void CanvasWidget::commitGradientPath() {
    if (gradientSession.active())
        gradientTool.commitPath(gradientSession.field(), 0);
    else
        gradientTool.commitDrag();
}

// ---------------------------------------------------------------------------------------------
// Path sessions

void CanvasWidget::editPathNode(const TabletInput& sample) {
    pathPress(sample, toolHost.modifiers());
}

// The flags are refreshed after the press, because only then is it known whether a session is
// active and a node is held.
void CanvasWidget::pathPress(const TabletInput& sample, Qt::KeyboardModifiers modifiers) {
    gradientSession.press(QPointF(sample.x, sample.y), modifiers);
    syncGradientModal();
}

void CanvasWidget::pathMove(const TabletInput& sample, Qt::KeyboardModifiers modifiers) {
    gradientSession.move(QPointF(sample.x, sample.y), modifiers);
    syncGradientModal();
}

// The release point is ignored: a dragged node stays where the last pathMove left it.
void CanvasWidget::pathRelease(const TabletInput&, Qt::KeyboardModifiers) {
    gradientSession.release();
    syncGradientModal();
}

int CanvasWidget::hitPathNode(QPointF viewPoint) const {
    return gradientSession.hitNode(viewPoint);
}

// The session's hovered node serves as the selection; a negative index means none. The Delete key
// falls back on it when no node lies under the pointer.
int CanvasWidget::selectedPathNode() const {
    return gradientSession.hoveredNode();
}

void CanvasWidget::deletePathNode(int index) {
    gradientSession.deleteNode(index);
    syncGradientModal();
}

// The session may change state while applying, so the flags are read back from it rather than
// cleared by hand.
void CanvasWidget::applyPathToFillLayer() {
    gradientSession.apply();
    syncGradientModal();
}

void CanvasWidget::endGradientSession() {
    gradientSession.end();
    syncGradientModal();
}

void CanvasWidget::beginGradientPathEdit(int layerIndex) {
    gradientSession.beginFillLayerEdit(layerIndex);
    syncGradientModal();
}

bool CanvasWidget::recordGradientPathEdit() {
    return gradientSession.recordFillLayerEdit();
}

void CanvasWidget::renderGradientPreview(bool rebuildField) {
    gradientSession.requestPreview(rebuildField);
}

void CanvasWidget::refreshGradientPreview() {
    gradientSession.refreshFromSettings();
    syncGradientModal();
}

// ---------------------------------------------------------------------------------------------
// Painting

void CanvasWidget::paintGradientDecorations() {
    // With fewer than two nodes there is no line to show, so a session with a single node paints
    // nothing here.
    const bool session = gradientSession.active() && gradientSession.path().nodes.size() >= 2;
    // A tool switch in the middle of a drag drops it without a release: the flag says so.
    const bool dragging = modal.gradientDrag && gradientTool.drag().dragging;
    if (!session && !dragging)
        return;
    QPainter painter(this);
    painter.setClipRect(activePaneRect());
    painter.setRenderHint(QPainter::Antialiasing);
    // A session wins over a drag when both are set, so the two guides are not drawn over each
    // other.
    if (session)
        paintGradientPreview(painter);
    else
        paintGradientHud(painter);
}

void CanvasWidget::paintGradientHud(QPainter& painter) {
    const GradientDragState& d = gradientTool.drag();
    const QPointF start = canvasToView(QPointF(d.startX, d.startY));
    const QPointF end = canvasToView(d.constrainedEnd());
    painter.setBrush(Qt::NoBrush);
    // A wide dark stroke under a thin light one keeps the guide visible on both light and dark
    // pixels. The order matters: reversed, the dark stroke would cover the light one.
    painter.setPen(QPen(QColor(0, 0, 0, 130), 3.0));
    painter.drawLine(start, end);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1.0));
    painter.drawLine(start, end);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    painter.drawEllipse(start, 4.0, 4.0);
    painter.setPen(QPen(QColor(0, 0, 0, 130), 1.5));
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(end, 3.5, 3.5);

    const QString label = gradientTool.hudLabel();
    if (label.isEmpty())
        return;
    const QFontMetricsF metrics(painter.font());
    // The text is drawn from its baseline origin and boundingRect is relative to that same origin,
    // so one translation lines up the box and the label.
    const QPointF origin = end + QPointF(10.0, -10.0);
    QRectF box = metrics.boundingRect(label).translated(origin);
    box.adjust(-4.0, -2.0, 4.0, 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(box, 3.0, 3.0);
    painter.setPen(QColor(255, 255, 255, 230));
    painter.drawText(origin, label);
}

void CanvasWidget::paintGradientPreview(QPainter& painter) {
    const qreal ratio = devicePixelRatioF();
    // The preview is asked for at the widget's logical size and device ratio. A null image skips
    // only the fill; the path and its nodes are still drawn.
    const QImage& image = gradientSession.previewImage(size(), ratio);
    if (!image.isNull()) {
        painter.save();
        // Smoothing is used only when the image is denser than the screen, for example ratio 2
        // shown at ratio 1. The 0.01 margin keeps rounding in the ratios from turning it on.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, image.devicePixelRatio() > ratio + 0.01);
        painter.drawImage(QRectF(rect()), image);
        painter.restore();
    }

    const GradientPath& path = gradientSession.path();
    QPolygonF line;
    for (const Point2D& p : path.resample(1.0f))
        line << canvasToView(QPointF(p.x, p.y));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 140), 3.0));
    painter.drawPolyline(line);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 1.2));
    painter.drawPolyline(line);

    // The marker is hidden while a node is dragged, and is painted before the nodes so that they
    // stay on top.
    if (gradientSession.markerShown() && gradientSession.draggedNode() < 0) {
        const QPointF m = canvasToView(gradientSession.markerPoint());
        painter.setPen(QPen(QColor(0, 0, 0, 150), 3.0));
        painter.drawEllipse(m, 5.5, 5.5);
        QPen dashed(QColor(255, 245, 190, 240), 1.4);
        dashed.setStyle(Qt::DashLine);
        painter.setPen(dashed);
        // The dashes lie on the solid dark ring of the same radius, so their gaps show dark.
        painter.drawEllipse(m, 5.5, 5.5);
    }

    for (int i = 0; i < int(path.nodes.size()); ++i) {
        const GradientPathNode& node = path.nodes[size_t(i)];
        const bool highlighted = i == gradientSession.draggedNode() || i == gradientSession.hoveredNode();
        // The radius is half the side of a corner's square as well as a round node's radius: 4.5
        // gives a square 9 wide, and 6 gives 12 for a highlighted node.
        const double r = highlighted ? 6.0 : 4.5;
        const QPointF c = canvasToView(QPointF(node.x, node.y));
        painter.setPen(QPen(QColor(0, 0, 0, 170), 1.5));
        painter.setBrush(highlighted ? QColor(255, 235, 140) : QColor(255, 255, 255, 235));
        if (node.corner)
            painter.drawRect(QRectF(c.x() - r, c.y() - r, 2.0 * r, 2.0 * r));
        else
            painter.drawEllipse(c, r, r);
    }
}

} // namespace vesk
