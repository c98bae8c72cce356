/*
 * Moves tile pixels between three states, resident, packed in memory and paged to disk, and keeps
 * the byte totals that decide when to move them. A budget pass picks old tiles, packs them in
 * batches and, if the total is still too high, writes packed copies to the page file; paging in
 * undoes both steps in one call. One non-recursive mutex guards the totals, the registry and the
 * file, so the functions ending in Locked expect the caller to hold it and must not call the
 * public ones. A change of state settles the tile's storage and the totals first and stores
 * residency_ last, so a reader that sees the new state finds its data ready.
 */
#include "document/tiles/tile_pager.h"

#include "core/parallel_for.h"
#include "document/private_temp_folder.h"
#include "document/tiles/tile.h"
#include "document/tiles/tile_buffer_pool.h"
#include "document/tiles/tile_pack.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <new>

namespace vesk {

namespace {

// Stops at 0 where plain unsigned subtraction would wrap: 5 minus 8 gives 0, not a number near
// 2^64 that would leave the pager over budget from then on.
uint64_t minusSaturating(uint64_t a, uint64_t b) {
    return a > b ? a - b : 0;
}

// Below this many bytes in one batch, packing is not worth starting threads for.
constexpr int64_t kParallelPackBytes = 256 * 1024;

} // namespace

// Closes and deletes the page file when the process exits. The pager itself is never
// destroyed, so tiles that die later (in other static objects) still unregister safely.
struct TilePagerExit {
    ~TilePagerExit() {
        TilePager& p = TilePager::instance();
        std::lock_guard<std::mutex> lock(p.mutex_);
        // Closing the file and setting shutDown_ under one lock leaves no gap in which another
        // thread's page-out could create the file again.
        p.closePageFileLocked();
        p.shutDown_ = true;
    }
};

// The exit hook's destructor calls this function again during process exit. That works because the
// static is a plain pointer to an object that is not deleted.
TilePager& TilePager::instance() {
    static TilePager* pager = new TilePager;
    static TilePagerExit exitHook;
    return *pager;
}

TilePagerConfig TilePagerConfig::fromSettingValues(int64_t ramBudgetMB, bool scratchEnabled,
                                                   int64_t scratchMaxGB, const QString& scratchDirectory,
                                                   bool pagingEnabled) {
    TilePagerConfig c;
    // The shifts turn MiB and GiB into bytes. A budget of 0, a negative one or 16 ends up at the
    // 64 MiB floor, while 4096 gives 4 GiB. A page-file limit of 0 or less becomes 0, which
    // refuses every copy that needs a slot.
    const uint64_t budget = ramBudgetMB > 0 ? uint64_t(ramBudgetMB) << 20 : 0;
    c.budgetBytes = std::max(budget, TilePager::kMinBudgetBytes);
    c.pageFileEnabled = scratchEnabled;
    c.pageFileMaxBytes = scratchMaxGB > 0 ? uint64_t(scratchMaxGB) << 30 : 0;
    c.folder = scratchDirectory;
    c.enabled = pagingEnabled;
    return c;
}

// Each setter takes the lock itself, so this must run without it, and a pass on another thread
// could see some new values beside old ones. Enabling comes last, so paging that was off does not
// start with the previous limits.
void TilePager::configure(const TilePagerConfig& config) {
    setBudgetBytes(config.budgetBytes);
    setPageFileEnabled(config.pageFileEnabled);
    setPageFileMaxBytes(config.pageFileMaxBytes);
    setFolder(config.folder);
    setEnabled(config.enabled);
}

void TilePager::setEnabled(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = on;
}

// Turning this off stops budget passes from writing more tiles. Tiles already in the page file
// stay there and can still be read back.
void TilePager::setPageFileEnabled(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    pageFileEnabled_ = on;
}

// Nothing is packed here; a lower budget takes effect at the next enforceBudget call.
void TilePager::setBudgetBytes(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    budgetBytes_ = bytes;
}

void TilePager::setPageFileMaxBytes(uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pageFileMaxBytes_ = bytes;
}

void TilePager::setFolder(const QString& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (folder == folder_)
        return;
    // Tiles paged as all zero own no slot, so the file may be closed while some of them are still
    // in the Paged state: pageInLocked does not read the file for them.
    folder_ = folder;
    // Only registered tiles hold slots, and their slots are what pageFileBytes_ counts.
    if (pageFileBytes_ == 0)
        closePageFileLocked();
}

// Because a budget pass holds the same lock, this returns only after a running pass has ended. It
// is a plain flag, not a count: one call with false resumes passes however often true was set.
// Paging in goes on while paused.
void TilePager::setPaused(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
}

// This getter and those below lock for a single value, so two calls in a row may describe
// different moments.
bool TilePager::enabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return enabled_;
}

