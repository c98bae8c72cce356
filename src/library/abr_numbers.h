#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

// Turning a descriptor's doubles into the integers and floats the brush records hold. A
// double outside the target's range makes a plain conversion undefined, and a crafted set can
// hold NaN, infinities or 1e300 anywhere: a value that is not finite counts as absent (the
// target keeps what it holds and the call says false), a finite one is clamped first.
namespace vesk::abrnum {

// Add 0.5 and truncate, within lo..hi.
inline bool rounded(double v, int32_t lo, int32_t hi, int32_t& out) {
    if (!std::isfinite(v))
        return false;
    const double r = std::trunc(std::clamp(v, -4.0e9, 4.0e9) + 0.5);
    out = int32_t(std::clamp(r, double(lo), double(hi)));
    return true;
}

inline bool rounded(double v, int32_t& out) {
    return rounded(v, INT32_MIN, INT32_MAX, out);
}

// Truncated toward zero, within lo..hi.
inline bool truncated(double v, int32_t lo, int32_t hi, int32_t& out) {
    if (!std::isfinite(v))
        return false;
    out = int32_t(std::clamp(std::trunc(v), double(lo), double(hi)));
    return true;
}

inline bool toFloat(double v, double lo, double hi, float& out) {
    if (!std::isfinite(v))
        return false;
    out = float(std::clamp(v, lo, hi));
    return true;
}

inline bool toFloat(double v, float& out) {
    return toFloat(v, -double(FLT_MAX), double(FLT_MAX), out);
}

// A has-flag and its value: both set only for a finite value.
inline void flagged(bool has, double v, double lo, double hi, bool& flag, float& out) {
    if (has && toFloat(v, lo, hi, out))
        flag = true;
}

// A float clamped to lo..hi, NaN made fallback.
inline float clampOr(float v, float lo, float hi, float fallback) {
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

} // namespace vesk::abrnum
