// Painting on the canvas widget: QTest mouse sequences and tablet events on a small
// document (Xvfb), the press refusals, Space panning, the stabiliser, smoothing and the
// pressure curve, and the choice between the Wintab and the tablet-event road.

#include <QApplication>
#include <QDir>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "brush/tablet_input.h"
#include "brush/texture_asset.h"
#include "canvas/canvas_widget.h"
#include "canvas/view_state.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "io/document_io.h"
#include "pen_test_support.h"
#include "platform/scripted_pen_driver.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/one_document_window.h"
#include "support/stroke_road_override.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/panels/tool_options_panel.h"

#include <QComboBox>

using namespace vesk;

namespace {

using vesk::test::sendMouse;

// One press, `moves` moves to the right and a release.
void mouseStroke(QWidget* w, QPointF from, int moves, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // In this drag the changed button and the held buttons differ by phase, as Qt reports them:
    // the press has the left button in both, a move has no changed button but the left one still
    // held, and the release clears the held set.
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    QPointF p = from;
    for (int i = 0; i < moves; ++i) {
        // The step is a fixed 3 right and 1 down in view pixels, so callers can work out the end
        // point: ten moves travel (30, 10), twenty travel (60, 20). Changing it breaks the
        // positions and pan distances several tests expect.
        p += QPointF(3, 1);
        sendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
    }
    // The release reuses the last move's position, so it adds no distance of its own to the
    // stroke.
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
}

// Both devices are function-local statics because a QTabletEvent keeps a pointer to its device;
// they are built on the first call and outlive the events that refer to them.
const QPointingDevice* penDevice(bool pressure) {
    static QPointingDevice withPressure(
        "test pen", 1001, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
            QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
        1, 3);
    // The flat pen declares position alone. Without the Pressure capability the pressure stored in
    // an event means nothing, which tabletInputFields uses to check the substitute value of 1.0.
    static QPointingDevice noPressure("flat pen", 1002, QInputDevice::DeviceType::Stylus,
                                      QPointingDevice::PointerType::Pen, QInputDevice::Capability::Position,
                                      1, 3);
    return pressure ? &withPressure : &noPressure;
}

// Delivers one tablet event synchronously and returns whether the widget accepted it. Tests read
// true as "taken or deliberately swallowed" and false as "left to others", so the result tells
// which road was chosen even when nothing is painted.
bool sendTablet(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                float pressure = 0.6f, bool devicePressure = true, float xTilt = 0, float yTilt = 0) {
    QTabletEvent e(type, penDevice(devicePressure), pos, w->mapToGlobal(pos), pressure, xTilt, yTilt, 0.0,
                   12.5, 0.0, Qt::NoModifier, button, buttons);
    // Qt events start out accepted, so the flag is cleared first; otherwise a handler that never
    // touched it would look as if it had taken the event.
    e.setAccepted(false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

using vesk::test::OneDocumentWindow;

// Builds a sample for the direct pointer and pen calls. Coordinates are view coordinates, like
// those of mouse events, and fields other than position and pressure keep TabletInput's defaults;
// a test that needs isPen sets it itself.
TabletInput at(float x, float y, float pressure = 1.0f) {
    TabletInput s;
    s.x = x;
    s.y = y;
    s.pressure = pressure;
    return s;
}

} // namespace

// Qt Test runs these private slots in declaration order, with init and cleanup around each data
// row, and calls a slot ending in _data to supply the rows of the slot it is named after. Each
// test makes its own widget, while the settings store, the renderer factory and doc_ are shared
// state that has to be put back between tests.
class TestCanvasPen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mouseSequencePaintsOneStroke();
    void mouseStrokeOnDocumentIsOneUndoStep_data();
    void mouseStrokeOnDocumentIsOneUndoStep();
    void pickupReadsThePaintingBeneathTheBuffer_data();
    void pickupReadsThePaintingBeneathTheBuffer();
    void buildUpRestampsWhileThePenRests();
    void refusals_data();
    void refusals();
    void groupWithMaskEditPaintsTheMask();
    void noDocumentIgnoresPresses();
    void challengeBudgetAndTimeRefusePresses();
    void spaceDragPansAndNeverPaints();
    void mouseIgnoredWhilePenEngaged();
    void pressWithoutPressureStartsOnFirstMove();
    void shiftPressArmsAStraightLine();
    void smoothingBlendsTowardTheLastInput();
    void pulledStringAtZoomTwo();
    void movingAverageWindowOne();
    void stabiliserCatchUpAtRelease();
    void stabiliserReadFromTheBar();
    void pressureCurve_data();
    void pressureCurve();

    void strokeShowsOnScreen();
    void gpuStrokeLandsAsTheCpuWould_data();
    void gpuStrokeLandsAsTheCpuWould();
    void halfFloatLayerRefusesTheStroke();
    void tabletStrokeThroughInk();
    void tabletRoadChoice();
    void tabletInputFields();
    void tiltAzimuth_data();
    void tiltAzimuth();

private:
    std::unique_ptr<CanvasWidget> makeCanvas(int width = 120, int height = 90);
    // Created in initTestCase, so it is in place before init clears the settings for the first
    // time, and held until the test object is destroyed.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    // The document the tests read pixels back from. makeCanvas replaces it, and a test that gives
    // the widget a different document has to assign it here too if it checks the paint through
    // doc_.
    std::shared_ptr<CanvasDocument> doc_;
};

void TestCanvasPen::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    // The factory is static and serves canvases created afterwards, so it is set before any test
    // calls makeCanvas. Tests that need the real GPU renderer pass an empty factory for one widget
    // and then put this one back.
    CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
}

void TestCanvasPen::init() {
    // Settings written by one row, such as the pressure gamma or the pen API, would otherwise
    // carry over into the next.
    AppSettings::instance().settings.clear();
}

void TestCanvasPen::cleanup() {
    // An empty loader takes away the scripted driver that tabletRoadChoice installs. It belongs
    // here and not at the end of that test because a failing QVERIFY returns early, while cleanup
    // still runs.
    platform::setPenDriverLoaderForTests({});
    doc_.reset();
}

// Makes a shown 200 by 160 canvas with a fresh paint document, which is also stored in doc_. The
// result is null when the window is not exposed in time, so check it before use. A second call in
// the same test replaces doc_, while the first widget goes on with its own document.
std::unique_ptr<CanvasWidget> TestCanvasPen::makeCanvas(int width, int height) {
    auto w = std::make_unique<CanvasWidget>();
    w->resize(200, 160);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    doc_ = test::makePaintDocument(width, height);
    w->setDocument(doc_);
    // With smoothing off, the input the canvas works on equals the input sent, so paint lands
    // where the pointer went. Tests of the smoothing set their own value afterwards.
    w->setBrushSmoothing(0.0f);
    return w;
}

