/*
 * Each append ends in a trim: at 65537 keys the oldest 32768 go and the base advances by 32768.
 */
#include "document/tiles/tile_change_log.h"

namespace vesk {

void TileChangeLog::append(TileKey key) {
    keys_.push_back(key);
    trim();
}

void TileChangeLog::trim() {
    if (keys_.size() < kTrimThreshold)
        return;
    const size_t drop = keys_.size() / 2;
    keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(drop));
    base_ += static_cast<int64_t>(drop);
}

} // namespace vesk
