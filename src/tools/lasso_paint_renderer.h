#pragma once

#include "core/colour.h"
#include "tools/lasso_paint_settings.h"
#include "tools/lasso_paint_shading.h"

#include <cstdint>
#include <vector>

namespace vesk {

// Draws what a lasso paint setting looks like on the built-in sample stroke, without a document:
// the thumbnail painter of lasso presets (208 x 124 in practice). Returns width * height * 4
// bytes R, G, B, A, straight alpha, rows top to bottom, untouched pixels 0; the alpha is the
// shape's coverage alone. Of the background only red, green and blue are read (pressure to
// background colour). Textures may be null: a texture fill without a usable texture paints flat,
// a slice or wrap fan falls back to noise. Runs on the calling thread, keeps no state, and gives
// byte-identical results for the same inputs (the placement draws are fixed). Never fails:
// whatever cannot be painted leaves the image transparent; a size of 0 or less gives no bytes.
std::vector<uint8_t> renderLassoPaint(const LassoPaintSettings& settings, const LassoTextures& textures,
                                      Colour foreground, Colour background, int width, int height);

} // namespace vesk
