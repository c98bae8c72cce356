/*
 * Turns lasso points into integer pixel rectangles and lists the canvas-sized shifts at which a
 * shape repeats under wrap-around. Both rectangle functions share one grown box and differ only in
 * the frame they clip it to. Edges are half-open, and the arithmetic stays in 64 bits until
 * clipping has brought the values back into range.
 */
#include "tools/lasso_paint_bounds.h"

#include "tools/lasso_paint_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vesk {

namespace {

// The floor/ceil bounds of the points grown by one pixel, in 64 bits so that points far off
// the canvas (or saturated NaNs) cannot overflow; false for fewer than 3 points.
bool grownBounds(const std::vector<Point2D>& points, int64_t& x0, int64_t& y0, int64_t& x1, int64_t& y1) {
    if (points.size() < 3)
        return false;
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const Point2D& p : points) {
        minX = std::min(minX, double(p.x));
        maxX = std::max(maxX, double(p.x));
        minY = std::min(minY, double(p.y));
        maxY = std::max(maxY, double(p.y));
    }
    using lassoPaint::detail::floorToInt;
    x0 = int64_t(floorToInt(minX)) - 1;
    y0 = int64_t(floorToInt(minY)) - 1;
    // The ceiling is taken as the negated floor of the negated value: a maxX of 10.2 gives
    // floor(-10.2) = -11, hence 11, and 12 after growing.
    x1 = -int64_t(floorToInt(-maxX)) + 1;
    y1 = -int64_t(floorToInt(-maxY)) + 1;
    return true;
}

Rect clipped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t cx0, int64_t cy0, int64_t cx1, int64_t cy1) {
    x0 = std::max(x0, cx0);
    y0 = std::max(y0, cy0);
    x1 = std::min(x1, cx1);
    y1 = std::min(y1, cy1);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return Rect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

} // namespace

std::vector<Point2D> seamless::repeatOffsets(bool enabled, int W, int H, int x, int y, int w, int h) {
    std::vector<Point2D> out{Point2D{0.0f, 0.0f}};
    if (!enabled || W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return out;
    out.clear();
    const double dw = W, dh = H;
    // The range holds the shifts that leave at least one pixel on the canvas. With W = 100, x = 90
    // and w = 20, j runs from ceil(-1.09) = -1 to floor(0.09) = 0, giving shifts of -100 and 0.
    const int64_t i0 = int64_t(std::ceil(-(double(h) + y - 1) / dh));
    const int64_t i1 = int64_t(std::floor((dh - y - 1) / dh));
    const int64_t j0 = int64_t(std::ceil(-(double(w) + x - 1) / dw));
    const int64_t j1 = int64_t(std::floor((dw - x - 1) / dw));
    for (int64_t i = i0; i <= i1 && out.size() < size_t(kMaxRepeatOffsets); ++i)
        for (int64_t j = j0; j <= j1 && out.size() < size_t(kMaxRepeatOffsets); ++j)
            out.push_back(Point2D{float(double(j) * dw), float(double(i) * dh)});
    // The list is never returned empty, so a loop over the copies runs at least once.
    if (out.empty())
        out.push_back(Point2D{0.0f, 0.0f});
    return out;
}

Rect geometry::boundsOfPoints(const std::vector<Point2D>& points, const Rect& rect) {
    int64_t x0, y0, x1, y1;
    if (!grownBounds(points, x0, y0, x1, y1))
        return {};
    constexpr int64_t kGrow = 2048;
    return clipped(x0, y0, x1, y1, int64_t(rect.x) - kGrow, int64_t(rect.y) - kGrow,
                   int64_t(rect.x) + rect.width + kGrow, int64_t(rect.y) + rect.height + kGrow);
}

Rect lassoPaint::shapeRectInCanvas(const std::vector<Point2D>& points, int canvasWidth, int canvasHeight) {
    int64_t x0, y0, x1, y1;
    if (!grownBounds(points, x0, y0, x1, y1))
        return {};
    return clipped(x0, y0, x1, y1, 0, 0, canvasWidth, canvasHeight);
}

} // namespace vesk