bool TilePager::paused() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return paused_;
}

uint64_t TilePager::budgetBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return budgetBytes_;
}

uint64_t TilePager::residentBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return residentBytes_;
}

uint64_t TilePager::packedBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return packedBytes_;
}

uint64_t TilePager::pageFileBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pageFileBytes_;
}

size_t TilePager::registeredCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return registry_.size();
}

uint64_t TilePager::cursor() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cursor_;
}

bool TilePager::overBudget() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return overBudgetLocked();
}

bool TilePager::pageFileIsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pageFile_.isOpen();
}

QString TilePager::pageFilePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pageFile_.isOpen())
        return pageFile_.fileName();
    const QString dir = pageFileFolderLocked();
    if (dir.isEmpty())
        return QString();
    // Must stay the same pattern as in openPageFileLocked, or the reported path would differ from
    // the file created. The process id keeps two running programs that share a folder apart.
    return QStringLiteral("%1/vesk_tiles_%2.scratch").arg(dir).arg(QCoreApplication::applicationPid());
}

uint64_t TilePager::damagedReads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return damagedReads_;
}

// With 5 damaged reads of which 3 were reported, this returns 2 and a second call returns 0. The
// running total in damagedReads_ is left alone.
uint64_t TilePager::takeNewDamage() {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t fresh = damagedReads_ - damageReported_;
    damageReported_ = damagedReads_;
    return fresh;
}

bool TilePager::overBudgetLocked() const {
    // Bytes in the page file do not count, and a total exactly equal to the budget is still within
    // it.
    return residentBytes_ + packedBytes_ > budgetBytes_;
}

// Counts the tile under whatever state it is in now. A second call for the same tile returns
// early, since it would otherwise be counted and listed twice. The registry keeps a bare pointer,
// so a tile must be unregistered before it is destroyed.
void TilePager::registerTile(Tile& tile) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (tile.pageable_)
        return;
    tile.pageable_ = true;
    tile.pagerIndex_ = uint32_t(registry_.size());
    registry_.push_back(&tile);
    switch (TileResidency(tile.residency_.load(std::memory_order_relaxed))) {
    case TileResidency::Resident:
        residentBytes_ += uint64_t(tile.byteSize_);
        break;
    case TileResidency::Packed:
        packedBytes_ += uint64_t(tile.packed_.size());
        break;
    case TileResidency::Paged:
        pageFileBytes_ += tile.pageSlotSize_;
        break;
    }
}

void TilePager::unregisterTile(Tile& tile) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checking the index and the pointer stored there makes the call harmless for a tile that is
    // not listed.
    if (!tile.pageable_ || tile.pagerIndex_ >= registry_.size() || registry_[tile.pagerIndex_] != &tile)
        return;
    switch (TileResidency(tile.residency_.load(std::memory_order_relaxed))) {
    case TileResidency::Resident:
        residentBytes_ = minusSaturating(residentBytes_, uint64_t(tile.byteSize_));
        break;
    case TileResidency::Packed:
        packedBytes_ = minusSaturating(packedBytes_, uint64_t(tile.packed_.size()));
        break;
    case TileResidency::Paged:
        releaseSlotLocked(tile.pageOffset_, tile.pageSlotSize_);
        pageFileBytes_ = minusSaturating(pageFileBytes_, tile.pageSlotSize_);
        break;
    }
    // Removes in constant time by moving the last entry into the gap: from A B C D, removing B
    // gives A D C, and D's pagerIndex_ becomes 1. If the tile is itself the last one, the moves
    // change nothing before the pop.
    Tile* last = registry_.back();
    registry_[tile.pagerIndex_] = last;
    last->pagerIndex_ = tile.pagerIndex_;
    registry_.pop_back();
    tile.pageable_ = false;
}

bool TilePager::pageIn(Tile& tile) {
    std::lock_guard<std::mutex> lock(mutex_);
    return pageInLocked(tile);
}

void TilePager::noteDamageLocked(const Tile& tile, const char* why) {
    ++damagedReads_;
    qWarning().noquote() << QStringLiteral(
                                "[TilePager] tile (%1, %2): %3; its pixels are lost and it reads as "
                                "transparent")
                                .arg(tile.tx_)
                                .arg(tile.ty_)
                                .arg(QString::fromLatin1(why));
}

