// The two roads of a live stroke on an 8000 x 8000 painting, like with like: one pen sample
// 8 px further along a buffered stroke, from the sample to its dabs on screen in the finished
// frame (the benchmark's time per iteration), with a 1600 x 1000 view at actual size around
// the pen.
// - road 0, the CPU road: the dabs are rasterised into the stroke buffer's tiles, and the
//   frame uploads the touched tiles and merges the live stroke;
// - road 1, the GPU dab pass: the dabs are queued, painted by the brush program into the
//   cached tile textures at the frame's start (as the canvas flushes them), and merged.
// On llvmpipe (DISPLAY=:N LIBGL_ALWAYS_SOFTWARE=1) both frames are drawn by the CPU; which
// road is faster there is what the canvas's choice of road rests on. ms_dabs is the part
// before the frame (rasterising, or queueing and the dab pass), ms_frame the rest.
#include "bench_gl.h"
#include "bench_render_target.h"
#include "brush/brush_engine.h"
#include "brush/tablet_input.h"
#include "canvas/live_stroke_of.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "render/canvas_renderer.h"
#include "render/gpu_tile_cache.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vesk;

namespace {

constexpr int kSide = 8000;
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1000;
const Rect kView{3200, 3500, kViewWidth, kViewHeight};

using bench::gl;

// A renderer drawing the view rectangle of the painting at zoom 1 into a framebuffer of its size.
struct Screen : bench::RenderTarget {
    Screen() : RenderTarget(kViewWidth, kViewHeight) {
        renderer.workspace().shadow = false;
        view.viewProjection.ortho(float(kView.x), float(kView.right()), float(kView.bottom()), float(kView.y),
                                  -1, 1);
        view.visibleRect = kView;
    }
    // The canvas's paint cycle: queued dabs first, then the frame, finished on the GPU.
    void frame(Document& doc, BrushEngine& engine) {
        if (!engine.gpuQueue().empty() && doc.strokeBuffer)
            renderer.flushGpuDabs(engine, *doc.strokeBuffer->pixels, kStrokeBufferSlot);
        LiveStroke live;
        if (liveStrokeOf(doc, live))
            renderer.setLiveStroke(live);
        else
            renderer.resetStrokeOverlay();
        renderer.render(*doc.layers, view);
        renderer.glFinish();
    }
};

std::shared_ptr<Document> painting() {
    static std::shared_ptr<Document> doc = [] {
        auto d =
            std::make_shared<Document>(kSide, kSide, 256, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        d->layers->setTilePaging(false);
        d->layers->layerAt(0)->pixels->fill(Colour{0.3f, 0.5f, 0.7f, 0.6f}, false);
        return d;
    }();
    return doc;
}

void BM_LiveStrokeSample8000(benchmark::State& state) {
    const bool gpuRoad = state.range(0) == 1;
    const float size = float(state.range(1));
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    std::shared_ptr<Document> doc = painting();
    Screen screen;
    if (gpuRoad && !screen.renderer.gpuBrushAvailable())
        return state.SkipWithError("the brush program did not compile");
    BrushEngine engine(1);
    engine.settings.size = size;
    engine.settings.opacity = 0.8f; // through the stroke buffer, as most strokes are
    engine.settings.spacing = 0.1f;
    engine.settings.pressureSize = false;
    engine.colour = engine.foregroundColour = Colour{0.8f, 0.2f, 0.1f, 1.0f};
    engine.setGpuDabPassAvailable(gpuRoad);
    engine.gpuAll = gpuRoad;
    if (gpuRoad && !CanvasRenderer::dabPassServes(engine))
        return state.SkipWithError("the dab pass does not serve this brush");
    screen.frame(*doc, engine); // every visible tile once

    TabletInput t;
    t.x = float(kView.x + 100);
    t.y = float(kView.y + 100);
    t.pressure = 1.0f;
    doc->beginStroke(engine, t);
    screen.frame(*doc, engine);
    double dabsMs = 0.0, frameMs = 0.0;
    QElapsedTimer timer;
    for (auto _ : state) {
        t.x += 8.0f;
        if (t.x > float(kView.right() - 100)) {
            t.x = float(kView.x + 100);
            t.y += size;
        }
        timer.start();
        doc->continueStroke(engine, t, 1.0f);
        if (gpuRoad && doc->strokeBuffer)
            screen.renderer.flushGpuDabs(engine, *doc->strokeBuffer->pixels, kStrokeBufferSlot);
        const double dabs = double(timer.nsecsElapsed()) / 1e6;
        screen.frame(*doc, engine);
        dabsMs += dabs;
        frameMs += double(timer.nsecsElapsed()) / 1e6 - dabs;
    }
    // The loop has ended the timing: what follows only tidies up for the next run.
    screen.renderer.drainReadbacks();
    doc->commitStrokeBuffer();
    doc->endStroke(engine);
    screen.renderer.invalidateLayer(kStrokeBufferSlot);
    screen.renderer.resetStrokeOverlay();
    state.counters["ms_dabs"] = dabsMs / double(state.iterations());
    state.counters["ms_frame"] = frameMs / double(state.iterations());
}
BENCHMARK(BM_LiveStrokeSample8000)
    ->ArgNames({"road", "size"})
    ->ArgsProduct({{0, 1}, {16, 64, 256}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const bench::GlScope glScope; // the context goes before the application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
