// The canvas widget's keys: binding matching, the action table and its order, the number
// keys, the held-key gestures (zoom, rotate), the keys claimed during modal edits, Tab, focus
// on hover and the tool switch with its edit modes (Xvfb, a renderer that draws nothing).

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_focus_guard.h"
#include "canvas/canvas_widget.h"
#include "canvas/number_key_clock.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "key_test_support.h"
#include "pen_test_support.h"
#include "platform/key_state_tracker.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;
using test::sendKey;
using test::tapKey;

namespace {

using vesk::test::sendMouse;

// Builds an input sample with just a position; the other fields keep their default values.
TabletInput at(float x, float y) {
    TabletInput s;
    s.x = x;
    s.y = y;
    return s;
}

} // namespace

// Each test makes its own widget with makeCanvas and sends it key, mouse or focus events directly,
// then checks the tool, view, brush settings, signals or history. The settings store and the key
// bindings are shared by the whole run, so a test that changes a binding or a static test hook has
// to put it back. Modal edits are mostly faked by setting their flags, which exercises the routing
// of events without a real session.
class TestCanvasKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void matching_data();
    void matching();
    void opacityDigits_data();
    void opacityDigits();
    void shiftDigitThroughScanCode();
    void viewSlotsStoreAndRestore();
    void autoRepeat();
    void keysSwallowedDuringAStroke();
    void brushSizeAndAngle();
    void selectionKeys();
    void zoomKeyTapHoldAndDrag();
    void rotateKeyTapResets();
    void repeatPairsOfAHeldKey();
    void toolKeys_data();
    void toolKeys();

    void dispatchGivesModalEditsPriority_data();
    void dispatchGivesModalEditsPriority();
    void shortcutOverrideClaims();
    void tabCyclesCursorMode();
    void focusStaysInATextField();
    void focusGuardReturnsTheFocus();
    void spaceReleasedOutsideResetsTheHand();

    void sameToolAgainCommitsTheTransform();
    void polygonOnToolSwitch();
    void maskEditingWithoutMask();
    void quickMaskRefusesTheTypeTool();

private:
    // The caller owns the widget, while the document is also kept in document_ so that the test
    // can inspect it.
    std::unique_ptr<CanvasWidget> makeCanvas(bool withDocument = true);
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    std::shared_ptr<Document> document_;
};

void TestCanvasKeys::initTestCase() {
    // The store comes first so that what follows already runs on the test's own settings.
    store_ = std::make_unique<test::ScopedSettingsStore>();
    keys_ = std::make_unique<test::DefaultKeyBindings>();
    CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
    CanvasWidget::setHeldKeyReleaseGraceForTests(0); // releases land at once unless a test waits
}

void TestCanvasKeys::init() {
    AppSettings::instance().settings.clear();
}

void TestCanvasKeys::cleanup() {
    // The widgets are locals of the tests and are gone by now, so this drops the test's own hold
    // on the painting last.
    document_.reset();
}

// Gives null when the window is not exposed in time. Without a document, document_ is left as it
// was.
std::unique_ptr<CanvasWidget> TestCanvasKeys::makeCanvas(bool withDocument) {
    auto w = std::make_unique<CanvasWidget>();
    w->resize(240, 200);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    if (withDocument) {
        document_ =
            std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        w->setDocument(canvasDocumentFor(document_));
    }
    w->setBrushSmoothing(0.0f);
    return w;
}

// The exact column is the result expected of matches, the lenient one that of
// matchesIgnoringShift.
void TestCanvasKeys::matching_data() {
    QTest::addColumn<QString>("binding");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("exact");
    QTest::addColumn<bool>("lenient");
    const int shift = int(Qt::ShiftModifier);
    QTest::newRow("= on =") << "=" << int(Qt::Key_Equal) << 0 << true << true;
    // With Shift held, plus is the shifted face of the equals key, so the lenient match traces it
    // back; without Shift, two rows down, it counts as a key of its own.
    QTest::newRow("+ with Shift forgiven") << "=" << int(Qt::Key_Plus) << shift << false << true;
    QTest::newRow("{ with Shift on [") << "[" << int(Qt::Key_BraceLeft) << shift << false << true;
    QTest::newRow("+ without Shift") << "=" << int(Qt::Key_Plus) << 0 << false << false;
    QTest::newRow("Shift+G exact") << "Shift+G" << int(Qt::Key_G) << shift << true << true;
    // Shift is forgiven both ways: here the binding asks for it and the press lacks it.
    QTest::newRow("G on Shift+G") << "Shift+G" << int(Qt::Key_G) << 0 << false << true;
    // Pressing a modifier by itself must not trigger a binding that merely contains it.
    QTest::newRow("lone Shift") << "Shift+G" << int(Qt::Key_Shift) << shift << false << false;
    QTest::newRow("lone Ctrl") << "Ctrl+A" << int(Qt::Key_Control) << int(Qt::ControlModifier) << false
                               << false;
    QTest::newRow("keypad flag ignored") << "1" << int(Qt::Key_1) << int(Qt::KeypadModifier) << true << true;
    QTest::newRow("Ctrl is not forgiven")
        << "W" << int(Qt::Key_W) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("two chords never")
        << "Ctrl+K, Ctrl+S" << int(Qt::Key_K) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("unknown key") << "W" << int(Qt::Key_unknown) << 0 << false << false;
}

