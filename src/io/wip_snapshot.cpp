#include "io/wip_snapshot.h"

#include "document/tiles/tile.h"
#include "document/tiles/tile_save_snapshots.h"

#include <mutex>
#include <unordered_set>

namespace vesk {

namespace {

constexpr size_t kBlobReserve = 64 * 1024;

// Tiles whose hand-off some live snapshot owns. A tile carries one save state, so a second
// snapshot of the same tile (a synchronous save while a queued one still writes) must not
// reset it under the first: it copies the pixels instead. Main thread; the lock only guards
// against a release racing a build from a test thread.
std::mutex heldMutex;
std::unordered_set<const Tile*>& heldTiles() {
    static std::unordered_set<const Tile*> held;
    return held;
}

} // namespace

WipSnapshot::WipSnapshot(std::string path) : path_(std::move(path)) {
    enterSaveSnapshotMode();
    holdsTiles_ = true;
    buffer_.reserve(kBlobReserve);
}

WipSnapshot::~WipSnapshot() {
    if (!holdsTiles_)
        return;
    {
        std::lock_guard lock(heldMutex);
        for (WipSegment& s : segments_) {
            if (s.tile && s.ownsHandOff) {
                s.tile->leaveSaveSnapshot();
                heldTiles().erase(s.tile.get());
            }
        }
    }
    segments_.clear();
    leaveSaveSnapshotMode();
}

void WipSnapshot::flushBlob() {
    if (buffer_.empty())
        return;
    WipSegment s;
    s.blob = std::move(buffer_);
    segments_.push_back(std::move(s));
    buffer_ = {};
    buffer_.reserve(kBlobReserve);
}

void WipSnapshot::addTile(const std::shared_ptr<Tile>& tile, bool isMask) {
    flushBlob();
    WipSegment s;
    s.tile = tile;
    s.isMask = isMask;
    bool owned = false;
    {
        std::lock_guard lock(heldMutex);
        owned = heldTiles().insert(tile.get()).second;
    }
    if (owned) {
        tile->enterSaveSnapshot();
        s.ownsHandOff = true;
    } else {
        // The main thread is the only writer, so the live pixels are the state to save now.
        const uint8_t* p = tile->pixelsForRead();
        s.copy.assign(p, p + tile->byteSize());
    }
    segments_.push_back(std::move(s));
}

} // namespace vesk
