// The canvas widget under a real OpenGL 4.5 context (Xvfb): construction and teardown,
// the paint cycle against a small image renderer, the view operations and resizing.

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

#include "canvas/canvas_widget.h"
#include "canvas/gl_context_info.h"
#include "document/document.h"
#include "image_pane_renderer.h"
#include "platform/gpu_adapters.h"
#include "platform/local_data_paths.h"
#include "settings/app_settings.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"

using namespace vesk;
using vesk::test::ImagePaneRenderer;

namespace {

// 40 x 30, four coloured quadrants and a white corner pixel so that every flip shows.
QImage quadrants() {
    QImage img(40, 30, QImage::Format_RGBA8888);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            QColor c = x < 20 ? (y < 15 ? QColor(220, 30, 30) : QColor(30, 200, 40))
                              : (y < 15 ? QColor(30, 60, 230) : QColor(240, 200, 20));
            img.setPixelColor(x, y, c);
        }
    }
    img.setPixelColor(0, 0, Qt::white);
    return img;
}

std::shared_ptr<CanvasDocument> makeDocument(const QImage& pixels) {
    auto doc = std::make_shared<CanvasDocument>();
    doc->width = pixels.width();
    doc->height = pixels.height();
    // The image is kept under the document's address, because the document itself holds no pixels
    // here. A document freed in one test can share its address with a later one, so init() empties
    // the map.
    ImagePaneRenderer::images()[doc.get()] = pixels;
    return doc;
}

// What the widget should show: the workspace colour with the document drawn through the
// widget's own QPainter transform, nearest sampled.
QImage expectedFrame(const CanvasWidget& w, const QImage& pixels) {
    // Sized in widget pixels, so comparisons with a grabbed frame need a device pixel ratio of 1.
    QImage out(w.width(), w.height(), QImage::Format_ARGB32);
    out.fill(AppSettings::instance().workspaceBackgroundColour());
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The transform comes from the widget itself, so this checks that the frame agrees with
    // viewTransform(), not that the view is the right one. The tests check positions separately.
    p.setTransform(w.viewTransform());
    p.drawImage(QPointF(0, 0), pixels);
    return out;
}

int countPrefix(const QStringList& list, const QString& prefix) {
    int n = 0;
    for (const QString& s : list)
        n += s.startsWith(prefix) ? 1 : 0;
    return n;
}

} // namespace

// Most tests make their own widget on the stack. What they share is static: ImagePaneRenderer's
// trace, image map and live count, and the settings. init() clears the first two and the settings,
// and cleanup() checks the count.
class TestCanvasWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void unavailableMessageText_data();
    void unavailableMessageText();
    void cursorModesFromSettings_data();
    void cursorModesFromSettings();
    void cursorModeSkipsMaskedModes();
    void surfaceFormat_data();
    void surfaceFormat();
    void limitsTimeUp();

    void initialisesAndRecordsRenderer();
    void showsTheDocument_data();
    void showsTheDocument();
    void paintCycleOrder();
    void seamlessDrawsNineCopies();
    void noDocumentClearsToBlack();
    void loadingPreviewShownOnce();
    void frameCapDelay_data();
    void frameCapDelay();
    void frameCapReschedules();
    void teardownReleasesGlBeforeRenderers();
    void teardownWithoutGl();

    void setDocumentCentres();
    void rotationKeepsCentreAndCounts();
    void mirrorTwiceReturnsPanAndObeysLimits();
    void wheelZoomsAboutThePointer();
    void wheelRespectsBlockZoom();
    void zoomToFitAndActualSize();
    void resizeKeepsCanvasOnWindow();
    void restoreViewStateFollowsWidgetMove();
    void visibleCanvasRect_data();
    void visibleCanvasRect();

private:
    // Shows the widget and waits until it has its OpenGL context; callers set the size beforehand.
    bool waitForGl(CanvasWidget& w);
    std::unique_ptr<test::ScopedSettingsStore> store_;
    test::GlTestContext probe_;
};

void TestCanvasWidget::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    VESK_REQUIRE_GL45(probe_);
    probe_.doneCurrent();
    // Set before any widget is made, because the constructor already creates a renderer for its
    // pane, long before the widget is shown.
    CanvasWidget::setRendererFactory([] { return std::make_unique<ImagePaneRenderer>(); });
}

void TestCanvasWidget::init() {
    // Tests change shadow, border, frame cap and cursor settings; each begins from the defaults.
    AppSettings::instance().settings.clear();
    ImagePaneRenderer::trace().clear();
    ImagePaneRenderer::images().clear();
}

void TestCanvasWidget::cleanup() {
    // Checks that every renderer is gone. The widgets are locals or children of a local window, so
    // they have been destroyed by now, even after an early return from a failed check.
    QCOMPARE(ImagePaneRenderer::liveCount, 0);
}

