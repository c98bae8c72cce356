/*
 * Compares fills and paints linear and radial gradients into a tiled canvas. renderGradientFill()
 * turns each pixel centre into a ramp position t, sampleGradientRamp() turns t into a colour, and
 * the result is packed into the pixel's tile. The ramp expects its stops in ascending order of
 * position.
 */
#include "document/fill_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/tiled_canvas.h"

namespace vesk {

namespace {

bool sameColour(const Colour& a, const Colour& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

Colour lerp(const Colour& a, const Colour& b, float t) {
    return Colour{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

} // namespace

// Exact comparison with no tolerance. A NaN in a compared float makes a fill unequal even to
// itself.
bool operator==(const FillData& a, const FillData& b) {
    if (a.kind != b.kind || !sameColour(a.colour, b.colour) || a.source != b.source)
        return false;
    if (a.stops.size() != b.stops.size())
        return false;
    for (size_t i = 0; i < a.stops.size(); ++i) {
        const GradientStop& s = a.stops[i];
        const GradientStop& t = b.stops[i];
        if (!(s.position == t.position) || !sameColour(s.colour, t.colour) || !(s.midpoint == t.midpoint))
            return false;
    }
    if (a.style != b.style || !(a.angle == b.angle) || !(a.scale == b.scale) || a.reverse != b.reverse ||
        a.dither != b.dither || a.transparency != b.transparency || a.usePath != b.usePath)
        return false;
    if (a.path.nodes.size() != b.path.nodes.size())
        return false;
    for (size_t i = 0; i < a.path.nodes.size(); ++i) {
        const GradientPathNode& p = a.path.nodes[i];
        const GradientPathNode& q = b.path.nodes[i];
        if (!(p.x == q.x) || !(p.y == q.y) || p.corner != q.corner)
            return false;
    }
    return a.path.wrap == b.path.wrap && a.path.band == b.path.band && a.path.blend == b.path.blend &&
           a.path.blur == b.path.blur;
}

Colour sampleGradientRamp(const FillData& fill, float t) {
    if (!(t > 0.0f))
        t = 0.0f; // NaN too
    if (t > 1.0f)
        t = 1.0f;
    // Flipping t rather than the stops also mirrors the midpoints.
    if (fill.reverse)
        t = 1.0f - t;
    Colour c;
    const std::vector<GradientStop>& stops = fill.stops;
    if (stops.empty()) {
        c = Colour{};
    } else if (t <= stops.front().position) {
        c = stops.front().colour;
    } else if (t >= stops.back().position) {
        c = stops.back().colour;
    } else {
        // Finds the first stop at or past t. The end cases above guarantee that t lies strictly
        // between the first and last positions.
        size_t i = 1;
        while (i < stops.size() && stops[i].position < t)
            ++i;
        const GradientStop& s0 = stops[i - 1];
        const GradientStop& s1 = stops[std::min(i, stops.size() - 1)];
        const float span = s1.position - s0.position;
        float u = span > 0.0f ? (t - s0.position) / span : 1.0f;
        // The midpoint is where the two colours mix equally. With m = 0.25, u = 0.25 becomes 0.5
        // and u = 0.625 becomes 0.75. The clamp keeps both divisors above zero.
        const float m = std::clamp(s0.midpoint, 0.05f, 0.95f);
        u = u < m ? 0.5f * u / m : 0.5f + 0.5f * (u - m) / (1.0f - m);
        c = lerp(s0.colour, s1.colour, u);
    }
    if (!fill.transparency)
        c.a = 1.0f;
    return c;
}

void renderGradientFill(TiledCanvas& canvas, const FillData& fill) {
    const int32_t w = canvas.width();
    const int32_t h = canvas.height();
    const int32_t s = canvas.tileSize();
    if (w <= 0 || h <= 0)
        return;
    const double cx = w * 0.5;
    const double cy = h * 0.5;
    const double radians = double(fill.angle) * 3.14159265358979323846 / 180.0;
    const double dx = std::cos(radians);
    const double dy = std::sin(radians);
    const double scale = fill.scale > 0.0f ? double(fill.scale) : 1.0;
    // Half the canvas's extent along the gradient direction, so at scale 1 the ramp just spans the
    // canvas. At angle 0 and width 200 this is 100, and the first pixel centre gets t = 0.5 - 99.5
    // / 200 = 0.0025. The floor of 0.5 keeps the division below finite.
    const double halfLength = std::max(0.5, 0.5 * (std::abs(w * dx) + std::abs(h * dy)) * scale);
    // Half the diagonal, so at scale 1 the ramp reaches its end at the corners.
    const double radius = std::max(0.5, 0.5 * std::sqrt(double(w) * w + double(h) * h) * scale);
    const bool radial = fill.style == GradientStyle::Radial && !fill.usePath;

    const int32_t columns = (w + s - 1) / s;
    const int32_t rows = (h + s - 1) / s;
    for (int32_t ty = 0; ty < rows; ++ty) {
        for (int32_t tx = 0; tx < columns; ++tx) {
            std::shared_ptr<Tile> tile = canvas.tileAt(tx, ty);
            if (!tile->isRgba8())
                continue;
            uint8_t* bytes = tile->pixelsForWrite();
            // The last row and column of tiles may reach past the canvas; pixels outside it are
            // left as they are.
            for (int32_t py = 0; py < s && ty * s + py < h; ++py) {
                const int32_t y = ty * s + py;
                for (int32_t px = 0; px < s && tx * s + px < w; ++px) {
                    const int32_t x = tx * s + px;
                    const double ox = x + 0.5 - cx;
                    const double oy = y + 0.5 - cy;
                    const double t = radial ? std::sqrt(ox * ox + oy * oy) / radius
                                            : 0.5 + (ox * dx + oy * dy) / (2.0 * halfLength);
                    Colour c = sampleGradientRamp(fill, float(t));
                    // Noise has to go in before the colour is rounded to 8 bits. It takes canvas
                    // coordinates, not positions within the tile.
                    if (fill.dither)
                        c.addDitherNoise(uint32_t(x), uint32_t(y));
                    const uint32_t packed = c.toRgba8();
                    std::memcpy(bytes + (size_t(py) * s + px) * 4, &packed, 4);
                }
            }
            tile->recordWrite();
        }
    }
}

} // namespace vesk
