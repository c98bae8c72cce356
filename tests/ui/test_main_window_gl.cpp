// The real main window under Xvfb, built by the start-up seam: it opens on a blank painting
// drawn by the GPU renderer; a painted stroke shows, Ctrl+Z takes it away and Ctrl+Shift+Z
// brings it back; the window tears down cleanly. A stroke shows under the pen while it is
// painted, as the commit will write it.
#include "app/diagnostics.h"
#include "app/main_window_factory.h"
#include "app/pen_startup.h"
#include "brush/texture_asset.h"
#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "canvas/wintab_filter.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "io/document_io.h"
#include "main_window_test_util.h"
#include "platform/gl_adapter_probe.h"
#include "platform/gpu_adapters.h"
#include "platform/scripted_pen_driver.h"
#include "platform/stroke_road.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "support/blank_painting_start.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/stroke_road_override.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace vesk;

class TestMainWindowGl : public QObject {
    Q_OBJECT

private slots:
    void opensOnCanvasAndUndoesAStroke();
    void commandLineDocumentsOpenInTabs();
    void strokeShowsWhilePainted_data();
    void strokeShowsWhilePainted();
    void softwareRendererPaintsOnTheCpuRoad_data();
    void softwareRendererPaintsOnTheCpuRoad();
    void uploadsFollowTheTouchedTiles();
    void startUpOpensTheWintabContext_data();
    void startUpOpensTheWintabContext();
};

namespace {

QColor canvasColourAt(MainWindow& window, QPointF canvasPoint) {
    CanvasWidget* canvas = window.canvasWidget();
    canvas->update();
    QCoreApplication::processEvents();
    const QImage frame = canvas->grabFramebuffer();
    const QPointF p = canvas->canvasToView(canvasPoint) * frame.devicePixelRatio();
    return frame.pixelColor(p.toPoint());
}

// The main window as the start-up makes it, on its blank painting.
std::unique_ptr<QWidget> startedMainWindow() {
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    return widget;
}

bool canvasHasGl45(const MainWindow& window) {
    const CanvasWidget* canvas = window.canvasWidget();
    return canvas->context() && canvas->format().majorVersion() >= 4;
}

using vesk::test::sendMouse;

// How many pixels of two frames of one size differ by more than `over` in some channel.
int pixelsApart(const QImage& a, const QImage& b, int over) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(pa[x]) - qRed(pb[x])) > over ||
                std::abs(qGreen(pa[x]) - qGreen(pb[x])) > over ||
                std::abs(qBlue(pa[x]) - qBlue(pb[x])) > over)
                ++count;
        }
    }
    return count;
}

// A grey noise pattern that bites visibly into a stroke.
std::shared_ptr<TextureAsset> noisePattern() {
    QImage image(24, 24, QImage::Format_RGB32);
    uint32_t state = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int v = int(state >> 24);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return makeTextureAsset(image, false);
}

enum LiveCase : int {
    Plain = 0,
    Textured = 1,
    Dual = 2,
    Wet = 4,
    Multiply = 8,
    Eraser = 16,
    AlphaLock = 32,
    Mask = 64
};

} // namespace

void TestMainWindowGl::opensOnCanvasAndUndoesAStroke() {
    test::ScopedSettingsStore store;
    std::unique_ptr<QWidget> widget = startedMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    if (!canvasHasGl45(*window))
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));

    QCOMPARE(window->documents().count(), 1);
    QCOMPARE(window->centralStack()->currentWidget(), window->canvasWidget());
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - Untitled"));
    const auto doc = window->currentDocument();
    QVERIFY(doc);
    QCOMPARE(window->canvasWidget()->document()->source, doc);

    // The blank painting shows its white paper.
    QTRY_VERIFY(window->canvasWidget()->isGlInitialised());
    const QPointF inside(40, 40);
    // Once the docks have their widths the painting is fitted to the view left to it.
    QTRY_COMPARE(canvasColourAt(*window, inside), QColor(Qt::white));

    test::paintStrokeStep(*doc, 0, 0, 200);
    window->invalidateCanvasCaches();
    window->onStrokeCompleted();
    QCOMPARE(canvasColourAt(*window, inside), QColor(Qt::red));
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - Untitled *"));

    // No window manager runs under Xvfb: the window is made active by hand so its keys apply.
    QApplication::setActiveWindow(window);
    QCOMPARE(QApplication::activeWindow(), window);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc->history->undoCount(), 0);
    QCOMPARE(canvasColourAt(*window, inside), QColor(Qt::white));

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(doc->history->undoCount(), 1);
    QCOMPARE(canvasColourAt(*window, inside), QColor(Qt::red));

    // Exit closes the window, which asks about the unsaved painting first (discarded here);
    // the last window closed ends the event loop, and the window goes before the application.
    QStringList asked;
    window->setUnsavedPrompt([&asked](const QString& title, const QString&) {
        asked << title;
        return MainWindow::UnsavedAnswer::Nope;
    });
    QTimer::singleShot(0, window->menuActions().exit, &QAction::trigger);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(asked, QStringList{QStringLiteral("Unsaved Changes")});
    widget.reset();
}

