/*
 * Mixes two colours channel by channel in a chosen space, with an optional hue pass on top, and
 * supplies a fixed table of weighted points in the unit disc.
 */
#include "brush/paint_mixing.h"

#include "core/shader_constants.h"

#include <algorithm>
#include <cmath>

namespace vesk::mixing {

namespace {

float mixChannel(float a, float b, float t, MixSpace space) {
    switch (space) {
    case MixSpace::Linear:
        return std::sqrt(a * a + (b * b - a * a) * t);
    case MixSpace::Subtractive:
        // Without the floor a zero channel would hold the product at 0 for every t between the
        // ends; 0 and 1 at t = 0.5 give 0.1.
        return std::pow(std::max(a, 0.01f), 1.0f - t) * std::pow(std::max(b, 0.01f), t);
    case MixSpace::Straight:
    default:
        return a + (b - a) * t;
    }
}

} // namespace

Colour mix(Colour a, Colour b, float t, MixSpace space, float hueBlend) {
    // Returning early keeps the ends exact, where the subtractive floor would lift a 0 channel to
    // 0.01.
    if (t <= 0.0f) {
        return a;
    }
    if (t >= 1.0f) {
        return b;
    }
    const Colour base{mixChannel(a.r, b.r, t, space), mixChannel(a.g, b.g, t, space),
                      mixChannel(a.b, b.b, t, space), a.a + (b.a - a.a) * t};
    // The negated test sends a NaN strength to the plain mix as well.
    if (!(hueBlend >= shaderconst::kHueArcMinStrength)) {
        return base;
    }
    return mixHueInLch(base, a, b, t, hueBlend, space == MixSpace::Subtractive,
                       shaderconst::kHueMixBrushColouredC);
}

VogelKernel buildVogelKernel() {
    VogelKernel k;
    for (int i = 0; i < kVogelKernelSize; ++i) {
        // The square root spreads the points evenly by area; radii run from about 0.196 to 0.981,
        // weights from 0.98 down to 0.52.
        const float r = std::sqrt((float(i) + 0.5f) / float(kVogelKernelSize));
        const float angle = float(i) * shaderconst::kBrushGoldenAngle;
        k[size_t(i)] = KernelPoint{std::cos(angle) * r, std::sin(angle) * r, 1.0f - r * r / 2.0f};
    }
    return k;
}

const VogelKernel& vogelKernel() {
    static const VogelKernel kernel = buildVogelKernel();
    return kernel;
}

} // namespace vesk::mixing
