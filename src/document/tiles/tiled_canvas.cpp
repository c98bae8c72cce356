#include "document/tiles/tiled_canvas.h"

#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "document/tiles/tile_buffer_pool.h"

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

int64_t floorDiv64(int64_t p, int64_t s) {
    return (p < 0 ? p - s + 1 : p) / s;
}

bool tileHoldsNothing(Tile& tile) {
    if (tile.isResident())
        return !tile.holdsPixels() || tileBytesAllZero(tile.residentPixels(), size_t(tile.byteSize()));
    return tile.allZero();
}

} // namespace

TiledCanvas::TiledCanvas(int32_t width, int32_t height, int32_t tileSize, uint8_t format)
    : width_(width), height_(height), tileSize_(tileSize > 0 ? tileSize : 256), format_(format),
      log_(std::make_shared<TileChangeLog>()) {}

TiledCanvas::~TiledCanvas() = default;

void resetTiledCanvas(std::unique_ptr<TiledCanvas>& holder, std::unique_ptr<TiledCanvas> canvas) {
    holder = std::move(canvas);
}

QImage toRgba8888(const QImage& image) {
    if (image.format() == QImage::Format_RGBA8888)
        return image;
    return image.convertToFormat(QImage::Format_RGBA8888);
}

std::shared_ptr<Tile> TiledCanvas::findTile(int32_t tx, int32_t ty) const {
    auto it = tiles_.find(TileKey{tx, ty});
    return it == tiles_.end() ? nullptr : it->second;
}

std::shared_ptr<Tile> TiledCanvas::createTile(TileKey key) {
    auto tile = std::make_shared<Tile>(key.tx, key.ty, tileSize_, format_);
    tile->setChangeLog(log_);
    log_->append(key);
    if (pageable_)
        tile->setPageable(true);
    tiles_.emplace(key, tile);
    return tile;
}

std::shared_ptr<Tile> TiledCanvas::tileAt(int32_t tx, int32_t ty) {
    const TileKey key{tx, ty};
    auto it = tiles_.find(key);
    if (it != tiles_.end())
        return it->second;
    return createTile(key);
}

std::shared_ptr<Tile> TiledCanvas::tileForLoad(int32_t tx, int32_t ty, PixelBytes&& stored) {
    const TileKey key{tx, ty};
    auto it = tiles_.find(key);
    if (it != tiles_.end()) {
        it->second->adoptData(std::move(stored));
        return it->second;
    }
    auto tile = std::make_shared<Tile>(tx, ty, tileSize_, format_, std::move(stored));
    tile->setChangeLog(log_);
    log_->append(key);
    if (pageable_)
        tile->setPageable(true);
    tiles_.emplace(key, tile);
    return tile;
}

bool TiledCanvas::removeTile(TileKey key) {
    const bool found = tiles_.erase(key) != 0;
    log_->append(key);
    return found;
}

void TiledCanvas::forEachTile(std::function<void(const std::shared_ptr<Tile>&)> fn) const {
    for (const auto& entry : tiles_)
        fn(entry.second);
}

TiledCanvas::KeyRange TiledCanvas::keyRange(const Rect& rect) const {
    const int64_t s = tileSize_;
    return {floorDiv64(rect.x, s), floorDiv64(rect.y, s), floorDiv64(int64_t(rect.x) + rect.width - 1, s),
            floorDiv64(int64_t(rect.y) + rect.height - 1, s)};
}

std::vector<TileKey> TiledCanvas::tileKeysInRect(const Rect& rect) const {
    const KeyRange r = keyRange(rect);
    std::vector<TileKey> keys;
    if (r.tx1 < r.tx0 || r.ty1 < r.ty0)
        return keys;
    keys.reserve(size_t((r.tx1 - r.tx0 + 1) * (r.ty1 - r.ty0 + 1)));
    for (int64_t ty = r.ty0; ty <= r.ty1; ++ty) {
        for (int64_t tx = r.tx0; tx <= r.tx1; ++tx)
            keys.push_back(TileKey{int32_t(tx), int32_t(ty)});
    }
    return keys;
}

