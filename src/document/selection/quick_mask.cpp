/*
 * Converts between a selection's bytes and an RGBA canvas that can be painted on. Entering draws
 * the selection as opaque grey and empties it; reading back turns brightness times alpha into
 * coverage. An absent tile stands for coverage 0, so entering asks for no tile where the mask is
 * zero, and reading has to start from zeroed bytes.
 */
#include "document/selection/quick_mask.h"

#include <algorithm>
#include <cstring>

namespace vesk::quickmask {

namespace {

// Calls fn(x0, y0, x1, y1, pixels) for every present 8-bit tile of the canvas, with the part of
// the tile inside the canvas in canvas pixels (ends exclusive).
template <typename Fn> void forEachTileInside(const TiledCanvas& canvas, Fn&& fn) {
    const int64_t s = canvas.tileSize();
    for (const auto& [key, tile] : canvas.tiles()) {
        if (!tile || !tile->isRgba8())
            continue;
        const int64_t x0 = std::max<int64_t>(0, int64_t(key.tx) * s);
        const int64_t y0 = std::max<int64_t>(0, int64_t(key.ty) * s);
        // Clips the tile to the canvas: at width 1000, tile 3 of size 256 covers 768 to 1000
        // instead of 1024.
        const int64_t x1 = std::min<int64_t>(canvas.width(), (int64_t(key.tx) + 1) * s);
        const int64_t y1 = std::min<int64_t>(canvas.height(), (int64_t(key.ty) + 1) * s);
        if (x0 >= x1 || y0 >= y1)
            continue;
        // The tile's unclipped origin is passed as well, because its pixels are addressed from
        // there and not from the clipped corner.
        fn(x0, y0, x1, y1, int64_t(key.tx) * s, int64_t(key.ty) * s, tile->pixelsForRead());
    }
}

// Writes the coverage of the canvas's area [0, w) x [0, h) into `out` (rows of w bytes), leaving
// the bytes of absent tiles as they are.
void readCoverage(const TiledCanvas& canvas, uint8_t* out, int32_t w, int32_t h) {
    const int64_t s = canvas.tileSize();
    forEachTileInside(canvas, [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t ox, int64_t oy,
                                  const uint8_t* pixels) {
        // Clipped a second time because the output area may be smaller than the canvas; a row or
        // column range left empty simply runs no loop.
        x1 = std::min<int64_t>(x1, w);
        y1 = std::min<int64_t>(y1, h);
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* src = pixels + ((y - oy) * s + (x0 - ox)) * 4;
            uint8_t* dst = out + y * w;
            for (int64_t x = x0; x < x1; ++x, src += 4) {
                uint32_t v;
                // Copying avoids any alignment demand on the tile bytes. On a little-endian
                // machine red lands in the low byte, where coverageOf looks for it.
                std::memcpy(&v, src, 4);
                dst[x] = coverageOf(v);
            }
        }
    });
}

} // namespace

uint8_t coverageOf(uint32_t rgba) {
    const float r = float(rgba & 0xff);
    const float g = float((rgba >> 8) & 0xff);
    const float b = float((rgba >> 16) & 0xff);
    const float a = float(rgba >> 24);
    // The weights add up to 1, so an opaque grey of 100 comes back as 100, the final rounding
    // absorbing float error. Grey 128 at alpha 128 gives about 64.
    const float c = std::clamp((0.2126f * r + 0.7152f * g + 0.0722f * b) / 255.0f * a / 255.0f, 0.0f, 1.0f);
    return uint8_t(c * 255.0f + 0.5f);
}

void enter(std::unique_ptr<TiledCanvas>& canvas, Selection& selection, int32_t width, int32_t height,
           int32_t tileSize, uint8_t format) {
    // A canvas of the right size is reused with its own tile size and format, which is why the
    // code below asks the canvas and not the parameters.
    if (!canvas || canvas->width() != width || canvas->height() != height)
        resetTiledCanvas(canvas, std::make_unique<TiledCanvas>(width, height, tileSize, format));
    canvas->clear();
    if (selection.hasBytes() && !selection.isEmpty() && canvas->format() != uint8_t(TileFormat::RgbaHalf)) {
        const int32_t s = canvas->tileSize();
        const int32_t w = std::min(width, selection.width());
        const int32_t h = std::min(height, selection.height());
        const uint8_t* mask = selection.mask().data();
        const size_t stride = size_t(selection.width());
        for (int32_t ty = 0; ty * int64_t(s) < h; ++ty) {
            const int32_t y0 = ty * s, y1 = int32_t(std::min<int64_t>(h, int64_t(y0) + s));
            for (int32_t tx = 0; tx * int64_t(s) < w; ++tx) {
                const int32_t x0 = tx * s, x1 = int32_t(std::min<int64_t>(w, int64_t(x0) + s));
                // The mask is searched before a tile is requested, so areas without any selected
                // pixel cost no tile.
                bool any = false;
                for (int32_t y = y0; y < y1 && !any; ++y) {
                    const uint8_t* row = mask + size_t(y) * stride;
                    any = std::any_of(row + x0, row + x1, [](uint8_t b) { return b != 0; });
                }
                if (!any)
                    continue;
                const std::shared_ptr<Tile> tile = canvas->tileAt(tx, ty);
                uint8_t* pixels = tile->pixelsForWrite();
                for (int32_t y = y0; y < y1; ++y) {
                    const uint8_t* row = mask + size_t(y) * stride;
                    uint8_t* dst = pixels + size_t(y - y0) * size_t(s) * 4;
                    for (int32_t x = x0; x < x1; ++x) {
                        const uint8_t c = row[x];
                        if (!c)
                            continue;
                        uint8_t* p = dst + size_t(x - x0) * 4;
                        // Opaque grey is the form that coverageOf turns back into the same byte.
                        p[0] = p[1] = p[2] = c;
                        p[3] = 255;
                    }
                }
                tile->recordWrite();
            }
        }
    }
    // Comes last, since the loop above reads straight from the selection's own mask bytes.
    selection.clear();
}

std::vector<uint8_t> snapshotCoverage(const TiledCanvas* canvas, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return {};
    // Zero-filled because readCoverage skips absent tiles; a null canvas therefore yields all
    // zeros at full size.
    std::vector<uint8_t> out(size_t(width) * size_t(height), 0);
    if (canvas)
        readCoverage(*canvas, out.data(), width, height);
    return out;
}

bool flattenToSelection(const TiledCanvas* canvas, Selection& selection) {
    // A size mismatch is refused before anything is written, so on false the selection keeps its
    // old mask.
    if (!canvas || !selection.hasBytes() || selection.width() != canvas->width() ||
        selection.height() != canvas->height())
        return false;
    std::vector<uint8_t>& mask = selection.mutableMask();
    // Without this, the old selection would show through wherever the canvas has no tile.
    std::fill(mask.begin(), mask.end(), uint8_t(0));
    readCoverage(*canvas, mask.data(), selection.width(), selection.height());
    selection.markChanged();
    return true;
}

} // namespace vesk::quickmask