bool TestCanvasWidget::waitForGl(CanvasWidget& w) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    // Waits up to five seconds and returns false instead of failing, so that the failure is
    // reported in the calling test.
    return QTest::qWaitFor([&] { return w.isGlInitialised(); }, 5000);
}

void TestCanvasWidget::unavailableMessageText_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("core");
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("middle"); // what stands between the first paragraph and the advice

    // A context that is not core adds "and not as a core profile" to the version sentence.
    QTest::newRow("3.3 compatibility")
        << 3 << 3 << false << "llvmpipe"
        << "3.3 (Compatibility Profile)"
        << "/x/logs/vesk.log"
        << "This computer reports OpenGL 3.3, and not as a core profile.\n\n"
           "Graphics processor:  llvmpipe\nDriver reports:  3.3 (Compatibility "
           "Profile)\n\n";
    // An empty version drops the "Driver reports" line, a core profile leaves the version sentence
    // short, and an empty log path drops the last paragraph.
    QTest::newRow("null renderer")
        << 4 << 1 << true << "(unavailable)"
        << ""
        << ""
        << "This computer reports OpenGL 4.1.\n\nGraphics processor:  (unavailable)\n\n";
    // Version 0.0 means that nothing was reported: the whole middle part goes, not only its
    // numbers.
    QTest::newRow("no format") << 0 << 0 << false << ""
                               << ""
                               << ""
                               << "";
}

void TestCanvasWidget::unavailableMessageText() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, core);
    QFETCH(QString, renderer);
    QFETCH(QString, version);
    QFETCH(QString, log);
    QFETCH(QString, middle);
    GlContextInfo info;
    info.majorVersion = major;
    info.minorVersion = minor;
    info.coreProfile = core;
    // The vendor is no part of the expected text, and the comparison is exact, so a message that
    // mentioned it would fail.
    info.vendor = QStringLiteral("never shown");
    info.renderer = renderer;
    info.version = version;
    QString expected =
        QStringLiteral("Vesk Paint needs a graphics processor with OpenGL 4.5 support, and this computer's "
                       "graphics can't provide it.\n\n") +
        middle +
        QStringLiteral("If this computer has more than one graphics processor, setting Vesk Paint "
                       "to use the high performance one in the system's graphics settings will "
                       "often resolve this. Otherwise the graphics hardware or its driver is older "
                       "than Vesk Paint can run on.\n\nPainting won't work until this is resolved.");
    // The log paragraph comes after the advice, and only when there is a path.
    if (!log.isEmpty())
        expected += QStringLiteral("\n\nFull details were written to:\n") + log;
    QCOMPARE(openGlUnavailableMessage(info, log), expected);
}

void TestCanvasWidget::cursorModesFromSettings_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("storedLasso");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("lassoMode");
    // The cursor mode is held to 0 to 6 and the lasso mode to 0 to 2: 9 becomes 6 and 5 becomes 2.
    QTest::newRow("too high") << 9 << 5 << 6 << 2;
    QTest::newRow("negative") << -2 << -1 << 0 << 0;
    QTest::newRow("in range") << 3 << 1 << 3 << 1;
}

void TestCanvasWidget::cursorModesFromSettings() {
    QFETCH(int, stored);
    QFETCH(int, storedLasso);
    QFETCH(int, mode);
    QFETCH(int, lassoMode);
    // Written straight to the settings keys, and before the widget is made, so out-of-range values
    // reach the code that reads them on construction.
    AppSettings::instance().settings.setValue(QStringLiteral("canvas/cursorMode"), stored);
    AppSettings::instance().settings.setValue(QStringLiteral("canvas/lassoCursorMode"), storedLasso);
    CanvasWidget w;
    QCOMPARE(w.currentCursorMode(), mode);
    QCOMPARE(w.currentLassoCursorMode(), lassoMode);
}

void TestCanvasWidget::cursorModeSkipsMaskedModes() {
    AppSettings& s = AppSettings::instance();
    CanvasWidget w;
    QSignalSpy changed(&s, &AppSettings::cursorModeChanged);
    // 127 has the bits of all seven modes, 0 to 6, set; taking away 8 and 16 leaves 103.
    s.setCursorModeMask(127 & ~(1 << 3) & ~(1 << 4)); // modes 3 and 4 off
    w.setCursorMode(3);
    // Mode 3 is masked and so is 4, so the next one that is on, 5, is taken.
    QCOMPARE(w.currentCursorMode(), 5);
    // The resolved mode is stored, not the one asked for, and passing over the masked modes adds
    // no further change signals.
    QCOMPARE(s.cursorMode(), 5);
    QCOMPARE(changed.count(), 1);
    // A new mask re-resolves the current mode.
    s.setCursorModeMask(1 << 1);
    // Mode 1 is the only one left, so the current 5 has to give way without a call to
    // setCursorMode().
    QCOMPARE(w.currentCursorMode(), 1);
    // A change written elsewhere reaches the widget.
    s.setCursorModeMask(127);
    // With the full mask back in place, 2 is a mode that can be taken as it is.
    s.setCursorMode(2);
    QCOMPARE(w.currentCursorMode(), 2);
}

