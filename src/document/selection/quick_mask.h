#pragma once

#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"

#include <cstdint>
#include <memory>
#include <vector>

// The quick mask holds the selection as a greyscale canvas that brushes paint into. Coverage of
// a pixel of an 8-bit tile is its luminance times its alpha; an absent tile is coverage 0, and
// so are the pixels of half-float tiles (their encoding is not settled, so entering writes none).
// Entering writes coverage c as the opaque grey (c, c, c, 255), which reads back as c.
//
// Main thread only: these walk and create tiles. Tile writes pass the write gate, so a save
// snapshot alive at the time keeps the bytes it took.
namespace vesk::quickmask {

// Packed R, G, B, A (R in the low byte) to a coverage byte.
uint8_t coverageOf(uint32_t rgba);

// Entering quick mask, the canvas side: `canvas` is replaced by a new canvas of width x height,
// tileSize and format when it is null or of another size, then emptied of tiles; every
// non-zero selection byte is written into it (tiles are created only where there is coverage);
// the selection is then cleared. Counting and the document's quick-mask flag are the caller's.
void enter(std::unique_ptr<TiledCanvas>& canvas, Selection& selection, int32_t width, int32_t height,
           int32_t tileSize, uint8_t format);

// width x height coverage bytes of the canvas (all 0 without one); changes nothing.
std::vector<uint8_t> snapshotCoverage(const TiledCanvas* canvas, int32_t width, int32_t height);

// The canvas's coverage becomes the selection's bytes, unclipped. Does nothing (false) without
// a canvas, when the selection has no bytes, or when the two sizes differ.
bool flattenToSelection(const TiledCanvas* canvas, Selection& selection);

} // namespace vesk::quickmask
