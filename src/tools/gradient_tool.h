#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <Qt>

#include <cstdint>

#include "document/tiles/gradient_path_field.h"
#include "document/tiles/gradient_ramp.h"
#include "tools/gradient_settings.h"

namespace vesk {

class ToolHost;

// The linear or radial drag of the gradient tool, in canvas pixels.
struct GradientDragState {
    bool dragging = false;
    float startX = 0.0f, startY = 0.0f;
    float endX = 0.0f, endY = 0.0f;
    bool constrain = false;   // Shift at the last pointer event
    QElapsedTimer pressTimer; // started at the press; its time counts towards the colours used

    // The end, moved onto the nearest multiple of 45 degrees round the start at the same
    // distance while constrained.
    QPointF constrainedEnd() const;
    GradientGeometry geometry() const;
};

// Where a path gradient puts a canvas point: the ramp position, already wrapped, and the
// fade of its band (1 without a band).
struct GradientPathPosition {
    float t = 0.0f;
    float fade = 1.0f;
};

// The gradient tool's drag and its commit into the edit target: a linear or radial ramp, or
// the ramp along a path's field. Main thread; the commit spreads its tiles over the parallel
// helper and joins it before returning.
class GradientTool {
public:
    explicit GradientTool(ToolHost& host) : host_(host) {}

    void dragBegin(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    void dragMove(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    // Ends the drag whether or not the commit paints.
    void dragEnd(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    const GradientDragState& drag() const { return drag_; }

    // The guide's read-out: the angle counter-clockwise from +x with one decimal and the
    // length in whole pixels, both in canvas space; empty below 1.5 pixels.
    QString hudLabel() const;

    // Paints the current drag. False, with the reason said where there is one, when nothing
    // was painted.
    bool commitDrag();
    // Paints a path's field; elapsedMs is the session's time for the colour statistics.
    bool commitPath(const GradientPathField& field, int64_t elapsedMs);

    // The settings of the tool options, or the defaults.
    GradientSettings settings() const;

    static GradientPathPosition pathPositionAt(const GradientPathField& field, float x, float y);

    // Workers of the commit's tile loop: 0 takes the hardware thread count, 1 runs inline.
    int maxThreads = 0;

private:
    bool commit(const GradientPathField* field, const GradientGeometry& geometry, int64_t elapsedMs);

    ToolHost& host_;
    GradientDragState drag_;
};

} // namespace vesk
