#pragma once

#include <cstdint>

#include "core/colour.h"
#include "document/adjustment_data.h"

namespace vesk {

// An adjustment compiled for per-pixel use. Immutable once compiled, so one compiled value
// may be shared by every worker of a flatten or a merge.
//
// Debt: the adjustment engine fills this with lookup tables and per-type parameters; the
// stand-in keeps the type and implements Invert only.
struct BakedAdjustment {
    AdjustmentType type = AdjustmentType::None;
};

BakedAdjustment compileAdjustment(const AdjustmentData& data);

// The straight colour with the adjustment applied; alpha is the input's. With dither set,
// adjustments that dither add Colour::addDitherNoise at canvas pixel (x, y). Pure, any thread.
Colour applyBakedAdjustment(const BakedAdjustment& baked, Colour c, bool dither, int32_t x, int32_t y);

} // namespace vesk