void TestCanvasKeys::matching() {
    QFETCH(QString, binding);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, exact);
    QFETCH(bool, lenient);
    // PortableText reads modifier names such as Ctrl the same way in every interface language.
    const QKeySequence seq(binding, QKeySequence::PortableText);
    const QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(mods));
    QCOMPARE(keymatch::matches(seq, e), exact);
    QCOMPARE(keymatch::matchesIgnoringShift(seq, e), lenient);
}

void TestCanvasKeys::opacityDigits_data() {
    QTest::addColumn<QList<int>>("digits");
    // The opacity expected after each digit, not just at the end: 1 then 5 must show 10 percent
    // first and 15 once the pair is complete.
    QTest::addColumn<QList<int>>("percents");
    QTest::addColumn<QList<int>>("gapsMs"); // before each later digit; 10 ms when not given
    QTest::newRow("1 then 5") << QList<int>{1, 5} << QList<int>{10, 15} << QList<int>{};
    QTest::newRow("0 alone") << QList<int>{0} << QList<int>{100} << QList<int>{};
    // A lone 0 means 100 percent, but as a second digit it is a plain zero, so 5 then 0 stays at
    // 50.
    QTest::newRow("5 then 0") << QList<int>{5, 0} << QList<int>{50, 50} << QList<int>{};
    QTest::newRow("pairs then a fresh digit")
        << QList<int>{2, 5, 7} << QList<int>{20, 25, 70} << QList<int>{};
    // This row and the next fix the limit from both sides: at 599 ms the 5 completes 25, at 600 ms
    // it stands alone as 50.
    QTest::newRow("second digit at 599 ms pairs")
        << QList<int>{2, 5} << QList<int>{20, 25} << QList<int>{599};
    QTest::newRow("second digit at 600 ms starts afresh")
        << QList<int>{2, 5} << QList<int>{20, 50} << QList<int>{600};
}

void TestCanvasKeys::opacityDigits() {
    QFETCH(QList<int>, digits);
    QFETCH(QList<int>, percents);
    QFETCH(QList<int>, gapsMs);
    auto w = makeCanvas();
    QVERIFY(w);
    int64_t sinceFirst = 0;
    // The hook replaces the real clock, so the limit can be tested to the millisecond without
    // waiting. It refers to a local variable and is therefore taken out again before the function
    // ends.
    numberkeys::setDigitElapsedForTests([&sinceFirst] { return sinceFirst; });
    // Set above most of the expected opacities, so the keys must pull the minimum down for the
    // check after the loop to hold.
    w->engine().settings.opacityMin = 0.9f;
    for (int i = 0; i < digits.size(); ++i) {
        // Gap i - 1 belongs to digit i. With the list {599} the second digit comes at 599 ms; with
        // an empty list it comes at the default 10 ms.
        if (i > 0)
            sinceFirst = gapsMs.value(i - 1, 10);
        // Qt numbers the digit keys in sequence from Key_0, so adding the digit gives its key.
        QVERIFY(sendKey(w.get(), Qt::Key_0 + digits[i]));
        QVERIFY2(std::fabs(w->engine().settings.opacity - percents[i] / 100.0f) < 1e-5f,
                 qPrintable(QString::number(w->engine().settings.opacity)));
    }
    numberkeys::setDigitElapsedForTests({});
    // The minimum comes down with the opacity; the flow is untouched.
    QVERIFY(w->engine().settings.opacityMin <= w->engine().settings.opacity);
    QCOMPARE(w->engine().settings.flow, 1.0f);

    // Another tool keys the layer opacity instead (a fresh widget: no digit pending).
    w.reset();
    // This also replaces document_, so the second half starts on a new painting as well.
    w = makeCanvas();
    w->setTool(ToolType::Move);
    QSignalSpy layer(w.get(), &CanvasWidget::layerOpacityKeyed);
    sendKey(w.get(), Qt::Key_3);
    QCOMPARE(layer.count(), 1);
    QCOMPARE(layer.at(0).at(0).toFloat(), 0.3f);
    // The new engine's opacity is still full: the digit went out through the signal alone.
    QCOMPARE(w->engine().settings.opacity, 1.0f);
}