// A paged tile is first read back into packed_ and then takes the same path as a packed one. The
// state is tested under the lock because another thread may have brought the tile back while this
// one waited. False comes only from the call that finds the damage; later calls see a resident
// tile and return true.
bool TilePager::pageInLocked(Tile& tile) {
    uint8_t r = tile.residency_.load(std::memory_order_acquire);
    if (r == uint8_t(TileResidency::Resident))
        return true;
    bool ok = true;
    // An all-zero tile is stored as no bytes at all, so this flag is what tells an expected empty
    // copy from a lost one.
    const bool allZero = tile.allZero_.load(std::memory_order_relaxed);
    if (r == uint8_t(TileResidency::Paged)) {
        tile.packed_.clear();
        if (!allZero) {
            bool read = false;
            if (pageFile_.isOpen() && tile.pageDataSize_ != 0 && pageFile_.seek(qint64(tile.pageOffset_))) {
                tile.packed_.resize(qsizetype(tile.pageDataSize_));
                // The length asked for is the packed size, not the rounded slot size, and a short
                // read counts as a failure.
                read = pageFile_.read(tile.packed_.data(), tile.pageDataSize_) == qint64(tile.pageDataSize_);
            }
            if (!read) {
                tile.packed_.clear();
                ok = false;
                noteDamageLocked(tile, "its page-file slot could not be read back");
            }
        }
        // The slot is given back whether or not the read worked, so a tile paged in has no disk
        // copy left and must be packed and written again to leave memory.
        releaseSlotLocked(tile.pageOffset_, tile.pageSlotSize_);
        pageFileBytes_ = minusSaturating(pageFileBytes_, tile.pageSlotSize_);
        tile.pageOffset_ = 0;
        tile.pageSlotSize_ = 0;
        tile.pageDataSize_ = 0;
        // Added only so that the subtraction below, shared with tiles that were already packed,
        // balances.
        packedBytes_ += uint64_t(tile.packed_.size());
        r = uint8_t(TileResidency::Packed);
    }
    packedBytes_ = minusSaturating(packedBytes_, uint64_t(tile.packed_.size()));
    const size_t expected = size_t(std::max<int64_t>(tile.byteSize_, 0));
    if (!tile.packed_.isEmpty()) {
        tile.pixels_ = tilebuffers::take(expected); // every byte is unpacked into or zeroed
        if (!tilepack::unpack(tile.packed_, tile.pixels_, expected)) {
            // A tile whose slot could not be read has been counted already; testing ok keeps one
            // page-in from counting as two damages.
            if (ok)
                noteDamageLocked(tile, "its packed pixels did not unpack");
            ok = false;
        }
    } else {
        // All zero (or lost): the tile reads the shared empty bytes until it is written.
        PixelBytes().swap(tile.pixels_);
        if (!allZero && ok) {
            ok = false;
            noteDamageLocked(tile, "its packed copy is missing");
        }
    }
    QByteArray().swap(tile.packed_);
    // The full byteSize_ is added even when an all-zero tile holds no buffer, because
    // commitPackLocked later takes off the same amount. This may push the total over budget, which
    // is left to the next pass.
    residentBytes_ += uint64_t(tile.byteSize_);
    // Stored before residency_, so a thread that sees the tile become resident can also see that
    // it is damaged.
    if (!ok)
        tile.damaged_.store(true, std::memory_order_release);
    tile.residency_.store(uint8_t(TileResidency::Resident), std::memory_order_seq_cst);
    return ok;
}

// Neither reads the disk nor unpacks, so a damaged copy goes unnoticed and uncounted here. On a
// tile that is already resident nothing happens and `replacement` is not used.
void TilePager::dropStoredCopy(Tile& tile, PixelBytes* replacement) {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint8_t r = tile.residency_.load(std::memory_order_acquire);
    if (r == uint8_t(TileResidency::Resident))
        return;
    if (r == uint8_t(TileResidency::Paged)) {
        releaseSlotLocked(tile.pageOffset_, tile.pageSlotSize_);
        pageFileBytes_ = minusSaturating(pageFileBytes_, tile.pageSlotSize_);
        tile.pageOffset_ = 0;
        tile.pageSlotSize_ = 0;
        tile.pageDataSize_ = 0;
    } else {
        packedBytes_ = minusSaturating(packedBytes_, uint64_t(tile.packed_.size()));
    }
    QByteArray().swap(tile.packed_);
    // A replacement of the wrong size is left untouched, and the tile gets zero bytes instead.
    if (replacement && int64_t(replacement->size()) == tile.byteSize_)
        tile.pixels_ = std::move(*replacement);
    else
        tile.pixels_ = tilebuffers::takeZeroed(size_t(std::max<int64_t>(tile.byteSize_, 0)));
    residentBytes_ += uint64_t(tile.byteSize_);
    tile.residency_.store(uint8_t(TileResidency::Resident), std::memory_order_seq_cst);
}

