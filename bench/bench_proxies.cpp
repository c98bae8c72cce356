// Canvas proxies on the GPU renderer (llvmpipe under Xvfb here, so absolute numbers are a
// software rasteriser's; the ratios are what the benchmarks are for):
// - a frame of an 8192 x 8192 painting of four painted layers at zoom 0.2, drawn from the
//   layers' proxies and, in the same run, from their tiles (the same stack without the layer
//   owners the proxies are kept for). Goal: the proxy frame at least 10x faster;
// - the zoomed-out frame again with the second layer in Multiply, which takes the composite
//   road (each layer drawn into a layer texture and blended by the composite pass);
// - a zoomed-in frame of the same painting (zoom 2, the centre of the canvas), drawn from
//   tiles as every view closer than the proxies' zoom is;
// - warming the four layers' proxies afresh (four full builds in one batch);
// - the full proxy build of one layer: the block downsample on the worker threads, with and
//   without its upload, beside OpenCV's area resize of the same pixels on as many threads
//   (when OpenCV is there), at 1, 2, 4 and 8 threads and on every core the process may use,
//   at factor 2 and at factor 4.
//   Both take every thread they are given, each from threads it keeps between calls (the
//   downsample's look for the next call for a fraction of a millisecond, then sleep). At one thread both run
//   on the caller, pinned to one core. BM_ProxyHalvingBesideOpenCv runs the two in turn within each
//   iteration, for a ratio the machine's drifting load touches less. Goal: the downsample at least level with
//   OpenCV at each thread count. The upload and the mip chain are timed on their own as well: with the
//   downsample they make up the build. BM_ProxyInputReadsBesideOpenCv reads only the two inputs, in the same
//   turns: the memory road under both.
// Needs a display with OpenGL 4.5 (DISPLAY=:N LIBGL_ALWAYS_SOFTWARE=1).
#include "bench_gl.h"
#include "bench_in_turn.h"
#include "bench_one_core.h"
#include "bench_render_target.h"
#include "core/parallel_for.h"
#include "document/tiles/tiled_canvas.h"
#include "render/canvas_renderer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <benchmark/benchmark.h>

#ifdef VESK_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <sched.h>
#include <vector>

using namespace vesk;

