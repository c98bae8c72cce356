// The canvas widget drawing a real layer stack through its default GPU pane renderer,
// under a real OpenGL 4.5 context (Xvfb), against the CPU flattener.

#include <QApplication>
#include <QHBoxLayout>
#include <QOpenGLContext>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/stroke_road_override.h"
#include "support/test_settings.h"

using namespace vesk;

namespace {

constexpr int kW = 72; // two and a bit tiles across: edge tiles are partial
constexpr int kH = 56;
constexpr int kTile = 32;
const QColor kWorkspace(40, 60, 80);

uint32_t rgba(int r, int g, int b, int a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// Four Normal layers: an opaque base with a marked origin pixel, a half-opacity layer of
// translucent pixels, a masked layer (its mask a ramp with a hole where no mask tile
// exists) and a pass-through group holding a layer at 40 %.
std::shared_ptr<LayerStack> makeStack() {
    auto stack = std::make_shared<LayerStack>(kW, kH, kTile, uint8_t(0));
    LayerPtr base = stack->addLayer("base");
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            base->pixels->setPixel(x, y, Colour::fromRgba8(rgba(x * 3, y * 4, 90 + (x ^ y) % 100, 255)));
    base->pixels->setPixel(0, 0, Colour::fromRgba8(rgba(255, 255, 255, 255)));
    LayerPtr half = stack->addLayer("half");
    half->opacity = 0.5f;
    for (int y = 0; y < kH; y += 2)
        for (int x = 0; x < kW; ++x)
            half->pixels->setPixel(x, y, Colour::fromRgba8(rgba(230, 40, (x * 7) % 256, (x * 11 + y) % 256)));
    LayerPtr masked = stack->addLayer("masked");
    masked->opacity = 0.8f;
    for (int y = 10; y < 46; ++y)
        for (int x = 8; x < 64; ++x)
            masked->pixels->setPixel(x, y, Colour::fromRgba8(rgba(20, 200, 120, 200)));
    masked->ensureMask();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!(x >= kTile && x < 2 * kTile && y < kTile)) {
                const float g = float((x * 9 + y * 2) % 256) / 255.0f;
                masked->mask->setPixel(x, y, Colour{g, g, g, 1.0f});
            }
    LayerPtr inner = stack->addLayer("inner");
    inner->opacity = 0.4f;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW / 2; ++x)
            inner->pixels->setPixel(x, y, Colour::fromRgba8(rgba(250, 250, 20, 255)));
    stack->groupLayers(3, 1, "group");
    return stack;
}

std::shared_ptr<CanvasDocument> makeDocument() {
    auto doc = std::make_shared<CanvasDocument>();
    doc->layers = makeStack();
    doc->width = kW;
    doc->height = kH;
    return doc;
}

// The CPU flattener's picture of the document over its paper.
QImage flattened(const CanvasDocument& doc) {
    const PixelBytes bytes = groupflat::flattenRegion(*doc.layers, kW, kH, -1, doc.paper, 1);
    QImage image(kW, kH, QImage::Format_RGBA8888);
    for (int y = 0; y < kH; ++y)
        std::memcpy(image.scanLine(y), bytes.data() + size_t(y) * kW * 4, size_t(kW) * 4);
    return image;
}

// The luma greyscale proof of an opaque image.
QImage lumaProof(const QImage& image) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            const double g = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            const int v = std::clamp(int(std::lround(g)), 0, 255);
            out.setPixel(x, y, qRgba(v, v, v, qAlpha(p)));
        }
    }
    return out;
}

// The workspace colour with the canvas picture drawn through the widget's own QPainter
// transform, nearest sampled.
QImage expectedFrame(const CanvasWidget& w, const QImage& canvas) {
    QImage out(w.width(), w.height(), QImage::Format_ARGB32);
    out.fill(kWorkspace);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setTransform(w.viewTransform());
    p.drawImage(QPointF(0, 0), canvas);
    return out;
}

