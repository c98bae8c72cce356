// Loading a layer's transparency or a mask's luma into the selection.
#include "document/selection/selection.h"

#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

#include <QFloat16>

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

// Whether a missing tile's value leaves every byte as it is under the mode.
bool valueChangesNothing(SelectionMode mode, uint8_t v) {
    // Adding or subtracting 0 and intersecting with 255 are identities. Replace has no such value,
    // since it overwrites whatever byte was there.
    return ((mode == SelectionMode::Add || mode == SelectionMode::Subtract) && v == 0) ||
           (mode == SelectionMode::Intersect && v == 255);
}

uint8_t valueOfRgba8(const uint8_t* p, bool useLuma) {
    if (!useLuma)
        return p[3];
    // The weights add up to 256, so the shift by 8 divides by their sum and 128 rounds. White
    // gives (256 * 255 + 128) >> 8 = 255, pure red gives 77. Alpha plays no part in the luma.
    return uint8_t((77u * p[0] + 150u * p[1] + 29u * p[2] + 128u) >> 8);
}

uint8_t valueOfHalf(const uint8_t* p, bool useLuma) {
    qfloat16 h[4];
    // Copying the four halves out avoids placing any alignment demand on the pixel pointer.
    std::memcpy(h, p, sizeof h);
    // Half floats can lie outside 0 to 1, and such a value would not fit the byte it becomes
    // below.
    const auto unit = [](qfloat16 v) { return std::clamp(float(v), 0.0f, 1.0f); };
    float value = unit(h[3]);
    if (useLuma)
        value = std::clamp(0.299f * unit(h[0]) + 0.587f * unit(h[1]) + 0.114f * unit(h[2]), 0.0f, 1.0f);
    return uint8_t(value * 255.0f + 0.5f);
}

} // namespace

void Selection::loadFromCanvas(const TiledCanvas& canvas, bool useLuma, uint8_t missingValue,
                               SelectionMode mode) {
    const int32_t t = canvas.tileSize();
    if (t <= 0 || !hasBytes())
        return;
    // The clip test below compares against mask_.size(), so this call has to come first.
    makeBytes();
    const bool clipped = shapeClip_.size() == mask_.size();
    // Values brought in as they are (replace, add) take the clip; scaling modes only shrink
    // bytes that carry it already.
    const bool clipValue = clipped && (mode == SelectionMode::Replace || mode == SelectionMode::Add);
    // Rounds up so a partial last tile is visited: a width of 1000 with tiles of 256 gives 4
    // columns, the last covering x 768 to 999.
    const int32_t columns = (width_ + t - 1) / t;
    const int32_t rows = (height_ + t - 1) / t;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t y0 = r * t, y1 = std::min(height_, y0 + t);
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t x0 = c * t, x1 = std::min(width_, x0 + t);
            const std::shared_ptr<Tile> tile = canvas.findTile(c, r);
            if (!tile && valueChangesNothing(mode, missingValue))
                continue;
            const uint8_t* pixels = tile ? tile->pixelsForRead() : nullptr;
            const bool rgba8 = tile && tile->isRgba8();
            const int bpp = tile ? tile->bytesPerPixel() : 0;
            for (int32_t y = y0; y < y1; ++y) {
                const size_t base = size_t(y) * size_t(width_);
                for (int32_t x = x0; x < x1; ++x) {
                    uint8_t v = missingValue;
                    if (pixels) {
                        // The row stride is the full tile side t, even where the selection's edge
                        // cuts the tile short at x1.
                        const uint8_t* p =
                            pixels + (size_t(y - y0) * size_t(t) + size_t(x - x0)) * size_t(bpp);
                        // Any tile that is not RGBA8 is read as four half floats per pixel.
                        v = rgba8 ? valueOfRgba8(p, useLuma) : valueOfHalf(p, useLuma);
                    }
                    if (clipValue)
                        v = multiplyCoverage(v, shapeClip_[base + size_t(x)]);
                    mask_[base + size_t(x)] = combineCoverage(mode, mask_[base + size_t(x)], v);
                }
            }
        }
    }
    markChanged();
}

} // namespace vesk