namespace {

constexpr int kSide = 8192;
constexpr int kTile = 256;
constexpr float kZoom = 0.2f;
constexpr int kViewport = 1640; // the whole canvas at zoom 0.2

using bench::gl;

// A layer painted all over in a pattern of its own, mostly translucent.
std::unique_ptr<TiledCanvas> paintedCanvas(int seed) {
    auto canvas = std::make_unique<TiledCanvas>(kSide, kSide, kTile, uint8_t(0));
    for (int ty = 0; ty < kSide / kTile; ++ty) {
        for (int tx = 0; tx < kSide / kTile; ++tx) {
            auto tile = canvas->tileAt(tx, ty);
            uint8_t* p = tile->pixelsForWrite();
            for (int y = 0; y < kTile; ++y) {
                for (int x = 0; x < kTile; ++x, p += 4) {
                    const int gx = tx * kTile + x, gy = ty * kTile + y;
                    p[0] = uint8_t(gx * (seed + 1) >> 5);
                    p[1] = uint8_t(gy >> 5);
                    p[2] = uint8_t((gx ^ gy) * seed);
                    p[3] = uint8_t(96 + ((gx + gy * seed) & 127));
                }
            }
            tile->recordWrite();
        }
    }
    return canvas;
}

struct Painting {
    std::vector<std::unique_ptr<TiledCanvas>> canvases;
    std::vector<std::shared_ptr<int>> owners;
    RenderStack withOwners;
    RenderStack tilesOnly;
    Painting() {
        withOwners.width = tilesOnly.width = kSide;
        withOwners.height = tilesOnly.height = kSide;
        withOwners.tileSize = tilesOnly.tileSize = kTile;
        for (int i = 0; i < 4; ++i) {
            canvases.push_back(paintedCanvas(i + 1));
            owners.push_back(std::make_shared<int>(i));
            RenderLayer layer;
            layer.identity = owners.back().get();
            layer.pixels = canvases.back().get();
            tilesOnly.layers.push_back(layer);
            layer.owner = owners.back();
            withOwners.layers.push_back(layer);
        }
    }
};

Painting& painting() {
    static Painting p;
    return p;
}

struct Screen : bench::RenderTarget {
    Screen() : RenderTarget(kViewport, kViewport) {
        renderer.workspace().shadow = false;
        renderer.workspace().background = 1; // plain: the frame's cost is the layers'
        view.viewProjection.ortho(0, float(kViewport), float(kViewport), 0, -1, 1);
        view.viewProjection.scale(kZoom, kZoom);
        view.visibleRect = Rect{0, 0, kSide, kSide};
    }
    void frame(const RenderStack& stack) {
        renderer.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        renderer.render(stack, view);
        renderer.glFinish();
    }
};

void BM_FrameFromProxies(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Screen screen;
    Painting& p = painting();
    screen.renderer.warmLayerStackProxies(p.withOwners, 1000000);
    screen.frame(p.withOwners);
    for (auto _ : state)
        screen.frame(p.withOwners);
    state.counters["tiles_cached"] = double(screen.renderer.tileCache().size());
}
BENCHMARK(BM_FrameFromProxies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_FrameFromTiles(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Screen screen;
    Painting& p = painting();
    screen.frame(p.tilesOnly); // every tile uploaded once
    for (auto _ : state)
        screen.frame(p.tilesOnly);
    state.counters["tiles_cached"] = double(screen.renderer.tileCache().size());
}
BENCHMARK(BM_FrameFromTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FrameCompositeRoad(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Screen screen;
    Painting& p = painting();
    RenderStack stack = p.withOwners;
    stack.layers[1].blendMode = BlendMode::Multiply;
    screen.renderer.warmLayerStackProxies(stack, 1000000);
    screen.frame(stack);
    for (auto _ : state)
        screen.frame(stack);
    state.counters["composite"] = screen.renderer.lastFrameRoad() == FrameRoad::Composite ? 1 : 0;
}
BENCHMARK(BM_FrameCompositeRoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FrameZoomedIn(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Screen screen;
    Painting& p = painting();
    // Zoom 2 about the canvas centre: 820 x 820 canvas pixels fill the viewport.
    constexpr float kCloseZoom = 2.0f;
    constexpr int kSpan = int(kViewport / kCloseZoom);
    constexpr int kLeft = (kSide - kSpan) / 2;
    screen.view.viewProjection = QMatrix4x4();
    screen.view.viewProjection.ortho(0, float(kViewport), float(kViewport), 0, -1, 1);
    screen.view.viewProjection.scale(kCloseZoom, kCloseZoom);
    screen.view.viewProjection.translate(-float(kLeft), -float(kLeft));
    screen.view.visibleRect = Rect{kLeft, kLeft, kSpan, kSpan};
    screen.frame(p.withOwners); // the visible tiles uploaded once
    for (auto _ : state)
        screen.frame(p.withOwners);
    state.counters["tiles_cached"] = double(screen.renderer.tileCache().size());
}
BENCHMARK(BM_FrameZoomedIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The cores this process may run on (13 under `taskset -c 2-14`): more threads than that
// only queue behind each other, and the row would time the scheduler.
int coresAllowed() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return parallel::hardwareThreads();
    return std::clamp(CPU_COUNT(&allowed), 1, parallel::hardwareThreads());
}

// The argument is the thread count, for the downsample and OpenCV alike: one, two, four, eight
// and every core the process may use.
void threadCounts(benchmark::internal::Benchmark* b) {
    const int most = coresAllowed();
    for (int threads : {1, 2, 4, 8})
        if (threads < most)
            b->Arg(threads);
    b->Arg(most);
}

void proxyDownsample(benchmark::State& state, int factor) {
    TiledCanvas& canvas = *painting().canvases.front();
    const int threads = int(state.range(0));
    // Aligned as the proxy build's own buffer is, and written once before the timing, as
    // OpenCV's result is below: faulting in a new buffer is no part of either's work.
    const auto out = CanvasRenderer::proxyBuffer(kSide / factor, kSide / factor);
    CanvasRenderer::downsampleCanvas(canvas, factor, kSide / factor, kSide / factor, true, out.get(),
                                     threads);
    for (auto _ : state) {
        CanvasRenderer::downsampleCanvas(canvas, factor, kSide / factor, kSide / factor, true, out.get(),
                                         threads);
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["threads"] = threads;
}

void BM_ProxyDownsample(benchmark::State& state) {
    proxyDownsample(state, 2);
}
BENCHMARK(BM_ProxyDownsample)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same layer at factor 4, the factor of canvases from 8193 to 16384 pixels a side.
void BM_ProxyDownsampleQuarter(benchmark::State& state) {
    proxyDownsample(state, 4);
}
BENCHMARK(BM_ProxyDownsampleQuarter)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProxyBuildWithUpload(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Screen screen;
    TiledCanvas& canvas = *painting().canvases.front();
    GLuint texture = 0;
    for (auto _ : state) {
        screen.renderer.buildProxyFull(texture, kSide / 2, kSide / 2, kTile / 2, 2, canvas, true);
        screen.renderer.glFinish();
    }
    screen.renderer.glDeleteTextures(1, &texture);
}
BENCHMARK(BM_ProxyBuildWithUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The two GL steps of a full build on their own, for the same 4096 x 4096 proxy: the upload
// of level 0 from the CPU buffer, and the mip chain made from it on the CPU and uploaded.
void BM_ProxyUploadOnly(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Screen screen;
    CanvasRenderer& r = screen.renderer;
    constexpr int kProxy = kSide / 2;
    const auto buffer = CanvasRenderer::proxyBuffer(kProxy, kProxy);
    CanvasRenderer::downsampleCanvas(*painting().canvases.front(), 2, kProxy, kProxy, true, buffer.get());
    GLuint texture = 0;
    r.glGenTextures(1, &texture);
    r.glBindTexture(GL_TEXTURE_2D, texture);
    r.glTexStorage2D(GL_TEXTURE_2D, 13, GL_RGBA8, kProxy, kProxy);
    r.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    r.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (auto _ : state) {
        r.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kProxy, kProxy, GL_RGBA, GL_UNSIGNED_BYTE, buffer.get());
        r.glFinish();
    }
    r.glDeleteTextures(1, &texture);
}
BENCHMARK(BM_ProxyUploadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ProxyMipmapsOnly(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Screen screen;
    CanvasRenderer& r = screen.renderer;
    constexpr int kProxy = kSide / 2;
    GLuint texture = 0;
    r.buildProxyFull(texture, kProxy, kProxy, kTile / 2, 2, *painting().canvases.front(), true);
    const auto level0 = CanvasRenderer::proxyBuffer(kProxy, kProxy);
    CanvasRenderer::downsampleCanvas(*painting().canvases.front(), 2, kProxy, kProxy, true, level0.get());
    const auto half = CanvasRenderer::proxyBuffer(kProxy / 2, kProxy / 2);
    const auto scratch = CanvasRenderer::proxyBuffer(kProxy / 4, kProxy / 4);
    r.glBindTexture(GL_TEXTURE_2D, texture);
    r.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The build's own road: each level halved on the CPU from the one above and uploaded.
    for (auto _ : state) {
        const uint8_t* from = level0.get();
        uint8_t* into = half.get();
        int side = kProxy;
        for (int level = 1; side > 1; ++level) {
            CanvasRenderer::halveMipLevel(from, side, side, into);
            side /= 2;
            r.glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, into);
            from = into;
            into = into == half.get() ? scratch.get() : half.get();
        }
        r.glFinish();
    }
    r.glDeleteTextures(1, &texture);
}
BENCHMARK(BM_ProxyMipmapsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Warming all four layers' proxies afresh, as opening the document does (each build
// downsamples, uploads and generates the mip chain).
void BM_WarmFourLayers(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    Screen screen;
    Painting& p = painting();
    for (auto _ : state) {
        for (const RenderLayer& layer : p.withOwners.layers)
            screen.renderer.invalidateCanvas(layer.identity);
        screen.renderer.warmLayerStackProxies(p.withOwners, 1000000);
        screen.renderer.glFinish();
    }
}
BENCHMARK(BM_WarmFourLayers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

#ifdef VESK_HAVE_OPENCV
// The first layer's pixels as one premultiplied image, as OpenCV's resize takes them.
cv::Mat premultipliedImage() {
    TiledCanvas& canvas = *painting().canvases.front();
    cv::Mat image(kSide, kSide, CV_8UC4);
    canvas.readRect(0, 0, kSide, kSide, image.data, int64_t(image.step));
    for (int y = 0; y < kSide; ++y) {
        uint8_t* p = image.ptr<uint8_t>(y);
        for (int x = 0; x < kSide; ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t((p[c] * p[3] + 127) / 255);
    }
    return image;
}

// The same pixels as one premultiplied image, reduced by OpenCV's area resize.
void openCvAreaResize(benchmark::State& state, int factor) {
    const cv::Mat image = premultipliedImage();
    cv::setNumThreads(int(state.range(0)));
    cv::Mat out;
    cv::resize(image, out, cv::Size(kSide / factor, kSide / factor), 0, 0, cv::INTER_AREA); // out made
    for (auto _ : state) {
        cv::resize(image, out, cv::Size(kSide / factor, kSide / factor), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["threads"] = cv::getNumThreads();
}

void BM_OpenCvAreaResize(benchmark::State& state) {
    openCvAreaResize(state, 2);
}
BENCHMARK(BM_OpenCvAreaResize)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvAreaResizeQuarter(benchmark::State& state) {
    openCvAreaResize(state, 4);
}
BENCHMARK(BM_OpenCvAreaResizeQuarter)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime();

// The halving and OpenCV's in turn within each iteration (the order swapped every other one),
// at the same thread count: on a shared machine whose load drifts over seconds, rows run one
// after the other can meet different machines, and pairs cannot. The row's time is ours;
// ours_ms and peer_ms are the means of each, ratio their quotient (peer / ours). Both inputs
// (256 MiB) and outputs (64 MiB) are larger than the caches, so each turn starts as cold as
// the other; ours timed right after OpenCV's and right after its own measured alike, so the
// lines OpenCV's stores leave dirty in the cache cost our turn nothing noticeable. A hundred
// pairs: with forty, rows of one build moved by a tenth between runs a minute apart.
void BM_ProxyHalvingBesideOpenCv(benchmark::State& state) {
    TiledCanvas& canvas = *painting().canvases.front();
    const int threads = int(state.range(0));
    const auto out = CanvasRenderer::proxyBuffer(kSide / 2, kSide / 2);
    const cv::Mat image = premultipliedImage();
    cv::Mat resized;
    cv::setNumThreads(threads);
    CanvasRenderer::downsampleCanvas(canvas, 2, kSide / 2, kSide / 2, true, out.get(), threads);
    cv::resize(image, resized, cv::Size(kSide / 2, kSide / 2), 0, 0, cv::INTER_AREA);
    bench::InTurn turns;
    const auto pair = [&] {
        return turns.run(
            [&] {
                return bench::secondsOf([&] {
                    CanvasRenderer::downsampleCanvas(canvas, 2, kSide / 2, kSide / 2, true, out.get(),
                                                     threads);
                    benchmark::DoNotOptimize(out.get());
                });
            },
            [&] {
                return bench::secondsOf([&] {
                    cv::resize(image, resized, cv::Size(kSide / 2, kSide / 2), 0, 0, cv::INTER_AREA);
                    benchmark::DoNotOptimize(resized.data);
                });
            });
    };
    for (auto _ : state) {
        // One thread: both on the one core this thread is pinned to, so that neither meets a
        // core the scheduler moved it to mid-run (OpenCV at one thread runs on the caller).
        double oursNow = 0;
        if (threads == 1)
            bench::onOneCore([&] { oursNow = pair(); });
        else
            oursNow = pair();
        state.SetIterationTime(oursNow);
    }
    turns.report(state, bench::InTurn::Stat::Mean);
}
BENCHMARK(BM_ProxyHalvingBesideOpenCv)
    ->Apply(threadCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(100);

// Only reading the two inputs, in turn as above: every byte of the layer's tiles (1024 of
// 256 KiB, each a buffer of its own) and of OpenCV's premultiplied image (one buffer), in
// pieces of a tile's size taken from a shared counter on the same threads. The memory road
// each side starts from, before its stores (ours stream 64 MiB past the cache, OpenCV's
// go through it): on many threads both resizes are bound by it. ratio: image time / tiles time.
void BM_ProxyInputReadsBesideOpenCv(benchmark::State& state) {
    TiledCanvas& canvas = *painting().canvases.front();
    const int threads = int(state.range(0));
    const cv::Mat image = premultipliedImage();
    std::vector<const uint8_t*> tiles;
    for (int ty = 0; ty < kSide / kTile; ++ty)
        for (int tx = 0; tx < kSide / kTile; ++tx)
            tiles.push_back(canvas.findTile(tx, ty)->residentPixels());
    constexpr size_t kPiece = size_t(kTile) * kTile * 4;
    const auto readAll = [&](const auto& pieceAt) {
        std::atomic<int64_t> next{0};
        parallel::forEachIndex(threads, threads, 1, [&](int64_t) {
            uint64_t x = 0;
            for (int64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < int64_t(tiles.size());) {
                const auto* p = reinterpret_cast<const uint64_t*>(pieceAt(size_t(i)));
                for (size_t k = 0; k < kPiece / 8; ++k)
                    x |= p[k]; // vectorised by the compiler
            }
            benchmark::DoNotOptimize(x);
        });
    };
    const auto fromTiles = [&](size_t i) { return tiles[i]; };
    const auto fromImage = [&](size_t i) { return image.data + i * kPiece; };
    bench::InTurn turns;
    const auto pair = [&] {
        turns.run([&] { return bench::secondsOf([&] { readAll(fromTiles); }); },
                  [&] { return bench::secondsOf([&] { readAll(fromImage); }); });
    };
    for (auto _ : state) {
        if (threads == 1)
            bench::onOneCore(pair);
        else
            pair();
    }
    turns.report(state, bench::InTurn::Stat::Mean, "tiles_ms", "image_ms");
}
BENCHMARK(BM_ProxyInputReadsBesideOpenCv)
    ->Apply(threadCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(40);
#endif

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const bench::GlScope glScope; // the context goes before the application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
