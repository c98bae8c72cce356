#pragma once

#include "core/grub_palette.h"
#include "core/quantise_settings.h"
#include "filters/filter.h"

#include <functional>

namespace vesk {

// Limited Palette: the filter form of the colour panel's reduction. Reduces every colour to a
// bit depth per channel, to the reachable colours of its own Grub palette, or to grey levels.
// Each distinct colour of the image is mapped once, however many pixels carry it.
//
// The filter owns its palette (a copy, so the brightness curve of one filter never touches
// another or the colour panel's); its settings always point at that copy. The palette must
// not be rebuilt ("Brightness curve") while the filter is being applied.
class LimitedPaletteFilter final : public Filter {
public:
    // The registry's name; name() follows the mode.
    static constexpr const char* kName = "Limited Palette";
    static constexpr const char* kId = "limitedpal";

    // The palette starts with the curve of the process-wide palette.
    LimitedPaletteFilter();
    ~LimitedPaletteFilter() override = default;

    QString name() const override;
    QString id() const override;
    std::unique_ptr<Filter> clone() const override;
    std::vector<FilterParam> parameters() const override;
    void setParameter(int32_t index, float value) override;
    void applyCpu(const QImage& source, QImage& destination) const override;

    const QuantiseSettings& settings() const { return settings_; }
    const GrubPalette& palette() const { return palette_; }
    // Takes a copy of the colour panel's settings; the copy reduces through this filter's own
    // palette, whatever palette the given settings pointed at.
    void adoptSettings(const QuantiseSettings& settings);
    // Rebuilds the own palette with another brightness curve (never while the filter runs).
    void rebuildPalette(float gamma) { palette_.rebuild(gamma); }

private:
    LimitedPaletteFilter(const LimitedPaletteFilter& other);

    GrubPalette palette_;
    QuantiseSettings settings_;
};

// The frame of the filter: every distinct colour key (R << 16 | G << 8 | B, alpha ignored) of
// the source is passed to mapKey exactly once, spread over at most 64 chunks on the shared
// index, and every pixel takes the mapped colour (0x00RRGGBB) with its own alpha. mapKey is
// called from several threads at once. An empty source leaves the destination as it was.
void mapDistinctColours(const QImage& source, QImage& destination,
                        const std::function<uint32_t(uint32_t key)>& mapKey);

} // namespace vesk