void TestCanvasKeys::shiftDigitThroughScanCode() {
    auto w = makeCanvas();
    QVERIFY(w);
    // Shift+1 on the top row arrives as "!": the scan code still names the digit.
    QVERIFY(sendKey(w.get(), Qt::Key_Exclam, Qt::ShiftModifier, false, QEvent::KeyPress, 10));
    QCOMPARE(w->engine().settings.flow, 0.1f);
    QCOMPARE(w->engine().settings.opacity, 1.0f);

    // In this mode the digits ask for brush slots and leave opacity and flow alone.
    AppSettings::instance().setNumberKeyMode2(1);
    QSignalSpy quickSlots(w.get(), &CanvasWidget::quickBrushSlotRequested);
    sendKey(w.get(), Qt::Key_Exclam, Qt::ShiftModifier, false, QEvent::KeyPress, 10);
    sendKey(w.get(), Qt::Key_0);
    QCOMPARE(quickSlots.count(), 2);
    // Slots count from zero in keyboard order: key 1 is slot 0 and key 0, at the end of the row,
    // is slot 9. The second argument tells whether Shift was held.
    QCOMPARE(quickSlots.at(0).at(0).toInt(), 0);
    QCOMPARE(quickSlots.at(0).at(1).toBool(), true);
    QCOMPARE(quickSlots.at(1).at(0).toInt(), 9);
    QCOMPARE(quickSlots.at(1).at(1).toBool(), false);
    // Ctrl with a digit is not a number key.
    QVERIFY(!sendKey(w.get(), Qt::Key_2, Qt::ControlModifier));
    QCOMPARE(quickSlots.count(), 2);
}

void TestCanvasKeys::viewSlotsStoreAndRestore() {
    auto w = makeCanvas();
    QVERIFY(w);
    AppSettings::instance().setNumberKeyMode2(2);
    // The rotation is set before zoom and pan are read, so the values noted are those of the very
    // view that gets stored.
    w->setRotation(30.0f);
    const float zoom = w->zoom();
    const double panX = w->panX();
    const double panY = w->panY();
    // Alt with a digit stores the view, the digit alone restores it. Key 2 means index 1.
    QVERIFY(sendKey(w.get(), Qt::Key_2, Qt::AltModifier));
    QVERIFY(w->viewSlot(1).set);
    QCOMPARE(w->viewSlot(1).rotation, 30.0f);

    w->setRotation(0.0f);
    // Two wheel notches (120 units each) with Ctrl change the zoom, so that the restore has more
    // than the angle to bring back.
    QWheelEvent wheel(QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 240),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.get(), &wheel);
    QVERIFY(w->zoom() != zoom);
    // The spy starts after the wheel, so it counts the restore alone: zoom, pan and angle come
    // back with a single signal.
    QSignalSpy view(w.get(), &CanvasWidget::viewChanged);
    QVERIFY(sendKey(w.get(), Qt::Key_2));
    QCOMPARE(view.count(), 1);
    QCOMPARE(w->zoom(), zoom);
    QCOMPARE(w->angle(), 30.0f);
    QVERIFY(std::fabs(w->panX() - panX) < 0.01);
    QVERIFY(std::fabs(w->panY() - panY) < 0.01);
    // An empty slot restores nothing but still takes the key; 6 is no slot.
    QVERIFY(sendKey(w.get(), Qt::Key_4));
    // The count is still the one from key 2, so the empty slot did not touch the view.
    QCOMPARE(view.count(), 1);
    QVERIFY(!sendKey(w.get(), Qt::Key_6));
}

void TestCanvasKeys::autoRepeat() {
    auto w = makeCanvas();
    QVERIFY(w);
    w->engine().settings.size = 20.0f;
    sendKey(w.get(), Qt::Key_BracketRight);
    sendKey(w.get(), Qt::Key_BracketRight, Qt::NoModifier, true);
    sendKey(w.get(), Qt::Key_BracketRight, Qt::NoModifier, true);
    QCOMPARE(w->engine().settings.size, 40.0f); // 20 + 5, then 25 + 5, then 30 + 10

    w->setTool(ToolType::Move);
    QSignalSpy tools(w.get(), &CanvasWidget::toolChanged);
    // Size keys act on repeats, tool keys do not. The Move tool is active first because an
    // accepted B would then visibly switch to the brush.
    QVERIFY(!sendKey(w.get(), Qt::Key_B, Qt::NoModifier, true));
    QCOMPARE(w->activeTool(), ToolType::Move);
    QCOMPARE(tools.count(), 0);
}