// The canvas centred in the 176 x 136 widget at zoom, its origin on whole widget pixels so
// that canvas pixels fall on device pixels.
void centreAtZoom(CanvasWidget& w, float zoom) {
    w.restoreViewState(ViewState{zoom,
                                 std::floor(88.0 - kW * 0.5 * zoom),
                                 std::floor(68.0 - kH * 0.5 * zoom),
                                 0.0f,
                                 false,
                                 true,
                                 {},
                                 false});
}

QImage grab(CanvasWidget& w) {
    return w.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
}

// The direct road draws into the 8-bit framebuffer a layer at a time, rounding after each
// layer, while the flattener rounds its straight bytes: the two drift up to 3/255 apart,
// in a few pixels only.
#define COMPARE_WITH_DRIFT(actual, expected, name)                                                           \
    do {                                                                                                     \
        const QImage a_ = (actual);                                                                          \
        const QImage e_ = (expected);                                                                        \
        VESK_COMPARE_IMAGES(a_, e_, 3, 0, (name));                                                           \
        VESK_COMPARE_IMAGES(a_, e_, 2, kW* kH / 50, QString(name) + QStringLiteral("_few"));                 \
    } while (false)

// A pane renderer that is not the GPU one, to check what adopting from it does.
class OtherRenderer : public PaneRenderer {
public:
    void initialise() override {}
    void releaseGlResources() override {}
    bool isInitialised() const override { return false; }
    void setFrameSettings(const FrameSettings&) override {}
    void setPaneViewport(int, int, bool, const QRect&) override {}
    void render(const CanvasDocument&, const QMatrix4x4&, int, int, const Rect&, CanvasShape, const Colour&,
                unsigned) override {}
};

} // namespace

class TestCanvasGpu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void defaultRendererIsTheGpuOne();
    void tileBudgetFollowsTheSetting();
    void dabPassIsBuiltAtStartOnlyWhereStrokesMayTakeIt_data();
    void dabPassIsBuiltAtStartOnlyWhereStrokesMayTakeIt();
    void furtherPaneAdoptsTheFirstPanesSettings();
    void showsTheLayerStack_data();
    void showsTheLayerStack();
    void seamlessNeighboursAreDimmed();
    void keepsTheFrameUnderTheActiveLayer();
    void documentWithoutLayersShowsItsPaper();
    void resizeKeepsTheCanvasOnTheWindow();
    void newDocumentDropsTheCachedTiles();
    void newWindowKeepsTheContext();
    void loadingPreviewOverTheWorkspace();

private:
    bool waitForGl(CanvasWidget& w);
    GpuPaneRenderer* gpuOf(CanvasWidget& w) { return dynamic_cast<GpuPaneRenderer*>(w.renderer()); }
    std::unique_ptr<test::ScopedSettingsStore> store_;
    test::GlTestContext probe_;
};

void TestCanvasGpu::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    QString why;
    if (!probe_.create(&why)) {
        // Under a display the machine has a 4.5 context; only a run by hand without one skips.
        const QString message = QStringLiteral("no OpenGL 4.5 core context: ") + why;
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL(qPrintable(message));
        QSKIP(qPrintable(message));
    }
    probe_.doneCurrent();
}

void TestCanvasGpu::init() {
    AppSettings& s = AppSettings::instance();
    s.settings.clear();
    // A plain workspace without the inner shadow or the canvas frame, so that the whole
    // frame can be drawn on the CPU.
    s.setWorkspaceBackground(1);
    s.setWorkspaceBackgroundColour(kWorkspace);
    s.setCanvasShadowEnabled(false);
    s.setCanvasBorderEnabled(false);
    s.setFpsCap(0);
}

bool TestCanvasGpu::waitForGl(CanvasWidget& w) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    return QTest::qWaitFor([&] { return w.isGlInitialised(); }, 5000);
}

