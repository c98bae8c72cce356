#pragma once

#include <cstdint>

namespace vesk {

// The canvas tools; stored as integers. The eyedropper is a temporary mode, not a tool.
enum class ToolType : int32_t {
    Brush = 0,
    RectMarquee = 1,
    EllipseMarquee = 2,
    Lasso = 3,
    PolygonalLasso = 4,
    Move = 5,
    MagicWand = 6,
    Type = 7,
    Zoom = 8,
    Crop = 9,
    LassoPaint = 10,
    Gradient = 11,
};

} // namespace vesk