void TestCanvasPen::mouseSequencePaintsOneStroke() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    // Start points are given in canvas pixels and mapped to the view, so the test does not depend
    // on the pan the widget picked for its size.
    const QPointF start = w->canvasToView(QPointF(30, 40));
    mouseStroke(w.get(), start, 10);
    QCOMPARE(completed.count(), 1);
    QCOMPARE(status.count(), 0);
    QVERIFY(!w->isStroking());
    const int painted = test::paintedPixels(*doc_);
    QVERIFY2(painted > 100, qPrintable(QString::number(painted)));
    QVERIFY(w->hasLastStrokeEnd());
    // Ten moves of 3 from x 30 end at 30 + 10 * 3 = 60; one pixel of slack absorbs the mapping to
    // the view and back.
    QVERIFY(std::fabs(w->lastStrokeEnd().x() - 60.0) < 1.0);
    // The paint lies where the pointer went: the start point is covered.
    const Layer& layer = *doc_->layers->layerAt(0);
    QVERIFY(layer.pixels->pixelAt(30, 40).a > 0.5f);
    // This point is far from the line from (30, 40) to (60, 50), so its alpha has to be exactly
    // zero, not just small.
    QCOMPARE(layer.pixels->pixelAt(100, 10).a, 0.0f);
    // A plain hover after the release starts nothing.
    sendMouse(w.get(), QEvent::MouseMove, start + QPointF(5, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(completed.count(), 1);
}

// Checks two limits of a document's limited mode in turn on one widget: a cap on the number of
// strokes, then a time limit. A press beyond either must leave the undo history as it was.
void TestCanvasPen::challengeBudgetAndTimeRefusePresses() {
    auto w = makeCanvas();
    QVERIFY(w);
    auto document =
        std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    LimitedMode budget;
    budget.limitStrokes = true;
    // A cap of one lets the first stroke through and refuses the second. The refused one may add
    // no undo step, no strokeCompleted signal and no count in the statistics, so each of those
    // still reads 1 at the end.
    budget.strokeCap = 1;
    document->setLimitedMode(budget);
    doc_ = canvasDocumentFor(document);
    w->setDocument(doc_);
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    const QPointF from = w->canvasToView(QPointF(30, 40));
    mouseStroke(w.get(), from, 8);
    QCOMPARE(document->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
    QCOMPARE(document->limits.strokesUsed, uint64_t(1));
    mouseStroke(w.get(), w->canvasToView(QPointF(30, 70)), 8); // the budget is used up
    QCOMPARE(document->history->undoCount(), 1);
    QCOMPARE(completed.count(), 1);
    QCOMPARE(document->stats.strokes, uint64_t(1));

    // A time limit the document's own first stroke started, set back past its end: the
    // painting is frozen for presses, panning and mirroring alike.
    auto timed = std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    LimitedMode clock;
    clock.limitTime = true;
    clock.timeLimitSeconds = 60;
    timed->setLimitedMode(clock);
    doc_ = canvasDocumentFor(timed);
    w->setDocument(doc_);
    mouseStroke(w.get(), w->canvasToView(QPointF(30, 40)), 8);
    QCOMPARE(timed->history->undoCount(), 1);
    QVERIFY(timed->limits.timerStartMs != 0);
    // The limit is 60 s, so moving the start back by 61000 ms puts the clock one second past its
    // end without the test having to wait.
    timed->limits.timerStartMs -= 61000;
    // Counted after the stroke that was allowed, so that the refused one can be shown to change no
    // pixel coverage.
    const int painted = test::paintedPixels(*doc_);
    mouseStroke(w.get(), w->canvasToView(QPointF(30, 70)), 8);
    QCOMPARE(timed->history->undoCount(), 1);
    QCOMPARE(test::paintedPixels(*doc_), painted);
    // The pan is recorded before a middle-button drag, which would normally move the view by (20,
    // 10). On a frozen painting both values must stay exactly as they were.
    const double panX = w->panX(), panY = w->panY();
    QPointF p(60, 45);
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::MiddleButton, Qt::MiddleButton);
    sendMouse(w.get(), QEvent::MouseMove, p + QPointF(20, 10), Qt::NoButton, Qt::MiddleButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, p + QPointF(20, 10), Qt::MiddleButton, Qt::NoButton);
    QCOMPARE(w->panX(), panX);
    QCOMPARE(w->panY(), panY);
    w->setMirrored(true);
    QVERIFY(!w->isMirrored());
    // The refused flip must not be counted either, so the statistic is checked along with the
    // flag.
    QCOMPARE(timed->stats.viewFlips, uint64_t(0));
}

// One row at full and one at partial opacity, since a buffered stroke applies its opacity when it
// is committed and both must still end as a single undo step.
void TestCanvasPen::mouseStrokeOnDocumentIsOneUndoStep_data() {
    QTest::addColumn<float>("opacity");
    QTest::newRow("full opacity") << 1.0f;
    QTest::newRow("half opacity") << 0.5f;
}

void TestCanvasPen::mouseStrokeOnDocumentIsOneUndoStep() {
    QFETCH(float, opacity);
    auto w = makeCanvas();
    QVERIFY(w);
    auto document =
        std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    doc_ = canvasDocumentFor(document);
    QVERIFY(doc_);
    QCOMPARE(doc_->layers.get(), document->layers.get());
    w->setDocument(doc_);
    w->engine().settings.opacity = opacity;
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);

    // Both paint through the stroke buffer, which the commit lands as one step.
    QPointF p = w->canvasToView(QPointF(30, 40));
    // The drag is sent by hand instead of through mouseStroke because the buffered flag is true
    // only between press and release and has to be read in the middle.
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(document->buffered);
    for (int i = 0; i < 10; ++i) {
        p += QPointF(3, 1);
        sendMouse(w.get(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(completed.count(), 1);
    QCOMPARE(status.count(), 0);
    QVERIFY(!w->isStroking());
    QVERIFY(!document->strokeInProgress());
    QVERIFY(!document->buffered);
    QCOMPARE(document->history->undoCount(), 1);
    QCOMPARE(document->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
    QVERIFY(document->modified);
    const int painted = test::paintedPixels(*doc_);
    QVERIFY2(painted > 100, qPrintable(QString::number(painted)));
    // This reference is read again after undo and redo, so it relies on both changing the tiles
    // inside the same canvas object and not replacing the object.
    const TiledCanvas& pixels = *document->layers->layerAt(0)->pixels;
    const Colour stroked = pixels.pixelAt(30, 40);
    // The bound has to hold for both rows: at half opacity the alpha cannot get much past 0.5, so
    // 0.3 leaves room for the brush's own falloff.
    QVERIFY(stroked.a > 0.3f);

    OneDocumentWindow window(*document);
    UndoController undo(window);
    undo.onUndo();
    QCOMPARE(document->history->undoCount(), 0);
    QCOMPARE(test::paintedPixels(*doc_), 0);
    undo.onRedo();
    QCOMPARE(document->history->undoCount(), 1);
    QCOMPARE(test::paintedPixels(*doc_), painted);
    // The alpha is compared for equality: redo has to bring back the stroke's own pixels, not an
    // approximation of them.
    QCOMPARE(pixels.pixelAt(30, 40).a, stroked.a);
}

void TestCanvasPen::pickupReadsThePaintingBeneathTheBuffer_data() {
    QTest::addColumn<bool>("allLayers");
    QTest::newRow("one layer") << false;
    QTest::newRow("all layers") << true;
}

// A mixing brush dabbing blue onto red: a buffered stroke (opacity 0.99) picks up the red
// beneath its buffer as a direct one (opacity 1.0) picks it up from the layer; with Sample
// All Layers the red sits on the layer below the painted one.
void TestCanvasPen::pickupReadsThePaintingBeneathTheBuffer() {
    QFETCH(bool, allLayers);
    auto w = makeCanvas();
    QVERIFY(w);
    // Paints one dab on a fresh document and returns the pixel under it, so the second run cannot
    // pick up paint left by the first. The out parameter is filled between press and release, the
    // only time the buffer exists.
    auto strokeAt = [&](float opacity, bool* buffered) {
        auto document =
            std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        document->layers->layerAt(0)->pixels->fill(Colour{1.0f, 0.0f, 0.0f, 1.0f}, false);
        if (allLayers) {
            document->layers->addLayer("top");
            // The new empty layer becomes the painted one and the red stays on layer 0. The dab
            // can then turn reddish only by sampling through the layers.
            document->layers->activeIndex = 1;
        }
        auto view = canvasDocumentFor(document);
        w->setDocument(view);
        w->setSampleAllLayers(allLayers);
        BrushSettings& s = w->engine().settings;
        s.size = 12.0f;
        s.opacity = opacity;
        // Blending above zero is what makes the brush mix in the colour it finds. With it, opacity
        // 1.0 paints directly and 0.99 goes through the buffer, the two roads being compared.
        s.blending = 0.6f;
        s.blendMethod = BlendMethod::Average;
        // Both engine colours get the same blue, so the result does not depend on which of them
        // the mixing starts from.
        w->engine().colour = w->engine().foregroundColour = Colour{0.0f, 0.0f, 1.0f, 1.0f};
        // One dab: what it picks up is the painting's, not the stroke's own paint.
        const QPointF p = w->canvasToView(QPointF(40.5, 45.5));
        sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        *buffered = document->buffered;
        sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        return document->layers->activeLayer()->pixels->pixelAt(40, 45);
    };
    // Starts at the opposite of what the first run should report, so the check cannot pass on an
    // untouched value.
    bool buffered = true;
    const Colour direct = strokeAt(1.0f, &buffered);
    QVERIFY(!buffered);
    const Colour throughBuffer = strokeAt(0.99f, &buffered);
    QVERIFY(buffered);
    // The red was picked up: the dab is no longer pure blue.
    QVERIFY2(
        direct.r > 0.2f,
        qPrintable(QStringLiteral("%1 %2 %3 %4").arg(direct.r).arg(direct.g).arg(direct.b).arg(direct.a)));
    // The two roads need not match exactly, as their opacities differ by a hundredth and the layer
    // stores 8 bits per channel. A difference of 0.03 is a little under 8 steps of 255.
    QVERIFY2(std::fabs(direct.r - throughBuffer.r) < 0.03f && std::fabs(direct.b - throughBuffer.b) < 0.03f,
             qPrintable(QStringLiteral("direct %1 %2, buffered %3 %4")
                            .arg(direct.r)
                            .arg(direct.b)
                            .arg(throughBuffer.r)
                            .arg(throughBuffer.b)));
}

// With build-up on, a pen resting after the press keeps laying dabs on the 16 ms timer, so
// the spot grows denser than the same press without it.
void TestCanvasPen::buildUpRestampsWhileThePenRests() {
    auto w = makeCanvas();
    QVERIFY(w);
    // Runs the same press, rest and release with and without build-up and returns the alpha under
    // the pen. Both runs wait equally long, so the flag is the one thing that differs.
    auto alphaAfterRest = [&](bool buildUp) {
        auto document =
            std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        w->setDocument(canvasDocumentFor(document));
        BrushSettings& s = w->engine().settings;
        s.size = 10.0f;
        // A low flow keeps a single dab faint and leaves room for the alpha to rise by the 0.1
        // that the test asks for.
        s.flow = 0.1f;
        s.buildUp = buildUp;
        const QPointF p = w->canvasToView(QPointF(50.5, 40.5));
        sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        // qWait keeps the event loop running, which the timer needs in order to fire. At 16 ms per
        // tick, 120 ms has room for about seven more dabs.
        QTest::qWait(120);
        sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        return document->layers->activeLayer()->pixels->pixelAt(50, 40).a;
    };
    const float single = alphaAfterRest(false);
    const float built = alphaAfterRest(true);
    QVERIFY2(single > 0.0f && built > single + 0.1f,
             qPrintable(QStringLiteral("%1 without, %2 with build-up").arg(single).arg(built)));
}

// The kind selects the obstacle that refusals() sets up, and text is the exact message expected.
// An empty text means that the press is refused without any message.
void TestCanvasPen::refusals_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("locked") << 0 << "Layer is locked - unlock it to paint.";
    QTest::newRow("group folder") << 1 << "Groups have no pixels to paint on - pick a layer inside it.";
    QTest::newRow("group end") << 2 << "Groups have no pixels to paint on - pick a layer inside it.";
    QTest::newRow("simulated tip") << 3
                                   << "This brush uses a simulated tip that Vesk Paint can't paint with yet "
                                      "- its settings are kept, but pick "
                                      "another brush to paint.";
    QTest::newRow("out of range index") << 4 << "";
}

// Sets up one obstacle, then sends a whole mouse stroke and checks that it left nothing behind: no
// stroke in progress, no completion signal, and no paint on any layer.
void TestCanvasPen::refusals() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    auto w = makeCanvas();
    QVERIFY(w);
    LayerStack& stack = *doc_->layers;
    if (kind == 0) {
        stack.layerAt(0)->locked = true;
    } else if (kind == 1 || kind == 2) {
        stack.groupLayers(0, 1, "group");
        // Grouping adds a folder entry and an end entry to the stack. The loop finds them by their
        // flags, so the test does not assume where groupLayers puts them.
        for (int i = 0; i < stack.count(); ++i) {
            const Layer& l = *stack.layerAt(i);
            if ((kind == 1 && l.isGroupFolder()) || (kind == 2 && l.isGroupEnd()))
                stack.activeIndex = i;
        }
    } else if (kind == 3) {
        w->engine().settings.simulatedTip = 5;
    } else {
        stack.activeIndex = 7;
    }
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    mouseStroke(w.get(), w->canvasToView(QPointF(30, 40)), 6);
    QCOMPARE(completed.count(), 0);
    QVERIFY(!w->isStroking());
    if (text.isEmpty()) {
        QCOMPARE(status.count(), 0);
    } else {
        // One message for the whole drag: the six moves after the refused press must not repeat
        // it.
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), text);
        QCOMPARE(status.at(0).at(1).toString(), QString());
    }
    // All layers are searched and not just the active one, since paint that strayed to a neighbour
    // would be a failure too. Entries without pixels, as a group marker may be, are passed over.
    for (int i = 0; i < stack.count(); ++i) {
        const Layer& l = *stack.layerAt(i);
        if (l.pixels) {
            bool any = false;
            for (int y = 0; y < doc_->height && !any; ++y)
                for (int x = 0; x < doc_->width && !any; ++x)
                    any = l.pixels->pixelAt(x, y).a > 0.0f;
            QVERIFY2(!any, "a refused press painted");
        }
    }
}

