/*
 * Converts colours between sRGB and the HSV, HSL, CIELAB and Oklab models. HSV and HSL work
 * directly on the encoded channels through shared extreme, hue and sector helpers. The two Lab
 * models first decode to linear light, go through matrix rows and a cube root, and undo those
 * steps in reverse on the way back. Out-of-gamut Lab colours are either clamped or pulled towards
 * grey by a search that ends in the clamping conversion. The only data kept is a constant anchor
 * table.
 */
#include "core/colour.h"

#include <cmath>

#include "core/colour_math.h"

namespace vesk {

using namespace shaderconst;
using colourmath::clampUnit;
using colourmath::linearToSrgb;
using colourmath::srgbToLinear;

// Rows are gathered from the same three parallel arrays that the wheel lookups read directly, so
// table and lookups hold equal values. A change of kHueAnchorCount needs the row list changed too:
// rows left out would silently be zero.
#define VESK_HUE_ANCHOR_ROW(i)                                                                               \
    { kHueAnchorLabHue[i], kHueAnchorRybHue[i], kHueAnchorCmax[i] }
const Colour::HueAnchor Colour::hueAnchors[kHueAnchorCount] = {
    VESK_HUE_ANCHOR_ROW(0), VESK_HUE_ANCHOR_ROW(1), VESK_HUE_ANCHOR_ROW(2),  VESK_HUE_ANCHOR_ROW(3),
    VESK_HUE_ANCHOR_ROW(4), VESK_HUE_ANCHOR_ROW(5), VESK_HUE_ANCHOR_ROW(6),  VESK_HUE_ANCHOR_ROW(7),
    VESK_HUE_ANCHOR_ROW(8), VESK_HUE_ANCHOR_ROW(9), VESK_HUE_ANCHOR_ROW(10), VESK_HUE_ANCHOR_ROW(11),
    VESK_HUE_ANCHOR_ROW(12)};
#undef VESK_HUE_ANCHOR_ROW

namespace {

// Max and min scan r, g, b in that order and keep the first extreme found, so ties
// resolve the same way as in the shaders.
struct Extremes {
    float max;
    float min;
};
inline Extremes extremes(const Colour& c) {
    float mx = c.r;
    float mn = c.r;
    if (c.g > mx)
        mx = c.g;
    if (c.b > mx)
        mx = c.b;
    if (c.g < mn)
        mn = c.g;
    if (c.b < mn)
        mn = c.b;
    return {mx, mn};
}

// Hue in degrees for a colour whose spread d is at least kGreyEpsilon.
inline float hueOf(const Colour& c, float mx, float d) {
    float h;
    if (mx == c.r)
        h = std::fmod((c.g - c.b) / d, 6.0f);
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2.0f;
    else
        h = (c.r - c.g) / d + 4.0f;
    h *= 60.0f;
    // fmod keeps the sign of its dividend, so reds leaning to magenta come out negative: (1, 0,
    // 0.5) gives -0.5, then -30, and wraps to 330.
    if (h < 0.0f)
        h += 360.0f;
    return h;
}

// The six hue sectors shared by fromHsv and fromHsl.
inline Colour fromChroma(float h, float C, float m, float alpha) {
    // X is the middle channel, rising and falling between 0 and C across each pair of sectors. At
    // h = 90 the remainder is 1.5, so X is half of C and lies in red beside a full green.
    const float X = C * (1.0f - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1.0f));
    float r, g, b;
    if (h < 60.0f) {
        r = C, g = X, b = 0.0f;
    } else if (h < 120.0f) {
        r = X, g = C, b = 0.0f;
    } else if (h < 180.0f) {
        r = 0.0f, g = C, b = X;
    } else if (h < 240.0f) {
        r = 0.0f, g = X, b = C;
    } else if (h < 300.0f) {
        r = X, g = 0.0f, b = C;
    } else {
        r = C, g = 0.0f, b = X;
    }
    return Colour{r + m, g + m, b + m, alpha};
}

// The straight segment takes over near black, where a cube root would be infinitely steep, and
// also carries negative inputs.
inline float labF(float t) {
    if (t > kLabEpsilon)
        return std::cbrt(t);
    return kLabKappaSlope * t + kLab16Over116;
}

// Testing the cube, not u, against the threshold makes the branch match the one labF took.
inline float labFInv(float u) {
    const float c = u * u * u;
    if (c > kLabEpsilon)
        return c;
    return (u - kLab16Over116) / kLabKappaSlope;
}

// row points at three consecutive floats; callers add 3 or 6 to a matrix to reach its second or
// third row.
inline float dot3(const float* row, float x, float y, float z) {
    return row[0] * x + row[1] * y + row[2] * z;
}

} // namespace

Colour Colour::fromRgba8(uint32_t p) {
    return Colour{float(p & 0xffu) / 255.0f, float((p >> 8) & 0xffu) / 255.0f,
                  float((p >> 16) & 0xffu) / 255.0f, float((p >> 24) & 0xffu) / 255.0f};
}

Colour::Hsv Colour::toHsv() const {
    const Extremes e = extremes(*this);
    const float d = e.max - e.min;
    // The test avoids dividing by zero for black.
    const float s = e.max > 0.0f ? d / e.max : 0.0f;
    const float h = d < kGreyEpsilon ? 0.0f : hueOf(*this, e.max, d);
    return {h, s, e.max};
}

