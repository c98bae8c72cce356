/*
 * Gives tiles their storage, their access gates, single-pixel edits and the writer's and reader's
 * sides of a background save. A tile without a buffer reads from one shared zero mapping and takes
 * a pooled buffer at its first write. The read gate stamps the use clock and pages in; the write
 * gate goes through it, settles with the save thread and only then hands out bytes to change.
 * Whoever writes through a gate finishes with recordWrite or recordWrites, which move the revision
 * and tell the change log.
 */
#include "document/tiles/tile.h"

#include "document/tiles/tile_buffer_pool.h"
#include "document/tiles/tile_change_log.h"
#include "document/tiles/tile_pager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include <sys/mman.h>

namespace vesk {

std::atomic<uint32_t> tileUseClock{0};
std::atomic<bool> tileCopyOnWriteActive{false};

namespace {

std::atomic<int64_t> serialCounter{1};

// The largest tile: 1024 px a side in half floats.
constexpr size_t kLeastEmptyMapping = size_t(8) << 20;

// Both fields are read without the lock, so a new mapping stores bytes before size: a reader that
// sees a size also sees a pointer to at least that many bytes. The mutex only keeps two threads
// from growing at once.
struct EmptyMapping {
    std::atomic<const uint8_t*> bytes{nullptr};
    std::atomic<size_t> size{0};
    std::mutex grow;
};

EmptyMapping& emptyMapping() {
    static EmptyMapping* const m = new EmptyMapping; // tiles of static objects outlive statics
    return *m;
}

} // namespace

const uint8_t* sharedEmptyTileBytes(size_t n) {
    EmptyMapping& m = emptyMapping();
    if (n <= m.size.load(std::memory_order_acquire))
        return m.bytes.load(std::memory_order_acquire);
    std::lock_guard guard(m.grow);
    // Tested again under the lock, since another thread may have grown the mapping while this one
    // waited.
    if (n > m.size.load(std::memory_order_relaxed)) {
        // A larger mapping replaces the pointer handed out from now on; the older one stays
        // mapped for whoever still reads it. Reading untouched anonymous pages maps the
        // kernel's one zero page, which no resident count includes.
        const size_t length = std::max(n, kLeastEmptyMapping);
        void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m.bytes.store(static_cast<const uint8_t*>(p), std::memory_order_release);
        m.size.store(length, std::memory_order_release);
    }
    return m.bytes.load(std::memory_order_acquire);
}

// Goes through memcpy because p need not be aligned for a 64-bit load. With n = 19 the first loop
// tests bytes 0 to 15 and the second the last three; n = 0 gives true.
bool tileBytesAllZero(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w != 0)
            return false;
    }
    for (; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// Only looks at the counter; the constructors are what advance it, so two calls with no tile
// created between them agree.
int64_t nextTileSerial() {
    return serialCounter.load();
}

Tile::Tile(int32_t tx, int32_t ty, int32_t size, uint8_t format)
    : tx_(tx), ty_(ty), size_(size), format_(format), byteSize_(byteSizeFor(size, format)),
      serial_(serialCounter.fetch_add(1)) {
    // The creation counts as a write; the creating canvas logs the key itself.
    dirty_ = true;
    // Set without an entry being appended, so recordWrite stays silent until the consumer clears
    // the flag.
    inChangeLog_ = true;
    revision_ = 2;
}

Tile::Tile(int32_t tx, int32_t ty, int32_t size, uint8_t format, PixelBytes&& stored)
    : tx_(tx), ty_(ty), size_(size), format_(format), byteSize_(byteSizeFor(size, format)),
      serial_(serialCounter.fetch_add(1)) {
    // A buffer of the wrong length would let pixel offsets run past its end, so it is offered to
    // the pool and the tile starts empty.
    if (static_cast<int64_t>(stored.size()) == byteSize_)
        pixels_ = std::move(stored);
    else
        returnTileBuffer(std::move(stored));
    dirty_ = true;
    inChangeLog_ = true;
    revision_ = 2;
}

Tile::~Tile() {
    // Leaves the pager before the buffers go, so that the budget pass cannot reach a tile that is
    // half torn down.
    if (pageable_)
        TilePager::instance().unregisterTile(*this);
    returnTileBuffer(std::move(pixels_));
    returnTileBuffer(std::move(asideCopy_));
}

void Tile::pageInIfNeeded() {
    if (residency_.load(std::memory_order_acquire) != uint8_t(TileResidency::Resident))
        TilePager::instance().pageIn(*this);
}

uint8_t* Tile::emptyBytes() const {
    // Read-only pages: a writer that skipped the write gate faults at once.
    return const_cast<uint8_t*>(sharedEmptyTileBytes(size_t(std::max<int64_t>(byteSize_, 0))));
}

uint8_t* Tile::pixelsForRead() {
    touch();
    pageInIfNeeded();
    return residentPixels();
}

uint8_t* Tile::pixelsForWrite() {
    pixelsForRead();
    if (tileCopyOnWriteActive.load(std::memory_order_acquire)) {
        const uint8_t s = saveState_.load(std::memory_order_acquire);
        // Saved and CopiedAside need no wait: the save thread has finished with the pixels or
        // reads the aside copy instead.
        if (s == uint8_t(TileSaveState::Pending) || s == uint8_t(TileSaveState::Saving))
            waitForSaveHandoff();
    }
    // The first write gives the tile bytes of its own; the save hand-off above is settled,
    // so no save thread reads the (empty) buffer being replaced.
    if (pixels_.empty() && byteSize_ > 0)
        pixels_ = takeZeroedTileBuffer(size_t(byteSize_));
    return pixels_.data();
}

// Differs from pixelsForWrite only for a tile without a buffer: the new one is not zeroed and
// fresh becomes true. A tile that already has a buffer keeps its old bytes and fresh stays false.
uint8_t* Tile::pixelsForWholeWrite(bool& fresh) {
    fresh = false;
    pixelsForRead();
    if (tileCopyOnWriteActive.load(std::memory_order_acquire)) {
        const uint8_t s = saveState_.load(std::memory_order_acquire);
        if (s == uint8_t(TileSaveState::Pending) || s == uint8_t(TileSaveState::Saving))
            waitForSaveHandoff();
    }
    if (pixels_.empty() && byteSize_ > 0) {
        pixels_ = tilebuffers::take(size_t(byteSize_));
        fresh = true;
    }
    return pixels_.data();
}

// Settles the race for a pending tile by one compare-exchange on saveState_. If the writer wins,
// the save thread uses the aside copy and the writer goes on at once; if the save thread wins, the
// writer yields until the state leaves Saving.
void Tile::waitForSaveHandoff() {
    for (;;) {
        uint8_t s = saveState_.load(std::memory_order_acquire);
        if (s == uint8_t(TileSaveState::Pending)) {
            // A tile without a buffer sets nothing aside: the save stores zeros for it.
            if (pixels_.empty() || static_cast<int64_t>(pixels_.size()) == byteSize_) {
                // The copy is complete before the state changes, so a save thread that sees
                // CopiedAside never reads a partial one.
                if (!pixels_.empty())
                    asideCopy_ = pixels_;
                uint8_t expected = uint8_t(TileSaveState::Pending);
                if (saveState_.compare_exchange_strong(expected, uint8_t(TileSaveState::CopiedAside),
                                                       std::memory_order_acq_rel))
                    return;
                // The save thread started on pixels first: it reads them, not the copy.
                PixelBytes().swap(asideCopy_);
            }
            std::this_thread::yield();
            continue;
        }
        if (s == uint8_t(TileSaveState::Saving)) {
            std::this_thread::yield();
            continue;
        }
        return;
    }
}

// Pages in before publishing Pending, because readForSave takes the resident bytes without paging.
// Any older aside copy is dropped first too, as an empty one stands for a tile of zeros.
void Tile::enterSaveSnapshot() {
    touch();
    pageInIfNeeded();
    PixelBytes().swap(asideCopy_);
    saveState_.store(uint8_t(TileSaveState::Pending), std::memory_order_release);
}

void Tile::leaveSaveSnapshot() {
    saveState_.store(uint8_t(TileSaveState::None), std::memory_order_release);
    PixelBytes().swap(asideCopy_);
}

void Tile::readForSave(const std::function<void(const uint8_t*, size_t)>& encode) {
    uint8_t expected = uint8_t(TileSaveState::Pending);
    const size_t length = size_t(std::max<int64_t>(byteSize_, 0));
    // Claiming Saving keeps writers waiting while encode runs. On failure the exchange leaves the
    // actual state in expected, which the next test relies on.
    if (saveState_.compare_exchange_strong(expected, uint8_t(TileSaveState::Saving),
                                           std::memory_order_acq_rel)) {
        encode(residentPixels(), length);
        saveState_.store(uint8_t(TileSaveState::Saved), std::memory_order_release);
        return;
    }
    if (expected == uint8_t(TileSaveState::CopiedAside)) {
        // An empty aside copy: the tile had no buffer when the snapshot was taken.
        encode(asideCopy_.empty() ? emptyBytes() : asideCopy_.data(), length);
        return;
    }
    // Reached in the remaining states, for instance None, where no old bytes were set aside and
    // the current pixels are the ones to store.
    encode(residentPixels(), length);
}

void Tile::recordWrite() {
    ++revision_;
    dirty_ = true;
    if (!inChangeLog_) {
        inChangeLog_ = true;
        // The log is held weakly: once its canvas is gone the lock yields null and the write still
        // counts in revision and dirty.
        if (auto log = changeLog_.lock())
            log->append(key());
    }
}

void Tile::recordWrites(int64_t count) {
    if (count <= 0)
        return;
    // recordWrite adds the last step itself: three writes from revision 2 give 5, with at most one
    // log entry.
    revision_ += count - 1;
    recordWrite();
}

void Tile::markDirty(bool flag) {
    if (flag) {
        ++revision_;
        dirty_ = true;
    } else {
        dirty_ = false;
    }
}

uint32_t Tile::pixel(int x, int y) {
    if (!isRgba8())
        return 0;
    // Rows are packed without padding: in a 256-pixel tile, (3, 2) starts at byte (2 * 256 + 3) *
    // 4 = 2060.
    const uint8_t* p = pixelsForRead() + (size_t(y) * size_ + x) * 4;
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Tile::setPixel(int x, int y, uint32_t rgba) {
    if (!isRgba8())
        return;
    uint8_t* p = pixelsForWrite() + (size_t(y) * size_ + x) * 4;
    std::memcpy(p, &rgba, 4);
    recordWrite();
}

Colour Tile::colourAt(int x, int y) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_ || !isRgba8())
        return Colour{};
    return Colour::fromRgba8(pixel(x, y));
}

