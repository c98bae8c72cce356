#pragma once

#include "core/colour.h"
#include "core/pixel_bytes.h"
#include "document/tiles/tile_key.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vesk {

class TileChangeLog;
class TilePager;

// Stored as a byte; any value other than 1 is treated as 8-bit RGBA.
enum class TileFormat : uint8_t {
    Rgba8 = 0,    // bytes R, G, B, A, straight alpha
    RgbaHalf = 1, // four 16-bit half floats R, G, B, A
};

enum class TileResidency : uint8_t {
    Resident = 0,
    Packed = 1, // zlib-compressed in memory
    Paged = 2,  // in the page file
};

// The tile's side of a background save (see Tile::waitForSaveHandoff).
enum class TileSaveState : uint8_t {
    None = 0,
    Pending = 1,     // in a snapshot; the save thread has not read it yet
    Saving = 2,      // the save thread is reading pixels now
    Saved = 3,       // the save thread is done with pixels
    CopiedAside = 4, // a writer copied the old bytes into asideCopy for the save thread
};

// Advanced once per canvas repaint, just before the pager's budget pass; every tile access
// copies it into the tile's lastUse. Relaxed: a stale value only changes the paging order.
extern std::atomic<uint32_t> tileUseClock;
// True while at least one save snapshot lives; writers consult saveState only then.
extern std::atomic<bool> tileCopyOnWriteActive;

// A square block of size x size pixels of a canvas, shared by pointer between the live
// canvas, history records, save snapshots and the recording mirror.
//
// Threads: a tile belongs to the main thread, with these exceptions.
// - Paging in is safe from any thread (the pager locks). A thread other than the main thread
//   that keeps reading a tile's bytes while the main thread may run the pager's budget pass
//   must hold a TileReadPin, which keeps the pager from packing the tile under it.
// - Parallel jobs started and joined by the main thread may read and write the bytes of tiles
//   the main thread has already passed through the write gate; they record no writes.
// - The save thread reads pixels or asideCopy through readForSave, under the saveState
//   protocol.
class Tile {
public:
    // Transparent: every byte zero. The tile holds no buffer of its own until it is first
    // written; until then reads see the shared empty bytes.
    Tile(int32_t tx, int32_t ty, int32_t size, uint8_t format);
    // Adopts `stored` as the pixels when it holds exactly byteSize bytes; otherwise the tile
    // starts transparent, as above.
    Tile(int32_t tx, int32_t ty, int32_t size, uint8_t format, PixelBytes&& stored);
    ~Tile();
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    static int64_t byteSizeFor(int32_t size, uint8_t format) {
        return int64_t(size) * size * (format == uint8_t(TileFormat::RgbaHalf) ? 8 : 4);
    }

    int32_t tx() const { return tx_; }
    int32_t ty() const { return ty_; }
    TileKey key() const { return {tx_, ty_}; }
    int32_t size() const { return size_; }
    uint8_t format() const { return format_; }
    bool isRgba8() const { return format_ != uint8_t(TileFormat::RgbaHalf); }
    int64_t byteSize() const { return byteSize_; }
    int bytesPerPixel() const { return isRgba8() ? 4 : 8; }

    int64_t revision() const { return revision_; }
    int64_t serial() const { return serial_; }
    bool isDirty() const { return dirty_; }
    bool inChangeLog() const { return inChangeLog_; }
    // The change-log consumer's acknowledgement: the next write appends the key again.
    void clearInChangeLog() { inChangeLog_ = false; }

    bool isPageable() const { return pageable_; }
    TileResidency residency() const { return TileResidency(residency_.load(std::memory_order_acquire)); }
    bool isResident() const { return residency() == TileResidency::Resident; }
    uint32_t lastUse() const { return lastUse_.load(std::memory_order_relaxed); }
    void touch() { lastUse_.store(tileUseClock.load(std::memory_order_relaxed), std::memory_order_relaxed); }
    // False while the tile reads the shared empty bytes (created transparent or cleared and not
    // written since, or an all-zero tile paged back in): such a tile costs no pixel memory.
    bool holdsPixels() const { return !pixels_.empty() || byteSize_ == 0; }
    // Set when the pager packed an all-zero tile (nothing stored).
    bool allZero() const { return allZero_.load(std::memory_order_relaxed); }
    // Set when a stored copy of this tile could not be read back and its pixels came back
    // transparent. Stays set until the pixels are replaced wholesale (adoptData), so that a
    // save can tell the user rather than quietly storing the loss.
    bool isDamaged() const { return damaged_.load(std::memory_order_acquire); }

    TileSaveState saveState() const { return TileSaveState(saveState_.load(std::memory_order_acquire)); }

    // Access gates. Both stamp lastUse and page the tile in; the write gate then settles the
    // save hand-off and gives a tile without a buffer one of its own (zeroed). The pointer
    // stays valid until the tile next leaves residency, which only the main thread's budget
    // pass does, or is cleared. The read gate's bytes of a tile without a buffer are the
    // shared empty bytes, mapped read-only: writing through them faults.
    uint8_t* pixelsForRead();
    uint8_t* pixelsForWrite();
    // The write gate for a writer about to set every byte of the tile, possibly on another
    // thread: a tile without a buffer gets one whose bytes are unspecified, not zeroed, and
    // `fresh` says so; the writer then writes the bytes it does not copy as zero. The fresh
    // buffer's pages are first touched by that writer, not here.
    uint8_t* pixelsForWholeWrite(bool& fresh);
    // Resident bytes without a gate, for code that has already passed one (parallel jobs).
    uint8_t* residentPixels() { return pixels_.empty() ? emptyBytes() : pixels_.data(); }
    const uint8_t* residentPixels() const { return pixels_.empty() ? emptyBytes() : pixels_.data(); }