// The counterpart of the group rows in refusals(): a folder has no pixels to paint on, but with
// mask editing on, its mask is a valid target and the same stroke goes through without a message.
void TestCanvasPen::groupWithMaskEditPaintsTheMask() {
    auto w = makeCanvas();
    QVERIFY(w);
    LayerStack& stack = *doc_->layers;
    stack.groupLayers(0, 1, "group");
    // Stays -1 if no entry is a folder, and the check below then stops the test before the value
    // is used as an index.
    int folder = -1;
    for (int i = 0; i < stack.count(); ++i)
        if (stack.layerAt(i)->isGroupFolder())
            folder = i;
    QVERIFY(folder >= 0);
    Layer& g = *stack.layerAt(folder);
    g.ensureMask();
    g.setEditMask(true);
    QVERIFY(g.editMask && g.mask);
    stack.activeIndex = folder;
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    w->engine().colour = Colour{0, 0, 0, 1};
    mouseStroke(w.get(), w->canvasToView(QPointF(30, 40)), 6);
    QCOMPARE(status.count(), 0);
    QCOMPARE(completed.count(), 1);
    QVERIFY(g.mask->pixelAt(30, 40).r < 0.5f); // black paint hides
}

// Calls the pointer handlers directly on a widget that was never shown and has no document. Press,
// move and release must all be harmless and none may begin a stroke.
void TestCanvasPen::noDocumentIgnoresPresses() {
    CanvasWidget w;
    QSignalSpy completed(&w, &CanvasWidget::strokeCompleted);
    w.handlePointerPress(at(5, 5));
    w.handlePointerMove(at(9, 5));
    w.handlePointerRelease(at(9, 5, 0));
    QVERIFY(!w.isStroking());
    QCOMPARE(completed.count(), 0);
}