Colour TiledCanvas::pixelAt(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return Colour{};
    auto it = tiles_.find(TileKey{x / tileSize_, y / tileSize_});
    if (it == tiles_.end())
        return Colour{};
    return it->second->colourAt(x % tileSize_, y % tileSize_);
}

void TiledCanvas::setPixel(int32_t x, int32_t y, Colour c) {
    const int32_t tx = tileIndexOf(x, tileSize_);
    const int32_t ty = tileIndexOf(y, tileSize_);
    tileAt(tx, ty)->setPixel(x - tx * tileSize_, y - ty * tileSize_, c.toRgba8());
}

void TiledCanvas::fill(Colour c, bool onlyMissing) {
    const uint32_t packed = c.toRgba8();
    const int32_t s = tileSize_;
    const int32_t columns = (width_ + s - 1) / s;
    const int32_t rows = (height_ + s - 1) / s;
    for (int32_t ty = 0; ty < rows; ++ty) {
        for (int32_t tx = 0; tx < columns; ++tx) {
            if (onlyMissing && tiles_.count(TileKey{tx, ty}))
                continue;
            std::shared_ptr<Tile> tile = tileAt(tx, ty);
            const int32_t w = std::min(s, width_ - tx * s);
            const int32_t h = std::min(s, height_ - ty * s);
            if (w <= 0 || h <= 0)
                continue;
            if (tile->isRgba8()) {
                auto* p = reinterpret_cast<uint32_t*>(tile->pixelsForWrite());
                if (w == s) {
                    std::fill(p, p + size_t(w) * h, packed);
                } else {
                    for (int32_t y = 0; y < h; ++y)
                        std::fill(p + size_t(y) * s, p + size_t(y) * s + w, packed);
                }
            }
            tile->recordWrite();
        }
    }
}

void TiledCanvas::clear() {
    tiles_.clear();
}

void TiledCanvas::resetEmpty(int32_t width, int32_t height) {
    tiles_.clear();
    log_->reset();
    width_ = width;
    height_ = height;
}

void TiledCanvas::setSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
}

void TiledCanvas::restoreTiles(TileMap tiles, int32_t width, int32_t height) {
    tiles_ = std::move(tiles);
    width_ = width;
    height_ = height;
    log_->reset();
    for (const auto& [key, tile] : tiles_) {
        tile->setChangeLog(log_);
        tile->clearInChangeLog();
        tile->recordWrite();
    }
    log_->trim();
}

void TiledCanvas::touchAllTiles() {
    for (const auto& entry : tiles_)
        entry.second->markDirty(true);
}

void TiledCanvas::setPageable(bool flag) {
    if (pageable_ == flag)
        return;
    pageable_ = flag;
    for (const auto& entry : tiles_) {
        if (entry.second->isPageable() != flag)
            entry.second->setPageable(flag);
    }
}

namespace {

// One tile's part of a rectangle copy: [x0, x1) x [y0, y1) in canvas pixels, tile origin
// (ox, oy).
struct TileSpan {
    Tile* tile = nullptr;
    const uint8_t* read = nullptr; // a copy's source
    uint8_t* pixels = nullptr;     // a write's target
    int64_t ox = 0, oy = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool written = false;
    bool fresh = false; // pixels are unspecified bytes: every byte outside the copy is zeroed
    int64_t writes = 0; // pixels written, as the revision counts them
};

// Copies the span's rows of an 8-bit source whose pixel (sx, sy) sits at `origin`, on a
// worker. A fresh tile's other bytes are zeroed here too, so its new pages are first touched
// by the thread that fills them.
void copyIntoTile(const TileSpan& span, int64_t s, const uint8_t* origin, qsizetype stride, int64_t sx,
                  int64_t sy) {
    const size_t rowBytes = size_t(s) * 4;
    const size_t left = size_t(span.x0 - span.ox) * 4;
    const size_t copied = size_t(span.x1 - span.x0) * 4;
    for (int64_t y = span.oy; y < span.oy + s; ++y) {
        uint8_t* drow = span.pixels + size_t(y - span.oy) * rowBytes;
        if (y < span.y0 || y >= span.y1) {
            if (span.fresh)
                std::memset(drow, 0, rowBytes);
            continue;
        }
        std::memcpy(drow + left, origin + (y - sy) * stride + (span.x0 - sx) * 4, copied);
        if (span.fresh) {
            std::memset(drow, 0, left);
            std::memset(drow + left + copied, 0, rowBytes - left - copied);
        }
    }
}

// Tiles are small and of even cost: a few per worker keeps the threads' start worth it.
constexpr int64_t kTilesPerWorker = 4;

} // namespace