// Looks at `window` entries from cursor_ on, wrapping at the end, and returns up to maxTiles of
// them, least recently used first. The window must not exceed the registry size, or a tile could
// be listed twice. Tiles last used at `now` are left out: with uses 7, 3 and 9, now 9 and maxTiles
// 1, the result is the tile with 3.
std::vector<Tile*> TilePager::candidatesLocked(uint8_t residency, uint32_t now, size_t window,
                                               int maxTiles) const {
    std::vector<Tile*> out;
    const size_t count = registry_.size();
    if (count == 0)
        return out;
    out.reserve(window);
    for (size_t i = 0; i < window; ++i) {
        Tile* t = registry_[(cursor_ + i) % count];
        if (t->residency_.load(std::memory_order_relaxed) != residency ||
            !(t->lastUse_.load(std::memory_order_relaxed) < now))
            continue;
        // A pinned tile is being read on another thread; it stays as it is.
        if (residency == uint8_t(TileResidency::Resident) && t->pins_.load(std::memory_order_relaxed) != 0)
            continue;
        out.push_back(t);
    }
    // Only the part that is returned gets sorted, and a negative maxTiles counts as 0.
    const size_t first = std::min(out.size(), size_t(std::max(maxTiles, 0)));
    auto older = [](const Tile* a, const Tile* b) {
        return a->lastUse_.load(std::memory_order_relaxed) < b->lastUse_.load(std::memory_order_relaxed);
    };
    std::partial_sort(out.begin(), out.begin() + std::ptrdiff_t(first), out.end(), older);
    out.resize(first);
    return out;
}

// Turns a resident tile into a packed one. An all-zero tile keeps no packed bytes, so it adds
// nothing to packedBytes_.
void TilePager::commitPackLocked(Tile& tile, QByteArray&& packed, bool allZero) {
    tile.allZero_.store(allZero, std::memory_order_relaxed);
    tile.packed_ = allZero ? QByteArray() : std::move(packed);
    residentBytes_ = minusSaturating(residentBytes_, uint64_t(tile.byteSize_));
    packedBytes_ += uint64_t(tile.packed_.size());
    tilebuffers::give(std::move(tile.pixels_));
    // Leaves the tile without a buffer, whatever state the handover above left the vector in.
    PixelBytes().swap(tile.pixels_);
    tile.residency_.store(uint8_t(TileResidency::Packed), std::memory_order_seq_cst);
}

// Returns how many tiles were really packed, which is fewer than the batch when some are pinned
// and 0 when memory runs out.
int TilePager::packBatchLocked(const std::vector<Tile*>& batch) {
    // Claim each tile, then look for pins: a reader that pinned first is seen here, and one
    // that pins later sees the claim and waits on the lock (see TileReadPin).
    std::vector<Tile*> claimed;
    claimed.reserve(batch.size());
    int64_t bytes = 0;
    for (Tile* t : batch) {
        // The claim store and the pin load touch different variables, so both need sequentially
        // consistent order; with weaker order the pager and a reader could each miss the other's
        // mark. The pin test in candidatesLocked is just an early filter, and this one decides.
        t->pagerClaim_.store(true, std::memory_order_seq_cst);
        if (t->pins_.load(std::memory_order_seq_cst) != 0) {
            t->pagerClaim_.store(false, std::memory_order_seq_cst);
            continue;
        }
        claimed.push_back(t);
        bytes += t->byteSize_;
    }
    std::vector<QByteArray> packed(claimed.size());
    // Each worker writes only its own element. A vector of bool would pack neighbouring flags into
    // shared bytes, and parallel writes to them would race.
    std::vector<char> zero(claimed.size(), 0);
    const int threads = bytes >= kParallelPackBytes ? 0 : 1;
    // No tile is changed until the whole batch is packed, so running out of memory leaves only the
    // claims to take back.
    try {
        parallel::forEachIndex(int64_t(claimed.size()), threads, 1, [&](int64_t i) {
            const Tile& t = *claimed[size_t(i)];
            if (tileBytesAllZero(t.pixels_.data(), t.pixels_.size()))
                zero[size_t(i)] = 1;
            else
                packed[size_t(i)] = tilepack::pack(t.pixels_.data(), t.pixels_.size());
        });
    } catch (const std::bad_alloc&) {
        // No memory for the packed copies: leave these tiles resident and try on a later pass.
        for (Tile* t : claimed)
            t->pagerClaim_.store(false, std::memory_order_seq_cst);
        return 0;
    }
    // Committing is done one tile at a time because it changes the shared totals. The claim is
    // dropped after the state has become Packed, so a reader that finds it gone sees that the tile
    // must be paged in.
    for (size_t i = 0; i < claimed.size(); ++i) {
        commitPackLocked(*claimed[i], std::move(packed[i]), zero[i] != 0);
        claimed[i]->pagerClaim_.store(false, std::memory_order_seq_cst);
    }
    return int(claimed.size());
}

