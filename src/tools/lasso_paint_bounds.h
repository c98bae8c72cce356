#pragma once

#include "core/core_types.h"

#include <vector>

namespace vesk {

namespace seamless {

// The canvas-sized shifts (j W, i H) at which a shape whose bounds are the rectangle
// (x, y, w, h) must be repeated so that every copy overlapping the canvas is painted: (0, 0)
// alone when wrap-around is off, the canvas has no size or the rectangle no area, or when no
// shift overlaps. At most kMaxRepeatOffsets, rows outer.
inline constexpr int kMaxRepeatOffsets = 64;
std::vector<Point2D> repeatOffsets(bool enabled, int canvasWidth, int canvasHeight, int x, int y, int w, int h);
inline std::vector<Point2D> repeatOffsets(bool enabled, int canvasWidth, int canvasHeight, const Rect& r) {
    return repeatOffsets(enabled, canvasWidth, canvasHeight, r.x, r.y, r.width, r.height);
}

} // namespace seamless

namespace geometry {

// For at least 3 points: their bounds (floor and ceil) grown by 1 pixel on each side and
// clipped to rect grown by 2048 pixels on each side. Empty otherwise.
Rect boundsOfPoints(const std::vector<Point2D>& points, const Rect& rect);

} // namespace geometry

namespace lassoPaint {

// For at least 3 points: their bounds (floor and ceil) grown by 1 pixel on each side and
// clipped to the canvas; empty otherwise or when nothing of it lies on the canvas.
Rect shapeRectInCanvas(const std::vector<Point2D>& points, int canvasWidth, int canvasHeight);

} // namespace lassoPaint

} // namespace vesk
