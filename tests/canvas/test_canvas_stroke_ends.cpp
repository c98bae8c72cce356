// Where a stroke ends and whether it starts: the last dab lies under the release point for any
// smoothing and any run of moves, and a press on a layer that cannot take paint says why and
// leaves no history step (Xvfb).

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "brush/tablet_input.h"
#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "pen_test_support.h"
#include "settings/app_settings.h"
#include "support/stroke_road_override.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;

namespace {

TabletInput at(float x, float y, float pressure = 1.0f) {
    TabletInput s;
    s.x = x;
    s.y = y;
    s.pressure = pressure;
    return s;
}

enum class Kind { Type, Adjustment, Fill };

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestCanvasStrokeEnds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lastDabReachesTheRelease_data();
    void lastDabReachesTheRelease();
    void flickWithTheMouseEndsUnderThePointer();
    void firstStrokeBuildsNoProgram();
    void layersThatTakeNoPaintRefuse_data();
    void layersThatTakeNoPaintRefuse();

private:
    std::unique_ptr<CanvasWidget> makeCanvas();
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::shared_ptr<CanvasDocument> doc_;
};

void TestCanvasStrokeEnds::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
}

void TestCanvasStrokeEnds::init() {
    AppSettings::instance().settings.clear();
}

void TestCanvasStrokeEnds::cleanup() {
    doc_.reset();
}

std::unique_ptr<CanvasWidget> TestCanvasStrokeEnds::makeCanvas() {
    auto w = std::make_unique<CanvasWidget>();
    w->resize(420, 160);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    doc_ = test::makePaintDocument(400, 100);
    w->setDocument(doc_);
    // A spacing of a tenth of the 20-pixel tip: one spacing is 2 canvas pixels.
    w->engine().settings.size = 20.0f;
    w->engine().settings.spacing = 0.1f;
    return w;
}

// Press at x 20, `moves` equal moves to x 380 (the last `ahead` pixels short of the release,
// as when the system merged the final moves into the release), release at x 380.
void TestCanvasStrokeEnds::lastDabReachesTheRelease_data() {
    QTest::addColumn<float>("smoothing");
    QTest::addColumn<int>("moves");
    QTest::addColumn<float>("ahead");
    QTest::newRow("smoothing 0, one long move") << 0.0f << 1 << 0.0f;
    QTest::newRow("smoothing 0.3, one long move") << 0.3f << 1 << 0.0f;
    QTest::newRow("smoothing 0.95, one long move") << 0.95f << 1 << 0.0f;
    QTest::newRow("smoothing 0, many short moves") << 0.0f << 120 << 0.0f;
    QTest::newRow("smoothing 0.3, many short moves") << 0.3f << 120 << 0.0f;
    QTest::newRow("smoothing 0.95, many short moves") << 0.95f << 120 << 0.0f;
    QTest::newRow("smoothing 0, release past the last move") << 0.0f << 10 << 200.0f;
    QTest::newRow("smoothing 0.3, release past the last move") << 0.3f << 10 << 200.0f;
}

void TestCanvasStrokeEnds::lastDabReachesTheRelease() {
    QFETCH(float, smoothing);
    QFETCH(int, moves);
    QFETCH(float, ahead);
    auto w = makeCanvas();
    QVERIFY(w);
    w->setBrushSmoothing(smoothing);
    const float x0 = 20.0f, x1 = 380.0f, y = 50.0f;
    const float lastMove = x1 - ahead;
    w->handlePointerPress(at(x0, y));
    for (int i = 1; i <= moves; ++i)
        w->handlePointerMove(at(x0 + (lastMove - x0) * float(i) / float(moves), y));
    const BrushEngine& engine = w->engine();
    const float spacing = engine.settings.size * engine.settings.spacing;
    // The release carries no pressure, as a mouse's and a lifting pen's do.
    w->handlePointerRelease(at(x1, y, 0.0f));
    QVERIFY(!w->isStroking());
    const JitterState state = engine.saveJitterState();
    QVERIFY(state.lastDabValid);
    const Point2D last = state.lastDabPosition;
    const float miss = std::hypot(last.x - x1, last.y - y);
    QVERIFY2(miss <= spacing + 1e-3f,
             qPrintable(QStringLiteral("the last dab is at x %1, %2 px short of the release (spacing %3)")
                            .arg(last.x)
                            .arg(miss)
                            .arg(spacing)));
    QCOMPARE(w->lastStrokeEnd(), QPointF(x1, y));
    // The tail is painted, not only reached: the paint is there a dab's radius before the end.
    const Layer& layer = *doc_->layers->layerAt(0);
    QVERIFY(layer.pixels->pixelAt(int(x1) - 5, int(y)).a > 0.5f);
}

