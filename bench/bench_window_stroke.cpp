// The window's own frame during a stroke: the real main window with its default panels
// (1600 x 1000, a first start's settings) on a 3000 x 4000 painting of five layers, the view at
// actual size. One iteration is one pen sample 8 px further along a stroke, sent to the canvas
// as the mouse sends it, until the window has drawn and flushed the frame that shows it.
// The brush is bench_live_stroke's pen-sample row's (64 px, spacing 0.1, opacity 0.5), so the
// two figures set the window's work beside the renderer's alone, like with like; ms_sample is
// the pen sample's part, ms_to_canvas_paint the time until the canvas had drawn its part (the
// rest is the window's own paint and flush), frames_per_sample how many frames the window drew
// per sample.
// BM_WindowFastDragFresh is a painter's first drag over a new painting: a blank 3000 x 4000
// painting at fit view, the default brush at 250 px, one pen sample every 14 view pixels (about
// 64 px of the painting, as a fast drag gives them), each over parts not painted before; one
// iteration is a sample and the frame that shows it (ms_sample the sample's own part, the dabs).
// Where a sample and its frame take longer
// than the pointer's own pace (about 5 ms a sample), the stroke falls behind the pointer.
// Beside it, the same window drawing and flushing an update in which only a status-bar message
// changed and the canvas drew nothing: the floor under every frame of the window (it was 30-40
// ms on llvmpipe while the canvas was a QOpenGLWidget, which made Qt compose the whole window
// through OpenGL after every update).
//
// Needs an X display with OpenGL 4.5 (DISPLAY=:N LIBGL_ALWAYS_SOFTWARE=1); settings and
// libraries go to a folder of the run's own.
#include "bench_window_main.h"

#include "app/main_window_factory.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QStatusBar>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vesk;

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 4000;

std::shared_ptr<Document> fiveLayers() {
    auto doc = MainWindow::makeBlankDocument(kWidth, kHeight);
    for (int i = 0; i < 5; ++i) {
        Layer& layer = i == 0 ? *doc->layers->layerAt(0) : *doc->layers->addLayer("layer");
        layer.pixels->fill(Colour{0.15f * float(i), 0.5f, 0.9f - 0.1f * float(i), 0.5f}, false);
    }
    doc->layers->activeIndex = 4;
    return doc;
}

void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Counts the window's updates: Qt paints and flushes a top-level window's dirty region while
// it handles the window's UpdateRequest, so a count seen after the event loop returns is a
// frame on the screen.
struct UpdateCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest)
            ++count;
        return false;
    }
};

struct Window {
    std::unique_ptr<QWidget> widget;
    MainWindow* main = nullptr;
    CanvasWidget* canvas = nullptr;
    UpdateCounter updates;
    int swapped = 0;
    int painted = 0; // canvas paints
    QElapsedTimer clock;
    qint64 renderedAt = 0; // nanoseconds on the clock when the canvas last finished its paint

