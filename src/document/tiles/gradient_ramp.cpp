/*
 * Turns a fill's settings into a baked colour table and a geometry that maps canvas points to
 * positions on it. Stops and flags pass through fillGradientRamp into bake, while angle and scale
 * pass through ofFill into between. The position from distanceAt can then index the baked table.
 */
#include "document/tiles/gradient_ramp.h"

#include "document/tiles/gradient_stops.h"

#include <algorithm>
#include <cmath>

namespace vesk {

BakedRamp GradientRamp::bake() const {
    BakedRamp baked;
    baked.dither = dither;
    const std::vector<GradientStop> normal = normaliseGradientStops(stops);
    for (int i = 0; i < BakedRamp::kEntries; ++i) {
        // Dividing in double puts entry 0 at exactly 0 and entry 1023 at exactly 1, so both end
        // colours are reached.
        float t = float(double(i) / double(BakedRamp::kEntries - 1));
        if (reverse)
            t = 1.0f - t;
        Colour c = sampleGradientStops(normal, t);
        if (!transparency)
            c.a = 1.0f;
        baked.entries[size_t(i)] = c;
    }
    return baked;
}

GradientRamp fillGradientRamp(const FillData& fill) {
    GradientRamp ramp;
    ramp.stops = normaliseGradientStops(fill.stops);
    ramp.style = fill.style;
    ramp.reverse = fill.reverse;
    ramp.dither = fill.dither;
    ramp.transparency = fill.transparency;
    ramp.opacity = 1.0f;
    return ramp;
}

float wrapGradientPosition(float t, GradientWrap wrap) {
    if (!std::isfinite(t))
        return 0.0f;
    switch (wrap) {
    case GradientWrap::Repeat:
        // For example, -0.25 gives 0.75 and 1 gives 0. A tiny negative t can round up to exactly
        // 1.
        return std::clamp(t - std::floor(t), 0.0f, 1.0f);
    case GradientWrap::Mirror: {
        // For example, -1.25 folds to 1.25 and then to 0.75.
        const float m = std::fmod(std::fabs(t), 2.0f);
        return m > 1.0f ? 2.0f - m : m;
    }
    default:
        return t < 0.0f ? 0.0f : std::min(1.0f, t);
    }
}

GradientGeometry GradientGeometry::between(float startX, float startY, float endX, float endY) {
    GradientGeometry g;
    g.startX = startX;
    g.startY = startY;
    g.endX = endX;
    g.endY = endY;
    g.dx = endX - startX;
    g.dy = endY - startY;
    const float lengthSquared = g.dx * g.dx + g.dy * g.dy;
    // 2.25 is 1.5 pixels squared. An overflowed or NaN length also fails here and leaves both
    // inverses 0.
    if (lengthSquared >= 2.25f && std::isfinite(lengthSquared)) {
        g.invLengthSquared = 1.0f / lengthSquared;
        g.invLength = 1.0f / std::sqrt(lengthSquared);
    }
    return g;
}

GradientGeometry GradientGeometry::ofFill(const FillData& fill, int32_t width, int32_t height) {
    const float a = fill.angle * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float cx = float(width) / 2.0f;
    const float cy = float(height) / 2.0f;
    if (fill.style == GradientStyle::Radial) {
        const float r =
            std::sqrt(float(width) * float(width) + float(height) * float(height)) / 2.0f * fill.scale;
        return between(cx, cy, cx + r * c, cy - r * s);
    }
    // The canvas's extent along the gradient direction: 200 x 100 at scale 1 gives 200 at angle 0,
    // running (0, 50) to (200, 50), and about 100 at 90 degrees, running bottom to top.
    const float l = (std::fabs(float(height) * s) + std::fabs(float(width) * c)) * fill.scale;
    return between(cx - l * c / 2.0f, cy + l * s / 2.0f, cx + l * c / 2.0f, cy - l * s / 2.0f);
}

namespace gradientpath {
float distanceAt(const GradientGeometry& g, GradientStyle style, float x, float y) {
    float t;
    if (style == GradientStyle::Radial) {
        const float ox = x - g.startX;
        const float oy = y - g.startY;
        t = std::sqrt(ox * ox + oy * oy) * g.invLength;
    } else {
        t = ((x - g.startX) * g.dx + (y - g.startY) * g.dy) * g.invLengthSquared;
    }
    // std::clamp would pass a NaN through, and an infinite offset times a zero inverse makes one.
    return std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
}
} // namespace gradientpath

} // namespace vesk
