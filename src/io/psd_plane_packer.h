#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

class TiledCanvas;

namespace psdpack {

// Where the PSD writer's channel planes come from: 8-bit RGBA pixels in a grid of blocks (a
// canvas's tiles, or one block for a whole composite), a missing block being transparent, or
// one plane of bytes. Read by parallel workers: the blocks must stay in memory meanwhile.
struct PlaneSource {
    // RGBA blocks, row-major; null for a transparent block.
    std::vector<const uint8_t*> blocks;
    int32_t blockWidth = 0, blockHeight = 0;
    int32_t columns = 0;
    int64_t blockPitch = 0; // bytes from one row of a block to the next
    // Pixels at or past these are transparent whatever the blocks hold (a canvas's own size).
    int32_t clipWidth = INT32_MAX, clipHeight = INT32_MAX;
    // When set, the one plane of width x height bytes (and the blocks are unused).
    const uint8_t* plane = nullptr;

    int channels() const { return plane ? 1 : 4; }
};

// The tiles of a canvas covering width x height, paged in here (the calling thread, which
// must be the main thread); 8-bit tiles only, others read as transparent.
PlaneSource tileSource(const TiledCanvas& canvas, int32_t width, int32_t height);
// A width x height RGBA8 image, rows width * 4 bytes apart.
PlaneSource imageSource(const uint8_t* rgba, int32_t width, int32_t height);
PlaneSource planeSource(const uint8_t* plane);

// Rows [y0, y1) of the source's channels into dst[c] (skipped where null), each row width
// bytes, rows stride bytes apart.
void fillRows(const PlaneSource& source, int32_t width, int32_t y0, int32_t y1, uint8_t* const* dst,
              size_t stride);

// One channel of a PSD layer or merged image, stored PackBits-coded (row byte counts, then the
// rows, kept in bands) or raw (the plane).
struct PackedPlane {
    bool coded = false;
    std::vector<uint8_t> counts;
    std::vector<std::vector<uint8_t>> bands;
    uint64_t rowBytes = 0;
    std::vector<uint8_t> raw;

    uint64_t bytes() const { return coded ? counts.size() + rowBytes : raw.size(); }
};

// Packs every channel of the source, rows in bands on parallel workers. A layer channel
// (joint false) is coded when its counts and rows are smaller than the raw plane; a merged
// image (joint true) codes all its channels when their counts and rows together are smaller
// than all raw planes, else none. A channel whose size bound already rules coding out is not
// coded at all. Row counts are u16 (PSD) or u32 (PSB).
std::vector<PackedPlane> packPlanes(const PlaneSource& source, int32_t width, int32_t height, bool psb,
                                    bool joint);

} // namespace psdpack
} // namespace vesk
