// Dabs per second of a 2000 px line (spacing 10 %) painted three ways in one run: the CPU
// rasteriser on one thread, the GPU dab pass per dab, and the batched GPU dab pass, each
// GPU row with its final read-back drain (timed apart in the "drain_ms" counter). Diameters
// 8, 64 and 256, hardness 0.5 and 1.0. llvmpipe runs the shader on the CPU here, so the
// ratios are what this is for.
// Needs a display with OpenGL 4.5 (DISPLAY=:N LIBGL_ALWAYS_SOFTWARE=1).
#include "brush/brush_engine.h"
#include "brush/tablet_input.h"
#include "document/tiles/tiled_canvas.h"
#include "render/canvas_renderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vesk;

namespace {

struct Gl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<CanvasRenderer> renderer;
    bool ok = false;
    Gl() {
        QSurfaceFormat format;
        format.setVersion(4, 5);
        format.setProfile(QSurfaceFormat::CoreProfile);
        surface.setFormat(format);
        surface.create();
        context.setFormat(format);
        ok = context.create() && context.format().version() >= qMakePair(4, 5) &&
             context.makeCurrent(&surface);
        if (ok) {
            renderer = std::make_unique<CanvasRenderer>();
            renderer->initialise();
            ok = renderer->gpuBrushAvailable();
        }
    }
    ~Gl() {
        if (renderer && context.makeCurrent(&surface)) {
            renderer.reset();
            context.doneCurrent();
        }
    }
};

// Made on first use and gone before the application object: a context that outlives it
// crashes at exit.
std::unique_ptr<Gl>& glHolder() {
    static std::unique_ptr<Gl> g;
    return g;
}

Gl& gl() {
    std::unique_ptr<Gl>& g = glHolder();
    if (!g)
        g = std::make_unique<Gl>();
    return *g;
}

// One 2000 px line, timed from the stroke's start to its last pixels in the tiles; on the GPU
// (mode > 0) flushed once per repaint and drained at the end, the drain's time added to
// drainMs. The layer's tiles are dropped from the cache afterwards (the ring stays). Called
// and returns with the timing paused; gives the number of dabs.
int64_t timedLine(benchmark::State& state, BrushEngine& engine, TiledCanvas& canvas, int mode, double& drainMs) {
    int64_t count = 0;
    engine.setDabCallback([&](float, float, float, float, bool) { ++count; });
    state.ResumeTiming();
    TabletInput in;
    in.x = 150.0f;
    in.y = 256.0f;
    engine.beginStroke(in, canvas);
    for (int i = 1; i <= 40; ++i) {
        in.x = 150.0f + 50.0f * float(i);
        engine.continueStroke(in, canvas);
        if (mode > 0)
            gl().renderer->flushGpuDabs(engine, canvas, 0); // once per repaint
    }
    if (mode > 0) {
        QElapsedTimer t;
        t.start();
        gl().renderer->drainReadbacks();
        drainMs += double(t.nsecsElapsed()) / 1e6;
    }
    state.PauseTiming();
    if (mode > 0)
        gl().renderer->invalidateLayer(0);
    return count;
}

// mode 0 CPU, 1 GPU per dab, 2 GPU batched.
void BM_Line2000(benchmark::State& state) {
    const int mode = int(state.range(0));
    const float diameter = float(state.range(1));
    const float hardness = float(state.range(2)) / 100.0f;
    if (mode > 0 && !gl().ok) {
        state.SkipWithError("no OpenGL 4.5 context with the brush program");
        return;
    }
    int64_t dabs = 0;
    double drainMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        TiledCanvas canvas(2304, 512, 256, 0);
        BrushEngine engine(5u);
        engine.settings.size = diameter;
        engine.settings.spacing = 0.1f;
        engine.settings.pressureSize = false;
        engine.settings.setTipHardness(hardness);
        engine.settings.setTipEdgeWidth(1.5f);
        if (mode > 0) {
            engine.setGpuDabPassAvailable(true);
            engine.gpuAll = true;
            gl().renderer->setDabBatching(mode == 2);
        }
        dabs += timedLine(state, engine, canvas, mode, drainMs);
        state.ResumeTiming();
    }
    state.counters["dabs_per_s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
    state.counters["drain_ms"] = drainMs / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_Line2000)
    ->ArgNames({"mode", "diameter", "hardness"})
    ->ArgsProduct({{0, 1, 2}, {8, 64, 256}, {50, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// The same line with a Smudge brush (blending 0.7) over a painted canvas: mode 0 the CPU
// rasteriser with its pickup per dab, 1 the GPU pass with the pickup deferred to the flush
// (the same pixels as the CPU), 2 the GPU pass with the per-pixel pickup image. Diameters 16
// and 64.
void BM_SmudgeLine2000(benchmark::State& state) {
    const int mode = int(state.range(0));
    const float diameter = float(state.range(1));
    if (mode > 0 && !gl().ok) {
        state.SkipWithError("no OpenGL 4.5 context with the brush program");
        return;
    }
    int64_t dabs = 0;
    double drainMs = 0.0;
    bool warm = mode == 0;
    for (auto _ : state) {
        state.PauseTiming();
        TiledCanvas canvas(2304, 512, 256, 0);
        for (int y = 0; y < 512; ++y)
            for (int x = 0; x < 2304; ++x)
                if ((x / 64 + y / 64) % 2 == 0)
                    canvas.setPixel(x, y, Colour{0.8f, 0.3f, 0.1f, 1.0f});
        BrushEngine engine(5u);
        engine.settings.size = diameter;
        engine.settings.spacing = 0.1f;
        engine.settings.pressureSize = false;
        engine.settings.setTipHardness(0.5f);
        engine.settings.setTipEdgeWidth(1.5f);
        engine.settings.blending = 0.7f;
        engine.settings.blendMethod = BlendMethod::Smudge;
        engine.settings.pickupSize = 0.5f;
        engine.settings.persistence = 0.6f;
        if (mode > 0) {
            engine.setGpuDabPassAvailable(true);
            engine.gpuAll = true;
            engine.gpuPickupAllowed = mode == 2;
            engine.gpuPickupDeferred = mode == 1;
            gl().renderer->setDabBatching(true);
        } else {
            engine.cpuOnly = true;
        }
        if (!warm) {
            // The pickup build of the brush program is compiled on first use: not timed.
            TabletInput first;
            first.x = 40.0f;
            first.y = 40.0f;
            TiledCanvas scratch(256, 256, 256, 0);
            engine.beginStroke(first, scratch);
            gl().renderer->flushGpuDabs(engine, scratch, 1);
            gl().renderer->drainReadbacks();
            gl().renderer->invalidateLayer(1);
            engine.endStroke();
            warm = true;
        }
        dabs += timedLine(state, engine, canvas, mode, drainMs);
        state.ResumeTiming();
    }
    state.counters["dabs_per_s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
    state.counters["drain_ms"] = drainMs / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_SmudgeLine2000)
    ->ArgNames({"mode", "diameter"})
    ->ArgsProduct({{0, 1, 2}, {16, 64}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    glHolder().reset();
    return 0;
}
