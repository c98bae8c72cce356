#pragma once

#include "document/tiles/tiled_canvas.h"

// The whole-canvas mirror. Main thread: tiles are paged in, created and removed on the
// calling thread; only the pixel copies run on parallel-for workers, joined before return.
namespace vesk::canvasflip {

// Mirrors the canvas about its centre line: pixel x goes to width - 1 - x (horizontal) or
// y to height - 1 - y (vertical). Every tile takes part, also tiles beyond the canvas edges
// (a shrunk canvas keeps its cut-off content there), so flipping twice gives back exactly
// the tiles' pixels, and undoing a shrink after undoing a flip still finds what was cut.
// Half-float tiles are mirrored byte for byte like 8-bit ones. Destination tiles that come
// out all zero are not kept. The change log lists the removed and the created keys.
void mirror(TiledCanvas& canvas, bool horizontal, int maxThreads = 0);

} // namespace vesk::canvasflip
