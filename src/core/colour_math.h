#pragma once

#include <cmath>

#include "core/shader_constants.h"

// Small float helpers shared by the colour, blend and compositing sources. Each
// matches a helper of the shaders operation for operation.
namespace vesk::colourmath {

// A NaN passes through unchanged. Written as a min of a max (no branches): dithered pixels
// near 0 or 1 cross the bounds at random, which costs a branch a misprediction each time. The
// operand order keeps the NaN rule: each comparison is false for a NaN and keeps v.
inline float clampUnit(float v) {
    const float low = v < 0.0f ? 0.0f : v;
    return 1.0f < low ? 1.0f : low;
}

// As clampUnit, but a NaN becomes 0: for factors (alpha, opacity) where a NaN
// would otherwise spread into every channel of the result.
inline float clampUnitOrZero(float v) {
    if (v > 1.0f)
        return 1.0f;
    if (v > 0.0f)
        return v;
    return 0.0f;
}

inline float smoothKnee(float u) {
    return u * u * (3.0f - 2.0f * u);
}

inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// fmod into 0..360 (360 itself cannot come out of fmod, but -0 and tiny negatives can
// round up to 360 after the addition; callers treat 360 as the last sector).
inline float wrapDegrees(float h) {
    h = std::fmod(h, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    return h;
}

inline float srgbToLinear(float c) {
    using namespace shaderconst;
    if (c <= kSrgbDecodeThreshold)
        return c / kSrgbLinearSlope;
    return std::pow((c + kSrgbOffset) / kSrgbScale, kSrgbGamma);
}

inline float linearToSrgb(float x) {
    using namespace shaderconst;
    if (x <= kSrgbEncodeThreshold)
        return x * kSrgbLinearSlope;
    return kSrgbScale * std::pow(x, kSrgbInverseGamma) - kSrgbOffset;
}

} // namespace vesk::colourmath
