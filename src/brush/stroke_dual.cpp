/*
 * Turns the dual-brush settings into the state the second-tip pass reads, and supplies the
 * arithmetic around it: the trail's hash, the sampled tip's coverage curve and the formula that
 * joins a mask value to coverage.
 */
#include "brush/stroke_dual.h"

#include "brush/brush_settings.h"
#include "brush/stamp_texture.h"
#include "brush/texture_blend.h"
#include "core/shader_constants.h"

#include <algorithm>
#include <cmath>

namespace vesk::strokedual {

using namespace shaderconst;

float trailHash(int32_t k, int32_t c, int32_t j) {
    // Unsigned arithmetic wraps, so negative or large inputs still hash to a defined result.
    uint32_t u = uint32_t(k) * kBrushHashK + uint32_t(c) * kBrushHashC + uint32_t(j) * kBrushHashJ;
    u = (u ^ (u >> 13)) * kBrushHashMul;
    u = u ^ (u >> 16);
    return float(u & kBrushHashMask) * kBrushHashUnit;
}

State stateFor(const BrushSettings& settings) {
    const DualBrushSettings& d = settings.dual;
    State s;
    s.tipType = d.tipType;
    s.stamp = d.stamp;
    s.hardness = d.hardness;
    s.mode = d.mode;
    s.cells = d.cells;
    s.size = d.size;
    // Size 20 at reference 100 becomes 10 for a brush of 50; a reference of 0 skips the division.
    if (d.scaleWithBrush && d.referenceSize > 0.0f && settings.size > 0.0f)
        s.size = d.size * settings.size / d.referenceSize;
    s.enabled = d.enabled && (d.tipType == DualTipType::Round || (d.stamp && d.stamp->hasLevels()));
    return s;
}

float combine(float coverage, float mask, TextureMode mode) {
    if (mode == TextureMode::LinearHeight) {
        const float c = 2.0f * coverage;
        // Coverage 0.25 under mask 0.5 gives 0.5 - 0.25 = 0.25 here, but 0 in Height mode.
        return std::clamp(c - std::min(1.0f, c) * mask, 0.0f, 1.0f);
    }
    if (mode == TextureMode::Height) {
        return std::clamp(2.0f * coverage - mask, 0.0f, 1.0f);
    }
    return strokepass::blendChannel(coverage, mask, mode);
}

float dualTipCoverage(float v) {
    if (v <= 0.0f) {
        return 0.0f;
    }
    if (v >= 1.0f) {
        return 1.0f;
    }
    return 1.0f - std::pow(1.0f - v, kBrushDualCoverageExponent);
}

} // namespace vesk::strokedual
