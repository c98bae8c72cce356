/*
 * Makes the images and tile copies a pass over a layer works with, sharing the large memory work
 * among threads. Tiles are looked up on the calling thread. An image is cleared only if the canvas
 * read would leave some of its bytes unset, and a result image is never cleared.
 */
#include "document/canvas_pass_images.h"

#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

#include <cstring>

namespace vesk::passimages {

namespace {

// A new QImage has uninitialised pixels, and the advice is given before anything here touches
// them.
QImage advised(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888);
    if (!image.isNull())
        adviseHugePages(image.bits(), size_t(image.sizeInBytes()));
    return image;
}

// Needs a non-empty rect. The bounds test comes first, so the tile divisions see no negative
// coordinates; the sums are 64-bit so that a far-off rect cannot overflow. With tiles of 256, x =
// 200 and width 100 check columns 0 to 299 / 256 = 1.
bool coveredByTiles(const TiledCanvas& canvas, const Rect& rect) {
    if (rect.x < 0 || rect.y < 0 || int64_t(rect.x) + rect.width > canvas.width() ||
        int64_t(rect.y) + rect.height > canvas.height())
        return false;
    const int s = canvas.tileSize();
    for (int ty = rect.y / s; ty <= (rect.y + rect.height - 1) / s; ++ty) {
        for (int tx = rect.x / s; tx <= (rect.x + rect.width - 1) / s; ++tx) {
            const auto tile = canvas.findTile(tx, ty);
            if (!tile || !tile->isRgba8())
                return false;
        }
    }
    return true;
}

} // namespace

QImage canvasRect(const TiledCanvas& canvas, const Rect& rect) {
    if (rect.width <= 0 || rect.height <= 0)
        return QImage();
    QImage image = advised(rect.width, rect.height);
    if (image.isNull())
        return image;
    // Row pointers taken here: scanLine on the workers would each ask the image to detach.
    uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const size_t rowBytes = size_t(image.width()) * 4;
    // Cleared first where the read below leaves places as they are: outside the canvas, and
    // where it has no tile or a half-float one.
    if (!coveredByTiles(canvas, rect)) {
        parallel::forChunks(image.height(), 0, 64, [&](int64_t begin, int64_t end) {
            for (int64_t y = begin; y < end; ++y)
                std::memset(bits + y * stride, 0, rowBytes);
        });
    }
    canvas.readRect(rect.x, rect.y, rect.width, rect.height, bits, stride);
    return image;
}

QImage forResult(int width, int height) {
    if (width <= 0 || height <= 0)
        return QImage();
    return advised(width, height);
}

// Records keep the order of the keys; one without a tile stays not present, with no data. The
// vectors are sized up front, so each worker fills its own record without a lock, and the shared
// pointers keep the tiles alive during the copy.
std::vector<TileRecord> snapshotRect(const TiledCanvas& canvas, const Rect& rect) {
    const std::vector<TileKey> keys = canvas.tileKeysInRect(rect);
    std::vector<TileRecord> records(keys.size());
    std::vector<std::shared_ptr<Tile>> tiles(keys.size());
    std::vector<const uint8_t*> bytes(keys.size(), nullptr);
    // Paged in here; the workers only copy resident bytes.
    for (size_t i = 0; i < keys.size(); ++i) {
        records[i].key = keys[i];
        tiles[i] = canvas.findTile(keys[i].tx, keys[i].ty);
        if (tiles[i]) {
            bytes[i] = tiles[i]->pixelsForRead();
            records[i].present = true;
        }
    }
    parallel::forEachIndex(int64_t(keys.size()), 0, 4, [&](int64_t i) {
        if (const uint8_t* p = bytes[size_t(i)])
            records[size_t(i)].data.assign(p, p + tiles[size_t(i)]->byteSize());
    });
    return records;
}

} // namespace vesk::passimages
