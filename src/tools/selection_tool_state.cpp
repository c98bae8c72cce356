#include "tools/selection_tool_state.h"

#include <utility>

namespace vesk {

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
