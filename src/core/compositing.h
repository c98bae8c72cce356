#pragma once

#include <cstdint>

#include "core/blend_mode.h"
#include "core/colour.h"

// The CPU's one rule for putting a colour over another. Layer flattening, point
// sampling, the stroke commit, lasso paint, merges and exports all go through
// compositePixel; the GPU composite shader implements the same rule with the
// constants of shader_constants.h. Everything here is pure, allocation-free and
// reentrant, and runs on compositing worker threads without locks.
namespace vesk {

// Straight-alpha src (the layer or stroke) over dst (the colour beneath) at the
// given opacity, which callers have already multiplied by mask coverage, clip base
// and blend-if weight. hueBlend is the layer's "Hue Blending" amount (Normal mode
// only); oneCoatBand the One Coat band (kOneCoatDefaultBand for layers, the
// stroke's own band for strokes).
//
// The result alpha is sa + dA (1 - sa) with sa = src.a * opacity. Colour channels
// are not clamped (except under hue blending): modes such as Allanon may exceed 1.
// Alphas and opacity outside 0..1 are clamped and a NaN among them counts as 0, so
// a NaN opacity leaves the destination as it was instead of wiping it; a NaN that
// still arises in a colour channel comes out as 0. A source that contributes
// nothing (sa <= 0) returns dst exactly.
Colour compositePixel(BlendMode mode, Colour src, Colour dst, float opacity, float hueBlend,
                      float oneCoatBand);

// The One Coat band for a brush's one-coat strength (0..1): a strength of 0.8
// gives the layers' band of 0.04; never below 1/512.
float oneCoatBandForStrength(float strength);

// The coverage of a layer-mask pixel: its luma, alpha ignored.
float maskCoverageOfPixel(uint32_t rgba8);

namespace blend {
// How much of the Hue Blending amount applies at source alpha a: all of it up to
// 0.5, fading smoothly to none at full coverage, since the arc restores the chroma
// a mix loses and a near-opaque glaze is no mix.
float hueBlendCoverage(float a);
} // namespace blend

} // namespace vesk
