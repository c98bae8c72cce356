#pragma once

#include <vector>

#include "document/tiles/tile_record.h"
#include "document/tiles/tiled_canvas.h"

// Tile-level copies between canvases for layer commands and undo. Copies move bytes tile by
// tile: absent tiles cost nothing and nothing is decoded. Main thread only.
namespace vesk {

// Every tile of source into destination (created when absent), in source's map order.
// Where the two tiles' byte sizes differ (other format or tile size) the destination tile
// keeps what it had. Each written tile is logged and marked new.
void copyTiles(const TiledCanvas& source, TiledCanvas& destination);

// Makes destination an exact copy of source's content at source's size; destination keeps
// its own tile size and format. Every tile is marked new afterwards.
void copyCanvasContent(const TiledCanvas& source, TiledCanvas& destination);

// One record per tile position of the canvas grid, rows outer: key, whether a tile exists,
// and a copy of its bytes when it does. Tiles outside the grid are not recorded.
std::vector<TileRecord> snapshotTiles(const TiledCanvas& canvas);

// Puts saved tiles back, in order: a record of an absent tile removes the tile there, any
// other is written into the tile at its key (created when missing). A record whose byte count
// no longer matches its tile leaves that tile as it is. Each written tile is logged.
void restoreTileSnapshots(TiledCanvas& canvas, const std::vector<TileRecord>& records);

} // namespace vesk