void TestCanvasPen::spaceDragPansAndNeverPaints() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    QSignalSpy viewChanged(w.get(), &CanvasWidget::viewChanged);
    // The widget takes the focus before Space goes down, since keyboard state is tied to having
    // the focus.
    w->setFocus();
    QTest::keyPress(w.get(), Qt::Key_Space);
    QVERIFY(w->isSpaceHeld());
    const double panX = w->panX();
    const double panY = w->panY();
    const QPointF start = w->canvasToView(QPointF(30, 40));
    mouseStroke(w.get(), start, 10);
    // Panning follows the pointer one to one in view pixels, so ten moves of (3, 1) shift it by
    // exactly (30, 10). The signal count below shows one change per move and none for the press or
    // the release.
    QCOMPARE(w->panX(), panX + 30.0);
    QCOMPARE(w->panY(), panY + 10.0);
    QCOMPARE(viewChanged.count(), 10);
    QCOMPARE(completed.count(), 0);
    QCOMPARE(test::paintedPixels(*doc_), 0);

    // The pen road pans too, even with pressure.
    w->penPress(at(50, 50, 1.0f));
    w->penMove(at(60, 55, 1.0f));
    w->penRelease(at(60, 55, 0.0f));
    // The pen went from x 50 to 60, adding 10 to the 30 from the mouse drag.
    QCOMPARE(w->panX(), panX + 40.0);
    QCOMPARE(test::paintedPixels(*doc_), 0);
    QTest::keyRelease(w.get(), Qt::Key_Space);
    // The release of a held key lands after a short wait for a repeat's press.
    QTRY_VERIFY(!w->isSpaceHeld());
    w->setPenInProximity(false); // the pen goes away: the mouse is heard again
    mouseStroke(w.get(), start, 4);
    QCOMPARE(completed.count(), 1);
}

void TestCanvasPen::mouseIgnoredWhilePenEngaged() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    // Proximity alone counts as engaged; no pen press is needed. The same mouse stroke is sent
    // again once the pen is away and then paints, which shows that proximity was what held it
    // back.
    w->setPenInProximity(true);
    QVERIFY(w->isPenEngaged());
    // Qt's mouse copy of a pen tap does nothing.
    mouseStroke(w.get(), w->canvasToView(QPointF(30, 40)), 5);
    QCOMPARE(completed.count(), 0);
    QCOMPARE(test::paintedPixels(*doc_), 0);
    w->setPenInProximity(false);
    mouseStroke(w.get(), w->canvasToView(QPointF(30, 40)), 5);
    QCOMPARE(completed.count(), 1);
}

void TestCanvasPen::pressWithoutPressureStartsOnFirstMove() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    const QPointF p = w->canvasToView(QPointF(30, 40));
    TabletInput s = at(float(p.x()), float(p.y()), 0.0f);
    s.isPen = true;
    w->penPress(s);
    QVERIFY(w->isPenDown());
    // A zero-pressure press reaches the driver, which starts a stroke that paints nothing yet.
    w->setPenInProximity(false);
    // No release was sent: the pen leaving proximity is what ends the stroke, and it is reported
    // as completed like any other.
    QCOMPARE(completed.count(), 1);

    auto w2 = makeCanvas();
    QSignalSpy completed2(w2.get(), &CanvasWidget::strokeCompleted);
    // Refuse the first press so that nothing starts, then the move with pressure starts it.
    doc_->layers->layerAt(0)->locked = true;
    // The press is refused by the lock, which leaves the pen down with no stroke running. The lock
    // comes off before the moves, so from here on pressure alone decides when the stroke starts.
    w2->penPress(s);
    QVERIFY(!w2->isStroking());
    doc_->layers->layerAt(0)->locked = false;
    s.x += 5;
    s.pressure = 0.0f;
    w2->penMove(s);
    // A move at zero pressure does not try again; the next one, at 0.8, starts the stroke. A pen
    // that touches down too lightly therefore still gets its stroke once it presses.
    QVERIFY(!w2->isStroking());
    s.x += 5;
    s.pressure = 0.8f;
    w2->penMove(s);
    QVERIFY(w2->isStroking());
    w2->penRelease(s);
    QCOMPARE(completed2.count(), 1);
}

