#pragma once

#include "core/colour.h"
#include "core/core_types.h"
#include "document/tiles/tile.h"
#include "document/tiles/tile_change_log.h"
#include "document/tiles/tile_key.h"
#include "document/tiles/tile_record.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk {

// A coverage mask of one byte per canvas pixel (rows of `width` bytes), such as a
// selection's bytes. Pixels outside it count as 0.
struct FillData;

struct CoverageMask {
    const uint8_t* bytes = nullptr;
    int32_t width = 0;
    int32_t height = 0;

    uint8_t at(int32_t x, int32_t y) const {
        if (!bytes || x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return bytes[size_t(y) * size_t(width) + size_t(x)];
    }
};

// One part of a tile that a parallel reader fills: [x0, x1) x [y0, y1) in canvas pixels.
struct RegionTileJob {
    std::shared_ptr<Tile> tile;
    uint8_t* pixels = nullptr; // the tile's bytes, already through the write gate
    int32_t tx = 0;
    int32_t ty = 0;
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

// What writeRegionFromPsd reads and fills. With a coverage plane (a layer's alpha channel,
// `coverageStride` bytes a row, its byte (0, 0) at canvas pixel (coverageX, coverageY)),
// tiles whose part of the region is wholly transparent are left out.
struct RegionWriteContext {
    const uint8_t* coverage = nullptr;
    int32_t coverageX = 0;
    int32_t coverageY = 0;
    int64_t coverageStride = 0;
    std::vector<RegionTileJob> jobs;
};

// A sparse image in square tiles; a position without a tile is transparent. The tile map
// is not clipped to the canvas size: content may lie at negative positions or beyond the
// edges, and operations that produce images clip instead.
//
// Keeps a change log of the keys of created and written tiles for consumers with cursors
// of their own (the GPU tile cache).
//
// Main thread only. Parallel jobs may write into tiles the main thread created and passed
// through the write gate; they never touch the map or the log.
class TiledCanvas {
public:
    using TileMap = std::unordered_map<TileKey, std::shared_ptr<Tile>, TileKeyHash>;

    TiledCanvas(int32_t width, int32_t height, int32_t tileSize, uint8_t format);
    ~TiledCanvas();
    TiledCanvas(const TiledCanvas&) = delete;
    TiledCanvas& operator=(const TiledCanvas&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t tileSize() const { return tileSize_; }
    uint8_t format() const { return format_; }
    bool isPageable() const { return pageable_; }
    const TileMap& tiles() const { return tiles_; }
    size_t tileCount() const { return tiles_.size(); }

    std::shared_ptr<Tile> findTile(int32_t tx, int32_t ty) const;
    // Get-or-create; never null.
    std::shared_ptr<Tile> tileAt(int32_t tx, int32_t ty);
    // As tileAt, with the stored bytes of a document being read: a new tile adopts them, an
    // existing one takes them through adoptData (wrong lengths are ignored).
    std::shared_ptr<Tile> tileForLoad(int32_t tx, int32_t ty, PixelBytes&& stored);
    // Takes the tile at key out of the map (a holder of its pointer keeps it alive) and logs
    // the key, so consumers drop what they cached for it. True when a tile was there.
    bool removeTile(TileKey key);
    void forEachTile(std::function<void(const std::shared_ptr<Tile>&)> fn) const;
    // Every key from the rectangle's first to its last pixel, rows outer; not tested for
    // emptiness (a zero width still yields the column of x - 1).
    std::vector<TileKey> tileKeysInRect(const Rect& rect) const;
    // Calls visitor(const std::shared_ptr<Tile>&) for every existing tile meeting rect.
    template <typename Visitor> void visitTilesInRect(const Rect& rect, Visitor&& visitor) const;

    Colour pixelAt(int32_t x, int32_t y) const;
    void setPixel(int32_t x, int32_t y, Colour c);
    void fill(Colour c, bool onlyMissing);
    // Renders a fill's gradient (linear, radial or along its path) into every tile position of
    // the canvas, creating tiles; pixels of edge tiles outside the canvas keep their values and
    // half-float tiles receive nothing. Tiles are made ready for writing here and rendered in
    // parallel, one tile per work item.
    void fillGradient(const FillData& fill);
    void clear();
    void resetEmpty(int32_t width, int32_t height);
    // A new canvas size with every tile kept where it is (tiles beyond the new edges stay,
    // so a later enlargement shows them again).
    void setSize(int32_t width, int32_t height);
    // Puts back a tile map taken earlier (the same tile objects) with the size it had: the
    // change log then lists every tile once, each marked written (revision and dirty), so
    // every consumer reads them all again. For undoing a canvas-wide pass that was cut short.
    void restoreTiles(TileMap tiles, int32_t width, int32_t height);
    void touchAllTiles();
    void setPageable(bool flag);

    // Change log, in absolute indices: entries [changeLogBase, changeLogEnd) are present.
    void trimChangeLog() { log_->trim(); }
    int64_t changeLogBase() const { return log_->base(); }
    int64_t changeLogEnd() const { return log_->end(); }
    size_t changeLogSize() const { return log_->size(); }
    // Replays the log from the consumer's cursor: visitor.present(key, tile) for keys with
    // a tile, visitor.missing(key) for the others; then the cursor is the log's end. False
    // (cursor unchanged) when entries the consumer never saw were trimmed away.
    template <typename Visitor> bool changesSince(int64_t& cursor, Visitor&& visitor);

    // Images are Format_RGBA8888. Half-float canvases give transparent images and take none.
    QImage toImage() const;
    QImage copyRectToImage(const Rect& rect) const;
    // Copies the canvas pixels of the rectangle into 8-bit RGBA rows of `stride` bytes, out[0]
    // being pixel (x, y). Pixels outside the canvas, in missing tiles or in half-float tiles are
    // left as they were (the caller zeroes them). Tiles are paged in on the calling thread and
    // copied in parallel.
    void readRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out, int64_t stride) const;
    void writeImage(const Rect& rect, const QImage& image, const CoverageMask* selection = nullptr);
    void loadFromImage(const QImage& image);
    // Writes image pixel (c, r) to canvas pixel (x + c, y + r) as setPixel would with each byte
    // over 255, skipping targets outside 0..canvasWidth-1 x 0..canvasHeight-1 and pixels whose
    // alpha is 0 (so fully transparent areas create no tiles). Images of another format are
    // converted to Format_RGBA8888 first.
    void blitImage(const QImage& image, int x, int y, int canvasWidth, int canvasHeight);

