/*
 * Turns tile copy-on-write on and pauses the pager for the first of several overlapping snapshots,
 * and undoes both when the last one leaves.
 */
#include "document/tiles/tile_save_snapshots.h"

#include "document/tiles/tile.h"
#include "document/tiles/tile_pager.h"

#include <atomic>

namespace vesk {

namespace {
std::atomic<int> liveSnapshots{0};
}

void enterSaveSnapshotMode() {
    if (liveSnapshots.fetch_add(1) == 0) {
        tileCopyOnWriteActive.store(true, std::memory_order_release);
        TilePager::instance().setPaused(true);
    }
}

void leaveSaveSnapshotMode() {
    int current = liveSnapshots.load();
    // Never below zero: an unmatched leave is ignored.
    while (current > 0 && !liveSnapshots.compare_exchange_weak(current, current - 1)) {
    }
    // current is the count before the decrement: 1 means the last snapshot left, 2 still leaves
    // one, 0 means nothing was subtracted.
    if (current == 1) {
        tileCopyOnWriteActive.store(false, std::memory_order_release);
        TilePager::instance().setPaused(false);
    }
}

int liveSaveSnapshots() {
    return liveSnapshots.load();
}

} // namespace vesk