// With Shift held, a press arms a line and does not start a stroke, so isStroking stays false
// until the release. No move comes in between here and nothing is painted; the straight_line row
// of gpuStrokeLandsAsTheCpuWould sends moves and does lay paint.
void TestCanvasPen::shiftPressArmsAStraightLine() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    const QPointF p = w->canvasToView(QPointF(30, 40));
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QVERIFY(!w->isStroking());
    QVERIFY(w->isStraightLineEngaged());
    sendMouse(w.get(), QEvent::MouseButtonRelease, p + QPointF(20, 0), Qt::LeftButton, Qt::NoButton,
              Qt::ShiftModifier);
    QVERIFY(!w->isStraightLineEngaged());
    QCOMPARE(test::paintedPixels(*doc_), 0);
}

// The smoothed sample is last * s + input * (1 - s), applied to pressure as well as position. With
// s = 0.5, x goes from 0 towards 10 and lands on 5, and pressure from 0.2 towards 0.6 lands on
// 0.4.
void TestCanvasPen::smoothingBlendsTowardTheLastInput() {
    auto w = makeCanvas();
    QVERIFY(w);
    w->setBrushSmoothing(0.5f);
    w->handlePointerPress(at(0, 0, 0.2f));
    w->handlePointerMove(at(10, 0, 0.6f));
    QCOMPARE(w->lastInput().x, 5.0f);
    QCOMPARE(w->lastInput().y, 0.0f);
    QVERIFY(std::fabs(w->lastInput().pressure - 0.4f) < 1e-6f);
    w->handlePointerRelease(at(10, 0, 0.0f));
    QVERIFY(!w->isStroking());
    // The panel's range is 0..0.95.
    w->setBrushSmoothing(3.0f);
    // A value of 3.0 is clamped to 0.95. The ceiling stays below 1 because at 1 the blend would
    // keep the last sample for ever and the stroke would never leave the press point.
    QCOMPARE(w->brushSmoothing(), 0.95f);
}

void TestCanvasPen::pulledStringAtZoomTwo() {
    auto w = makeCanvas(400, 300);
    QVERIFY(w);
    ViewState v = w->viewState();
    v.zoom = 2.0f;
    w->restoreViewState(v);
    QCOMPARE(w->zoom(), 2.0f);
    // The options are mode, string length, averaging window and catch-up at release; mode 1 is the
    // pulled string. Its length counts in canvas pixels, so 40 at zoom 2 becomes 40 / 2 = 20 here.
    // The pen at 119 is 19 from the press and pulls nothing; at 130 the stroke is drawn to 130 -
    // 20 = 110.
    w->setStabiliserOptions(StabiliserOptions{1, 40.0f, 8, true});
    w->handlePointerPress(at(100, 100));
    w->handlePointerMove(at(119, 100));
    QCOMPARE(w->lastInput().x, 100.0f); // within the 20-pixel string: the stroke does not move
    w->handlePointerMove(at(130, 100));
    QCOMPARE(w->lastInput().x, 110.0f); // pulled to one string length behind the pen
    // At release the path catches up with the pen.
    w->handlePointerRelease(at(130, 100, 0.0f));
    QCOMPARE(w->lastInput().x, 130.0f);
    QCOMPARE(w->lastStrokeEnd().x(), 130.0);
}

// The smallest averaging window. The press sample at 10 is pushed out by the first move, so the
// queue never holds more than the newest sample and the output is (30 + 30) / 2 = 30, with no lag.
void TestCanvasPen::movingAverageWindowOne() {
    auto w = makeCanvas();
    QVERIFY(w);
    w->setStabiliserOptions(StabiliserOptions{2, 40.0f, 1, true});
    w->handlePointerPress(at(10, 10));
    w->handlePointerMove(at(20, 10));
    QCOMPARE(int(w->strokeStabiliser().recentSamples().size()), 1);
    QCOMPARE(w->strokeStabiliser().recentSamples().front().x, 20.0f);
    w->handlePointerMove(at(30, 10));
    QCOMPARE(int(w->strokeStabiliser().recentSamples().size()), 1);
    // The newest sample counts twice in the average: with one queued it is the input.
    QCOMPARE(w->lastInput().x, 30.0f);
    w->handlePointerRelease(at(30, 10, 0.0f));
}

// Averaging adds the newest sample once more to the queued ones and divides by the count plus one.
// At release the queue drains from the old end: dropping 10 gives (16 + 13 + 16) / 3 = 15,
// dropping 13 gives (16 + 16) / 2 = 16, so the stroke ends at the pen.
void TestCanvasPen::stabiliserCatchUpAtRelease() {
    auto w = makeCanvas();
    QVERIFY(w);
    // Window 3 with inputs 10, 13, 16: the third output is 13.75 and the release glides 15, 16, 16.
    w->setStabiliserOptions(StabiliserOptions{2, 40.0f, 3, true});
    w->handlePointerPress(at(10, 20));
    w->handlePointerMove(at(13, 20));
    w->handlePointerMove(at(16, 20));
    QCOMPARE(w->lastInput().x, 13.75f); // (16 + 10 + 13 + 16) / 4
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    w->handlePointerRelease(at(16, 20, 0.0f));
    QCOMPARE(w->lastInput().x, 16.0f);
    QCOMPARE(completed.count(), 1);
    // Without catch-up nothing is added at release.
    w->setStabiliserOptions(StabiliserOptions{1, 40.0f, 8, false});
    w->handlePointerPress(at(10, 20));
    w->handlePointerMove(at(80, 20));
    // The trailing position is recorded and not written as a number, because the string's length
    // in view pixels depends on the zoom, which this test leaves as it is. What counts is that the
    // release does not change it.
    const float before = w->lastInput().x;
    w->handlePointerRelease(at(80, 20, 0.0f));
    QCOMPARE(w->lastInput().x, before);
}

