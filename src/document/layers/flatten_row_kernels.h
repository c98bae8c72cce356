#pragma once

#include <cstdint>

#include "core/blend_mode.h"

// Row kernels of the CPU flattener: one layer's run of straight-alpha RGBA8 pixels over a
// run of destination pixels at one opacity, with no mask, clip factor or blend-if. For the
// modes they cover they give exactly the bytes of compositePixel (at the layers' One Coat
// band, hue blending off) rounded as Colour::toRgba8 rounds, pixel by pixel: every vector
// lane goes through the same IEEE single-precision operations in the same order as the
// scalar code, and nothing of that is fused or reordered (the AVX2 and AVX-512 roads for
// Normal compute byte / 255 with a fused refinement that gives the same correctly rounded
// quotient, and leave out only operations whose result is known exactly: a product by 1, a
// division by 1; over an opaque backdrop the AVX2 road works in integers: at full opacity
// with bytes equal to the float rule's for every input, below it where the integer sum keeps a
// margin from every rounding tie larger than the float rule's own error, the float rule taking
// the close calls; at full opacity over a translucent backdrop it takes the rule's exact
// quotient in the same way). Pixels whose source alpha is 0 keep the destination's bytes.
//
// Pure functions of their arguments, safe on any thread; s and d may not overlap.
namespace vesk::groupflat {

// True when blendRow covers mode: Normal (without hue blending, which the caller checks)
// and the separable modes whose channel rule is plain arithmetic.
bool hasRowKernel(BlendMode mode);

// True when blendRow gives compositePixel's bytes for a layer of this mode and Hue Blending
// amount (Normal only with hue blending off; the other modes ignore it).
bool rowKernelCovers(BlendMode mode, float hueBlend);

// n pixels of s over the n pixels of d at opacity, for a mode hasRowKernel accepts.
void blendRow(BlendMode mode, uint8_t* d, const uint8_t* s, int64_t n, float opacity);

// blendRow on each of rows rows, d and s stepping by their strides in bytes: the choices a row
// makes (the road, the opacity's rounding class) made once for the block. after, when given,
// is where the source rows that follow the block begin, at the same stride: the block asks for
// each source row two ahead of the one it blends, the first two past its end from there.
void blendRows(BlendMode mode, uint8_t* d, int64_t dStride, const uint8_t* s, int64_t sStride, int64_t rows,
               int64_t n, float opacity, const uint8_t* after = nullptr);

// For tests: the unrounded R, G, B and alpha that blendRow's vector arithmetic computes for
// the first n / 4 * 4 pixels (whatever their alphas), into out (4 floats a pixel), so they
// can be compared bit for bit with compositePixel's. False where there is no vector code.
bool blendRowFloats(BlendMode mode, float* out, const uint8_t* d, const uint8_t* s, int64_t n, float opacity);

// For tests: the vector roads for Normal, 0 the SSE2 baseline, 1 AVX2 with FMA, 2 AVX-512
// (the best one this processor runs is what blendRow takes; at full opacity the AVX-512 road
// is the AVX2 one), and blendRow and blendRowFloats for Normal through a given one (a road
// above the best one runs the best one).
int bestRowKernelRoad();
void normalRowOn(int road, uint8_t* d, const uint8_t* s, int64_t n, float opacity);
bool normalFloatsOn(int road, float* out, const uint8_t* d, const uint8_t* s, int64_t n, float opacity);

// The reference the kernels must match: compositePixel on each pixel (skipping source
// alpha 0), for tests.
void blendRowReference(BlendMode mode, uint8_t* d, const uint8_t* s, int64_t n, float opacity);

} // namespace vesk::groupflat
