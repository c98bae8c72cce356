/*
 * Turns a click into a soft selection by colour distance. The clicked pixel gives the seed colour,
 * a table maps squared distance to coverage, and rows are computed over the whole canvas or band
 * by band as a flood reaches them; the outcome is then merged into the selection. Tile rows have
 * to be loaded on the calling thread before their pixels are read, because the row workers share
 * the pointer table without a lock. Range and tolerance are independent: range shapes how strongly
 * a pixel is selected, tolerance decides how far the flood spreads.
 */
#include "document/selection/magic_wand.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk::magicwand {

namespace {

// The largest squared distance between two 8-bit RGB colours.
constexpr int32_t kMaxSquaredDistance = 3 * 255 * 255;

// Channels must stay within 0 to 255, because callers use the result unchecked as a table index;
// black against white gives 195075, the last entry.
int32_t squaredDistance(int32_t r0, int32_t g0, int32_t b0, int32_t r1, int32_t g1, int32_t b1) {
    return (r0 - r1) * (r0 - r1) + (g0 - g1) * (g0 - g1) + (b0 - b1) * (b0 - b1);
}

// Looks tiles up for one call and answers colours, distances and coverage. The pointer table
// is filled on the calling thread (tile rows on demand); workers only read it.
class WandSampler {
public:
    WandSampler(int32_t width, int32_t height, int32_t tileSize, const std::vector<WandSource>& sources,
                bool merged)
        : width_(width), height_(height), tileSize_(tileSize), merged_(merged) {
        // Rounds up so that a partial tile at the edge counts: width 1000 with tiles of 256 gives
        // 1255 / 256 = 4. The 64-bit sum cannot overflow near the int32 limit.
        across_ = int32_t((int64_t(width) + tileSize - 1) / tileSize);
        down_ = int32_t((int64_t(height) + tileSize - 1) / tileSize);
        // Null canvases are dropped but the order is kept, so slot k of a cell belongs to
        // sources_[k] and merging still runs bottom to top.
        for (const WandSource& s : sources)
            if (s.canvas)
                sources_.push_back(s);
        // Unmerged sampling reads one canvas.
        if (!merged_ && sources_.size() > 1)
            sources_.resize(1);
        // At least one slot, so that without sources each cell still has a null entry and counts
        // as empty.
        slots_ = std::max<int32_t>(1, int32_t(sources_.size()));
        tiles_.assign(size_t(across_) * size_t(down_) * size_t(slots_), nullptr);
        rowLoaded_.assign(size_t(down_), 0);
        background_ = merged_ ? 255 : 0;
    }

    int32_t tileSize() const { return tileSize_; }
    int32_t width() const { return width_; }

    void loadTileRow(int32_t r) {
        if (r < 0 || r >= down_ || rowLoaded_[size_t(r)])
            return;
        // Marked even if no tile turns up, so a row's lookups and page-ins happen once per
        // sampler.
        rowLoaded_[size_t(r)] = 1;
        for (int32_t c = 0; c < across_; ++c) {
            for (size_t k = 0; k < sources_.size(); ++k) {
                const TiledCanvas& canvas = *sources_[k].canvas;
                if (canvas.tileSize() != tileSize_)
                    continue;
                const std::shared_ptr<Tile> tile = canvas.findTile(c, r);
                // Half-float tiles have no 8-bit colour to compare; they read as absent.
                if (!tile || !tile->isRgba8())
                    continue;
                // Asked before pixelsForRead, so a tile that is not resident and all zero is
                // passed over without being paged in.
                if (!tile->isResident() && tile->allZero())
                    continue;
                const uint8_t* pixels = tile->pixelsForRead(); // stamps the use, pages in
                // Leaving the entry null does not change the colour: zero bytes read as black when
                // unmerged and have no alpha to add when merged. It lets whole cells take the
                // quick background path.
                if (tileBytesAllZero(pixels, size_t(tile->byteSize())))
                    continue;
                // Entries are grouped by cell, then by source: with 4 tiles across and 2 slots,
                // column 1 of row 2 starts at (1 + 2 * 4) * 2 = 18. The raw pointer outlives the
                // local shared_ptr, so the canvases must not change while the sampler is in use.
                tiles_[(size_t(c) + size_t(r) * size_t(across_)) * size_t(slots_) + k] = pixels;
            }
        }
    }