void TestCanvasKeys::keysSwallowedDuringAStroke() {
    auto w = makeCanvas();
    QVERIFY(w);
    const QPointF p = w->canvasToView(QPointF(40, 40));
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    // The keys below are sent while this press is still open; the release at the end closes it.
    QVERIFY(w->isStroking());
    QVERIFY(w->isInteractionActive());
    QVERIFY(sendKey(w.get(), Qt::Key_V)); // taken, and nothing done
    QVERIFY(sendKey(w.get(), Qt::Key_B));
    QVERIFY(sendKey(w.get(), Qt::Key_W, Qt::ShiftModifier)); // the wand is matched forgiving Shift
    // V would have given Move and W the wand, so the brush still being active shows that the keys
    // were taken without effect.
    QCOMPARE(w->activeTool(), ToolType::Brush);
    sendKey(w.get(), Qt::Key_G); // lasso paint is not in the list
    QCOMPARE(w->activeTool(), ToolType::LassoPaint);
    sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void TestCanvasKeys::brushSizeAndAngle() {
    auto w = makeCanvas();
    QVERIFY(w);
    BrushSettings& b = w->engine().settings;
    b.size = 2.0f;
    b.minSizePx = 1.0f;
    sendKey(w.get(), Qt::Key_BracketLeft);
    sendKey(w.get(), Qt::Key_BracketLeft);
    QCOMPARE(b.size, 1.0f); // never below 1
    // The minimum is a tenth of the size here. The step stops at the cap of 3000, so the minimum
    // must become 300, a tenth of the size actually reached.
    b.size = 2990.0f;
    b.minSizePx = 299.0f;
    sendKey(w.get(), Qt::Key_BracketRight);
    QCOMPARE(b.size, 3000.0f);
    QCOMPARE(b.minSizePx, 300.0f); // the minimum keeps its share

    // The step is 15 degrees with empty settings: 170 + 15 = 185, which wraps by 360 to -175.
    b.rotationOffset = 170.0f;
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    sendKey(w.get(), Qt::Key_Right);
    QCOMPARE(b.rotationOffset, -175.0f);
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("Brush tip angle -175\u00B0"));
    QCOMPARE(status.at(0).at(1).toString(), QStringLiteral("brush.tipAngle"));
    // The step is read when the key is pressed, so the new value counts from the next press on.
    AppSettings::instance().setBrushAngleStepDegrees(90);
    sendKey(w.get(), Qt::Key_Left);
    sendKey(w.get(), Qt::Key_Left);
    QCOMPARE(b.rotationOffset, 5.0f); // -175 - 90 wraps to 95, then 5

    // The challenge's resize block refuses the size keys silently.
    LimitedMode limits;
    limits.blockBrushResize = true;
    // The limits are filled in first and then handed to the document, where the size keys meet
    // them.
    document_->setLimitedMode(limits);
    b.size = 20.0f;
    sendKey(w.get(), Qt::Key_BracketRight);
    QCOMPARE(b.size, 20.0f);
}

