#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QString>

#include "core/colour.h"

namespace vesk {

// One blend-if range on the 0..255 scale: a channel value ramps in from blackLow to
// blackHigh, is kept fully up to whiteLow and ramps out towards whiteHigh. The
// default {0, 0, 255, 255} restricts nothing.
struct BlendIfRange {
    uint8_t blackLow = 0;
    uint8_t blackHigh = 0;
    uint8_t whiteLow = 255;
    uint8_t whiteHigh = 255;

    bool isDefault() const { return blackLow == 0 && blackHigh == 0 && whiteLow == 255 && whiteHigh == 255; }
    bool operator==(const BlendIfRange&) const = default;
};

// A user-defined channel: a colour's value is its closeness to target (1 at the
// target, 0 at the far corner of the RGB cube), scaled to 0..255.
struct CustomBlendIfChannel {
    QString name;
    Colour target; // only r, g, b count
    BlendIfRange thisLayer;
    BlendIfRange underlying;

    bool operator==(const CustomBlendIfChannel&) const = default;
};

// Per layer: which of its own pixels, and over which pixels beneath, the layer shows.
struct BlendIfData {
    enum Channel : int { Grey = 0, Red = 1, Green = 2, Blue = 3 };

    std::array<BlendIfRange, 4> thisLayer{};  // of the layer's own colour, by Channel
    std::array<BlendIfRange, 4> underlying{}; // of the colour beneath, by Channel
    std::vector<CustomBlendIfChannel> custom;
    uint8_t editorChannel = 0; // the channel the editor shows; compositing ignores it

    // Every range at {0, 0, 255, 255}, custom channels included (a custom channel
    // with default ranges is off whatever its colour and name). Compositing skips
    // blend-if entirely when this holds.
    bool isDefault() const;

    bool operator==(const BlendIfData&) const = default;
};

// The factor of one range at channel value v (0..255; values outside are clamped,
// a NaN gives 0). A value below blackLow gives 0, one below blackHigh ramps up,
// one up to whiteLow gives 1, one below whiteHigh ramps down, anything above 0.
// With both black limits at 0 a value of 0 is kept, as 255 is with both white
// limits at 255: an untouched side of a range never removes pixels.
float blendIfRangeFactor(const BlendIfRange& range, float v);

// The channel values blend-if compares, on the 0..255 scale.
float blendIfGreyValue(Colour c);
float blendIfCustomValue(Colour c, Colour target);

// How much of the layer shows at one pixel (0..1): the product of every non-default
// range, the this-layer ranges applied to thisColour and the underlying ones to
// under. Never NaN. Pure and reentrant.
float blendIfWeight(const BlendIfData& data, Colour thisColour, Colour under);

} // namespace vesk
