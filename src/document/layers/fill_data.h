#pragma once

#include <cstdint>
#include <vector>

#include "core/colour.h"
#include "core/core_types.h"

namespace vesk {

enum class FillKind : uint8_t {
    None = 0, // not a fill layer
    Solid = 1,
    Gradient = 2,
};

// Which colours a gradient ramp ran between when it was made.
enum class GradientSource : uint8_t {
    ForegroundToBackground = 0,
    ForegroundToTransparent = 1,
    Custom = 2,
};

enum class GradientStyle : uint8_t {
    Linear = 0,
    Radial = 1,
};

// One colour of a gradient ramp: position 0..1, and the midpoint (0.05..0.95) at which the
// blend towards the next stop is half done.
struct GradientStop {
    float position = 0.0f;
    Colour colour;
    float midpoint = 0.5f;
};

// A node of a path gradient (12 bytes in files).
struct GradientPathNode {
    float x = 0.0f;
    float y = 0.0f;
    uint8_t corner = 0; // a corner node instead of a smooth one
};

struct GradientPath {
    std::vector<GradientPathNode> nodes; // a path gradient needs at least two
    uint8_t wrap = 0;                    // 0 clamp, 1 repeat, 2 mirror
    float band = 0.0f;                   // pixels either side of the path; 0 covers the canvas
    float blend = 12.0f;                 // "Smooth": distance over which equally near parts blend
    bool blur = true;

    // The polyline the path stands for: corner-to-corner spans straight, the others a uniform
    // Catmull-Rom curve of trunc(span / 10) clamped to 4..48 points times the density (every
    // caller passes 1). Empty below two nodes.
    std::vector<Point2D> resample(float density) const;
};

// A fill layer's content: a solid colour or a gradient. A plain value, copied whole.
struct FillData {
    FillKind kind = FillKind::None;
    Colour colour{0.85f, 0.15f, 0.15f, 1.0f};
    GradientSource source = GradientSource::ForegroundToBackground;
    std::vector<GradientStop> stops{GradientStop{0.0f, Colour{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
                                    GradientStop{1.0f, Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f}};
    GradientStyle style = GradientStyle::Linear;
    float angle = 90.0f; // degrees; 0 runs left to right
    float scale = 1.0f;  // extent multiplier
    bool usePath = false;
    GradientPath path;
    bool reverse = false;
    bool dither = true;       // noise against 8-bit banding
    bool transparency = true; // keep the stops' alpha; off renders every colour opaque
};

// Field by field in declaration order, floats compared exactly: -0 equals 0 and a NaN is
// never equal, not even to itself. The fill editor relies on this to tell a real edit (one
// that needs an undo step) from none.
bool operator==(const FillData& a, const FillData& b);
inline bool operator!=(const FillData& a, const FillData& b) {
    return !(a == b);
}

} // namespace vesk
