// Saving and opening a large native document, beside the same pixels through zlib level 1
// on one core: deflate is the save's yardstick, inflate the open's.
#include "core/parallel_for.h"
#include "document/document.h"
#include "io/document_io.h"

#include <QByteArray>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

using namespace vesk;

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 10;

// Smooth colour fields with a little grain and soft-edged strokes of paint: closer to a
// painting than either noise or flat colour.
void paintLayer(Layer& layer, uint32_t seed) {
    const int ts = layer.pixels->tileSize();
    uint32_t state = seed * 2654435761u + 1;
    for (int ty = 0; ty < kSide / ts; ++ty) {
        for (int tx = 0; tx < kSide / ts; ++tx) {
            // Each layer covers about two thirds of the canvas.
            if ((tx * 7 + ty * 3 + int(seed)) % 3 == 0)
                continue;
            uint8_t* p = layer.pixels->tileAt(tx, ty)->pixelsForWrite();
            for (int y = 0; y < ts; ++y) {
                for (int x = 0; x < ts; ++x) {
                    state = state * 1664525u + 1013904223u;
                    const int gx = tx * ts + x, gy = ty * ts + y;
                    const float s = std::sin(gx * 0.004f + seed) * std::cos(gy * 0.003f - seed);
                    const int grain = int(state >> 29) - 4;
                    uint8_t* o = p + (size_t(y) * ts + x) * 4;
                    o[0] = uint8_t(std::clamp(int(128 + 100 * s) + grain, 0, 255));
                    o[1] = uint8_t(std::clamp(int(90 + 60 * s * s) + grain, 0, 255));
                    o[2] = uint8_t(std::clamp(int(60 + gx / 32) + grain, 0, 255));
                    o[3] = uint8_t(std::clamp(int(200 + 55 * s), 0, 255));
                }
            }
        }
    }
}

struct Fixture {
    std::shared_ptr<Document> doc;
    QTemporaryDir dir;
    std::string path;
    int64_t rawBytes = 0;
    Fixture() {
        doc = std::make_shared<Document>(kSide, kSide, 256, 0, CanvasShape::Rectangle);
        doc->layers->setTilePaging(false);
        paintLayer(*doc->layers->layerAt(0), 0);
        for (int i = 1; i < kLayers; ++i)
            paintLayer(*doc->layers->addLayer(""), uint32_t(i));
        for (const LayerPtr& l : doc->layers->layers)
            rawBytes += int64_t(l->pixels->tileCount()) * 256 * 256 * 4;
        path = dir.filePath("bench.wip").toStdString();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_SaveWip(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!DocumentIO::saveWip(*f.doc, f.path, nullptr))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
    state.counters["MB_file"] = double(QFileInfo(QString::fromStdString(f.path)).size()) / 1e6;
}
BENCHMARK(BM_SaveWip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OpenWip(benchmark::State& state) {
    Fixture& f = fixture();
    if (!DocumentIO::saveWip(*f.doc, f.path, nullptr))
        state.SkipWithError("save failed");
    for (auto _ : state) {
        WipReadResult r = DocumentIO::readWip(f.path);
        if (!r.document)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(r.document.get());
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
}
BENCHMARK(BM_OpenWip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The yardstick: every painted tile through zlib level 1 on one core, no delta, no writing.
void BM_Zlib1OneCore(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        size_t out = 0;
        for (const LayerPtr& l : f.doc->layers->layers)
            for (const auto& [key, tile] : l->pixels->tiles())
                out += size_t(qCompress(tile->pixelsForRead(), qsizetype(tile->byteSize()), 1).size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
}
BENCHMARK(BM_Zlib1OneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The open's yardstick: the same tiles, compressed by zlib level 1 beforehand, inflated again
// on one core (the open is measured against this, as the save is against the deflate).
void BM_ZlibInflateOneCore(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<QByteArray> packed;
    for (const LayerPtr& l : f.doc->layers->layers)
        for (const auto& [key, tile] : l->pixels->tiles())
            packed.push_back(qCompress(tile->pixelsForRead(), qsizetype(tile->byteSize()), 1));
    for (auto _ : state) {
        size_t out = 0;
        for (const QByteArray& p : packed)
            out += size_t(qUncompress(p).size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
}
BENCHMARK(BM_ZlibInflateOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The save's own tile encoding (delta, zlib stream through libdeflate) without the file:
// on all hardware threads, and on one.
void BM_EncodeTiles(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<std::shared_ptr<Tile>> tiles;
    for (const LayerPtr& l : f.doc->layers->layers)
        for (const auto& [key, tile] : l->pixels->tiles())
            tiles.push_back(tile);
    const int threads = int(state.range(0));
    for (auto _ : state) {
        std::atomic<size_t> out{0};
        parallel::forEachIndex(int64_t(tiles.size()), threads, 1, [&](int64_t i) {
            Tile& t = *tiles[size_t(i)];
            out += DocumentIO::encodePixelTile(t.residentPixels(), size_t(t.byteSize()), 0).payload.size();
        });
        benchmark::DoNotOptimize(out.load());
    }
    state.SetBytesProcessed(state.iterations() * f.rawBytes);
}
BENCHMARK(BM_EncodeTiles)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