// The canvas asks for the three selection commands and leaves the selection to whoever runs
// them (the window, with its refusals): pressing them here changes nothing by itself.
void TestCanvasKeys::selectionKeys() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy all(w.get(), &CanvasWidget::selectAllRequested);
    QSignalSpy none(w.get(), &CanvasWidget::deselectRequested);
    QSignalSpy inverse(w.get(), &CanvasWidget::selectInverseRequested);
    QSignalSpy changed(w.get(), &CanvasWidget::selectionChanged);
    sendKey(w.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(all.count(), 1);
    QVERIFY(!document_->hasSelection());
    // Filled directly and unevenly, so a command run by the canvas itself would show: an inversion
    // would swap the values at (5, 5) and (50, 50), and a deselect would clear the first.
    document_->selection->fillRect(0, 0, 10, 10, 255);
    sendKey(w.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(inverse.count(), 1);
    sendKey(w.get(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(none.count(), 1);
    QCOMPARE(all.count(), 1);
    QCOMPARE(inverse.count(), 1);
    QCOMPARE(document_->selection->at(5, 5), uint8_t(255));
    QCOMPARE(document_->selection->at(50, 50), uint8_t(0));
    QCOMPARE(changed.count(), 0);
    // An unchanged history confirms that the requests record nothing by themselves.
    QCOMPARE(document_->history->undoCount(), 0);
}

void TestCanvasKeys::zoomKeyTapHoldAndDrag() {
    auto w = makeCanvas();
    QVERIFY(w);
    // A tap leaves the zoom tool on.
    tapKey(w.get(), Qt::Key_Z);
    QCOMPARE(w->activeTool(), ToolType::Zoom);
    w->setTool(ToolType::Brush);

    // Held, clicked and let go: back to the brush, zoomed by 2 about the click.
    const float zoom = w->zoom();
    sendKey(w.get(), Qt::Key_Z);
    QCOMPARE(w->activeTool(), ToolType::Zoom);
    const QPointF p(100, 90);
    // Noted before the click, to check afterwards that the same canvas point is still under the
    // pointer.
    const QPointF canvasPoint = w->unprojectToCanvas(p);
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseMove, p + QPointF(3, 0), Qt::NoButton, Qt::LeftButton); // still a click
    sendMouse(w.get(), QEvent::MouseButtonRelease, p + QPointF(3, 0), Qt::LeftButton, Qt::NoButton);
    // The 3 pixel wobble did not turn the click into a drag, which would have scaled the zoom by a
    // small factor and not by 2.
    QCOMPARE(w->zoom(), zoom * 2.0f);
    const QPointF kept = w->canvasToView(canvasPoint);
    QVERIFY(std::fabs(kept.x() - p.x()) < 0.01 && std::fabs(kept.y() - p.y()) < 0.01);
    sendKey(w.get(), Qt::Key_Z, Qt::NoModifier, false, QEvent::KeyRelease);
    // The tap at the top kept the zoom tool; because the key was used for a click while held, its
    // release gives the brush back.
    QCOMPARE(w->activeTool(), ToolType::Brush);

    // Let go during a drag: the tool comes back when the drag ends.
    sendKey(w.get(), Qt::Key_Z);
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseMove, p + QPointF(40, 0), Qt::NoButton, Qt::LeftButton);
    // A drag scales the zoom by exp(0.005) for each pixel to the right, so 40 pixels give
    // exp(0.2), about 1.22 times the zoom at the press.
    QVERIFY(std::fabs(w->zoom() - zoom * 2.0f * std::exp(40 * 0.005f)) < 1e-3f);
    sendKey(w.get(), Qt::Key_Z, Qt::NoModifier, false, QEvent::KeyRelease);
    // The key is already up, but switching tools now would cut the running drag short, so the
    // return waits for the mouse release.
    QCOMPARE(w->activeTool(), ToolType::Zoom);
    QSignalSpy tools(w.get(), &CanvasWidget::toolChanged);
    sendMouse(w.get(), QEvent::MouseButtonRelease, p + QPointF(40, 0), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w->activeTool(), ToolType::Brush);
    QVERIFY(tools.count() >= 1);

    // Alt with the zoom tool zooms out.
    w->setTool(ToolType::Zoom);
    const float before = w->zoom();
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    QCOMPARE(w->zoom(), before * 0.5f);
}

void TestCanvasKeys::rotateKeyTapResets() {
    auto w = makeCanvas();
    QVERIFY(w);
    w->setRotation(40.0f);
    tapKey(w.get(), Qt::Key_R);
    QCOMPARE(w->angle(), 0.0f);

    // Held and dragged a quarter turn around the centre: the new angle stays.
    sendKey(w.get(), Qt::Key_R);
    QVERIFY(w->isRotateKeyHeld());
    // QRect::center rounds to whole pixels; going through QRectF gives the true middle of the
    // widget, on which the angles below depend.
    const QPointF c = QRectF(w->rect()).center();
    sendMouse(w.get(), QEvent::MouseButtonPress, c + QPointF(60, 0), Qt::LeftButton, Qt::LeftButton);
    // A stop at 45 degrees splits the quarter turn into two smaller ones.
    sendMouse(w.get(), QEvent::MouseMove, c + QPointF(42, 42), Qt::NoButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseMove, c + QPointF(0, 60), Qt::NoButton, Qt::LeftButton);
    sendMouse(w.get(), QEvent::MouseButtonRelease, c + QPointF(0, 60), Qt::LeftButton, Qt::NoButton);
    sendKey(w.get(), Qt::Key_R, Qt::NoModifier, false, QEvent::KeyRelease);
    // The size of the angle is checked without its sign, with half a degree of tolerance. It also
    // shows that the release after a drag does not reset the rotation as a tap does.
    QVERIFY2(std::fabs(std::fabs(w->angle()) - 90.0f) < 0.5f, qPrintable(QString::number(w->angle())));
    QVERIFY(!w->isRotateKeyHeld());
}

void TestCanvasKeys::repeatPairsOfAHeldKey() {
    auto w = makeCanvas();
    QVERIFY(w);
    // A release now takes effect 30 ms late. The wait of 60 ms below is twice that, so a release
    // still pending would have landed by then.
    CanvasWidget::setHeldKeyReleaseGraceForTests(30);
    w->setRotation(40.0f);
    // A held R arrives as press, release, press, ... none flagged as repeats.
    sendKey(w.get(), Qt::Key_R);
    sendKey(w.get(), Qt::Key_R, Qt::NoModifier, false, QEvent::KeyRelease);
    sendKey(w.get(), Qt::Key_R);
    QTest::qWait(60);
    // The second press arrived within the grace and cancelled the release, so the key counts as
    // held and the rotation was not reset.
    QVERIFY(w->isRotateKeyHeld());
    QCOMPARE(w->angle(), 40.0f);
    // The real release lands after the grace: a tap resets the rotation.
    sendKey(w.get(), Qt::Key_R, Qt::NoModifier, false, QEvent::KeyRelease);
    // Checked at once, while the release is still pending; the polling check after it waits for
    // the grace to run out.
    QVERIFY(w->isRotateKeyHeld());
    QTRY_VERIFY(!w->isRotateKeyHeld());
    QCOMPARE(w->angle(), 0.0f);
    // Another key pressed within the grace lets the release land first.
    sendKey(w.get(), Qt::Key_Space);
    sendKey(w.get(), Qt::Key_Space, Qt::NoModifier, false, QEvent::KeyRelease);
    sendKey(w.get(), Qt::Key_V);
    // No time passes between V and this check: the new press itself makes the pending release of
    // Space take effect, and V then works as a normal tool key.
    QVERIFY(!w->isSpaceHeld());
    QCOMPARE(w->activeTool(), ToolType::Move);
    // The grace is static and would otherwise slow the releases in the tests that follow.
    CanvasWidget::setHeldKeyReleaseGraceForTests(0);
}

// The from and to columns hold ToolType values as ints.
void TestCanvasKeys::toolKeys_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("to");
    QTest::newRow("V move") << 0 << int(Qt::Key_V) << 0 << 5;
    QTest::newRow("M rectangle") << 0 << int(Qt::Key_M) << 0 << 1;
    // A second press of a shared key steps to the next tool of its pair, so the starting tool
    // matters here.
    QTest::newRow("M again ellipse") << 1 << int(Qt::Key_M) << 0 << 2;
    QTest::newRow("L lasso") << 0 << int(Qt::Key_L) << 0 << 3;
    QTest::newRow("L again polygon") << 3 << int(Qt::Key_L) << 0 << 4;
    QTest::newRow("G lasso paint") << 0 << int(Qt::Key_G) << 0 << 10;
    QTest::newRow("Shift+G gradient") << 0 << int(Qt::Key_G) << int(Qt::ShiftModifier) << 11;
    QTest::newRow("T type") << 0 << int(Qt::Key_T) << 0 << 7;
    QTest::newRow("Shift+W wand") << 0 << int(Qt::Key_W) << int(Qt::ShiftModifier) << 6;
    QTest::newRow("C crop") << 0 << int(Qt::Key_C) << 0 << 9;
    // E and B both end on tool 0, so they start from another tool; otherwise there would be no
    // switch to see.
    QTest::newRow("E eraser brush") << 5 << int(Qt::Key_E) << 0 << 0;
    QTest::newRow("B brush") << 5 << int(Qt::Key_B) << 0 << 0;
}

