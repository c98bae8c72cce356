// Setting the view from outside the canvas: the zoom steps of the View menu and the
// navigator's click. Both honour the painting's challenge limits the way the canvas's own
// gestures do.
#include "canvas/canvas_widget.h"

#include <algorithm>

namespace vesk {

void CanvasWidget::setZoom(float zoomFactor) {
    if (currentDocument && viewLocked(currentDocument->limitedMode().blockZoom))
        return;
    const float newZoom = std::clamp(zoomFactor, ViewTransform::kMinZoom, ViewTransform::kMaxZoom);
    const float oldZoom = view.zoom;
    const QPointF c = ViewTransform::paneCentre(activePaneRect());
    view.panX = c.x() - (c.x() - view.panX) * newZoom / oldZoom;
    view.panY = c.y() - (c.y() - view.panY) * newZoom / oldZoom;
    // Set exactly, not as old times a factor, so repeated steps do not drift.
    view.zoom = newZoom;
    updateViewTransform();
    emit viewChanged();
    update();
}

// The point lands at the pane centre whatever the rotation; mirroring and rotation are part
// of the view, so the canvas point is mapped through them rather than mirrored by hand.
void CanvasWidget::panToCanvasPoint(float canvasX, float canvasY) {
    if (!currentDocument || viewLocked(currentDocument->limitedMode().blockPan))
        return;
    view.keepCanvasPointAt(QPointF(canvasX, canvasY), ViewTransform::paneCentre(activePaneRect()),
                           viewCanvas());
    updateViewTransform();
    emit viewChanged();
    update();
}

} // namespace vesk
