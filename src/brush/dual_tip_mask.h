#pragma once

#include <cstdint>
#include <vector>

namespace vesk {

class StampTexture;
struct DualBrushSettings;

// The second-tip mask of one dab: a box of canvas pixels whose values (0..1) say how
// much of the second tip lies there. The engine fills it stamp by stamp and then combines
// it with the dab's coverage. Owned by one engine; main thread.
struct DualTipMask {
    int32_t x0 = 0; // canvas position of the first value
    int32_t y0 = 0;
    int32_t width = 0;
    std::vector<float> values; // rows of `width` values

    void reset(int32_t x, int32_t y, int32_t w, int32_t h);
    int32_t rows() const { return static_cast<int32_t>(values.size()) / maxOf(width, 1); }
    float at(int32_t x, int32_t y) const; // canvas coordinates; 0 outside the box

private:
    static int32_t maxOf(int32_t a, int32_t b) { return a > b ? a : b; }
};

// Adds one second-tip stamp centred at (cx, cy) with radius r (pixels) and angle
// (radians) into the mask: the sampled stamp's sharp level (eased by 1 - (1 - P)^1.28) when
// one is given and loaded, else a round tip with the section's hardness. With "Cells" on
// the mask keeps the larger value; otherwise stamps build up as M + (1 - M) h.
void stampDualTip(DualTipMask& mask, float cx, float cy, float r, float angle, const DualBrushSettings& dual,
                  const StampTexture* stamp);

} // namespace vesk