void TestCanvasKeys::toolKeys() {
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(int, to);
    auto w = makeCanvas();
    QVERIFY(w);
    w->setTool(ToolType(from));
    // Connected after the starting tool is set, so that what it records comes from the key.
    QSignalSpy tools(w.get(), &CanvasWidget::toolChanged);
    QVERIFY(sendKey(w.get(), key, Qt::KeyboardModifiers(mods)));
    QCOMPARE(int(w->activeTool()), to);
    QVERIFY(!tools.isEmpty());
    QCOMPARE(int(tools.last().at(0).value<ToolType>()), to);
}

// The number is decoded by the test itself: 0 to 3 set flags, 4 opens a real session.
void TestCanvasKeys::dispatchGivesModalEditsPriority_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("liquify") << 0;
    QTest::newRow("free transform") << 1;
    QTest::newRow("warp") << 2;
    QTest::newRow("selection transform") << 3;
    QTest::newRow("gradient path") << 4;
}

void TestCanvasKeys::dispatchGivesModalEditsPriority() {
    QFETCH(int, which);
    auto w = makeCanvas();
    QVERIFY(w);
    // With nothing running a brush press is nobody's: it becomes a stroke.
    QVERIFY(!w->dispatchToolEvent(at(10, 10), 0));
    QVERIFY(!w->dispatchToolEvent(at(10, 10), 1));
    QVERIFY(!w->dispatchToolEvent(at(10, 10), 2));

    CanvasWidget::ModalEdits m;
    m.liquify = which == 0;
    // A warp sets this flag together with its own, as it runs within a free transform.
    m.freeTransform = which == 1 || which == 2;
    m.warp = which == 2;
    m.selectionTransform = which == 3;
    if (which == 4) {
        // A real path session: editing a fill layer's path keeps the brush tool, and a click
        // on empty canvas leaves such a session running.
        const LayerPtr fill = document_->layers->addLayer("Gradient Fill");
        fill->fill.kind = FillKind::Gradient;
        fill->refreshFillContent();
        // The new layer is expected at the top of the stack, so its index is the count less one.
        w->beginGradientPathEdit(document_->layers->count() - 1);
        QVERIFY(w->modalEdits().gradientPath);
    } else {
        w->setModalEditsForTests(m);
    }
    for (int phase = 0; phase < 3; ++phase)
        QVERIFY(w->dispatchToolEvent(at(10, 10), phase));
    const QPointF p = w->canvasToView(QPointF(40, 40));
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    // The same holds for real mouse input: a press that an edit takes must not start a stroke, and
    // the history stays empty.
    QVERIFY(!w->isStroking());
    sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(document_->history->undoCount(), 0);
}