    // y1 is exclusive, so rows 0 to 256 of 256-pixel tiles load tile row 0 alone.
    void loadRows(int32_t y0, int32_t y1) {
        for (int32_t r = y0 / tileSize_; r <= (y1 - 1) / tileSize_; ++r)
            loadTileRow(r);
    }

    const uint8_t* const* cell(int32_t c, int32_t r) const {
        return tiles_.data() + (size_t(c) + size_t(r) * size_t(across_)) * size_t(slots_);
    }
    bool cellEmpty(const uint8_t* const* cellTiles) const {
        for (int32_t k = 0; k < slots_; ++k)
            if (cellTiles[k])
                return false;
        return true;
    }

    // R, G, B of pixel (x, y) of a cell with at least one tile; `offset` is the pixel's byte
    // offset inside the tiles.
    void colourAt(const uint8_t* const* cellTiles, size_t offset, int32_t& r, int32_t& g, int32_t& b) const {
        // Unmerged sampling ignores alpha, so a transparent pixel is compared by whatever RGB it
        // stores.
        if (!merged_) {
            const uint8_t* p = cellTiles[0] ? cellTiles[0] + offset : nullptr;
            r = p ? p[0] : 0;
            g = p ? p[1] : 0;
            b = p ? p[2] : 0;
            return;
        }
        // Starts from white and blends each source over the result so far. An opaque black pixel
        // at weight 0.5 over white gives 0.5, which truncates to 127 at the end.
        float cr = 1.0f, cg = 1.0f, cb = 1.0f;
        for (int32_t k = 0; k < slots_; ++k) {
            if (!cellTiles[k])
                continue;
            const uint8_t* p = cellTiles[k] + offset;
            const float a = (float(p[3]) / 255.0f) * sources_[size_t(k)].weight;
            if (a > 0.0f) {
                cr = (float(p[0]) / 255.0f) * a + (1.0f - a) * cr;
                cg = (float(p[1]) / 255.0f) * a + (1.0f - a) * cg;
                cb = (float(p[2]) / 255.0f) * a + (1.0f - a) * cb;
            }
        }
        r = int32_t(cr * 255.0f);
        g = int32_t(cg * 255.0f);
        b = int32_t(cb * 255.0f);
    }

    // The colour of any pixel inside the canvas; its tile row must be loaded.
    void colourOf(int32_t x, int32_t y, int32_t& r, int32_t& g, int32_t& b) const {
        const int32_t c = x / tileSize_, row = y / tileSize_;
        const uint8_t* const* cellTiles = cell(c, row);
        if (cellEmpty(cellTiles)) {
            r = g = b = background_;
            return;
        }
        // Tile rows are tileSize pixels wide even where the canvas cuts the tile off, so the
        // stride does not depend on the canvas width.
        const size_t offset =
            (size_t(y - row * tileSize_) * size_t(tileSize_) + size_t(x - c * tileSize_)) * 4;
        colourAt(cellTiles, offset, r, g, b);
    }

    int32_t background() const { return background_; }

private:
    int32_t width_;
    int32_t height_;
    int32_t tileSize_;
    int32_t across_ = 0;
    int32_t down_ = 0;
    bool merged_;
    std::vector<WandSource> sources_;
    int32_t slots_ = 1;
    std::vector<const uint8_t*> tiles_;
    std::vector<uint8_t> rowLoaded_;
    int32_t background_ = 0;
};

// Everything the row workers share, read-only while they run.
struct RowJob {
    const WandSampler& sampler;
    int32_t seedR, seedG, seedB;
    const std::vector<uint8_t>& coverageLut; // by squared distance
    // Kept squared so that the reach test compares integers and needs no root per pixel.
    int32_t tolerance2;
    // The two background values are worked out once, since a cell without tiles has one colour
    // throughout.
    uint8_t backgroundCoverage;
    uint8_t backgroundReached;
    uint8_t* coverage; // canvas rows of width bytes
    uint8_t* reached;  // same, or null when no flags are wanted

