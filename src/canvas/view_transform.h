#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include "brush/tablet_input.h"
#include "canvas/view_state.h"
#include "core/core_types.h"

namespace vesk {

// What the view maths needs of the shown document. Without a document (present false)
// the canvas counts as 0 x 0 and rotation and mirroring are skipped.
struct ViewCanvas {
    int32_t width = 0;
    int32_t height = 0;
    bool present = false;
    CanvasShape shape = CanvasShape::Rectangle;
};

// The view of one pane as five numbers and the maths on them. Plain code with no GL,
// shared by the canvas widget (active pane) and the inactive panes' saved views.
//
// zoom: logical widget pixels per canvas pixel. angle: degrees, positive turns the
// canvas clockwise on screen (widget y grows downwards). mirrored: horizontal flip
// about the canvas's vertical centre line. panX, panY: where the canvas origin lands,
// in logical widget pixels, before rotation and mirroring about the canvas centre.
struct ViewTransform {
    static constexpr float kMinZoom = 0.01f;
    static constexpr float kMaxZoom = 64.0f;

    float zoom = 1.0f;
    double panX = 0.0;
    double panY = 0.0;
    float angle = 0.0f;
    bool mirrored = false;

    // Orthographic projection of a width x height drawing area (y down) times the view.
    // The matrix skips rotations of 0.01 degrees or less.
    static QMatrix4x4 buildViewMatrix(double width, double height, double panX, double panY, float zoom,
                                      float angle, bool mirrored, const ViewCanvas& canvas);
    QMatrix4x4 matrix(double width, double height, const ViewCanvas& canvas) const;

    // The same mapping without the projection, for QPainter overlays; skips rotations of
    // 0.001 degrees or less, like canvasToView.
    QTransform viewTransform(const ViewCanvas& canvas) const;

    // Canvas pixels to widget pixels, in single precision.
    QPointF canvasToView(QPointF canvasPoint, const ViewCanvas& canvas) const;
    // Widget pixels to canvas pixels; tilt turns with the view, every other field is kept.
    TabletInput viewToCanvas(const TabletInput& widgetSample, const ViewCanvas& canvas) const;
    QPointF viewToCanvas(QPointF widgetPoint, const ViewCanvas& canvas) const;

    // Through the inverse of a view matrix; the point unchanged when the matrix is
    // singular or the area is under a pixel.
    static QPointF unprojectToCanvas(const QMatrix4x4& matrix, QPointF widgetPoint, double width,
                                     double height);

    // The canvas rectangle a pane can show, with a 2-pixel margin, not clipped to the
    // canvas. Empty without a document; the whole canvas for a singular matrix.
    static Rect visibleCanvasBounds(const QMatrix4x4& matrix, const QRect& paneRect, double widgetWidth,
                                    double widgetHeight, const ViewCanvas& canvas);
    // visibleCanvasBounds clipped to (0, 0, W, H); empty when they do not overlap.
    static Rect clipToCanvas(const Rect& bounds, const ViewCanvas& canvas);

    // Integer pixel under a canvas point. Without wrap-around no bounds check; with it,
    // points within one canvas of the canvas wrap into it and farther ones fail.
    static bool canvasPixelAt(float x, float y, int* px, int* py, const ViewCanvas& canvas, bool seamless);

    // The wheel's zoom factor: with Ctrl 1.25 ^ (notches x zoom speed), without it
    // 1.1 ^ (notches x scroll speed x 1.2); speeds are percent, clamped to 25..400.
    static double wheelFactor(int angleDeltaY, bool ctrl, int zoomSpeedPct, int scrollSpeedPct);
    // Zooms by the factor, clamped to the interactive limits, keeping the widget point fixed.
    void zoomAbout(double factor, QPointF widgetPoint);
    // Zoom 1 about the pane centre. False (nothing changed) when already within 0.0001 of 1.
    bool zoomToActualSize(const QRect& paneRect);

    // Fits the canvas in the pane: min of the two ratios, times 0.98 for a rectangle and
    // 1.1 for a round canvas, centred; angle 0, not mirrored. Invalid (zoom 1, pan 0) for
    // an empty pane or canvas or without a document. Not clamped.
    static ViewState fitViewState(const QRect& paneRect, const ViewCanvas& canvas);

    // Shifts the pan so the canvas point lands on the widget point.
    void keepCanvasPointAt(QPointF canvasPoint, QPointF widgetPoint, const ViewCanvas& canvas);
    // fmod(degrees, 360) with the sign kept.
    static float normaliseAngle(float degrees);

    static QPointF paneCentre(const QRect& paneRect);
};

} // namespace vesk