// The same through the mouse road: a fast flick is one press, one move and a release.
void TestCanvasStrokeEnds::flickWithTheMouseEndsUnderThePointer() {
    auto w = makeCanvas();
    QVERIFY(w);
    w->setBrushSmoothing(0.3f);
    const QPointF from = w->canvasToView(QPointF(40, 50));
    const QPointF to = w->canvasToView(QPointF(360, 50));
    test::sendMouse(w.get(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(w.get(), QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    test::sendMouse(w.get(), QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    TabletInput pointer;
    pointer.x = float(to.x());
    pointer.y = float(to.y());
    const TabletInput end = w->viewToCanvas(pointer);
    const Point2D last = w->engine().saveJitterState().lastDabPosition;
    QVERIFY2(std::hypot(last.x - end.x, last.y - end.y) <= 2.0f + 1e-3f,
             qPrintable(QStringLiteral("the last dab is at x %1, the pointer at %2").arg(last.x).arg(end.x)));
}

// The first stroke's frames find every program they draw with built: on a software rasteriser
// a build, and the code it generates at a program's first draw, took the first frames of the
// first stroke after the start while the pointer ran ahead. Zoomed out, the painted layer shows
// from its proxy, so nothing the painting's own frames draw builds the stroke's programs.
void TestCanvasStrokeEnds::firstStrokeBuildsNoProgram() {
    test::ScopedStrokeRoad road("0");          // the road that shows the stroke buffer over the layer
    CanvasWidget::setRendererFactory(nullptr); // the real renderer, for this case only
    struct PutBack {
        ~PutBack() {
            CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
        }
    } putBack;
    CanvasWidget w;
    w.resize(420, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.isGlInitialised());
    auto* gpu = dynamic_cast<GpuPaneRenderer*>(w.renderer());
    QVERIFY(gpu);
    doc_ = test::makePaintDocument(2048, 2048);
    doc_->layers->layerAt(0)->pixels->fill(Colour{1, 1, 1, 1}, false); // black on white
    w.setDocument(doc_);
    w.zoomToFit();
    QVERIFY(w.zoom() < 0.5f);
    w.engine().settings.size = 60.0f;
    // The painting's frames, until one leaves nothing owed.
    QSignalSpy frames(&w, &CanvasWidget::frameRendered);
    QTRY_VERIFY(frames.count() >= 1 && !gpu->needsAnotherFrame());
    w.update();
    QVERIFY(frames.wait(2000));
    std::array<bool, kRendererProgramCount> before{};
    for (int p = 0; p < kRendererProgramCount; ++p)
        before[size_t(p)] = gpu->gpu().programBuilt(RendererProgram(p));

    const QPointF from = w.canvasToView(QPointF(400, 1000));
    const QPointF to = w.canvasToView(QPointF(1600, 1000));
    test::sendMouse(&w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(&w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    const QImage during = w.grabFramebuffer(); // a frame of the stroke
    for (int p = 0; p < kRendererProgramCount; ++p)
        QVERIFY2(gpu->gpu().programBuilt(RendererProgram(p)) == before[size_t(p)],
                 qPrintable(QStringLiteral("program %1 was built by the stroke's frame").arg(p)));
    test::sendMouse(&w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    // The frame showed the stroke: it is dark where the stroke crosses the view.
    const QPoint mid = ((from + to) / 2.0).toPoint() * during.devicePixelRatio();
    QVERIFY(qGray(during.pixel(mid)) < 128);
}

void TestCanvasStrokeEnds::layersThatTakeNoPaintRefuse_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("straightLine");
    QTest::addColumn<QString>("text");
    const QString type =
        QStringLiteral("Text layers are edited with the type tool - to paint, add a new layer "
                       "or merge the text down first.");
    const QString adjustment = QStringLiteral(
        "Adjustment layers have no pixels to paint on - paint on its mask or pick another layer.");
    const QString fill = QStringLiteral(
        "Fill layers are drawn from their fill - rasterise the fill layer first to paint on it.");
    QTest::newRow("type layer") << Kind::Type << false << type;
    QTest::newRow("type layer, straight line") << Kind::Type << true << type;
    QTest::newRow("adjustment layer") << Kind::Adjustment << false << adjustment;
    QTest::newRow("fill layer") << Kind::Fill << false << fill;
}

void TestCanvasStrokeEnds::layersThatTakeNoPaintRefuse() {
    QFETCH(Kind, kind);
    QFETCH(bool, straightLine);
    QFETCH(QString, text);
    auto w = makeCanvas();
    QVERIFY(w);
    auto document =
        std::make_shared<Document>(400, 100, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    LayerStack& stack = *document->layers;
    LayerPtr layer = stack.addLayer("Layer 2");
    stack.setActiveIndex(stack.count() - 1);
    switch (kind) {
    case Kind::Type:
        layer->isText = true;
        layer->text.text = "Hello";
        break;
    case Kind::Adjustment:
        layer->adjustment.type = AdjustmentType::BrightnessContrast;
        break;
    case Kind::Fill:
        layer->fill.kind = FillKind::Solid;
        break;
    }
    doc_ = canvasDocumentFor(document);
    w->setDocument(doc_);
    QVERIFY(!document->editTargetCanvas());
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    const Qt::KeyboardModifiers mods = straightLine ? Qt::ShiftModifier : Qt::NoModifier;
    const QPointF from = w->canvasToView(QPointF(40, 50));
    test::sendMouse(w.get(), QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    for (int i = 1; i <= 8; ++i)
        test::sendMouse(w.get(), QEvent::MouseMove, from + QPointF(10 * i, 0), Qt::NoButton, Qt::LeftButton,
                        mods);
    test::sendMouse(w.get(), QEvent::MouseButtonRelease, from + QPointF(80, 0), Qt::LeftButton, Qt::NoButton,
                    mods);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(), text);
    QCOMPARE(status.at(0).at(1).toString(), QString());
    QVERIFY(!w->isStroking());
    QVERIFY(!w->isStraightLineEngaged());
    QCOMPARE(completed.count(), 0);
    QCOMPARE(document->history->undoCount(), 0);
    QVERIFY(!document->modified);
}

QTEST_MAIN(TestCanvasStrokeEnds)
#include "test_canvas_stroke_ends.moc"
