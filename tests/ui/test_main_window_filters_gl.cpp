// Filters in the real main window under Xvfb: Filter > Gaussian Blur... opens the filter
// dialog, a drag of its radius slider blurs the painting while the dialog is open, OK keeps
// it as one step that Ctrl+Z takes back, Last Filter then names the blur, and "Add as Layer
// Filter" leaves the pixels and puts the blur into the layer's stack, where the renderer
// shows it. A long Last Filter keeps the window drawing. Screenshots of the screen go to the
// test artefact folder.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"
#include "scratch_home_window.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/filters/filter_dialog.h"
#include "ui/mainwindow/main_window.h"
#include "ui/widgets/run_on_worker.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace vesk;

namespace {

QImage layerPixels(const Document& doc) {
    const TiledCanvas& c = *doc.layers->activeLayer()->pixels;
    return c.copyRectToImage(Rect{0, 0, c.width(), c.height()});
}

QAction* filterEntry(MainWindow& window, const QString& text) {
    for (QAction* a : window.commandMenuActions().filterMenu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void screenshot(QWidget* w, const QString& name) {
    const QImage shot = w->screen()->grabWindow(0).toImage();
    shot.save(test::artifactDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Presses the slider's handle and drags it to 60 % of the groove with mouse events.
void dragSlider(QSlider* slider) {
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    const int span = slider->width() - handle;
    const int from =
        QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->value(), span) +
        handle / 2;
    const int to = int(span * 0.6) + handle / 2;
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    for (int i = 1; i <= 8; ++i)
        QTest::mouseMove(slider, QPoint(from + (to - from) * i / 8, y), 10);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
}

// Inverts the colours after a pause long enough for the window to show its progress.
class SlowInvertFilter final : public Filter {
public:
    QString name() const override { return QStringLiteral("Slow Invert"); }
    QString id() const override { return QStringLiteral("slowinvert"); }
    std::unique_ptr<Filter> clone() const override { return std::make_unique<SlowInvertFilter>(); }
    std::vector<FilterParam> parameters() const override { return {}; }
    void setParameter(int32_t, float) override {}
    void applyCpu(const QImage& source, QImage& destination) const override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ui::kProgressAfterMs + 500));
        destination = source.copy();
        for (int y = 0; y < destination.height(); ++y) {
            uchar* p = destination.scanLine(y);
            for (int x = 0; x < destination.width(); ++x)
                for (int c = 0; c < 3; ++c)
                    p[x * 4 + c] = uchar(255 - p[x * 4 + c]);
        }
    }
};

} // namespace

class TestMainWindowFiltersGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void blurFromTheFilterMenu();
    void longLastFilterKeepsTheWindowDrawing();
    void closeDuringARunningOkWaitsForIt();
};

