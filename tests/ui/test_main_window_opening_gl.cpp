// What the window shows while an image opens, in the real window under Xvfb: the file's name
// in a tab and the title from the start of the read, and the canvas's loading state (the name
// and a moving busy bar) drawn while the picture decodes; the painting then takes their place.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "io/document_io.h"
#include "support/test_settings.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vesk;

class TestMainWindowOpeningGl : public QObject {
    Q_OBJECT

private slots:
    void largeImageShowsItsNameWhileItLoads();
    void paintingIsReadAwayFromTheWindow();
};

void TestMainWindowOpeningGl::largeImageShowsItsNameWhileItLoads() {
    test::ScopedSettingsStore store;
    QTemporaryDir dir;
    // Large enough that decoding it takes many event-loop turns on any machine.
    const QString path = dir.filePath("big picture.png");
    {
        QImage image(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) * 13) & 255);
        }
        QVERIFY(image.save(path, "PNG", 0));
    }
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->addDocument(MainWindow::makeBlankDocument(), QString(), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    QTRY_VERIFY(canvas->isGlInitialised());
    QTRY_VERIFY_WITH_TIMEOUT(window->startupLayoutSettled(), 20000);

    // Looked at from inside the read: the first events the window lets through while the
    // picture decodes.
    struct Seen {
        bool during = false;
        QString title;
        QStringList tabs;
        QString caption;
        int repaints = 0;
        QSet<int> phases;
        bool shown = false;
        int framesDuring = 0;
    } seen;
    // The decoding thread waits until the window has been seen moving its bar (or ten seconds
    // have passed): a loaded machine may otherwise decode the picture in one turn of the loop.
    std::atomic<bool> watched{false};
    window->setFileReadGate([&watched] {
        QElapsedTimer waited;
        waited.start();
        while (!watched && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    QSignalSpy frames(canvas, &CanvasWidget::frameRendered);
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        seen.during = true;
        seen.title = window->windowTitle();
        seen.tabs.clear();
        for (int i = 0; i < window->tabBar()->count(); ++i)
            seen.tabs << window->tabBar()->tabText(i);
        seen.caption = window->loadingState().caption;
        seen.phases.insert(int(window->loadingState().busyPhase * 100.0f));
        seen.shown = seen.shown || (canvas->loadingPreview.primary == QRectF(canvas->rect()) &&
                                    !canvas->loadingPreview.pixmap.isNull());
        ++seen.repaints;
        seen.framesDuring = int(frames.count());
        if (seen.phases.size() > 2 && seen.shown)
            watched = true;
    });
    watch.start();
    QVERIFY(window->openFile(path));
    watch.stop();

    QVERIFY2(seen.during, "the read let no event through");
    QCOMPARE(seen.title, QStringLiteral("Vesk Paint - big picture.png"));
    QCOMPARE(seen.tabs, (QStringList{"Untitled", "big picture.png"}));
    QCOMPARE(seen.caption, QStringLiteral("Opening big picture.png - 4000 x 3000 pixels"));
    // The bar moved: the stripe stood at more than one place while the window waited.
    QVERIFY2(seen.phases.size() > 1, qPrintable(QString::number(seen.phases.size())));
    QVERIFY2(seen.shown, "the canvas was not given the loading frame");
    // No painting frame was drawn while it loaded: the loading state held the screen.
    QCOMPARE(seen.framesDuring, 0);

    // Then the painting itself, in a tab of its own, and no loading state left behind.
    QCOMPARE(window->documents().count(), 2);
    QCOMPARE(window->tabBar()->count(), 2);
    QVERIFY(window->tabBar()->tabText(1).startsWith(QStringLiteral("big picture.png"))); // unsaved: marked
    QCOMPARE(window->currentDocument()->width(), 4000);
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("Vesk Paint - big picture.png")));
    QVERIFY(window->loadingState().caption.isEmpty());
    QVERIFY(!canvas->loadingPreview.oneShot);
    QVERIFY(canvas->loadingPreview.pixmap.isNull());
    QTRY_VERIFY(frames.count() > 0);
}

// A .wip painting takes the same road as a picture: read on another thread while the window
// keeps drawing its loading state, then opened on the main thread.
void TestMainWindowOpeningGl::paintingIsReadAwayFromTheWindow() {
    test::ScopedSettingsStore store;
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.wip");
    {
        std::shared_ptr<Document> made = MainWindow::makeBlankDocument();
        QVERIFY(DocumentIO::saveWip(*made, path.toStdString(), nullptr));
    }
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->addDocument(MainWindow::makeBlankDocument(), QString(), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(window->canvasWidget()->isGlInitialised());
    QTRY_VERIFY_WITH_TIMEOUT(window->startupLayoutSettled(), 20000);

    // The reading thread holds until the window has handled an event with the loading state up.
    std::atomic<bool> watched{false};
    std::atomic<bool> offMainThread{false};
    QThread* const mainThread = QThread::currentThread();
    window->setFileReadGate([&] {
        offMainThread = QThread::currentThread() != mainThread;
        QElapsedTimer waited;
        waited.start();
        while (!watched && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    QString caption;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!window->loadingState().caption.isEmpty()) {
            caption = window->loadingState().caption;
            watched = true;
        }
    });
    watch.start();
    QVERIFY(window->openFile(path));
    watch.stop();
    window->setFileReadGate({});

    QVERIFY2(offMainThread, "the painting was read on the window's thread");
    QVERIFY2(watched, "the window handled no event while the painting was read");
    QVERIFY2(caption.startsWith(QStringLiteral("Opening kept.wip")), qPrintable(caption));
    QCOMPARE(window->documents().count(), 2);
    QVERIFY(window->loadingState().caption.isEmpty());
}

QTEST_MAIN(TestMainWindowOpeningGl)
#include "test_main_window_opening_gl.moc"