QImage TiledCanvas::toImage() const {
    if (format_ == uint8_t(TileFormat::RgbaHalf)) {
        QImage image(std::max(width_, 0), std::max(height_, 0), QImage::Format_RGBA8888);
        if (!image.isNull())
            image.fill(Qt::transparent);
        return image;
    }
    return copyRectToImage(Rect{0, 0, std::max(width_, 0), std::max(height_, 0)});
}

QImage TiledCanvas::copyRectToImage(const Rect& rect) const {
    if (rect.width <= 0 || rect.height <= 0)
        return QImage();
    QImage image(rect.width, rect.height, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    // A full-size copy is the first touch of thousands of fresh pages (a 3000 x 4000 layer is
    // 12,000 of 4 KiB): huge pages are asked for (advice only).
    adviseHugePages(image.bits(), size_t(image.sizeInBytes()));
    const int32_t s = tileSize_;
    // Tiles are paged in here; the workers only copy resident bytes. Pixels past the canvas's
    // sides are copied too where a tile holds them.
    std::vector<TileSpan> spans;
    bool covered = true; // every place of the image comes from an 8-bit tile
    for (const TileKey& key : tileKeysInRect(rect)) {
        auto it = tiles_.find(key);
        if (it == tiles_.end() || !it->second->isRgba8()) {
            covered = false; // no tile, or a half-float one: those places copy as 0
            continue;
        }
        Tile& tile = *it->second;
        TileSpan span;
        span.ox = int64_t(key.tx) * s;
        span.oy = int64_t(key.ty) * s;
        span.x0 = std::max<int64_t>(rect.x, span.ox);
        span.x1 = std::min<int64_t>(int64_t(rect.x) + rect.width, span.ox + s);
        span.y0 = std::max<int64_t>(rect.y, span.oy);
        span.y1 = std::min<int64_t>(int64_t(rect.y) + rect.height, span.oy + s);
        if (span.x0 >= span.x1 || span.y0 >= span.y1)
            continue;
        span.read = tile.pixelsForRead();
        spans.push_back(span);
    }
    // Row pointers taken here: scanLine on the workers would each ask the image to detach.
    uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const size_t rowBytes = size_t(image.width()) * 4;
    if (!covered) {
        parallel::forChunks(image.height(), 0, 64, [&](int64_t begin, int64_t end) {
            for (int64_t y = begin; y < end; ++y)
                std::memset(bits + y * stride, 0, rowBytes);
        });
    }
    parallel::forEachIndex(int64_t(spans.size()), 0, kTilesPerWorker, [&](int64_t i) {
        const TileSpan& span = spans[size_t(i)];
        for (int64_t y = span.y0; y < span.y1; ++y)
            std::memcpy(bits + (y - rect.y) * stride + (span.x0 - rect.x) * 4,
                        span.read + ((y - span.oy) * s + (span.x0 - span.ox)) * 4,
                        size_t(span.x1 - span.x0) * 4);
    });
    return image;
}

void TiledCanvas::writeImage(const Rect& rect, const QImage& image, const CoverageMask* selection) {
    const QImage src = toRgba8888(image);
    const int32_t s = tileSize_;
    // Only the part of the rectangle the image covers can be written.
    const int64_t rx1 = int64_t(rect.x) + std::min(rect.width, src.width());
    const int64_t ry1 = int64_t(rect.y) + std::min(rect.height, src.height());
    std::vector<TileSpan> spans;
    for (const TileKey& key : tileKeysInRect(rect)) {
        const std::shared_ptr<Tile> tile = tileAt(key.tx, key.ty);
        if (!tile->isRgba8())
            continue;
        TileSpan span;
        span.tile = tile.get();
        span.ox = int64_t(key.tx) * s;
        span.oy = int64_t(key.ty) * s;
        span.x0 = std::max<int64_t>(rect.x, span.ox);
        span.x1 = std::min<int64_t>(rx1, span.ox + s);
        span.y0 = std::max<int64_t>(rect.y, span.oy);
        span.y1 = std::min<int64_t>(ry1, span.oy + s);
        if (span.x0 >= span.x1 || span.y0 >= span.y1)
            continue;
        span.written = !selection;
        spans.push_back(span); // the map holds the tile
    }
    // A tile takes bytes of its own only where the selection lets a pixel through.
    if (selection) {
        parallel::forEachIndex(int64_t(spans.size()), 0, kTilesPerWorker, [&](int64_t i) {
            TileSpan& span = spans[size_t(i)];
            for (int64_t y = span.y0; y < span.y1 && !span.written; ++y)
                for (int64_t x = span.x0; x < span.x1; ++x)
                    if (selection->at(int32_t(x), int32_t(y)) != 0) {
                        span.written = true;
                        break;
                    }
        });
    }
    // The write gate (paging in, the save hand-off, fresh bytes) on this thread; the workers
    // only write into bytes the tile already owns. Without a selection a tile that had no
    // bytes takes them unzeroed, and its worker writes every byte of it.
    for (TileSpan& span : spans)
        if (span.written)
            span.pixels =
                selection ? span.tile->pixelsForWrite() : span.tile->pixelsForWholeWrite(span.fresh);
    const uint8_t* srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    parallel::forEachIndex(int64_t(spans.size()), 0, kTilesPerWorker, [&](int64_t i) {
        TileSpan& span = spans[size_t(i)];
        if (!span.written)
            return;
        if (!selection) {
            copyIntoTile(span, s, srcBits, srcStride, rect.x, rect.y);
            span.writes = (span.x1 - span.x0) * (span.y1 - span.y0);
            return;
        }
        for (int64_t y = span.y0; y < span.y1; ++y) {
            const uint8_t* srow = srcBits + (y - rect.y) * srcStride;
            uint8_t* drow = span.pixels + (y - span.oy) * s * 4;
            for (int64_t x = span.x0; x < span.x1; ++x) {
                const int a = selection->at(int32_t(x), int32_t(y));
                if (a == 0)
                    continue;
                ++span.writes;
                uint8_t* d = drow + (x - span.ox) * 4;
                const uint8_t* p = srow + (x - rect.x) * 4;
                if (a >= 253) {
                    std::memcpy(d, p, 4);
                } else {
                    const float t = float(a) / 255.0f;
                    for (int c = 0; c < 4; ++c) {
                        const float v = float(d[c]) * (1.0f - t) + float(p[c]) * t;
                        d[c] = uint8_t(std::clamp(v, 0.0f, 255.0f));
                    }
                }
            }
        }
    });
    // The revision moves by one a pixel written, and the change log hears of the tile.
    for (const TileSpan& span : spans)
        span.tile->recordWrites(span.writes);
}

void TiledCanvas::loadFromImage(const QImage& image) {
    tiles_.clear();
    log_->reset();
    width_ = image.width();
    height_ = image.height();
    const QImage src = toRgba8888(image);
    if (src.isNull())
        return;
    const int32_t s = tileSize_;
    const int32_t columns = (width_ + s - 1) / s;
    const int32_t rows = (height_ + s - 1) / s;
    const uint8_t* srcBits = src.constBits();
    const qsizetype srcStride = src.bytesPerLine();
    const auto spanOf = [&](int64_t i) {
        TileSpan span;
        span.ox = (i % columns) * s;
        span.oy = (i / columns) * s;
        span.x0 = span.ox;
        span.x1 = std::min<int64_t>(width_, span.ox + s);
        span.y0 = span.oy;
        span.y1 = std::min<int64_t>(height_, span.oy + s);
        return span;
    };
    // Which tiles hold a visible pixel: only those are made.
    std::vector<uint8_t> visible(size_t(columns) * size_t(rows), 0);
    parallel::forEachIndex(int64_t(visible.size()), 0, kTilesPerWorker, [&](int64_t i) {
        const TileSpan span = spanOf(i);
        for (int64_t y = span.y0; y < span.y1; ++y) {
            const uint8_t* row = srcBits + y * srcStride;
            for (int64_t x = span.x0; x < span.x1; ++x) {
                if (row[x * 4 + 3] != 0) {
                    visible[size_t(i)] = 1;
                    return;
                }
            }
        }
    });
    // The tiles and their write gate on this thread, in row order. Their bytes come unzeroed:
    // the workers copy the picture in and zero the rest (the edge tiles past the canvas), so
    // each new page is first touched by the worker that fills it.
    std::vector<TileSpan> spans;
    for (int64_t i = 0; i < int64_t(visible.size()); ++i) {
        if (!visible[size_t(i)])
            continue;
        const std::shared_ptr<Tile> tile = tileAt(int32_t(i % columns), int32_t(i / columns));
        if (!tile->isRgba8())
            continue;
        TileSpan span = spanOf(i);
        span.tile = tile.get(); // the map holds the tile
        span.pixels = tile->pixelsForWholeWrite(span.fresh);
        spans.push_back(span);
    }
    parallel::forEachIndex(int64_t(spans.size()), 0, kTilesPerWorker,
                           [&](int64_t i) { copyIntoTile(spans[size_t(i)], s, srcBits, srcStride, 0, 0); });
    for (const TileSpan& span : spans)
        span.tile->markDirty(true);
}

void TiledCanvas::blitImage(const QImage& image, int x, int y, int canvasWidth, int canvasHeight) {
    const QImage src = toRgba8888(image);
    if (src.isNull())
        return;
    const int64_t x0 = std::max<int64_t>(0, x), x1 = std::min<int64_t>(int64_t(x) + src.width(), canvasWidth);
    const int64_t y0 = std::max<int64_t>(0, y),
                  y1 = std::min<int64_t>(int64_t(y) + src.height(), canvasHeight);
    if (x0 >= x1 || y0 >= y1)
        return;
    auto sourcePixel = [&](int64_t cx, int64_t cy) { return src.constScanLine(int(cy - y)) + (cx - x) * 4; };
    if (format_ == uint8_t(TileFormat::RgbaHalf)) {
        // The pixel-by-pixel road, kept for its exact outcome: a half-float tile is created
        // for every visible pixel but takes no 8-bit write.
        for (int64_t cy = y0; cy < y1; ++cy) {
            for (int64_t cx = x0; cx < x1; ++cx) {
                const uint8_t* p = sourcePixel(cx, cy);
                if (p[3] == 0)
                    continue;
                uint32_t packed;
                std::memcpy(&packed, p, 4);
                setPixel(int32_t(cx), int32_t(cy), Colour::fromRgba8(packed));
            }
        }
        return;
    }
    // 8-bit tiles: a byte over 255 comes back from Colour::toRgba8 as the same byte, so the
    // visible runs of each row are copied whole, one tile at a time.
    const int64_t s = tileSize_;
    const size_t tileBytes = size_t(Tile::byteSizeFor(tileSize_, format_));
    // Copies the visible runs of one tile's part of the image; `target` is asked for the
    // bytes at the first run only, so a tile the image leaves transparent is not made.
    auto copyRuns = [&](int64_t tx, int64_t ty, const auto& target) {
        const int64_t ox = tx * s, oy = ty * s;
        const int64_t px0 = std::max(x0, ox), px1 = std::min(x1, ox + s);
        const int64_t py0 = std::max(y0, oy), py1 = std::min(y1, oy + s);
        uint8_t* dst = nullptr;
        for (int64_t py = py0; py < py1; ++py) {
            const uint8_t* row = sourcePixel(px0, py);
            int64_t px = px0;
            while (px < px1) {
                while (px < px1 && row[(px - px0) * 4 + 3] == 0)
                    ++px;
                const int64_t runStart = px;
                while (px < px1 && row[(px - px0) * 4 + 3] != 0)
                    ++px;
                if (px == runStart)
                    continue;
                if (!dst)
                    dst = target();
                std::memcpy(dst + ((py - oy) * s + (runStart - ox)) * 4, row + (runStart - px0) * 4,
                            size_t(px - runStart) * 4);
            }
        }
        return dst != nullptr;
    };
    // Positions without a tile are filled on the workers, each into a buffer of its own that
    // becomes the tile: the page faults of a large image's new tiles are spread over every
    // core instead of coming one after another here. Existing tiles are written in place.
    struct NewTile {
        int32_t tx, ty;
        PixelBytes bytes;
    };
    std::vector<NewTile> fresh;
    for (int64_t ty = y0 / s; ty <= (y1 - 1) / s; ++ty) {
        for (int64_t tx = x0 / s; tx <= (x1 - 1) / s; ++tx) {
            if (!findTile(int32_t(tx), int32_t(ty))) {
                fresh.push_back(NewTile{int32_t(tx), int32_t(ty), {}});
                continue;
            }
            std::shared_ptr<Tile> tile;
            if (copyRuns(tx, ty, [&] {
                    tile = tileAt(int32_t(tx), int32_t(ty));
                    return tile->pixelsForWrite();
                }))
                tile->recordWrite();
        }
    }
    parallel::forEachIndex(int64_t(fresh.size()), 0, 1, [&](int64_t i) {
        NewTile& t = fresh[size_t(i)];
        if (!copyRuns(t.tx, t.ty, [&] {
                t.bytes = takeZeroedTileBuffer(tileBytes);
                return t.bytes.data();
            }))
            t.bytes = PixelBytes();
    });
    for (NewTile& t : fresh) {
        if (!t.bytes.empty())
            tileForLoad(t.tx, t.ty, std::move(t.bytes))->recordWrite();
    }
}

std::vector<TileRecord> TiledCanvas::snapshotRect(const Rect& rect) const {
    const std::vector<TileKey> keys = tileKeysInRect(rect);
    std::vector<TileRecord> records(keys.size());
    std::vector<const Tile*> tiles(keys.size(), nullptr);
    std::vector<const uint8_t*> bytes(keys.size(), nullptr);
    // Paged in here, on the owner's thread; the copies (a whole layer's for a filter's undo
    // step: 192 tiles of 3000 x 4000 took 6-8 ms one by one) are made on every thread.
    for (size_t i = 0; i < keys.size(); ++i) {
        records[i].key = keys[i];
        auto it = tiles_.find(keys[i]);
        if (it != tiles_.end()) {
            tiles[i] = it->second.get();
            bytes[i] = it->second->pixelsForRead();
            records[i].present = true;
        }
    }
    parallel::forEachIndex(int64_t(keys.size()), 0, kTilesPerWorker, [&](int64_t i) {
        if (const uint8_t* p = bytes[size_t(i)])
            records[size_t(i)].data.assign(p, p + tiles[size_t(i)]->byteSize());
    });
    return records;
}

Rect TiledCanvas::opaqueBounds() const {
    const int64_t s = tileSize_;
    bool any = false;
    int64_t ux0 = 0, uy0 = 0, ux1 = 0, uy1 = 0; // union, ends exclusive
    for (const auto& [key, tile] : tiles_) {
        if (tileHoldsNothing(*tile))
            continue;
        const int64_t ox = int64_t(key.tx) * s;
        const int64_t oy = int64_t(key.ty) * s;
        if (ox + s <= 0 || oy + s <= 0 || ox >= width_ || oy >= height_)
            continue;
        if (any && ox >= ux0 && oy >= uy0 && ox + s <= ux1 && oy + s <= uy1)
            continue;
        int bx0, by0, bx1, by1;
        if (!tile->opaqueBounds(bx0, by0, bx1, by1))
            continue;
        const int64_t x0 = std::max<int64_t>(0, ox + bx0), x1 = std::min<int64_t>(width_, ox + bx1 + 1);
        const int64_t y0 = std::max<int64_t>(0, oy + by0), y1 = std::min<int64_t>(height_, oy + by1 + 1);
        if (x0 >= x1 || y0 >= y1)
            continue;
        if (!any) {
            ux0 = x0, uy0 = y0, ux1 = x1, uy1 = y1;
            any = true;
        } else {
            ux0 = std::min(ux0, x0), uy0 = std::min(uy0, y0);
            ux1 = std::max(ux1, x1), uy1 = std::max(uy1, y1);
        }
    }
    if (!any)
        return Rect{};
    return Rect{int32_t(ux0), int32_t(uy0), int32_t(ux1 - ux0), int32_t(uy1 - uy0)};
}

void TiledCanvas::translate(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0)
        return;
    TileMap old;
    old.swap(tiles_);
    const int32_t s = tileSize_;
    for (const auto& [key, oldTile] : old) {
        if (tileHoldsNothing(*oldTile))
            continue;
        // Half-float content moves too, byte for byte: dropping it would lose the layer.
        const int bpp = oldTile->bytesPerPixel();
        const uint8_t* src = oldTile->pixelsForRead();
        const int64_t ox = int64_t(key.tx) * s + dx;
        const int64_t oy = int64_t(key.ty) * s + dy;
        const int64_t tx0 = floorDiv64(ox, s), tx1 = floorDiv64(ox + s - 1, s);
        const int64_t ty0 = floorDiv64(oy, s), ty1 = floorDiv64(oy + s - 1, s);
        for (int64_t ty = ty0; ty <= ty1; ++ty) {
            for (int64_t tx = tx0; tx <= tx1; ++tx) {
                std::shared_ptr<Tile> tile = tileAt(int32_t(tx), int32_t(ty));
                uint8_t* dst = tile->pixelsForWrite();
                const int64_t nx = tx * s, ny = ty * s;
                const int64_t x0 = std::max(ox, nx), x1 = std::min(ox + s, nx + s);
                const int64_t y0 = std::max(oy, ny), y1 = std::min(oy + s, ny + s);
                for (int64_t y = y0; y < y1; ++y) {
                    std::memcpy(dst + ((y - ny) * s + (x0 - nx)) * bpp,
                                src + ((y - oy) * s + (x0 - ox)) * bpp, size_t(x1 - x0) * bpp);
                }
                tile->recordWrite();
            }
        }
    }
}

