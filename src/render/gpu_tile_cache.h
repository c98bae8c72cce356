#pragma once

#include "core/colour.h"
#include "document/tiles/tile.h"
#include "document/tiles/tile_key.h"

#include <QOpenGLFunctions_4_5_Core>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk {

class TiledCanvas;

// Slots of canvases that are not a layer's pixels (a layer's pixels use its stack index).
inline constexpr int kMaskSlotBit = 0x8000;
inline constexpr int kQuickMaskSlot = 0x4000;
inline constexpr int kStrokeBufferSlot = 0x2000;

// slot in bits 63..48, the tile column's low 24 bits in 47..24, the row's in 23..0. Columns
// and rows that agree in their low 24 bits share a key.
constexpr uint64_t tileCacheKey(int slot, int32_t tx, int32_t ty) {
    return (uint64_t(uint16_t(slot)) << 48) | (uint64_t(uint32_t(tx) & 0xFFFFFFu) << 24) |
           uint64_t(uint32_t(ty) & 0xFFFFFFu);
}
constexpr int tileCacheSlotOf(uint64_t key) {
    return int(key >> 48);
}

struct TileTextureEntry {
    GLuint texture = 0;
    int32_t tx = 0;
    int32_t ty = 0;
    int64_t serial = 0;
    int64_t revision = 0;
    uint64_t lastUsedFrame = 0;
    uint32_t bytes = 0;
};

// The GPU copies of tiles one renderer draws: one texture of the tile's size and format per
// (slot, column, row), uploaded again only when the tile's serial or revision moved on, and
// trimmed to 90 % of a byte budget from the least recently used end.
//
// GUI thread, with the renderer's context current for every call that touches textures.
class GpuTileCache {
public:
    static constexpr uint64_t kDefaultBudget = 2147483648ull; // 2 GiB

    void setFunctions(QOpenGLFunctions_4_5_Core* gl) { gl_ = gl; }

    // The slot of the canvas whose tiles are synced or drawn next; callers restore it.
    int currentSlot() const { return currentSlot_; }
    void setCurrentSlot(int slot) { currentSlot_ = slot; }

    // 1 linear, 0 nearest: the filter of new textures. setSampling also refilters every
    // cached texture.
    int samplingMode() const { return samplingMode_; }
    void setSampling(int mode);

    // The entry of the tile under the current slot, made and uploaded on a miss.
    TileTextureEntry& ensure(const std::shared_ptr<Tile>& tile);
    // True only when an entry exists and its serial or revision differ from the tile's.
    bool isStale(const TileTextureEntry& entry, const Tile& tile) const {
        return entry.serial != tile.serial() || entry.revision != tile.revision();
    }
    // Replaces the entry's pixels with the tile's (ensure first); the caller clears dirty.
    void upload(const std::shared_ptr<Tile>& tile);
    // ensure, and when stale upload and clear the tile's dirty flag. True when it uploaded.
    bool sync(const std::shared_ptr<Tile>& tile, TileTextureEntry** entryOut = nullptr);

    TileTextureEntry* find(uint64_t key);
    const TileTextureEntry* find(uint64_t key) const;
    void touch(TileTextureEntry& entry) { entry.lastUsedFrame = frame_; }

    // Deletes entries not used this frame or the previous one, oldest first, while more than
    // 90 % of the budget is held; runs only when the budget is exceeded. pinned(key) keeps
    // an entry (a pending read-back).
    void trim(const std::function<bool(uint64_t)>& pinned);
    // Deletes every entry of a slot (its low 16 bits), or the listed tiles of a slot.
    void removeSlot(int slot);
    void removeTiles(int slot, const std::vector<TileKey>& keys);
    void clear();

    uint64_t frame() const { return frame_; }
    void advanceFrame() { ++frame_; }
    uint64_t bytesHeld() const { return bytesHeld_; }
    uint64_t budget() const { return budget_; }
    void setBudget(uint64_t bytes) { budget_ = bytes; }
    size_t size() const { return entries_.size(); }
    // Whole-tile uploads (new textures and refreshes) since construction, for tests and
    // diagnostics.
    uint64_t uploadCount() const { return uploads_; }

    // One pixel of the canvas as held by the current slot's cached texture, without syncing;
    // transparent outside the canvas, where there is no tile or no entry.
    Colour samplePixel(const TiledCanvas& canvas, int x, int y);

private:
    void removeEntry(std::unordered_map<uint64_t, TileTextureEntry>::iterator it);
    void applySampling();
    static const uint8_t* residentBytes(const std::shared_ptr<Tile>& tile);

    QOpenGLFunctions_4_5_Core* gl_ = nullptr;
    std::unordered_map<uint64_t, TileTextureEntry> entries_;
    int currentSlot_ = 0;
    int samplingMode_ = 1;
    uint64_t frame_ = 1;
    uint64_t bytesHeld_ = 0;
    uint64_t budget_ = kDefaultBudget;
    uint64_t uploads_ = 0;
};

} // namespace vesk