void TestCanvasKeys::shortcutOverrideClaims() {
    auto w = makeCanvas();
    QVERIFY(w);
    // Reports whether the canvas claims a key ahead of the application's shortcuts. Qt events
    // start out accepted, so the flag is cleared first; otherwise each key would look claimed.
    auto claims = [&](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::ShortcutOverride, key, mods);
        e.setAccepted(false);
        QApplication::sendEvent(w.get(), &e);
        return e.isAccepted();
    };
    // With no edit running Return is left to the shortcuts; the same key is claimed as soon as a
    // transform runs.
    QVERIFY(!claims(Qt::Key_Return));
    CanvasWidget::ModalEdits m;
    m.freeTransform = true;
    w->setModalEditsForTests(m);
    QVERIFY(claims(Qt::Key_Return));
    QVERIFY(claims(Qt::Key_Escape));
    QVERIFY(!claims(Qt::Key_W));
    // Return commits the transform in the canvas.
    sendKey(w.get(), Qt::Key_Return);
    QVERIFY(!w->modalEdits().freeTransform);

    // The flags are cleared so that the answers below come from liquify alone. W, refused during
    // the transform, is now one of its keys.
    m = {};
    m.liquify = true;
    w->setModalEditsForTests(m);
    QVERIFY(claims(Qt::Key_W));                             // liquify.push
    QVERIFY(claims(Qt::Key_H, Qt::ControlModifier));        // liquify.toggleMesh
    QVERIFY(claims(Qt::Key_BraceRight, Qt::ShiftModifier)); // brush size, Shift forgiven
    // A combination liquify has no use for stays with the shortcuts.
    QVERIFY(!claims(Qt::Key_K, Qt::ControlModifier));

    m = {};
    m.typeEdit = true;
    w->setModalEditsForTests(m);
    // While text is being edited, even Ctrl+S is claimed.
    QVERIFY(claims(Qt::Key_S, Qt::ControlModifier));
}

void TestCanvasKeys::tabCyclesCursorMode() {
    auto w = makeCanvas();
    QVERIFY(w);
    w->setCursorMode(0);
    QVERIFY(sendKey(w.get(), Qt::Key_Tab));
    QCOMPARE(w->currentCursorMode(), 1);
    // Shift with Tab arrives as Backtab and is not taken, and Ctrl+Tab leaves the mode alone too,
    // so plain Tab is what steps it.
    QVERIFY(!sendKey(w.get(), Qt::Key_Backtab, Qt::ShiftModifier));
    sendKey(w.get(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w->currentCursorMode(), 1);
    // Modes switched off are stepped over.
    AppSettings::instance().settings.setValue(QStringLiteral("canvas/cursorModeMask"), (1 << 1) | (1 << 4));
    sendKey(w.get(), Qt::Key_Tab);
    // The mask has bits 1 and 4 set, so from mode 1 the step passes over 2 and 3 and lands on 4.
    QCOMPARE(w->currentCursorMode(), 4);
    // Lasso paint steps its own modes.
    w->setTool(ToolType::LassoPaint);
    const int lasso = w->currentLassoCursorMode();
    sendKey(w.get(), Qt::Key_Tab);
    // There are three lasso modes, and the step wraps: from 2 it goes back to 0. The brush's
    // cursor mode stays untouched at 4.
    QCOMPARE(w->currentLassoCursorMode(), (lasso + 1) % 3);
    QCOMPARE(w->currentCursorMode(), 4);
}

void TestCanvasKeys::focusStaysInATextField() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* canvas = new CanvasWidget(&window);
    canvas->setMinimumSize(200, 150);
    layout->addWidget(edit);
    layout->addWidget(canvas);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    // Qt gives a widget the keyboard focus only in an active window, so the focus checks have to
    // wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    // The enter event is sent by hand, so the test does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), canvas->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(canvas, &enter);
    QVERIFY(edit->hasFocus());
    // Without a text field in the way the canvas takes the keyboard.
    edit->clearFocus();
    QApplication::sendEvent(canvas, &enter);
    QVERIFY(canvas->hasFocus());
}

void TestCanvasKeys::focusGuardReturnsTheFocus() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Press"), &window);
    auto* edit = new QLineEdit(&window);
    auto* canvas = new CanvasWidget(&window);
    layout->addWidget(button);
    layout->addWidget(edit);
    layout->addWidget(canvas);
    // Declared after the window and so destroyed before it. The filter sits on the application
    // because the focus may go to a widget outside the canvas.
    CanvasFocusGuard guard(canvas, &window);
    qApp->installEventFilter(&guard);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    // Polled, since the guard may hand the focus back later than the button receives it.
    QTRY_VERIFY(canvas->hasFocus());
    edit->setFocus();
    // The pause gives a delayed return of focus time to happen; checking at once could pass before
    // the guard had acted.
    QTest::qWait(20);
    QVERIFY(edit->hasFocus());
    qApp->removeEventFilter(&guard);
}

