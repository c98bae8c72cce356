// compositePixel runs per pixel per layer in flattening and sampling: these measure
// one 256 x 256 tile's worth of calls for the paths that matter (plain source-over,
// a separable mode, a non-separable mode, One Coat and hue blending).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/compositing.h"

using namespace vesk;

namespace {

constexpr int kPixels = 256 * 256;

struct Tile {
    std::vector<Colour> src;
    std::vector<Colour> dst;
};

// Built on the first call and shared by every benchmark here; the fixed seed gives each blend mode
// the same pixels, so their rates can be compared.
const Tile& tile() {
    static const Tile t = [] {
        Tile t;
        t.src.resize(kPixels);
        t.dst.resize(kPixels);
        uint32_t h = 12345u;
        auto next = [&h] {
            // A xorshift step: the state must start non-zero, since zero would map to itself and
            // make every channel 0.
            h ^= h << 13;
            h ^= h >> 17;
            h ^= h << 5;
            // The low 16 bits scaled to 0..1 with both ends included: 0xffff gives exactly 1.0.
            return float(h & 0xffffu) / 65535.0f;
        };
        for (int i = 0; i < kPixels; ++i) {
            // Braces evaluate left to right, so the channel order of the sequence is fixed; alpha
            // varies too, so most pixels are partly transparent.
            t.src[i] = Colour{next(), next(), next(), next()};
            t.dst[i] = Colour{next(), next(), next(), next()};
        }
        return t;
    }();
    return t;
}

void run(benchmark::State& state, BlendMode mode, float hueBlend) {
    // Fetched before the loop, so that filling the tile is never timed.
    const Tile& t = tile();
    std::vector<Colour> out(kPixels);
    for (auto _ : state) {
        for (int i = 0; i < kPixels; ++i)
            out[i] =
                compositePixel(mode, t.src[i], t.dst[i], 0.8f, hueBlend, shaderconst::kOneCoatDefaultBand);
        // Together these two make the compiler keep the stores into out, which nothing reads.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Items are pixels, so the reported rate is pixels per second.
    state.SetItemsProcessed(state.iterations() * kPixels);
}

} // namespace

static void BM_Normal(benchmark::State& s) {
    run(s, BlendMode::Normal, 0.0f);
}
static void BM_Multiply(benchmark::State& s) {
    run(s, BlendMode::Multiply, 0.0f);
}
static void BM_SoftLight(benchmark::State& s) {
    run(s, BlendMode::SoftLight, 0.0f);
}
static void BM_Hue(benchmark::State& s) {
    run(s, BlendMode::Hue, 0.0f);
}
static void BM_OneCoat(benchmark::State& s) {
    run(s, BlendMode::OneCoat, 0.0f);
}
// Differs from BM_Normal only in hueBlend, so the gap between the two rows is the cost of hue
// blending.
static void BM_NormalHueBlend(benchmark::State& s) {
    run(s, BlendMode::Normal, 1.0f);
}
BENCHMARK(BM_Normal);
BENCHMARK(BM_Multiply);
BENCHMARK(BM_SoftLight);
BENCHMARK(BM_Hue);
BENCHMARK(BM_OneCoat);
BENCHMARK(BM_NormalHueBlend);
