#pragma once

#include "core/colour.h"
#include "core/shader_constants.h"

#include <cmath>
#include <cstdint>

// The per-pixel formulas of the CPU dab rasteriser, in one place: the paint operations on
// one 8-bit RGBA pixel and the position hashes (dither, edge noise). The GPU dab shader is
// to repeat them with the constants of shader_constants.h's brush section.
//
// The paint operations compute exactly what Tile::blendOver, Tile::tintPixel,
// Tile::erasePixel and Tile::raiseAlphaToward compute (same float operations in the same
// order), so the rasteriser may write a tile's bytes directly after one write gate per
// tile instead of one per pixel; the brush engine test checks the two against each other.
// The eraser is multiplicative (alpha x (1 - amount)), on the CPU and, to come, the GPU.
//
// Pure and reentrant: parallel dab workers call them on disjoint pixels.
namespace vesk::dabpixel {

// byte / 255, as Colour::fromRgba8 reads a byte.
extern const float kByteToUnit[256];

// As Colour::toRgba8 packs one channel: clamped, x 255 + 0.5, truncated; NaN gives 0.
inline uint8_t toByte(float v) {
    float c = v;
    if (c > 1.0f)
        c = 1.0f;
    else if (c < 0.0f)
        c = 0.0f;
    if (!(c == c))
        return 0;
    return uint8_t(int(c * 255.0f + 0.5f));
}

// Source-over of colour c at amount (times c's alpha); the stored alpha is capped at ceiling.
inline void blendOver(uint8_t* p, const Colour& c, float amount, float ceiling) {
    const float da = kByteToUnit[p[3]];
    const float s = amount * c.a;
    const float t = 1.0f - s;
    const float a = t * da + s;
    if (a > 0.0f) {
        const float dr = kByteToUnit[p[0]];
        const float dg = kByteToUnit[p[1]];
        const float db = kByteToUnit[p[2]];
        p[0] = toByte((da * dr * t + s * c.r) / a);
        p[1] = toByte((da * dg * t + s * c.g) / a);
        p[2] = toByte((da * db * t + s * c.b) / a);
        p[3] = toByte(a < ceiling ? a : ceiling);
    }
}

// Moves the colour of a non-transparent pixel toward c by clamp(amount x c.a); alpha kept.
inline void tint(uint8_t* p, const Colour& c, float amount) {
    if (p[3] == 0)
        return;
    float m = amount * c.a;
    m = m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
    const float dr = kByteToUnit[p[0]];
    const float dg = kByteToUnit[p[1]];
    const float db = kByteToUnit[p[2]];
    p[0] = toByte((c.r - dr) * m + dr);
    p[1] = toByte((c.g - dg) * m + dg);
    p[2] = toByte((c.b - db) * m + db);
}

// alpha x (1 - amount); below 0.001 the pixel becomes transparent black.
inline void erase(uint8_t* p, float amount) {
    const float a = kByteToUnit[p[3]] * (1.0f - amount);
    if (a < 0.001f) {
        p[0] = p[1] = p[2] = p[3] = 0;
        return;
    }
    p[0] = toByte(kByteToUnit[p[0]]);
    p[1] = toByte(kByteToUnit[p[1]]);
    p[2] = toByte(kByteToUnit[p[2]]);
    p[3] = toByte(a);
}

// The ceiling mode: colour becomes c, alpha rises toward target at rate (never drops).
inline void raiseAlphaToward(uint8_t* p, const Colour& c, float target, float rate, float offset) {
    const float h = kByteToUnit[p[3]];
    float a = h;
    if (target > h) {
        const float l = (target - h) * rate + h + offset;
        const float m = l > h ? l : h;
        a = target < m ? target : m;
    }
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
    p[3] = toByte(a);
}

// The rasteriser's per-pixel dither offset, at most half a step of 1/255 either way.
inline float ditherOffset(int32_t x, int32_t y, int32_t dabIndex) {
    using namespace shaderconst;
    uint32_t h = uint32_t(x) * kBrushHashK + uint32_t(y) * kBrushHashC -
                 uint32_t(dabIndex) * kBrushDabIndexMul - kBrushDabDitherBias;
    h ^= h >> 13;
    h *= kBrushHashMul;
    h ^= h >> 16;
    return (float(h & kBrushHashMask) * kBrushHashUnit - 0.5f) * kBrushDitherScale;
}

// A paint amount with the dither offset added, when dithering is on and 0 < v < 1.
inline float ditherAmount(bool on, float v, int32_t x, int32_t y, int32_t dabIndex) {
    if (!on || !(v > 0.0f && v < 1.0f))
        return v;
    const float r = v + ditherOffset(x, y, dabIndex);
    return r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}

// Grain on the soft parts of a dab: strongest at coverage 0.5, none at 0 and 1.
inline float edgeNoise(float c, int32_t x, int32_t y) {
    using namespace shaderconst;
    const float k = 4.0f * c * (1.0f - c);
    if (k <= 0.0f)
        return c;
    uint32_t h = (uint32_t(y) * kBrushNoiseY) ^ (uint32_t(x) * kBrushNoiseX);
    h ^= h >> 16;
    h *= kBrushNoiseMul1;
    h ^= h >> 15;
    h *= kBrushNoiseMul2;
    h ^= h >> 16;
    const float r = c + (float(h & kBrushHashMask) / kBrushEdgeNoiseDivisor - 0.5f) * 2.0f * k;
    return r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}

} // namespace vesk::dabpixel
