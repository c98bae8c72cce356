/*
 * Puts gradient stops into a regular form and reads colours from them. Normalising yields at least
 * two stops, sorted by position, with positions and midpoints in range. Sampling relies on that
 * order but does not sort, so callers normalise first.
 */
#include "document/tiles/gradient_stops.h"

#include <algorithm>
#include <cmath>

namespace vesk {

std::vector<GradientStop> normaliseGradientStops(std::vector<GradientStop> stops) {
    for (GradientStop& s : stops) {
        // A NaN (a crafted file) would break the sort's ordering: it takes the low end.
        s.position = std::isnan(s.position) ? 0.0f : std::clamp(s.position, 0.0f, 1.0f);
        s.midpoint = std::isnan(s.midpoint) ? 0.5f : std::clamp(s.midpoint, 0.05f, 0.95f);
    }
    // Stops at equal positions must keep their list order, since that order decides which colour
    // lies on each side of a hard edge.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; });
    if (stops.empty()) {
        stops = twoStopGradient(Colour{0.0f, 0.0f, 0.0f, 1.0f}, Colour{1.0f, 1.0f, 1.0f, 1.0f});
    } else if (stops.size() == 1) {
        GradientStop first = stops.front();
        first.position = 0.0f;
        GradientStop last = first;
        last.position = 1.0f;
        stops = {first, last};
    }
    return stops;
}

Colour sampleGradientStops(const std::vector<GradientStop>& stops, float t) {
    if (stops.empty())
        return Colour{0.0f, 0.0f, 0.0f, 1.0f};
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    if (!(t > stops.front().position))
        return stops.front().colour;
    if (!(t < stops.back().position))
        return stops.back().colour;
    // First segment whose right stop lies beyond t; the tests above guarantee one.
    size_t i = 0;
    // Stops at t itself are passed over: with positions 0, 0.5, 0.5, 1, t = 0.5 starts from the
    // third stop's colour.
    while (i + 2 < stops.size() && !(t < stops[i + 1].position))
        ++i;
    const GradientStop& left = stops[i];
    const GradientStop& right = stops[i + 1];
    const float width = right.position - left.position;
    if (!(width > 0.0f))
        return right.colour;
    float u = (t - left.position) / width;
    const float m = std::isnan(left.midpoint) ? 0.5f : std::clamp(left.midpoint, 0.05f, 0.95f);
    // The exponent bends u so that u = m gives an even mix: m = 0.25 gives exponent 0.5, and 0.25
    // to that power is 0.5. Clamping m keeps its logarithm finite and nonzero.
    if (m != 0.5f)
        u = std::pow(u, std::log(0.5f) / std::log(m));
    const Colour& a = left.colour;
    const Colour& b = right.colour;
    return Colour{a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
}

std::vector<GradientStop> twoStopGradient(Colour first, Colour second) {
    return {GradientStop{0.0f, first, 0.5f}, GradientStop{1.0f, second, 0.5f}};
}

} // namespace vesk
