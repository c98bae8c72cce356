#include "document/tiles/tiled_canvas.h"

#include "core/colour_math.h"
#include "core/cpu_clones.h"
#include "core/parallel_for.h"
#include "core/shader_constants.h"
#include "document/layers/fill_data.h"
#include "document/tiles/gradient_path_field.h"
#include "document/tiles/gradient_ramp.h"
#include "document/tiles/gradient_stops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vesk {

namespace {

// Everything a worker reads, built before the workers start and never written by them.
struct GradientJob {
    BakedRamp table;
    std::array<uint32_t, BakedRamp::kEntries> packed{}; // the table packed, for undithered pixels
    GradientStyle style = GradientStyle::Linear;
    GradientGeometry geometry;
    std::optional<GradientPathField> field;
    uint32_t flat = 0; // the colour of a degenerate linear or radial geometry
};

uint32_t pack(Colour c, const BakedRamp& table, int32_t x, int32_t y) {
    if (table.dither)
        c.addDitherNoise(uint32_t(x), uint32_t(y));
    return c.toRgba8();
}

// Plain linear and radial rows in chunks of a fixed width, each step a loop of its own over
// plain arrays so that the compiler turns the arithmetic into vector code: the positions, the
// table indices, the dither noise, then the clamped bytes. Every step does what
// gradientpath::distanceAt, BakedRamp::indexOf, Colour::addDitherNoise and Colour::toRgba8 do
// to each pixel, in the same order of operations, so the bytes are theirs exactly. A chunk
// past the tile's edge is computed whole and only its first pixels are kept.
constexpr int kChunk = 64;

inline float clampedPosition(float t) {
    t = t == t ? t : 0.0f;
    t = t < 0.0f ? 0.0f : t;
    return 1.0f < t ? 1.0f : t;
}

inline int32_t tableIndex(float t) {
    constexpr float kLast = float(BakedRamp::kEntries - 1);
    const float f = t * kLast + 0.5f;
    // Positions are clamped to 0..1 first, so f lies in 0.5..1023.5 and the conversion is safe.
    const int32_t i = int32_t(f);
    return f >= kLast ? BakedRamp::kEntries - 1 : i;
}

inline uint32_t unitByte(float v) {
    float c = colourmath::clampUnit(v);
    c = c == c ? c : 0.0f;
    return uint32_t(int32_t(c * 255.0f + 0.5f));
}

inline void chunkIndices(const GradientJob& job, int32_t x, float cy, int32_t* index) {
    const GradientGeometry& g = job.geometry;
    alignas(32) float t[kChunk];
    if (job.style == GradientStyle::Radial) {
        const float oy = cy - g.startY;
        const float oy2 = oy * oy;
        for (int i = 0; i < kChunk; ++i) {
            const float ox = (float(x + i) + 0.5f) - g.startX;
            t[i] = std::sqrt(ox * ox + oy2) * g.invLength;
        }
    } else {
        const float yTerm = (cy - g.startY) * g.dy;
        for (int i = 0; i < kChunk; ++i)
            t[i] = ((float(x + i) + 0.5f) - g.startX) * g.dx + yTerm;
        for (int i = 0; i < kChunk; ++i)
            t[i] *= g.invLengthSquared;
    }
    for (int i = 0; i < kChunk; ++i)
        index[i] = tableIndex(clampedPosition(t[i]));
}

// The table entries of one chunk's indices, dithered and packed, or packed straight from the
// table when the fill has no dither. Inlined into each row kind so that it is vectorised with it.
inline __attribute__((always_inline)) void packChunk(const GradientJob& job, int32_t x, uint32_t yHash,
                                                     const int32_t* index, uint32_t* out, int32_t n) {
    using namespace shaderconst;
    if (!job.table.dither) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = job.packed[size_t(index[i])];
        return;
    }
    alignas(32) float r[kChunk], gr[kChunk], bl[kChunk], al[kChunk];
    alignas(32) uint32_t packed[kChunk];
    const Colour* entries = job.table.entries.data();
    for (int i = 0; i < kChunk; ++i) {
        const Colour& e = entries[index[i]];
        r[i] = e.r;
        gr[i] = e.g;
        bl[i] = e.b;
        al[i] = e.a;
    }
    for (int i = 0; i < kChunk; ++i) {
        const uint32_t h = uint32_t(x + i) * kDitherHashX + yHash;
        const float noise = colourdetail::ditherHash(h);
        const float alphaNoise = colourdetail::ditherHash(h - kDitherAlphaSalt);
        const float rr = colourmath::clampUnit(r[i] + noise);
        const float gg = colourmath::clampUnit(gr[i] + noise);
        const float bb = colourmath::clampUnit(bl[i] + noise);
        const float aa = colourmath::clampUnit(al[i] + alphaNoise);
        packed[i] = unitByte(rr) | (unitByte(gg) << 8) | (unitByte(bb) << 16) | (unitByte(aa) << 24);
    }
    std::memcpy(out, packed, size_t(n) * 4);
}

