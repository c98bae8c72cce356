#pragma once

#include <QString>

namespace vesk {

// What a library grid asks of any tile it holds, whatever its kind (a swatch, a brush preset):
// the key of the item it shows, so drop targets and lookups work on mixed grids.
class LibraryTile {
public:
    virtual ~LibraryTile();
    virtual QString key() const = 0;
};

} // namespace vesk
