#include "document/baked_adjustment.h"

namespace vesk {

BakedAdjustment compileAdjustment(const AdjustmentData& data) {
    BakedAdjustment baked;
    baked.type = data.type;
    return baked;
}

Colour applyBakedAdjustment(const BakedAdjustment& baked, Colour c, bool dither, int32_t x, int32_t y) {
    (void)dither; // no stand-in adjustment dithers (only the gradient map does)
    (void)x;
    (void)y;
    switch (baked.type) {
    case AdjustmentType::Invert:
        return Colour{1.0f - c.r, 1.0f - c.g, 1.0f - c.b, c.a};
    default:
        return c;
    }
}

} // namespace vesk
