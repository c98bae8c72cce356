// Each OK in the real window beside its kernel alone, on a 3000 x 4000 layer of a five-layer
// painting in the 1600 x 1000 main window (a first start's settings): Gaussian Blur at radius
// 20, Sharpen, Last Filter (Ctrl+F), Hue/Saturation and Image Size. A filter or adjustment
// iteration opens its dialog through the menu's road, lets its preview run, then times from OK
// until the window has drawn the result: the pass after the preview, the undo step, the tile
// writes, the layer interface and the frame. The kernel rows run the same pass on an image of
// the same size, on the same threads. Goal: each OK road at most twice its kernel.
//
// Needs an X display with OpenGL 4.5 (DISPLAY=:N LIBGL_ALWAYS_SOFTWARE=1).
#include "bench_window_main.h"

#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "commands/adjustment_commands.h"
#include "commands/filter_dialog_run.h"
#include "core/parallel_for.h"
#include "document/document.h"
#include "document/image_resize.h"
#include "document/layers/adjustment_data.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/blur_filter.h"
#include "filters/gaussian_blur.h"
#include "filters/sharpen_filter.h"
#include "settings/startup_facts.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/dialogs/resize_image_dialog.h"
#include "ui/filters/filter_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vesk;

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 4000;
constexpr float kRadius = 20.0f;

// Soft ramps and hard-edged blocks with varying alpha, as bench_filters paints.
QImage paintedImage() {
    QImage img(kWidth, kHeight, QImage::Format_RGBA8888);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* p = img.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const bool block = ((x / 301) + (y / 173)) % 4 == 0;
            p[4 * x] = uint8_t(block ? 210 : (x >> 4) & 0xFF);
            p[4 * x + 1] = uint8_t(block ? 50 : (y >> 4) & 0xFF);
            p[4 * x + 2] = uint8_t(((x + y) >> 5) & 0xFF);
            p[4 * x + 3] = uint8_t(block ? 255 : 160 + ((x ^ y) & 0x3F));
        }
    }
    return img;
}

std::shared_ptr<Document> fiveLayers(const QImage& top) {
    auto doc = MainWindow::makeBlankDocument(kWidth, kHeight);
    for (int i = 0; i < 5; ++i) {
        Layer& layer = i == 0 ? *doc->layers->layerAt(0) : *doc->layers->addLayer("layer");
        if (i < 4)
            layer.pixels->fill(Colour{0.15f * float(i), 0.5f, 0.9f - 0.1f * float(i), 0.5f}, false);
        else
            layer.pixels->writeImage(Rect{0, 0, kWidth, kHeight}, top);
    }
    doc->layers->activeIndex = 4;
    return doc;
}

struct Window {
    std::unique_ptr<QWidget> widget;
    MainWindow* main = nullptr;
    CanvasWidget* canvas = nullptr;
    int swapped = 0;

    explicit Window(const QImage& top) {
        widget = createMainWindow();
        main = qobject_cast<MainWindow*>(widget.get());
        if (!main)
            return;
        main->addDocument(fiveLayers(top), QStringLiteral("five layers"), true);
        widget->resize(1600, 1000);
        widget->show();
        canvas = main->canvasWidget();
        QObject::connect(canvas, &CanvasWidget::frameSwapped, canvas, [this] { ++swapped; });
        settle(5000);
    }
    bool ok() const { return canvas && canvas->isGlInitialised(); }
    // Events until the window has drawn no frame for 300 ms, or the time is up.
    void settle(int ms) {
        QElapsedTimer t, quiet;
        t.start();
        quiet.start();
        int seen = swapped;
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (swapped != seen) {
                seen = swapped;
                quiet.restart();
            } else if (quiet.elapsed() > 300) {
                return;
            }
        }
    }
};

