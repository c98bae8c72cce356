// Flattening a 4096 x 4096 stack of 8 layers. Goal: ahead of pixman (the compositing library
// a user would pick) on the same pixels, premultiplied as pixman works, through pixman's
// fastest road for each operator (see bench_pixman_bands.h): one thread against one thread
// (`_one_thread`), and all threads against pixman run in bands on as many threads
// (`_threads`), in the same run. Items are layer pixels: 8 per canvas pixel.

#include "bench_in_turn.h"
#include "bench_one_core.h"
#include "bench_pixman_bands.h"

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "document/layers/group_flatten.h"
#include "document/layers/layer_stack.h"

using namespace vesk;

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kLayers = 8;
const Colour kBackground{0.9f, 0.88f, 0.85f, 1.0f};

uint32_t hashPixel(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Painted content: 40 % opaque, 30 % translucent and 30 % empty pixels, the colours and
// the kind of each pixel hashed from its position.
uint32_t paintPixel(uint32_t x, uint32_t y, uint32_t layer) {
    const uint32_t h = hashPixel(x, y, layer);
    const uint32_t k = (h >> 24) % 10u;
    if (k < 3)
        return 0;
    const uint32_t alpha = k < 7 ? 255u : 32u + (hashPixel(y, x, layer) & 0xBFu);
    return (h & 0xFFFFFFu) | (alpha << 24);
}

struct Fixture {
    LayerStack stack{kSide, kSide, 256, uint8_t(TileFormat::Rgba8)};
    std::vector<std::vector<uint32_t>> premultiplied; // per layer, for pixman
    uint32_t background = 0;

    Fixture() {
        for (int32_t i = 0; i < kLayers; ++i) {
            LayerPtr layer = stack.addLayer("");
            std::vector<uint32_t> pre(size_t(kSide) * kSide);
            const int32_t tiles = kSide / 256;
            for (int32_t ty = 0; ty < tiles; ++ty) {
                for (int32_t tx = 0; tx < tiles; ++tx) {
                    auto tile = layer->pixels->tileAt(tx, ty);
                    auto* p = reinterpret_cast<uint32_t*>(tile->pixelsForWrite());
                    for (int32_t y = 0; y < 256; ++y) {
                        for (int32_t x = 0; x < 256; ++x) {
                            const uint32_t cx = uint32_t(tx * 256 + x);
                            const uint32_t cy = uint32_t(ty * 256 + y);
                            const uint32_t v = paintPixel(cx, cy, uint32_t(i));
                            p[y * 256 + x] = v;
                            pre[size_t(cy) * kSide + cx] = premultiply(v);
                        }
                    }
                    tile->recordWrite();
                }
            }
            premultiplied.push_back(std::move(pre));
        }
        background = kBackground.toRgba8();
    }

    static uint32_t premultiply(uint32_t v) {
        const uint32_t a = v >> 24;
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        return mul(v & 0xFF) | (mul((v >> 8) & 0xFF) << 8) | (mul((v >> 16) & 0xFF) << 16) | (a << 24);
    }

    void setLayers(BlendMode mode, float opacity) {
        for (const LayerPtr& layer : stack.layers) {
            layer->blendMode = mode;
            layer->opacity = opacity;
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void ourFlatten(benchmark::State& state, BlendMode mode, float opacity, int threads) {
    Fixture& f = fixture();
    f.setLayers(mode, opacity);
    for (auto _ : state) {
        PixelBytes out = groupflat::flattenRegion(f.stack, kSide, kSide, -1, kBackground, threads);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kLayers);
}

// The same flatten into an output buffer kept between runs (the flattener fills it with the
// background band by band), as the pixman case refills its own: without the cost of fresh
// pages for a new 64 MiB result, which is large on a virtual machine.
void ourFlattenIntoBuffer(benchmark::State& state, BlendMode mode, float opacity, int threads) {
    Fixture& f = fixture();
    f.setLayers(mode, opacity);
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    for (auto _ : state) {
        groupflat::flattenRegionInto(f.stack, kSide, kSide, -1, kBackground,
                                     reinterpret_cast<uint8_t*>(out.data()), threads);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kLayers);
}

void pixmanFlatten(benchmark::State& state, pixman_op_t op, float opacity, int threads) {
    Fixture& f = fixture();
    std::vector<uint32_t> dst(size_t(kSide) * kSide);
    std::vector<uint32_t*> sources;
    for (auto& layer : f.premultiplied)
        sources.push_back(layer.data());
    bench::PixmanBands bands(dst.data(), sources, kSide, threads, opacity);
    for (auto _ : state) {
        bands.composite(op, true, f.background);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kLayers);
    state.counters["bands"] = bands.bandCount();
}

// pixmanFlatten making its result afresh each time, as ourFlatten does: a new zeroed 64 MiB
// buffer and its images, then the same fill and composites. On all threads too: the peer of our
// fresh result there, whose fresh pages cost what they cost pixman here (pixmanFlatten refills a
// buffer it keeps, the peer of ourFlattenIntoBuffer).
void pixmanFlattenFresh(benchmark::State& state, pixman_op_t op, float opacity, int threads) {
    Fixture& f = fixture();
    std::vector<uint32_t*> sources;
    for (auto& layer : f.premultiplied)
        sources.push_back(layer.data());
    for (auto _ : state) {
        std::vector<uint32_t> dst(size_t(kSide) * kSide);
        bench::PixmanBands bands(dst.data(), sources, kSide, threads, opacity);
        bands.composite(op, true, f.background);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide * kLayers);
}

// ourFlattenIntoBuffer and pixmanFlatten on one core, in turn within each iteration (the order
// swapped every other one): the two one-thread rows, run apart, met a host whose other tenants
// moved them by up to a third between them. The row's time is ours; ratio = peer / ours.
void flattenIntoBufferBesidePixmanOneCore(benchmark::State& state, float opacity) {
    Fixture& f = fixture();
    f.setLayers(BlendMode::Normal, opacity);
    std::vector<uint32_t> out(size_t(kSide) * kSide);
    std::vector<uint32_t> dst(size_t(kSide) * kSide);
    std::vector<uint32_t*> sources;
    for (auto& layer : f.premultiplied)
        sources.push_back(layer.data());
    bench::PixmanBands bands(dst.data(), sources, kSide, 1, opacity);
    bench::InTurn turns;
    for (auto _ : state) {
        const double ours = turns.run(
            [&] {
                return bench::secondsOf([&] {
                    bench::onOneCore([&] {
                        groupflat::flattenRegionInto(f.stack, kSide, kSide, -1, kBackground,
                                                     reinterpret_cast<uint8_t*>(out.data()), 1);
                    });
                });
            },
            [&] {
                return bench::secondsOf(
                    [&] { bench::onOneCore([&] { bands.composite(PIXMAN_OP_OVER, true, f.background); }); });
            });
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(dst.data());
        state.SetIterationTime(ours);
    }
    turns.report(state, bench::InTurn::Stat::Median);
}

} // namespace

BENCHMARK_CAPTURE(ourFlatten, normal_100_threads, BlendMode::Normal, 1.0f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlatten, normal_100_one_thread, BlendMode::Normal, 1.0f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlatten, over_100_threads, PIXMAN_OP_OVER, 1.0f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlatten, over_100_one_thread, PIXMAN_OP_OVER, 1.0f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlattenFresh, over_100_threads, PIXMAN_OP_OVER, 1.0f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlattenFresh, over_60_threads, PIXMAN_OP_OVER, 0.6f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlattenFresh, over_100_one_thread, PIXMAN_OP_OVER, 1.0f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlattenFresh, over_60_one_thread, PIXMAN_OP_OVER, 0.6f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlatten, normal_60_threads, BlendMode::Normal, 0.6f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlatten, normal_60_one_thread, BlendMode::Normal, 0.6f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlatten, over_60_threads, PIXMAN_OP_OVER, 0.6f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlatten, over_60_one_thread, PIXMAN_OP_OVER, 0.6f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlatten, multiply_100_threads, BlendMode::Multiply, 1.0f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlatten, multiply_100_one_thread, BlendMode::Multiply, 1.0f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlatten, multiply_100_threads, PIXMAN_OP_MULTIPLY, 1.0f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlatten, multiply_100_one_thread, PIXMAN_OP_MULTIPLY, 1.0f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlatten, multiply_60_threads, BlendMode::Multiply, 0.6f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlatten, multiply_60_one_thread, BlendMode::Multiply, 0.6f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlatten, multiply_60_threads, PIXMAN_OP_MULTIPLY, 0.6f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanFlatten, multiply_60_one_thread, PIXMAN_OP_MULTIPLY, 0.6f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlattenIntoBuffer, normal_100_threads, BlendMode::Normal, 1.0f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlattenIntoBuffer, normal_100_one_thread, BlendMode::Normal, 1.0f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlattenIntoBuffer, normal_60_threads, BlendMode::Normal, 0.6f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlattenIntoBuffer, normal_60_one_thread, BlendMode::Normal, 0.6f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlattenIntoBuffer, multiply_100_threads, BlendMode::Multiply, 1.0f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlattenIntoBuffer, multiply_100_one_thread, BlendMode::Multiply, 1.0f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlattenIntoBuffer, multiply_60_threads, BlendMode::Multiply, 0.6f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourFlattenIntoBuffer, multiply_60_one_thread, BlendMode::Multiply, 0.6f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(flattenIntoBufferBesidePixmanOneCore, normal_100, 1.0f)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(12);
BENCHMARK_CAPTURE(flattenIntoBufferBesidePixmanOneCore, normal_60, 0.6f)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(12);
