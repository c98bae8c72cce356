#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vesk {

// The dab shape: how much of a dab covers a point in tip-relative units. The dab centre
// is (0, 0) and its radius 1; the caller has already applied rotation, mirroring and
// roundness. Held by shared pointer in BrushSettings; copies of a settings record share
// one tip. Tips change only through their setters, on the main thread between dabs, so
// coverage may be read from several threads while a dab renders.
class BrushTip {
public:
    enum Kind : int32_t { Round = 0, Square = 1, Stamp = 2, Textured = 3 };

    virtual ~BrushTip() = default;
    // 0..1
    virtual float coverage(float dx, float dy) const = 0;
    virtual int32_t kind() const = 0;

protected:
    BrushTip() = default;
    BrushTip(const BrushTip&) = default;
    BrushTip& operator=(const BrushTip&) = default;
};

// The shared radial profile of the computed tips at distance d (1 = the rim): 1 inside
// the flat core of radius `hardness`, then a ramp to 0 at the rim that `falloff` bends
// from a straight cone (0) toward an exponential spike (1). The GPU dab shader has the
// same constants. Inline: the dab rasteriser calls it for every covered pixel.
inline float tipFalloff(float d, float hardness, float falloff) {
    if (d > 1.0f)
        return 0.0f;
    const float h = std::clamp(hardness, 0.0f, 1.0f);
    if (h >= 1.0f || d < h)
        return 1.0f;
    const float t = (d - h) / (1.0f - h);
    const float g = std::clamp(falloff, 0.0f, 1.0f);
    float f;
    if (g > 0.001f) {
        const float k = 8.0f * g;
        f = (std::exp(-k * t) - std::exp(-k)) / (1.0f - std::exp(-k));
    } else {
        f = 1.0f - t;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

// The hardness a computed tip actually uses so that its soft rim stays `aaPixels` wide
// (at most 2 px) at any dab radius. Unchanged when either the rim or the radius is 0 or less.
float aaEffectiveHardness(float hardness, float radiusPx, float aaPixels);

} // namespace vesk