void TestCanvasGpu::defaultRendererIsTheGpuOne() {
    AppSettings& s = AppSettings::instance();
    s.setGpuTileCacheMB(300);
    s.setBrushDabBatching(false);
    {
        CanvasWidget w;
        GpuPaneRenderer* gpu = gpuOf(w);
        QVERIFY(gpu);
        QVERIFY(!gpu->isInitialised()); // nothing of GL before initializeGL
        QCOMPARE(gpu->gpu().tileCache().budget(), 300ull * 1048576ull);
        QVERIFY(!gpu->gpu().dabBatching());
        QCOMPARE(gpu->proxyBudgetBytes(), int64_t(CanvasRenderer::proxyBudgetBytes(startupFacts().vramMB)));
        QCOMPARE(gpu->proxyBytes(), int64_t(0));
    }
    // A factory of its own replaces the GPU renderer; an empty one brings it back.
    CanvasWidget::setRendererFactory([] { return std::make_unique<OtherRenderer>(); });
    {
        CanvasWidget w;
        QVERIFY(!gpuOf(w));
        QVERIFY(dynamic_cast<OtherRenderer*>(w.renderer()));
    }
    CanvasWidget::setRendererFactory(nullptr);
    CanvasWidget w;
    QVERIFY(gpuOf(w));
}

// Where the stroke road may choose the GPU the dab pass is compiled with the renderer, so the
// first pen-down does not wait for it; elsewhere the first ask compiles it, from outside a
// paint as well.
void TestCanvasGpu::dabPassIsBuiltAtStartOnlyWhereStrokesMayTakeIt_data() {
    QTest::addColumn<QByteArray>("road");
    QTest::addColumn<bool>("builtAtStart");
    QTest::newRow("GPU road") << QByteArray("1") << true;
    QTest::newRow("CPU road") << QByteArray("0") << false;
}
void TestCanvasGpu::dabPassIsBuiltAtStartOnlyWhereStrokesMayTakeIt() {
    QFETCH(QByteArray, road);
    QFETCH(bool, builtAtStart);
    test::ScopedStrokeRoad override(road.constData());
    CanvasWidget w;
    w.resize(200, 150);
    QVERIFY(waitForGl(w));
    GpuPaneRenderer* gpu = gpuOf(w);
    QVERIFY(gpu);
    QCOMPARE(gpu->gpu().programBuilt(RendererProgram::Brush), builtAtStart);
    QVERIFY(!gpu->gpu().programBuilt(RendererProgram::AdjustInvert));
    QVERIFY(gpu->gpuBrushAvailable());
    QVERIFY(gpu->gpu().programBuilt(RendererProgram::Brush));
}

// The GPU tile cache's budget follows "performance/gpuTileCacheMB" while the window is open.
void TestCanvasGpu::tileBudgetFollowsTheSetting() {
    CanvasWidget w;
    GpuPaneRenderer* gpu = gpuOf(w);
    QVERIFY(gpu);
    AppSettings::instance().setGpuTileCacheMB(512);
    QCOMPARE(gpu->gpu().tileCache().budget(), uint64_t(512) << 20);
    AppSettings::instance().setGpuTileCacheMB(300);
    QCOMPARE(gpu->gpu().tileCache().budget(), uint64_t(300) << 20);
    AppSettings::instance().setBrushDabBatching(false);
    QVERIFY(!gpu->gpu().dabBatching());
    AppSettings::instance().setBrushDabBatching(true);
}

void TestCanvasGpu::furtherPaneAdoptsTheFirstPanesSettings() {
    QCOMPARE(GpuPaneRenderer::tileCacheBudgetBytes(100), 256ull * 1048576ull);
    QCOMPARE(GpuPaneRenderer::tileCacheBudgetBytes(4096), 4096ull * 1048576ull);

    GpuPaneRenderer first;
    first.gpu().setTileCacheBudget(128ull * 1048576ull);
    first.gpu().setDabBatching(false);
    GpuPaneRenderer second;
    second.adoptPaneSettingsFrom(first);
    QCOMPARE(second.gpu().tileCache().budget(), 256ull * 1048576ull); // raised to 256 MiB
    QVERIFY(!second.gpu().dabBatching());
    first.gpu().setTileCacheBudget(1024ull * 1048576ull);
    second.adoptPaneSettingsFrom(first);
    QCOMPARE(second.gpu().tileCache().budget(), 1024ull * 1048576ull);
    // From a renderer of another kind nothing is taken.
    OtherRenderer other;
    second.gpu().setDabBatching(true);
    second.adoptPaneSettingsFrom(other);
    QCOMPARE(second.gpu().tileCache().budget(), 1024ull * 1048576ull);
    QVERIFY(second.gpu().dabBatching());
}

