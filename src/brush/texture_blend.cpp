/*
 * Works out how much brush coverage is left after a texture or second-tip value bites into it, one
 * value at a time and without state. textureBlend applies the depth, then hands over to
 * blendChannel or heightGain, which hold the formulas.
 */
#include "brush/texture_blend.h"

#include <algorithm>

namespace vesk::strokepass {

namespace {

// With gain 12, a = 0.05 and b = 0.5, p is 0.6: the linear form gives 0.6 - 0.6 * 0.5 = 0.3, the
// plain one 0.6 - 0.5 = 0.1.
float heightGain(float a, float b, float gain, bool linear) {
    const float p = gain * a;
    if (linear) {
        return std::clamp(p - std::min(p, 1.0f) * b, 0.0f, 1.0f);
    }
    return std::clamp(p - b, 0.0f, 1.0f);
}

} // namespace

float blendChannel(float a, float b, TextureMode mode) {
    switch (mode) {
    case TextureMode::Multiply:
        return a * b;
    case TextureMode::Subtract:
        return std::max(0.0f, a - b);
    case TextureMode::Darken:
        return std::min(a, b);
    case TextureMode::Overlay:
        return a < 0.5f ? 2.0f * a * b : 1.0f - 2.0f * (1.0f - a) * (1.0f - b);
    case TextureMode::ColourDodge:
        // The early results, for b at 1 here and at 0 in Colour Burn, keep the divisions off zero.
        return b >= 1.0f ? 1.0f : std::min(1.0f, a / (1.0f - b));
    case TextureMode::ColourBurn:
        return b <= 0.0f ? 0.0f : 1.0f - std::min(1.0f, (1.0f - a) / b);
    case TextureMode::LinearBurn:
        return std::clamp(a + b - 1.0f, 0.0f, 1.0f);
    case TextureMode::HardMix:
        return std::clamp(4.0f * a + 3.0f * b - 3.0f, 0.0f, 1.0f);
    case TextureMode::LinearHeight:
        return heightGain(a, b, 12.0f, true);
    case TextureMode::Height:
        return heightGain(a, b, 12.0f, false);
    }
    return a * b;
}

float textureBlend(float a, float t, TextureMode mode, float depth) {
    // No fixed t leaves a unchanged in these three modes, so the depth cannot act by pulling t.
    switch (mode) {
    case TextureMode::HardMix:
        return a + (blendChannel(a, t, mode) - a) * depth;
    case TextureMode::LinearHeight:
        return heightGain(a, t, 12.0f * depth, true);
    case TextureMode::Height:
        return heightGain(a, t, 12.0f * depth, false);
    default:
        break;
    }
    float neutral = 1.0f;
    if (mode == TextureMode::Subtract || mode == TextureMode::ColourDodge) {
        neutral = 0.0f;
    } else if (mode == TextureMode::Overlay) {
        neutral = 0.5f;
    }
    // Multiply with t = 0.4 and depth 0.5 uses (0.4 - 1) * 0.5 + 1 = 0.7.
    const float pulled = (t - neutral) * depth + neutral;
    return blendChannel(a, pulled, mode);
}

} // namespace vesk::strokepass
