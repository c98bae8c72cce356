#pragma once

#include "core/pixel_bytes.h"
#include "document/tiles/tile_key.h"

#include <cstdint>
#include <vector>

namespace vesk {

// One tile's saved state in a history entry: its key, its bytes (raw, or compressed when
// `compressed` is set, with rawSize the length they unpack to), and whether a tile existed.
struct TileRecord {
    TileKey key;
    PixelBytes data;
    bool present = false;
    bool compressed = false;
    int64_t rawSize = 0;
};

} // namespace vesk
