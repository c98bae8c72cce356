#pragma once

#include "document/tiles/tile_key.h"

#include <cstdint>
#include <vector>

namespace vesk {

// The append-only list of keys of tiles that a canvas created or wrote, read by consumers
// (the GPU tile cache) from absolute cursors of their own. Owned by its canvas through a
// shared pointer; tiles hold it weakly, so a tile that outlives its canvas (in history or a
// save snapshot) appends to nothing. Main thread only.
class TileChangeLog {
public:
    // At this length the older half is dropped (8-byte keys: 0x80008 bytes).
    static constexpr size_t kTrimThreshold = 65537;

    // Appends a key and trims.
    void append(TileKey key);
    // Drops the oldest size / 2 entries once the log holds kTrimThreshold or more.
    void trim();
    // Empties the log; the base stays, so absolute indices keep growing.
    void reset() { keys_.clear(); }

    int64_t base() const { return base_; }
    int64_t end() const { return base_ + static_cast<int64_t>(keys_.size()); }
    size_t size() const { return keys_.size(); }
    // Entry at absolute index i; base() <= i < end().
    TileKey at(int64_t absoluteIndex) const { return keys_[static_cast<size_t>(absoluteIndex - base_)]; }

private:
    std::vector<TileKey> keys_;
    int64_t base_ = 0;
};

} // namespace vesk
