#pragma once

#include <QFile>
#include <QString>

#include "core/pixel_bytes.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vesk {

class Tile;

// The pager's configuration as plain values. The main window fills it from the
// "performance/" settings at start-up and whenever they change.
struct TilePagerConfig {
    uint64_t budgetBytes = 4ull << 30;
    bool pageFileEnabled = true;
    uint64_t pageFileMaxBytes = 32ull << 30;
    QString folder; // empty: the program's own folder under the system temporary folder
    bool enabled = false;

    // "performance/tileRamBudgetMB" x 1 MiB (at least 64 MiB), "tileScratchEnabled",
    // "tileScratchMaxGB" x 1 GiB, "historyScratchDirectory", "tilePagingEnabled".
    static TilePagerConfig fromSettingValues(int64_t ramBudgetMB, bool scratchEnabled, int64_t scratchMaxGB,
                                             const QString& scratchDirectory, bool pagingEnabled);
};

// Keeps the pixel memory of every registered tile under a RAM budget: the least recently
// used resident tiles are packed with zlib, and packed tiles go to a page file when packing
// is not enough. Any access gate brings a tile back.
//
// One per process. Threads: every operation takes the pager's lock, so paging in is safe
// from any thread; the budget pass runs on the main thread from the canvas repaint, and
// skips tiles pinned by readers on other threads (TileReadPin). Packing a pass's tiles runs
// in parallel on the parallel-for helper while the lock is held.
class TilePager {
public:
    static constexpr uint64_t kMinBudgetBytes = 64ull << 20;
    static constexpr uint32_t kSlotGranularity = 16384;
    static constexpr size_t kWindow = 2048;

    static TilePager& instance();

    void configure(const TilePagerConfig& config);
    void setEnabled(bool on);
    void setPageFileEnabled(bool on);
    // Taken as given; TilePagerConfig::fromSettingValues applies the 64 MiB floor.
    void setBudgetBytes(uint64_t bytes);
    void setPageFileMaxBytes(uint64_t bytes);
    // A page file that holds no tile is closed and deleted, so the next one is made in the
    // new folder; one that still holds tiles stays in use.
    void setFolder(const QString& folder);
    // Set by the save code while any save snapshot lives; budget passes then do nothing.
    void setPaused(bool paused);

    bool enabled() const;
    bool paused() const;
    uint64_t budgetBytes() const;
    uint64_t residentBytes() const;
    uint64_t packedBytes() const;
    uint64_t pageFileBytes() const;
    size_t registeredCount() const;
    uint64_t cursor() const;
    bool overBudget() const;
    bool pageFileIsOpen() const;
    // The file in use, or the one the next page-out would create.
    QString pageFilePath() const;

    // Stored copies that could not be read back since start-up, and the count since the last
    // call of takeNewDamage (for the main window to tell the user once).
    uint64_t damagedReads() const;
    uint64_t takeNewDamage();

    // Makes a packed or paged tile resident. False when its stored copy could not be read
    // back: the tile then holds transparent pixels and is marked damaged.
    bool pageIn(Tile& tile);
    // One budget pass: packs at most maxTiles tiles, then writes at most maxTiles to disk.
    void enforceBudget(int maxTiles);

    // Registration, through Tile::setPageable and the tile's destruction.
    void registerTile(Tile& tile);
    void unregisterTile(Tile& tile);
    // Forgets a tile's packed or paged copy unread and makes it resident with `replacement`
    // (moved in; byteSize bytes) or zero bytes.
    void dropStoredCopy(Tile& tile, PixelBytes* replacement);

    // The single steps of the two stages, for tests; the budget pass uses them.
    bool compressTile(Tile& tile);
    bool writeToPageFile(Tile& tile);

private:
    TilePager() = default;
    ~TilePager() = default;
    friend struct TilePagerExit;

    // Everything below runs with mutex_ held.
    bool overBudgetLocked() const;
    std::vector<Tile*> candidatesLocked(uint8_t residency, uint32_t now, size_t window, int maxTiles) const;
    int packBatchLocked(const std::vector<Tile*>& batch);
    void commitPackLocked(Tile& tile, QByteArray&& packed, bool allZero);
    bool writeToPageFileLocked(Tile& tile);
    bool pageInLocked(Tile& tile);
    bool openPageFileLocked();
    void releaseSlotLocked(uint64_t offset, uint32_t slotSize);
    QString pageFileFolderLocked() const;
    void closePageFileLocked();
    void noteDamageLocked(const Tile& tile, const char* why);

    mutable std::mutex mutex_;
    bool enabled_ = false;
    bool pageFileEnabled_ = true;
    bool paused_ = false;
    uint64_t budgetBytes_ = 4ull << 30;
    uint64_t pageFileMaxBytes_ = 32ull << 30;
    QString folder_;
    // The registered tiles; each tile's pagerIndex_ is its position.
    std::vector<Tile*> registry_;
    uint64_t cursor_ = 0;
    uint64_t residentBytes_ = 0;
    uint64_t packedBytes_ = 0;
    uint64_t pageFileBytes_ = 0;
    QFile pageFile_;
    uint64_t pageFileEnd_ = 0;
    std::unordered_map<uint32_t, std::vector<uint64_t>> freeSlots_;
    uint64_t damagedReads_ = 0;
    uint64_t damageReported_ = 0;
    bool shutDown_ = false; // process exit: the page file is gone and is not made again
};

} // namespace vesk
