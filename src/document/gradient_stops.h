#pragma once

#include "document/fill_data.h"

#include <vector>

namespace vesk {

// The canonical form of a stop list, which every user of a stop list from a file, a setting
// or the user keeps and renders: positions clamped to 0..1 and midpoints to 0.05..0.95, a
// stable sort by position, one stop widened to two (at 0 and 1, its colour and midpoint) and
// none replaced by opaque black at 0 to opaque white at 1. Colours are left as they are.
// Pure; any thread.
std::vector<GradientStop> normaliseGradientStops(std::vector<GradientStop> stops);

} // namespace vesk