// Source-over in straight alpha. Painting with s = 0.5 over alpha 0.5 gives a = 0.75, and the old
// colour weighs 0.25 / 0.75, one third, the new one two thirds. The ceiling limits the stored
// alpha only; the colour is divided by the unlimited a, which keeps the weights adding up to one.
void Tile::blendOver(int x, int y, Colour c, float opacity, float alphaCeiling) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_ || !isRgba8())
        return;
    const Colour d = colourAt(x, y);
    const float s = opacity * c.a;
    const float t = 1.0f - s;
    const float a = t * d.a + s;
    Colour out = d;
    if (a > 0.0f) {
        out.a = std::min(a, alphaCeiling);
        out.r = (d.a * d.r * t + s * c.r) / a;
        out.g = (d.a * d.g * t + s * c.g) / a;
        out.b = (d.a * d.b * t + s * c.b) / a;
    }
    setPixel(x, y, out.toRgba8());
}

void Tile::tintPixel(int x, int y, Colour c, float amount) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_ || !isRgba8())
        return;
    const Colour d = colourAt(x, y);
    // A fully transparent pixel has no colour to tint, so it is left alone and no write is
    // recorded.
    if (d.a <= 0.0f)
        return;
    const float m = std::clamp(amount * c.a, 0.0f, 1.0f);
    Colour out = d;
    out.r = (c.r - d.r) * m + d.r;
    out.g = (c.g - d.g) * m + d.g;
    out.b = (c.b - d.b) * m + d.b;
    setPixel(x, y, out.toRgba8());
}

