#pragma once

#include "core/core_types.h"

#include <cstdint>
#include <vector>

namespace vesk::selectionclip {

// The coverage of a canvas shape as a width x height byte mask for Selection::setShapeClip:
// empty for a rectangular canvas (no clip) or a size that is not positive; for a round canvas
// the ellipse inscribed in the canvas, 255 inside and anti-aliased over about one pixel along
// its edge (a signed distance to the ellipse in pixels, plus one half).
std::vector<uint8_t> forCanvas(int32_t width, int32_t height, CanvasShape shape);

} // namespace vesk::selectionclip
