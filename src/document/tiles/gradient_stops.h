#pragma once

#include "document/layers/fill_data.h"

#include <vector>

namespace vesk {

// The canonical form of a stop list, which every user of a stop list from a file, a setting
// or the user keeps and renders: positions clamped to 0..1 and midpoints to 0.05..0.95, a
// stable sort by position, one stop widened to two (at 0 and 1, its colour and midpoint) and
// none replaced by opaque black at 0 to opaque white at 1. Colours are left as they are.
// Pure; any thread.
std::vector<GradientStop> normaliseGradientStops(std::vector<GradientStop> stops);

// The colour of a normalised list at t (clamped to 0..1): the end colours outside the stops,
// otherwise the straight blend of the two stops around t with the left stop's midpoint
// bending it (the midpoint takes the halfway colour). Stops at one position make a hard edge:
// t at that position blends onward from the later one. An empty list gives opaque black; any
// other list gives a defined colour without being sorted or clamped. Pure; any thread.
Colour sampleGradientStops(const std::vector<GradientStop>& stops, float t);

// {0, first, 0.5} and {1, second, 0.5}.
std::vector<GradientStop> twoStopGradient(Colour first, Colour second);

} // namespace vesk
