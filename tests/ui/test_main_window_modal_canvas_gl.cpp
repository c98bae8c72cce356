// The real main window under Xvfb keeps drawing the painting behind the Open and Save As file
// dialogs: a stroke painted before the dialog opens is on the screen while the dialog is up
// (read back from the X server, away from the dialog), and still there after it closes.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "support/blank_painting_start.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace vesk;

class TestMainWindowModalCanvasGl : public QObject {
    Q_OBJECT

private slots:
    void paintingStaysDrawnBehindFileDialogs_data();
    void paintingStaysDrawnBehindFileDialogs();
};

namespace {

QAction* actionWithText(QWidget* window, const QString& text) {
    for (QAction* a : window->findChildren<QAction*>())
        if (QString(a->text()).remove(QLatin1Char('&')) == text)
            return a;
    return nullptr;
}

// The darkest pixel of a small square of the screen around a point of the canvas: the stroke
// is black on white paper.
int darkestAround(const QImage& screen, QPoint p) {
    int darkest = 255;
    for (int y = p.y() - 3; y <= p.y() + 3; ++y)
        for (int x = p.x() - 3; x <= p.x() + 3; ++x)
            if (screen.rect().contains(x, y))
                darkest = std::min(darkest, qGray(screen.pixel(x, y)));
    return darkest;
}

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage();
}

} // namespace

void TestMainWindowModalCanvasGl::paintingStaysDrawnBehindFileDialogs_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("Save As") << "Save As...";
    QTest::newRow("Open") << "Open...";
}

void TestMainWindowModalCanvasGl::paintingStaysDrawnBehindFileDialogs() {
    QFETCH(QString, entry);
    test::ScopedSettingsStore store;
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(canvas);
    QTRY_VERIFY_WITH_TIMEOUT(window->startupLayoutSettled(), 20000);
    QAction* action = actionWithText(window, entry);
    QVERIFY2(action && action->isEnabled(), qPrintable(entry));

    // A stroke near the canvas's left edge, where a dialog centred on the window never lies,
    // clear of the brush slider docked to that edge.
    const QPoint from(160, 80), to(160, canvas->height() - 80);
    test::mouseStroke(canvas, from, to, 20);
    const QPoint probe = canvas->mapToGlobal((from + to) / 2);
    QTRY_VERIFY_WITH_TIMEOUT(darkestAround(grabScreen(window), probe) < 64, 5000);

    int behindDialog = -1;
    QRect dialogRect;
    bool sawDialog = false;
    QTimer poll;
    poll.setInterval(50);
    int ticksShown = 0;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        sawDialog = true;
        // Some frames after it came up, when the window behind it has been drawn again.
        if (++ticksShown < 10)
            return;
        dialogRect = dialog->frameGeometry();
        behindDialog = darkestAround(grabScreen(window), probe);
        poll.stop();
        dialog->reject();
    });
    poll.start();
    QTimer::singleShot(0, action, &QAction::trigger);
    QTRY_VERIFY_WITH_TIMEOUT(sawDialog && behindDialog >= 0, 20000);
    QVERIFY2(!dialogRect.contains(probe), "the probe lies beside the dialog");
    QVERIFY2(behindDialog < 64,
             qPrintable(QStringLiteral("the stroke's pixel behind the %1 dialog is grey %2")
                            .arg(entry)
                            .arg(behindDialog)));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(darkestAround(grabScreen(window), probe) < 64, 5000);
}

QTEST_MAIN(TestMainWindowModalCanvasGl)
#include "test_main_window_modal_canvas_gl.moc"
