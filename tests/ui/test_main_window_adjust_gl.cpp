// Image > Adjustments > Hue/Saturation in the real window under Xvfb with the GPU renderer: the
// hue slider dragged with the mouse changes the canvas while the dialog is open, the strip and
// the curve page are drawn, OK keeps the change and Ctrl+Z takes it away. Screenshots of the
// window and the dialog go to the artefact folder.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/adjust/before_after_histogram.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

using namespace vesk;

namespace {

// Reads the colour the canvas widget really shows at a canvas position. update() only schedules a
// repaint, so events are processed before the framebuffer is read back. canvasToView gives logical
// widget units while the grabbed image is in device pixels, hence the multiplication: on a screen
// with ratio 2, the view point (100, 50) reads pixel (200, 100).
QColor canvasColourAt(MainWindow& window, QPointF canvasPoint) {
    CanvasWidget* canvas = window.canvasWidget();
    canvas->update();
    QCoreApplication::processEvents();
    const QImage frame = canvas->grabFramebuffer();
    const QPointF p = canvas->canvasToView(canvasPoint) * frame.devicePixelRatio();
    return frame.pixelColor(p.toPoint());
}

void saveShot(const QPixmap& shot, const QString& name) {
    shot.save(QDir(test::artifactDir()).filePath(name));
}

// Goes down one menu level per step and compares texts without their mnemonic ampersands. A step
// that matches nothing ends the walk with null, and so does an empty path. When two entries carry
// the same text, the later one wins, because the inner loop does not stop at a match.
QAction* menuAction(QMenuBar* bar, const QStringList& path) {
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const QString& step : path) {
        found = nullptr;
        for (QAction* a : actions)
            if (QString(a->text()).remove(QLatin1Char('&')) == step)
                found = a;
        if (!found)
            return nullptr;
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}

} // namespace

class TestMainWindowAdjustGl : public QObject {
    Q_OBJECT

private slots:
    void hueSliderChangesTheCanvasLive() {
        test::ScopedSettingsStore store;
        MainWindow window;
        window.resize(1280, 860);
        std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(400, 300);
        window.addDocument(doc, QStringLiteral("Doc"), true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CanvasWidget* canvas = window.canvasWidget();
        // A missing context or a major version below 4 is dealt with here, ahead of the wait for
        // GL initialisation.
        if (!canvas->context() || canvas->format().majorVersion() < 4)
            VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
        QTRY_VERIFY(canvas->isGlInitialised());

        LayerPtr layer = doc->layers->activeLayer();
        // The gradient gives the probe point a clearly saturated colour: at (200, 150) red is 0.5
        // * 0.3 + 0.7 = 0.85, green 0.25 and blue 0.5. A grey pixel would look the same after a
        // hue shift and prove nothing.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                layer->pixels->setPixel(
                    x, y, Colour{float(x) / 400.0f * 0.3f + 0.7f, 0.25f, float(y) / 300.0f, 1.0f});
        // The pixels were set directly on the layer, so the tiles are marked as touched and the
        // window's caches dropped before the first colour is read.
        layer->pixels->touchAllTiles();
        window.invalidateCanvasCaches();
        // The label comparison after the dialog expects a single entry, so the history has to
        // start empty.
        doc->history->clear();
        const QPointF probe(200, 150);
        const QColor painted = canvasColourAt(window, probe);
        // Two references are kept: the framebuffer colour tells what is on screen, these bytes
        // tell what the layer itself holds.
        const uint32_t paintedBytes = layer->pixels->pixelAt(200, 150).toRgba8();

        QColor duringDialog;
        bool ran = false;
        // The hook answers the dialog while trigger() below is still running, so ran and
        // duringDialog are set by the time trigger() returns.
        window.setDialogPrompt([&](QDialog& dialog) {
            auto* d = qobject_cast<AdjustmentDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            ran = true;
            d->move(window.geometry().right() - d->width() - 20, window.geometry().top() + 60);
            d->show();
            // QVERIFY leaves the enclosing function with a plain return, which a lambda returning
            // int cannot do. The inner void lambda takes that return, and after a failed check the
            // hook still goes on to press OK and close the dialog.
            [&] {
                QVERIFY(QTest::qWaitForWindowExposed(d));
                const QPixmap before = window.screen()->grabWindow(0);
                saveShot(before, "adjust_hue_before.png");
                QSlider* hue = d->pages()->currentWidget()->findChild<QSlider*>("Hue");
                QVERIFY(hue);
                QVERIFY(hue->isVisible());
                // A drag from the handle to three quarters of the groove.
                const int range = hue->maximum() - hue->minimum();
                // The fraction is computed in double, since integer division would give 0 for each
                // value below the maximum. A value midway in its range starts the drag at half the
                // slider's width.
                const QPoint start(int(double(hue->value() - hue->minimum()) / range * hue->width()),
                                   hue->height() / 2);
                const QPoint end(hue->width() * 3 / 4, hue->height() / 2);
                QTest::mousePress(hue, Qt::LeftButton, Qt::NoModifier, start);
                // The drag is split into eight moves; the last one, with i = 8, lands exactly on
                // the end point.
                for (int i = 1; i <= 8; ++i) {
                    QMouseEvent move(QEvent::MouseMove, start + (end - start) * i / 8,
                                     hue->mapToGlobal(start + (end - start) * i / 8), Qt::NoButton,
                                     Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(hue, &move);
                }
                QTest::mouseRelease(hue, Qt::LeftButton, Qt::NoModifier, end);
                QVERIFY2(hue->value() > 40, qPrintable(QString::number(hue->value())));
                duringDialog = canvasColourAt(window, probe);
                QCoreApplication::processEvents();
                saveShot(window.screen()->grabWindow(0), "adjust_hue_after.png");
                saveShot(d->grab(), "adjust_dialog_hue.png");
                QVERIFY(d->histogramStrip()->hasAfter());
                d->typeCombo()->setCurrentText(QStringLiteral("Curves"));
                QCoreApplication::processEvents();
                saveShot(d->grab(), "adjust_dialog_curves.png");
                // The page goes back to Hue/Saturation before OK, because the history label and
                // the final colour are checked for that type. The same check shows that the hue
                // value survives the visit to Curves.
                d->typeCombo()->setCurrentText(QStringLiteral("Hue/Saturation"));
            }();
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return d->result();
        });
        QAction* entry = menuAction(window.menuBar(), {"Image", "Adjustments", "Hue/Saturation..."});
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
        QVERIFY(ran);
        QVERIFY2(duringDialog != painted, qPrintable(duringDialog.name() + " vs " + painted.name()));
        QCOMPARE(canvasColourAt(window, probe), duringDialog);
        QCOMPARE(doc->history->undoLabels(), QStringList{QStringLiteral("Hue/Saturation")});

        // Ctrl+Z is delivered as a key press, and shortcuts need an active window and a widget
        // with focus.
        QApplication::setActiveWindow(&window);
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        // The layer's bytes are awaited first; only then is the screen compared with its original
        // colour.
        QTRY_COMPARE(layer->pixels->pixelAt(200, 150).toRgba8(), paintedBytes);
        QCOMPARE(canvasColourAt(window, probe), painted);
        saveShot(window.screen()->grabWindow(0), "adjust_hue_undone.png");
    }
};

QTEST_MAIN(TestMainWindowAdjustGl)
#include "test_main_window_adjust_gl.moc"
