/*
 * Applies the lasso's point spacing and turns a half-drawn outline from freehand to polygonal or
 * back.
 */
#include "tools/selection_tool_state.h"

#include <utility>

namespace vesk {

bool LassoStroke::addPoint(std::vector<Point2D>& points, Point2D p) {
    if (!points.empty()) {
        const float dx = p.x - points.back().x;
        const float dy = p.y - points.back().y;
        // Squares are compared, sparing the root: an offset of (2, 2) gives 8, under 9, and is
        // dropped; (3, 0) gives 9 and is kept.
        if (dx * dx + dy * dy < kMinSpacing * kMinSpacing)
            return false;
    }
    points.push_back(p);
    return true;
}

void SelectionToolState::polygonToFreehand() {
    lassoPoints = std::move(polygonPoints);
    polygonPoints.clear();
    lassoMode = polygonMode;
    lassoDrawing = true;
    polygonOpen = false;
}

void SelectionToolState::freehandToPolygon(Point2D pointer) {
    polygonPoints = std::move(lassoPoints);
    lassoPoints.clear();
    polygonMode = lassoMode;
    polygonRubberBand = pointer;
    polygonOpen = true;
    lassoDrawing = false;
}

} // namespace vesk
