#pragma once

#include <cstdint>

#include "core/colour.h"

namespace vesk {

// How a source (layer or stroke) colour combines with the colour beneath it. Stored
// as one byte in layers, brush settings, presets and files; the values never change.
// Any value above 41 behaves as Normal and is named "Unknown".
enum class BlendMode : uint8_t {
    Normal = 0,
    Darken = 1,
    Multiply = 2,
    ColorBurn = 3,
    LinearBurn = 4,
    Lighten = 5,
    Screen = 6,
    ColorDodge = 7,
    LinearDodge = 8, // "Linear Dodge (Add)"
    Overlay = 9,
    SoftLight = 10,
    HardLight = 11,
    VividLight = 12,
    LinearLight = 13,
    PinLight = 14,
    Difference = 15,
    Exclusion = 16,
    Hue = 17,
    Saturation = 18,
    Color = 19,
    Luminosity = 20,
    GrainExtract = 21,
    GrainMerge = 22,
    HardMix = 23,
    GeometricMean = 24,
    Parallel = 25,
    Allanon = 26,
    FogLighten = 27,
    EasyDodge = 28,
    FlatLight = 29,
    GammaLight = 30,
    GammaIllumination = 31,
    GammaDark = 32,
    FogDarken = 33,
    Reflect = 34,
    Glow = 35,
    Freeze = 36,
    Heat = 37,
    Subtract = 38,
    Divide = 39,
    HardOverlay = 40,
    OneCoat = 41,
};

inline constexpr int kBlendModeCount = 42;

// The display name ("Normal" .. "One Coat"), or "Unknown" above 41. Only the low
// byte of mode counts. Static storage; never null.
const char* blendModeName(int mode);
inline const char* blendModeName(BlendMode mode) {
    return blendModeName(int(mode));
}

// The mode's colour function of the source and destination channels, with the
// source's alpha; neither alpha is looked at. Normal, One Coat and unknown values
// return the source unchanged (the compositor handles those two modes). Only the
// low byte of mode counts. Pure, allocation-free, safe from any thread.
Colour blendColour(int mode, Colour src, Colour dst);
inline Colour blendColour(BlendMode mode, Colour src, Colour dst) {
    return blendColour(int(mode), src, dst);
}

} // namespace vesk
