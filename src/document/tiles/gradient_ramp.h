#pragma once

#include "document/layers/fill_data.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vesk {

enum class GradientWrap : uint8_t {
    Clamp = 0,
    Repeat = 1,
    Mirror = 2,
};

// A gradient's stops with the flags that change how they are read. The stops are expected
// normalised (the resolvers do it); baking normalises once more, which changes nothing.
struct GradientRamp;

// 1024 colours of a ramp, entry i at position i / 1023, straight alpha. Baked once per render
// on the calling thread and read, never written, by the workers.
struct BakedRamp {
    static constexpr int kEntries = 1024;
    std::array<Colour, kEntries> entries;
    bool dither = false;

    // The entry of t: trunc(t * 1023 + 0.5) clamped to 0..1023; NaN takes entry 0.
    static int indexOf(float t) {
        const float f = t * float(kEntries - 1) + 0.5f;
        if (!(f > 0.0f))
            return 0;
        return f >= float(kEntries - 1) ? kEntries - 1 : int(f);
    }
    const Colour& at(float t) const { return entries[size_t(indexOf(t))]; }
};

struct GradientRamp {
    std::vector<GradientStop> stops;
    GradientStyle style = GradientStyle::Linear;
    bool reverse = false;
    bool dither = false;
    bool transparency = true;
    float opacity = 1.0f; // the gradient tool's strength; fills always 1

    BakedRamp bake() const;
};

// The ramp of a fill layer: its stops normalised and its flags; the fill's source is not read
// (its editor rewrites the stops whenever the source changes).
GradientRamp fillGradientRamp(const FillData& fill);

// Folds a position into 0..1: repeat is t - floor(t), mirror a triangle wave of period 2
// symmetric about 0, clamp (any other value) a plain clamp. A non-finite t gives 0.
float wrapGradientPosition(float t, GradientWrap wrap);

// The linear or radial set-up of a gradient: both inverses are 0 when the vector is shorter
// than 1.5 pixels (degenerate).
struct GradientGeometry {
    float startX = 0.0f, startY = 0.0f, endX = 0.0f, endY = 0.0f;
    float dx = 0.0f, dy = 0.0f;
    float invLengthSquared = 0.0f;
    float invLength = 0.0f;

    static GradientGeometry between(float startX, float startY, float endX, float endY);
    // A fill's geometry on a canvas of this size: centred, at the fill's angle (0 runs left to
    // right, counter-clockwise on screen) and scale; a linear ramp spans the canvas at scale 1,
    // a radial one reaches the corners.
    static GradientGeometry ofFill(const FillData& fill, int32_t width, int32_t height);
    bool degenerate() const { return invLengthSquared == 0.0f && invLength == 0.0f; }
};

namespace gradientpath {
// Position 0..1 of a point: radial |p - start| / length, linear its projection on the vector;
// 0 for a degenerate geometry.
float distanceAt(const GradientGeometry& g, GradientStyle style, float x, float y);
} // namespace gradientpath

} // namespace vesk
