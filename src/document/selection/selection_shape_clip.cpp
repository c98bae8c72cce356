/*
 * Builds the mask of a round canvas by evaluating the ellipse's implicit function at each pixel
 * centre, keeping no state between calls.
 */
#include "document/selection/selection_shape_clip.h"

#include <algorithm>
#include <cmath>

namespace vesk::selectionclip {

std::vector<uint8_t> forCanvas(int32_t width, int32_t height, CanvasShape shape) {
    if (shape != CanvasShape::Round || width <= 0 || height <= 0)
        return {};
    std::vector<uint8_t> clip(size_t(width) * size_t(height));
    const float rx = float(width) / 2.0f;
    const float ry = float(height) / 2.0f;
    for (int32_t i = 0; i < height; ++i) {
        // The added half samples the pixel centre, which keeps the mask symmetric: a height of 4
        // gives -0.75, -0.25, 0.25 and 0.75.
        const float ny = (float(i) + 0.5f - ry) / ry;
        const float gy = 2.0f * ny / ry;
        uint8_t* row = clip.data() + size_t(i) * size_t(width);
        for (int32_t j = 0; j < width; ++j) {
            const float nx = (float(j) + 0.5f - rx) / rx;
            const float gx = 2.0f * nx / rx;
            // The gradient of 1 - nx^2 - ny^2 in pixel units turns the implicit value into a
            // distance in pixels.
            const float g = std::sqrt(gx * gx + gy * gy);
            // The gradient vanishes at the ellipse's centre, so that pixel counts as inside
            // instead of dividing by zero.
            float d = g > 0.000001f ? (1.0f - (nx * nx + ny * ny)) / g : 1.0f;
            d = std::clamp(d + 0.5f, 0.0f, 1.0f);
            row[j] = uint8_t(std::lround(d * 255.0f));
        }
    }
    return clip;
}

} // namespace vesk::selectionclip
