// A PSD of a few kilobytes that describes a 30000 x 30000 painting of fifty empty layers, opened
// in the real window under Xvfb: the window draws its loading state and handles its events while
// the layers are read, the painting's frames build no canvas proxy for a layer without pixels,
// Select All makes no mask of a byte a pixel (nor a copy of one for its undo step), and after it
// no tool switch of the window copies the selection mask. Every
// allocation of the process passes through the malloc of largest_allocation.h, which notes the
// largest block while watched. (How long the window takes to answer and how much it holds are the
// benchmark's, bench_huge_empty_psd.)
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "io/psd_test_builder.h"
#include "render/canvas_renderer.h"
#include "support/gl_test_context.h"
#include "support/largest_allocation.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace vesk;

namespace {

// The window as the screen shows it, into the test's artefact folder when one is given.
void saveScreen(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (folder.isEmpty() || !window->screen())
        return;
    window->screen()->grabWindow(window->winId()).save(QDir(folder).filePath(name));
}

} // namespace

class TestHugeEmptyPsdGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWithoutProxiesOrCopies();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestHugeEmptyPsdGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the canvas draws with OpenGL");
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestHugeEmptyPsdGl::opensWithoutProxiesOrCopies() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge empty.psd"));
    const QByteArray bytes = psdtest::hugeEmptyLayersFile();
    QVERIFY2(bytes.size() < 8 * 1024, qPrintable(QString::number(bytes.size())));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }

    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->resize(1280, 800);
    window->addDocument(MainWindow::makeBlankDocument(), QString(), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    auto* pane = dynamic_cast<GpuPaneRenderer*>(canvas->renderer());
    QVERIFY(pane);
    // The window as a painter finds it: laid out, the blank painting drawn.
    QTRY_VERIFY_WITH_TIMEOUT(window->startupLayoutSettled(), 20000);
    {
        QSignalSpy first(canvas, &CanvasWidget::frameRendered);
        canvas->update();
        QVERIFY(first.wait(5000));
    }

    // Looked at from inside the read: the reading thread waits until the window has been seen
    // moving the loading state's bar (or ten seconds have passed), so a fast machine shows
    // the same as a slow one.
    std::atomic<bool> watched{false};
    window->setFileReadGate([&watched] {
        QElapsedTimer waited;
        waited.start();
        while (!watched && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    struct Seen {
        int turns = 0;
        QString caption;
        QSet<int> phases;
        bool shown = false;
        bool saved = false;
    } seen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++seen.turns;
        seen.caption = window->loadingState().caption;
        if (!seen.caption.isEmpty())
            seen.phases.insert(int(window->loadingState().busyPhase * 100.0f));
        if (!seen.saved && !canvas->loadingPreview.pixmap.isNull() && seen.phases.size() > 1) {
            saveScreen(window, QStringLiteral("huge_empty_psd_loading.png"));
            seen.saved = true;
        }
        seen.shown = seen.shown || !canvas->loadingPreview.pixmap.isNull();
        if (seen.phases.size() > 2 && seen.shown)
            watched = true;
    });
    watch.start();
    QVERIFY(window->openFile(path));
    watch.stop();
    window->setFileReadGate({});
    QVERIFY2(seen.turns > 0, "the read let no event through");
    QCOMPARE(seen.caption, QStringLiteral("Opening huge empty.psd - 30000 x 30000 pixels"));
    QVERIFY2(seen.phases.size() > 1, qPrintable(QString::number(seen.phases.size())));
    QVERIFY2(seen.shown, "the canvas was not given the loading frame");
    QVERIFY(window->loadingState().caption.isEmpty());
    Document* doc = window->currentDocument().get();
    QVERIFY(doc);
    QCOMPARE(doc->width(), 30000);
    QCOMPARE(doc->layers->count(), 50);

    // The painting fits the view far below its own size, where frames are drawn from proxies;
    // empty layers have none to build.
    QSignalSpy frames(canvas, &CanvasWidget::frameRendered);
    for (int i = 0; i < 3; ++i) {
        canvas->update();
        QVERIFY(frames.wait(5000));
    }
    QVERIFY(pane->gpu().lastFrameWantedProxies());
    QCOMPARE(pane->gpu().proxies().size(), size_t(0));

    const size_t maskBytes = size_t(doc->width()) * size_t(doc->height());
    test::resetLargestAllocation();
    window->onSelectAll();
    QVERIFY(doc->selection && !doc->selection->isEmpty());
    QVERIFY(!doc->selection->bytesMade());
    QVERIFY(doc->history->undoTop() && doc->history->undoTop()->tiles.empty());
    canvas->update();
    QVERIFY(frames.wait(5000));
    QVERIFY(!doc->selection->bytesMade());
    saveScreen(window, QStringLiteral("huge_empty_psd_select_all.png"));
    if (test::largestAllocationCounted())
        QVERIFY2(test::largestAllocation() < maskBytes,
                 qPrintable(QString::number(test::largestAllocation())));
    const ToolType tools[] = {ToolType::RectMarquee, ToolType::Brush, ToolType::Lasso,         ToolType::Move,
                              ToolType::LassoPaint,  ToolType::Zoom,  ToolType::PolygonalLasso};
    test::resetLargestAllocation();
    for (int round = 0; round < 20; ++round) {
        window->onToolChanged(tools[round % 7]);
        QCoreApplication::processEvents();
    }
    if (test::largestAllocationCounted())
        QVERIFY2(test::largestAllocation() < maskBytes,
                 qPrintable(QString::number(test::largestAllocation())));
    canvas->update();
    QVERIFY(frames.wait(5000));
    QCOMPARE(pane->gpu().proxies().size(), size_t(0));
    widget.reset();
}

QTEST_MAIN(TestHugeEmptyPsdGl)
#include "test_huge_empty_psd_gl.moc"