void Tile::erasePixel(int x, int y, float amount) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_ || !isRgba8())
        return;
    Colour out = colourAt(x, y);
    out.a = out.a * (1.0f - amount);
    // Drops the leftover colour along with a vanishing alpha, so erased pixels do not keep hidden
    // RGB values.
    if (out.a < 0.001f)
        out = Colour{};
    setPixel(x, y, out.toRgba8());
}

// Always takes the RGB of c, even when the alpha stays. From 0.4 toward 0.8 at rate 0.5 the alpha
// becomes 0.6 with offset 0, and stops at 0.8 with offset 0.5; the inner max keeps a negative
// offset from lowering it.
void Tile::raiseAlphaToward(int x, int y, Colour c, float target, float rate, float offset) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_ || !isRgba8())
        return;
    const Colour d = colourAt(x, y);
    Colour out{c.r, c.g, c.b, d.a};
    if (target > d.a)
        out.a = std::min(target, std::max((target - d.a) * rate + d.a + offset, d.a));
    setPixel(x, y, out.toRgba8());
}

bool Tile::opaqueBounds(int& x0, int& y0, int& x1, int& y1) {
    if (!isRgba8()) {
        x0 = 0;
        y0 = 0;
        x1 = size_ - 1;
        y1 = size_ - 1;
        return true;
    }
    const uint8_t* base = pixelsForRead();
    // Asked after the read gate, since paging in can decide whether the tile has a buffer. Without
    // one, every byte is zero and the scan is skipped.
    if (!holdsPixels())
        return false;
    auto visible = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, base + (size_t(y) * size_ + x) * 4, 4);
        // Alpha is the fourth byte, the top one of a little-endian word, so anything above
        // 0x00FFFFFF has a non-zero alpha.
        return v > 0x00FFFFFFu;
    };
    auto rowHas = [&](int y) {
        for (int x = 0; x < size_; ++x) {
            if (visible(x, y))
                return true;
        }
        return false;
    };
    int top = -1;
    for (int y = 0; y < size_ && top < 0; ++y) {
        if (rowHas(y))
            top = y;
    }
    if (top < 0)
        return false;
    int bottom = top;
    for (int y = size_ - 1; y > top; --y) {
        if (rowHas(y)) {
            bottom = y;
            break;
        }
    }
    auto columnHas = [&](int x) {
        for (int y = top; y <= bottom; ++y) {
            if (visible(x, y))
                return true;
        }
        return false;
    };
    int left = 0;
    // Needs no bound: row top holds a visible pixel, so some column ends the loop.
    while (!columnHas(left))
        ++left;
    int right = left;
    for (int x = size_ - 1; x > left; --x) {
        if (columnHas(x)) {
            right = x;
            break;
        }
    }
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
    return true;
}

