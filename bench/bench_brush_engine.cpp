// Dab rasterisation speed: one 2000 px horizontal stroke of a round tip at spacing 10 % of
// the diameter into 8-bit tiles, painted by our engine on the CPU and, in the same run, by
// libmypaint on its fixed tiled surface with the same dab count, radius, hardness and
// opacity. Both report dabs per second; both run on one thread. Each runs on three canvases:
// - "canvas" 0: opaque, filled by earlier iterations (where both may skip work under full
//   coverage);
// - 1: cleared to transparent before every iteration, outside the timing, with its memory in
//   place (our tiles zeroed where they lie, as libmypaint's surface is made zeroed): the dab
//   work alone;
// - 2: made afresh inside the timing (our tiles made as the stroke reaches them, libmypaint's
//   whole surface allocated and zeroed): what a first stroke on an empty layer also pays.
#include "brush/brush_engine.h"
#include "brush/round_brush_tip.h"
#include "brush/tablet_input.h"
#include "document/tiles/tiled_canvas.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#ifdef VESK_HAVE_LIBMYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}
#endif

using namespace vesk;

namespace {

// libmypaint renders its queued dabs with OpenMP; the comparison is per core.
const bool kOneThread = (setenv("OMP_NUM_THREADS", "1", 0), true);

constexpr float kLength = 2000.0f;
constexpr float kMargin = 40.0f;

struct Stroke {
    float diameter;
    float spacingPx;
    int dabs;
};

Stroke strokeFor(float diameter) {
    const float step = diameter * 0.1f;
    return {diameter, step, int(kLength / step) + 1};
}

void BM_VeskRoundDabs(benchmark::State& state) {
    const float diameter = float(state.range(0));
    const float hardness = float(state.range(1)) / 100.0f;
    const int64_t mode = state.range(2);
    const Stroke s = strokeFor(diameter);
    const int w = int(kLength + 2 * kMargin + diameter);
    const int h = int(diameter + 2 * kMargin);
    TiledCanvas canvas(w, h, 512, uint8_t(TileFormat::Rgba8));
    BrushEngine engine(1);
    engine.cpuOnly = true;
    engine.settings.size = diameter;
    engine.settings.spacing = 0.1f;
    engine.settings.pressureSize = false;
    engine.settings.pressureFlow = false;
    engine.settings.flow = 1.0f;
    engine.settings.opacity = 1.0f;
    engine.settings.setTipHardness(hardness);
    engine.colour = Colour{0.2f, 0.4f, 0.8f, 1.0f};
    const float y = float(h) * 0.5f;
    const float x0 = kMargin + diameter * 0.5f;
    int64_t dabs = 0;
    for (auto _ : state) {
        if (mode == 1) {
            state.PauseTiming();
            canvas.fill(Colour{0.0f, 0.0f, 0.0f, 0.0f}, false);
            state.ResumeTiming();
        } else if (mode == 2) {
            canvas.clear();
        }
        TabletInput t;
        t.x = x0;
        t.y = y;
        engine.beginStroke(t, canvas);
        // Pen samples every 8 px, as a quick stroke gives them.
        for (float x = 8.0f; x <= kLength; x += 8.0f) {
            t.x = x0 + x;
            engine.continueStroke(t, canvas);
        }
        engine.endStroke();
        dabs += engine.dabIndex();
    }
    state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
    state.counters["dabs"] = double(engine.dabIndex());
    (void)s;
}

// The window's default brush (250 px, hardness 0, its bent ramp, spacing 2 %) over parts never
// painted: a layer-sized canvas of 256 px tiles, made afresh inside the timing, so that the row
// pays for the tiles' first touch as a fast drag over an empty painting does; on one thread
// and on the batch's own threads (0: the hardware's), as the window paints.
void BM_VeskSoftBrushFresh(benchmark::State& state) {
    const int threads = int(state.range(0));
    constexpr float kDiameter = 250.0f;
    BrushEngine engine(1);
    engine.cpuOnly = true;
    engine.setRasterThreads(threads);
    engine.settings.size = kDiameter; // its spacing stays the default 2 %
    engine.settings.pressureSize = false;
    engine.settings.pressureFlow = false;
    engine.settings.flow = 1.0f;
    engine.settings.opacity = 1.0f;
    engine.settings.setTipHardness(0.0f);
    if (auto* round = dynamic_cast<RoundBrushTip*>(engine.settings.tip.get()))
        round->setFalloff(0.15f);
    engine.colour = Colour{0.0f, 0.0f, 0.0f, 1.0f};
    const float y = 2000.0f;
    const float x0 = kMargin + kDiameter;
    int64_t dabs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = std::make_unique<TiledCanvas>(3000, 4000, 256, uint8_t(TileFormat::Rgba8));
        state.ResumeTiming();
        TabletInput t;
        t.x = x0;
        t.y = y;
        engine.beginStroke(t, *canvas);
        // A fast drag at fit view: a pointer sample every 64 px of the painting.
        for (float x = 64.0f; x <= kLength; x += 64.0f) {
            t.x = x0 + x;
            engine.continueStroke(t, *canvas);
        }
        engine.endStroke();
        dabs += engine.dabIndex();
        state.PauseTiming();
        canvas.reset();
        state.ResumeTiming();
    }
    state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
    state.counters["dabs"] = double(engine.dabIndex());
}
BENCHMARK(BM_VeskSoftBrushFresh)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

