/*
 * Declares the adapter through which canvas tools reach the widget without depending on it.
 * Queries read the widget's present state on each call, and notifications become widget signals or
 * direct calls. The adapter keeps no state of its own beyond the reference, so nothing in it needs
 * refreshing when the painting or the view changes.
 */
#pragma once

#include "tools/tool_host.h"

namespace vesk {

// A forward declaration is enough for a reference member and keeps the widget's header out of the
// tools' includes.
class CanvasWidget;

// The canvas widget as the host of the canvas tools: the shown painting, the active pane's
// view, the held modifiers and the widget's signals. Owned by the widget; main thread only.
class CanvasToolHost final : public ToolHost {
public:
    // Only binds the reference, so it can run while the widget is still being constructed.
    explicit CanvasToolHost(CanvasWidget& widget) : widget_(widget) {}

    // May be null; see the definition for the two cases.
    Document* document() override;
    float zoom() const override;
    float viewAngle() const override;
    bool viewMirrored() const override;
    QPointF canvasToView(QPointF canvasPoint) const override;
    QPointF viewToCanvas(QPointF viewPoint) const override;
    Qt::KeyboardModifiers modifiers() const override;
    void invalidateCanvas(const void* canvas) override;
    void requestRepaint() override;
    void statusMessage(const QString& text) override;
    void selectionChanged() override;
    void maskChanged() override;
    // For measuring intervals, not for telling the time.
    int64_t nowMs() const override;
    AppSettings& settings() override;

    // Free Transform and the selection transform.
    void transformModeChanged(bool active) override;
    void warpModeChanged(bool active) override;
    void warpStateChanged(double strengthPct) override;
    void transformRepeatChanged(bool available) override;
    void quickMaskFloatBlendAvailable(bool available, int mode) override;
    void selectionTransformModeChanged(bool active) override;
    void selectionTransformGeometryChanged(double x, double y, double wPercent, double hPercent) override;
    void strokeCompleted() override;
    void takeFocus() override;
    void refreshCursor() override;
    // Gradient tool.
    Colour foregroundColour() const override;
    Colour backgroundColour() const override;
    const GradientToolOptions* gradientToolOptions() const override;
    void gradientPathSessionChanged(bool active) override;
    void gradientPathFillLayerRequested() override;
    // The type tool.
    Colour typeTextColour() const override;
    // Does the same as takeFocus.
    void focusCanvasForTyping() override;
    void textStyleChanged(const QString& family, double size, bool bold, bool italic, int align) override;
    void typeEditFinished() override;
    void dropAllLayerCaches() override;
    // Drops one layer's caches, where dropAllLayerCaches names no canvas or layer.
    void dropLayerCaches(int32_t layerIndex, const void* canvas) override;
    // Lasso paint.
    void startLassoPaintStabiliser(Stabiliser& stabiliser, const TabletInput& first) override;
    void settleLassoPaintPreview() override;
    void finishLassoPaintCommit() override;
    void lassoPaintShapeOpened() override;
    void lassoPaintOutlineChanged(bool dropImage) override;
    void commitLassoPaint(const std::vector<Point2D>& points, Point2D firstPoint) override;

private:
    // Not owned, and cannot be pointed at another widget later. The widget must outlive the host.
    CanvasWidget& widget_;
};

} // namespace vesk
