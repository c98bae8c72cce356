// Merge Down of two painted 4096 x 4096 layers (Normal 100 % and Multiply 60 %). Goal: ahead
// of pixman (the compositing library a user would pick) compositing the same pixels,
// premultiplied as pixman works, through its fastest road for each operator (see
// bench_pixman_bands.h): our merge on one core against pixman on one thread (`_one_core`,
// `_one_thread`), and on all threads against pixman in bands on as many (`_threads`), in the
// same run. And Merge Down through its command (with the undo capture), and Layer via Copy of a 4096 x 4096
// selection through the command. Items are canvas pixels. Our layers' tiles sit in the program's 2 MiB
// slabs (huge pages where the system gives them); pixman's images are ordinary heap buffers, as an
// application would hand it (4 KiB pages on a system that gives huge pages only on request).

#include "bench_in_turn.h"
#include "bench_one_core.h"
#include "bench_pixman_bands.h"

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "commands/layer_commands.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"

using namespace vesk;

namespace {

constexpr int32_t kSide = 4096;

uint32_t hashPixel(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// 40 % opaque, 30 % translucent, 30 % empty pixels.
uint32_t paintPixel(uint32_t x, uint32_t y, uint32_t layer) {
    const uint32_t h = hashPixel(x, y, layer);
    const uint32_t k = (h >> 24) % 10u;
    if (k < 3)
        return 0;
    const uint32_t alpha = k < 7 ? 255u : 32u + (hashPixel(y, x, layer) & 0xBFu);
    return (h & 0xFFFFFFu) | (alpha << 24);
}

uint32_t premultiply(uint32_t v) {
    const uint32_t a = v >> 24;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return mul(v & 0xFF) | (mul((v >> 8) & 0xFF) << 8) | (mul((v >> 16) & 0xFF) << 16) | (a << 24);
}

void paintLayer(Layer& layer, uint32_t seed, std::vector<uint32_t>* premultiplied) {
    if (premultiplied)
        premultiplied->assign(size_t(kSide) * kSide, 0);
    const int32_t tiles = kSide / 256;
    for (int32_t ty = 0; ty < tiles; ++ty) {
        for (int32_t tx = 0; tx < tiles; ++tx) {
            auto tile = layer.pixels->tileAt(tx, ty);
            auto* p = reinterpret_cast<uint32_t*>(tile->pixelsForWrite());
            for (int32_t y = 0; y < 256; ++y) {
                for (int32_t x = 0; x < 256; ++x) {
                    const uint32_t cx = uint32_t(tx * 256 + x);
                    const uint32_t cy = uint32_t(ty * 256 + y);
                    const uint32_t v = paintPixel(cx, cy, seed);
                    p[y * 256 + x] = v;
                    if (premultiplied)
                        (*premultiplied)[size_t(cy) * kSide + cx] = premultiply(v);
                }
            }
            tile->recordWrite();
        }
    }
}

struct MergeFixture {
    LayerPtr lower;
    LayerPtr upper;
    std::vector<uint32_t> lowerPre;
    std::vector<uint32_t> upperPre;

    MergeFixture() {
        LayerStack stack(kSide, kSide, 256, uint8_t(TileFormat::Rgba8));
        lower = stack.addLayer("Lower");
        upper = stack.addLayer("Upper");
        paintLayer(*lower, 1, &lowerPre);
        paintLayer(*upper, 2, &upperPre);
    }
};

MergeFixture& mergeFixture() {
    static MergeFixture f;
    return f;
}

void ourMergeDown(benchmark::State& state, BlendMode mode, float opacity, bool oneCore) {
    MergeFixture& f = mergeFixture();
    // The stacks are made and freed outside the timing: a real merge hands the upper layer to
    // the history, it frees nothing.
    std::unique_ptr<LayerStack> stack;
    for (auto _ : state) {
        state.PauseTiming();
        stack.reset();
        stack = std::make_unique<LayerStack>(kSide, kSide, 256, uint8_t(TileFormat::Rgba8));
        stack->insertLayerPtr(0, f.lower->duplicate());
        stack->insertLayerPtr(1, f.upper->duplicate());
        stack->layerAt(1)->blendMode = mode;
        stack->layerAt(1)->opacity = opacity;
        LayerPtr upper = stack->layerAt(1);
        state.ResumeTiming();
        if (oneCore)
            bench::onOneCore([&] { benchmark::DoNotOptimize(stack->mergeDown(1)); });
        else
            benchmark::DoNotOptimize(stack->mergeDown(1));
        state.PauseTiming();
        upper.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// An image refilled as a layer's duplicate copies its tiles: on all threads, not on this one,
// whose caches would then hold the last part warm for pixman alone.
void refill(std::vector<uint32_t>& to, const std::vector<uint32_t>& from) {
    parallel::forEachIndex(64, 0, 4, [&](int64_t i) {
        const size_t part = to.size() / 64;
        std::memcpy(to.data() + size_t(i) * part, from.data() + size_t(i) * part, part * 4);
    });
}

void pixmanMergeDown(benchmark::State& state, pixman_op_t op, float opacity, int threads) {
    MergeFixture& f = mergeFixture();
    std::vector<uint32_t> dst(size_t(kSide) * kSide);
    std::vector<uint32_t> src = f.upperPre;
    bench::PixmanBands bands(dst.data(), {src.data()}, kSide, threads, opacity);
    // Both images refilled as our merge's two layers are made, the destination (the lower layer)
    // first and then the source (the upper one), each copied on all threads (a layer's duplicate
    // copies its tiles so), not on this one, whose caches would then hold the last part warm for
    // pixman alone. The source is copied afresh too: our upper layer is, so the cache holds the
    // same freshly written (dirty) lines for both when the timing starts; a source left clean
    // from the run before would spare pixman the write-back of those lines that ours pays.
    for (auto _ : state) {
        state.PauseTiming();
        refill(dst, f.lowerPre);
        refill(src, f.upperPre);
        state.ResumeTiming();
        // One thread on one core, pinned as our one-core merge is.
        if (threads == 1)
            bench::onOneCore([&] { bands.composite(op, false, 0); });
        else
            bands.composite(op, false, 0);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
    state.counters["bands"] = bands.bandCount();
}

// Our merge and pixman's OVER in turn within each iteration (the order swapped every other
// one), both on the one core this thread is pinned to, each on its inputs made afresh as the
// rows above make them: on a shared machine whose load drifts over seconds, rows run one after
// the other can meet different machines, and pairs cannot. The row's time is ours; ours_ms and
// peer_ms are the medians of each, ratio their quotient (peer / ours).
void mergeDownBesidePixmanOneCore(benchmark::State& state) {
    MergeFixture& f = mergeFixture();
    std::vector<uint32_t> dst(size_t(kSide) * kSide);
    std::vector<uint32_t> src = f.upperPre;
    bench::PixmanBands bands(dst.data(), {src.data()}, kSide, 1, 1.0f);
    std::unique_ptr<LayerStack> stack;
    LayerPtr upper;
    auto makeOurs = [&] {
        upper.reset();
        stack.reset();
        stack = std::make_unique<LayerStack>(kSide, kSide, 256, uint8_t(TileFormat::Rgba8));
        stack->insertLayerPtr(0, f.lower->duplicate());
        stack->insertLayerPtr(1, f.upper->duplicate());
        upper = stack->layerAt(1);
    };
    bench::InTurn turns;
    for (auto _ : state) {
        const double oursNow = turns.run(
            [&] {
                makeOurs();
                return bench::secondsOf(
                    [&] { bench::onOneCore([&] { benchmark::DoNotOptimize(stack->mergeDown(1)); }); });
            },
            [&] {
                refill(dst, f.lowerPre);
                refill(src, f.upperPre);
                return bench::secondsOf([&] {
                    bench::onOneCore([&] { bands.composite(PIXMAN_OP_OVER, false, 0); });
                    benchmark::DoNotOptimize(dst.data());
                });
            });
        state.SetIterationTime(oursNow);
    }
    turns.report(state, bench::InTurn::Stat::Median);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

class BenchHost : public LayerCommandHost {
public:
    std::shared_ptr<Document> doc;
    std::shared_ptr<Document> currentDocument() const override { return doc; }
};

void layerViaCopy(benchmark::State& state) {
    BenchHost host;
    host.doc =
        std::make_shared<Document>(kSide, kSide, 256, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    LayerStack& stack = *host.doc->layers;
    stack.layers.clear();
    paintLayer(*stack.addLayer("Paint"), 3, nullptr);
    LayerCommands commands(host);
    for (auto _ : state) {
        state.PauseTiming();
        while (stack.count() > 1)
            stack.removeAt(stack.count() - 1);
        stack.setActiveIndex(0);
        host.doc->history->clear();
        host.doc->selection->fillRect(0, 0, kSide, kSide, 200);
        state.ResumeTiming();
        commands.onDuplicateLayer();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// Merge Down as the painter gives it, through the command: the undo capture of the lower
// layer beside the merge, on all threads.
void mergeDownCommand(benchmark::State& state) {
    MergeFixture& f = mergeFixture();
    BenchHost host;
    host.doc =
        std::make_shared<Document>(kSide, kSide, 256, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    LayerStack& stack = *host.doc->layers;
    LayerCommands commands(host);
    for (auto _ : state) {
        state.PauseTiming();
        host.doc->history->clear();
        stack.layers.clear();
        stack.insertLayerPtr(0, f.lower->duplicate());
        stack.insertLayerPtr(1, f.upper->duplicate());
        stack.setActiveIndex(1);
        state.ResumeTiming();
        commands.onMergeDown();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

} // namespace

BENCHMARK(mergeDownCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ourMergeDown, normal_100_threads, BlendMode::Normal, 1.0f, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanMergeDown, over_100_threads, PIXMAN_OP_OVER, 1.0f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourMergeDown, normal_100_one_core, BlendMode::Normal, 1.0f, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanMergeDown, over_100_one_thread, PIXMAN_OP_OVER, 1.0f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(mergeDownBesidePixmanOneCore)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK_CAPTURE(ourMergeDown, multiply_60_threads, BlendMode::Multiply, 0.6f, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanMergeDown, multiply_60_threads, PIXMAN_OP_MULTIPLY, 0.6f, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ourMergeDown, multiply_60_one_core, BlendMode::Multiply, 0.6f, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(pixmanMergeDown, multiply_60_one_thread, PIXMAN_OP_MULTIPLY, 0.6f, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(layerViaCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
