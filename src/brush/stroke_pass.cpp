/*
 * Reworks the alpha of a finished stroke in place, tile by tile, through three passes: pattern
 * texture, second tip and wet edges. The texture and second-tip passes share one path: the painted
 * tiles become jobs with writable pointers, workers change alpha through storeAlpha, and after the
 * join the calling thread records the tiles that changed. Wet edges reads across tile borders, so
 * it runs on the calling thread alone and keeps its results aside until every tile has been
 * computed.
 */
#include "brush/stroke_pass.h"

#include "brush/dual_brush_settings.h"
#include "brush/dual_tip_mask.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_blend.h"
#include "core/parallel_for.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace wetedges {

// Compares the pixel with the mean of itself and its twelve taps, hence the 13. Deep inside a
// solid stroke a = 1 and tapSum = 12, so edge is 0 and the result is fill. On a straight rim with
// half the taps empty, tapSum = 6 gives a mean of 0.54 and edge 0.46; with fill 0.4 the pixel
// keeps about 0.68.
float remap(float a, float tapSum, float fill) {
    // Also turns away NaN, and keeps the division by a below from meeting 0.
    if (!(a > 0.0f))
        return 0.0f;
    const float blurred = (a + tapSum) / 13.0f;
    const float edge = std::clamp((a - blurred) / a, 0.0f, 1.0f);
    const float keep = fill + (1.0f - fill) * edge;
    return std::clamp(a * keep, 0.0f, a);
}

} // namespace wetedges

namespace strokepass {

namespace {

// Rounds to nearest, so a byte divided by 255 and stored again comes back as the same byte.
uint8_t alphaByte(float a) {
    return uint8_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f));
}

// A pass's new alpha for pixel p, whose alpha was a: written, and noted, only when the byte
// changes.
inline void storeAlpha(uint8_t* p, float a, float next, bool& wrote) {
    if (next == a)
        return;
    const uint8_t b = alphaByte(next);
    if (b != p[3]) {
        p[3] = b;
        wrote = true;
    }
}

// One visited tile with its bytes already through the write gate (taken on the main
// thread, so workers only touch resident bytes).
struct PassJob {
    std::shared_ptr<Tile> tile;
    uint8_t* pixels = nullptr;
    int32_t x0 = 0; // canvas origin
    int32_t y0 = 0;
    bool wrote = false;
};

