#pragma once

#include "brush/brush_tip.h"

#include <memory>

namespace vesk {

// A computed tip whose profile runs over the larger of the two axis distances, so the core and rim are
// squares. Every setter keeps effectiveHardness = aaEffectiveHardness(hardness, radiusPx, edgeAAPx).
class SquareBrushTip : public BrushTip {
public:
    float hardness = 1.0f;          // radius of the flat core, 0..1 of the dab radius
    float falloff = 0.0f;           // 0 straight cone .. 1 spike
    float edgeAAPx = 0.0f;          // anti-alias rim in pixels, set per stroke
    float radiusPx = 0.0f;          // current dab radius, set per dab
    float effectiveHardness = 1.0f; // the hardness coverage uses

    float coverage(float dx, float dy) const override;
    int32_t kind() const override { return Square; }

    void setHardness(float h);
    void setFalloff(float f) { falloff = f; }
    void setEdgeWidth(float px);
    void setRadius(float px);
    void recomputeEffectiveHardness();
};

std::shared_ptr<SquareBrushTip> makeSquareBrushTip();

} // namespace vesk
