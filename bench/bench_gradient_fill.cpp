// Gradient fill layers on a 4096 x 4096 canvas, beside pixman compositing its linear and
// radial gradient of the same size with SRC in the same run. Items are canvas pixels.
// "OneThread" rows render inside a parallel body, where the fill's own loop runs inline. The
// CPU column is the process's: on a loaded machine it moves less than the real time does.

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cmath>
#include <vector>

#include "core/parallel_for.h"
#include "document/layers/fill_data.h"
#include "document/tiles/gradient_path_field.h"
#include "document/tiles/gradient_ramp.h"
#include "document/tiles/gradient_stops.h"
#include "document/tiles/tiled_canvas.h"

using namespace vesk;

namespace {

constexpr int32_t kSide = 4096;
const Colour kFirst{0.95f, 0.3f, 0.05f, 1.0f};
const Colour kSecond{0.1f, 0.45f, 0.9f, 1.0f};

FillData fillOf(GradientStyle style, bool dither) {
    FillData fill;
    fill.kind = FillKind::Gradient;
    fill.stops = twoStopGradient(kFirst, kSecond);
    fill.style = style;
    fill.angle = 30.0f;
    fill.dither = dither;
    return fill;
}

void runOneThread(const std::function<void()>& work) {
    parallel::forEachIndex(2, 2, 1, [&](int64_t i) {
        if (i == 0)
            work();
    });
}

// Renders the fill over and over on a canvas whose tiles already exist.
void timeFill(benchmark::State& state, const FillData& f, bool oneThread) {
    TiledCanvas canvas(kSide, kSide, 512, uint8_t(TileFormat::Rgba8));
    canvas.fillGradient(f);
    for (auto _ : state) {
        if (oneThread)
            runOneThread([&] { canvas.fillGradient(f); });
        else
            canvas.fillGradient(f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void fill(benchmark::State& state, GradientStyle style, bool dither, bool oneThread) {
    timeFill(state, fillOf(style, dither), oneThread);
}

void pixmanFill(benchmark::State& state, GradientStyle style) {
    const FillData f = fillOf(style, false);
    const GradientGeometry g = GradientGeometry::ofFill(f, kSide, kSide);
    const auto colour16 = [](const Colour& c) {
        return pixman_color_t{uint16_t(c.r * 65535.0f + 0.5f), uint16_t(c.g * 65535.0f + 0.5f),
                              uint16_t(c.b * 65535.0f + 0.5f), 65535};
    };
    const pixman_gradient_stop_t stops[2] = {{pixman_double_to_fixed(0.0), colour16(kFirst)},
                                             {pixman_double_to_fixed(1.0), colour16(kSecond)}};
    pixman_image_t* source;
    if (style == GradientStyle::Radial) {
        const pixman_point_fixed_t centre{pixman_double_to_fixed(g.startX), pixman_double_to_fixed(g.startY)};
        source = pixman_image_create_radial_gradient(
            &centre, &centre, 0, pixman_double_to_fixed(std::sqrt(double(g.dx) * g.dx + double(g.dy) * g.dy)),
            stops, 2);
    } else {
        const pixman_point_fixed_t p1{pixman_double_to_fixed(g.startX), pixman_double_to_fixed(g.startY)};
        const pixman_point_fixed_t p2{pixman_double_to_fixed(g.endX), pixman_double_to_fixed(g.endY)};
        source = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    }
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    std::vector<uint32_t> pixels(size_t(kSide) * kSide);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8b8g8r8, kSide, kSide, pixels.data(), kSide * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(target);
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

// Ten smooth nodes zigzagging over the canvas, band 0, blur on; the field is built in every
// iteration, as every render of a fill does.
FillData zigzagPath() {
    FillData f = fillOf(GradientStyle::Linear, true);
    f.usePath = true;
    for (int i = 0; i < 10; ++i)
        f.path.nodes.push_back(
            GradientPathNode{300.0f + 3500.0f * float(i) / 9.0f, i % 2 ? 800.0f : 3300.0f, 0});
    return f;
}

void pathFill(benchmark::State& state, bool oneThread) {
    timeFill(state, zigzagPath(), oneThread);
}

// The path fill's field alone (bins, nearest segments, the smoothed grid), on one thread.
void pathFieldBuild(benchmark::State& state) {
    const FillData f = zigzagPath();
    for (auto _ : state) {
        runOneThread([&] {
            GradientPathField field = GradientPathField::build(f.path, kSide, kSide, 1.0f);
            benchmark::DoNotOptimize(field.grid.primary.data());
        });
    }
}

} // namespace

BENCHMARK_CAPTURE(pixmanFill, Linear, GradientStyle::Linear)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(pixmanFill, Radial, GradientStyle::Radial)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(fill, LinearOneThread, GradientStyle::Linear, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(fill, LinearDitheredOneThread, GradientStyle::Linear, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(fill, RadialOneThread, GradientStyle::Radial, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(fill, RadialDitheredOneThread, GradientStyle::Radial, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(fill, LinearDitheredAllCores, GradientStyle::Linear, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(pathFill, OneThread, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(pathFill, AllCores, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(pathFieldBuild)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
