#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class Tile;

// One piece of a file being saved: bytes as they are, or a tile to encode on the save
// thread. A tile segment either owns the tile's save hand-off (the tile is Pending until the
// save thread reads it) or, when another live snapshot owns that already, carries a copy of
// the pixels taken while the snapshot was built.
struct WipSegment {
    std::vector<uint8_t> blob;
    std::shared_ptr<Tile> tile;
    std::vector<uint8_t> copy;
    bool isMask = false;
    bool ownsHandOff = false;
};

// A document's file content as of the moment it was built: the small fields serialised, the
// tiles referenced copy-on-write. Built and destroyed on the main thread; in between, one
// save thread reads it (DocumentIO::writeSegments). While any snapshot lives, writers copy a
// pending tile aside before changing it and the tile pager pages nothing out.
class WipSnapshot {
public:
    explicit WipSnapshot(std::string path);
    ~WipSnapshot();
    WipSnapshot(const WipSnapshot&) = delete;
    WipSnapshot& operator=(const WipSnapshot&) = delete;

    const std::string& path() const { return path_; }
    bool holdsTileSnapshots() const { return holdsTiles_; }
    const std::vector<WipSegment>& segments() const { return segments_; }
    std::vector<uint8_t>& buffer() { return buffer_; }

    // Moves the bytes written so far into a blob segment.
    void flushBlob();
    // Main thread: references the tile and starts its hand-off.
    void addTile(const std::shared_ptr<Tile>& tile, bool isMask);

private:
    std::string path_;
    bool holdsTiles_ = false;
    std::vector<WipSegment> segments_;
    std::vector<uint8_t> buffer_;
};

} // namespace vesk
