#include "tools/line_snap.h"

#include "settings/app_settings.h"

#include <cmath>
#include <numbers>

namespace vesk::lineSnap {

QPointF snapDirection(QPointF anchor, QPointF pointer, int directions) {
    if (pointer == anchor)
        return pointer;
    const double step = 2.0 * std::numbers::pi / double(directions < 1 ? 1 : directions);
    const double dx = pointer.x() - anchor.x();
    const double dy = pointer.y() - anchor.y();
    // std::round takes halves away from zero, so a pointer exactly between two directions
    // goes to the one further round from 0 degrees on either side.
    const double k = std::round(std::atan2(dy, dx) / step);
    const double ux = std::cos(k * step);
    const double uy = std::sin(k * step);
    const double length = std::max(0.0, dx * ux + dy * uy);
    return QPointF(anchor.x() + length * ux, anchor.y() + length * uy);
}

QPointF snapDirection(const AppSettings& settings, QPointF anchor, QPointF pointer) {
    return snapDirection(anchor, pointer, settings.lineSnapDirections());
}

} // namespace vesk::lineSnap
