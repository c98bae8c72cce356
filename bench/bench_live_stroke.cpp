// The painting loop on the GPU renderer (llvmpipe under Xvfb here, so absolute numbers are a
// software rasteriser's; the ratios are what the benchmarks are for):
// - the frame after a 64 px stroke segment on a 4096 x 4096 painting of 10 layers, beside a
//   frame with nothing changed and a full re-upload of the same painting in the same run
//   (tiles uploaded and milliseconds; the upload cost is the difference to the unchanged frame);
// - pen sample to pixels: one sample through the document's stroke into the buffer, then
//   the frame that uploads and merges the live stroke, for 64 px and 512 px brushes;
// - pen-up: the commit of a 512 px stroke across the 4096 px layer, its undo capture and
//   the next frame, as the canvas runs them on release.
// Needs a display with OpenGL 4.5 (DISPLAY=:N LIBGL_ALWAYS_SOFTWARE=1).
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

#include <algorithm>
#include <ctime>
#include <memory>

using namespace vesk;

namespace {

constexpr int kSide = 4096;
constexpr int kViewport = 1024;

using bench::gl;

// A renderer drawing into its own 1024 x 1024 framebuffer, the whole canvas in view.
struct Screen : bench::RenderTarget {
    explicit Screen(int canvasSide) : RenderTarget(kViewport, kViewport) {
        renderer.workspace().shadow = false;
        view.viewProjection.ortho(0, float(canvasSide), float(canvasSide), 0, -1, 1);
        view.visibleRect = Rect{0, 0, canvasSide, canvasSide};
    }
    // One frame, finished on the GPU; the tiles it uploaded.
    uint64_t frame(const Document& doc) {
        LiveStroke live;
        if (liveStrokeOf(doc, live))
            renderer.setLiveStroke(live);
        else
            renderer.resetStrokeOverlay();
        const uint64_t before = renderer.tileCache().uploadCount();
        renderer.render(*doc.layers, view);
        renderer.glFinish();
        return renderer.tileCache().uploadCount() - before;
    }
};

// Soft colour over every tile of every layer, so that each layer holds all of its tiles.
std::shared_ptr<Document> paintedDocument(int layers) {
    auto doc =
        std::make_shared<Document>(kSide, kSide, 256, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    doc->layers->setTilePaging(false);
    for (int i = 0; i < layers; ++i) {
        Layer& layer = i == 0 ? *doc->layers->layerAt(0) : *doc->layers->addLayer("layer");
        layer.pixels->fill(Colour{0.1f * float(i), 0.5f, 0.9f - 0.05f * float(i), 0.4f}, false);
    }
    return doc;
}

void strokeOn(Document& doc, BrushEngine& engine, float x0, float x1, float y) {
    TabletInput t;
    t.x = x0;
    t.y = y;
    t.pressure = 1.0f;
    doc.beginStroke(engine, t);
    for (float x = x0 + 8.0f; x <= x1; x += 8.0f) {
        t.x = x;
        doc.continueStroke(engine, t, 1.0f);
    }
}

void setBrush(BrushEngine& engine, float size, float opacity) {
    engine.settings.size = size;
    engine.settings.opacity = opacity;
    engine.settings.spacing = 0.1f;
    engine.settings.pressureSize = false;
    engine.colour = engine.foregroundColour = Colour{0.8f, 0.2f, 0.1f, 1.0f};
}

struct TenLayers {
    std::shared_ptr<Document> doc = paintedDocument(10);
};

TenLayers& tenLayers() {
    static TenLayers t;
    return t;
}

// The frame after one committed 64 px stroke segment of a 16 px brush.
void BM_FrameAfterStrokeSegment(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Document& doc = *tenLayers().doc;
    doc.layers->activeIndex = 5;
    Screen screen(kSide);
    screen.frame(doc); // every tile once
    BrushEngine engine(1);
    setBrush(engine, 16.0f, 0.8f);
    uint64_t tiles = 0;
    float y = 300.0f;
    for (auto _ : state) {
        state.PauseTiming();
        strokeOn(doc, engine, 1000.0f, 1064.0f, y);
        doc.commitStrokeBuffer();
        doc.endStroke(engine);
        screen.renderer.invalidateLayer(kStrokeBufferSlot);
        y += 24.0f;
        state.ResumeTiming();
        tiles += screen.frame(doc);
    }
    state.counters["tiles_uploaded"] = double(tiles) / double(state.iterations());
}
BENCHMARK(BM_FrameAfterStrokeSegment)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The same painting with nothing changed: what drawing the stack costs without uploads.
void BM_FrameUnchanged(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Document& doc = *tenLayers().doc;
    Screen screen(kSide);
    screen.frame(doc);
    uint64_t tiles = 0;
    for (auto _ : state)
        tiles += screen.frame(doc);
    state.counters["tiles_uploaded"] = double(tiles) / double(state.iterations());
}
BENCHMARK(BM_FrameUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The same painting uploaded in full, as every frame after a stroke did while each commit
// dropped the whole cache.
void BM_FrameAfterFullInvalidation(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Document& doc = *tenLayers().doc;
    Screen screen(kSide);
    uint64_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        screen.renderer.invalidateAll();
        state.ResumeTiming();
        tiles += screen.frame(doc);
    }
    state.counters["tiles_uploaded"] = double(tiles) / double(state.iterations());
}
BENCHMARK(BM_FrameAfterFullInvalidation)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One pen sample 8 px further along a buffered stroke: its dabs into the buffer (ms_sample)
// and the frame that uploads and merges the live stroke (the benchmark's time is both).
void BM_PenSampleToPixels(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    const float size = float(state.range(0));
    auto doc = paintedDocument(1);
    Screen screen(kSide);
    screen.frame(*doc);
    BrushEngine engine(1);
    setBrush(engine, size, 0.5f);
    TabletInput t;
    t.x = 600.0f;
    t.y = 2048.0f;
    t.pressure = 1.0f;
    doc->beginStroke(engine, t);
    screen.frame(*doc);
    double sampleMs = 0.0;
    double worstMs = 0.0;
    QElapsedTimer timer;
    for (auto _ : state) {
        t.x += 8.0f;
        if (t.x > 3500.0f) {
            state.PauseTiming();
            t.x = 600.0f;
            t.y += size;
            state.ResumeTiming();
        }
        timer.start();
        doc->continueStroke(engine, t, 1.0f);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        sampleMs += ms;
        worstMs = std::max(worstMs, ms);
        screen.frame(*doc);
    }
    doc->commitStrokeBuffer();
    doc->endStroke(engine);
    state.counters["ms_sample"] = sampleMs / double(state.iterations());
    // The goal is on the worst sample: one slow sample is a visible hitch under the pen.
    state.counters["worst_ms_sample"] = worstMs;
}
BENCHMARK(BM_PenSampleToPixels)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time of the whole process (every thread), in milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Release of a 512 px stroke across the 4096 px layer: commit, undo capture, next frame.
// ms_release is the main thread's wait from the release to the start of the next frame
// (commit and end of stroke); cpu_ms_release the CPU time all threads spent on it, which a
// loaded machine disturbs less than the wall clock.
void BM_PenUpCommit512(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    auto doc = paintedDocument(1);
    Screen screen(kSide);
    screen.frame(*doc);
    BrushEngine engine(1);
    setBrush(engine, 512.0f, 0.7f);
    double commitMs = 0.0;
    double endMs = 0.0;
    double cpuMs = 0.0;
    QElapsedTimer timer;
    for (auto _ : state) {
        state.PauseTiming();
        strokeOn(*doc, engine, 300.0f, 3800.0f, 2048.0f);
        screen.frame(*doc);
        state.ResumeTiming();
        const double cpu0 = processCpuMs();
        timer.start();
        doc->commitStrokeBuffer();
        screen.renderer.invalidateLayer(kStrokeBufferSlot);
        screen.renderer.resetStrokeOverlay();
        const double commit = double(timer.nsecsElapsed()) / 1e6;
        doc->endStroke(engine);
        commitMs += commit;
        endMs += double(timer.nsecsElapsed()) / 1e6 - commit;
        cpuMs += processCpuMs() - cpu0;
        screen.frame(*doc);
    }
    state.counters["ms_commit"] = commitMs / double(state.iterations());
    state.counters["ms_end_stroke"] = endMs / double(state.iterations());
    state.counters["ms_release"] = (commitMs + endMs) / double(state.iterations());
    state.counters["cpu_ms_release"] = cpuMs / double(state.iterations());
}
BENCHMARK(BM_PenUpCommit512)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const bench::GlScope glScope; // the context goes before the application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
