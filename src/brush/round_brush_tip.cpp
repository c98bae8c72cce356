/*
 * Turns the straight-line distance from the dab centre into coverage through tipFalloff. The
 * hardness, edge and radius setters refresh the stored effective hardness, so code that writes
 * those fields directly must call recomputeEffectiveHardness before asking for coverage.
 */
#include "brush/round_brush_tip.h"

#include <algorithm>
#include <cmath>

namespace vesk {

float RoundBrushTip::coverage(float dx, float dy) const {
    return tipFalloff(std::sqrt(dx * dx + dy * dy), effectiveHardness, falloff);
}

void RoundBrushTip::setHardness(float h) {
    hardness = h;
    recomputeEffectiveHardness();
}

void RoundBrushTip::setEdgeWidth(float px) {
    edgeAAPx = px;
    recomputeEffectiveHardness();
}

void RoundBrushTip::setRadius(float px) {
    radiusPx = px;
    recomputeEffectiveHardness();
}

void RoundBrushTip::recomputeEffectiveHardness() {
    effectiveHardness = aaEffectiveHardness(hardness, radiusPx, edgeAAPx);
}

std::shared_ptr<RoundBrushTip> makeRoundBrushTip() {
    return std::make_shared<RoundBrushTip>();
}

} // namespace vesk
