#include "brush/brush_tip.h"

#include <algorithm>
#include <cmath>

namespace vesk {

float tipFalloff(float d, float hardness, float falloff) {
    if (d > 1.0f) {
        return 0.0f;
    }
    const float h = std::clamp(hardness, 0.0f, 1.0f);
    if (h >= 1.0f || d < h) {
        return 1.0f;
    }
    const float t = (d - h) / (1.0f - h);
    const float g = std::clamp(falloff, 0.0f, 1.0f);
    float f;
    if (g > 0.001f) {
        const float k = 8.0f * g;
        f = (std::exp(-k * t) - std::exp(-k)) / (1.0f - std::exp(-k));
    } else {
        f = 1.0f - t;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

float aaEffectiveHardness(float hardness, float radiusPx, float aaPixels) {
    if (aaPixels <= 0.0f || radiusPx <= 0.0f) {
        return hardness;
    }
    const float ramp = std::min(std::max(aaPixels, 0.0f), 2.0f) / radiusPx;
    return std::min(hardness, std::clamp(1.0f - ramp, 0.0f, 1.0f));
}

} // namespace vesk
