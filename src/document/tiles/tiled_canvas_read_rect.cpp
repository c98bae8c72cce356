/*
 * Copies a rectangle of the canvas into the caller's RGBA8 buffer. The request is clipped to the
 * canvas, the RGBA8 tiles under it are listed on the calling thread, and parallel jobs then copy
 * the overlapping rows. Output pixels outside the canvas, or with no such tile, keep what the
 * buffer held.
 */
#include "core/parallel_for.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cstring>

namespace vesk {

void TiledCanvas::readRect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out,
                           int64_t stride) const {
    if (!out || width <= 0 || height <= 0)
        return;
    // The sums are 64-bit, so x + width cannot overflow near the top of the 32-bit range.
    const int64_t cx0 = std::max<int64_t>(x, 0);
    const int64_t cy0 = std::max<int64_t>(y, 0);
    const int64_t cx1 = std::min<int64_t>(int64_t(x) + width, width_);
    const int64_t cy1 = std::min<int64_t>(int64_t(y) + height, height_);
    if (cx0 >= cx1 || cy0 >= cy1)
        return;
    const Rect clipped{int32_t(cx0), int32_t(cy0), int32_t(cx1 - cx0), int32_t(cy1 - cy0)};

    struct Job {
        const uint8_t* src;
        int64_t ox, oy;
    };
    std::vector<Job> jobs;
    const int64_t s = tileSize_;
    for (const TileKey& key : tileKeysInRect(clipped)) {
        auto it = tiles_.find(key);
        if (it == tiles_.end() || !it->second->isRgba8())
            continue;
        // Paging in happens here, on the calling thread; the workers only copy bytes.
        jobs.push_back({it->second->pixelsForRead(), int64_t(key.tx) * s, int64_t(key.ty) * s});
    }
    parallel::forEachIndex(int64_t(jobs.size()), 0, 4, [&](int64_t i) {
        const Job& j = jobs[size_t(i)];
        const int64_t x0 = std::max(cx0, j.ox), x1 = std::min(cx1, j.ox + s);
        const int64_t y0 = std::max(cy0, j.oy), y1 = std::min(cy1, j.oy + s);
        for (int64_t row = y0; row < y1; ++row) {
            // With x = -10, canvas column 0 lands 10 pixels, or 40 bytes, into its output row.
            std::memcpy(out + (row - y) * stride + (x0 - x) * 4, j.src + ((row - j.oy) * s + (x0 - j.ox)) * 4,
                        size_t(x1 - x0) * 4);
        }
    });
}

} // namespace vesk