#ifdef VESK_HAVE_LIBMYPAINT
void BM_LibmypaintRoundDabs(benchmark::State& state) {
    (void)kOneThread;
    const float diameter = float(state.range(0));
    const float hardness = float(state.range(1)) / 100.0f;
    const Stroke s = strokeFor(diameter);
    const int w = int(kLength + 2 * kMargin + diameter);
    const int h = int(diameter + 2 * kMargin);
    const int64_t mode = state.range(2);
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(w, h);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    const float y = float(h) * 0.5f;
    const float x0 = kMargin + diameter * 0.5f;
    int64_t dabs = 0;
    for (auto _ : state) {
        if (mode != 0) {
            if (mode == 1)
                state.PauseTiming();
            mypaint_surface_unref(surface);
            fixed = mypaint_fixed_tiled_surface_new(w, h);
            surface = mypaint_fixed_tiled_surface_interface(fixed);
            if (mode == 1)
                state.ResumeTiming();
        }
        mypaint_surface_begin_atomic(surface);
        for (int i = 0; i < s.dabs; ++i) {
            mypaint_surface_draw_dab(surface, x0 + float(i) * s.spacingPx, y, diameter * 0.5f, 0.2f, 0.4f,
                                     0.8f, 1.0f, hardness, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        }
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        dabs += s.dabs;
    }
    state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
    state.counters["dabs"] = double(s.dabs);
    mypaint_surface_unref(surface);
}
#endif

// Each case runs libmypaint and then our engine back to back, so that the two rates of one
// case are taken under the same load of a shared machine.
const bool kRegistered = [] {
    for (const int diameter : {8, 64, 128, 256, 512}) {
        for (const int hardness : {50, 100}) {
            for (const int canvasMode : {0, 1, 2}) {
#ifdef VESK_HAVE_LIBMYPAINT
                benchmark::RegisterBenchmark("BM_LibmypaintRoundDabs", BM_LibmypaintRoundDabs)
                    ->ArgNames({"diameter", "hardness", "canvas"})
                    ->Args({diameter, hardness, canvasMode})
                    ->Unit(benchmark::kMillisecond);
#endif
                benchmark::RegisterBenchmark("BM_VeskRoundDabs", BM_VeskRoundDabs)
                    ->ArgNames({"diameter", "hardness", "canvas"})
                    ->Args({diameter, hardness, canvasMode})
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

} // namespace