void TestCanvasGpu::showsTheLayerStack_data() {
    QTest::addColumn<float>("zoom");
    QTest::addColumn<float>("angle");
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<int>("filterMode");
    QTest::addColumn<bool>("greyscale");
    QTest::addColumn<int>("round");
    QTest::newRow("actual size, smooth") << 1.0f << 0.0f << false << 1 << false << int(FrameRoad::Direct);
    QTest::newRow("zoom 2 mirrored, nearest") << 2.0f << 0.0f << true << 0 << false << int(FrameRoad::Direct);
    QTest::newRow("rotated 90, nearest") << 1.0f << 90.0f << false << 0 << false << int(FrameRoad::Direct);
    // The greyscale proof takes the composite road, which presents into the widget's
    // framebuffer.
    QTest::newRow("greyscale proof") << 1.0f << 0.0f << false << 1 << true << int(FrameRoad::Composite);
}

void TestCanvasGpu::showsTheLayerStack() {
    QFETCH(float, zoom);
    QFETCH(float, angle);
    QFETCH(bool, mirrored);
    QFETCH(int, filterMode);
    QFETCH(bool, greyscale);
    QFETCH(int, round);
    AppSettings::instance().setCanvasFilterMode(filterMode);
    AppSettings::instance().setGreyscaleProofMode(2); // luma
    CanvasWidget w;
    w.resize(176, 136);
    QVERIFY(waitForGl(w));
    GpuPaneRenderer* gpu = gpuOf(w);
    QVERIFY(gpu && gpu->isInitialised());
    gpu->gpu().workspace().greyscaleProof = greyscale;
    auto doc = makeDocument();
    w.setDocument(doc);
    centreAtZoom(w, zoom);
    w.setMirrored(mirrored);
    w.setRotation(angle);

    const QImage frame = grab(w);
    QCOMPARE(frame.size(), QSize(176, 136));
    QCOMPARE(int(gpu->gpu().lastFrameRoad()), round);
    QCOMPARE(gpu->gpu().filterMode(), filterMode);
    QCOMPARE(gpu->gpu().workspace().greyscaleProofMode, 2);
    QVERIFY(!gpu->needsAnotherFrame());
    const QImage canvas = greyscale ? lumaProof(flattened(*doc)) : flattened(*doc);
    COMPARE_WITH_DRIFT(frame, expectedFrame(w, canvas), QStringLiteral("gpu_") + QTest::currentDataTag());
    // The base layer's white origin pixel is where canvasToView puts canvas (0, 0).
    const QPointF origin = w.canvasToView(QPointF(0.5, 0.5));
    QCOMPARE(frame.pixelColor(int(std::floor(origin.x())), int(std::floor(origin.y()))).red(),
             canvas.pixelColor(0, 0).red());
}

