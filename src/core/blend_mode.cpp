/*
 * Computes the blended colour of a source and a backdrop for a mode number; the result carries the
 * source's alpha, and weighing it against the backdrop is left to the caller. blendColour chooses
 * the formula: most modes run a scalar function of (s, d) over red, green and blue through
 * perChannel, while four recombine the HSL parts of both colours. Some functions build on others,
 * as vividLight does on colorBurn and colorDodge, so changing one also changes the modes that
 * reuse it.
 */
#include "core/blend_mode.h"

#include <algorithm>
#include <cmath>

#include "core/colour_math.h"

namespace vesk {

using namespace shaderconst;
using colourmath::clampUnit;

namespace {

// Indexed by mode number, so the order has to follow the numeric values of BlendMode. If
// kBlendModeCount grows without a new name here, the last entries are null pointers.
constexpr const char* kNames[kBlendModeCount] = {"Normal",
                                                 "Darken",
                                                 "Multiply",
                                                 "Color Burn",
                                                 "Linear Burn",
                                                 "Lighten",
                                                 "Screen",
                                                 "Color Dodge",
                                                 "Linear Dodge (Add)",
                                                 "Overlay",
                                                 "Soft Light",
                                                 "Hard Light",
                                                 "Vivid Light",
                                                 "Linear Light",
                                                 "Pin Light",
                                                 "Difference",
                                                 "Exclusion",
                                                 "Hue",
                                                 "Saturation",
                                                 "Color",
                                                 "Luminosity",
                                                 "Grain Extract",
                                                 "Grain Merge",
                                                 "Hard Mix",
                                                 "Geometric Mean",
                                                 "Parallel",
                                                 "Allanon",
                                                 "Fog Lighten",
                                                 "Easy Dodge",
                                                 "Flat Light",
                                                 "Gamma Light",
                                                 "Gamma Illumination",
                                                 "Gamma Dark",
                                                 "Fog Darken",
                                                 "Reflect",
                                                 "Glow",
                                                 "Freeze",
                                                 "Heat",
                                                 "Subtract",
                                                 "Divide",
                                                 "Hard Overlay",
                                                 "One Coat"};

// Per-channel functions of (s, d). Tests are in the order of the mode's definition
// and strict or not exactly as the shaders have them: the first that holds decides.
inline float colorBurn(float s, float d) {
    // The order settles s = 0, d = 1: the white backdrop wins and gives 1. Past both tests s is
    // positive, so the division is defined; s = 0.5, d = 0.75 gives 1 - 0.25 / 0.5 = 0.5.
    if (d >= 1.0f)
        return 1.0f;
    if (s <= 0.0f)
        return 0.0f;
    return 1.0f - std::min(1.0f, (1.0f - d) / s);
}
// The counterpart of colorBurn: here a black backdrop wins, so s = 1, d = 0 gives 0. Past both
// tests 1 - s is positive; s = 0.5, d = 0.25 gives 0.5.
inline float colorDodge(float s, float d) {
    if (d <= 0.0f)
        return 0.0f;
    if (s >= 1.0f)
        return 1.0f;
    return std::min(1.0f, d / (1.0f - s));
}
// The source picks the branch, a doubled multiply below 0.5 and a doubled screen from there on.
// Both formulas give d at s = 0.5, so there is no jump.
inline float hardLight(float s, float d) {
    if (s < 0.5f)
        return 2.0f * s * d;
    return 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
}
// The formulas of hardLight with the backdrop picking the branch: overlay(s, d) equals
// hardLight(d, s).
inline float overlay(float s, float d) {
    if (d < 0.5f)
        return 2.0f * s * d;
    return 1.0f - 2.0f * (1.0f - s) * (1.0f - d);
}
// A source of 0.5 leaves d unchanged; darker sources lower it and lighter ones move it towards D.
inline float softLight(float s, float d) {
    if (s <= 0.5f)
        return d - (1.0f - 2.0f * s) * d * (1.0f - d);
    // The two pieces of D meet at d = 0.25, where the polynomial gives ((4 - 12) * 0.25 + 4) *
    // 0.25 = 0.5, the square root of 0.25.
    const float D = d <= 0.25f ? ((16.0f * d - 12.0f) * d + 4.0f) * d : std::sqrt(d);
    return d + (2.0f * s - 1.0f) * (D - d);
}
// Each half of the source range is stretched to 0..1: s = 0.25 burns with 0.5 and s = 0.75 dodges
// with 0.5. At s = 0.5 the burn runs with 1 and returns d.
inline float vividLight(float s, float d) {
    if (s <= 0.5f)
        return colorBurn(2.0f * s, d);
    return colorDodge(2.0f * s - 1.0f, d);
}
// A source of 0.25 caps the backdrop at 0.5, and one of 0.75 lifts it to at least 0.5; a backdrop
// already within the limit passes unchanged.
inline float pinLight(float s, float d) {
    if (s <= 0.5f)
        return std::min(d, 2.0f * s);
    return std::max(d, 2.0f * s - 1.0f);
}
// The harmonic mean of both values: 0.25 and 0.75 give 0.375 / 1 = 0.375. The guard keeps two
// black inputs from dividing zero by zero.
inline float parallel(float s, float d) {
    if (s + d < kBlendEpsilon)
        return 0.0f;
    return clampUnit(2.0f * s * d / (s + d));
}
inline float geometricMean(float s, float d) {
    // A negative product, possible when one input is below 0, would make the square root NaN.
    return std::sqrt(std::max(0.0f, s * d));
}
// With s = 0.5 and d = 0.5, v is 1 and the result 1 / 2 = 0.5. Unlike in colorDodge, a white
// source wins over a black backdrop: s = 1, d = 0 gives 1.
inline float easyDodge(float s, float d) {
    if (s >= 1.0f)
        return 1.0f;
    const float v = d / (1.0f - s);
    return clampUnit(v * v / (v + 1.0f));
}
inline float gammaLight(float s, float d) {
    if (s < kBlendEpsilon)
        return 1.0f;
    // s = 0.5, d = 0.5 gives 0.5 squared, 0.25. The base is held at 0 or above because pow of a
    // negative base with a fractional exponent is NaN.
    return clampUnit(std::pow(std::max(0.0f, d), 1.0f / std::max(kBlendMinExponent, s)));
}
// Applies the power of gammaLight to the inverted backdrop and inverts the result: s = 0.5, d =
// 0.5 gives 1 - 0.25 = 0.75.
inline float gammaIllumination(float s, float d) {
    if (s < kBlendEpsilon)
        return 1.0f;
    return clampUnit(1.0f - std::pow(std::max(0.0f, 1.0f - d), 1.0f / std::max(kBlendMinExponent, s)));
}
// Here the source is the exponent itself, not its reciprocal, so the backdrop brightens: s = 0.5,
// d = 0.25 gives 0.5.
inline float gammaDark(float s, float d) {
    return clampUnit(std::pow(std::max(0.0f, d), std::max(kBlendMinExponent, s)));
}
// The mean of s and d, less the geometric mean of their inverses, plus 0.5. Two inputs of 0.5 give
// 0.5 - 0.5 + 0.5 = 0.5.
inline float fogDarken(float s, float d) {
    return clampUnit((s + d) / 2.0f - std::sqrt(std::max(0.0f, (1.0f - s) * (1.0f - d))) + 0.5f);
}
inline float reflect(float s, float d) {
    if (d >= 1.0f)
        return 1.0f;
    // s = 0.5, d = 0.5 gives about 0.25 / 0.5 = 0.5. The epsilon keeps the divisor from vanishing
    // as d nears 1.
    return clampUnit(s * s / (1.0f - d + kBlendEpsilon));
}
// s = 0.5, d = 0.5 gives about 1 - 0.25 / 0.5 = 0.5. Heat calls this with the arguments swapped,
// so for that mode the guard tests the source.
inline float freeze(float s, float d) {
    if (d < kBlendEpsilon)
        return 0.0f;
    return clampUnit(1.0f - (1.0f - s) * (1.0f - s) / (d + kBlendEpsilon));
}
// A black source gives 1 over any backdrop, black included; s = 0.5, d = 0.25 gives 0.5.
inline float divide(float s, float d) {
    if (s < kBlendEpsilon)
        return 1.0f;
    return clampUnit(d / s);
}
inline float hardOverlay(float s, float d) {
    if (s < 0.5f)
        return 2.0f * s * d;
    const float a = 2.0f * (1.0f - s);
    if (a < kBlendEpsilon)
        return 1.0f;
    return clampUnit((1.0f - d) / a);
}

// f receives the source first and the backdrop second, which matters for every mode that is not
// symmetric. Alpha bypasses f.
template <typename F> inline Colour perChannel(Colour src, Colour dst, F f) {
    return Colour{f(src.r, dst.r), f(src.g, dst.g), f(src.b, dst.b), src.a};
}

} // namespace

const char* blendModeName(int mode) {
    // Only the low byte counts, so 258 names entry 2, Multiply. A mode of -1 becomes 255 and is
    // Unknown.
    const unsigned m = unsigned(mode) & 0xffu;
    return m < unsigned(kBlendModeCount) ? kNames[m] : "Unknown";
}

Colour blendColour(int mode, Colour src, Colour dst) {
    // The cast keeps the low byte, matching blendModeName; values without a case of their own
    // reach the default.
    switch (BlendMode(uint8_t(mode))) {
    case BlendMode::Darken:
        return perChannel(src, dst, [](float s, float d) { return std::min(s, d); });
    case BlendMode::Multiply:
        return perChannel(src, dst, [](float s, float d) { return s * d; });
    case BlendMode::ColorBurn:
        return perChannel(src, dst, colorBurn);
    case BlendMode::LinearBurn:
        return perChannel(src, dst, [](float s, float d) { return std::max(0.0f, s + d - 1.0f); });
    case BlendMode::Lighten:
        return perChannel(src, dst, [](float s, float d) { return std::max(s, d); });
    case BlendMode::Screen:
        return perChannel(src, dst, [](float s, float d) { return s + d - s * d; });
    case BlendMode::ColorDodge:
        return perChannel(src, dst, colorDodge);
    case BlendMode::LinearDodge:
        return perChannel(src, dst, [](float s, float d) { return std::min(1.0f, s + d); });
    case BlendMode::Overlay:
        return perChannel(src, dst, overlay);
    case BlendMode::SoftLight:
        return perChannel(src, dst, softLight);
    case BlendMode::HardLight:
        return perChannel(src, dst, hardLight);
    case BlendMode::VividLight:
        return perChannel(src, dst, vividLight);
    case BlendMode::LinearLight:
        return perChannel(src, dst, [](float s, float d) { return clampUnit(d + 2.0f * s - 1.0f); });
    case BlendMode::PinLight:
        return perChannel(src, dst, pinLight);
    case BlendMode::Difference:
        return perChannel(src, dst, [](float s, float d) { return std::fabs(s - d); });
    case BlendMode::Exclusion:
        return perChannel(src, dst, [](float s, float d) { return s + d - 2.0f * s * d; });
    case BlendMode::Hue: {
        const Colour::Hsl hs = src.toHsl();
        const Colour::Hsl hd = dst.toHsl();
        // The four HSL modes differ only in which parts come from the source: here the hue, then
        // the saturation, then hue and saturation, and last the lightness.
        return Colour::fromHsl(hs.h, hd.s, hd.l, src.a);
    }
    case BlendMode::Saturation: {
        const Colour::Hsl hs = src.toHsl();
        const Colour::Hsl hd = dst.toHsl();
        return Colour::fromHsl(hd.h, hs.s, hd.l, src.a);
    }
    case BlendMode::Color: {
        const Colour::Hsl hs = src.toHsl();
        const Colour::Hsl hd = dst.toHsl();
        return Colour::fromHsl(hs.h, hs.s, hd.l, src.a);
    }
    case BlendMode::Luminosity: {
        const Colour::Hsl hs = src.toHsl();
        const Colour::Hsl hd = dst.toHsl();
        return Colour::fromHsl(hd.h, hd.s, hs.l, src.a);
    }
    case BlendMode::GrainExtract:
        return perChannel(src, dst, [](float s, float d) { return clampUnit(d - s + 0.5f); });
    case BlendMode::GrainMerge:
        // Reverses GrainExtract while neither step clamps: d = 0.6, s = 0.4 extracts 0.7, and
        // merging 0.4 onto 0.7 gives 0.6 again.
        return perChannel(src, dst, [](float s, float d) { return clampUnit(d + s - 0.5f); });
    case BlendMode::HardMix:
        // A vividLight result of exactly 0.5 goes to 1: s = 0.75, d = 0.25 dodges to 0.25 / 0.5 =
        // 0.5 and comes out as 1.
        return perChannel(src, dst, [](float s, float d) { return vividLight(s, d) < 0.5f ? 0.0f : 1.0f; });
    case BlendMode::GeometricMean:
        return perChannel(src, dst, geometricMean);
    case BlendMode::Parallel:
        return perChannel(src, dst, parallel);
    case BlendMode::Allanon:
        return perChannel(src, dst, [](float s, float d) { return (s + d) / 2.0f; });
    case BlendMode::FogLighten:
        // The mean plus the geometric mean, less 0.5, so two inputs of 0.5 stay at 0.5.
        return perChannel(src, dst, [](float s, float d) {
            return clampUnit((s + d) / 2.0f + geometricMean(s, d) - 0.5f);
        });
    case BlendMode::EasyDodge:
        return perChannel(src, dst, easyDodge);
    case BlendMode::FlatLight:
        return perChannel(src, dst, [](float s, float d) { return clampUnit(vividLight(s, d)); });
    case BlendMode::GammaLight:
        return perChannel(src, dst, gammaLight);
    case BlendMode::GammaIllumination:
        return perChannel(src, dst, gammaIllumination);
    case BlendMode::GammaDark:
        return perChannel(src, dst, gammaDark);
    case BlendMode::FogDarken:
        return perChannel(src, dst, fogDarken);
    case BlendMode::Reflect:
        return perChannel(src, dst, reflect);
    case BlendMode::Glow: // Reflect with the roles exchanged
        return perChannel(src, dst, [](float s, float d) { return reflect(d, s); });
    case BlendMode::Freeze:
        return perChannel(src, dst, freeze);
    case BlendMode::Heat: // Freeze with the roles exchanged
        return perChannel(src, dst, [](float s, float d) { return freeze(d, s); });
    case BlendMode::Subtract:
        return perChannel(src, dst, [](float s, float d) { return std::max(0.0f, d - s); });
    case BlendMode::Divide:
        return perChannel(src, dst, divide);
    case BlendMode::HardOverlay:
        return perChannel(src, dst, hardOverlay);
    // An unrecognised mode returns the source unchanged, just as Normal does.
    case BlendMode::Normal:
    case BlendMode::OneCoat:
    default:
        return src;
    }
}

} // namespace vesk
