// The main thread's share of a timelapse capture: bringing the mirror up to date after a
// stroke, against a plain copy of the same tiles' bytes, and the refresh when nothing changed.
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "timelapse/timelapse_mirror.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace vesk;

namespace {

constexpr int kSide = 4096;
constexpr int kTile = 256;
constexpr int kLayers = 10;
constexpr int kPaintedPerLayer = 64; // tiles each layer holds
// Must not exceed kPaintedPerLayer: strokeTiles would then return fewer tiles, while the byte
// rates would still count this many.
constexpr int kStrokeTiles = 40;

std::unique_ptr<LayerStack> makeDocumentStack() {
    auto stack = std::make_unique<LayerStack>(kSide, kSide, kTile, 0);
    // Layers the new stack may already hold are removed, so the count is exactly kLayers.
    while (stack->count() > 0)
        stack->removeAt(0);
    for (int l = 0; l < kLayers; ++l) {
        LayerPtr layer = stack->addLayer("L");
        // One pixel is enough to touch a tile. The 64 pixels cover four full rows of 16 tiles,
        // moved down one row per layer: for l = 3 and i = 20 the pixel is (1027, 1024), in tile
        // column 4, row 4.
        for (int i = 0; i < kPaintedPerLayer; ++i)
            layer->pixels->setPixel((i % 16) * kTile + l, (i / 16 + l) % 16 * kTile, Colour{1, 0, 0, 1});
    }
    return stack;
}

// Takes the first tiles of a middle layer in the container's own order, so they need not lie along
// a line as a real stroke's would.
std::vector<std::shared_ptr<Tile>> strokeTiles(LayerStack& stack) {
    std::vector<std::shared_ptr<Tile>> tiles;
    for (const auto& [key, tile] : stack.layers[kLayers / 2]->pixels->tiles()) {
        tiles.push_back(tile);
        if (int(tiles.size()) == kStrokeTiles)
            break;
    }
    return tiles;
}

void BM_MirrorRefreshAfterStroke(benchmark::State& state) {
    auto stack = makeDocumentStack();
    TimelapseMirror mirror;
    CloneStats first;
    // The first refresh has the whole stack to take in. Done here, it leaves only the marked tiles
    // to the timed passes.
    mirror.refresh(*stack, first);
    const auto tiles = strokeTiles(*stack);
    for (auto _ : state) {
        state.PauseTiming();
        // Marking stands in for the stroke, and the pixels stay as they are. It is repeated for
        // each pass because the last refresh has already caught up.
        for (const auto& t : tiles)
            t->markDirty(true);
        state.ResumeTiming();
        CloneStats stats;
        mirror.refresh(*stack, stats);
        benchmark::DoNotOptimize(stats.tilesCopied);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStrokeTiles * Tile::byteSizeFor(kTile, 0));
}
BENCHMARK(BM_MirrorRefreshAfterStroke)->Unit(benchmark::kMicrosecond);

void BM_MemcpyStrokeTiles(benchmark::State& state) {
    auto stack = makeDocumentStack();
    const auto tiles = strokeTiles(*stack);
    // The buffers are allocated and zeroed before the timing, so the loop measures the copying and
    // not the first touch of fresh memory.
    std::vector<std::vector<uint8_t>> copies(tiles.size(),
                                             std::vector<uint8_t>(size_t(Tile::byteSizeFor(kTile, 0))));
    for (auto _ : state) {
        for (size_t i = 0; i < tiles.size(); ++i)
            std::memcpy(copies[i].data(), tiles[i]->pixelsForRead(), copies[i].size());
        // Makes the compiler treat the copies as read, so it can't drop them.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kStrokeTiles * Tile::byteSizeFor(kTile, 0));
}
BENCHMARK(BM_MemcpyStrokeTiles)->Unit(benchmark::kMicrosecond);

void BM_MirrorRefreshUnchanged(benchmark::State& state) {
    auto stack = makeDocumentStack();
    TimelapseMirror mirror;
    CloneStats first;
    mirror.refresh(*stack, first);
    // With no tile marked between passes, this measures the fixed price of finding that nothing
    // changed.
    for (auto _ : state) {
        CloneStats stats;
        mirror.refresh(*stack, stats);
        benchmark::DoNotOptimize(stats.tilesUnchanged);
    }
}
BENCHMARK(BM_MirrorRefreshUnchanged)->Unit(benchmark::kMicrosecond);

} // namespace