void TestMainWindowFiltersGl::blurFromTheFilterMenu() {
    test::ScratchHomeWindow scratch(QSize(1100, 760), QPoint(0, 0));
    QVERIFY(scratch.exposed());
    MainWindow* window = scratch.window;
    std::unique_ptr<QWidget>& widget = scratch.widget;
    auto doc = MainWindow::makeBlankDocument(240, 160);
    LayerPtr ink = doc->layers->addLayer("ink");
    doc->layers->activeIndex = 1;
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 220; ++x)
            ink->pixels->setPixel(x, y,
                                  (x / 12 + y / 12) % 2 ? Colour{0.9f, 0.1f, 0.1f, 1.0f}
                                                        : Colour{0.1f, 0.2f, 0.9f, 1.0f});
    window->addDocument(doc, QStringLiteral("ink"), true);
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 5000));
    canvas->zoomToFit();
    const QImage sharp = layerPixels(*doc);
    const int undoBefore = doc->history->undoCount();

    QAction* blur = filterEntry(*window, QStringLiteral("Gaussian Blur..."));
    QVERIFY(blur && blur->isEnabled() && !window->isPendingCommand(blur));
    QVERIFY(!window->commandMenuActions().lastFilter->isEnabled());

    canvas->update();
    QTest::qWait(50);
    const QImage frameBefore = canvas->grabFramebuffer();
    // The dialog as the painter uses it: shown over the window, the radius dragged, OK.
    bool blurredWhileOpen = false;
    QImage canvasWhileOpen;
    window->setDialogPrompt([&](QDialog& dialog) {
        auto* filterDialog = qobject_cast<FilterDialog*>(&dialog);
        if (!filterDialog)
            return int(QDialog::Rejected);
        dialog.move(widget->x() + 700, widget->y() + 120);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            return int(QDialog::Rejected);
        QTest::qWait(100);
        screenshot(widget.get(), QStringLiteral("filter_dialog_open"));
        const QImage firstPreview = layerPixels(*doc);
        dragSlider(filterDialog->sliderAt(0));
        QTest::qWait(200);
        blurredWhileOpen = layerPixels(*doc) != sharp && layerPixels(*doc) != firstPreview &&
                           filterDialog->spinAt(0)->value() > 20.0;
        canvas->update();
        QTest::qWait(100);
        canvasWhileOpen = canvas->grabFramebuffer();
        screenshot(widget.get(), QStringLiteral("filter_dialog_dragged"));
        dialog.accept();
        return dialog.result();
    });
    blur->trigger();
    QVERIFY(blurredWhileOpen);
    QVERIFY(!canvasWhileOpen.isNull() && canvasWhileOpen != frameBefore); // the canvas showed it
    QVERIFY(layerPixels(*doc) != sharp);
    QCOMPARE(doc->history->undoCount(), undoBefore + 1);
    QCOMPARE(doc->history->undoLabels().last(), QStringLiteral("Gaussian Blur"));
    QAction* last = window->commandMenuActions().lastFilter;
    QVERIFY(last->isEnabled());
    QCOMPARE(last->text(), QStringLiteral("&Last Filter (Gaussian Blur)"));
    QVERIFY(window->commandMenuActions().lastFilterSettings->isEnabled());

    // No window manager runs under Xvfb: the window is made active by hand so its keys apply.
    QApplication::setActiveWindow(widget.get());
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(layerPixels(*doc), sharp);
    QCOMPARE(doc->history->undoCount(), undoBefore);

    // "Add as Layer Filter": the pixels stay, the stack holds the blur, the renderer blurs.
    canvas->update();
    QTest::qWait(50);
    const QImage frameSharp = canvas->grabFramebuffer();
    LayerFilterStacks* stacks = window->layerFilterStacks();
    QVERIFY(stacks);
    QCOMPARE(stacks->count(ink.get()), 0);
    window->setDialogPrompt([&](QDialog& dialog) {
        auto* filterDialog = qobject_cast<FilterDialog*>(&dialog);
        if (!filterDialog || !filterDialog->addAsLayerButton())
            return int(QDialog::Rejected);
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog) || !filterDialog->addAsLayerButton()->isVisible())
            return int(QDialog::Rejected);
        filterDialog->spinAt(0)->setValue(6.0);
        QTest::qWait(150);
        filterDialog->addAsLayerButton()->click();
        return dialog.result();
    });
    blur->trigger();
    QCOMPARE(layerPixels(*doc), sharp);
    QCOMPARE(stacks->count(ink.get()), 1);
    QCOMPARE(stacks->filterAt(ink.get(), 0)->id(), QStringLiteral("blur"));
    QCOMPARE(doc->history->undoLabels().last(), QStringLiteral("Add Filter: Gaussian Blur"));
    canvas->update();
    QTest::qWait(100);
    screenshot(widget.get(), QStringLiteral("filter_added_as_layer_filter"));
    QVERIFY(canvas->grabFramebuffer() != frameSharp);

    widget.reset();
}

