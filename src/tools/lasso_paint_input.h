#pragma once

#include "core/core_types.h"

#include <cstddef>
#include <vector>

namespace vesk {

// The outline of a lasso paint shape being collected, with one pen pressure per point. One
// per canvas widget; main thread only. While rubberBand is set the last point (and the last
// pressure) is provisional: it follows the pointer and is not counted as fixed.
struct LassoPaintInput {
    bool active = false;
    std::vector<Point2D> points; // canvas pixels, in order
    std::vector<float> pressures;
    Point2D firstPoint;
    bool clickMode = false; // corners placed by clicks (opened with Shift)
    bool rubberBand = false;
    bool straightLine = false; // a freehand drag draws a straight Shift segment
    Point2D lineAnchor;

    // Freehand points closer than this to the last one are dropped.
    static constexpr float kMinSpacing = 3.0f;

    // Clears every flag and both lists and opens a shape at point.
    void begin(Point2D point, float pressure);
    // Appends unless the point lies closer than kMinSpacing to the last point; true when taken.
    bool addPoint(Point2D point, float pressure);
    // Replaces the provisional point, or appends one and sets rubberBand. Nothing unless active.
    void setProvisionalPoint(Point2D point, float pressure);
    // Drops the provisional point when there is one.
    void dropProvisionalPoint();
    // Drops the last point and its pressure when there is one.
    void dropLastPoint();
    size_t fixedCount() const { return points.size() - (rubberBand && !points.empty() ? 1 : 0); }
    // Closed: no shape, no flags, no points.
    void clear();
};

} // namespace vesk
