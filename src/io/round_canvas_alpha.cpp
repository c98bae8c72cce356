/*
 * Sorts each pixel by the squared distance of its centre in units of the ellipse's radii: well
 * inside stays as it is, well outside is zeroed, and only the band between pays for the 4 x 4
 * sub-samples.
 */
#include "io/round_canvas_alpha.h"

#include <algorithm>

namespace vesk {

void applyRoundCanvasAlpha(uint8_t* rgba, size_t length, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || !rgba || length < size_t(width) * size_t(height) * 4)
        return;
    const float cx = float(width) * 0.5f;
    const float cy = float(height) * 0.5f;
    const float rx = std::max(cx - 1.25f, 1.0f);
    const float ry = std::max(cy - 1.25f, 1.0f);
    // Half the band's width, 1.5 pixels along the shorter axis, in units of the radius. For a 100
    // x 100 image rx is 48.75 and t about 0.031, so d is compared with about 0.939 and 1.062.
    const float t = 1.5f * std::max(1.0f / rx, 1.0f / ry);
    const float inner = (1.0f - t) * (1.0f - t);
    const float outer = (1.0f + t) * (1.0f + t);
    static constexpr float kOffsets[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            const float dx = (float(j) + 0.5f - cx) / rx;
            const float dy = (float(i) + 0.5f - cy) / ry;
            const float d = dx * dx + dy * dy;
            uint8_t* p = rgba + (size_t(i) * size_t(width) + size_t(j)) * 4;
            if (d < inner)
                continue;
            if (d > outer) {
                p[0] = p[1] = p[2] = p[3] = 0;
                continue;
            }
            int count = 0;
            for (float oy : kOffsets) {
                for (float ox : kOffsets) {
                    const float sx = (float(j) + ox - cx) / rx;
                    const float sy = (float(i) + oy - cy) / ry;
                    if (sx * sx + sy * sy <= 1.0f)
                        ++count;
                }
            }
            // Integer steps round down: 8 hits give 127, which takes alpha 200 to 99. 16 hits
            // leave alpha unchanged.
            p[3] = uint8_t(((count * 255) / 16) * int(p[3]) / 255);
        }
    }
}

} // namespace vesk