void TestCanvasGpu::keepsTheFrameUnderTheActiveLayer() {
    // The widget tells the renderer which layer is active: the frame under it is kept and
    // copied in while it holds, and drawn anew when a layer under it changes.
    AppSettings::instance().setCanvasFilterMode(1);
    CanvasWidget w;
    w.resize(176, 136);
    QVERIFY(waitForGl(w));
    GpuPaneRenderer* gpu = gpuOf(w);
    QVERIFY(gpu && gpu->isInitialised());
    // A clock that never moves: a loaded machine's slow proxy build is not put off to the
    // next frame, which would then walk it in place of taking the kept image.
    gpu->gpu().setProxyClock([] { return int64_t(1000); });
    auto doc = makeDocument();
    doc->layers->activeIndex = 2; // the masked layer, over the base and the half layer
    w.setDocument(doc);
    const float zoom = 0.5f; // zoomed out, smooth: the layers are drawn from their proxies
    centreAtZoom(w, zoom);
    grab(w);
    const QImage kept = grab(w);
    QCOMPARE(gpu->gpu().lastFrameUnderlay(), UnderlayUse::Reused);
    doc->layers->layerAt(1)->pixels->setPixel(40, 30, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    const QImage changed = grab(w);
    QCOMPARE(gpu->gpu().lastFrameUnderlay(), UnderlayUse::Built);
    gpu->gpu().setUnderlayCache(false);
    const QImage drawn = grab(w);
    QCOMPARE(gpu->gpu().lastFrameUnderlay(), UnderlayUse::None);
    QVERIFY(kept != drawn); // the changed pixel shows
    QCOMPARE(changed, drawn);
}

void TestCanvasGpu::seamlessNeighboursAreDimmed() {
    CanvasWidget w;
    w.resize(176, 136);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument();
    doc->seamless = true;
    doc->neighbourDimming = 0.5f;
    w.setDocument(doc);
    const int panX = 52;
    const int panY = 40;
    w.restoreViewState(ViewState{1.0f, double(panX), double(panY), 0.0f, false, true, {}, false});
    const QImage frame = grab(w);

    // The canvas and its eight neighbours tile the workspace; the neighbours at half light.
    const QImage canvas = flattened(*doc);
    QImage expected(w.width(), w.height(), QImage::Format_ARGB32);
    expected.fill(kWorkspace);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const int cx = x - panX;
            const int cy = y - panY;
            if (cx < -kW || cx >= 2 * kW || cy < -kH || cy >= 2 * kH)
                continue;
            const QRgb p = canvas.pixel((cx + kW) % kW, (cy + kH) % kH);
            const bool neighbour = cx < 0 || cx >= kW || cy < 0 || cy >= kH;
            auto dim = [&](int c) { return neighbour ? int(std::lround(c * 0.5)) : c; };
            expected.setPixel(x, y, qRgba(dim(qRed(p)), dim(qGreen(p)), dim(qBlue(p)), 255));
        }
    }
    COMPARE_WITH_DRIFT(frame, expected, QStringLiteral("gpu_seamless"));
}

void TestCanvasGpu::documentWithoutLayersShowsItsPaper() {
    CanvasWidget w;
    w.resize(96, 80);
    QVERIFY(waitForGl(w));
    auto doc = std::make_shared<CanvasDocument>();
    doc->width = 40;
    doc->height = 30;
    doc->paper = Colour{0.8f, 0.2f, 0.4f, 1.0f};
    w.setDocument(doc);
    const QImage frame = grab(w);
    QImage paper(40, 30, QImage::Format_ARGB32);
    paper.fill(QColor(204, 51, 102));
    VESK_COMPARE_IMAGES(frame, expectedFrame(w, paper), 1, 0, QStringLiteral("gpu_paper_only"));
}

void TestCanvasGpu::resizeKeepsTheCanvasOnTheWindow() {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* dock = new QWidget;
    dock->setFixedWidth(40);
    auto* w = new CanvasWidget;
    layout->addWidget(dock);
    layout->addWidget(w, 1);
    window.resize(240, 130);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(w->isGlInitialised());
    auto doc = makeDocument();
    w->setDocument(doc);
    const QImage canvas = flattened(*doc);
    auto windowPos = [&](QPointF canvasPoint) { return w->canvasToView(canvasPoint) + QPointF(w->pos()); };
    const QPointF anchor = windowPos(QPointF(10, 10));
    COMPARE_WITH_DRIFT(grab(*w), expectedFrame(*w, canvas), QStringLiteral("gpu_before_resize"));

    // The dock widens by 60 px: the canvas keeps its place on the window.
    dock->setFixedWidth(100);
    QTRY_COMPARE(w->pos().x(), 100);
    QCOMPARE(windowPos(QPointF(10, 10)), anchor);
    COMPARE_WITH_DRIFT(grab(*w), expectedFrame(*w, canvas), QStringLiteral("gpu_after_dock_resize"));

    // The window grows to the right and down: the top-left corner stays, and so does the pan.
    const double panX = w->panX();
    const double panY = w->panY();
    window.resize(300, 170);
    QTRY_COMPARE(w->width(), 200);
    QTRY_COMPARE(w->height(), 170);
    QCOMPARE(w->panX(), panX);
    QCOMPARE(w->panY(), panY);
    QCOMPARE(windowPos(QPointF(10, 10)), anchor);
    const QImage frame = grab(*w);
    QCOMPARE(frame.size(), QSize(200, 170));
    COMPARE_WITH_DRIFT(frame, expectedFrame(*w, canvas), QStringLiteral("gpu_after_window_resize"));
}