// The frame after an OK: events until the window has swapped once more, at most a minute.
// underlayReused counts the frames that copied in what lies under the active layer.
double waitForFrame(Window& w, QElapsedTimer& timer, int* underlayReused = nullptr) {
    const int before = w.swapped;
    while (w.swapped == before && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const auto* gpu = dynamic_cast<const GpuPaneRenderer*>(w.canvas->renderer());
    if (underlayReused && gpu && gpu->gpu().lastFrameUnderlay() == UnderlayUse::Reused)
        ++*underlayReused;
    return ms;
}

std::unique_ptr<Filter> gaussian() {
    auto filter = std::make_unique<BlurFilter>();
    filter->setParameter(0, kRadius);
    return filter;
}

std::unique_ptr<Filter> sharpen() {
    return std::make_unique<SharpenFilter>(); // its default amount and radius
}

AdjustmentData hueSaturation() {
    AdjustmentData data;
    data.type = AdjustmentType::HueSaturation;
    data.hueSaturation.hue = 40.0f;
    data.hueSaturation.saturation = 25.0f;
    data.hueSaturation.lightness = -10.0f;
    return data;
}

// Image Size to three quarters a side, smooth.
constexpr int kResizedWidth = kWidth * 3 / 4;
constexpr int kResizedHeight = kHeight * 3 / 4;

void filterKernel(benchmark::State& state, const Filter& filter) {
    const QImage src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    for (auto _ : state) {
        filter.applyCpu(src, dst);
        benchmark::DoNotOptimize(dst.constBits());
    }
}

void BM_GaussianKernel(benchmark::State& state) {
    filterKernel(state, *gaussian());
}
BENCHMARK(BM_GaussianKernel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_SharpenKernel(benchmark::State& state) {
    filterKernel(state, *sharpen());
}
BENCHMARK(BM_SharpenKernel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void filterOkRoad(benchmark::State& state, std::unique_ptr<Filter> (*make)()) {
    Window w(paintedImage());
    if (!w.ok())
        return state.SkipWithError("no main window with an OpenGL 4.5 canvas");
    QElapsedTimer timer;
    double okMs = 0.0, frameMs = 0.0;
    int reused = 0;
    // The dialog as the window runs it, shown without its own event loop: the preview runs,
    // then OK.
    w.main->setFilterDialogHook([&](FilterDialogRequest request) {
        FilterDialog dialog(request.document, w.canvas, std::move(request.filter), w.main, nullptr);
        dialog.show();
        w.settle(20000);
        timer.start();
        dialog.accept();
        FilterDialogOutcome outcome;
        outcome.accepted = true;
        outcome.preserveTransparency = dialog.preservesTransparency();
        outcome.filter = dialog.takeFilter();
        return outcome;
    });
    for (auto _ : state) {
        w.main->runFilterDialog(make()); // times itself from OK
        const double ok = double(timer.nsecsElapsed()) / 1e6;
        const double total = waitForFrame(w, timer, &reused);
        okMs += ok;
        frameMs += total - ok;
        state.SetIterationTime(total / 1000.0);
        w.settle(5000); // the step stays: the next run filters the result
    }
    state.counters["ms_ok"] = okMs / double(state.iterations());
    state.counters["ms_to_frame"] = frameMs / double(state.iterations());
    state.counters["underlay_reused"] = double(reused) / double(state.iterations());
}

void BM_GaussianOkRoad(benchmark::State& state) {
    filterOkRoad(state, gaussian);
}
BENCHMARK(BM_GaussianOkRoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_SharpenOkRoad(benchmark::State& state) {
    filterOkRoad(state, sharpen);
}
BENCHMARK(BM_SharpenOkRoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Filter > Last Filter (Ctrl+F) after one Gaussian OK: no dialog, no preview, the filter's
// pass on the layer from the key to the frame.
void BM_LastFilterRoad(benchmark::State& state) {
    Window w(paintedImage());
    if (!w.ok())
        return state.SkipWithError("no main window with an OpenGL 4.5 canvas");
    w.main->setFilterDialogHook([&](FilterDialogRequest request) {
        FilterDialog dialog(request.document, w.canvas, std::move(request.filter), w.main, nullptr);
        dialog.accept();
        FilterDialogOutcome outcome;
        outcome.accepted = true;
        outcome.filter = dialog.takeFilter();
        return outcome;
    });
    w.main->runFilterDialog(gaussian());
    w.settle(5000);
    if (!w.main->lastFilter())
        return state.SkipWithError("no last filter after an OK");
    QElapsedTimer timer;
    double okMs = 0.0, frameMs = 0.0;
    int reused = 0;
    for (auto _ : state) {
        timer.start();
        w.main->onLastFilterRedo();
        const double ok = double(timer.nsecsElapsed()) / 1e6;
        const double total = waitForFrame(w, timer, &reused);
        okMs += ok;
        frameMs += total - ok;
        state.SetIterationTime(total / 1000.0);
        w.settle(5000);
    }
    state.counters["ms_ok"] = okMs / double(state.iterations());
    state.counters["ms_to_frame"] = frameMs / double(state.iterations());
    state.counters["underlay_reused"] = double(reused) / double(state.iterations());
}
BENCHMARK(BM_LastFilterRoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The adjustment's own pass: the bake of the layer's pixels the OK keeps.
void BM_HueSaturationKernel(benchmark::State& state) {
    const QImage src = paintedImage();
    const AdjustmentData data = hueSaturation();
    for (auto _ : state) {
        QImage out = AdjustmentCommands::bakeAdjustment(src, data, BlendMode::Normal, 1.0f);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_HueSaturationKernel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// Image > Adjustments > Hue/Saturation on the top layer: the dialog's preview of the settings
// runs, then OK; timed from OK until the window has drawn the result.
void BM_HueSaturationOkRoad(benchmark::State& state) {
    Window w(paintedImage());
    if (!w.ok())
        return state.SkipWithError("no main window with an OpenGL 4.5 canvas");
    QElapsedTimer timer;
    double okMs = 0.0, frameMs = 0.0;
    int reused = 0;
    w.main->setDialogPrompt([&](QDialog& dialog) {
        auto* adjust = qobject_cast<AdjustmentDialog*>(&dialog);
        Layer* edited = nullptr; // the command's temporary adjustment layer
        for (const LayerPtr& layer : w.main->currentDocument()->layers->layers)
            if (layer->isAdjustmentLayer())
                edited = layer.get();
        if (!adjust || !edited)
            return int(QDialog::Rejected);
        edited->adjustment = hueSaturation();
        adjust->refreshPreview();
        dialog.show();
        w.settle(20000);
        timer.start();
        dialog.accept();
        return int(QDialog::Accepted);
    });
    for (auto _ : state) {
        w.main->onAdjustmentMenuItem(AdjustmentType::HueSaturation);
        const double ok = double(timer.nsecsElapsed()) / 1e6;
        const double total = waitForFrame(w, timer, &reused);
        okMs += ok;
        frameMs += total - ok;
        state.SetIterationTime(total / 1000.0);
        w.settle(5000);
    }
    state.counters["ms_ok"] = okMs / double(state.iterations());
    state.counters["ms_to_frame"] = frameMs / double(state.iterations());
    state.counters["underlay_reused"] = double(reused) / double(state.iterations());
}
BENCHMARK(BM_HueSaturationOkRoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// Image Size's own pass: the five layers' pictures resampled, on the threads the command
// plans with.
void BM_ImageSizeKernel(benchmark::State& state) {
    const std::shared_ptr<Document> doc = fiveLayers(paintedImage());
    const int threads = parallel::hardwareThreads();
    const int batch = imageresize::batchSize(
        imageresize::resampleBytesPerCanvas(kWidth, kHeight, kResizedWidth, kResizedHeight),
        startupFacts().ramMB, threads);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<QImage> images;
        for (const LayerPtr& layer : doc->layers->layers)
            images.push_back(layer->pixels->toImage());
        state.ResumeTiming();
        for (size_t first = 0; first < images.size(); first += size_t(batch)) {
            imageresize::ImageScalers scalers(kResizedWidth, kResizedHeight, 1);
            for (size_t i = first; i < std::min(images.size(), first + size_t(batch)); ++i)
                scalers.start(images[i]);
            scalers.wait();
        }
        benchmark::DoNotOptimize(images.data());
    }
}
BENCHMARK(BM_ImageSizeKernel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The tail of Image Size's pass on its own: the five resampled pictures become the layers'
// tiles. The canvases filled in the iteration before stay alive while the next ones load, as
// the undo step keeps the old tiles.
void BM_ImageSizeLoadTiles(benchmark::State& state) {
    const std::shared_ptr<Document> doc = fiveLayers(paintedImage());
    std::vector<QImage> images;
    for (const LayerPtr& layer : doc->layers->layers)
        images.push_back(
            imageresize::scaledImage(layer->pixels->toImage(), kResizedWidth, kResizedHeight, 1));
    std::vector<std::unique_ptr<TiledCanvas>> kept, older;
    for (auto _ : state) {
        state.PauseTiming();
        older = std::move(kept);
        std::vector<std::unique_ptr<TiledCanvas>> canvases;
        for (size_t i = 0; i < images.size(); ++i)
            canvases.push_back(
                std::make_unique<TiledCanvas>(kWidth, kHeight, doc->tileSize, uint8_t(TileFormat::Rgba8)));
        state.ResumeTiming();
        for (size_t i = 0; i < images.size(); ++i)
            canvases[i]->loadFromImage(images[i]);
        benchmark::DoNotOptimize(canvases.data());
        state.PauseTiming();
        kept = std::move(canvases);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImageSizeLoadTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// Image > Image Size to three quarters, smooth: from OK until the window has drawn the
// smaller painting. Undo between the runs puts the full size back.
void BM_ImageSizeOkRoad(benchmark::State& state) {
    Window w(paintedImage());
    if (!w.ok())
        return state.SkipWithError("no main window with an OpenGL 4.5 canvas");
    QElapsedTimer timer;
    double okMs = 0.0, frameMs = 0.0;
    w.main->setDialogPrompt([&](QDialog& dialog) {
        auto* resize = qobject_cast<ResizeImageDialog*>(&dialog);
        if (!resize)
            return int(QDialog::Rejected);
        resize->widthSpin()->setValue(kResizedWidth);
        resize->heightSpin()->setValue(kResizedHeight);
        timer.start();
        return int(QDialog::Accepted);
    });
    for (auto _ : state) {
        w.main->onResizeImage();
        const double ok = double(timer.nsecsElapsed()) / 1e6;
        const double total = waitForFrame(w, timer);
        okMs += ok;
        frameMs += total - ok;
        state.SetIterationTime(total / 1000.0);
        if (w.main->currentDocument()->width() != kResizedWidth)
            return state.SkipWithError("Image Size did not resize");
        w.settle(5000);
        state.PauseTiming();
        w.main->onUndo();
        w.settle(5000);
        state.ResumeTiming();
    }
    state.counters["ms_ok"] = okMs / double(state.iterations());
    state.counters["ms_to_frame"] = frameMs / double(state.iterations());
}
BENCHMARK(BM_ImageSizeOkRoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return vesk::bench::runWindowBenchmarks(argc, argv);
}
