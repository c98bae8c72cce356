// A layer filter edited live beside the painting in the real main window under Xvfb: the
// filter dialog attached as a plain child widget over the canvas (as the on-canvas panel
// hosts it), a drag of the mosaic's cell size shown by the renderer at once and kept as one
// "Add Filter" step, a typed value as the next "Edit Filter" step, a close event that leaves
// both, and Ctrl+Z after the editor went walking the stack back. Screenshots go to the test
// artefact folder.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/layer_filter_stacks.h"
#include "scratch_home_window.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/filters/filter_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace vesk;

namespace {

std::unique_ptr<Filter> make(const QString& id) {
    for (const FilterEntry& entry : kernelFilterRegistry())
        if (entry.id == id)
            return entry.create();
    return nullptr;
}

void screenshot(QWidget* w, const QString& name) {
    const QImage shot = w->screen()->grabWindow(0).toImage();
    shot.save(test::artifactDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Presses the slider's handle and drags it to `fraction` of the groove with mouse events,
// without pauses, so the moves are one burst however slow the machine is.
void dragSlider(QSlider* slider, double fraction) {
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    const int span = slider->width() - handle;
    const int from =
        QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->value(), span) +
        handle / 2;
    const int to = int(span * fraction) + handle / 2;
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(slider, QPoint(from + (to - from) * i / 6, y));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
}

QImage frame(CanvasWidget* canvas) {
    canvas->update();
    QTest::qWait(100);
    return canvas->grabFramebuffer();
}

} // namespace

class TestMainWindowLiveFilterGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void mosaicEditedBesideThePainting();
};

void TestMainWindowLiveFilterGl::mosaicEditedBesideThePainting() {
    test::ScratchHomeWindow scratch(QSize(1100, 760), QPoint(0, 0));
    QVERIFY(scratch.exposed());
    MainWindow* window = scratch.window;
    std::unique_ptr<QWidget>& widget = scratch.widget;
    auto doc = MainWindow::makeBlankDocument(240, 160);
    LayerPtr ink = doc->layers->addLayer("ink");
    doc->layers->activeIndex = 1;
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 220; ++x)
            ink->pixels->setPixel(x, y, Colour{float(x) / 240.0f, float(y) / 160.0f, 0.6f, 1.0f});
    window->addDocument(doc, QStringLiteral("ink"), true);
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 5000));
    canvas->zoomToFit();
    LayerFilterStacks* stacks = window->layerFilterStacks();
    QVERIFY(stacks);
    const QImage smooth = frame(canvas);
    const int undoBefore = doc->history->undoCount();

    // Built and attached as the layer filter panel does, then put into a framed stand-in for the
    // on-canvas panel over the canvas's lower right corner.
    auto* host = new QFrame(widget.get());
    host->setFrameShape(QFrame::StyledPanel);
    host->setAutoFillBackground(true);
    auto* hostLayout = new QVBoxLayout(host);
    auto* dialog = new FilterDialog(doc, canvas, stacks, ink.get(), make("mosaic"), -1, host);
    dialog->attach(ink, false);
    QVERIFY(dialog->live() && !dialog->isWindow() && dialog->buttonBox()->isHidden());
    QCOMPARE(stacks->count(ink.get()), 1);
    hostLayout->addWidget(dialog);
    dialog->show();
    const QPoint corner = canvas->mapTo(widget.get(), QPoint(canvas->width() - 410, canvas->height() - 250));
    host->setGeometry(QRect(corner, QSize(400, 240)));
    host->show();
    host->raise();
    QTest::qWait(100);
    const QImage added = frame(canvas);
    QVERIFY(added != smooth); // the mosaic is drawn as soon as it is in the stack

    dragSlider(dialog->sliderAt(0), 0.2);
    const double dragged = dialog->spinAt(0)->value();
    QVERIFY2(dragged > 30.0, qPrintable(QString::number(dragged)));
    QCOMPARE(doc->history->undoCount(), undoBefore); // the burst waits for its pause
    QTRY_COMPARE(doc->history->undoCount(), undoBefore + 1);
    QCOMPARE(doc->history->undoLabels().last(), QStringLiteral("Add Filter: Mosaic"));
    const QImage coarse = frame(canvas);
    QVERIFY(coarse != added);
    screenshot(widget.get(), QStringLiteral("live_filter_dragged"));

    dialog->spinAt(0)->setValue(8.0);
    QTRY_COMPARE(doc->history->undoCount(), undoBefore + 2);
    QCOMPARE(doc->history->undoLabels().last(), QStringLiteral("Edit Filter: Mosaic"));
    QVERIFY(frame(canvas) != coarse);
    screenshot(widget.get(), QStringLiteral("live_filter_typed"));

    // A close event takes nothing back from a live editor.
    QCloseEvent event;
    QApplication::sendEvent(dialog, &event);
    QCOMPARE(stacks->count(ink.get()), 1);
    QCOMPARE(double(stacks->filterAt(ink.get(), 0)->parameters()[0].value), 8.0);
    QCOMPARE(doc->history->undoCount(), undoBefore + 2);

    // The host ends it: flush (nothing is pending), then the widget goes.
    dialog->flush();
    QCOMPARE(doc->history->undoCount(), undoBefore + 2);
    delete dialog;
    delete host;

    QApplication::setActiveWindow(widget.get());
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stacks->count(ink.get()), 1);
    QCOMPARE(double(stacks->filterAt(ink.get(), 0)->parameters()[0].value), dragged);
    QTest::keyClick(widget.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stacks->count(ink.get()), 0);
    QCOMPARE(doc->history->undoCount(), undoBefore);
    QVERIFY(frame(canvas) == smooth); // the painting shows without the mosaic again
    screenshot(widget.get(), QStringLiteral("live_filter_undone"));

    widget.reset();
}

QTEST_MAIN(TestMainWindowLiveFilterGl)
#include "test_main_window_live_filter_gl.moc"
