/*
 * Defines the tile interface's virtual destructor out of line, in one place.
 */
#include "ui/library/library_tile.h"

namespace vesk {

LibraryTile::~LibraryTile() = default;

} // namespace vesk