void TestCanvasGpu::newDocumentDropsTheCachedTiles() {
    CanvasWidget w;
    w.resize(120, 96);
    QVERIFY(waitForGl(w));
    auto first = makeDocument();
    w.setDocument(first);
    grab(w);
    GpuPaneRenderer* gpu = gpuOf(w);
    QVERIFY(gpu->gpu().tileCache().bytesHeld() > 0);
    // Another document of the same size: its tiles share the first one's cache keys, so
    // the cache must not survive the switch.
    auto second = makeDocument();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            second->layers->layerAt(0)->pixels->setPixel(x, y, Colour::fromRgba8(rgba(10, 220, 30, 255)));
    w.setDocument(second);
    QCOMPARE(gpu->gpu().tileCache().bytesHeld(), uint64_t(0));
    COMPARE_WITH_DRIFT(grab(w), expectedFrame(w, flattened(*second)), QStringLiteral("gpu_second_document"));
}

// The loading preview's frame is the workspace alone under the thumbnail: the background
// pass must cover the whole viewport, its inner shadow darkening both side edges alike.
void TestCanvasGpu::loadingPreviewOverTheWorkspace() {
    AppSettings::instance().setCanvasShadowEnabled(true); // the workspace inner shadow
    CanvasWidget w;
    w.resize(120, 90);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument();
    w.setDocument(doc);
    QPixmap red(8, 8);
    red.fill(QColor(255, 0, 0));
    w.loadingPreview = {true, red, QRectF(40, 30, 40, 30), QRectF()};
    const QImage frame = grab(w);
    QCOMPARE(frame.pixelColor(60, 45), QColor(255, 0, 0));
    QCOMPARE(frame.pixelColor(20, 45), kWorkspace); // beyond the shadow's 20 px reach
    const QColor left = frame.pixelColor(0, 45);
    const QColor right = frame.pixelColor(119, 45);
    const QColor top = frame.pixelColor(20, 0);
    const QColor bottom = frame.pixelColor(20, 89);
    QVERIFY2(left.blue() < kWorkspace.blue() - 8, qPrintable(left.name()));
    for (const QColor& edge : {right, top, bottom})
        QVERIFY2(std::abs(edge.blue() - left.blue()) <= 1, qPrintable(edge.name() + " " + left.name()));
}

// The canvas draws with a context of its own, not its window's: a move to another window keeps
// the context, the renderer and its caches, and the frames stay right.
void TestCanvasGpu::newWindowKeepsTheContext() {
    auto first = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(first.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* w = new CanvasWidget;
    layout->addWidget(w);
    first->resize(160, 120);
    first->show();
    QVERIFY(QTest::qWaitForWindowExposed(first.get()));
    QTRY_VERIFY(w->isGlInitialised());
    auto doc = makeDocument();
    w->setDocument(doc);
    const QImage canvas = flattened(*doc);
    COMPARE_WITH_DRIFT(grab(*w), expectedFrame(*w, canvas), QStringLiteral("gpu_first_window"));
    QOpenGLContext* const context = w->context();
    QSignalSpy contextGone(context, &QOpenGLContext::aboutToBeDestroyed);

    QWidget second;
    auto* layout2 = new QHBoxLayout(&second);
    layout2->setContentsMargins(0, 0, 0, 0);
    layout2->addWidget(w);
    second.resize(160, 120);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    first.reset();
    QTest::qWait(50);
    QCOMPARE(contextGone.count(), 0);
    QCOMPARE(w->context(), context);
    QVERIFY(w->isGlInitialised());
    QVERIFY(gpuOf(*w)->isInitialised());
    COMPARE_WITH_DRIFT(grab(*w), expectedFrame(*w, canvas), QStringLiteral("gpu_second_window"));
}

QTEST_MAIN(TestCanvasGpu)
#include "test_canvas_gpu.moc"
