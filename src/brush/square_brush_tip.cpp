/*
 * Gives coverage from the larger axis distance, so (0.5, -0.9) counts as 0.9. Coverage reads the
 * stored effective hardness, which the hardness, edge and radius setters refresh; after a direct
 * field write, recomputeEffectiveHardness has to be called.
 */
#include "brush/square_brush_tip.h"

#include <algorithm>
#include <cmath>

namespace vesk {

float SquareBrushTip::coverage(float dx, float dy) const {
    return tipFalloff(std::max(std::fabs(dx), std::fabs(dy)), effectiveHardness, falloff);
}

void SquareBrushTip::setHardness(float h) {
    hardness = h;
    recomputeEffectiveHardness();
}

void SquareBrushTip::setEdgeWidth(float px) {
    edgeAAPx = px;
    recomputeEffectiveHardness();
}

void SquareBrushTip::setRadius(float px) {
    radiusPx = px;
    recomputeEffectiveHardness();
}

void SquareBrushTip::recomputeEffectiveHardness() {
    effectiveHardness = aaEffectiveHardness(hardness, radiusPx, edgeAAPx);
}

std::shared_ptr<SquareBrushTip> makeSquareBrushTip() {
    return std::make_shared<SquareBrushTip>();
}

} // namespace vesk
