/*
 * Builds the coverage of a brush's second tip inside a box of canvas pixels. reset places and
 * zeroes the box, stampDualTip then draws stamps into it one after another, and at reads a value
 * back in canvas coordinates. All three work from the box's origin and width, so a reset comes
 * before the first stamp: a default mask has width 0 and drops stamps.
 */
#include "brush/dual_tip_mask.h"

#include "brush/dual_brush_settings.h"
#include "brush/stamp_texture.h"

#include <algorithm>
#include <cmath>

namespace vesk {

void DualTipMask::reset(int32_t x, int32_t y, int32_t w, int32_t h) {
    x0 = x;
    y0 = y;
    // A negative size becomes an empty box, where at gives 0.
    width = std::max(w, 0);
    values.assign(static_cast<size_t>(width) * static_cast<size_t>(std::max(h, 0)), 0.0f);
}

float DualTipMask::at(int32_t x, int32_t y) const {
    const int32_t cx = x - x0;
    const int32_t cy = y - y0;
    if (cx < 0 || cy < 0 || cx >= width || cy >= rows()) {
        return 0.0f;
    }
    return values[static_cast<size_t>(cy) * static_cast<size_t>(width) + static_cast<size_t>(cx)];
}

void stampDualTip(DualTipMask& mask, float cx, float cy, float r, float angle, const DualBrushSettings& dual,
                  const StampTexture* stamp) {
    // Written as a negated test so that a NaN radius is refused too.
    if (!(r >= 0.5f) || mask.width <= 0 || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) {
        return;
    }
    const int32_t rows = mask.rows();
    // A rotated square stamp reaches its corners.
    const float reach = angle != 0.0f ? r * 1.4142135f : r;
    // The box is clamped in double before any conversion, so a centre far off the canvas
    // gives an empty range instead of an overflowing integer.
    const double xlo = std::max<double>(mask.x0, std::floor(static_cast<double>(cx) - reach));
    // The upper bounds are inclusive, hence the - 1: a box at 10 with width 5 ends at pixel 14.
    const double xhi = std::min<double>(std::ceil(static_cast<double>(cx) + reach),
                                        static_cast<double>(mask.x0) + mask.width - 1);
    const double ylo = std::max<double>(mask.y0, std::floor(static_cast<double>(cy) - reach));
    const double yhi =
        std::min<double>(std::ceil(static_cast<double>(cy) + reach), static_cast<double>(mask.y0) + rows - 1);
    if (xlo > xhi || ylo > yhi) {
        return;
    }
    const int32_t xa = static_cast<int32_t>(xlo);
    const int32_t xb = static_cast<int32_t>(xhi);
    const int32_t ya = static_cast<int32_t>(ylo);
    const int32_t yb = static_cast<int32_t>(yhi);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const bool sampled = stamp && stamp->hasLevels();
    const float hd = std::clamp(dual.hardness, 0.0f, 1.0f);

    for (int32_t y = ya; y <= yb; ++y) {
        float* row = mask.values.data() + static_cast<size_t>(y - mask.y0) * static_cast<size_t>(mask.width);
        for (int32_t x = xa; x <= xb; ++x) {
            // Measured from the pixel's centre in units of the radius, so the round tip's edge
            // lies at 1 whatever its size.
            const float dx = (static_cast<float>(x) + 0.5f - cx) / r;
            const float dy = (static_cast<float>(y) + 0.5f - cy) / r;
            // Turns the offset back by the angle, into the tip's own unrotated frame.
            const float u = dx * c + dy * s;
            const float v = dy * c - dx * s;
            float h = 0.0f;
            if (sampled) {
                StampTexture::Lookup at;
                if (stamp->lookup(u, v, at)) {
                    const float p = stamp->sampleLevelBilinear(0, at.x0, at.x1, at.y0, at.y1, at.fx, at.fy);
                    // The ends are handled apart, so pow gets a base strictly between 0 and 1; p =
                    // 0.5 gives about 0.59.
                    h = p <= 0.0f ? 0.0f : (p >= 1.0f ? 1.0f : 1.0f - std::pow(1.0f - p, 1.28f));
                }
            } else {
                const float k = std::sqrt(u * u + v * v);
                // Full inside the hardness radius, then a linear fall to 0 at the edge: hardness
                // 0.8 and k = 0.9 give 0.5. Testing hd >= 1 first keeps the division below from a
                // zero divisor.
                if (k > 1.0f) {
                    h = 0.0f;
                } else if (hd >= 1.0f || k < hd) {
                    h = 1.0f;
                } else {
                    h = std::clamp(1.0f - (k - hd) / (1.0f - hd), 0.0f, 1.0f);
                }
            }
            if (h > 0.0f) {
                float& m = row[x - mask.x0];
                // Two stamps of 0.5 on one pixel leave 0.5 with cells on and 0.75 with it off;
                // neither way passes 1.
                m = dual.cells ? std::max(m, h) : m + (1.0f - m) * h;
            }
        }
    }
}

} // namespace vesk
