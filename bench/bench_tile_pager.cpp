// Packing speed of the tile pager and the cost of one budget pass ("trim stage").
// A repaint runs one pass; it should stay well inside a 16 ms frame.
#include "core/parallel_for.h"
#include "document/tiles/tile.h"
#include "document/tiles/tile_pack.h"
#include "document/tiles/tile_pager.h"
#include "document/tiles/tiled_canvas.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace vesk;

namespace {

constexpr int kTile = 512; // 1 MiB in 8-bit RGBA
constexpr size_t kBytes = size_t(kTile) * kTile * 4;

// The values are the benchmark arguments, so they must stay in step with DenseRange(0, 2) below.
enum Content { SoftStrokes = 0, Noise = 1, Flat = 2 };

// Soft round dabs of a few colours along wandering strokes over transparency, as a
// painted tile looks.
std::vector<uint8_t> softStrokes(uint32_t seed) {
    // Colour is kept unpremultiplied beside its alpha, and everything starts at zero, which is
    // full transparency.
    std::vector<float> r(size_t(kTile) * kTile), g(r.size()), b(r.size()), a(r.size());
    // A fixed seed gives the same strokes on every run of one build, so timings and ratios can be
    // compared.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    for (int stroke = 0; stroke < 6; ++stroke) {
        float x = u(rng) * kTile, y = u(rng) * kTile;
        const float cr = u(rng), cg = u(rng), cb = u(rng);
        const float radius = 8.0f + u(rng) * 40.0f;
        const float angle0 = u(rng) * 6.283f;
        for (int dab = 0; dab < 60; ++dab) {
            // Over 60 dabs the sine's argument reaches 5.9, just short of a full turn, so the
            // stroke swings up to 0.8 radians to either side of its first direction.
            const float angle = angle0 + std::sin(dab * 0.1f) * 0.8f;
            // A step is a quarter of the radius, so neighbouring dabs overlap heavily. Nothing
            // holds the centre inside the tile.
            x += std::cos(angle) * radius * 0.25f;
            y += std::sin(angle) * radius * 0.25f;
            // The box is clipped to the tile. For a dab wholly outside, the range comes out empty
            // or holds only pixels that the distance test rejects.
            const int x0 = std::max(0, int(x - radius)), x1 = std::min(kTile - 1, int(x + radius));
            const int y0 = std::max(0, int(y - radius)), y1 = std::min(kTile - 1, int(y + radius));
            for (int py = y0; py <= y1; ++py) {
                for (int px = x0; px <= x1; ++px) {
                    const float d = std::hypot(px - x, py - y) / radius;
                    // Skipping the rim also keeps s above zero, so the new alpha that the colours
                    // are divided by can't be zero.
                    if (d >= 1.0f)
                        continue;
                    const float s = 0.15f * (1.0f - d * d);
                    const size_t i = size_t(py) * kTile + px;
                    // Source-over for unpremultiplied colour. On a bare pixel with s = 0.15, alpha
                    // becomes 0.15 and the colour is exactly the stroke's; a second such dab gives
                    // 0.15 + 0.15 * 0.85 = 0.2775.
                    const float na = a[i] + s * (1.0f - a[i]);
                    r[i] = (r[i] * a[i] * (1 - s) + cr * s) / na;
                    g[i] = (g[i] * a[i] * (1 - s) + cg * s) / na;
                    b[i] = (b[i] * a[i] * (1 - s) + cb * s) / na;
                    // Alpha is stored last because the three colour lines above still need the old
                    // value.
                    a[i] = na;
                }
            }
        }
    }
    std::vector<uint8_t> out(kBytes);
    for (size_t i = 0; i < r.size(); ++i) {
        const Colour c{r[i], g[i], b[i], a[i]};
        const uint32_t v = c.toRgba8();
        std::memcpy(&out[i * 4], &v, 4);
    }
    return out;
}

// The same kind and seed give the same bytes, so the packing, qCompress and unpacking rows work on
// equal input. A kind other than the first two yields the flat colour, as contentName also
// assumes.
std::vector<uint8_t> makeContent(int kind, uint32_t seed) {
    if (kind == SoftStrokes)
        return softStrokes(seed);
    std::vector<uint8_t> out(kBytes);
    if (kind == Noise) {
        std::mt19937 rng(seed);
        for (auto& v : out)
            v = uint8_t(rng());
    } else {
        for (size_t i = 0; i < out.size(); i += 4) {
            out[i] = 200, out[i + 1] = 120, out[i + 2] = 40, out[i + 3] = 255;
        }
    }
    return out;
}

const char* contentName(int kind) {
    return kind == SoftStrokes ? "soft strokes" : kind == Noise ? "noise" : "flat colour";
}

