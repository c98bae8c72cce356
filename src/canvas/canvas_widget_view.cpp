/*
 * Holds the canvas widget's pan, zoom, angle and mirroring in view and maps points between widget
 * and canvas. ViewTransform does the arithmetic; the code here hands it the widget size, the
 * active pane and the document's size. A change follows one order: write the fields of view, call
 * updateViewTransform, then emit viewChanged and ask for a repaint. unprojectToCanvas and
 * visibleCanvasBounds read the cached viewMatrix, so they answer for the old view until
 * updateViewTransform has run.
 */
#include "canvas/canvas_widget.h"

#include <QWheelEvent>

#include <cmath>

#include "settings/app_settings.h"

namespace vesk {

ViewCanvas CanvasWidget::viewCanvasOf(const CanvasDocument* document) const {
    ViewCanvas c;
    if (document) {
        c.width = document->width;
        c.height = document->height;
        c.present = true;
        c.shape = document->shape;
    }
    return c;
}

ViewCanvas CanvasWidget::viewCanvas() const {
    return viewCanvasOf(currentDocument.get());
}

QPoint CanvasWidget::positionInWindow() const {
    return mapTo(window(), QPoint(0, 0));
}

// The caller passes the limit that concerns its own gesture; running out of time locks whatever
// the flag says. Without a document nothing is locked, but callers must still test currentDocument
// first, since they read limitedMode() through it to form the argument.
bool CanvasWidget::viewLocked(bool blocked) const {
    return currentDocument && (blocked || currentDocument->limitedMode().isTimeUp());
}

QMatrix4x4 CanvasWidget::buildViewMatrix(double width, double height, double panX, double panY, float zoom,
                                         float angle, bool mirrored, const CanvasDocument* document) {
    ViewCanvas c;
    if (document) {
        c.width = document->width;
        c.height = document->height;
        c.present = true;
    }
    return ViewTransform::buildViewMatrix(width, height, panX, panY, zoom, angle, mirrored, c);
}

void CanvasWidget::updateViewTransform() {
    viewMatrix = view.matrix(width(), height(), viewCanvas());
    // Every zoom change lands here.
    if (standInView && view.zoom != standInZoom)
        standInView = false;
    if (currentDocument && !standInView)
        raiseStat(&currentDocument->statistics(), &PaintStats::peakZoom, double(view.zoom));
}

QTransform CanvasWidget::viewTransform() const {
    return view.viewTransform(viewCanvas());
}

QPointF CanvasWidget::canvasToView(QPointF canvasPoint) const {
    return view.canvasToView(canvasPoint, viewCanvas());
}

TabletInput CanvasWidget::viewToCanvas(const TabletInput& widgetSample) const {
    return view.viewToCanvas(widgetSample, viewCanvas());
}

QPointF CanvasWidget::unprojectToCanvas(QPointF widgetPoint) const {
    return ViewTransform::unprojectToCanvas(viewMatrix, widgetPoint, width(), height());
}

Rect CanvasWidget::visibleCanvasBounds() const {
    return ViewTransform::visibleCanvasBounds(viewMatrix, activePaneRect(), width(), height(), viewCanvas());
}

bool CanvasWidget::canvasPixelAt(float x, float y, int* px, int* py) const {
    return ViewTransform::canvasPixelAt(x, y, px, py, viewCanvas(),
                                        currentDocument && currentDocument->seamless);
}

// Turns the view about the pane centre: the canvas point found there under the old angle is put
// back there under the new one. The point must therefore be read before view.angle is written.
void CanvasWidget::setRotation(float degrees) {
    const ViewCanvas c = viewCanvas();
    const QPointF centre = ViewTransform::paneCentre(activePaneRect());
    const QPointF keep = view.viewToCanvas(centre, c);
    const float oldAngle = view.angle;
    const float newAngle = ViewTransform::normaliseAngle(degrees);
    if (currentDocument) {
        // Angles compare in 0..360; a turn of half a circle or more is a jump (a reset or
        // across the seam), not rotating.
        const auto turn = [](float a) { return std::fmod(std::fmod(a, 360.0f) + 360.0f, 360.0f); };
        // From 10 to 30 degrees adds 20 to the statistic; from 350 to 10 gives a difference of 340
        // and adds nothing.
        const float d = std::fabs(turn(newAngle) - turn(oldAngle));
        if (d > 0.0f && d < 180.0f)
            addStat(&currentDocument->statistics(), &PaintStats::canvasSpinDegrees, double(d));
    }
    view.angle = newAngle;
    // Without a size or a document there is no point to hold, so only the angle changes and the
    // pan stays.
    if (width() > 0 && height() > 0 && currentDocument)
        view.keepCanvasPointAt(keep, centre, c);
    updateViewTransform();
    emit viewChanged();
    update();
}

void CanvasWidget::setMirrored(bool mirrored) {
    // Setting the current value again must not count as a flip or send signals.
    if (mirrored == view.mirrored)
        return;
    if (currentDocument && viewLocked(currentDocument->limitedMode().blockFlipView))
        return;
    const ViewCanvas c = viewCanvas();
    const QPointF centre = ViewTransform::paneCentre(activePaneRect());
    // Read before the flip, for the same reason as in setRotation: afterwards the pane centre maps
    // to another canvas point.
    const QPointF keep = view.viewToCanvas(centre, c);
    view.mirrored = mirrored;
    if (width() > 0 && height() > 0 && currentDocument)
        view.keepCanvasPointAt(keep, centre, c);
    if (currentDocument)
        addStat(&currentDocument->statistics(), &PaintStats::viewFlips);
    updateViewTransform();
    emit mirrorChanged(mirrored);
    emit viewChanged();
    update();
}

// Takes only zoom and pan from the fitted state; the angle and mirroring stay as they are.
void CanvasWidget::zoomToFit() {
    if (!currentDocument)
        return;
    const ViewState s = fitViewState(activePaneRect(), currentDocument.get());
    view.zoom = s.zoom;
    view.panX = s.panX;
    view.panY = s.panY;
    // Cleared by hand because the fitted zoom may equal standInZoom, and then updateViewTransform
    // would leave the flag set and skip the peak zoom.
    standInView = false;
    updateViewTransform();
    emit viewChanged();
    update();
}

void CanvasWidget::zoomToActualSize() {
    if (!currentDocument || viewLocked(currentDocument->limitedMode().blockZoom))
        return;
    if (!view.zoomToActualSize(activePaneRect()))
        return;
    updateViewTransform();
    emit viewChanged();
    update();
}

ViewState CanvasWidget::fitViewState(const QRect& paneRect, const CanvasDocument* document) const {
    return ViewTransform::fitViewState(paneRect, viewCanvasOf(document));
}

// The widget's place in the window is saved with the pan, which is relative to the widget, so that
// restoreViewState can allow for a move in between.
ViewState CanvasWidget::viewState() const {
    ViewState s;
    s.zoom = view.zoom;
    s.panX = view.panX;
    s.panY = view.panY;
    s.angle = view.angle;
    s.mirrored = view.mirrored;
    s.valid = true;
    s.widgetPosition = positionInWindow();
    s.hasWidgetPosition = true;
    return s;
}

void CanvasWidget::restoreViewState(const ViewState& state) {
    if (!state.valid)
        return;
    view.zoom = state.zoom;
    view.panX = state.panX;
    view.panY = state.panY;
    if (state.hasWidgetPosition) {
        // Docks may have moved the widget since the capture; keep the canvas on the window.
        const QPoint d = state.widgetPosition - positionInWindow();
        // If the widget stood at x = 200 at the capture and is at 260 now, d.x() is -60; the
        // smaller pan cancels the shift and the canvas keeps its place in the window.
        view.panX += d.x();
        view.panY += d.y();
    }
    view.angle = state.angle;
    view.mirrored = state.mirrored;
    standInView = false;
    updateViewTransform();
    emit mirrorChanged(view.mirrored);
    emit viewChanged();
    update();
}

// Rounded to the nearest pixel, not cut: 1001 logical pixels at a ratio of 1.5 give 1502.
int CanvasWidget::deviceWidth() const {
    return int(std::lround(width() * devicePixelRatioF()));
}

int CanvasWidget::deviceHeight() const {
    return int(std::lround(height() * devicePixelRatioF()));
}

// The event is accepted on each path, including the refused ones, so a parent widget does not
// scroll instead.
void CanvasWidget::wheelEvent(QWheelEvent* event) {
    const QPointF pos = event->position();
    if (panes.size() > 1) {
        const QPoint p = pos.toPoint();
        int under = -1;
        for (size_t i = 0; i < panes.size(); ++i) {
            if (panes[i].rect.contains(p)) {
                under = int(i);
                break;
            }
        }
        // With several panes only the active one zooms. A pointer over no pane leaves under at -1,
        // which matches no pane index.
        if (under != activePane) {
            event->accept();
            return;
        }
    }
    if (currentDocument && viewLocked(currentDocument->limitedMode().blockZoom)) {
        event->accept();
        return;
    }
    const AppSettings& settings = AppSettings::instance();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Read raw: the wheel clamps the speeds to 25..400 itself.
    const int zoomPct = settings.settings.value(QStringLiteral("input/zoomWheelSpeedPct"), 100).toInt();
    const int scrollPct = settings.settings.value(QStringLiteral("input/scrollWheelSpeedPct"), 100).toInt();
    // Zooms about the pointer, not the pane centre, so the canvas point under it stays put.
    view.zoomAbout(ViewTransform::wheelFactor(event->angleDelta().y(), ctrl, zoomPct, scrollPct), pos);
    updateViewTransform();
    emit viewChanged();
    update();
    event->accept();
}

} // namespace vesk