void TestCanvasWidget::surfaceFormat_data() {
    QTest::addColumn<bool>("vsync");
    QTest::addColumn<int>("interval");
    QTest::newRow("vsync on") << true << 1;
    QTest::newRow("vsync off") << false << 0;
}

void TestCanvasWidget::surfaceFormat() {
    QFETCH(bool, vsync);
    QFETCH(int, interval);
    // Set before the constructor runs, as the format is read from a widget that is never shown.
    AppSettings::instance().setVsyncEnabled(vsync);
    CanvasWidget w;
    const QSurfaceFormat f = w.format();
    QCOMPARE(f.swapInterval(), interval);
    QCOMPARE(f.majorVersion(), 4);
    QCOMPARE(f.minorVersion(), 5);
    QCOMPARE(f.profile(), QSurfaceFormat::CoreProfile);
    QCOMPARE(f.samples(), 0);
    QCOMPARE(f.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    QCOMPARE(w.focusPolicy(), Qt::StrongFocus);
    QVERIFY(w.hasMouseTracking());
    // The format is requested and the pane with its renderer exists before there is an OpenGL
    // context. Code that reaches the renderer this early must not count on one.
    QVERIFY(!w.isGlInitialised());
    QCOMPARE(w.paneCount(), 1);
    QVERIFY(w.renderer());
}

void TestCanvasWidget::limitsTimeUp() {
    LimitedMode l;
    l.limitTime = true;
    l.timeLimitSeconds = 0;
    QVERIFY(!l.isTimeUp(5000)); // the timer has not started: never up, however small the limit
    // Started at 1000 ms with a limit of 2 s, time is up at 3000 ms, that moment included. Elapsed
    // time counts in whole seconds, so 2999 ms is still 1 s.
    l.timerStartMs = 1000;
    l.timeLimitSeconds = 2;
    QVERIFY(!l.isTimeUp(2999)); // one whole second elapsed
    QVERIFY(l.isTimeUp(3000));
    // With the limit switched off, neither the start time nor the seconds matter.
    l.limitTime = false;
    QVERIFY(!l.isTimeUp(100000));
}

void TestCanvasWidget::initialisesAndRecordsRenderer() {
    CanvasWidget w;
    w.resize(64, 48);
    QVERIFY(waitForGl(w));
    QVERIFY(w.renderer()->isInitialised());
    // Two separators make three fields. The function takes no widget: the text is recorded outside
    // it during initialisation.
    QVERIFY(glRendererInfo().count(QStringLiteral(" | ")) == 2);
    QVERIFY(glRendererInfo().contains(QStringLiteral("4.5")));
}

void TestCanvasWidget::showsTheDocument_data() {
    QTest::addColumn<float>("zoom");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<int>("maxDiff");
    // The last number is how much difference the comparison lets through; unrotated views must
    // match with none.
    QTest::newRow("centred") << 1.0f << 0.0f << false << 0;
    QTest::newRow("zoom 2 mirrored") << 2.0f << 0.0f << true << 0;
    // Rotated edges sample differently in GL and QPainter; the interior must agree.
    QTest::newRow("rotated 90 mirrored") << 2.0f << 90.0f << true << 320;
    QTest::newRow("rotated 30") << 1.5f << 30.0f << false << 400;
}

void TestCanvasWidget::showsTheDocument() {
    QFETCH(float, zoom);
    QFETCH(float, angle);
    QFETCH(bool, mirrored);
    QFETCH(int, maxDiff);
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    const QImage pixels = quadrants();
    auto doc = makeDocument(pixels);
    w.setDocument(doc);
    // The pan puts the 40 x 30 page in the middle of the 160 x 120 widget: at zoom 2 it is 80 - 40
    // = 40 and 60 - 30 = 30. The closing false says that no widget position was saved, so the pan
    // is used unchanged.
    w.restoreViewState(ViewState{zoom, 80.0 - 20.0 * zoom, 60.0 - 15.0 * zoom, 0.0f, false, true, {}, false});
    // Mirror and angle go through the setters instead of the restored state, so the pan they
    // adjust is part of what is compared.
    w.setMirrored(mirrored);
    w.setRotation(angle);
    const QImage frame = w.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    // Frame and widget must have the same size, or the pixel lookups below would miss.
    QCOMPARE(frame.size(), QSize(160, 120));
    VESK_COMPARE_IMAGES(frame, expectedFrame(w, pixels), 2, maxDiff,
                        QStringLiteral("canvas_") + QTest::currentDataTag());
    // A few pixels by hand: the canvas origin's white pixel is where canvasToView puts it.
    auto pixelUnder = [&](QPointF canvasPoint) {
        // Points are given at pixel centres, such as 0.5, so that rounding down cannot slip to the
        // neighbour when the view is turned or mirrored.
        const QPointF v = w.canvasToView(canvasPoint);
        return frame.pixelColor(int(std::floor(v.x())), int(std::floor(v.y())));
    };
    QCOMPARE(pixelUnder(QPointF(0.5, 0.5)), QColor(Qt::white));
    // x from 20 and y below 15 is the blue quadrant; (35.5, 25.5) lies in the yellow one below it.
    QCOMPARE(pixelUnder(QPointF(30.5, 7.5)), QColor(30, 60, 230));
    QCOMPARE(pixelUnder(QPointF(35.5, 25.5)), QColor(240, 200, 20));
}

void TestCanvasWidget::paintCycleOrder() {
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    QSignalSpy frames(&w, &CanvasWidget::frameRendered);
    // Cleared after setDocument(), which leaves entries of its own, so the list holds this one
    // frame.
    ImagePaneRenderer::trace().clear();
    w.grabFramebuffer();
    QCOMPARE(frames.count(), 1);
    // The exact order of a plain frame: stroke overlay, settings, viewport, the page, then the
    // pruning. The document sits at 0,0 with its own size. Shadow on and border off are the
    // defaults, since init() cleared the settings.
    const QStringList expected = {
        QStringLiteral("resetStrokeOverlay"), QStringLiteral("settings shadow=1 border=0"),
        QStringLiteral("viewport scissor=0"), QStringLiteral("render 0,0 40x30"), QStringLiteral("prune")};
    QCOMPARE(ImagePaneRenderer::trace(), expected);
    // Settings are read every frame.
    AppSettings::instance().setCanvasShadowEnabled(false);
    AppSettings::instance().setCanvasBorderEnabled(true);
    ImagePaneRenderer::trace().clear();
    w.grabFramebuffer();
    QVERIFY(ImagePaneRenderer::trace().contains(QStringLiteral("settings shadow=0 border=1")));

    // While a buffered stroke runs, its buffer and commit settings go to the renderer instead.
    auto painting =
        std::make_shared<Document>(64, 48, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    // A real painting, because a stroke needs a document that can be painted on.
    w.setDocument(canvasDocumentFor(painting));
    w.engine().settings.opacity = 0.5f;
    TabletInput press;
    press.x = 20;
    press.y = 20;
    press.pressure = 1.0f;
    w.handlePointerPress(press);
    // The press alone starts the buffered stroke, and it stays open until the release below, so
    // the next frame falls in the middle of it.
    QVERIFY(painting->buffered);
    ImagePaneRenderer::trace().clear();
    w.grabFramebuffer();
    // The live stroke takes the first place, where an idle frame has resetStrokeOverlay. value(0)
    // gives an empty string for an empty trace, so the comparison fails instead of crashing.
    QCOMPARE(ImagePaneRenderer::trace().value(0), QStringLiteral("liveStroke target=0 opacity=0.5 buffer=1"));
    QVERIFY(!ImagePaneRenderer::trace().contains(QStringLiteral("resetStrokeOverlay")));
    w.handlePointerRelease(press);
    ImagePaneRenderer::trace().clear();
    w.grabFramebuffer();
    // After the release the next frame clears the overlay again.
    QCOMPARE(ImagePaneRenderer::trace().value(0), QStringLiteral("resetStrokeOverlay"));
}

void TestCanvasWidget::seamlessDrawsNineCopies() {
    // Both are switched on so that the shadow=0 border=0 below can only come from the seamless
    // mode.
    AppSettings::instance().setCanvasShadowEnabled(true);
    AppSettings::instance().setCanvasBorderEnabled(true);
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    doc->seamless = true;
    doc->neighbourDimming = 1.5f;
    w.setDocument(doc);
    ImagePaneRenderer::trace().clear();
    w.grabFramebuffer();
    // A reference to the live trace, not a copy: it has to be read before the clear() further
    // down.
    const QStringList& t = ImagePaneRenderer::trace();
    // The page and its eight neighbours, a 3 x 3 grid. The space in the prefix keeps longer names
    // that begin alike out of the count.
    QCOMPARE(countPrefix(t, QStringLiteral("render ")), 9);
    QCOMPARE(countPrefix(t, QStringLiteral("dim 1")), 8); // clamped to 1
    QVERIFY(t.contains(QStringLiteral("settings shadow=0 border=0")));
    QVERIFY(t.indexOf(QStringLiteral("repeat 1")) < t.indexOf(QStringLiteral("repeat 0")));
    // Without dimming no cover is drawn.
    doc->neighbourDimming = 0.0f;
    // The dimming is read from the document at every frame, so no new setDocument() is needed.
    ImagePaneRenderer::trace().clear();
    w.grabFramebuffer();
    // The prefix has no number, so a cover of any strength would count.
    QCOMPARE(countPrefix(ImagePaneRenderer::trace(), QStringLiteral("dim")), 0);
}

void TestCanvasWidget::noDocumentClearsToBlack() {
    CanvasWidget w;
    w.resize(64, 48);
    QVERIFY(waitForGl(w));
    QSignalSpy frames(&w, &CanvasWidget::frameRendered);
    const QImage frame = w.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    // Black, not the workspace colour, which is used only once there is a document.
    QImage black(frame.size(), QImage::Format_ARGB32);
    black.fill(Qt::black);
    VESK_COMPARE_IMAGES(frame, black, 0, 0, QStringLiteral("no_document"));
    // An empty frame still reports frameRendered, though no pane is rendered.
    QCOMPARE(frames.count(), 1);
    QCOMPARE(countPrefix(ImagePaneRenderer::trace(), QStringLiteral("render")), 0);
}

void TestCanvasWidget::loadingPreviewShownOnce() {
    CanvasWidget w;
    w.resize(100, 80);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    QSignalSpy frames(&w, &CanvasWidget::frameRendered);
    QPixmap red(8, 8);
    red.fill(QColor(255, 0, 0));
    // A preview with no width is ignored: the frame renders normally.
    w.loadingPreview = {true, red, QRectF(10, 10, 0, 20), QRectF()};
    w.grabFramebuffer();
    QCOMPARE(frames.count(), 1);
    // A usable rectangle. The empty fourth field is a second target that is not used.
    w.loadingPreview = {true, red, QRectF(10, 10, 30, 20), QRectF()};
    QImage frame = w.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(frames.count(), 1); // the preview frame ends early
    // (20, 20) lies inside the rectangle from (10, 10) to (40, 30).
    QCOMPARE(frame.pixelColor(20, 20), QColor(255, 0, 0));
    // The frame clears the flag itself, so the next one renders the document without help from the
    // caller.
    QVERIFY(!w.loadingPreview.oneShot);
    frame = w.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(frames.count(), 2);
    // The used preview keeps its pixmap and rectangle until this call lets them go.
    w.discardPixmapCache();
    QVERIFY(w.loadingPreview.pixmap.isNull());
    QVERIFY(w.loadingPreview.primary.isNull());
}

void TestCanvasWidget::frameCapDelay_data() {
    QTest::addColumn<int>("cap");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("delay");
    // The period is 1000 / 30 = 33 ms in whole numbers, so 10 ms after a frame 23 ms are left.
    QTest::newRow("30 fps, 10 ms after") << 30 << qint64(10) << 23;
    // Once the period is over the answer is -1, draw now; the moment it ends counts as over.
    QTest::newRow("30 fps, at the period") << 30 << qint64(33) << -1;
    QTest::newRow("no cap") << 0 << qint64(0) << -1;
    QTest::newRow("negative cap") << -5 << qint64(0) << -1;
    // 1000 / 5000 is 0 in whole numbers, so a cap this high works like none.
    QTest::newRow("period under a millisecond") << 5000 << qint64(0) << -1;
    QTest::newRow("1 fps, just drawn") << 1 << qint64(0) << 1000;
}

void TestCanvasWidget::frameCapDelay() {
    QFETCH(int, cap);
    QFETCH(qint64, elapsed);
    QFETCH(int, delay);
    // A static function that is given the elapsed time, so the rule is tested without a widget or
    // a clock.
    QCOMPARE(CanvasWidget::frameCapDelay(cap, elapsed), delay);
}

void TestCanvasWidget::frameCapReschedules() {
    CanvasWidget w;
    w.resize(64, 48);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    QSignalSpy frames(&w, &CanvasWidget::frameRendered);
    // A frame must have been drawn before the cap is set, as the cap measures from the last one.
    QTRY_VERIFY(frames.count() >= 1);
    AppSettings::instance().setFpsCap(4); // 250 ms
    // Forgets the frames so far; the counts below begin at the cap.
    frames.clear();
    w.grabFramebuffer(); // too soon after the last frame: skipped
    QCOMPARE(frames.count(), 0);
    // The skipped frame comes back by itself once the period is over.
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 1, 3000);
    // With the cap off, the next grab draws at once although the rescheduled frame has only just
    // been drawn.
    AppSettings::instance().setFpsCap(0);
    w.grabFramebuffer();
    QCOMPARE(frames.count(), 2);
}

void TestCanvasWidget::teardownReleasesGlBeforeRenderers() {
    auto w = std::make_unique<CanvasWidget>();
    w->resize(64, 48);
    QVERIFY(waitForGl(*w));
    // Drops what initialisation and the first frames left, so the trace holds only the teardown.
    ImagePaneRenderer::trace().clear();
    w.reset();
    // The renderer is released while the widget's context is current, which deleting OpenGL
    // objects needs, and is destroyed only afterwards, already uninitialised. The other way round,
    // the destructor would run with live OpenGL objects.
    const QStringList expected = {QStringLiteral("release initialised=1 current=1"),
                                  QStringLiteral("destroy initialised=0")};
    QCOMPARE(ImagePaneRenderer::trace(), expected);
}

void TestCanvasWidget::teardownWithoutGl() {
    auto w = std::make_unique<CanvasWidget>();
    ImagePaneRenderer::trace().clear();
    w.reset();
    // A widget that was never shown has no context, yet it is released and destroyed in the same
    // two steps, so release has to cope with an uninitialised renderer. Only the start of the
    // first entry is compared, which leaves open whether a context is current.
    QCOMPARE(ImagePaneRenderer::trace().size(), 2);
    QVERIFY(ImagePaneRenderer::trace().at(0).startsWith(QStringLiteral("release initialised=0")));
    QCOMPARE(ImagePaneRenderer::trace().at(1), QStringLiteral("destroy initialised=0"));
}

void TestCanvasWidget::setDocumentCentres() {
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    // Turned and mirrored beforehand, so that the new document has something to reset.
    w.setRotation(40);
    w.setMirrored(true);
    QSignalSpy mirror(&w, &CanvasWidget::mirrorChanged);
    QSignalSpy view(&w, &CanvasWidget::viewChanged);
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    QCOMPARE(w.zoom(), 1.0f);
    QCOMPARE(w.angle(), 0.0f);
    QVERIFY(!w.isMirrored());
    QCOMPARE(mirror.count(), 1);
    // Zoom, pan, angle and mirror all change, but listeners hear of it once.
    QCOMPARE(view.count(), 1);
    // (160 - 40) / 2 = 60 and (120 - 30) / 2 = 45 put the page in the middle.
    QCOMPARE(w.panX(), 60.0);
    QCOMPARE(w.panY(), 45.0);
    QVERIFY(ImagePaneRenderer::trace().contains(QStringLiteral("invalidateAll")));
    // A document whose challenge blocks zooming keeps the view where it is.
    auto locked = makeDocument(quadrants());
    // Set before the document is handed over; the widget still shows the first one, so the wheel
    // below can zoom.
    locked->limits.blockZoom = true;
    QWheelEvent e(QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    // Brings the zoom away from 1; otherwise a kept view and a reset one would look the same.
    QApplication::sendEvent(&w, &e);
    const float zoomBefore = w.zoom();
    w.setDocument(locked);
    QCOMPARE(w.zoom(), zoomBefore);
}

void TestCanvasWidget::rotationKeepsCentreAndCounts() {
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    const QPointF centre(80, 60);
    TabletInput c;
    c.x = 80;
    c.y = 60;
    // The canvas point under the widget's centre, which has to be there again after the turn.
    const TabletInput before = w.viewToCanvas(c);
    QSignalSpy view(&w, &CanvasWidget::viewChanged);
    w.setRotation(725);
    // Whole turns are taken off, 725 - 720 = 5, but a negative angle stays negative: -30 below is
    // not turned into 330.
    QCOMPARE(w.angle(), 5.0f);
    QCOMPARE(view.count(), 1);
    const QPointF after = w.canvasToView(QPointF(before.x, before.y));
    QVERIFY(std::fabs(after.x() - centre.x()) < 1e-3 && std::fabs(after.y() - centre.y()) < 1e-3);
    // The lifetime total belongs to the whole process and other tests add to it, so only the
    // difference counts. It is read after the first turn of 5 degrees.
    const double lifetimeBefore = StatsStore::instance().aggregate.canvasSpinDegrees;
    w.setRotation(-30); // 5 to 330: across the seam, nothing
    QCOMPARE(w.angle(), -30.0f);
    w.setRotation(-60); // a counter-clockwise turn counts as much as a clockwise one
    w.setRotation(-40);
    // 5 for the first turn, 0 across the seam, then 30 and 20: 55 for the document. The lifetime
    // difference lacks the first 5, hence 50.
    QCOMPARE(doc->stats.canvasSpinDegrees, 55.0);
    QCOMPARE(StatsStore::instance().aggregate.canvasSpinDegrees - lifetimeBefore, 50.0);
}

void TestCanvasWidget::mirrorTwiceReturnsPanAndObeysLimits() {
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    // At an angle, mirroring has to move both pans to keep the centre, so the way back tests more
    // than a sign change.
    w.setRotation(20);
    const double panX = w.panX();
    const double panY = w.panY();
    QSignalSpy mirror(&w, &CanvasWidget::mirrorChanged);
    // A process-wide total again, compared by difference.
    const uint64_t flipsBefore = StatsStore::instance().aggregate.viewFlips;
    w.setMirrored(true);
    w.setMirrored(true); // unchanged: nothing
    w.setMirrored(false);
    QCOMPARE(mirror.count(), 2);
    QVERIFY(std::fabs(w.panX() - panX) < 1e-3);
    QVERIFY(std::fabs(w.panY() - panY) < 1e-3);
    // Only real changes count: the repeated setMirrored(true) adds no flip.
    QCOMPARE(doc->stats.viewFlips, uint64_t(2));
    QCOMPARE(StatsStore::instance().aggregate.viewFlips - flipsBefore, uint64_t(2));
    doc->limits.blockFlipView = true;
    w.setMirrored(true);
    QVERIFY(!w.isMirrored());
    // Lifted again, so that the refusal below is due to the time limit alone.
    doc->limits.blockFlipView = false;
    doc->limits.limitTime = true;
    doc->limits.timeLimitSeconds = 1;
    doc->limits.timerStartMs = 1; // started long ago on the steady clock
    w.setMirrored(true);
    QVERIFY(!w.isMirrored());
    // Refused flips emit nothing: the count is still that of the two real ones.
    QCOMPARE(mirror.count(), 2);
}

void TestCanvasWidget::wheelZoomsAboutThePointer() {
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    // Bring the zoom to 0.5 first with Ctrl notches at a known speed, then one plain notch.
    AppSettings::instance().settings.setValue(QStringLiteral("input/zoomWheelSpeedPct"), 100);
    w.restoreViewState(ViewState{0.5f, 30.0, 20.0, 0.0f, false, true, {}, false});
    TabletInput p;
    p.x = 100;
    p.y = 100;
    // With pan (30, 20) and zoom 0.5 this is canvas point (140, 160), well outside the 40 x 30
    // page, so zooming about the pointer works there too.
    const TabletInput under = w.viewToCanvas(p);
    QSignalSpy view(&w, &CanvasWidget::viewChanged);
    // An angle delta of 120 is one notch of a usual wheel.
    QWheelEvent e(QPointF(100, 100), w.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
    // 1.1 to the power of 120 / 100 is about 1.121, so 0.5 becomes about 0.561.
    QVERIFY(qFuzzyCompare(w.zoom(), float(0.5 * std::pow(1.1, 1.2))));
    QCOMPARE(view.count(), 1);
    const TabletInput now = w.viewToCanvas(p);
    // The pan was adjusted with the zoom so that the point under the pointer stays there, and both
    // changes came as one signal.
    QVERIFY(std::fabs(now.x - under.x) < 1e-3 && std::fabs(now.y - under.y) < 1e-3);
    // Speeds out of range are clamped when read: 1000 acts as 400.
    AppSettings::instance().settings.setValue(QStringLiteral("input/zoomWheelSpeedPct"), 1000);
    const float z = w.zoom();
    QWheelEvent ctrl(QPointF(100, 100), w.mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                     Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &ctrl);
    // A Ctrl notch multiplies by 1.25 to the power of speed / 100: held to 400, that is 1.25 to
    // the 4th, about 2.44.
    QVERIFY(qFuzzyCompare(w.zoom(), float(z * std::pow(1.25, 4.0))));
}

void TestCanvasWidget::wheelRespectsBlockZoom() {
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    doc->limits.blockZoom = true;
    w.setDocument(doc);
    QWheelEvent e(QPointF(10, 10), w.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &e);
    // A blocked wheel event is still accepted, so it does not go on to a parent widget.
    QVERIFY(e.isAccepted());
    QCOMPARE(w.zoom(), 1.0f);
    w.zoomToActualSize();
    QCOMPARE(w.zoom(), 1.0f);
}

void TestCanvasWidget::zoomToFitAndActualSize() {
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    w.setRotation(15);
    w.zoomToFit();
    // Both sides allow a factor of 4; the 0.98 leaves a small margin, giving 3.92. The page's
    // unturned size is used although the view is at 15 degrees.
    QVERIFY(qFuzzyCompare(w.zoom(), 0.98f * 4.0f)); // min(160 / 40, 120 / 30)
    QCOMPARE(w.angle(), 15.0f);                     // fitting keeps the angle
    w.zoomToActualSize();
    QCOMPARE(w.zoom(), 1.0f);
}

void TestCanvasWidget::resizeKeepsCanvasOnWindow() {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* dock = new QWidget;
    dock->setFixedWidth(50);
    auto* w = new CanvasWidget;
    // The layout gives both widgets to the window, which deletes them at the end of the test, in
    // time for the check in cleanup().
    layout->addWidget(dock);
    layout->addWidget(w, 1);
    window.resize(260, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(w->isGlInitialised());
    auto doc = makeDocument(quadrants());
    w->setDocument(doc);
    const QImage pixels = ImagePaneRenderer::images()[doc.get()];
    // Adds the widget's place in the window, so the position can be compared before and after the
    // widget itself moves.
    auto windowPos = [&](QPointF canvasPoint) { return w->canvasToView(canvasPoint) + QPointF(w->pos()); };
    const QPointF anchor = windowPos(QPointF(10, 10));
    const double panX = w->panX();

    // A dock on the left widens by 100 px: the canvas stays put on the window.
    dock->setFixedWidth(150);
    // The layout acts on the new width only when events run, hence the waiting comparison.
    QTRY_COMPARE(w->pos().x(), 150);
    // The widget's left edge moved 100 px to the right, so the pan falls by 100 to keep the page
    // where it was in the window.
    QVERIFY(std::fabs(w->panX() - (panX - 100)) < 1e-6);
    QCOMPARE(windowPos(QPointF(10, 10)), anchor);
    VESK_COMPARE_IMAGES(w->grabFramebuffer().convertToFormat(QImage::Format_ARGB32),
                        expectedFrame(*w, pixels), 2, 0, QStringLiteral("after_dock_resize"));

    // Growing the window to the right keeps the top-left corner: neither pan changes.
    const double panX2 = w->panX();
    const double panY2 = w->panY();
    window.resize(320, 150);
    // 320 - 150 for the dock leaves 170. The widget's top-left corner has not moved, so the pan
    // has nothing to make up for.
    QTRY_COMPARE(w->width(), 170);
    QCOMPARE(w->panX(), panX2);
    QCOMPARE(w->panY(), panY2);
    QCOMPARE(windowPos(QPointF(10, 10)), anchor);
}

void TestCanvasWidget::restoreViewStateFollowsWidgetMove() {
    CanvasWidget w;
    w.resize(160, 120);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(quadrants());
    w.setDocument(doc);
    // Zoom, pan, angle, mirrored, valid, then the widget's position when the view was saved and
    // whether that position counts.
    ViewState s{2.0f, 10.0, 20.0, 33.0f, true, true, QPoint(40, 0), true};
    QSignalSpy mirror(&w, &CanvasWidget::mirrorChanged);
    w.restoreViewState(s);
    // The widget is its own window here (position 0, 0): the pan moves by the saved offset.
    QCOMPARE(w.panX(), 50.0);
    // The saved position differs only in x, so y comes back as it was: 10 + 40 = 50 across, 20
    // down.
    QCOMPARE(w.panY(), 20.0);
    QCOMPARE(w.angle(), 33.0f);
    QVERIFY(w.isMirrored());
    QCOMPARE(mirror.count(), 1);
    // A captured state carries the widget's current position, so it can be restored after the
    // widget has moved.
    const ViewState captured = w.viewState();
    QVERIFY(captured.valid && captured.hasWidgetPosition);
    QCOMPARE(captured.panX, 50.0);
    s.valid = false;
    w.restoreViewState(s);
    QCOMPARE(w.panX(), 50.0);
}

void TestCanvasWidget::visibleCanvasRect_data() {
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<QRectF>("expected");
    // The view's edges in canvas pixels: -100 / 2 = -50 and -50 / 2 = -25, with 800 / 2 by 600 / 2
    // visible.
    QTest::newRow("plain") << 0.0f << false << QRectF(-50, -25, 400, 300);
    // Mirrored about the canvas centre (x = 20 for the 40 px page): -50..350 becomes -310..90.
    QTest::newRow("mirrored") << 0.0f << true << QRectF(-310, -25, 400, 300);
    // The angle leaves the result as it is: the rectangle describes the unturned view, not the
    // bounds of the turned one.
    QTest::newRow("rotation ignored") << 30.0f << false << QRectF(-50, -25, 400, 300);
}

void TestCanvasWidget::visibleCanvasRect() {
    QFETCH(float, angle);
    QFETCH(bool, mirrored);
    QFETCH(QRectF, expected);
    CanvasWidget w;
    // Without a document there is nothing to map, and the result is an empty rectangle.
    QCOMPARE(w.visibleCanvasRect(), QRectF());
    w.resize(800, 600);
    QVERIFY(waitForGl(w));
    w.setDocument(makeDocument(quadrants()));
    ViewState state;
    state.valid = true;
    state.zoom = 2.0f;
    state.panX = 100;
    state.panY = 50;
    state.angle = angle;
    state.mirrored = mirrored;
    // Comes after setDocument(), which would centre the page and undo this view.
    w.restoreViewState(state);
    QCOMPARE(w.visibleCanvasRect(), expected);
}

QTEST_MAIN(TestCanvasWidget)
#include "test_canvas_widget.moc"