// The row kernels are built for AVX2 too: twice the lanes, and the 32-bit multiply of the
// dither hash in one instruction.

VESK_AVX2_CLONES
void renderPlainRow(const GradientJob& job, uint32_t* out, int32_t x0, int32_t columns, int32_t y) {
    const float cy = float(y) + 0.5f;
    alignas(32) int32_t index[kChunk];
    const uint32_t yHash = uint32_t(y) * shaderconst::kDitherHashY;
    for (int32_t done = 0; done < columns; done += kChunk) {
        const int32_t x = x0 + done;
        chunkIndices(job, x, cy, index);
        packChunk(job, x, yHash, index, out + done, std::min(kChunk, columns - done));
    }
}

// A path fill smoothed by its grid, with no band: the grid's bilinear sample, as
// GradientPathGrid::sampleAt computes it, for a whole chunk at once. The row fixes the two grid
// rows and their weight, so only the columns vary across the chunk. Repeat and mirror go through
// atan2 and stay one pixel at a time.
VESK_AVX2_CLONES
void renderGridRow(const GradientJob& job, uint32_t* out, int32_t x0, int32_t columns, int32_t y) {
    const GradientPathGrid& g = job.field->grid;
    const float cx0 = float(x0) + 0.5f;
    const float cy = float(y) + 0.5f;
    alignas(32) int32_t index[kChunk];
    alignas(32) float t[kChunk];
    const uint32_t yHash = uint32_t(y) * shaderconst::kDitherHashY;
    const bool clamp = g.wrap == GradientWrap::Clamp;
    float gy = (cy - g.originY) * g.invCell;
    gy = std::isnan(gy) ? 0.0f : std::clamp(gy, 0.0f, float(g.rows - 1));
    const int32_t j0 = int32_t(gy), j1 = std::min(j0 + 1, g.rows - 1);
    const float fy = gy - float(j0);
    const float* top = g.primary.data() + size_t(j0) * size_t(g.columns);
    const float* bottom = g.primary.data() + size_t(j1) * size_t(g.columns);
    const float lastColumn = float(g.columns - 1);
    const int32_t lastIndex = g.columns - 1;
    const auto columnOf = [&](int32_t i) {
        float gx = ((cx0 + float(i)) - g.originX) * g.invCell;
        gx = gx < 0.0f ? 0.0f : gx;
        return lastColumn < gx ? lastColumn : gx;
    };
    // The two grid rows blended once for every grid column this row reaches (whole chunks
    // included): a pixel then reads two neighbours of a short row in place of four.
    int32_t first = 0;
    thread_local std::vector<float> blended;
    if (clamp) {
        const int32_t reach = (columns + kChunk - 1) / kChunk * kChunk;
        first = int32_t(columnOf(0));
        const int32_t last = std::min(int32_t(columnOf(reach - 1)) + 1, lastIndex);
        blended.resize(size_t(last - first + 1));
        for (int32_t k = first; k <= last; ++k)
            blended[size_t(k - first)] = top[k] * (1.0f - fy) + bottom[k] * fy;
    }
    const float* row = blended.data();
    for (int32_t done = 0; done < columns; done += kChunk) {
        const int32_t x = x0 + done;
        if (clamp) {
            for (int i = 0; i < kChunk; ++i) {
                // Pixel centres are finite, so the sample needs no NaN guard here.
                const float gx = columnOf(done + i);
                const int32_t i0 = int32_t(gx);
                const int32_t i1 = i0 + 1 < lastIndex ? i0 + 1 : lastIndex;
                const float fx = gx - float(i0);
                t[i] = row[i0 - first] * (1.0f - fx) + row[i1 - first] * fx;
            }
            for (int i = 0; i < kChunk; ++i) {
                // What wrapGradientPosition does for a clamped path: anything not finite is 0.
                const float v = t[i] - t[i] == 0.0f ? t[i] : 0.0f;
                index[i] = tableIndex(clampedPosition(v));
            }
        } else {
            const int32_t n = std::min(kChunk, columns - done);
            for (int32_t i = 0; i < n; ++i)
                index[i] = BakedRamp::indexOf(wrapGradientPosition(g.sampleAt(float(x + i) + 0.5f, cy), g.wrap));
            for (int32_t i = n; i < kChunk; ++i)
                index[i] = 0;
        }
        packChunk(job, x, yHash, index, out + done, std::min(kChunk, columns - done));
    }
}

