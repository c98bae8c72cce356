// A filter's OK in the real window beside its kernel alone: Gaussian Blur at radius 20 on a
// 3000 x 4000 layer of a five-layer painting in the 1600 x 1000 main window (a first start's
// settings). One iteration opens the filter dialog through the Filter menu's road, lets its
// preview run, then times from OK until the window has drawn the blurred painting: the apply
// after the preview, the undo step, the tile writes, the layer interface and the frame. The
// kernel row runs gaussianBlurImage on an image of the same size, on the same threads. Goal:
// the OK road at most twice the kernel.
//
// Needs an X display with OpenGL 4.5 (DISPLAY=:N LIBGL_ALWAYS_SOFTWARE=1).
#include "bench_window_main.h"

#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "commands/filter_dialog_run.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/blur_filter.h"
#include "filters/gaussian_blur.h"
#include "ui/filters/filter_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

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

void BM_GaussianKernel(benchmark::State& state) {
    const QImage src = paintedImage();
    QImage dst(src.size(), QImage::Format_RGBA8888);
    for (auto _ : state) {
        gaussianBlurImage(src, dst, kRadius);
        benchmark::DoNotOptimize(dst.constBits());
    }
}
BENCHMARK(BM_GaussianKernel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

void BM_GaussianOkRoad(benchmark::State& state) {
    Window w(paintedImage());
    if (!w.ok())
        return state.SkipWithError("no main window with an OpenGL 4.5 canvas");
    QElapsedTimer timer;
    double okMs = 0.0, frameMs = 0.0;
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
        auto filter = std::make_unique<BlurFilter>();
        filter->setParameter(0, kRadius);
        w.main->runFilterDialog(std::move(filter)); // times itself from OK
        const int before = w.swapped;
        const double ok = double(timer.nsecsElapsed()) / 1e6;
        while (w.swapped == before && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double total = double(timer.nsecsElapsed()) / 1e6;
        okMs += ok;
        frameMs += total - ok;
        state.SetIterationTime(total / 1000.0);
        w.settle(5000); // the step stays: the next run blurs the blur
    }
    state.counters["ms_ok"] = okMs / double(state.iterations());
    state.counters["ms_to_frame"] = frameMs / double(state.iterations());
}
BENCHMARK(BM_GaussianOkRoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return vesk::bench::runWindowBenchmarks(argc, argv);
}