// Must run before the workers start, since it takes the write pointers. Each job holds its tile by
// shared_ptr, which keeps the tile alive for as long as the raw pixel pointer is in use.
std::vector<PassJob> gateJobs(const std::vector<std::shared_ptr<Tile>>& tiles) {
    std::vector<PassJob> jobs;
    jobs.reserve(tiles.size());
    for (const std::shared_ptr<Tile>& tile : tiles) {
        PassJob job;
        job.tile = tile;
        job.pixels = tile->pixelsForWrite();
        job.x0 = tile->tx() * tile->size();
        job.y0 = tile->ty() * tile->size();
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Each index hands the body a different job, so workers can set that job's wrote flag without a
// lock. An empty list would ask for 0 threads, hence the lower bound of 1.
void runJobs(std::vector<PassJob>& jobs, const std::function<void(PassJob&)>& body) {
    const int threads = std::min<int>(int(jobs.size()), parallel::hardwareThreads());
    parallel::forEachIndex(int64_t(jobs.size()), std::max(1, threads), 1,
                           [&](int64_t i) { body(jobs[size_t(i)]); });
}

// Call only after runJobs has returned, when no worker is still setting the flags. A tile whose
// bytes all stayed the same is not recorded.
void markWritten(std::vector<PassJob>& jobs) {
    for (PassJob& job : jobs) {
        if (job.wrote)
            job.tile->recordWrite();
    }
}

} // namespace

bool tileHoldsPaint(Tile& tile) {
    if (!tile.isRgba8())
        return false;
    // The flag settles this without asking for the tile's bytes. Any other tile is decided by the
    // scan below, which looks at all four channels, so colour left under alpha 0 still counts as
    // paint.
    if (!tile.isResident() && tile.allZero())
        return false;
    const uint8_t* p = tile.pixelsForRead();
    return !tileBytesAllZero(p, size_t(tile.byteSize()));
}

std::vector<std::shared_ptr<Tile>> paintedTiles(const TiledCanvas& buffer) {
    std::vector<std::shared_ptr<Tile>> out;
    out.reserve(buffer.tileCount());
    for (const auto& [key, tile] : buffer.tiles()) {
        if (tile && tileHoldsPaint(*tile))
            out.push_back(tile);
    }
    std::sort(out.begin(), out.end(), [](const std::shared_ptr<Tile>& a, const std::shared_ptr<Tile>& b) {
        return a->ty() != b->ty() ? a->ty() < b->ty() : a->tx() < b->tx();
    });
    return out;
}

void applyTexture(TiledCanvas& buffer, const stroketex::State& state) {
    // The negated comparison also refuses a NaN depth.
    if (!state.on || !(state.depth > 0.0f) || !state.texture || !state.texture->hasPixels())
        return;
    std::vector<PassJob> jobs = gateJobs(paintedTiles(buffer));
    const int32_t size = buffer.tileSize();
    const TextureAsset& pattern = *state.texture;
    // Keeps the divisions below finite when a pattern dimension is 0.
    const float tw = std::max(state.tileWidth, 1e-6f);
    const float th = std::max(state.tileHeight, 1e-6f);
    runJobs(jobs, [&](PassJob& job) {
        for (int32_t row = 0; row < size; ++row) {
            uint8_t* p = job.pixels + size_t(row) * size_t(size) * 4;
            for (int32_t col = 0; col < size; ++col, p += 4) {
                if (p[3] == 0)
                    continue;
                const float a = float(p[3]) / 255.0f;
                float qx = 0.0f, qy = 0.0f;
                // Samples at pixel centres in canvas coordinates, so the pattern runs on across
                // tile seams: with 256-pixel tiles, the last column of tile 0 samples at 255.5 and
                // the first of tile 1 at 256.5, before the offset.
                stroketex::rotateIntoPattern(float(job.x0 + col) + 0.5f - state.offsetX,
                                             float(job.y0 + row) + 0.5f - state.offsetY, state.rotation, qx,
                                             qy);
                float t = pattern.sample(qx / tw + state.startU, qy / th + state.startV);
                t = stroketex::adjustValue(t, state.brightness, state.contrast, state.invert != 0);
                storeAlpha(p, a, textureBlend(a, t, state.mode, state.depth), job.wrote);
            }
        }
    });
    markWritten(jobs);
}

void applyDual(TiledCanvas& buffer, const strokedual::State& state,
               const std::vector<strokedual::Stamp>& stamps) {
    if (!state.enabled || !(state.size >= 1.0f) || stamps.empty())
        return;
    const StampTexture* stamp =
        state.tipType == DualTipType::Sampled && state.stamp && state.stamp->hasLevels() ? state.stamp.get()
                                                                                         : nullptr;
    // A sampled tip without usable levels ends the pass here, leaving the stroke as it was. Past
    // this point a null stamp means the round tip.
    if (state.tipType != DualTipType::Round && !stamp)
        return;
    DualBrushSettings tip; // what the stamping reads: hardness and cells
    tip.hardness = state.hardness;
    tip.cells = state.cells;
    tip.tipType = state.tipType;

    const float secRad = std::max(1.0f, state.size) * 0.5f;
    // For size 20, secRad is 10 and reach about 14.1, the farthest a corner of the tip's square
    // can lie from its centre at any angle.
    const float reach = secRad * 1.41421356f; // half diagonal of a rotated second tip
    const int32_t size = buffer.tileSize();
    const std::vector<std::shared_ptr<Tile>> tiles = paintedTiles(buffer);
    // Counts one float of mask per pixel against 2^28 bytes: 256-pixel tiles take 2^18 bytes each,
    // so a batch holds 1024. The lower bound of 1 keeps the loop advancing however large a tile
    // is.
    const size_t batch = std::max<size_t>(1, (size_t(1) << 28) / (size_t(4) * size_t(size) * size_t(size)));

    for (size_t first = 0; first < tiles.size(); first += batch) {
        const size_t last = std::min(tiles.size(), first + batch);
        std::vector<PassJob> jobs = gateJobs(
            std::vector<std::shared_ptr<Tile>>(tiles.begin() + long(first), tiles.begin() + long(last)));
        runJobs(jobs, [&](PassJob& job) {
            // The mask belongs to this job and starts at the tile's canvas origin; the workers
            // share only the stamps, state and tip, which they just read.
            DualTipMask mask;
            mask.reset(job.x0, job.y0, size, size);
            const float x0 = float(job.x0), y0 = float(job.y0);
            for (const strokedual::Stamp& s : stamps) {
                // Skips stamps whose reach cannot touch this tile. A stamp across a seam passes
                // the test for each tile it meets, so its parts join up.
                if (s.x + reach >= x0 && s.x - reach <= x0 + float(size) && s.y + reach >= y0 &&
                    s.y - reach <= y0 + float(size))
                    stampDualTip(mask, s.x, s.y, secRad, s.angle, tip, stamp);
            }
            for (int32_t row = 0; row < size; ++row) {
                uint8_t* p = job.pixels + size_t(row) * size_t(size) * 4;
                const float* v = mask.values.data() + size_t(row) * size_t(size);
                for (int32_t col = 0; col < size; ++col, p += 4) {
                    if (p[3] == 0)
                        continue;
                    const float a = float(p[3]) / 255.0f;
                    // Runs for every pixel with alpha, including those no stamp reached, so the
                    // value the mask holds there shapes the result too.
                    storeAlpha(p, a, strokedual::combine(a, v[col], state.mode), job.wrote);
                }
            }
        });
        markWritten(jobs);
    }
}

void applyWetEdges(TiledCanvas& buffer, float widthPx, float fill) {
    if (!(widthPx > 0.0f) || !std::isfinite(widthPx))
        return;
    // The cap bounds the border m, and with it the size of the scratch grid.
    const float w = std::min(widthPx, 64.0f);
    const float F = std::clamp(fill, 0.0f, 1.0f);
    int32_t dx[wetedges::kTapCount], dy[wetedges::kTapCount];
    for (int i = 0; i < wetedges::kTapCount; ++i) {
        // Taps land on whole pixels: at a width of 10, the factor 0.87 becomes 9 and 0.43 becomes
        // 4.
        dx[i] = int32_t(std::lround(w * wetedges::kTapX[i]));
        dy[i] = int32_t(std::lround(w * wetedges::kTapY[i]));
    }
    // No tap factor exceeds 1, so a border of m cells keeps every tap inside the grid, even from a
    // corner pixel. Width 10 gives m = 11, and a 256-pixel tile then needs a side of 278.
    const int32_t m = int32_t(std::ceil(w)) + 1;
    const int32_t size = buffer.tileSize();
    const int32_t side = size + 2 * m;
    const int32_t W = buffer.width(), H = buffer.height();
    const std::vector<std::shared_ptr<Tile>> tiles = paintedTiles(buffer);

    std::vector<std::vector<uint8_t>> results(tiles.size());
    std::vector<float> grid(size_t(side) * size_t(side));
    for (size_t i = 0; i < tiles.size(); ++i) {
        const Tile& centre = *tiles[i];
        const int32_t ox = centre.tx() * size, oy = centre.ty() * size;
        // The grid is reused between tiles. Cells not filled below stay 0, so missing tiles and
        // the area outside the canvas count as empty, and a stroke cut off by the canvas edge gets
        // a rim there.
        std::fill(grid.begin(), grid.end(), 0.0f);
        // The grown rectangle meets at most the 3 x 3 tiles around this one (m < size is not
        // assumed: the tile range is worked out from the rectangle).
        const int32_t gx0 = std::max(ox - m, 0), gy0 = std::max(oy - m, 0);
        const int32_t gx1 = std::min(ox + size + m, W), gy1 = std::min(oy + size + m, H);
        if (gx0 < gx1 && gy0 < gy1) {
            // gx1 and gy1 are exclusive, so the last tile is the one holding the pixel before
            // them.
            for (int32_t ty = tileIndexOf(gy0, size); ty <= tileIndexOf(gy1 - 1, size); ++ty) {
                for (int32_t tx = tileIndexOf(gx0, size); tx <= tileIndexOf(gx1 - 1, size); ++tx) {
                    const std::shared_ptr<Tile> t = buffer.findTile(tx, ty);
                    if (!t || !t->isRgba8())
                        continue;
                    const uint8_t* bytes = t->pixelsForRead();
                    const int32_t x0 = std::max(gx0, tx * size), x1 = std::min(gx1, tx * size + size);
                    const int32_t y0 = std::max(gy0, ty * size), y1 = std::min(gy1, ty * size + size);
                    for (int32_t y = y0; y < y1; ++y) {
                        const uint8_t* src = bytes + (size_t(y - ty * size) * size_t(size)) * 4;
                        // Canvas row oy - m maps to grid row 0, which puts the tile's own first
                        // pixel at (m, m).
                        float* dst = grid.data() + size_t(y - oy + m) * size_t(side);
                        for (int32_t x = x0; x < x1; ++x)
                            dst[x - ox + m] = float(src[size_t(x - tx * size) * 4 + 3]) / 255.0f;
                    }
                }
            }
        }
        std::vector<uint8_t>& out = results[i];
        // Pixels of alpha 0 keep this 0, as do tile pixels beyond the canvas, which were never
        // copied into the grid.
        out.assign(size_t(size) * size_t(size), 0);
        for (int32_t row = 0; row < size; ++row) {
            const float* g = grid.data() + size_t(row + m) * size_t(side) + size_t(m);
            for (int32_t col = 0; col < size; ++col) {
                const float a = g[col];
                if (!(a > 0.0f))
                    continue;
                float sum = 0.0f;
                for (int k = 0; k < wetedges::kTapCount; ++k)
                    sum += g[col + dx[k] + ptrdiff_t(dy[k]) * side];
                out[size_t(row) * size_t(size) + size_t(col)] = alphaByte(wetedges::remap(a, sum, F));
            }
        }
    }
    // Writing starts only now that every result exists. Each result holds one alpha byte per
    // pixel, so entry k belongs to byte k * 4 + 3 of the tile.
    for (size_t i = 0; i < tiles.size(); ++i) {
        Tile& tile = *tiles[i];
        uint8_t* p = tile.pixelsForWrite();
        bool wrote = false;
        const std::vector<uint8_t>& next = results[i];
        for (size_t k = 0; k < next.size(); ++k) {
            if (p[k * 4 + 3] != next[k]) {
                p[k * 4 + 3] = next[k];
                wrote = true;
            }
        }
        if (wrote)
            tile.recordWrite();
    }
}

} // namespace strokepass
} // namespace vesk