// With the tool options bar as its source the canvas takes the bar's mode at each stroke
// start, over the values pushed into it; the bar has no change signal for it to wait on.
void TestCanvasPen::stabiliserReadFromTheBar() {
    auto w = makeCanvas(400, 300);
    QVERIFY(w);
    ViewState v = w->viewState();
    // The zoom is fixed at 1 so that the string measures 40 view pixels: 139 is 39 from the press
    // and moves nothing, while 150 pulls the stroke to 150 - 40 = 110.
    v.zoom = 1.0f;
    w->restoreViewState(v);
    // Mode 0 is pushed in first so that it disagrees with the bar. If the canvas ignored its
    // source, the first stroke would follow the pen at once.
    w->setStabiliserOptions(StabiliserOptions{0, 40.0f, 8, true});
    ToolOptionsPanel bar;
    w->setToolOptionsSource(&bar);
    bar.stabiliserGroups()[0].mode->setCurrentIndex(1); // Pulled String on a 40 px string
    w->handlePointerPress(at(100, 100));
    w->handlePointerMove(at(139, 100));
    QCOMPARE(w->lastInput().x, 100.0f);
    w->handlePointerMove(at(150, 100));
    QCOMPARE(w->lastInput().x, 110.0f);
    w->handlePointerRelease(at(150, 100, 0.0f));

    // No canvas call follows the change in the bar; the next press has to pick it up. With the
    // stabiliser off the input is the pen position itself, 139.
    bar.stabiliserGroups()[0].mode->setCurrentIndex(0);
    w->handlePointerPress(at(100, 100));
    w->handlePointerMove(at(139, 100));
    QCOMPARE(w->lastInput().x, 139.0f);
    w->handlePointerRelease(at(139, 100, 0.0f));
}

// The curve is input to the power of gamma, with the input clamped to 0..1: 0.5 at gamma 2 gives
// 0.25, and 0.25 at gamma 0.5 gives 0.5. A gamma very close to 1 skips both the power and the
// clamp, so 1.5 comes back as 1.5.
void TestCanvasPen::pressureCurve_data() {
    QTest::addColumn<float>("gamma");
    QTest::addColumn<float>("in");
    QTest::addColumn<float>("out");
    QTest::newRow("linear") << 1.0f << 0.3f << 0.3f;
    QTest::newRow("near linear keeps out-of-range") << 1.0005f << 1.5f << 1.5f;
    QTest::newRow("gamma 2") << 2.0f << 0.5f << 0.25f;
    QTest::newRow("gamma 0.5") << 0.5f << 0.25f << 0.5f;
    QTest::newRow("clamped above") << 2.0f << 1.5f << 1.0f;
    QTest::newRow("clamped below") << 2.0f << -0.5f << 0.0f;
}

void TestCanvasPen::pressureCurve() {
    QFETCH(float, gamma);
    QFETCH(float, in);
    QFETCH(float, out);
    AppSettings::instance().setPressureCurveGamma(gamma);
    QVERIFY(std::fabs(applyPressureCurve(AppSettings::instance(), in) - out) < 1e-6f);
}

void TestCanvasPen::strokeShowsOnScreen() {
    // The real GPU renderer: a mouse stroke shows on the canvas as soon as it is released.
    CanvasWidget::setRendererFactory({});
    auto w = makeCanvas();
    // The factory is put back before the widget is checked, because a failing QVERIFY returns at
    // once and would leave later tests with the real renderer.
    CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
    QVERIFY(w);
    // The wait processes events, so the widget gets the chance to create its context. Without one
    // there is no framebuffer to read, and the test goes no further.
    if (!QTest::qWaitFor([&] { return w->isGlInitialised(); }, 5000))
        VESK_NO_GL45(QStringLiteral("no OpenGL 4.5 context on this display"));
    w->engine().colour = Colour{0.0f, 0.0f, 0.0f, 1.0f};
    w->engine().settings.size = 12.0f;
    const QPointF start = w->canvasToView(QPointF(20, 45));
    const QImage before = w->grabFramebuffer();
    mouseStroke(w.get(), start, 20); // to canvas (80, 65)
    const QImage after = w->grabFramebuffer();
    if (const QByteArray dir = qgetenv("VESK_TEST_ARTIFACTS"); !dir.isEmpty() && QDir().mkpath(dir))
        after.save(QString::fromLocal8Bit(dir) + QStringLiteral("/stroke_on_screen.png"));
    // The stroke runs from (20, 45) to (80, 65), so (50, 55) is its midpoint, while (100, 10) lies
    // well clear of it.
    const QPoint mid = w->canvasToView(QPointF(50, 55)).toPoint();
    const QPoint off = w->canvasToView(QPointF(100, 10)).toPoint();
    // Without this check a framebuffer that is dark throughout would pass for a black stroke.
    QVERIFY(qGray(before.pixel(mid)) > 200); // white paper before
    QVERIFY2(qGray(after.pixel(mid)) < 60, qPrintable(QString::number(qGray(after.pixel(mid)))));
    QCOMPARE(after.pixel(off), before.pixel(off));
}

// The number picks the setup inside paint(): 0 leaves the round tip as it is, 1 adds a texture, 2
// a second scattered tip, and 3 draws with Shift held.
void TestCanvasPen::gpuStrokeLandsAsTheCpuWould_data() {
    QTest::addColumn<int>("brush");
    QTest::newRow("round") << 0;
    QTest::newRow("texture") << 1;
    QTest::newRow("dual") << 2;
    QTest::newRow("straight_line") << 3;
}

