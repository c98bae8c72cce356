#include "document/layers/layer_canvas_ops.h"

#include "core/parallel_for.h"
#include "document/tiles/tile_buffer_pool.h"

#include <cstring>
#include <deque>

namespace vesk {

void copyTiles(const TiledCanvas& source, TiledCanvas& destination) {
    struct TileCopy {
        const uint8_t* from;
        std::shared_ptr<Tile> to;
        PixelBytes bytes;
    };
    std::vector<TileCopy> copies;
    copies.reserve(source.tiles().size());
    // Each source tile stays resident until its bytes are copied: paging in a later one may
    // run the pager's budget pass, which would otherwise pack an earlier one away.
    std::deque<TileReadPin> pins;
    for (const auto& [key, tile] : source.tiles()) {
        std::shared_ptr<Tile> target = destination.tileAt(key.tx, key.ty);
        pins.emplace_back(*tile);
        const uint8_t* bytes = tile->pixelsForRead();
        if (tile->byteSize() != target->byteSize())
            continue;
        copies.push_back({bytes, std::move(target), tilebuffers::take(size_t(tile->byteSize()))});
    }
    // The bytes move on all threads: a whole layer's copy (the undo capture of Merge Down,
    // Duplicate Layer) is a walk over as much memory as the merge it goes with, and on one
    // thread it took longer.
    parallel::forEachIndex(int64_t(copies.size()), 0, 4, [&](int64_t i) {
        TileCopy& c = copies[size_t(i)];
        std::memcpy(c.bytes.data(), c.from, c.bytes.size());
    });
    // adoptData settles the save hand-off, forgets a stored copy and records the write.
    for (TileCopy& c : copies)
        c.to->adoptData(std::move(c.bytes));
}

void copyCanvasContent(const TiledCanvas& source, TiledCanvas& destination) {
    destination.resetEmpty(source.width(), source.height());
    copyTiles(source, destination);
    destination.touchAllTiles();
}

std::vector<TileRecord> snapshotTiles(const TiledCanvas& canvas) {
    std::vector<TileRecord> records;
    const int32_t s = canvas.tileSize();
    const int32_t columns = canvas.width() > 0 ? (canvas.width() + s - 1) / s : 0;
    const int32_t rows = canvas.height() > 0 ? (canvas.height() + s - 1) / s : 0;
    records.reserve(size_t(columns) * size_t(rows));
    for (int32_t ty = 0; ty < rows; ++ty) {
        for (int32_t tx = 0; tx < columns; ++tx) {
            TileRecord record;
            record.key = TileKey{tx, ty};
            if (std::shared_ptr<Tile> tile = canvas.findTile(tx, ty)) {
                record.present = true;
                const uint8_t* bytes = tile->pixelsForRead();
                record.data.assign(bytes, bytes + tile->byteSize());
            }
            records.push_back(std::move(record));
        }
    }
    return records;
}

void restoreTileSnapshots(TiledCanvas& canvas, const std::vector<TileRecord>& records) {
    for (const TileRecord& record : records) {
        if (!record.present) {
            if (canvas.findTile(record.key.tx, record.key.ty))
                canvas.removeTile(record.key);
            continue;
        }
        std::shared_ptr<Tile> tile = canvas.findTile(record.key.tx, record.key.ty);
        if (!tile) {
            tile = canvas.tileAt(record.key.tx, record.key.ty);
            canvas.trimChangeLog();
        }
        // adoptData settles the save hand-off, forgets a paged or packed copy and records
        // the write (revision, dirty, change log).
        if (int64_t(record.data.size()) == tile->byteSize())
            tile->adoptData(PixelBytes(record.data));
    }
}

} // namespace vesk
