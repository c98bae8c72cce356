#pragma once

#include "core/core_types.h"
#include "document/tiles/tile_record.h"

#include <QImage>

#include <vector>

namespace vesk {

class TiledCanvas;

// The full-size images of a pass over a layer (a destructive filter, a resample), made so that
// their first touch is cheap: a 3000 x 4000 layer is 12,000 fresh 4 KiB pages an image, and
// faulting them in one by one cost a filter's pass about a fifth of its time on the machine it
// was measured on. Both ask for huge pages (advice only: where refused, they are plain
// images). The canvas is read on the calling thread, the one that owns it.
namespace passimages {

// The rectangle's pixels as an RGBA8888 image: what TiledCanvas::copyRectToImage gives inside
// the canvas (clear where it has no tile, or a half-float one; over the whole canvas, what
// toImage gives), and clear past its sides. A null image for an empty rectangle or when it
// cannot be had.
QImage canvasRect(const TiledCanvas& canvas, const Rect& rect);

// An RGBA8888 image of that size for the pass to write whole; its bytes are left unset.
QImage forResult(int width, int height);

// What TiledCanvas::snapshotRect gives (the undo step's copy of the tiles a pass will
// write), the copies made on every thread: one by one, the 192 tiles of a 3000 x 4000 layer
// took 6-8 ms of the OK.
std::vector<TileRecord> snapshotRect(const TiledCanvas& canvas, const Rect& rect);

} // namespace passimages

} // namespace vesk
