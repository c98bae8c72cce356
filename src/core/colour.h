#pragma once

#include <cstdint>

#include "core/colour_math.h"
#include "core/shader_constants.h"

namespace vesk {

// Four floats with straight (not premultiplied) alpha. Colour channels are
// sRGB-encoded and nominally 0..1; nothing clamps on construction or arithmetic,
// and values outside 0..1 pass through every operation that does not say it clamps.
//
// Every function here is pure (addDitherNoise changes only its own colour),
// allocation-free and reentrant: compositing, brush and adjustment workers call
// them without locks. The GPU shaders carry copies of these formulas; their
// constants live in shader_constants.h and the order of operations matters for
// CPU and GPU to agree to the last bit.
struct Colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    struct Hsv {
        float h; // degrees, 0 up to 360
        float s;
        float v;
    };
    struct Hsl {
        float h; // degrees, 0 up to 360
        float s;
        float l;
    };
    // CIE L*a*b* against the D65 white: L* 0..100, a* and b* unbounded.
    struct Lab {
        float L;
        float a;
        float b;
    };
    struct Oklab {
        float L;
        float a;
        float b;
    };

    // One spoke of the RYB artist's wheel measured as a CIELAB hue. cmax is the
    // highest chroma sRGB reaches at that spoke.
    struct HueAnchor {
        float labHue;
        float rybHue;
        float cmax;
    };
    // Twelve spokes plus red again past 360 degrees, scanned linearly.
    static const HueAnchor hueAnchors[shaderconst::kHueAnchorCount];

    // Packed form: R in bits 0-7 .. A in bits 24-31, so memory reads R, G, B, A.
    // Each byte is (int)(clamp(channel) * 255 + 0.5); a NaN channel packs as 0.
    uint32_t toRgba8() const;
    // Each byte / 255.
    static Colour fromRgba8(uint32_t packed);

    // Alpha is ignored. A grey (spread below 1e-6) has hue 0; its HSV saturation
    // is spread / max (tiny but not 0) while its HSL saturation is exactly 0.
    Hsv toHsv() const;
    Hsl toHsl() const;
    // The hue is not wrapped: a negative hue falls in the red-to-yellow sector,
    // 360 or more in the magenta-to-red one.
    static Colour fromHsv(float h, float s, float v, float alpha);
    static Colour fromHsl(float h, float s, float l, float alpha);

    // No clamp on the way in: values above 1 go through the power law, negatives
    // through the linear segment.
    Lab toLab() const;
    // Out-of-gamut requests are clamped per linear channel (hue and lightness shift).
    static Colour fromLab(float L, float a, float b, float alpha);
    // Out-of-gamut requests give up chroma instead, keeping L* within 2 units;
    // equals fromLab exactly wherever the plain clamp keeps the luminance.
    static Colour fromLabProjected(float L, float a, float b, float alpha);

    // The input is clamped to 0..1 first.
    Oklab toOklab() const;
    // Clamped to the sRGB cube; alpha is always 1.
    static Colour fromOklab(float L, float a, float b);

    // Adds the triangular integer-hash noise of pixel (x, y), at most 1/255 either
    // way, to r, g, b (one value for all three) and a second value to alpha, then
    // clamps each to 0..1. The same (x, y) always adds the same amounts.
    void addDitherNoise(uint32_t x, uint32_t y);

    // Straight lerp of all four channels, with the hue arc of mixHueInLch faded in
    // by amount (off below 0.001).
    static Colour pigmentLerp(Colour a, Colour b, float t, float amount, float colouredC);

    bool operator==(const Colour&) const = default;
};

struct LinearRgb {
    float r;
    float g;
    float b;
};

// CIE L*a*b* to linear-light sRGB, unclamped: out-of-gamut requests show only here.
LinearRgb labToLinearRgb(float L, float a, float b);

// The RYB wheel over Colour::hueAnchors. Any hue is wrapped into 0..360 first.
float labHueToRyb(float labHue);
float rybHueToLab(float rybHue);
// The chroma at which a colour counts as fully saturated for its wheel hue.
float chromaRefForRyb(float rybHue);

// The hue arc: base is what an ordinary mix of ca and cb at t gave; this walks the
// hue around the RYB wheel instead of through grey and fades the result in by
// strength. colouredC is the chroma from which both colours count as fully
// coloured (the compositor passes kHueBlendSoftFull, brushes kHueMixBrushColouredC).
// Returns base unchanged when strength < 0.001, t <= 0, t >= 1 or either colour
// is near grey (chroma <= 8). Alpha stays base.a.
Colour mixHueInLch(Colour base, Colour ca, Colour cb, float t, float strength, bool baseOwnsLightness,
                   float colouredC);

// The colour space the mixing inspector draws its plane in.
enum class MixViewSpace : int {
    Cielab = 0,   // "CIELAB"
    Oklab = 1,    // "OKLab"
    HsvWheel = 2, // "HSV wheel"
};

// The largest chroma (0..132) that survives a round trip at this lightness
// (0..100) and hue (degrees) in the given space. Any unknown space is CIELAB.
float maxChromaInGamut(MixViewSpace space, float lightness, float hue);

// Inline: the gradient fills and the flattener call these once per pixel.
namespace colourdetail {
inline uint32_t toByte(float v) {
    const float c = colourmath::clampUnit(v);
    if (!(c == c))
        return 0;
    return uint32_t(int(c * 255.0f + 0.5f));
}
// Difference of two 16-bit uniforms from one hash: triangular in (-1/255, 1/255).
inline float ditherHash(uint32_t h) {
    using namespace shaderconst;
    const uint32_t c = (h ^ (h >> kDitherHashShift1)) * kDitherHashMul;
    const uint32_t lo = (c ^ (c >> kDitherHashShift2)) & kDitherHashMask;
    const uint32_t hi = c >> kDitherHashShift2;
    return (float(lo) * kDitherUnit - float(hi) * kDitherUnit) * kDitherScale;
}
} // namespace colourdetail

inline uint32_t Colour::toRgba8() const {
    using colourdetail::toByte;
    return toByte(r) | (toByte(g) << 8) | (toByte(b) << 16) | (toByte(a) << 24);
}

inline void Colour::addDitherNoise(uint32_t x, uint32_t y) {
    using namespace shaderconst;
    const uint32_t h = x * kDitherHashX + y * kDitherHashY;
    const float n = colourdetail::ditherHash(h);
    r = colourmath::clampUnit(r + n);
    g = colourmath::clampUnit(g + n);
    b = colourmath::clampUnit(b + n);
    a = colourmath::clampUnit(a + colourdetail::ditherHash(h - kDitherAlphaSalt));
}

} // namespace vesk