void TiledCanvas::writeRegionFromPsd(int32_t canvasWidth, int32_t canvasHeight, int32_t x, int32_t y,
                                     int32_t w, int32_t h, RegionWriteContext& context) {
    const int64_t x0 = std::max<int64_t>(0, x), x1 = std::min<int64_t>(int64_t(x) + w, canvasWidth);
    const int64_t y0 = std::max<int64_t>(0, y), y1 = std::min<int64_t>(int64_t(y) + h, canvasHeight);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int64_t s = tileSize_;
    for (int64_t ty = y0 / s; ty <= (y1 - 1) / s; ++ty) {
        for (int64_t tx = x0 / s; tx <= (x1 - 1) / s; ++tx) {
            const int64_t px0 = std::max(x0, tx * s), px1 = std::min(tx * s + s, x1);
            const int64_t py0 = std::max(y0, ty * s), py1 = std::min(ty * s + s, y1);
            if (px0 >= px1 || py0 >= py1)
                continue;
            if (context.coverage) {
                bool visible = false;
                for (int64_t py = py0; py < py1 && !visible; ++py) {
                    const uint8_t* row = context.coverage + (py - context.coverageY) * context.coverageStride;
                    for (int64_t px = px0; px < px1; ++px) {
                        if (row[px - context.coverageX] != 0) {
                            visible = true;
                            break;
                        }
                    }
                }
                if (!visible)
                    continue;
            }
            std::shared_ptr<Tile> tile = tileAt(int32_t(tx), int32_t(ty));
            RegionTileJob job;
            job.pixels = tile->pixelsForWrite();
            job.tile = std::move(tile);
            job.tx = int32_t(tx);
            job.ty = int32_t(ty);
            job.x0 = int32_t(px0);
            job.y0 = int32_t(py0);
            job.x1 = int32_t(px1);
            job.y1 = int32_t(py1);
            context.jobs.push_back(std::move(job));
        }
    }
}

} // namespace vesk
