// The toast in the real main window: notices reach the status bar and the canvas together, the
// bubble is drawn over the painting (read back from the X server), and where the painter drags
// it is where the next message appears, in this window and the next.
#include "canvas/canvas_widget.h"
#include "main_window_test_util.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_toast.h"

#include <QApplication>
#include <QDockWidget>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

using namespace vesk;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool isBlack(QRgb c) {
    return qRed(c) < 8 && qGreen(c) < 8 && qBlue(c) < 8;
}

} // namespace

class TestToastGl : public QObject {
    Q_OBJECT
private slots:
    void refusalReachesStatusBarAndToast();
    void bubbleDrawnOverCanvasAndFollowsDrag();
};

void TestToastGl::refusalReachesStatusBarAndToast() {
    test::ScopedSettingsStore store;
    MainWindow window;
    window.addDocument(MainWindow::makeBlankDocument(64, 64), QString(), true);
    QVERIFY(window.toast());
    window.setInteractionProbe([] { return true; });
    QVERIFY(window.refuseWhileStroking(QStringLiteral("Can't undo")));
    const QString text = QStringLiteral("Can't undo - finish the stroke first.");
    QCOMPARE(window.statusBar()->currentMessage(), text);
    QCOMPARE(window.toast()->entries().size(), 1);
    QCOMPARE(window.toast()->entries()[0].text, text);

    // Canvas messages fold by their key.
    emit window.canvasWidget()->statusMessage(QStringLiteral("Size 10"), QStringLiteral("size"));
    emit window.canvasWidget()->statusMessage(QStringLiteral("Size 11"), QStringLiteral("size"));
    QCOMPARE(window.toast()->entries().size(), 2);
    QCOMPARE(window.toast()->entries()[1].text, QStringLiteral("Size 11"));
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Size 11"));
}

void TestToastGl::bubbleDrawnOverCanvasAndFollowsDrag() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    test::ScopedSettingsStore store;
    QPoint leftAt;
    {
        MainWindow window;
        window.addDocument(MainWindow::makeBlankDocument(400, 300), QString(), true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The floating navigator starts at the canvas's top right, where the bubble goes.
        window.dockPanels().navigatorDock->hide();
        CanvasWidget* canvas = window.canvasWidget();
        if (!canvas->context() || canvas->format().majorVersion() < 4)
            VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
        QTRY_VERIFY(canvas->isGlInitialised());
        QTest::qWait(200);

        const QImage before = grabScreen(&window);
        window.showStatus(QStringLiteral("That layer is locked."), 1500);
        OverlayToast* toast = window.toast();
        QVERIFY(toast->isVisible());
        QTest::qWait(200);
        const QImage shot = grabScreen(&window);
        shot.save(test::artifactDir() + QStringLiteral("/toast_top_right.png"));
        // At the right end of the top edge of the canvas.
        const QRect onScreen(toast->mapToGlobal(QPoint()), toast->size());
        const QRect canvasOnScreen(canvas->mapToGlobal(QPoint()), canvas->size());
        QCOMPARE(onScreen.top(), canvasOnScreen.top() + 10);
        QCOMPARE(onScreen.right(), canvasOnScreen.right() - 10);
        // The bubble is drawn over the canvas, and its rounded corner shows the canvas beneath,
        // not black.
        const QRgb middle = shot.pixel(onScreen.left() + 8, onScreen.center().y());
        const QRgb unpainted = before.pixel(onScreen.left() + 8, onScreen.center().y());
        const QRgb corner = shot.pixel(onScreen.topLeft());
        const QRgb beside = shot.pixel(onScreen.left() - 2, onScreen.top());
        QVERIFY2(qAbs(qGray(middle) - qGray(unpainted)) > 20,
                 qPrintable(QColor(middle).name() + QLatin1Char(' ') + QColor(unpainted).name()));
        QVERIFY2(!isBlack(corner), qPrintable(QColor(corner).name()));
        QVERIFY2(qAbs(qGray(corner) - qGray(beside)) < 40, qPrintable(QColor(corner).name()));

        // The painter drags the bubble to the left edge.
        const QPoint grip(toast->width() / 2, 20);
        QTest::mousePress(toast, Qt::LeftButton, {}, grip);
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(-toast->x(), 200)),
                         toast->mapToGlobal(QPointF(grip + QPoint(-toast->x(), 200))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(toast, &move);
        QTest::mouseRelease(toast, Qt::LeftButton, {}, grip);
        QCOMPARE(toast->layout.edge, int(OverlayPanel::Left));
        leftAt = toast->pos();
        QCOMPARE(leftAt.x(), 10);

        // Faded and gone: the canvas is back where the bubble was.
        toast->setClock([] { return int64_t(1) << 40; });
        toast->onTick();
        QVERIFY(!toast->isVisible());
        QTest::qWait(200);
        const QImage after = grabScreen(&window);
        after.save(test::artifactDir() + QStringLiteral("/toast_gone.png"));
        // Where the bubble was, the screen is as it was before the message.
        for (const QPoint p : {QPoint(onScreen.left() + 8, onScreen.center().y()), onScreen.center(),
                               QPoint(onScreen.right() - 8, onScreen.top() + 8)})
            QCOMPARE(QColor(after.pixel(p)), QColor(before.pixel(p)));
    }
    // A new window on the same store puts the next message at the left edge.
    MainWindow again;
    again.addDocument(MainWindow::makeBlankDocument(400, 300), QString(), true);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    again.showStatus(QStringLiteral("Saved."), 1500);
    QCOMPARE(again.toast()->layout.edge, int(OverlayPanel::Left));
    QCOMPARE(again.toast()->pos().x(), 10);
    QTest::qWait(200);
    grabScreen(&again).save(test::artifactDir() + QStringLiteral("/toast_left.png"));
}

QTEST_MAIN(TestToastGl)
#include "test_toast_gl.moc"
