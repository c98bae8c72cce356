/*
 * Computes coverage through the stamp tip's own function, so both tips give equal results for
 * equal input.
 */
#include "brush/textured_brush_tip.h"

#include "brush/stamp_brush_tip.h"

namespace vesk {

float TexturedBrushTip::coverage(float dx, float dy) const {
    return stampTipCoverage(stamp.get(), hardness, dx, dy);
}

std::shared_ptr<TexturedBrushTip> makeTexturedBrushTip() {
    return std::make_shared<TexturedBrushTip>();
}

} // namespace vesk