// Packs whatever the budget, enabled and paused settings say. False also when the tile is pinned
// or memory ran out.
bool TilePager::compressTile(Tile& tile) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tile.pageable_ || tile.residency_.load() != uint8_t(TileResidency::Resident))
        return false;
    return packBatchLocked({&tile}) == 1;
}

void TilePager::enforceBudget(int maxTiles) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled_ || paused_ || !overBudgetLocked())
        return;
    const uint32_t now = tileUseClock.load(std::memory_order_relaxed);
    const size_t count = registry_.size();
    const size_t window = std::min(count, kWindow);

    std::vector<Tile*> first = candidatesLocked(uint8_t(TileResidency::Resident), now, window, maxTiles);
    // Moves on even if nothing gets packed, so that later passes reach the other tiles: with 5000
    // tiles the cursor goes 0, 2048, 4096, then 6144 % 5000 = 1144. The second stage starts its
    // scan from this moved position.
    if (count != 0)
        cursor_ = (cursor_ + window) % count;

    // Tiles are packed in batches that a one-by-one walk would certainly pack too: the
    // excess over the budget shrinks by at most each tile's raw size, so every tile taken
    // while that estimate is still positive would find the pager over budget.
    int packedCount = 0;
    // Advances past each tile tried, packed or not, so pinned tiles or a failed batch cannot keep
    // the loop going.
    size_t next = 0;
    while (overBudgetLocked() && packedCount < maxTiles && next < first.size()) {
        // For example, 150 KB over with 64 KB tiles: the estimate goes 150, 86, 22, 0 and three
        // tiles form the batch. If each packs to 16 KB, the real saving is 144 KB, and the loop
        // builds another batch for the remaining 6 KB.
        uint64_t excess = residentBytes_ + packedBytes_ - budgetBytes_;
        std::vector<Tile*> batch;
        while (next < first.size() && packedCount + int(batch.size()) < maxTiles && excess > 0) {
            Tile* t = first[next++];
            batch.push_back(t);
            excess = minusSaturating(excess, uint64_t(t->byteSize_));
        }
        packedCount += packBatchLocked(batch);
    }

    if (!pageFileEnabled_ || !overBudgetLocked())
        return;
    const std::vector<Tile*> second = candidatesLocked(uint8_t(TileResidency::Packed), now, window, maxTiles);
    int written = 0;
    for (Tile* t : second) {
        if (!overBudgetLocked() || written >= maxTiles)
            break;
        // A refusal ends the stage, since a file that cannot be opened would refuse the next tile
        // too. The tile stays packed for a later pass. All-zero tiles count toward maxTiles
        // although moving them frees nothing.
        if (!writeToPageFileLocked(*t))
            break;
        ++written;
    }
}

// Unlike the budget pass, this does not ask whether the page file is enabled; the size limit still
// applies.
bool TilePager::writeToPageFile(Tile& tile) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tile.pageable_ || tile.residency_.load() != uint8_t(TileResidency::Packed))
        return false;
    return writeToPageFileLocked(tile);
}

