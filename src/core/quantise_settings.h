#pragma once

#include "core/colour.h"

#include <cstdint>

namespace vesk {

class LimitedPalette;

// The colour-reduction settings of the colour panel, stored under the "colour/reduce" keys
// and copied into each document when it first becomes current; a limited-palette filter
// carries one too.
struct QuantiseSettings {
    bool enabled = false;
    bool show = false;
    int bitsR = 6;
    int bitsG = 6;
    int bitsB = 6;
    uint8_t mode = 0;       // 0 bit depth, 1 limited palette, 2 greyscale
    uint8_t engineRule = 0; // 0 nearest reachable colour, 1 as the target converts it
    int greyBits = 1;
    const LimitedPalette* palette = nullptr; // not owned; outlives the record

    // c reduced by the mode (bit depth per channel, grey levels, or the palette); alpha kept.
    // Enabled and show are not looked at: the callers decide when to reduce. Reentrant as
    // long as the palette is not being rebuilt.
    Colour quantise(Colour c) const;
};

// A 0..1 channel reduced to `bits` bits (NaN counts as 0, the value is clamped first). 8 bits
// or more leave the value as it is; the top level is exactly 1, not (256 - step) / 255.
float quantiseChannel(float x, int bits);

} // namespace vesk
