/*
 * Turns a stop list of any length into at least two stops in rising position, clamping each stop
 * before the sort so that the order rests on the final positions.
 */
#include "document/gradient_stops.h"

#include <algorithm>
#include <cmath>

namespace vesk {

std::vector<GradientStop> normaliseGradientStops(std::vector<GradientStop> stops) {
    for (GradientStop& s : stops) {
        // A NaN (a crafted file) would break the sort's ordering: it takes the low end.
        s.position = std::isnan(s.position) ? 0.0f : std::clamp(s.position, 0.0f, 1.0f);
        s.midpoint = std::isnan(s.midpoint) ? 0.5f : std::clamp(s.midpoint, 0.05f, 0.95f);
    }
    // Stops clamped onto the same position compare equal and keep their given order: 1.2 followed
    // by 1.0 stays in that order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
    if (stops.empty()) {
        stops.push_back(GradientStop{0.0f, Colour{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f});
        stops.push_back(GradientStop{1.0f, Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f});
    } else if (stops.size() == 1) {
        GradientStop first = stops.front();
        first.position = 0.0f;
        GradientStop last = first;
        last.position = 1.0f;
        stops = {first, last};
    }
    return stops;
}

} // namespace vesk
