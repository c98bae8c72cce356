#pragma once

#include "brush/stabiliser.h"
#include "brush/tablet_input.h"
#include "tools/lasso_paint_input.h"

#include <Qt>

#include <cstdint>
#include <random>

namespace vesk {

class ToolHost;

// What a shape draws once when it opens, shared by its preview and its commit.
struct LassoShapeDraws {
    float offsetFractionX = 0.0f; // texture offset, 0..1
    float offsetFractionY = 0.0f;
    float rotationFraction = 0.0f;
    uint32_t seed = 0;
    bool carve = false;   // Control was held at the press: the shape removes paint
    int64_t startMs = 0;  // the host's clock when the shape opened
};

// The lasso paint tool's input: collects the outline of a shape from the pointer, freehand
// (a drag, with the tool's own stabiliser and Shift for straight segments) or by clicks
// (opened with Shift), and hands the closed outline to the host to be painted. Samples are in
// canvas pixels. Main thread only.
class LassoPaintTool {
public:
    // random is the widget's generator, seeded once; every shape draws four values from it.
    LassoPaintTool(ToolHost& host, std::mt19937& random) : host_(host), random_(random) {}

    static constexpr float kCloseDistance = 9.0f; // screen pixels around the first point
    static const char* const kClickModeStatus;

    void press(const TabletInput& sample, Qt::KeyboardModifiers modifiers);
    // A move with a button held.
    void move(const TabletInput& sample, Qt::KeyboardModifiers modifiers);
    void release(const TabletInput& sample);
    // The pointer moves without a button: the rubber band of click mode follows it.
    void updateRubberBand(const TabletInput& sample, Qt::KeyboardModifiers modifiers);
    // Click mode with at least 3 fixed points and the sample within 9 screen pixels of the
    // first point: a click there closes the shape.
    bool isNearStart(const TabletInput& sample) const;
    bool isNearStart(Point2D canvasPoint) const;
    // Closes a click-mode shape (dropLastPoint: a double click's second press placed the last
    // corner); fewer than 3 points, or no painting, cancel it.
    void finishShape(bool dropLastPoint);
    // Escape in click mode: the outline goes, the painting is untouched.
    void cancel();
    // The Clear command while a click-mode shape is open: the provisional point and then the
    // last corner go, leaving at least one. True when a shape took the command.
    bool removeLastPoint();
    // The pen left proximity during a freehand drag: the outline is painted as a release
    // would, without the stabiliser's catch-up, and the preview image goes.
    void proximityLost();
    // Another tool, painting or pane: the outline is dropped unpainted.
    void reset();

    const LassoPaintInput& input() const { return input_; }
    const LassoShapeDraws& draws() const { return draws_; }
    bool isActive() const { return input_.active; }
    bool isClickMode() const { return input_.active && input_.clickMode; }

private:
    void beginShape(Qt::KeyboardModifiers modifiers);
    Point2D snapFrom(Point2D anchor, Point2D pointer) const;
    float stabiliserScale() const;
    void closeAndCommit();

    ToolHost& host_;
    std::mt19937& random_;
    LassoPaintInput input_;
    LassoShapeDraws draws_;
    Stabiliser stabiliser_;
};

} // namespace vesk
