#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

// Cuts an RGBA8 image to the ellipse inscribed in it (a round canvas): pixels outside become
// transparent black, pixels within about 1.5 pixels of the edge get alpha scaled by 16
// sub-samples. Nothing when a side is not positive or the buffer is shorter than w x h x 4.
void applyRoundCanvasAlpha(uint8_t* rgba, size_t length, int32_t width, int32_t height);

} // namespace vesk