Colour::Hsl Colour::toHsl() const {
    const Extremes e = extremes(*this);
    const float d = e.max - e.min;
    const float l = (e.max + e.min) / 2.0f;
    if (d < kGreyEpsilon)
        return {0.0f, 0.0f, l};
    // The divisor is the largest spread possible at this lightness: max 1 and min 0.6 give 0.4 /
    // 0.4, full saturation. The grey return above keeps it from being zero for channels within
    // 0..1.
    const float s = l > 0.5f ? d / (2.0f - e.max - e.min) : d / (e.max + e.min);
    return {hueOf(*this, e.max, d), s, l};
}

Colour Colour::fromHsv(float h, float s, float v, float alpha) {
    const float C = s * v;
    // v - C is the smallest channel: s = 0.5 and v = 0.8 give C = 0.4 and channels from 0.4 to
    // 0.8.
    return fromChroma(h, C, v - C, alpha);
}

Colour Colour::fromHsl(float h, float s, float l, float alpha) {
    if (s < kGreyEpsilon)
        return Colour{l, l, l, alpha};
    const float C = (1.0f - std::fabs(2.0f * l - 1.0f)) * s;
    return fromChroma(h, C, l - C / 2.0f, alpha);
}

Colour::Lab Colour::toLab() const {
    const float lr = srgbToLinear(r);
    const float lg = srgbToLinear(g);
    const float lb = srgbToLinear(b);
    // Dividing by the white point makes fx, fy and fz equal for white, so a and b vanish; Y needs
    // no division because the white's Y is 1.
    const float X = dot3(kSrgbToXyz, lr, lg, lb) / kD65WhiteX;
    const float Y = dot3(kSrgbToXyz + 3, lr, lg, lb);
    const float Z = dot3(kSrgbToXyz + 6, lr, lg, lb) / kD65WhiteZ;
    const float fx = labF(X);
    const float fy = labF(Y);
    const float fz = labF(Z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

LinearRgb labToLinearRgb(float L, float a, float b) {
    const float fy = (L + 16.0f) / 116.0f;
    const float fx = fy + a / 500.0f;
    const float fz = fy - b / 200.0f;
    const float X = kD65WhiteX * labFInv(fx);
    const float Y = labFInv(fy);
    const float Z = kD65WhiteZ * labFInv(fz);
    return {dot3(kXyzToSrgb, X, Y, Z), dot3(kXyzToSrgb + 3, X, Y, Z), dot3(kXyzToSrgb + 6, X, Y, Z)};
}

Colour Colour::fromLab(float L, float a, float b, float alpha) {
    const LinearRgb lin = labToLinearRgb(L, a, b);
    return Colour{linearToSrgb(clampUnit(lin.r)), linearToSrgb(clampUnit(lin.g)),
                  linearToSrgb(clampUnit(lin.b)), alpha};
}

Colour Colour::fromLabProjected(float L, float a, float b, float alpha) {
    const float fy = (L + 16.0f) / 116.0f;
    const float Yt = labFInv(fy);
    // Slope of Y against L, which turns a tolerance in L units into one in luminance. At L = 50,
    // fy is about 0.569 and one unit of L is worth about 0.0084 of Y.
    const float slope = fy * fy * fy > kLabEpsilon ? 3.0f * fy * fy / 116.0f : kLabInverseSlopeLinear;
    const float tol = kLabProjectSlackL * slope;
    // Luminance shift caused by clamping once a and b are both scaled by s; the common factor
    // leaves the requested hue alone.
    auto err = [&](float s) {
        const LinearRgb lin = labToLinearRgb(L, a * s, b * s);
        const float y =
            kLuminanceR * clampUnit(lin.r) + kLuminanceG * clampUnit(lin.g) + kLuminanceB * clampUnit(lin.b);
        return std::fabs(y - Yt);
    };
    float s = 1.0f;
    if (err(1.0f) > tol) {
        float lo = 0.0f;
        float hi = 1.0f;
        // Ten halvings narrow s to 1/1024. lo is 0 or a factor that passed the test, which is why
        // it is the end taken.
        for (int i = 0; i < 10; ++i) {
            const float m = (lo + hi) * 0.5f;
            if (err(m) <= tol)
                lo = m;
            else
                hi = m;
        }
        s = lo;
    }
    return fromLab(L, a * s, b * s, alpha);
}

Colour::Oklab Colour::toOklab() const {
    const float lr = srgbToLinear(clampUnit(r));
    const float lg = srgbToLinear(clampUnit(g));
    const float lb = srgbToLinear(clampUnit(b));
    const float l = std::cbrt(dot3(kLinearToLms, lr, lg, lb));
    const float m = std::cbrt(dot3(kLinearToLms + 3, lr, lg, lb));
    const float s = std::cbrt(dot3(kLinearToLms + 6, lr, lg, lb));
    return {dot3(kLmsToOklab, l, m, s), dot3(kLmsToOklab + 3, l, m, s), dot3(kLmsToOklab + 6, l, m, s)};
}

Colour Colour::fromOklab(float L, float a, float b) {
    // The table holds just the a and b coefficients, two per row, since L has weight 1 in all
    // three.
    const float l1 = L + kOklabToLms[0] * a + kOklabToLms[1] * b;
    const float m1 = L + kOklabToLms[2] * a + kOklabToLms[3] * b;
    const float s1 = L + kOklabToLms[4] * a + kOklabToLms[5] * b;
    const float l = l1 * l1 * l1;
    const float m = m1 * m1 * m1;
    const float s = s1 * s1 * s1;
    return Colour{linearToSrgb(clampUnit(dot3(kLmsToLinear, l, m, s))),
                  linearToSrgb(clampUnit(dot3(kLmsToLinear + 3, l, m, s))),
                  linearToSrgb(clampUnit(dot3(kLmsToLinear + 6, l, m, s))), 1.0f};
}

} // namespace vesk
