/*
 * Limits a tip's hardness so its soft rim spans enough pixels, which matters most on small dabs;
 * softer tips pass unchanged.
 */
#include "brush/brush_tip.h"

#include <algorithm>
#include <cmath>

namespace vesk {

float aaEffectiveHardness(float hardness, float radiusPx, float aaPixels) {
    if (aaPixels <= 0.0f || radiusPx <= 0.0f) {
        return hardness;
    }
    // A 1.5 px rim on a 10 px radius gives a ramp of 0.15, so hardness is capped at 0.85.
    const float ramp = std::min(std::max(aaPixels, 0.0f), 2.0f) / radiusPx;
    return std::min(hardness, std::clamp(1.0f - ramp, 0.0f, 1.0f));
}

} // namespace vesk
