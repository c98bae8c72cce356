// The eyedropper's samples of a painting: one pixel or the mean of a square, from the whole
// stack or the edit target, with the seamless wrap and the round canvas honoured.

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk {

namespace {

// The largest grid side an area sample reads, whatever its size.
constexpr int32_t kMaxGrid = 31;

int32_t wrapInto(int32_t v, int32_t size) {
    const int32_t r = v % size;
    return r < 0 ? r + size : r;
}

bool insideRound(int32_t x, int32_t y, int32_t w, int32_t h) {
    const double hx = double(w) / 2.0, hy = double(h) / 2.0;
    const double nx = (double(x) - hx) / hx, ny = (double(y) - hy) / hy;
    return nx * nx + ny * ny <= 1.0;
}

} // namespace

bool Document::sampleEyedropperPoint(int32_t x, int32_t y, bool composite, const BakedAdjustmentList* baked,
                                     Colour& out) const {
    const int32_t w = width(), h = height();
    if (w <= 0 || h <= 0)
        return false;
    if (wrapAround) {
        x = wrapInto(x, w);
        y = wrapInto(y, h);
    }
    if (x < 0 || y < 0 || x >= w || y >= h)
        return false;
    if (canvasShape == CanvasShape::Round && !insideRound(x, y, w, h))
        return false;
    const Colour paper{backgroundColour.r, backgroundColour.g, backgroundColour.b, 1.0f};
    Colour c = paper;
    if (composite) {
        Colour acc{0.0f, 0.0f, 0.0f, 0.0f};
        layers->compositeColourAt(acc, 0, layers->count(), x, y, paper, baked);
        c = acc;
    } else {
        const TiledCanvas* target = editTargetCanvas();
        if (!target)
            return false;
        const Colour px = target->pixelAt(x, y);
        // Tiles hold straight colour: a partly transparent pixel's channels are its paint.
        if (px.a > 0.01f)
            c = px;
    }
    c.a = 1.0f;
    out = c;
    return true;
}

bool Document::sampleEyedropperArea(int32_t x, int32_t y, int32_t size, bool composite,
                                    const BakedAdjustmentList* baked, Colour& out) const {
    if (size <= 1)
        return sampleEyedropperPoint(x, y, composite, baked, out);
    Colour centre;
    if (!sampleEyedropperPoint(x, y, composite, baked, centre))
        return false;
    const int32_t k = std::min(size, kMaxGrid);
    std::vector<int32_t> offsets(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i)
        offsets[size_t(i)] = ((size - 1) * i + (k - 1) / 2) / (k - 1) - size / 2;
    double r = 0.0, g = 0.0, b = 0.0;
    int64_t n = 0;
    for (int32_t oy : offsets) {
        for (int32_t ox : offsets) {
            Colour c;
            if (!sampleEyedropperPoint(x + ox, y + oy, composite, baked, c))
                continue;
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    }
    if (n == 0) {
        out = centre;
        return true;
    }
    out = Colour{float(r / double(n)), float(g / double(n)), float(b / double(n)), 1.0f};
    return true;
}

} // namespace vesk