    // Single-pixel operations; x, y relative to the tile. 8-bit tiles only: half-float
    // tiles read as transparent and are never written here.
    uint32_t pixel(int x, int y);               // caller guarantees 0 <= x, y < size
    void setPixel(int x, int y, uint32_t rgba); // caller guarantees 0 <= x, y < size
    Colour colourAt(int x, int y);
    void blendOver(int x, int y, Colour c, float opacity, float alphaCeiling);
    void tintPixel(int x, int y, Colour c, float amount);
    void erasePixel(int x, int y, float amount);
    void raiseAlphaToward(int x, int y, Colour c, float target, float rate, float offset);

    // Inclusive bounds of the pixels with alpha above 0; false when there are none. A
    // half-float tile reports the whole tile.
    bool opaqueBounds(int& x0, int& y0, int& x1, int& y1);
    // Replaces the pixels wholesale; a vector of any length but byteSize is ignored.
    void adoptData(PixelBytes&& data);
    // Forgets a packed or paged copy unread; the caller overwrites every byte next.
    void dropStoredCopy();
    // Every byte zero, through the write gate; the tile's buffer goes back to the pool unless
    // another thread has the tile pinned.
    void clear();
    // true: advances revision and sets dirty (no change-log entry); false: clears dirty.
    void markDirty(bool flag);
    void setPageable(bool flag);
    // Ends every operation that changed pixels: revision, dirty, and one change-log entry
    // until the consumer clears inChangeLog.
    void recordWrite();
    // As `count` calls of recordWrite: a writer that fills the bytes on other threads records
    // its pixel writes here afterwards, on the tile's own thread.
    void recordWrites(int64_t count);

    void setChangeLog(std::weak_ptr<TileChangeLog> log) { changeLog_ = std::move(log); }

    // Writer's side of the save hand-off; returns once the tile may be written.
    void waitForSaveHandoff();
    // Main thread, building a save snapshot: stamps lastUse, pages in, empties asideCopy and
    // marks the tile pending.
    void enterSaveSnapshot();
    // Main thread, releasing a snapshot: state back to none, asideCopy freed.
    void leaveSaveSnapshot();
    // Save thread: hands `encode` the bytes the snapshot must store (the pixels as they were
    // when the snapshot was taken).
    void readForSave(const std::function<void(const uint8_t* bytes, size_t length)>& encode);

private:
    friend class TilePager;
    friend class TileReadPin;

    bool needsPageIn() const;
    void pageInIfNeeded();
    uint8_t* emptyBytes() const;

    int32_t tx_;
    int32_t ty_;
    int32_t size_;
    uint8_t format_;
    int64_t byteSize_;
    PixelBytes pixels_;
    bool dirty_ = false;
    bool inChangeLog_ = false;
    int64_t revision_ = 1;
    int64_t serial_;
    std::weak_ptr<TileChangeLog> changeLog_;

    // Pager state: changed only with the pager's lock held.
    bool pageable_ = false;
    uint32_t pagerIndex_ = 0;
    std::atomic<uint8_t> residency_{0};
    std::atomic<uint32_t> lastUse_{0};
    QByteArray packed_;
    std::atomic<bool> allZero_{false};
    uint64_t pageOffset_ = 0;
    uint32_t pageSlotSize_ = 0;
    uint32_t pageDataSize_ = 0;
    // Readers on other threads that must not lose the pixels under them, and the pager's
    // claim while it packs the tile (see TileReadPin).
    std::atomic<uint32_t> pins_{0};
    std::atomic<bool> pagerClaim_{false};
    std::atomic<bool> damaged_{false};

    std::atomic<uint8_t> saveState_{0};
    PixelBytes asideCopy_;
};

// Keeps a tile resident while a thread other than the main thread reads it: the pager's
// budget pass skips pinned tiles. Construction pages the tile in when needed.
class TileReadPin {
public:
    explicit TileReadPin(Tile& tile);
    ~TileReadPin();
    TileReadPin(const TileReadPin&) = delete;
    TileReadPin& operator=(const TileReadPin&) = delete;

    const uint8_t* data() const { return tile_.residentPixels(); }
    // False when the tile's stored copy was found unreadable (its pixels are transparent).
    bool intact() const { return intact_; }

private:
    Tile& tile_;
    bool intact_ = true;
};

// At least n zero bytes shared by every tile that holds no buffer of its own: a read-only
// mapping that is never written, so its pages cost no memory. Never freed; any thread.
const uint8_t* sharedEmptyTileBytes(size_t n);

// True when every byte is zero; tested in 8-byte words.
bool tileBytesAllZero(const uint8_t* bytes, size_t length);

// Process-wide count of tiles ever created plus one: the next tile's serial.
int64_t nextTileSerial();

} // namespace vesk