    std::vector<TileRecord> snapshotRect(const Rect& rect) const;
    Rect opaqueBounds() const;
    void translate(int32_t dx, int32_t dy);
    void writeRegionFromPsd(int32_t canvasWidth, int32_t canvasHeight, int32_t x, int32_t y, int32_t w,
                            int32_t h, RegionWriteContext& context);

private:
    struct KeyRange {
        int64_t tx0, ty0, tx1, ty1;
    };
    KeyRange keyRange(const Rect& rect) const;
    std::shared_ptr<Tile> createTile(TileKey key);

    int32_t width_;
    int32_t height_;
    int32_t tileSize_;
    uint8_t format_;
    TileMap tiles_;
    bool pageable_ = false;
    std::shared_ptr<TileChangeLog> log_;
};

// Replaces the canvas a holder owns and deletes the previous one.
void resetTiledCanvas(std::unique_ptr<TiledCanvas>& holder, std::unique_ptr<TiledCanvas> canvas);

// The image itself (sharing its data) when it is Format_RGBA8888, else a converted copy.
QImage toRgba8888(const QImage& image);

template <typename Visitor> void TiledCanvas::visitTilesInRect(const Rect& rect, Visitor&& visitor) const {
    if (rect.width <= 0 || rect.height <= 0 || tiles_.empty())
        return;
    const KeyRange r = keyRange(rect);
    const int64_t positions = (r.tx1 - r.tx0 + 1) * (r.ty1 - r.ty0 + 1);
    if (positions < int64_t(tiles_.size())) {
        for (int64_t ty = r.ty0; ty <= r.ty1; ++ty) {
            for (int64_t tx = r.tx0; tx <= r.tx1; ++tx) {
                auto it = tiles_.find(TileKey{int32_t(tx), int32_t(ty)});
                if (it != tiles_.end())
                    visitor(it->second);
            }
        }
        return;
    }
    const int64_t s = tileSize_;
    for (const auto& [key, tile] : tiles_) {
        const int64_t x = int64_t(key.tx) * s;
        const int64_t y = int64_t(key.ty) * s;
        if (rect.x < s + x && x < int64_t(rect.x) + rect.width && rect.y < s + y &&
            y < int64_t(rect.y) + rect.height)
            visitor(tile);
    }
}

template <typename Visitor> bool TiledCanvas::changesSince(int64_t& cursor, Visitor&& visitor) {
    log_->trim();
    if (cursor < log_->base())
        return false;
    const int64_t end = log_->end();
    for (int64_t i = cursor; i < end; ++i) {
        const TileKey key = log_->at(i);
        auto it = tiles_.find(key);
        if (it != tiles_.end())
            visitor.present(key, it->second);
        else
            visitor.missing(key);
    }
    cursor = end;
    return true;
}

} // namespace vesk