void renderPathRow(const GradientJob& job, uint32_t* out, int32_t x0, int32_t columns, int32_t y) {
    const GradientPathField& field = *job.field;
    const float band = field.band;
    if (band <= 0.0f && field.blur && field.grid.valid()) {
        renderGridRow(job, out, x0, columns, y);
        return;
    }
    const float cy = float(y) + 0.5f;
    for (int32_t i = 0; i < columns; ++i) {
        const int32_t x = x0 + i;
        const float cx = float(x) + 0.5f;
        float t;
        float k = 1.0f;
        const GradientPathField::Sample s = field.sample(cx, cy);
        t = s.t;
        if (band > 0.0f) {
            const float inner = 0.7f * band;
            k = s.distance <= inner  ? 1.0f
                : s.distance >= band ? 0.0f
                                     : 1.0f - (s.distance - inner) / (0.3f * band);
        }
        t = wrapGradientPosition(t, field.wrap);
        if (k == 1.0f && !job.table.dither) {
            out[i] = job.packed[size_t(BakedRamp::indexOf(t))];
            continue;
        }
        Colour c = job.table.at(t);
        c.a *= k;
        out[i] = pack(c, job.table, x, y);
    }
}

} // namespace

void TiledCanvas::fillGradient(const FillData& fill) {
    const int32_t w = width_, h = height_, size = tileSize_;
    if (w < 1 || h < 1 || size < 1)
        return;
    GradientJob job;
    const GradientRamp ramp = fillGradientRamp(fill);
    job.table = ramp.bake();
    for (int i = 0; i < BakedRamp::kEntries; ++i)
        job.packed[size_t(i)] = job.table.entries[size_t(i)].toRgba8();
    job.style = ramp.style;
    job.geometry = GradientGeometry::ofFill(fill, w, h);
    if (fill.usePath && fill.path.nodes.size() >= 2) {
        GradientPathField field = GradientPathField::build(fill.path, w, h, 1.0f);
        if (!field.segments.empty())
            job.field = std::move(field);
    }
    Colour flat = sampleGradientStops(ramp.stops, ramp.reverse ? 1.0f : 0.0f);
    if (!ramp.transparency)
        flat.a = 1.0f;
    job.flat = flat.toRgba8();
    const bool degenerate = !job.field && job.geometry.degenerate();

    // Main thread: create the tiles and pass each through the write gate (paging in, the save
    // hand-off, revision, dirty, one log entry) so the workers only touch resident bytes.
    const int32_t columns = (w + size - 1) / size;
    const int32_t rows = (h + size - 1) / size;
    struct Target {
        int32_t tx, ty;
        std::shared_ptr<Tile> tile;
        uint8_t* bytes;
    };
    std::vector<Target> targets;
    targets.reserve(size_t(columns) * size_t(rows));
    for (int32_t ty = 0; ty < rows; ++ty) {
        for (int32_t tx = 0; tx < columns; ++tx) {
            std::shared_ptr<Tile> tile = tileAt(tx, ty);
            if (!tile->isRgba8())
                continue;
            uint8_t* bytes = tile->pixelsForWrite();
            tile->recordWrite();
            targets.push_back(Target{tx, ty, std::move(tile), bytes});
        }
    }

    parallel::forEachIndex(int64_t(targets.size()), 0, 1, [&](int64_t index) {
        const Target& target = targets[size_t(index)];
        const int32_t x0 = target.tx * size, y0 = target.ty * size;
        const int32_t blockW = std::min(w - x0, size), blockH = std::min(h - y0, size);
        std::vector<uint32_t> row(static_cast<size_t>(blockW));
        for (int32_t j = 0; j < blockH; ++j) {
            const int32_t y = y0 + j;
            if (degenerate)
                std::fill(row.begin(), row.end(), job.flat);
            else if (job.field)
                renderPathRow(job, row.data(), x0, blockW, y);
            else
                renderPlainRow(job, row.data(), x0, blockW, y);
            std::memcpy(target.bytes + size_t(j) * size_t(size) * 4, row.data(), size_t(blockW) * 4);
        }
    });
}

} // namespace vesk
