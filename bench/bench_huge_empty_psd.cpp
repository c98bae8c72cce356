// A PSD of a few kilobytes that names a 30000 x 30000 painting of fifty empty layers (the
// generator of tests/io/psd_test_builder.h), through the steps a painter takes with it:
// - reading it (the painting and its layer records; empty layers hold no tile);
// - the first frame of the whole painting fitted to a 1024 x 1024 view, the zoom at which
//   painted layers are drawn from their proxies; empty layers get none to build;
// - Select All as the Select menu makes it (the copy for its undo step, the step recorded),
//   then twenty tool switches of the canvas: ms_longest is the longest a switch kept the
//   program from answering. Goal: below 500 ms.
// Each reports resident_mb, the process's resident memory after the step, and peak_mb, the
// highest it has been. Goal: below 600 MB throughout (a selection of everything holds one
// value, not a byte a pixel, 900 MB for this size).
// Needs a display with OpenGL 4.5 for the frame (DISPLAY=:N LIBGL_ALWAYS_SOFTWARE=1).
#include "../tests/io/psd_test_builder.h"
#include "bench_gl.h"
#include "bench_render_target.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "io/psd_reader.h"
#include "render/canvas_renderer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace vesk;

namespace {

using bench::gl;

double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double peakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void memoryCounters(benchmark::State& state) {
    state.counters["resident_mb"] = residentMb();
    state.counters["peak_mb"] = peakMb();
}

const QByteArray& fileBytes() {
    static const QByteArray bytes = psdtest::hugeEmptyLayersFile();
    return bytes;
}

std::shared_ptr<Document> readFile() {
    const QByteArray& bytes = fileBytes();
    PsdReadReport report;
    return PsdReader::readBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), uint64_t(bytes.size()),
                                "huge empty.psd", 256, &report);
}

void BM_ReadHugeEmptyPsd(benchmark::State& state) {
    for (auto _ : state) {
        std::shared_ptr<Document> doc = readFile();
        if (!doc || doc->layers->count() != 50)
            return state.SkipWithError("the crafted file did not read");
        benchmark::DoNotOptimize(doc.get());
    }
    state.counters["file_bytes"] = double(fileBytes().size());
    memoryCounters(state);
}
BENCHMARK(BM_ReadHugeEmptyPsd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstFrameHugeEmptyPsd(benchmark::State& state) {
    if (!gl().ok)
        return state.SkipWithError("no OpenGL 4.5 context");
    const std::shared_ptr<Document> doc = readFile();
    if (!doc)
        return state.SkipWithError("the crafted file did not read");
    constexpr int kViewport = 1024;
    size_t proxies = 0;
    for (auto _ : state) {
        auto target = std::make_unique<bench::RenderTarget>(kViewport, kViewport);
        CanvasRenderer& renderer = target->renderer;
        target->view.viewProjection.ortho(0, float(doc->width()), float(doc->height()), 0, -1, 1);
        target->view.visibleRect = Rect{0, 0, doc->width(), doc->height()};
        renderer.warmLayerStackProxies(*doc->layers, 1000000);
        renderer.render(*doc->layers, target->view);
        renderer.glFinish();
        proxies = renderer.proxies().size();
        state.PauseTiming();
        memoryCounters(state);
        target.reset();
        state.ResumeTiming();
    }
    state.counters["proxies"] = double(proxies);
}
BENCHMARK(BM_FirstFrameHugeEmptyPsd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ToolSwitchesAfterSelectAll(benchmark::State& state) {
    const std::shared_ptr<Document> doc = readFile();
    if (!doc)
        return state.SkipWithError("the crafted file did not read");
    CanvasWidget canvas;
    canvas.setDocument(canvasDocumentFor(doc));
    const SelectionCopy before = doc->selection->compactCopy();
    doc->selection->selectAll();
    doc->commitSelectionCopy("Select All", before);
    if (!doc->history->undoTop())
        return state.SkipWithError("Select All recorded no step");
    const ToolType tools[] = {ToolType::RectMarquee, ToolType::Brush, ToolType::Lasso,         ToolType::Move,
                              ToolType::LassoPaint,  ToolType::Zoom,  ToolType::PolygonalLasso};
    double longest = 0.0;
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            QElapsedTimer timer;
            timer.start();
            canvas.setTool(tools[round % 7]);
            QCoreApplication::processEvents();
            longest = std::max(longest, double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["ms_longest"] = longest;
    memoryCounters(state);
}
BENCHMARK(BM_ToolSwitchesAfterSelectAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const vesk::bench::GlScope glScope; // the context goes before the application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