// The documents named on the command line open in order, each in its own tab, once the window
// has drawn its first frame; one that fails gets its box (naming the file, with a log line) and
// no blank painting is added beside the others.
void TestMainWindowGl::commandLineDocumentsOpenInTabs() {
    test::ScopedSettingsStore store;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.wip"));
    auto saved = MainWindow::makeBlankDocument(64, 48);
    test::paintStrokeStep(*saved, 0, 0, 20);
    QVERIFY(DocumentIO::saveWip(*saved, path.toStdString(), nullptr));

    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    // Only the first frame may start the reads here, however long a loaded machine takes over it.
    window->setFirstFrameWaitMs(120000);
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QStringList boxes;
    // Counted here: the window's own count is the status bar's frames per half second.
    int framesSeen = 0;
    connect(window->canvasWidget(), &CanvasWidget::frameRendered, window, [&framesSeen] { ++framesSeen; });
    int framesBeforeFirstRead = -1;
    window->setMessageHook([&](QMessageBox::Icon, const QString& title, const QString&,
                               QMessageBox::StandardButtons, QMessageBox::StandardButton) {
        boxes << title;
        framesBeforeFirstRead = framesSeen;
        return QMessageBox::Ok;
    });
    const QString gone = dir.filePath(QStringLiteral("gone.wip"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^\\[Open\\] Could not open .*gone\\.wip - The file does not exist")));
    // Asked for before the start-up layout chain has run, as the program does before its event
    // loop: the chain must not put the start screen over the canvas the files wait for.
    openStartupDocuments(window, {gone, path});
    // Nothing is read before the first frame.
    QVERIFY(boxes.isEmpty());
    QCOMPARE(window->documents().count(), 0);
    // The canvas comes to the front for the files (the start screen stood there), and only then
    // makes its context.
    if (!QTest::qWaitFor([&] { return window->canvasWidget()->isGlInitialised(); }, 5000) ||
        !canvasHasGl45(*window))
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes, QStringList{QStringLiteral("Open Failed")}, 60000);
    QVERIFY(framesBeforeFirstRead > 0);
    QVERIFY(window->lastMessageDetail().contains(QDir::toNativeSeparators(gone)));
    QTRY_COMPARE(window->documents().count(), 1);
    QCOMPARE(window->windowTitle(), QStringLiteral("Vesk Paint - start.wip"));
    QCOMPARE(window->centralStack()->currentWidget(), window->canvasWidget());
    QCOMPARE(test::alphaAt(*window->currentDocument(), 5, 5), 1.0f);
}

void TestMainWindowGl::strokeShowsWhilePainted_data() {
    QTest::addColumn<float>("opacity");
    QTest::addColumn<int>("passes");
    QTest::addColumn<bool>("gpuRoad"); // forced either way, whatever the renderer
    const std::initializer_list<std::tuple<const char*, float, int>> cases = {
        {"opacity 1.0", 1.0f, int(Plain)}, {"opacity 0.5", 0.5f, int(Plain)},
        {"textured", 0.8f, int(Textured)}, {"dual tip", 1.0f, int(Dual)},
        {"wet edges", 0.9f, int(Wet)},     {"Multiply", 0.7f, int(Multiply)},
        {"eraser", 0.8f, int(Eraser)},     {"alpha lock", 1.0f, int(AlphaLock)},
        {"layer mask", 0.6f, int(Mask)}};
    for (bool gpu : {false, true})
        for (const auto& [name, opacity, passes] : cases)
            QTest::addRow("%s %s", gpu ? "GPU" : "CPU", name) << opacity << passes << gpu;
}

// Press, move, and look before the release: the stroke is on screen, and the frame after the
// commit shows the same pixels within 1/255.
void TestMainWindowGl::strokeShowsWhilePainted() {
    QFETCH(float, opacity);
    QFETCH(int, passes);
    QFETCH(bool, gpuRoad);
    test::ScopedSettingsStore store;
    test::ScopedStrokeRoad road(gpuRoad ? "1" : "0");
    std::unique_ptr<QWidget> widget = startedMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    if (!canvasHasGl45(*window))
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    CanvasWidget* canvas = window->canvasWidget();
    QTRY_VERIFY(canvas->isGlInitialised());
    const std::shared_ptr<Document> doc = window->currentDocument();
    QVERIFY(doc);

    // A translucent orange block under half of the stroke, so erasing, blending, alpha lock
    // and the mask all have something to act on.
    Layer& layer = *doc->layers->activeLayer();
    for (int y = 60; y < 160; ++y)
        for (int x = 40; x < 130; ++x)
            layer.pixels->setPixel(x, y, Colour{0.9f, 0.5f, 0.2f, 0.7f});
    window->invalidateCanvasCaches();

    BrushEngine& engine = canvas->engine();
    BrushSettings& s = engine.settings;
    s.size = 24.0f;
    s.opacity = opacity;
    engine.colour = engine.foregroundColour = Colour{0.1f, 0.3f, 0.8f, 1.0f};
    if (passes & Textured) {
        s.texture.enabled = true;
        s.texture.asset = noisePattern();
        s.texture.depth = 1.0f;
        s.texture.start = TextureStart::Canvas;
    }
    if (passes & Dual) {
        s.dual.enabled = true;
        s.dual.size = 10.0f;
        s.dual.scaleWithBrush = false;
        s.dual.spacing = 0.6f;
    }
    s.wetEdges = (passes & Wet) != 0;
    if (passes & Multiply)
        s.strokeBlendMode = uint8_t(BlendMode::Multiply);
    canvas->setEraserMode((passes & Eraser) != 0);
    layer.alphaLock = (passes & AlphaLock) != 0;
    // Unsmoothed, the last move lands on the release point, so the release paints no tail of
    // its own and the live frame already holds the whole stroke.
    canvas->setBrushSmoothing(0.0f);
    if (passes & Mask) {
        layer.ensureMask();
        engine.colour = engine.foregroundColour = Colour{0.0f, 0.0f, 0.0f, 1.0f}; // hides
    }

    // One canvas pixel on one screen pixel, so the frame's filtering adds nothing of its own.
    canvas->restoreViewState(ViewState{1.0f, 20.0, 20.0, 0.0f, false, true, {}, false});
    canvas->update();
    QCoreApplication::processEvents();
    const QImage before = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QPointF p = canvas->canvasToView(QPointF(60, 90));
    sendMouse(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < 12; ++i) {
        p += QPointF(9, 4);
        sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    QVERIFY(canvas->isStroking());
    QVERIFY(doc->buffered);
    // Every brush of the table is one the dab pass paints: the road is the one asked for.
    QVERIFY(CanvasRenderer::dabPassServes(engine));
    QCOMPARE(engine.gpuDabPassAvailable(), gpuRoad);
    const QImage live = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    sendMouse(canvas, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!canvas->isStroking());
    QCOMPARE(doc->history->undoCount(), 1);
    const QImage committed = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);

    const int shown = pixelsApart(before, live, 8);
    QVERIFY2(shown > 200, qPrintable(QStringLiteral("%1 pixels changed under the pen").arg(shown)));
    // The commit rounds the layer to 8 bits before the frame puts it over the paper, the live
    // frame rounds once: a few pixels (under 2 % of the stroke) may land 2/255 apart, none
    // further.
    const QString tag =
        QStringLiteral("live_stroke_") +
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    VESK_COMPARE_IMAGES(live, committed, 2, 0, tag);
    VESK_COMPARE_IMAGES(live, committed, 1, shown / 50, tag);
    widget.reset();
}

void TestMainWindowGl::softwareRendererPaintsOnTheCpuRoad_data() {
    QTest::addColumn<QByteArray>("override"); // empty: unset
    QTest::addColumn<bool>("forced");
    QTest::newRow("no override") << QByteArray() << false;
    QTest::newRow("forced GPU") << QByteArray("1") << true;
}

// On a software rasteriser the dab pass is many times slower than the CPU road: without the
// override a stroke is painted on the CPU and the GPU renderer only composites it; the start-up
// log says which road strokes take. Forced, the stroke takes the dab pass again.
void TestMainWindowGl::softwareRendererPaintsOnTheCpuRoad() {
    QFETCH(QByteArray, override);
    QFETCH(bool, forced);
    test::ScopedSettingsStore store;
    test::ScopedStrokeRoad road(override.isEmpty() ? nullptr : override.constData());
    static QStringList infos;
    infos.clear();
    static QtMessageHandler previous = nullptr;
    previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (type == QtInfoMsg)
                infos << text;
            if (previous)
                previous(type, context, text);
        });
    std::unique_ptr<QWidget> widget = startedMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    const bool gl =
        canvasHasGl45(*window) && QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 5000);
    qInstallMessageHandler(previous);
    if (!gl)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    auto* gpu = dynamic_cast<GpuPaneRenderer*>(canvas->renderer());
    QVERIFY(gpu && gpu->gpuBrushAvailable()); // the dab pass compiled: only the choice keeps it off
    const QString renderer = glRendererInfo().section(QStringLiteral(" | "), 1, 1);
    if (!platform::isSoftwareRenderer(renderer.toUtf8()))
        QSKIP(qPrintable(QStringLiteral("%1 is no software rasteriser").arg(renderer)));

    const QString expected =
        forced ? QStringLiteral("Strokes: GPU dab pass (forced by VESK_GPU_DABS)")
               : QStringLiteral("Strokes: CPU road - %1 is a software rasteriser; the GPU composites only "
                                "(VESK_GPU_DABS=1 paints on the GPU)")
                     .arg(renderer);
    QVERIFY2(infos.contains(expected), qPrintable(infos.join(QLatin1Char('\n'))));
    QVERIFY(diagnosticsReport().split(QLatin1Char('\n')).contains(expected));

    BrushEngine& engine = canvas->engine();
    engine.settings.size = 20.0f;
    engine.colour = engine.foregroundColour = Colour{0.8f, 0.1f, 0.1f, 1.0f};
    canvas->restoreViewState(ViewState{1.0f, 20.0, 20.0, 0.0f, false, true, {}, false});
    const QImage before = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QPointF p = canvas->canvasToView(QPointF(60, 90));
    sendMouse(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(CanvasRenderer::dabPassServes(engine));
    QCOMPARE(engine.gpuDabPassAvailable(), forced);
    for (int i = 0; i < 8; ++i) {
        p += QPointF(10, 3);
        sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    const QImage live = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    if (!forced) // nothing waits for the dab pass
        QVERIFY(engine.gpuQueue().empty());
    sendMouse(canvas, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(window->currentDocument()->history->undoCount(), 1);
    const int shown = pixelsApart(before, live, 8);
    QVERIFY2(shown > 200, qPrintable(QStringLiteral("%1 pixels changed under the pen").arg(shown)));
    if (const QByteArray dir = qgetenv("VESK_TEST_ARTIFACTS"); !dir.isEmpty() && QDir().mkpath(dir))
        live.save(QString::fromLocal8Bit(dir) + QStringLiteral("/live_stroke_") +
                  QString::fromLatin1(forced ? "gpu" : "cpu") + QStringLiteral(".png"));
    widget.reset();
}

// A small stroke on one tile of a four-layer painting, its undo and its redo: each next frame
// uploads that layer's touched tile again, nothing of the other 255 tiles.
void TestMainWindowGl::uploadsFollowTheTouchedTiles() {
    test::ScopedSettingsStore store;
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    auto doc = std::make_shared<Document>(512, 512, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    while (doc->layers->count() < 4)
        doc->layers->addLayer("layer");
    for (int i = 0; i < 4; ++i)
        doc->layers->layerAt(i)->pixels->fill(Colour{0.2f * float(i), 0.5f, 0.3f, 0.5f}, false);
    doc->layers->activeIndex = 2;
    window->addDocument(doc, QStringLiteral("tiles"), true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (!canvasHasGl45(*window))
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    CanvasWidget* canvas = window->canvasWidget();
    QTRY_VERIFY(canvas->isGlInitialised());
    auto* gpu = dynamic_cast<GpuPaneRenderer*>(canvas->renderer());
    QVERIFY(gpu);
    // The whole painting on screen at actual size: below zoom 1 in smooth filtering the
    // layers would be drawn from their proxies, not their tiles.
    canvas->restoreViewState(ViewState{1.0f, 10.0, 10.0, 0.0f, false, true, {}, false});
    const GpuTileCache& cache = gpu->gpu().tileCache();
    auto uploadsOfNextFrame = [&] {
        const uint64_t before = cache.uploadCount();
        canvas->grabFramebuffer();
        return cache.uploadCount() - before;
    };
    window->invalidateCanvasCaches();
    QCOMPARE(uploadsOfNextFrame(), uint64_t(4 * 64)); // every tile of every layer, once
    QCOMPARE(uploadsOfNextFrame(), uint64_t(0));

    BrushSettings& s = canvas->engine().settings;
    s.size = 4.0f;
    s.opacity = 0.8f;
    QPointF p = canvas->canvasToView(QPointF(90, 90));
    sendMouse(canvas, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    for (int i = 0; i < 5; ++i) {
        p += QPointF(0.5, 0);
        sendMouse(canvas, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(canvas, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(doc->history->undoCount(), 1);
    QCOMPARE(doc->history->undoTop()->tiles.size(), size_t(1));
    QCOMPARE(uploadsOfNextFrame(), uint64_t(1));

    QApplication::setActiveWindow(window);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(doc->history->undoCount(), 0);
    QCOMPARE(uploadsOfNextFrame(), uint64_t(1));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(doc->history->undoCount(), 1);
    QCOMPARE(uploadsOfNextFrame(), uint64_t(1));
    widget.reset();
}

void TestMainWindowGl::startUpOpensTheWintabContext_data() {
    QTest::addColumn<int>("penApi");
    QTest::addColumn<bool>("openFails");
    QTest::addColumn<QString>("line");
    QTest::newRow("automatic") << 0 << false << "Wintab ready";
    QTest::newRow("Wintab") << 1 << false << "Wintab ready";
    QTest::newRow("driver refuses") << 0 << true << "Failed to open Wintab context";
    QTest::newRow("Windows Ink only") << 2 << false << "";
}

// The start-up's pen steps over the stand-in driver: the filter goes on the application and
// reads the window's canvas, the context opens for the main window unless only Windows Ink is
// wanted, and the filter lets go of the window after the event loop.
void TestMainWindowGl::startUpOpensTheWintabContext() {
    QFETCH(int, penApi);
    QFETCH(bool, openFails);
    QFETCH(QString, line);
    test::ScopedSettingsStore store;
    AppSettings::instance().setPenApi(penApi);
    AppSettings::instance().setBlockWindowsInk(true);
    auto* driver = new platform::ScriptedPenDriver;
    driver->openFails = openFails;
    platform::setPenDriverLoaderForTests(
        [driver](const char*) { return std::unique_ptr<platform::PenDriver>(driver); });
    static QStringList debugs;
    debugs.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtDebugMsg)
                debugs << text;
        });

    std::unique_ptr<WintabFilter> filter = installWintabFilter(QCoreApplication::instance());
    QVERIFY(filter->blockWindowsInk);
    QVERIFY(startupFacts().blockWindowsInkAtStart);
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    widget->show();
    connectPenToMainWindow(*filter, widget.get());
    qInstallMessageHandler(previous);
    platform::setPenDriverLoaderForTests({});

    const TabletManager& tablet = window->canvasWidget()->tabletManager();
    QCOMPARE(tablet.context != 0, line == QStringLiteral("Wintab ready"));
    QCOMPARE(driver->callCount("open"), penApi == 2 ? 0 : 1);
    QCOMPARE(debugs.contains(QStringLiteral("Wintab ready")), line == QStringLiteral("Wintab ready"));
    QCOMPARE(debugs.contains(QStringLiteral("Failed to open Wintab context")),
             line == QStringLiteral("Failed to open Wintab context"));
    if (tablet.context)
        QCOMPARE(driver->openedWindow, uintptr_t(window->winId()));

    // A native message reaches the window's canvas through the filter until it lets go.
    WindowsMessage packet;
    packet.message = platform::wintab::kPacketMessage;
    qintptr result = 0;
    const int before = driver->callCount("packetsGet");
    filter->handleMessage(packet, &result);
    if (tablet.context)
        QVERIFY(driver->callCount("packetsGet") > before);
    disconnectPenFromMainWindow(*filter);
    const int detached = driver->callCount("packetsGet");
    filter->handleMessage(packet, &result);
    QCOMPARE(driver->callCount("packetsGet"), detached);
    widget.reset();
    removeWintabFilter(QCoreApplication::instance(), std::move(filter));
}

QTEST_MAIN(TestMainWindowGl)
#include "test_main_window_gl.moc"