void Tile::adoptData(PixelBytes&& data) {
    if (static_cast<int64_t>(data.size()) != byteSize_)
        return;
    // The save thread may still need the old pixels, so the hand-off comes before they are
    // replaced.
    if (tileCopyOnWriteActive.load(std::memory_order_acquire)) {
        const uint8_t s = saveState_.load(std::memory_order_acquire);
        if (s == uint8_t(TileSaveState::Pending) || s == uint8_t(TileSaveState::Saving))
            waitForSaveHandoff();
    }
    // A tile that is packed or paged is not read back first, as its old contents are about to be
    // replaced; the pager gets the new bytes along with the request.
    if (residency_.load(std::memory_order_acquire) != uint8_t(TileResidency::Resident))
        TilePager::instance().dropStoredCopy(*this, &data);
    else
        returnTileBuffer(std::exchange(pixels_, std::move(data)));
    damaged_.store(false, std::memory_order_release);
    touch();
    recordWrite();
}

void Tile::dropStoredCopy() {
    if (residency_.load(std::memory_order_acquire) != uint8_t(TileResidency::Resident))
        TilePager::instance().dropStoredCopy(*this, nullptr);
}

void Tile::clear() {
    uint8_t* p = pixelsForWrite();
    // A pinned reader on another thread may still be reading the bytes: they stay, zeroed.
    if (pins_.load(std::memory_order_seq_cst) == 0)
        returnTileBuffer(std::exchange(pixels_, PixelBytes()));
    else
        std::memset(p, 0, pixels_.size());
    recordWrite();
}

void Tile::setPageable(bool flag) {
    if (pageable_ == flag)
        return;
    TilePager& pager = TilePager::instance();
    if (flag) {
        pager.registerTile(*this);
    } else {
        // The pixels come back while the pager still knows the tile; after unregistering, a packed
        // or paged copy would be out of its care.
        pageInIfNeeded();
        pager.unregisterTile(*this);
    }
}

TileReadPin::TileReadPin(Tile& tile) : tile_(tile) {
    // Pairs with the pager's claim in packTile: with both sides sequentially consistent,
    // either the pager sees this pin and leaves the tile alone, or this reader sees the claim
    // (or the new residency) and waits for the pager's lock before paging in.
    tile_.pins_.fetch_add(1, std::memory_order_seq_cst);
    tile_.touch();
    if (tile_.pagerClaim_.load(std::memory_order_seq_cst) ||
        tile_.residency_.load(std::memory_order_seq_cst) != uint8_t(TileResidency::Resident))
        TilePager::instance().pageIn(tile_);
    // Read after paging in, because a failed read-back is only discovered there.
    intact_ = !tile_.isDamaged();
}

TileReadPin::~TileReadPin() {
    tile_.pins_.fetch_sub(1, std::memory_order_seq_cst);
}

} // namespace vesk
