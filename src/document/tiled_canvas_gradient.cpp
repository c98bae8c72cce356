/*
 * Fills the canvas's RGBA8 tiles with a gradient, replacing their pixels. fillGradient gathers the
 * baked ramp, the geometry and an optional path field in one job, then takes each tile's write
 * pointer on the calling thread, and only after that lets workers render, one tile per index. The
 * workers share the job read-only and write to separate tiles, so the pixel loops take no locks.
 * Positions are computed at pixel centres in canvas coordinates, which keeps the gradient
 * continuous across tile edges.
 */
#include "document/tiled_canvas.h"

#include "core/parallel_for.h"
#include "document/fill_data.h"
#include "document/gradient_path_field.h"
#include "document/gradient_ramp.h"
#include "document/gradient_stops.h"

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
    // Empty when the fill has no usable path; the geometry then gives the positions.
    std::optional<GradientPathField> field;
    uint32_t flat = 0; // the colour of a degenerate linear or radial geometry
};

// x and y are canvas coordinates, so the noise does not restart at each tile.
uint32_t pack(Colour c, const BakedRamp& table, int32_t x, int32_t y) {
    if (table.dither)
        c.addDitherNoise(uint32_t(x), uint32_t(y));
    return c.toRgba8();
}

void renderPathRow(const GradientJob& job, uint32_t* out, int32_t x0, int32_t columns, int32_t y) {
    const GradientPathField& field = *job.field;
    const float band = field.band;
    // Without a band the distance is not needed, and sample() would take its position from this
    // grid anyway, so the nearest-segment search is skipped.
    const bool gridOnly = band <= 0.0f && field.blur && field.grid.valid();
    const float cy = float(y) + 0.5f;
    for (int32_t i = 0; i < columns; ++i) {
        const int32_t x = x0 + i;
        const float cx = float(x) + 0.5f;
        float t;
        float k = 1.0f;
        if (gridOnly) {
            t = field.grid.sampleAt(cx, cy);
        } else {
            const GradientPathField::Sample s = field.sample(cx, cy);
            t = s.t;
            if (band > 0.0f) {
                // Full strength up to 70% of the band, then a linear fade to zero at its edge:
                // with band 10, a distance of 8.5 gives 1 - 1.5 / 3 = 0.5.
                const float inner = 0.7f * band;
                k = s.distance <= inner  ? 1.0f
                    : s.distance >= band ? 0.0f
                                         : 1.0f - (s.distance - inner) / (0.3f * band);
            }
        }
        t = wrapGradientPosition(t, field.wrap);
        // packed holds neither fade nor noise, so only pixels needing neither can use it.
        if (k == 1.0f && !job.table.dither) {
            out[i] = job.packed[size_t(BakedRamp::indexOf(t))];
            continue;
        }
        Colour c = job.table.at(t);
        c.a *= k;
        out[i] = pack(c, job.table, x, y);
    }
}

void renderPlainRow(const GradientJob& job, uint32_t* out, int32_t x0, int32_t columns, int32_t y) {
    const float cy = float(y) + 0.5f;
    for (int32_t i = 0; i < columns; ++i) {
        const int32_t x = x0 + i;
        const float t = gradientpath::distanceAt(job.geometry, job.style, float(x) + 0.5f, cy);
        out[i] = job.table.dither ? pack(job.table.at(t), job.table, x, y)
                                  : job.packed[size_t(BakedRamp::indexOf(t))];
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
    // build() can return no segments, for instance for a path under 1.5 pixels long; the fill then
    // uses the plain geometry.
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
    // tile keeps the owner of the pixels alive for as long as a worker writes through bytes.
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
        // Edge tiles are cut to the canvas: with w 1000 and size 256 the fourth column starts at
        // 768 and is 232 wide.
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
            // The stride is the full tile width even for a cut block, and the bytes beyond the
            // block are left as they were.
            std::memcpy(target.bytes + size_t(j) * size_t(size) * 4, row.data(), size_t(blockW) * 4);
        }
    });
}

} // namespace vesk