    // Computes the single canvas row y, tile by tile. Its tile row must be loaded already. It
    // writes to row y alone, which is what lets different rows run on different threads.
    void computeRowRange(int32_t y) const {
        const int32_t w = sampler.width();
        const int32_t ts = sampler.tileSize();
        const int32_t tileRow = y / ts;
        uint8_t* cov = coverage + size_t(y) * size_t(w);
        uint8_t* flags = reached ? reached + size_t(y) * size_t(w) : nullptr;
        for (int32_t c = 0, x0 = 0; x0 < w; ++c, x0 += ts) {
            const int32_t x1 = std::min(w, x0 + ts);
            const uint8_t* const* cellTiles = sampler.cell(c, tileRow);
            if (sampler.cellEmpty(cellTiles)) {
                std::fill(cov + x0, cov + x1, backgroundCoverage);
                if (flags)
                    std::fill(flags + x0, flags + x1, backgroundReached);
                continue;
            }
            const size_t rowOffset = size_t(y - tileRow * ts) * size_t(ts) * 4;
            // No channel can be -1, so the first pixel is always computed; after that, a run of
            // equal colours reuses the last answer.
            int32_t lastR = -1, lastG = -1, lastB = -1;
            uint8_t lastCov = 0, lastReach = 0;
            for (int32_t x = x0; x < x1; ++x) {
                int32_t r, g, b;
                sampler.colourAt(cellTiles, rowOffset + size_t(x - x0) * 4, r, g, b);
                if (r != lastR || g != lastG || b != lastB) {
                    const int32_t d2 = squaredDistance(r, g, b, seedR, seedG, seedB);
                    lastCov = coverageLut[size_t(d2)];
                    lastReach = d2 <= tolerance2 ? 1 : 0;
                    lastR = r;
                    lastG = g;
                    lastB = b;
                }
                cov[x] = lastCov;
                if (flags)
                    flags[x] = lastReach;
            }
        }
    }
};

void computeRows(WandSampler& sampler, const RowJob& job, int32_t y0, int32_t y1,
                 const WandThreading& threading) {
    if (y1 <= y0)
        return;
    sampler.loadRows(y0, y1); // on the calling thread, before any worker starts
    const int64_t rows = y1 - y0;
    const auto body = [&](int64_t begin, int64_t end) {
        for (int64_t y = begin; y < end; ++y)
            job.computeRowRange(int32_t(y0 + y));
    };
    // With the default threshold of 1048576 pixels, 1000 rows of 1000 pixels stay on the calling
    // thread, while 1024 by 1024 is split up.
    if (rows * sampler.width() < threading.minParallelPixels)
        body(0, rows);
    else
        parallel::forChunks(rows, threading.maxThreads, 1, body);
}

// A run whose neighbouring row is still to be searched: columns x0 to x1 of row y, both inclusive,
// with dir 1 for the row below or -1 for the row above.
struct Span {
    int32_t y, x0, x1, dir;
};

} // namespace

uint8_t coverageFor(int32_t squaredDistance, int range) {
    const float r = float(std::max(range, 1));
    const int32_t limit = int32_t(std::ceil(r * r));
    if (squaredDistance > limit)
        return 0;
    const float d = std::sqrt(float(squaredDistance));
    if (d > r)
        return 0;
    // At range 32 a distance of 16 gives t = 0.5, then (3 - 1) * 0.25 * 255 = 127.5, truncated to
    // 127.
    const float t = 1.0f - d / r;
    return uint8_t(std::clamp((3.0f - 2.0f * t) * t * t * 255.0f, 0.0f, 255.0f));
}

