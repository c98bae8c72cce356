/*
 * Delegates coverage to a free function that needs no tip object. In its disc fallback the rim
 * counts as inside: (1, 0) gives 1, (1, 0.1) gives 0.
 */
#include "brush/stamp_brush_tip.h"

#include "brush/stamp_texture.h"

namespace vesk {

float stampTipCoverage(const StampTexture* stamp, float hardness, float dx, float dy) {
    if (stamp && stamp->hasLevels()) {
        return stamp->sample(dx, dy, hardness);
    }
    return dx * dx + dy * dy <= 1.0f ? 1.0f : 0.0f;
}

float StampBrushTip::coverage(float dx, float dy) const {
    return stampTipCoverage(stamp.get(), hardness, dx, dy);
}

std::shared_ptr<StampBrushTip> makeStampBrushTip() {
    return std::make_shared<StampBrushTip>();
}

} // namespace vesk
