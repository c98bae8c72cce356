#pragma once

#include "brush/brush_enums.h"

namespace vesk::strokepass {

// The per-mode formulas by which a pattern or second-tip value b bites into coverage a
// (both 0..1): the texture and dual-tip passes, the per-dab rasteriser and the GPU dab
// shader all use these, with the same constants, so a stroke looks the same on every path.
// Linear Height and Height use the full gain of 12 here; unknown modes multiply.
float blendChannel(float a, float b, TextureMode mode);

// Coverage a bitten by texture value t at a depth 0..1. Hard Mix mixes its result with a
// by the depth; Linear Height and Height scale their gain by it (so depth 0 gives 0);
// every other mode first pulls t toward the mode's neutral value by the depth, so depth 0
// leaves the coverage as it was.
float textureBlend(float a, float t, TextureMode mode, float depth);

} // namespace vesk::strokepass