std::vector<uint8_t> coverage(int32_t width, int32_t height, int32_t tileSize,
                              const std::vector<WandSource>& sources, const WandRequest& request,
                              const WandThreading& threading) {
    // Everything below divides by tileSize and indexes with the clicked point unchecked, so this
    // test has to come first.
    if (width <= 0 || height <= 0 || tileSize <= 0 || request.x < 0 || request.y < 0 || request.x >= width ||
        request.y >= height)
        return {};
    WandSampler sampler(width, height, tileSize, sources, request.merged);
    // Only the clicked tile row is needed to learn the seed colour; the others wait until their
    // rows are computed.
    sampler.loadTileRow(request.y / tileSize);
    int32_t sr, sg, sb;
    sampler.colourOf(request.x, request.y, sr, sg, sb);

    // One entry for each possible squared distance, so the root and the curve are not evaluated
    // per pixel.
    std::vector<uint8_t> lut(size_t(kMaxSquaredDistance) + 1);
    for (int32_t d2 = 0; d2 <= kMaxSquaredDistance; ++d2)
        lut[size_t(d2)] = coverageFor(d2, request.range);
    // The clamp keeps the square within int32, at most 194481. A negative tolerance becomes 0,
    // which reaches only the seed's exact colour.
    const int32_t tolerance = std::clamp(request.tolerance, 0, 441);
    const int32_t tolerance2 = tolerance * tolerance;
    const int32_t bg = sampler.background();
    const int32_t bgDistance = squaredDistance(sr, sg, sb, bg, bg, bg);

    std::vector<uint8_t> result(size_t(width) * size_t(height), 0);
    RowJob job{sampler,
               sr,
               sg,
               sb,
               lut,
               tolerance2,
               lut[size_t(bgDistance)],
               uint8_t(bgDistance <= tolerance2 ? 1 : 0),
               result.data(),
               nullptr};
    // Without the flood, tolerance plays no part: every pixel gets its coverage straight into the
    // result and no flags are written.
    if (!request.contiguous) {
        computeRows(sampler, job, 0, height, threading);
        return result;
    }

    // Coverage and reach flags are computed lazily, band by band, so a click in a small area
    // of a huge canvas only looks at the bands the flood reaches.
    std::vector<uint8_t> cov(result.size(), 0);
    std::vector<uint8_t> reach(result.size(), 0);
    // From here rows are written to scratch buffers; the result receives only the runs that the
    // flood visits.
    job.coverage = cov.data();
    job.reached = reach.data();
    // A band is about a 32nd of the height, rounded up to whole tiles so that no tile row is split
    // between bands. Height 10000 with tiles of 256 gives 313, rounded to 512, hence 20 bands.
    int64_t band = std::max<int64_t>(tileSize, (int64_t(height) + 31) / 32);
    band = (band + tileSize - 1) / tileSize * tileSize;
    std::vector<uint8_t> bandDone(size_t((height + band - 1) / band), 0);
    const auto ensureRow = [&](int32_t y) {
        const size_t b = size_t(y / band);
        if (bandDone[b])
            return;
        // A band must be computed only once: a second pass would set flags again that the flood
        // has cleared, and visited pixels would be taken anew.
        bandDone[b] = 1;
        computeRows(sampler, job, int32_t(int64_t(b) * band),
                    int32_t(std::min<int64_t>(height, (int64_t(b) + 1) * band)), threading);
    };

    const size_t w = size_t(width);
    // Takes the reached run through (x, y) into the result, clearing its flags as visited.
    const auto takeRun = [&](int32_t x, int32_t y, int32_t& l, int32_t& k) {
        uint8_t* flags = reach.data() + size_t(y) * w;
        l = x;
        k = x;
        // The run ends l and k are both inclusive. The caller has made sure that the row is
        // computed and that x itself is reached.
        while (l > 0 && flags[l - 1])
            --l;
        while (k < width - 1 && flags[k + 1])
            ++k;
        const size_t base = size_t(y) * w;
        // When tolerance exceeds range, a run can contain pixels of coverage 0; they add nothing
        // to the selection but still let the flood pass through.
        std::memcpy(result.data() + base + size_t(l), cov.data() + base + size_t(l), size_t(k - l + 1));
        std::fill(flags + l, flags + k + 1, uint8_t(0));
    };

    ensureRow(request.y);
    reach[size_t(request.y) * w + size_t(request.x)] = 1; // the seed is at distance 0 from itself
    std::vector<Span> stack;
    stack.reserve(4096);
    int32_t l, k;
    takeRun(request.x, request.y, l, k);
    // The seed's run is searched in both directions; later runs mostly carry on in the direction
    // they were found.
    stack.push_back({request.y, l, k, 1});
    stack.push_back({request.y, l, k, -1});
    while (!stack.empty()) {
        const Span s = stack.back();
        stack.pop_back();
        const int32_t r = s.y + s.dir;
        if (r < 0 || r >= height)
            continue;
        ensureRow(r);
        const uint8_t* flags = reach.data() + size_t(r) * w;
        // Only columns directly above or below the parent run are tested, so areas touching just
        // at a corner are not connected.
        for (int32_t x = s.x0; x <= s.x1; ++x) {
            if (!flags[x])
                continue;
            takeRun(x, r, l, k);
            stack.push_back({r, l, k, s.dir});
            // Parts sticking out past the parent run may border unvisited pixels on the parent's
            // side, so they are searched backwards too. For a parent of 10 to 20 and a found run
            // of 5 to 25, these are 5 to 9 and 21 to 25.
            if (l < s.x0)
                stack.push_back({r, l, s.x0 - 1, -s.dir});
            if (k > s.x1)
                stack.push_back({r, s.x1 + 1, k, -s.dir});
            // Resumes behind the run just taken; its flags are cleared, and the pixel at k + 1 is
            // unreached or outside the canvas.
            x = k;
        }
    }
    return result;
}

