#pragma once

#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"

#include <cstdint>
#include <vector>

namespace vesk {

// One canvas the wand samples, with its weight in merged sampling (the layer's opacity).
struct WandSource {
    const TiledCanvas* canvas = nullptr;
    float weight = 1.0f;
};

// What a click asks for. Distances are Euclidean in 8-bit RGB (0 to about 441).
struct WandRequest {
    int32_t x = 0; // the clicked pixel
    int32_t y = 0;
    int tolerance = 32; // how far the flood may reach (contiguous mode)
    int range = 32;     // full coverage at distance 0, fading to none at `range`
    bool contiguous = true;
    // Composite every source over white, weighted; otherwise read the one source's R, G, B.
    bool merged = false;
};

// How the row work may be spread over threads. The result never depends on it.
struct WandThreading {
    int maxThreads = 0;                  // 0: the hardware thread count
    int64_t minParallelPixels = 1 << 20; // smaller jobs run on the calling thread
};

// The magic wand: a soft selection by colour similarity to the clicked pixel.
//
// Main thread: tile lookups and page-ins happen on the calling thread; only the per-row
// coverage and the final combine run on parallel-for workers, joined before returning.
namespace magicwand {

// Coverage of a squared distance: 0 beyond `range` (taken as at least 1), otherwise the
// smoothstep of 1 - distance / range, scaled to 255 and truncated.
uint8_t coverageFor(int32_t squaredDistance, int range);

// The clicked colour's coverage over a width x height canvas in tiles of tileSize, sampling
// `sources` bottom to top. A position without a tile reads black (white when merged), and so
// does a tile whose bytes are all zero. Empty when the click lies outside the canvas or a
// size is not positive. Sources of another tile size or of half-float tiles read as absent.
std::vector<uint8_t> coverage(int32_t width, int32_t height, int32_t tileSize,
                              const std::vector<WandSource>& sources, const WandRequest& request,
                              const WandThreading& threading = {});

// Per byte of two width x height masks: add keeps the larger, subtract takes the source away
// (never below 0), intersect keeps the smaller; replace copies. Rows are split over threads.
void parallelCombineMaskRows(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                             SelectionMode mode, int maxThreads = 0);

// Combines a click's coverage (width x height bytes) into the document's selection. `shapeClip`
// is the canvas's round clip (empty for a rectangular canvas); it holds in every mode: the
// coverage is clipped once, so nothing outside a round canvas is ever selected and soft edges
// already clipped are not clipped again. Replace (and add into a selection of no bytes or of
// another size) takes the coverage over with the clip installed; subtract and intersect with
// such a selection change nothing. False when the selection was left untouched.
bool combineInto(Selection& selection, std::vector<uint8_t> result, int32_t width, int32_t height,
                 SelectionMode mode, const std::vector<uint8_t>& shapeClip, int maxThreads = 0);

// A whole click: the point (truncated toward zero) and the request's other fields, computed
// over `sources` and combined into the selection by mode. False, changing nothing, when the
// point lies outside the canvas; true otherwise, also when the mode left the selection as it
// was (subtract or intersect with a selection of no bytes).
bool select(Selection& selection, int32_t canvasWidth, int32_t canvasHeight, int32_t tileSize,
            const std::vector<WandSource>& sources, float x, float y, WandRequest request, SelectionMode mode,
            const std::vector<uint8_t>& shapeClip, const WandThreading& threading = {});

} // namespace magicwand

} // namespace vesk