// Last Filter (Ctrl+F) with a pass that takes longer than the progress delay: the window goes
// on drawing frames while it runs, shows its progress, and counts the running OK as an open
// edit (the backup tick waits); the result then arrives in the painting as one step that
// Ctrl+Z takes back.
void TestMainWindowFiltersGl::longLastFilterKeepsTheWindowDrawing() {
    test::ScratchHomeWindow scratch(QSize(1100, 760), QPoint(0, 0));
    QVERIFY(scratch.exposed());
    MainWindow* window = scratch.window;
    std::unique_ptr<QWidget>& widget = scratch.widget;
    auto doc = MainWindow::makeBlankDocument(240, 160);
    LayerPtr ink = doc->layers->addLayer("ink");
    doc->layers->activeIndex = 1;
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 220; ++x)
            ink->pixels->setPixel(x, y, Colour{float(x) / 240.0f, float(y) / 160.0f, 0.3f, 1.0f});
    window->addDocument(doc, QStringLiteral("ink"), true);
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 5000));
    const QImage before = layerPixels(*doc);
    // The dialog's OK is not what this test drives: it hands the filter back as applied.
    window->setFilterDialogHook([](FilterDialogRequest request) {
        FilterDialogOutcome outcome;
        outcome.accepted = true;
        outcome.filter = std::move(request.filter);
        return outcome;
    });
    window->runFilterDialog(std::make_unique<SlowInvertFilter>());
    QAction* last = window->commandMenuActions().lastFilter;
    QVERIFY(last && last->isEnabled());
    const int undoBefore = doc->history->undoCount();

    int frames = 0, framesWhileRunning = 0;
    connect(canvas, &CanvasWidget::frameSwapped, canvas, [&] {
        ++frames;
        if (ui::workerRunning())
            ++framesWhileRunning;
    });
    bool progressSeen = false, settlerKnew = false, shot = false;
    int ticksShown = 0; // the screenshot waits a few ticks, for the dialog to be drawn
    QTimer tick;
    tick.setInterval(20);
    connect(&tick, &QTimer::timeout, canvas, [&] {
        if (!ui::workerRunning())
            return;
        settlerKnew = settlerKnew || window->openEditsPending();
        canvas->update(); // something asks for a frame meanwhile, as a pan or a panel would
        for (QProgressDialog* d : widget->findChildren<QProgressDialog*>())
            if (d->isVisible()) {
                progressSeen = true;
                if (!shot && ++ticksShown == 5) {
                    shot = true;
                    screenshot(widget.get(), QStringLiteral("last_filter_progress"));
                }
            }
    });
    tick.start();
    QApplication::setActiveWindow(widget.get());
    QTest::keyClick(widget.get(), Qt::Key_F, Qt::ControlModifier);
    tick.stop();
    QVERIFY(!ui::workerRunning());
    QVERIFY2(framesWhileRunning >= 3, qPrintable(QString::number(framesWhileRunning)));
    QVERIFY(progressSeen);
    QVERIFY(settlerKnew);
    QCOMPARE(doc->history->undoCount(), undoBefore + 1);
    QCOMPARE(doc->history->undoLabels().last(), QStringLiteral("Slow Invert"));
    const QImage inverted = layerPixels(*doc);
    QCOMPARE(inverted.pixelColor(100, 80).red(), 255 - before.pixelColor(100, 80).red());
    canvas->update();
    QTest::qWait(100);
    screenshot(widget.get(), QStringLiteral("last_filter_done"));
    // The progress dialog had the activation; no window manager hands it back under Xvfb.
    QApplication::setActiveWindow(widget.get());
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(layerPixels(*doc), before);
    widget.reset();
}

// A close asked for while an OK's pass runs waits for the pass, then closes the window (with
// the result in the painting, which the unsaved question sees), instead of being dropped.
void TestMainWindowFiltersGl::closeDuringARunningOkWaitsForIt() {
    test::ScratchHomeWindow scratch(QSize(900, 640), QPoint(0, 0));
    QVERIFY(scratch.exposed());
    MainWindow* window = scratch.window;
    std::unique_ptr<QWidget>& widget = scratch.widget;
    auto doc = MainWindow::makeBlankDocument(120, 80);
    LayerPtr ink = doc->layers->addLayer("ink");
    doc->layers->activeIndex = 1;
    ink->pixels->setPixel(10, 10, Colour{0.2f, 0.4f, 0.6f, 1.0f});
    window->addDocument(doc, QStringLiteral("ink"), true);
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 5000));
    int asked = 0;
    int undoStepsWhenAsked = -1;
    window->setUnsavedPrompt([&](const QString&, const QString&) {
        ++asked;
        undoStepsWhenAsked = doc->history->undoCount();
        return MainWindow::UnsavedAnswer::Nope;
    });
    window->setFilterDialogHook([](FilterDialogRequest request) {
        FilterDialogOutcome outcome;
        outcome.accepted = true;
        outcome.filter = std::move(request.filter);
        return outcome;
    });
    // The first run is the dialog's (its pass inline); Last Filter's pass runs on a worker.
    window->runFilterDialog(std::make_unique<SlowInvertFilter>());
    QAction* last = window->commandMenuActions().lastFilter;
    QVERIFY(last && last->isEnabled());
    const int undoBefore = doc->history->undoCount();
    bool closeAsked = false, stillShownAfterClose = false;
    QTimer tick;
    tick.setInterval(20);
    connect(&tick, &QTimer::timeout, canvas, [&] {
        if (!ui::workerRunning() || closeAsked)
            return;
        closeAsked = true;
        widget->close();
        stillShownAfterClose = widget->isVisible();
    });
    tick.start();
    last->trigger();
    tick.stop();
    QVERIFY(closeAsked);
    QVERIFY(stillShownAfterClose);
    QVERIFY(QTest::qWaitFor([&] { return !widget->isVisible(); }, 5000));
    QCOMPARE(asked, 1);
    QCOMPARE(undoStepsWhenAsked, undoBefore + 1);
    widget.reset();
}

QTEST_MAIN(TestMainWindowFiltersGl)
#include "test_main_window_filters_gl.moc"
