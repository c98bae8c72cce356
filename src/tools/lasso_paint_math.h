#pragma once

#include "core/colour_math.h"

#include <cmath>
#include <cstdint>

// Small numeric helpers shared by the lasso paint geometry, shading and renderer. Settings come
// from files that may hold any float, NaN included, so these never hand a non-finite value to an
// integer conversion.
namespace vesk::lassoPaint::detail {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr uint32_t kGolden = 0x9e3779b1u;

// 0..1; a NaN gives 0.
using colourmath::clampUnitOrZero;

// floor(v) as an integer, saturated to the 32-bit range; a NaN gives 0.
inline int32_t floorToInt(double v) {
    const double f = std::floor(v);
    if (f >= 2147483647.0)
        return INT32_MAX;
    if (f > -2147483648.0)
        return static_cast<int32_t>(f);
    return f <= -2147483648.0 ? INT32_MIN : 0;
}

// v truncated toward zero, saturated to the 32-bit range; a NaN gives 0.
inline int32_t truncToInt(double v) {
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v > -2147483648.0)
        return static_cast<int32_t>(v);
    return v <= -2147483648.0 ? INT32_MIN : 0;
}

} // namespace vesk::lassoPaint::detail
