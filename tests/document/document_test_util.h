#pragma once

#include "document/tiles/tiled_canvas.h"

#include <QImage>

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace vesk::test {

// Every tile of a canvas that holds a non-zero byte, keyed by position, tiles beyond the
// edges included: two canvases with the same content give equal maps.
using TileContent = std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>>;

inline TileContent tileContent(const TiledCanvas& canvas) {
    TileContent content;
    for (const auto& [key, tile] : canvas.tiles()) {
        const uint8_t* p = tile->pixelsForRead();
        if (tileBytesAllZero(p, size_t(tile->byteSize())))
            continue;
        content[{key.tx, key.ty}] = std::vector<uint8_t>(p, p + tile->byteSize());
    }
    return content;
}

inline uint32_t packed(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline uint32_t pixelOf(const TiledCanvas& canvas, int32_t x, int32_t y) {
    return canvas.pixelAt(x, y).toRgba8();
}

inline void setPacked(TiledCanvas& canvas, int32_t x, int32_t y, uint32_t rgba) {
    canvas.setPixel(x, y, Colour::fromRgba8(rgba));
}

} // namespace vesk::test
