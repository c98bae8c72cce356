// Copy Merged of a 256 x 256 selection out of an 8192 x 8192 painting: the whole canvas
// flattened and the area cut out of it (how the copy used to work) beside the area flattened
// on its own, in the same run on the same stack with the same thread count. Both give the
// same bytes (the flattener's tests compare them). Items are copied pixels.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "document/layers/group_flatten.h"
#include "document/layers/layer_stack.h"

using namespace vesk;

namespace {

constexpr int32_t kSide = 8192;
constexpr int32_t kTile = 256;
constexpr Rect kArea{3000, 5000, 256, 256};

uint32_t hashPixel(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Two painted layers over the whole canvas (the upper one Multiply at 70 %), and a third
// clipped onto it, so that the flatten builds a clipping group as a real painting would.
struct Fixture {
    LayerStack stack{kSide, kSide, kTile, uint8_t(TileFormat::Rgba8)};

    Fixture() {
        for (uint32_t i = 0; i < 3; ++i) {
            LayerPtr layer = stack.addLayer("");
            for (int32_t ty = 0; ty < kSide / kTile; ++ty) {
                for (int32_t tx = 0; tx < kSide / kTile; ++tx) {
                    // The clipped layer covers a quarter of the tiles, as strokes would.
                    if (i == 2 && (tx + ty) % 4 != 0)
                        continue;
                    auto tile = layer->pixels->tileAt(tx, ty);
                    auto* p = reinterpret_cast<uint32_t*>(tile->pixelsForWrite());
                    for (int32_t y = 0; y < kTile; ++y)
                        for (int32_t x = 0; x < kTile; ++x)
                            p[y * kTile + x] =
                                hashPixel(uint32_t(tx * kTile + x), uint32_t(ty * kTile + y), i) |
                                0xFF000000u;
                    tile->recordWrite();
                }
            }
        }
        stack.layers[1]->blendMode = BlendMode::Multiply;
        stack.layers[1]->opacity = 0.7f;
        stack.layers[2]->clipped = true;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void wholeCanvasThenCrop(benchmark::State& state) {
    Fixture& f = fixture();
    const int threads = int(state.range(0));
    std::vector<uint8_t> out(size_t(kArea.width) * kArea.height * 4);
    for (auto _ : state) {
        const PixelBytes flat =
            groupflat::flattenRegion(f.stack, kSide, kSide, -1, Colour{0, 0, 0, 0}, threads);
        for (int32_t y = 0; y < kArea.height; ++y)
            std::memcpy(out.data() + size_t(y) * kArea.width * 4,
                        flat.data() + (size_t(kArea.y + y) * kSide + size_t(kArea.x)) * 4,
                        size_t(kArea.width) * 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kArea.width * kArea.height);
}

void areaOnly(benchmark::State& state) {
    Fixture& f = fixture();
    const int threads = int(state.range(0));
    for (auto _ : state) {
        std::vector<uint8_t> out = groupflat::flattenArea(f.stack, kArea, -1, Colour{0, 0, 0, 0}, threads);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kArea.width * kArea.height);
}

} // namespace

// Thread count 0 is the machine's, as Copy Merged runs; 1 compares the work without the pool.
BENCHMARK(wholeCanvasThenCrop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(areaOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
