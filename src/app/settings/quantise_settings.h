#pragma once

#include <cstdint>

namespace vesk {

class LimitedPalette;

// The colour-reduction settings of the colour panel, stored under the "colour/reduce" keys
// and copied into each document when it first becomes current.
struct QuantiseSettings {
    bool enabled = false;
    bool show = false;
    int bitsR = 6;
    int bitsG = 6;
    int bitsB = 6;
    uint8_t mode = 0;       // 0 bit depth, 1 limited palette, 2 greyscale
    uint8_t engineRule = 0; // 0 nearest reachable colour, 1 as the target converts it
    int greyBits = 1;
    const LimitedPalette* palette = nullptr; // one of limitedPalettes(), never owned
};

} // namespace vesk
