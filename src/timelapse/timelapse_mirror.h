#pragma once

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile_key.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk {

// What one mirror update did, for the caller's log and for tests.
struct CloneStats {
    int64_t tilesCopied = 0;
    int64_t bytesCopied = 0;
    int64_t tilesCreated = 0;
    int64_t tilesPagedIn = 0; // live tiles that were not resident when read
    int64_t tilesUnchanged = 0;
    int64_t reconciles = 0;
    bool rebuilt = false;
    QString rebuildReason; // "first", "geometry" or "tiles gone"
};

// The live tile as it was when its bytes were last copied: identity and revision.
struct TileStamp {
    int64_t serial = 0;
    int64_t revision = 0;
    bool operator==(const TileStamp&) const = default;
};

using TileStampMap = std::unordered_map<TileKey, TileStamp, TileKeyHash>;

struct MirrorEntry {
    std::weak_ptr<Layer> source;
    LayerPtr layer;
    TileStampMap pixelStamps;
    TileStampMap maskStamps;
};

// A private copy of a document's layer stack with tiles of its own, so that a frame can be
// flattened on the encoder thread while the painter goes on. Updates copy only tiles whose
// serial or revision moved since the last copy. Main thread only; a frame job holds stack by
// its own shared pointer, so clear() never frees what the job reads.
class TimelapseMirror {
public:
    std::shared_ptr<LayerStack> stack;
    std::vector<MirrorEntry> entries;

    void clear();
    bool describes(const LayerStack& live) const;
    bool reconcile(const LayerStack& live, CloneStats& stats);
    bool syncTiles(const LayerStack& live, CloneStats& stats);
    void buildFull(const LayerStack& live, CloneStats& stats);
    // Bytes of a full mirror of live: every pixel and mask tile.
    static uint64_t tileBytes(const LayerStack& live);
    static bool copyTiles(const TiledCanvas& live, TiledCanvas& mirror, TileStampMap& stamps,
                          CloneStats& stats);
    // The update of one capture: sync, reconcile or rebuild as needed.
    void refresh(const LayerStack& live, CloneStats& stats);
};

} // namespace vesk
