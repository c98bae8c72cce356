#pragma once

#include "brush/brush_enums.h"
#include "core/colour.h"

#include <array>

namespace vesk::mixing {

// a moved toward b by t in a mixing space: Straight mixes the stored values, Linear mixes
// in a gamma-2 space (square, mix, square root), Subtractive takes the weighted geometric
// mean of the channels (floored at 0.01); alpha always mixes straight. t <= 0 gives a and
// t >= 1 gives b exactly. A hueBlend from 0.001 up walks the hue around the artist's
// wheel with that strength (the subtractive space keeps its own lightness). The brush
// shader has a twin of this function that must give the same results. Pure.
Colour mix(Colour a, Colour b, float t, MixSpace space, float hueBlend);

// One point of the pickup kernel: a position in the unit disc and its weight.
struct KernelPoint {
    float x = 0.0f;
    float y = 0.0f;
    float weight = 0.0f;
};

inline constexpr int kVogelKernelSize = 13;
using VogelKernel = std::array<KernelPoint, kVogelKernelSize>;

// The 13-point pickup kernel: point i at angle i x the golden angle and radius
// sqrt((i + 0.5) / 13), weighted 1 - r^2 / 2.
VogelKernel buildVogelKernel();

// The shared kernel, built once on first use (thread-safe).
const VogelKernel& vogelKernel();

} // namespace vesk::mixing