void BM_Pack(benchmark::State& state) {
    const auto content = makeContent(int(state.range(0)), 1);
    size_t packedSize = 0;
    for (auto _ : state) {
        QByteArray p = tilepack::pack(content.data(), content.size());
        // The input doesn't change between passes, so the size from the last one serves for the
        // ratio.
        packedSize = size_t(p.size());
        benchmark::DoNotOptimize(p.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    // Packed size over raw size, so smaller is better: 262144 packed bytes would give 0.25.
    state.counters["ratio"] = double(packedSize) / double(kBytes);
    state.SetLabel(std::string(contentName(int(state.range(0)))) + ", " + tilepack::implementation());
}

void BM_PackQCompress(benchmark::State& state) {
    const auto content = makeContent(int(state.range(0)), 1);
    for (auto _ : state) {
        // Level 1 is zlib's fastest compressing level, which makes it the fair rival for a fast
        // packer.
        QByteArray p = qCompress(content.data(), qsizetype(content.size()), 1);
        benchmark::DoNotOptimize(p.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.SetLabel(std::string(contentName(int(state.range(0)))) + ", qCompress");
}

void BM_Unpack(benchmark::State& state) {
    const auto content = makeContent(int(state.range(0)), 1);
    const QByteArray packed = tilepack::pack(content.data(), content.size());
    // Declared outside the loop so that its allocation can carry over from one pass to the next.
    std::vector<uint8_t> out;
    for (auto _ : state) {
        const bool ok = tilepack::unpack(packed, out, kBytes);
        benchmark::DoNotOptimize(ok);
    }
    // Counts unpacked bytes, as the packing rows do, so the rates can be set side by side.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
    state.SetLabel(std::string(contentName(int(state.range(0)))) + ", " + tilepack::implementation());
}

// One budget pass over a pageable canvas of 1 MiB tiles of soft strokes, always over
// budget: stage 1 packs 8 tiles; with range(0) = 1 stage 2 then writes those 8 to the page
// file as well. Between passes (untimed) every tile is paged back in.
void BM_TrimStage(benchmark::State& state) {
    const bool withPageFile = state.range(0) != 0;
    // Declared before the canvas and the tiles, so the folder is removed only after they are gone.
    QTemporaryDir dir;
    // The pager is one shared instance, so this configuration would outlive the benchmark if it
    // weren't switched off at the end.
    TilePager& pager = TilePager::instance();
    TilePagerConfig config;
    config.budgetBytes = 1;
    config.pageFileEnabled = withPageFile;
    config.folder = dir.path();
    config.enabled = true;
    pager.configure(config);
    // Sixteen tiles in one row, 16 MiB in all, twice what a pass of 8 takes.
    TiledCanvas canvas(kTile * 16, kTile, kTile, uint8_t(TileFormat::Rgba8));
    canvas.setPageable(true);
    std::vector<std::shared_ptr<Tile>> tiles;
    for (int i = 0; i < 16; ++i) {
        tiles.push_back(canvas.tileAt(i, 0));
        const std::vector<uint8_t> bytes = makeContent(SoftStrokes, uint32_t(i + 1));
        tiles.back()->adoptData(PixelBytes(bytes.begin(), bytes.end()));
    }
    for (auto _ : state) {
        // Paging in undoes the previous pass, so each pass starts from the same state; its cost
        // must stay out of the timing.
        state.PauseTiming();
        for (auto& t : tiles)
            t->pixelsForRead();
        tileUseClock.fetch_add(1);
        state.ResumeTiming();
        pager.enforceBudget(8);
    }
    // The tiles are brought back while the pager is still enabled and its folder still exists.
    for (auto& t : tiles)
        t->pixelsForRead();
    pager.setEnabled(false);
    state.SetLabel(withPageFile ? "pack 8 + write 8 to the page file" : "pack 8 x 1 MiB soft strokes");
}

// The packing work of one stage (8 x 1 MiB soft strokes) over range(0) threads: how the
// stage scales when the machine has idle cores.
void BM_PackEightTiles(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> content;
    for (int i = 0; i < 8; ++i)
        content.push_back(makeContent(SoftStrokes, uint32_t(i + 1)));
    // One slot for each index, sized beforehand, so the threads write to separate elements and
    // need no lock.
    std::vector<QByteArray> out(8);
    for (auto _ : state) {
        parallel::forEachIndex(8, int(state.range(0)), 1, [&](int64_t i) {
            out[size_t(i)] = tilepack::pack(content[size_t(i)].data(), kBytes);
        });
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 8 * int64_t(kBytes));
}

} // namespace

// Real time is used because the main thread's CPU time would miss the work done on other threads.
BENCHMARK(BM_PackEightTiles)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pack)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackQCompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrimStage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
