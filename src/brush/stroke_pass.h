#pragma once

#include "brush/stroke_dual.h"
#include "brush/stroke_texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

class Tile;
class TiledCanvas;

namespace wetedges {

// The twelve taps of the wet-edge blur, in two rings, as multiples of the rim width. The
// renderer's live preview uses the same lists, so the preview and the commit agree.
inline constexpr int kTapCount = 12;
inline constexpr float kTapX[kTapCount] = {1.0f, 0.5f,  -0.5f,  -1.0f, -0.5f,  0.5f,
                                           0.5f, 0.25f, -0.25f, -0.5f, -0.25f, 0.25f};
inline constexpr float kTapY[kTapCount] = {0.0f, 0.87f, 0.87f, 0.0f, -0.87f, -0.87f,
                                           0.0f, 0.43f, 0.43f, 0.0f, -0.43f, -0.43f};

// The thinned coverage of a pixel of coverage a whose twelve taps sum to tapSum: the edge
// measure is normalised by a, so faint and solid strokes get the same shape. Never above a;
// 0 for a = 0. fill 1 keeps everything, fill 0 keeps only what exceeds the local mean.
float remap(float a, float tapSum, float fill);

} // namespace wetedges

// The stroke-level passes over a finished buffered stroke. Each runs over the buffer's
// painted tiles only (paintedTiles), changes only alpha bytes (colour bytes are rewritten as
// they were), leaves pixels of alpha 0 alone and marks every tile it wrote (revision, dirty,
// one change-log entry). Called on the main thread during the commit; the texture and
// second-tip passes fan out over tiles and join before returning.
namespace strokepass {

// A tile the passes visit: resident with a non-zero byte, or packed or paged without the
// pager's all-zero flag; never a half-float tile.
bool tileHoldsPaint(Tile& tile);

// The buffer's tiles that hold paint, in key order (rows, then columns) so that every pass
// runs in the same order whatever the hash map does.
std::vector<std::shared_ptr<Tile>> paintedTiles(const TiledCanvas& buffer);

// The brush pattern bitten once into the finished stroke's coverage. Nothing unless the
// state is on with a depth above 0 and a pattern with pixels.
void applyTexture(TiledCanvas& buffer, const stroketex::State& state);

// The second tip laid at every stamp of the stroke's trail, combined with the coverage by
// the state's mode. Nothing when the state is off or the stamp list is empty. Scratch
// memory is bounded by working in batches of tiles.
void applyDual(TiledCanvas& buffer, const strokedual::State& state,
               const std::vector<strokedual::Stamp>& stamps);

// Thins the middle of the stroke so the rim stays dense: every tile's new alphas are worked
// out from the untouched buffer before any tile is written, so no tile reads a neighbour
// already thinned. widthPx is the rim width (1.5..24 at stroke start).
void applyWetEdges(TiledCanvas& buffer, float widthPx, float fill);

} // namespace strokepass
} // namespace vesk
