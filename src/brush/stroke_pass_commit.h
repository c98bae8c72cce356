#pragma once

#include "document/tiles/tile_key.h"

#include <cstdint>
#include <vector>

namespace vesk {

class TiledCanvas;

// Landing a finished stroke buffer on its target. The buffer holds straight-alpha RGBA in
// 8-bit tiles of the target's geometry; only its painted tiles are visited, only pixels inside
// the canvas are written, and a target tile that would receive nothing is never created, so a
// stroke that lands nowhere leaves the target as it was. Main thread; the pixel commit fans
// out over tiles and joins before returning.
namespace strokepass {

struct CommitParams {
    float opacity = 1.0f;   // the stroke's commit opacity
    bool erase = false;     // buffer alpha removes the layer's alpha
    bool alphaLock = false; // colour moves toward the stroke, alpha stays
    uint8_t blend = 0;      // BlendMode of the stroke
    float band = 0.04f;     // One Coat band
};

// One tile of the pixel commit: the buffer's and the layer's bytes (both through their
// gates) and the tile-local columns [x0, x1) and rows [y0, y1) that lie inside the canvas.
struct CommitJob {
    const uint8_t* source = nullptr;
    uint8_t* target = nullptr;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    bool wrote = false;
};

// Composites one job's pixels whose buffer alpha is not 0; sets job.wrote when a byte changed.
void commitStrokeRows(CommitJob& job, int32_t tileSize, const CommitParams& params);

// The pixel commit into a layer's pixels. Half-float tiles are skipped. Returns the keys of
// the layer tiles that changed (each marked written once).
std::vector<TileKey> commitToPixels(const TiledCanvas& buffer, TiledCanvas& layer,
                                    const CommitParams& params);

// Into a layer mask: colour toward the buffer's by t = alpha x opacity, alpha toward 1; a new
// mask tile starts opaque white (a position without a tile reveals fully).
std::vector<TileKey> commitToMask(const TiledCanvas& buffer, TiledCanvas& mask, float opacity);

// Into the quick mask: the mask value (luma times alpha of the present pixel, 0 for a new
// tile) moves toward the buffer pixel's luma by t and is written as an opaque grey pixel.
std::vector<TileKey> commitToQuickMask(const TiledCanvas& buffer, TiledCanvas& quickMask, float opacity);

} // namespace strokepass
} // namespace vesk