    explicit Window(bool blank = false) {
        widget = createMainWindow();
        main = qobject_cast<MainWindow*>(widget.get());
        if (!main)
            return;
        if (blank)
            main->addDocument(MainWindow::makeBlankDocument(kWidth, kHeight), QStringLiteral("blank"), true);
        else
            main->addDocument(fiveLayers(), QStringLiteral("five layers"), true);
        widget->resize(1600, 1000);
        widget->show();
        canvas = main->canvasWidget();
        widget->installEventFilter(&updates);
        QObject::connect(canvas, &CanvasWidget::frameSwapped, canvas, [this] { ++swapped; });
        clock.start();
        QObject::connect(canvas, &CanvasWidget::frameRendered, canvas, [this] {
            renderedAt = clock.nsecsElapsed();
            ++painted;
        });
        settle(3000);
    }
    bool ok() const { return canvas && canvas->isGlInitialised(); }
    // Events until the window has been quiet (no frame) for a while, or the time is up.
    void settle(int ms) {
        QElapsedTimer t;
        t.start();
        int seen = swapped;
        QElapsedTimer quiet;
        quiet.start();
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
    // Events until the window has handled an update after `before` updates; false after 5 s.
    bool waitForUpdate(int before) {
        QElapsedTimer t;
        t.start();
        while (updates.count == before && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        return updates.count != before;
    }
    // Events until the window swaps a frame after `before` frames; false after 5 s.
    bool waitForFrame(int before) {
        QElapsedTimer t;
        t.start();
        while (swapped == before && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        return swapped != before;
    }
};

void BM_WindowStrokeFrame(benchmark::State& state) {
    Window w;
    if (!w.ok())
        return state.SkipWithError("no main window with an OpenGL 4.5 canvas");
    CanvasWidget* canvas = w.canvas;
    canvas->zoomToActualSize();
    w.settle(3000);
    BrushEngine& engine = canvas->engine();
    engine.settings.size = 64.0f;
    engine.settings.opacity = 0.5f;
    engine.settings.spacing = 0.1f;
    engine.settings.pressureSize = false;
    engine.settings.pressureOpacity = false;

    const QRect area = canvas->rect();
    const double left = area.width() * 0.1, right = area.width() * 0.9;
    QPointF p(left, area.height() * 0.2);
    sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    w.settle(1000);
    sendMouse(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    w.waitForFrame(w.swapped);
    double sampleMs = 0.0, paintMs = 0.0;
    const int framesBefore = w.swapped;
    for (auto _ : state) {
        p.rx() += 8.0;
        if (p.x() > right) {
            p.setX(left);
            p.ry() += 64.0;
        }
        const int before = w.swapped;
        const qint64 start = w.clock.nsecsElapsed();
        sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        sampleMs += double(w.clock.nsecsElapsed() - start) / 1e6;
        if (!w.waitForFrame(before)) {
            state.SkipWithError("the window drew no frame after a pen sample");
            break;
        }
        paintMs += double(w.renderedAt - start) / 1e6;
    }
    const int frames = w.swapped - framesBefore;
    // The loop has ended the timing: the release only tidies up.
    sendMouse(canvas, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    w.settle(2000);
    state.counters["ms_sample"] = sampleMs / double(state.iterations());
    // From the sample to the end of the canvas's paint; the rest is the window's composite.
    state.counters["ms_to_canvas_paint"] = paintMs / double(state.iterations());
    state.counters["frames_per_sample"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_WindowStrokeFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(120);

void BM_WindowFastDragFresh(benchmark::State& state) {
    Window w(true);
    if (!w.ok())
        return state.SkipWithError("no main window with an OpenGL 4.5 canvas");
    CanvasWidget* canvas = w.canvas;
    canvas->zoomToFit();
    w.settle(3000);
    canvas->engine().settings.size = 250.0f;
    const QRect area = canvas->rect();
    const double left = area.width() * 0.3, right = area.width() * 0.7;
    QPointF p(left, area.height() * 0.1);
    sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    w.settle(1000);
    sendMouse(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    w.waitForFrame(w.swapped);
    double sampleMs = 0.0;
    for (auto _ : state) {
        p.rx() += 14.0;
        if (p.x() > right) {
            // A new row below the last one's reach: parts not painted yet.
            p.setX(left);
            p.ry() += 70.0;
        }
        const int before = w.swapped;
        const qint64 start = w.clock.nsecsElapsed();
        sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        sampleMs += double(w.clock.nsecsElapsed() - start) / 1e6;
        if (!w.waitForFrame(before)) {
            state.SkipWithError("the window drew no frame after a pen sample");
            break;
        }
    }
    sendMouse(canvas, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    w.settle(2000);
    // The pen sample's part: the dabs painted into the layer's tiles.
    state.counters["ms_sample"] = sampleMs / double(state.iterations());
}
BENCHMARK(BM_WindowFastDragFresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_WindowComposeOnly(benchmark::State& state) {
    Window w;
    if (!w.ok())
        return state.SkipWithError("no main window with an OpenGL 4.5 canvas");
    w.canvas->zoomToActualSize();
    w.settle(3000);
    QStatusBar* bar = w.main->statusBar();
    int n = 0;
    const int paintsBefore = w.painted;
    for (auto _ : state) {
        const int before = w.updates.count;
        bar->showMessage(QString::number(++n));
        if (!w.waitForUpdate(before)) {
            state.SkipWithError("the window drew no frame after a status-bar message");
            break;
        }
    }
    bar->clearMessage();
    w.settle(1000);
    // Zero when the frames were the window's alone.
    state.counters["canvas_paints"] = double(w.painted - paintsBefore) / double(state.iterations());
}
BENCHMARK(BM_WindowComposeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

} // namespace

int main(int argc, char** argv) {
    return vesk::bench::runWindowBenchmarks(argc, argv);
}
