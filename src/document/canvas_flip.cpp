/*
 * Mirrors a canvas by gathering: the non-empty tiles are collected as sources, the keys their
 * pixels land in are worked out, the old tiles are removed, and fresh destination tiles are filled
 * from the sources. The source map holds shared pointers, so the old tiles outlive their removal
 * from the canvas. Workers only read that map and each write to a destination of their own, so
 * they need no lock.
 */
#include "document/canvas_flip.h"

#include "core/parallel_for.h"

#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace vesk::canvasflip {

namespace {

// Rounds down where plain division truncates toward zero: with s = 256, p = -1 gives -256 / 256 =
// -1, so pixel -1 belongs to tile -1 and not to tile 0. Needs s above 0.
int64_t floorDiv(int64_t p, int64_t s) {
    return (p < 0 ? p - s + 1 : p) / s;
}

struct Source {
    std::shared_ptr<Tile> tile;
    const uint8_t* pixels = nullptr;
};

struct Destination {
    std::shared_ptr<Tile> tile;
    uint8_t* pixels = nullptr;
};

} // namespace

void mirror(TiledCanvas& canvas, bool horizontal, int maxThreads) {
    if (canvas.tileCount() == 0)
        return;
    const int64_t s = canvas.tileSize();
    // The mirror line: pixel p maps to extent - 1 - p, also outside [0, extent).
    const int64_t extent = horizontal ? canvas.width() : canvas.height();

    // Sources, paged in here on the main thread; tiles holding nothing are left behind.
    std::unordered_map<TileKey, Source, TileKeyHash> sources;
    std::vector<TileKey> oldKeys;
    oldKeys.reserve(canvas.tileCount());
    int bytesPerPixel = 4;
    for (const auto& [key, tile] : canvas.tiles()) {
        oldKeys.push_back(key);
        // Tested before pixelsForRead, so a paged-out tile known to be empty is not read back in.
        if (!tile->isResident() && tile->allZero())
            continue;
        const uint8_t* pixels = tile->pixelsForRead();
        if (tileBytesAllZero(pixels, size_t(tile->byteSize())))
            continue;
        bytesPerPixel = tile->bytesPerPixel();
        sources.emplace(key, Source{tile, pixels});
    }

    // Where each source's pixels land: one or two tiles along the mirrored axis.
    std::unordered_set<TileKey, TileKeyHash> destinationKeys;
    for (const auto& [key, source] : sources) {
        const int64_t first = int64_t(horizontal ? key.tx : key.ty) * s;
        // With extent 300 and tiles of 256, tile 0 lands on pixels 44 to 299, thus in tiles 0 and
        // 1. When the extent is a multiple of the tile size, each source fills exactly one tile.
        const int64_t lo = extent - 1 - (first + s - 1);
        const int64_t hi = extent - 1 - first;
        for (int64_t t = floorDiv(lo, s); t <= floorDiv(hi, s); ++t) {
            destinationKeys.insert(horizontal ? TileKey{int32_t(t), key.ty} : TileKey{key.tx, int32_t(t)});
        }
    }

    // Removal comes before tileAt below, which would otherwise hand back a source tile to be
    // overwritten while others still read from it.
    for (const TileKey& key : oldKeys)
        canvas.removeTile(key);
    std::vector<Destination> destinations;
    destinations.reserve(destinationKeys.size());
    for (const TileKey& key : destinationKeys) {
        std::shared_ptr<Tile> tile = canvas.tileAt(key.tx, key.ty);
        // A tile of another byte size than its sources (never expected) is left empty.
        uint8_t* pixels = tile->bytesPerPixel() == bytesPerPixel ? tile->pixelsForWrite() : nullptr;
        destinations.push_back(Destination{std::move(tile), pixels});
    }

    const size_t bpp = size_t(bytesPerPixel);
    const size_t rowBytes = size_t(s) * bpp;
    parallel::forEachIndex(int64_t(destinations.size()), maxThreads, 2, [&](int64_t index) {
        const Destination& d = destinations[size_t(index)];
        if (!d.pixels)
            return;
        const int64_t x0 = int64_t(d.tile->tx()) * s;
        const int64_t y0 = int64_t(d.tile->ty()) * s;
        for (int64_t ly = 0; ly < s; ++ly) {
            uint8_t* out = d.pixels + size_t(ly) * rowBytes;
            if (!horizontal) {
                const int64_t sy = extent - 1 - (y0 + ly);
                const TileKey key{d.tile->tx(), int32_t(floorDiv(sy, s))};
                auto it = sources.find(key);
                if (it == sources.end())
                    continue;
                const int64_t row = sy - int64_t(key.ty) * s;
                std::memcpy(out, it->second.pixels + size_t(row) * rowBytes, rowBytes);
                continue;
            }
            // Horizontal: a row gathers from at most two source tiles, each reversed.
            int64_t cachedTx = INT64_MIN;
            const uint8_t* sourceRow = nullptr;
            for (int64_t lx = 0; lx < s; ++lx) {
                const int64_t sx = extent - 1 - (x0 + lx);
                const int64_t tx = floorDiv(sx, s);
                // The map is searched only when the source column changes; the INT64_MIN start
                // matches no column, so the first pixel does a lookup.
                if (tx != cachedTx) {
                    cachedTx = tx;
                    auto it = sources.find(TileKey{int32_t(tx), d.tile->ty()});
                    sourceRow = it == sources.end() ? nullptr : it->second.pixels + size_t(ly) * rowBytes;
                }
                if (sourceRow)
                    std::memcpy(out + size_t(lx) * bpp, sourceRow + size_t(sx - tx * s) * bpp, bpp);
            }
        }
    });

    for (const Destination& d : destinations) {
        // A source that straddles two destinations may have all its content in one of them, which
        // leaves the other empty.
        if (!d.pixels || tileBytesAllZero(d.pixels, size_t(d.tile->byteSize())))
            canvas.removeTile(d.tile->key());
        else
            d.tile->recordWrite();
    }
}

} // namespace vesk::canvasflip