bool TilePager::writeToPageFileLocked(Tile& tile) {
    // An all-zero tile becomes Paged without a slot, so this succeeds even when the file is full
    // or cannot be created.
    if (tile.packed_.isEmpty()) {
        tile.pageOffset_ = 0;
        tile.pageSlotSize_ = 0;
        tile.pageDataSize_ = 0;
        tile.residency_.store(uint8_t(TileResidency::Paged), std::memory_order_seq_cst);
        return true;
    }
    const uint64_t length = uint64_t(tile.packed_.size());
    // Rounds up to whole 16384-byte steps: 20000 becomes 32768, and 16384 stays as it is. Few
    // distinct sizes make it likely that a freed slot fits a later tile exactly.
    const uint64_t slot64 = (length + kSlotGranularity - 1) / kSlotGranularity * kSlotGranularity;
    // The tile keeps its slot size in 32 bits. The packed length is no larger than the slot, so
    // its cast below fits as well.
    if (slot64 > UINT32_MAX)
        return false;
    const uint32_t slot = uint32_t(slot64);
    // The limit is tested first, so a write it refuses does not create the file.
    if (pageFileBytes_ + slot > pageFileMaxBytes_ || !openPageFileLocked())
        return false;
    uint64_t offset;
    // A freed slot is reused only for the very same rounded size, the latest freed first;
    // otherwise the file grows at its end.
    auto it = freeSlots_.find(slot);
    if (it != freeSlots_.end() && !it->second.empty()) {
        offset = it->second.back();
        it->second.pop_back();
    } else {
        offset = pageFileEnd_;
        pageFileEnd_ += slot;
    }
    // The file is unbuffered, so a full disk shows in the result of write() here, while packed_
    // still holds the data. On failure the slot goes to the free list and the tile remains packed.
    if (!pageFile_.seek(qint64(offset)) || pageFile_.write(tile.packed_) != qint64(length)) {
        releaseSlotLocked(offset, slot);
        return false;
    }
    packedBytes_ = minusSaturating(packedBytes_, length);
    pageFileBytes_ += slot;
    tile.pageOffset_ = offset;
    tile.pageSlotSize_ = slot;
    tile.pageDataSize_ = uint32_t(length);
    QByteArray().swap(tile.packed_);
    tile.residency_.store(uint8_t(TileResidency::Paged), std::memory_order_seq_cst);
    return true;
}

void TilePager::releaseSlotLocked(uint64_t offset, uint32_t slotSize) {
    // Size 0 marks a tile without a slot. The offset cannot serve as that mark, because 0 is also
    // where the first slot starts.
    if (slotSize != 0)
        freeSlots_[slotSize].push_back(offset);
}

QString TilePager::pageFileFolderLocked() const {
    return folder_.isEmpty() ? privateTempFolder() : folder_;
}

// Called for the first write that needs a slot, and does nothing while the file is open.
bool TilePager::openPageFileLocked() {
    if (pageFile_.isOpen())
        return true;
    if (shutDown_)
        return false;
    const QString dir = pageFileFolderLocked();
    if (dir.isEmpty()) {
        qWarning() << "[TilePager] no private temporary folder for the page file";
        return false;
    }
    const QString path =
        QStringLiteral("%1/vesk_tiles_%2.scratch").arg(dir).arg(QCoreApplication::applicationPid());
    pageFile_.setFileName(path);
    // Created new, never opened through an existing file or link, readable by this user
    // only. A file of this name belongs to a finished process with our id (or to someone
    // else's trap); its name is removed, never its target, and creation is tried once more.
    const QIODevice::OpenMode mode = QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    bool opened = pageFile_.open(mode, owner);
    // The link test is needed besides exists(), which follows links and reports false for one
    // whose target is missing.
    if (!opened && (QFileInfo(path).isSymLink() || QFileInfo::exists(path))) {
        QFile::remove(path);
        opened = pageFile_.open(mode, owner);
    }
    if (!opened) {
        qWarning().noquote() << QStringLiteral("[TilePager] could not create the page file %1: %2")
                                    .arg(path, pageFile_.errorString());
        return false;
    }
    // The new file is empty, so slots are handed out from offset 0 and no old free offset may
    // survive.
    pageFileEnd_ = 0;
    freeSlots_.clear();
    return true;
}

// Makes every slot offset still held by a tile meaningless, so outside process exit it may be
// called only when no tile holds a slot. The file is closed before it is removed because Windows
// does not normally delete an open file.
void TilePager::closePageFileLocked() {
    if (!pageFile_.isOpen())
        return;
    const QString path = pageFile_.fileName();
    pageFile_.close();
    QFile::remove(path);
    pageFileEnd_ = 0;
    freeSlots_.clear();
}

} // namespace vesk