// The real GPU renderer paints the stroke's dabs; what lands in the layer, in the history and
// in a file saved right after is what the CPU road paints.
void TestCanvasPen::gpuStrokeLandsAsTheCpuWould() {
    QFETCH(int, brush);
    // The GPU widget takes the dab pass also on a software rasteriser; the CPU one has no GPU
    // renderer at all.
    test::ScopedStrokeRoad gpuRoad("1");
    auto pattern = std::make_shared<TextureAsset>();
    pattern->width = 13;
    pattern->height = 11;
    pattern->greyPixels.resize(13 * 11);
    // A repeatable pattern, the same for both runs. Stepping by 37 modulo 256 gives neighbours
    // very different greys (index 7 is 259 - 256 = 3) and the 143 texels all differ, so a shifted
    // or flipped texture would show up in the comparison.
    for (size_t i = 0; i < pattern->greyPixels.size(); ++i)
        pattern->greyPixels[i] = uint8_t(i * 37 % 256);
    // Paints the same stroke on a new document by either road and hands back the widget, so that
    // it stays alive while the caller looks at the result. It returns null if the window or the
    // OpenGL context did not come up. The routed flag is read just after the press, while the
    // stroke is running.
    auto paint = [&](bool gpu, std::shared_ptr<Document>& document,
                     bool* routed) -> std::unique_ptr<CanvasWidget> {
        if (gpu)
            CanvasWidget::setRendererFactory({});
        auto w = makeCanvas();
        CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
        if (!w)
            return nullptr;
        if (gpu && !QTest::qWaitFor([&] { return w->isGlInitialised(); }, 5000))
            return nullptr;
        document =
            std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        TiledCanvas& pixels = *document->layers->layerAt(0)->pixels;
        // The left 60 columns get an opaque backdrop and the right 60 stay transparent. The stroke
        // crosses the border, so blending over paint and over nothing are both compared.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 60; ++x)
                pixels.setPixel(x, y, Colour{0.2f, 0.6f, float(y) / 90.0f, 1.0f});
        doc_ = canvasDocumentFor(document);
        w->setDocument(doc_);
        w->engine().colour = Colour{0.9f, 0.1f, 0.2f, 1.0f};
        w->engine().settings.size = 18.0f;
        w->engine().settings.setTipHardness(0.4f);
        if (brush == 1) {
            BrushTextureSettings& t = w->engine().settings.texture;
            t.enabled = true;
            t.asset = pattern;
            t.eachTip = true;
            t.depth = 0.7f;
        } else if (brush == 2) {
            DualBrushSettings& d = w->engine().settings.dual;
            d.enabled = true;
            d.size = 7.0f;
            d.spacing = 0.3f;
            d.scatter = 0.4f;
        }
        // A straight line (Shift) lays all its dabs at the release, with no repaint between.
        const Qt::KeyboardModifiers mods = brush == 3 ? Qt::ShiftModifier : Qt::NoModifier;
        QPointF p = w->canvasToView(QPointF(20, 30));
        sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
        *routed = w->engine().gpuDabPassAvailable();
        // Twelve moves of (6, 3) from (20, 30) lead to (92, 66). The tenth ends on (80, 60), which
        // is why that pixel is the one checked after painting and after undo.
        for (int i = 0; i < 12; ++i) {
            p += QPointF(6, 3);
            sendMouse(w.get(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
            // This repaints after moves 0, 4 and 8. Some dabs are thus flushed while the stroke
            // runs, and those of the last three moves are still waiting at the release, which has
            // to bring them in as well.
            if (i % 4 == 0)
                w->repaint(); // the paint cycle flushes the queue
        }
        sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
        return w;
    };
    std::shared_ptr<Document> cpuDoc, gpuDoc;
    // Each flag starts at the opposite of what its run should report, so neither check can pass
    // unless paint() has written it.
    bool cpuRouted = true, gpuRouted = false;
    auto cpuWidget = paint(false, cpuDoc, &cpuRouted);
    QVERIFY(cpuWidget);
    QVERIFY(!cpuRouted);
    // The expected image is taken before the CPU widget is destroyed, and from here on it serves
    // as the reference for the layer, the saved file and the redo.
    const QImage expected = cpuDoc->layers->layerAt(0)->pixels->toImage();
    cpuWidget.reset();
    auto w = paint(true, gpuDoc, &gpuRouted);
    if (!w)
        VESK_NO_GL45(QStringLiteral("no OpenGL 4.5 context on this display"));
    QVERIFY(gpuRouted);
    QCOMPARE(gpuDoc->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
    TiledCanvas& pixels = *gpuDoc->layers->layerAt(0)->pixels;
    QString message;
    QVERIFY2(
        test::compareImages(pixels.toImage(), expected, 1, 4, QStringLiteral("gpu_stroke_layer"), &message),
        qPrintable(message));
    if (brush == 0) {
        QVERIFY(pixels.pixelAt(80, 60).r > 0.8f);
    } else {
        // A texture can leave gaps and a scattered tip can miss a given point, so these rows count
        // covered pixels instead of testing a single one. It also keeps two empty images from
        // passing as equal.
        int painted = 0; // beside the backdrop, where only the stroke can have put paint
        for (int y = 0; y < 90; ++y)
            for (int x = 60; x < 120; ++x)
                painted += expected.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        QVERIFY2(painted > 50, qPrintable(QString::number(painted)));
    }

    // Saved right after the release, the file holds the stroke.
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/gpu.wip")).toStdString();
    QVERIFY(DocumentIO::saveWip(*gpuDoc, path, nullptr));
    WipReadResult read = DocumentIO::openWip(path);
    QVERIFY(read.document);
    QVERIFY2(test::compareImages(read.document->layers->layerAt(0)->pixels->toImage(), expected, 1, 4,
                                 QStringLiteral("gpu_stroke_saved"), &message),
             qPrintable(message));

    // Undo takes the stroke away, redo puts the same pixels back.
    OneDocumentWindow window(*gpuDoc);
    UndoController undo(window);
    undo.onUndo();
    QCOMPARE(gpuDoc->history->undoCount(), 0);
    // The pixel at (80, 60) lies right of the backdrop, so undo has to make it transparent again
    // or at least take the red away.
    QVERIFY(pixels.pixelAt(80, 60).r < 0.1f || pixels.pixelAt(80, 60).a == 0.0f);
    undo.onRedo();
    QVERIFY2(
        test::compareImages(pixels.toImage(), expected, 1, 4, QStringLiteral("gpu_stroke_redo"), &message),
        qPrintable(message));
}

// The refusal depends on the document's tile format, not on the layer or the brush. One message is
// expected for the whole drag, and no undo step may be left behind.
void TestCanvasPen::halfFloatLayerRefusesTheStroke() {
    auto w = makeCanvas();
    QVERIFY(w);
    auto document =
        std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::RgbaHalf), CanvasShape::Rectangle);
    doc_ = canvasDocumentFor(document);
    w->setDocument(doc_);
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    mouseStroke(w.get(), w->canvasToView(QPointF(30, 40)), 8);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(),
             QStringLiteral("This painting holds half-float pixels, which the brushes can't paint yet."));
    QVERIFY(!w->isStroking());
    QCOMPARE(document->history->undoCount(), 0);
}

