// The start screen of the real main window under Xvfb while a file named on the command line
// loads: the canvas holds the window with its loading state the whole time, however long the
// read takes; the start screen neither comes forward nor is made.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "support/test_settings.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/main_window.h"

#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace vesk;

class TestMainWindowStartScreenFirstShowGl : public QObject {
    Q_OBJECT

private slots:
    void aFileLoadingAtStartKeepsTheCanvasInFront();
};

void TestMainWindowStartScreenFirstShowGl::aFileLoadingAtStartKeepsTheCanvasInFront() {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    auto restoreHome = qScopeGuard([&savedHome] { qputenv("HOME", savedHome); });
    test::ScopedSettingsStore store;
    const QString path = home.filePath(QStringLiteral("dune.png"));
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(200, 170, 90));
        QVERIFY(image.save(path, "PNG"));
    }

    // As the program starts: the window, then the command line's files.
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    widget->show();
    QStackedWidget* stack = window->centralStack();
    auto* screen = qobject_cast<StartScreen*>(window->startScreen());
    QVERIFY(screen);
    QSignalSpy fronts(stack, &QStackedWidget::currentChanged);

    // The read holds until the window has finished laying itself out (or ten seconds have
    // passed): the end of that chain comes round inside the read's loop.
    std::atomic<bool> settled{false};
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (window->startupLayoutSettled())
            settled = true;
    });
    watch.start();
    window->setFileReadGate([&settled] {
        QElapsedTimer waited;
        waited.start();
        while (!settled && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    openStartupDocuments(widget.get(), {path});
    QTRY_COMPARE_WITH_TIMEOUT(window->documents().count(), 1, 20000);
    QTRY_VERIFY(window->loadingState().caption.isEmpty());
    watch.stop();
    QVERIFY(settled);

    QCOMPARE(window->documents().titleFor(window->currentDocument().get()), QStringLiteral("dune.png"));
    QCOMPARE(stack->currentWidget(), window->canvasWidget());
    for (const QList<QVariant>& change : fronts)
        QVERIFY2(change.at(0).toInt() != stack->indexOf(screen), "the start screen came forward");
    QVERIFY(!screen->isBuilt());
}

QTEST_MAIN(TestMainWindowStartScreenFirstShowGl)
#include "test_main_window_start_screen_first_show_gl.moc"
