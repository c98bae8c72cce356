// The canvas widget's side of the tool host.

#include "canvas/canvas_tool_host.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include "settings/app_settings.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"

namespace vesk {

// Null when no view is shown and also when the view was made by hand without a source, so callers
// must check. The pointer does not own the painting; the view's source keeps it alive.
Document* CanvasToolHost::document() {
    const auto& doc = widget_.currentDocument;
    return doc ? doc->source.get() : nullptr;
}

float CanvasToolHost::zoom() const { return widget_.view.zoom; }
float CanvasToolHost::viewAngle() const { return widget_.view.angle; }
bool CanvasToolHost::viewMirrored() const { return widget_.view.mirrored; }

// Both conversions use the view as it is at the moment of the call. A view point kept across a
// pan, zoom or rotation no longer matches its canvas point, so tools should keep canvas points.
QPointF CanvasToolHost::canvasToView(QPointF canvasPoint) const {
    return widget_.view.canvasToView(canvasPoint, widget_.viewCanvasOf(widget_.currentDocument.get()));
}

QPointF CanvasToolHost::viewToCanvas(QPointF viewPoint) const {
    return widget_.view.viewToCanvas(viewPoint, widget_.viewCanvasOf(widget_.currentDocument.get()));
}

Qt::KeyboardModifiers CanvasToolHost::modifiers() const {
    // The widget's own held flags follow key presses the application may not have seen
    // (a grab, a focus change); the application's flags follow synthetic events.
    Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    // Flags are added and never taken away: a key counts as held when either the widget or the
    // application says so.
    if (widget_.shiftHeld)
        m |= Qt::ShiftModifier;
    if (widget_.altHeld)
        m |= Qt::AltModifier;
    if (widget_.ctrlHeld)
        m |= Qt::ControlModifier;
    return m;
}

void CanvasToolHost::invalidateCanvas(const void* canvas) { widget_.invalidateCanvasCaches(canvas); }
// update() schedules a paint instead of painting at once, so several requests within one event end
// in a single frame.
void CanvasToolHost::requestRepaint() { widget_.update(); }
void CanvasToolHost::statusMessage(const QString& text) { emit widget_.statusMessage(text); }
void CanvasToolHost::selectionChanged() { emit widget_.selectionChanged(); }
void CanvasToolHost::maskChanged() { emit widget_.maskChanged(); }

// Milliseconds since the first call, which itself returns about 0. Just differences between two
// results mean anything; this is not the time of day.
int64_t CanvasToolHost::nowMs() const {
    // Static, so the timer starts once and is shared by all hosts in the process. Times taken
    // through different hosts can be compared.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The same application-wide object whose signals the widget connects to, so a tool that changes a
// cursor mode here also reaches the widget's handlers.
AppSettings& CanvasToolHost::settings() { return AppSettings::instance(); }

// Free Transform and the selection transform: the dispatch and the keys read the modal
// flags, so they follow the session before the signal goes out.
void CanvasToolHost::transformModeChanged(bool active) {
    widget_.syncTransformModes();
    emit widget_.transformModeChanged(active);
}
void CanvasToolHost::warpModeChanged(bool active) {
    widget_.syncTransformModes();
    emit widget_.warpModeChanged(active);
}
// The calls that only report values within a session forward the signal without
// syncTransformModes; the three that report a mode starting or ending call it first.
void CanvasToolHost::warpStateChanged(double strengthPct) { emit widget_.warpStateChanged(strengthPct); }
void CanvasToolHost::transformRepeatChanged(bool available) { emit widget_.transformRepeatChanged(available); }
void CanvasToolHost::quickMaskFloatBlendAvailable(bool available, int mode) {
    emit widget_.quickMaskFloatBlendAvailable(available, mode);
}
void CanvasToolHost::selectionTransformModeChanged(bool active) {
    widget_.syncTransformModes();
    emit widget_.selectionTransformModeChanged(active);
}
void CanvasToolHost::selectionTransformGeometryChanged(double x, double y, double wPercent, double hPercent) {
    emit widget_.selectionTransformGeometryChanged(x, y, wPercent, hPercent);
}
void CanvasToolHost::strokeCompleted() { emit widget_.strokeCompleted(); }
void CanvasToolHost::takeFocus() { widget_.setFocus(Qt::OtherFocusReason); }
void CanvasToolHost::refreshCursor() { widget_.updateCursor(); }
// Gradient tool.
Colour CanvasToolHost::foregroundColour() const { return widget_.brushEngine.foregroundColour; }
// Read from the brush engine on each call, so a colour changed in mid-session shows at the tool's
// next query.
Colour CanvasToolHost::backgroundColour() const { return widget_.brushEngine.backgroundColour; }
// Passes on the widget's own pointer without a null check; the tool sees later changes to the
// options through it.
const GradientToolOptions* CanvasToolHost::gradientToolOptions() const { return widget_.gradientOptions; }
void CanvasToolHost::gradientPathSessionChanged(bool active) { emit widget_.gradientPathSessionChanged(active); }
void CanvasToolHost::gradientPathFillLayerRequested() { emit widget_.gradientPathFillLayerRequested(); }
// The type tool.
Colour CanvasToolHost::typeTextColour() const { return widget_.brushEngine.foregroundColour; }
void CanvasToolHost::focusCanvasForTyping() { widget_.setFocus(Qt::OtherFocusReason); }
void CanvasToolHost::textStyleChanged(const QString& family, double size, bool bold, bool italic, int align) {
    emit widget_.textStyleChanged(family, size, bold, italic, align);
}
// A finished type edit goes out as strokeCompleted, so listeners treat it as they do a completed
// stroke and cannot tell the two apart.
void CanvasToolHost::typeEditFinished() { emit widget_.strokeCompleted(); }
// Uses the same widget call as invalidateCanvas, with null in place of one particular canvas.
void CanvasToolHost::dropAllLayerCaches() { widget_.invalidateCanvasCaches(nullptr); }
// The narrower form, for one layer of one canvas, so that a change to a single layer need not cost
// the caches of the others.
void CanvasToolHost::dropLayerCaches(int32_t layerIndex, const void* canvas) {
    widget_.invalidateLayerCaches(layerIndex, canvas);
}
// Lasso paint.
void CanvasToolHost::startLassoPaintStabiliser(Stabiliser& stabiliser, const TabletInput& first) {
    widget_.startStabiliser(stabiliser, first);
}
// The lasso paint requests are direct calls into the widget, not signals, because the widget
// itself holds the preview and does the commit.
void CanvasToolHost::settleLassoPaintPreview() { widget_.settleLassoPaintPreview(); }
void CanvasToolHost::finishLassoPaintCommit() { widget_.finishLassoPaintCommit(); }
void CanvasToolHost::lassoPaintShapeOpened() { widget_.lassoPaintShapeOpened(); }
void CanvasToolHost::lassoPaintOutlineChanged(bool dropImage) { widget_.lassoPaintOutlineChanged(dropImage); }
void CanvasToolHost::commitLassoPaint(const std::vector<Point2D>& points, Point2D firstPoint) {
    widget_.commitLassoPaint(points, firstPoint);
}

} // namespace vesk