// Runs a whole stroke through Qt's tablet events, the road used when no Wintab packets arrive, and
// checks its state, its paint and the summary it writes to the log.
void TestCanvasPen::tabletStrokeThroughInk() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    test::DebugLines log;
    const QPointF p = w->canvasToView(QPointF(30, 40));
    QVERIFY(sendTablet(w.get(), QEvent::TabletPress, p, Qt::LeftButton, Qt::LeftButton, 0.5f));
    QVERIFY(w->windowsInkPenDown());
    QVERIFY(w->isStroking());
    // A second press while the pen is down is swallowed.
    QVERIFY(sendTablet(w.get(), QEvent::TabletPress, p, Qt::LeftButton, Qt::LeftButton, 0.5f));
    for (int i = 1; i <= 8; ++i)
        QVERIFY(sendTablet(w.get(), QEvent::TabletMove, p + QPointF(3 * i, 0), Qt::NoButton, Qt::LeftButton,
                           0.7f));
    QVERIFY(
        sendTablet(w.get(), QEvent::TabletRelease, p + QPointF(24, 0), Qt::LeftButton, Qt::NoButton, 0.0f));
    QVERIFY(!w->windowsInkPenDown());
    QCOMPARE(completed.count(), 1);
    QVERIFY(test::paintedPixels(*doc_) > 50);
    const QStringList driving = log.withPrefix("Windows Ink driving pen -");
    // The line is written once per process, so it may be there or may already have been written
    // before this log began; both count as correct.
    QVERIFY(driving.size() <= 1); // once per process
    const QStringList strokes = log.withPrefix("[PEN] ink stroke 1:");
    QCOMPARE(strokes.size(), 1);
    // Nine samples are the first press plus eight moves. Neither the swallowed second press nor
    // the release is counted, and the release's zero pressure does not lower the minimum, which
    // stays at the press's 0.5.
    QVERIFY2(strokes[0].contains("9 samples  pressure 0.500-0.700 (raw n/a)"), qPrintable(strokes[0]));
    // A hovering move with no button and no pen down goes to the base handler.
    QVERIFY(!sendTablet(w.get(), QEvent::TabletMove, p, Qt::NoButton, Qt::NoButton, 0.0f));
}

// Walks through the rules for which road may paint. The result of sendTablet tells a press that is
// passed on (false) from one that is swallowed (true); both leave the pen up, so the two checks
// are needed together.
void TestCanvasPen::tabletRoadChoice() {
    auto* driver = new platform::ScriptedPenDriver;
    driver->defContext->outExtX = driver->defContext->outExtY = 1000;
    platform::setPenDriverLoaderForTests(
        [driver](const char*) { return std::unique_ptr<platform::PenDriver>(driver); });
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy completed(w.get(), &CanvasWidget::strokeCompleted);
    const QPointF p = w->canvasToView(QPointF(30, 40));

    // Wintab only: the tablet road paints nothing.
    AppSettings::instance().setPenApi(1);
    QVERIFY(!sendTablet(w.get(), QEvent::TabletPress, p, Qt::LeftButton, Qt::LeftButton));
    QVERIFY(!w->windowsInkPenDown());
    AppSettings::instance().setPenApi(0);

    // Automatic: a press within 400 ms of a Wintab packet is swallowed.
    w->tabletManager().sinceLastPacket.start();
    QVERIFY(sendTablet(w.get(), QEvent::TabletPress, p, Qt::LeftButton, Qt::LeftButton));
    QVERIFY(!w->windowsInkPenDown());
    QVERIFY(!w->isStroking());
    // The wait of 420 ms lies just past the 400 ms window, so the same press is now taken as the
    // start of a stroke.
    QTest::qWait(420);
    QVERIFY(sendTablet(w.get(), QEvent::TabletPress, p, Qt::LeftButton, Qt::LeftButton));
    QVERIFY(w->windowsInkPenDown());
    QVERIFY(sendTablet(w.get(), QEvent::TabletRelease, p, Qt::LeftButton, Qt::NoButton, 0.0f));
    QCOMPARE(completed.count(), 1);

    // A right-button press: passed on without a context, swallowed with one.
    QVERIFY(!sendTablet(w.get(), QEvent::TabletPress, p, Qt::RightButton, Qt::RightButton));
    // Opening the manager on the widget's window gives it a context. From then on the right-button
    // press that was passed on a moment ago is swallowed.
    QVERIFY(w->tabletManager().open(uintptr_t(w->winId())));
    QCOMPARE(w->tabletManager().apiName(), QStringLiteral("Wintab (direct)"));
    QVERIFY(sendTablet(w.get(), QEvent::TabletPress, p, Qt::RightButton, Qt::RightButton));
    QVERIFY(!w->windowsInkPenDown());
    // Out-of-range penApi values read as automatic.
    AppSettings::instance().settings.setValue("input/penApi", 7);
    QCOMPARE(AppSettings::instance().penApi(), 0);
}

// Checks the conversion alone: the events are built here and handed to the converter without being
// sent. The event carries 0.3, but its device cannot report pressure, so the sample has to read
// full pressure or such a pen would paint faintly.
void TestCanvasPen::tabletInputFields() {
    auto w = makeCanvas();
    QVERIFY(w);
    QTabletEvent e(QEvent::TabletMove, penDevice(false), QPointF(12.5, 7.25), QPointF(), 0.3, 20.0f, -10.0f,
                   0.0, 45.0, 0.0, Qt::NoModifier, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    const TabletInput s = w->tabletInputFromEvent(&e);
    QCOMPARE(s.x, 12.5f);
    QCOMPARE(s.y, 7.25f);
    QCOMPARE(s.pressure, 1.0f); // the device reports no pressure
    QCOMPARE(s.tiltX, 20.0f);
    QCOMPARE(s.tiltY, -10.0f);
    QCOMPARE(s.rotation, 45.0f);
    // The held buttons become a bit mask: left is 1 and right is 2, which makes 3 together.
    QCOMPARE(s.buttons, 0x3u);
    QVERIFY(s.isPen);
    QVERIFY(!s.hasScreenPos);
    QTabletEvent f(QEvent::TabletMove, penDevice(true), QPointF(1, 1), QPointF(), 0.3, 0, 0, 0.0, 0.0, 0.0,
                   Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    // With a device that does report pressure the event's own value is kept. The tolerance covers
    // the step from double to float.
    QVERIFY(std::fabs(w->tabletInputFromEvent(&f).pressure - 0.3f) < 1e-6f);
}

// Azimuth is in degrees, 0 towards +y and rising by way of -x, which fits atan2(-x, y) wrapped
// into 0..360: a tilt of (30, 0) gives -90 and so 270. For the upright row that formula would give
// 315, but a tilt this small has no usable direction and has to read as 0.
void TestCanvasPen::tiltAzimuth_data() {
    QTest::addColumn<float>("tiltX");
    QTest::addColumn<float>("tiltY");
    QTest::addColumn<float>("azimuth");
    QTest::newRow("upright") << 0.05f << 0.05f << 0.0f;
    QTest::newRow("towards +y") << 0.0f << 30.0f << 0.0f;
    QTest::newRow("towards +x") << 30.0f << 0.0f << 270.0f;
    QTest::newRow("towards -x") << -30.0f << 0.0f << 90.0f;
    QTest::newRow("towards -y") << 0.0f << -30.0f << 180.0f;
}

void TestCanvasPen::tiltAzimuth() {
    QFETCH(float, tiltX);
    QFETCH(float, tiltY);
    QFETCH(float, azimuth);
    TabletInput s;
    s.tiltX = tiltX;
    s.tiltY = tiltY;
    QVERIFY(std::fabs(s.tiltAzimuth() - azimuth) < 1e-3f);
}

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCanvasPen)
#include "test_canvas_pen.moc"