void TestCanvasKeys::spaceReleasedOutsideResetsTheHand() {
    auto w = makeCanvas();
    QVERIFY(w);
    platform::KeyStateTracker& keys = platform::KeyStateTracker::instance();
    sendKey(w.get(), Qt::Key_Space);
    // The tracker is set by hand beside the key event, so that both agree that Space is down.
    keys.setDown(Qt::Key_Space, true);
    QVERIFY(w->isSpaceHeld());
    QCOMPARE(w->cursor().shape(), Qt::OpenHandCursor);
    // The pointer leaves, Space is let go elsewhere, the pointer comes back.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w.get(), &leave);
    // Only the tracker hears of this release and the widget gets no key event, so the enter event
    // is what must bring it up to date.
    keys.setDown(Qt::Key_Space, false);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(w.get(), &enter);
    QVERIFY(!w->isSpaceHeld());
    QVERIFY(w->cursor().shape() != Qt::OpenHandCursor);
    // A press paints again rather than panning.
    const QPointF p = w->canvasToView(QPointF(30, 30));
    sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(w->isStroking());
    sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void TestCanvasKeys::sameToolAgainCommitsTheTransform() {
    auto w = makeCanvas();
    QVERIFY(w);
    CanvasWidget::ModalEdits m;
    m.freeTransform = true;
    w->setModalEditsForTests(m);
    QSignalSpy tools(w.get(), &CanvasWidget::toolChanged);
    // The brush is already active, so this call ends the transform but announces no change of
    // tool.
    w->setTool(ToolType::Brush);
    QVERIFY(!w->modalEdits().freeTransform);
    QCOMPARE(tools.count(), 0);
    // The eyedropper mode ends on every switch.
    sendKey(w.get(), Qt::Key_I);
    QVERIFY(w->isEyedropperMode());
    QSignalSpy eyedropper(w.get(), &CanvasWidget::eyedropperModeChanged);
    w->setTool(ToolType::Brush);
    QVERIFY(!w->isEyedropperMode());
    QCOMPARE(eyedropper.count(), 1);
    // Crop sets up a frame; leaving it discards the frame.
    w->setTool(ToolType::Crop);
    QVERIFY(w->modalEdits().cropFrame);
    w->setTool(ToolType::Move);
    QVERIFY(!w->modalEdits().cropFrame);
    // Just the switches to Crop and to Move count; choosing the brush twice while it was active
    // added none.
    QCOMPARE(tools.count(), 2);
}

void TestCanvasKeys::polygonOnToolSwitch() {
    auto w = makeCanvas();
    QVERIFY(w);
    w->setTool(ToolType::PolygonalLasso);
    QSignalSpy changed(w.get(), &CanvasWidget::selectionChanged);
    // Two points: discarded, nothing recorded, nothing emitted.
    SelectionToolState& st = w->selectionTools();
    st.polygonOpen = true;
    st.polygonPoints = {{10, 10}, {40, 10}};
    w->setTool(ToolType::Brush);
    QVERIFY(!st.polygonOpen);
    QVERIFY(st.polygonPoints.empty());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(document_->history->undoCount(), 0);

    // Three points combine into the selection with one "Polygonal Lasso" step.
    w->setTool(ToolType::PolygonalLasso);
    st.polygonOpen = true;
    // Three points enclose an area, the least that can become a selection.
    st.polygonPoints = {{10, 10}, {60, 10}, {60, 60}};
    st.polygonMode = SelectionMode::Replace;
    w->setTool(ToolType::Brush);
    QCOMPARE(changed.count(), 1);
    QVERIFY(document_->hasSelection());
    QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Polygonal Lasso")});

    // The same polygon again changes no byte: signalled, not recorded.
    w->setTool(ToolType::PolygonalLasso);
    st.polygonOpen = true;
    st.polygonPoints = {{10, 10}, {60, 10}, {60, 60}};
    // Adding a shape to a selection that already holds it gives the same bytes. The signal count
    // therefore rises to 2 while the history stays at one step.
    st.polygonMode = SelectionMode::Add;
    w->setTool(ToolType::Brush);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(document_->history->undoCount(), 1);
}

void TestCanvasKeys::maskEditingWithoutMask() {
    auto w = makeCanvas();
    QVERIFY(w);
    QSignalSpy mask(w.get(), &CanvasWidget::maskChanged);
    w->setMaskEditing(true);
    // Without a mask the request is dropped silently, so there is no signal.
    QCOMPARE(mask.count(), 0);
    LayerPtr layer = document_->layers->activeLayer();
    QVERIFY(layer);
    layer->ensureMask();
    // Switched off by hand, so that the value checked below can only come from the call under
    // test.
    layer->editMask = false;
    w->setMaskEditing(true);
    QCOMPARE(mask.count(), 1);
    QVERIFY(layer->editMask);
}

void TestCanvasKeys::quickMaskRefusesTheTypeTool() {
    auto w = makeCanvas();
    QVERIFY(w);
    // The type tool is chosen before Quick Mask goes on, so the refusal meets a tool that is
    // already active.
    w->setTool(ToolType::Type);
    w->toggleQuickMask();
    QSignalSpy status(w.get(), &CanvasWidget::statusMessage);
    // True means that the press was taken: it is stopped here and answered with a message.
    QVERIFY(w->dispatchToolEvent(at(10, 10), 0));
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(),
             QStringLiteral("Quick Mask is on - the artwork is locked. Press Q to leave first."));
    // Without a key to name, the hint has to change its wording.
    keys_->keys.remove(QStringLiteral("select.quickMask"));
    w->dispatchToolEvent(at(10, 10), 0);
    QCOMPARE(status.at(1).at(0).toString(),
             QStringLiteral("Quick Mask is on - the artwork is locked. Leave Quick Mask first."));
    // The bindings are shared by the whole run, so the entry is put back.
    keys_->keys.insert(QStringLiteral("select.quickMask"), QKeySequence(QStringLiteral("Q")));
}

QTEST_MAIN(TestCanvasKeys)
#include "test_canvas_keys.moc"
