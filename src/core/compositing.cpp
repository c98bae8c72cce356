#include "core/compositing.h"

#include <algorithm>

#include "core/colour_math.h"

namespace vesk {

using namespace shaderconst;
using colourmath::clampUnit;
using colourmath::clampUnitOrZero;
using colourmath::smoothKnee;

namespace {
inline float noNaN(float v) {
    return v == v ? v : 0.0f;
}
inline Colour finished(float r, float g, float b, float a) {
    return Colour{noNaN(r), noNaN(g), noNaN(b), a};
}
} // namespace

float blend::hueBlendCoverage(float a) {
    if (a <= kHueBlendCoverageKnee)
        return 1.0f;
    return smoothKnee(clampUnit((1.0f - a) / (1.0f - kHueBlendCoverageKnee)));
}

float oneCoatBandForStrength(float strength) {
    const float band = (1.0f - clampUnit(strength)) * kOneCoatBandPerStrength;
    return band > kOneCoatMinBand ? band : kOneCoatMinBand;
}

float maskCoverageOfPixel(uint32_t p) {
    return kLumaR * (float(p & 0xffu) / 255.0f) + kLumaG * (float((p >> 8) & 0xffu) / 255.0f) +
           kLumaB * (float((p >> 16) & 0xffu) / 255.0f);
}

Colour compositePixel(BlendMode mode, Colour src, Colour dst, float opacity, float hueBlend, float band) {
    const float sa = clampUnitOrZero(src.a) * clampUnitOrZero(opacity);
    if (sa <= 0.0f)
        return dst;
    const float dA = clampUnitOrZero(dst.a);

    if (mode == BlendMode::OneCoat) {
        // A coverage rule: the paint tops the existing coverage up to its own
        // alpha, with a smooth band around equality, and never thins it.
        if (!(band > 0.0f))
            band = kOneCoatMinBand;
        const float x = clampUnit((dA - sa + band) / (2.0f * band));
        const float w = smoothKnee(x);
        const float a = sa + (dA - sa) * w;
        const float newA = dA > a ? dA : std::min(1.0f, a);
        const float gained = newA - dA;
        const float head = 1.0f - dA;
        if (gained <= 0.0f || head <= 0.0f)
            return dst; // an opaque destination always ends here: nothing to add
        const float fo = std::min(1.0f, gained / head);
        if (fo <= 0.0f)
            return dst;
        const float keep = 1.0f - fo;
        return finished((src.r * fo + dst.r * dA * keep) / newA, (src.g * fo + dst.g * dA * keep) / newA,
                        (src.b * fo + dst.b * dA * keep) / newA, newA);
    }

    const float outA = sa + dA * (1.0f - sa);
    if (outA <= 0.0f)
        return Colour{0.0f, 0.0f, 0.0f, 0.0f};
    const float rest = 1.0f - sa;

    if (mode != BlendMode::Normal) {
        // Gate the blend toward the plain source where there is no backdrop, so a
        // mode over transparency paints the source colour.
        const Colour B = blendColour(mode, src, dst);
        const float br = src.r + (B.r - src.r) * dA;
        const float bg = src.g + (B.g - src.g) * dA;
        const float bb = src.b + (B.b - src.b) * dA;
        return finished((br * sa + dst.r * dA * rest) / outA, (bg * sa + dst.g * dA * rest) / outA,
                        (bb * sa + dst.b * dA * rest) / outA, outA);
    }

    const float baseR = (src.r * sa + dst.r * dA * rest) / outA;
    const float baseG = (src.g * sa + dst.g * dA * rest) / outA;
    const float baseB = (src.b * sa + dst.b * dA * rest) / outA;
    if (!(hueBlend > kHueBlendOff))
        return finished(baseR, baseG, baseB, outA);

    // Hue Blending: source-over plus what the hue arc adds to the plain mix,
    // weighted by how much backdrop there is to mix with.
    const float amount = hueBlend * blend::hueBlendCoverage(sa);
    const Colour plain{dst.r + (src.r - dst.r) * sa, dst.g + (src.g - dst.g) * sa,
                       dst.b + (src.b - dst.b) * sa, dst.a + (src.a - dst.a) * sa};
    const Colour arc = mixHueInLch(plain, dst, src, sa, amount, false, kHueBlendSoftFull);
    return finished(clampUnit(baseR + (arc.r - plain.r) * dA), clampUnit(baseG + (arc.g - plain.g) * dA),
                    clampUnit(baseB + (arc.b - plain.b) * dA), outA);
}

} // namespace vesk
