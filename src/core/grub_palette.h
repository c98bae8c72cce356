#pragma once

#include "core/limited_palette.h"

#include <cstdint>
#include <vector>

namespace vesk {

// The Grub palette: 64 hues x 8 saturations x 128 lightness steps of HSL, bent by a
// brightness curve and reduced to 8-bit RGB. Many cells land on the same colour, so the
// palette reaches fewer colours than it has cells.
//
// Copyable by value: a limited-palette filter keeps a copy of its own, so that changing the
// curve of one never touches another. Rebuilding (setGamma, rebuild) must not overlap any
// reader of the same object.
class GrubPalette final : public LimitedPalette {
public:
    static constexpr int kHues = 64;
    static constexpr int kSaturations = 8;
    static constexpr int kLightness = 128;
    static constexpr int kCellCount = kHues * kSaturations * kLightness;

    explicit GrubPalette(float gamma = 0.95f);

    // The process-wide palette, built on first use with the curve 0.95 (thread-safe first use).
    static GrubPalette& instance();

    const char* id() const override { return "grub"; }
    const char* name() const override { return "Grub"; }
    int colourCount() const override { return distinctCount_; }
    Colour nearest(Colour c) const override;
    Colour convert(Colour c) const override;

    float gamma() const { return gamma_; }
    // Clamped to 0.5..1; the palette is rebuilt only when the clamped value differs from the
    // current curve. A NaN is ignored.
    void setGamma(float gamma);
    // Recomputes the power table, every cell and the distinct count for the curve as given.
    void rebuild(float gamma);
    // Counts the rebuilds, so that a copy of the cells (the renderer's palette texture) knows
    // when it is stale.
    uint32_t revision() const { return revision_; }

    // Packed 0x00RRGGBB colours at (hue * 8 + saturation) * 128 + lightness.
    const std::vector<uint32_t>& cells() const { return cells_; }
    static int cellIndex(int hue, int saturation, int lightness) {
        return (hue * kSaturations + saturation) * kLightness + lightness;
    }
    // The cell that c falls into.
    void cellOf(Colour c, int& hue, int& saturation, int& lightness) const;
    // How many different colours the 128 lightness steps of c's hue and saturation really
    // hold (1 to 128): a low count shades coarsely.
    int distinctSteps(Colour c) const;

private:
    std::vector<uint32_t> cells_;
    double powerTable_[256] = {};
    float gamma_ = 0.95f;
    int distinctCount_ = 0;
    uint32_t revision_ = 0;
};

} // namespace vesk