void parallelCombineMaskRows(uint8_t* destination, const uint8_t* source, int32_t width, int32_t height,
                             SelectionMode mode, int maxThreads) {
    if (!destination || !source || width <= 0 || height <= 0)
        return;
    const size_t w = size_t(width);
    // Chunks are whole rows, so no two threads write the same destination byte. Both buffers must
    // hold width * height bytes.
    parallel::forChunks(height, maxThreads, 1, [&](int64_t begin, int64_t end) {
        uint8_t* d = destination + size_t(begin) * w;
        const uint8_t* s = source + size_t(begin) * w;
        const size_t n = size_t(end - begin) * w;
        switch (mode) {
        case SelectionMode::Replace:
            std::memcpy(d, s, n);
            break;
        case SelectionMode::Add:
            for (size_t i = 0; i < n; ++i)
                d[i] = std::max(d[i], s[i]);
            break;
        case SelectionMode::Subtract:
            // Compared before subtracting, because a byte would wrap round: 100 minus 150 has to
            // give 0.
            for (size_t i = 0; i < n; ++i)
                d[i] = s[i] < d[i] ? uint8_t(d[i] - s[i]) : uint8_t(0);
            break;
        case SelectionMode::Intersect:
            for (size_t i = 0; i < n; ++i)
                d[i] = std::min(d[i], s[i]);
            break;
        }
    });
}

bool combineInto(Selection& selection, std::vector<uint8_t> result, int32_t width, int32_t height,
                 SelectionMode mode, const std::vector<uint8_t>& shapeClip, int maxThreads) {
    // The byte loops further down rely on this exact size.
    if (width <= 0 || height <= 0 || result.size() != size_t(width) * size_t(height))
        return false;
    const bool fits = selection.hasBytes() && selection.width() == width && selection.height() == height;
    // Adding to a selection that is missing or of another size has nothing usable to keep, so it
    // acts like a replace.
    if (mode == SelectionMode::Replace || (mode == SelectionMode::Add && !fits)) {
        selection.adopt(width, height, std::move(result));
        selection.setShapeClip(shapeClip); // multiplies the clip in once
        return true;
    }
    if (!fits)
        return false; // nothing to take away from or to meet
    // The selection carries the clip already; clipping the coverage once before combining
    // keeps every mode inside the canvas without clipping a byte twice.
    if (shapeClip.size() == result.size())
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = multiplyCoverage(result[i], shapeClip[i]);
    parallelCombineMaskRows(selection.mutableMask().data(), result.data(), width, height, mode, maxThreads);
    selection.markChanged();
    return true;
}

bool select(Selection& selection, int32_t canvasWidth, int32_t canvasHeight, int32_t tileSize,
            const std::vector<WandSource>& sources, float x, float y, WandRequest request, SelectionMode mode,
            const std::vector<uint8_t>& shapeClip, const WandThreading& threading) {
    // Compared as floats first: a point far outside must not overflow on its way to an int.
    const float tx = std::trunc(x), ty = std::trunc(y);
    // Written as a negated test so that NaN, which fails every comparison, is refused too. A value
    // such as -0.5 truncates to zero and counts as pixel 0.
    if (!(tx >= 0.0f && ty >= 0.0f && tx < float(canvasWidth) && ty < float(canvasHeight)))
        return false;
    request.x = int32_t(tx);
    request.y = int32_t(ty);
    std::vector<uint8_t> result = coverage(canvasWidth, canvasHeight, tileSize, sources, request, threading);
    if (result.empty())
        return false;
    combineInto(selection, std::move(result), canvasWidth, canvasHeight, mode, shapeClip,
                threading.maxThreads);
    return true;
}

} // namespace vesk::magicwand
