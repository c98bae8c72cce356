// The statistics blocks of a save with a fully painted 1024 x 1024 heat grid, against a
// plain qCompress at level 6 of the same cells in the same run.

#include <benchmark/benchmark.h>

#include "document/document_stats.h"
#include "document/heat_map.h"

#include <QByteArray>

using namespace vesk;

namespace {

// The grid is built on the first call and then shared, so both benchmarks work on the same cells.
// Each one calls this before its timed loop, which keeps the painting out of the figures.
const HeatMap& paintedGrid() {
    static const HeatMap map = [] {
        HeatMap m;
        m.reset(1024, 1024);
        // Both multipliers are odd, so the centres run through 1024 distinct places before they
        // repeat. The largest product, 19999 * 104729 = 2094475271, still fits an int; more than
        // 20506 dabs would overflow it.
        for (int i = 0; i < 20000; ++i)
            m.stampDab(float((i * 7919) % 1024), float((i * 104729) % 1024), 20.0f + float(i % 40),
                       1.0f + float(i % 13) * 0.37f, false);
        return m;
    }();
    return map;
}

PaintStats richRecord() {
    PaintStats s;
    s.strokes = 12345;
    for (int i = 0; i < 200; ++i) {
        s.brushStrokes[QStringLiteral("Brush %1").arg(i)] = uint64_t(i);
        // The largest key is 199 * 17 = 3383, below 4096, so nothing wraps and the 200 colours
        // stay distinct.
        s.colourUses[uint32_t(i * 17 % 4096)] = uint64_t(i);
    }
    return s;
}

void BM_StatsBlocksOfASave(benchmark::State& state) {
    const HeatMap& map = paintedGrid();
    const PaintStats stats = richRecord();
    for (auto _ : state) {
        const QByteArray heat = map.serialise();
        const QByteArray json = stats.toJsonBytes();
        benchmark::DoNotOptimize(heat.size() + json.size());
    }
}
BENCHMARK(BM_StatsBlocksOfASave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_QCompress6OfTheCells(benchmark::State& state) {
    const HeatMap& map = paintedGrid();
    // This copies the cells before the timing starts. The factor 4 relies on four-byte cells.
    const QByteArray raw(reinterpret_cast<const char*>(map.cells.data()), qsizetype(map.cells.size() * 4));
    for (auto _ : state)
        benchmark::DoNotOptimize(qCompress(raw, 6).size());
}
BENCHMARK(BM_QCompress6OfTheCells)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
