/*
 * Keeps the outline and its pen pressures as two parallel lists, changed together so that entry i
 * of one belongs to entry i of the other. While rubberBand is set, the tail is overwritten in
 * place. addPoint does not look at that flag, so a provisional point must be dropped first, or the
 * newly added point takes over its role.
 */
#include "tools/lasso_paint_input.h"

#include <cmath>

namespace vesk {

void LassoPaintInput::begin(Point2D point, float pressure) {
    clear();
    active = true;
    points.push_back(point);
    pressures.push_back(pressure);
    firstPoint = point;
}

bool LassoPaintInput::addPoint(Point2D point, float pressure) {
    if (!points.empty()) {
        const double dx = double(point.x) - points.back().x;
        const double dy = double(point.y) - points.back().y;
        // From (0, 0) a point at (2, 2) is 2.83 away and refused; (3, 0) is exactly 3 away and
        // taken.
        if (std::sqrt(dx * dx + dy * dy) < double(kMinSpacing))
            return false;
    }
    points.push_back(point);
    pressures.push_back(pressure);
    return true;
}

void LassoPaintInput::setProvisionalPoint(Point2D point, float pressure) {
    if (!active)
        return;
    if (rubberBand && !points.empty()) {
        points.back() = point;
        if (!pressures.empty())
            pressures.back() = pressure;
        return;
    }
    points.push_back(point);
    pressures.push_back(pressure);
    rubberBand = true;
}

void LassoPaintInput::dropProvisionalPoint() {
    if (rubberBand)
        dropLastPoint();
    rubberBand = false;
}

void LassoPaintInput::dropLastPoint() {
    if (!points.empty())
        points.pop_back();
    if (!pressures.empty())
        pressures.pop_back();
}

void LassoPaintInput::clear() {
    active = false;
    points.clear();
    pressures.clear();
    clickMode = false;
    rubberBand = false;
    straightLine = false;
    firstPoint = Point2D{};
    lineAnchor = Point2D{};
}

} // namespace vesk
