// Image > Adjustments > Levels on the quick mask in the real window under Xvfb with the GPU
// renderer: the mask on the canvas follows the levels slider while the dialog is open, OK
// writes what was shown as one "Levels" step and Ctrl+Z takes it away. Screenshots go to the
// artefact folder.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/adjust/quick_mask_adjust_dialog.h"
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

// Puts a ramp of coverage on the quick mask, runs the Levels dialog from its menu entry and
// compares the canvas colour at one probe point before, during and after the dialog, and again
// after undo. Colours are read back from the canvas framebuffer, so they show what was drawn,
// while the coverage itself is read from the document. The dialog is steered inside the window's
// prompt hook, which runs while the menu entry's trigger() is still in progress; what it sees is
// kept in locals and checked afterwards.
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

// Goes down one menu level per step and compares texts with the "&" mnemonics removed, so "&Image"
// matches "Image" while the dots of "Levels..." must be given. A step without a match ends the
// walk with null, and so does an empty path.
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

class TestMainWindowQuickMaskAdjustGl : public QObject {
    Q_OBJECT

private slots:
    void levelsOnTheQuickMaskPreviewsLiveAndUndoesInOneStep() {
        test::ScopedSettingsStore store;
        MainWindow window;
        window.resize(1280, 860);
        std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(400, 300);
        window.addDocument(doc, QStringLiteral("Doc"), true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CanvasWidget* canvas = window.canvasWidget();
        // The widget gets its context when it is first shown, so this test comes after the wait
        // for exposure.
        if (!canvas->context() || canvas->format().majorVersion() < 4)
            VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
        QTRY_VERIFY(canvas->isGlInitialised());

        canvas->toggleQuickMask();
        QVERIFY(canvas->isQuickMaskActive());
        QVERIFY(doc->quickMaskCanvas);
        // A ramp of coverage, dark on the left, half way on the right.
        std::vector<uint8_t> ramp(size_t(400) * 300);
        // Integer division gives 0 at the left edge and 127 at x = 399. At the probe's x = 300 it
        // gives 300 * 128 / 400 = 96.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                ramp[size_t(y) * 400 + size_t(x)] = uint8_t(x * 128 / 400);
        doc->setQuickMaskCoverage(ramp);
        // The ramp was written straight to the document, so the canvas caches are dropped before
        // the first colour is read.
        window.invalidateCanvasCaches();
        // Starts from an empty history, so the undo labels checked later hold nothing but the step
        // made by the dialog.
        doc->history->clear();
        const QPointF probe(300, 150);
        const QColor masked = canvasColourAt(window, probe);

        QColor duringDialog;
        bool lookupOnWhileOpen = false;
        bool ran = false;
        window.setDialogPrompt([&](QDialog& dialog) {
            // Another kind of dialog is rejected and leaves ran false, which fails the check after
            // trigger().
            auto* d = qobject_cast<QuickMaskAdjustDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            ran = true;
            d->move(window.geometry().right() - d->width() - 20, window.geometry().top() + 60);
            d->show();
            // QVERIFY leaves its function with a plain return, which the hook cannot use since it
            // returns an int. A failure inside this inner lambda ends just the lambda, so OK is
            // still clicked and the dialog does not stay open.
            [&] {
                QVERIFY(QTest::qWaitForWindowExposed(d));
                QSlider* white = d->pages()->currentWidget()->findChild<QSlider*>("Input white");
                QVERIFY(white);
                white->setValue(100);
                // Read while the dialog is open, because the renderer's adjustment must be off
                // again once OK has been handled.
                lookupOnWhileOpen = canvas->renderer()->quickMaskAdjustmentOn();
                duringDialog = canvasColourAt(window, probe);
                QCoreApplication::processEvents();
                saveShot(window.screen()->grabWindow(0), "quick_mask_levels_open.png");
                saveShot(d->grab(), "quick_mask_levels_dialog.png");
            }();
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            return d->result();
        });
        QAction* entry = menuAction(window.menuBar(), {"Image", "Quickmask Adjustments", "Levels..."});
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
        QVERIFY(ran);
        QVERIFY(lookupOnWhileOpen);
        QVERIFY(!canvas->renderer()->quickMaskAdjustmentOn());
        // Without a visible change here, the comparison of preview and result below would prove
        // nothing.
        QVERIFY2(duringDialog != masked, qPrintable(duringDialog.name() + " vs " + masked.name()));
        // What was previewed is what OK wrote (the lookup's texture filtering may round one
        // step apart from the written tiles).
        const QColor written = canvasColourAt(window, probe);
        QVERIFY2(qAbs(written.red() - duringDialog.red()) <= 2 &&
                     qAbs(written.green() - duringDialog.green()) <= 2 &&
                     qAbs(written.blue() - duringDialog.blue()) <= 2,
                 qPrintable(written.name() + " vs " + duringDialog.name()));
        QCOMPARE(doc->history->undoLabels(), QStringList{QStringLiteral("Levels")});
        // The probe's coverage of 96, with input white at 100, becomes 96 * 255 / 100 = 244.8,
        // rounded to 245.
        QCOMPARE(int(doc->snapshotQuickMaskCoverage()[size_t(150) * 400 + 300]), 245);

        // Window shortcuts work in the active window, so the main window is activated after the
        // dialog before Ctrl+Z is sent.
        QApplication::setActiveWindow(&window);
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
        // Undo must bring back the exact coverage, with no tolerance, and the probe colour must
        // equal the first reading too.
        QTRY_VERIFY(doc->snapshotQuickMaskCoverage() == ramp);
        QCOMPARE(canvasColourAt(window, probe), masked);
        saveShot(window.screen()->grabWindow(0), "quick_mask_levels_undone.png");
    }
};

QTEST_MAIN(TestMainWindowQuickMaskAdjustGl)
#include "test_main_window_quick_mask_adjust_gl.moc"
