#pragma once

#include "brush/brush_tip.h"

#include <memory>

namespace vesk {

// A computed tip whose profile runs over the distance from the centre.
// Every setter keeps effectiveHardness = aaEffectiveHardness(hardness, radiusPx, edgeAAPx).
class RoundBrushTip : public BrushTip {
public:
    float hardness = 0.8f;          // radius of the flat core, 0..1 of the dab radius
    float falloff = 0.0f;           // 0 straight cone .. 1 spike
    float edgeAAPx = 0.0f;          // anti-alias rim in pixels, set per stroke
    float radiusPx = 0.0f;          // current dab radius, set per dab
    float effectiveHardness = 0.8f; // the hardness coverage uses

    float coverage(float dx, float dy) const override;
    int32_t kind() const override { return Round; }

    void setHardness(float h);
    void setFalloff(float f) { falloff = f; }
    void setEdgeWidth(float px);
    void setRadius(float px);
    void recomputeEffectiveHardness();
};

std::shared_ptr<RoundBrushTip> makeRoundBrushTip();

} // namespace vesk
