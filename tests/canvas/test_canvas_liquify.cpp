// Liquify sessions on real paintings through the canvas widget and its GPU engine (Xvfb,
// llvmpipe): apply and cancel against the layers' bytes, feathered selections, several layers
// under one undo group, strokes undone and redone inside the session, the resting twirl, the
// keys, and a set-up that fails.

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "key_test_support.h"
#include "render/liquify_gpu.h"
#include "support/gl_test_context.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;
using test::sendKey;

namespace {

// Size shared by the paintings here and by bytesOf, so a comparison covers the whole canvas. At
// the tile size of 32 that makepaintings use, 160 is five whole tiles, while 120 ends inside a
// fourth row of tiles.
constexpr int kW = 160;
constexpr int kH = 120;

using vesk::test::sendMouse;

// Returns the canvas as tightly packed rows of four bytes a pixel, 160 * 120 * 4 = 76800 bytes, so
// two states compare with ==. The bytes don't tell whether a transparent area owns a tile, which
// is why some tests compare tileCount() as well.
std::vector<uint8_t> bytesOf(const TiledCanvas& canvas) {
    std::vector<uint8_t> out(size_t(kW * kH * 4));
    canvas.readRect(0, 0, kW, kH, out.data(), kW * 4);
    return out;
}

// Reads a single pixel; alpha is the fourth byte, the same layout bytesOf returns.
uint8_t alphaAt(const TiledCanvas& canvas, int x, int y) {
    uint8_t p[4];
    canvas.readRect(x, y, 1, 1, p, 4);
    return p[3];
}

// Green and blue repeat every 16 columns and 8 rows, so a push inside the block changes bytes; in
// a flat colour, paint moved within the block would look unchanged.
void block(TiledCanvas& canvas, const QRect& r, float red) {
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence <=.
    // QRect(20, 16, 60, 44) fills x 20 to 79 and y 16 to 59.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            canvas.setPixel(x, y, Colour{red, float(x % 16) / 16.0f, float(y % 8) / 8.0f, 1.0f});
}

// The painting's own undo through the controller, as the main window runs it.
struct UndoDriver : UndoWindow {
    // Keeps a reference, so the document has to outlive the driver; the test that uses it holds
    // the document in doc_.
    explicit UndoDriver(Document& d) : doc(d) {}
    UndoDocument* currentDocument() override { return &doc.undoTarget(); }
    Document& doc;
};

} // namespace

// The settings store, key bindings and GL probe live for the whole run, while the document and the
// widget are built by makeCanvas() in each test and dropped in cleanup(). The gestures go in as
// synthetic events and the outcome is read from the layers, the session and the history.
class TestCanvasLiquify : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void applyWithoutStrokeChangesNothing();
    void cancelRestoresEveryByte();
    void featheredSelectionLiftsByWeight();
    void twoTargetsApplyAsOneGroup();
    void undoInsideTheSessionReplaysTheStrokes();
    void restingPenKeepsTwirling();
    void altReversesTheTwirl();
    void keysSetSizeStrengthAndMode_data();
    void keysSetSizeStrengthAndMode();
    void altRightDragSetsSizeAndStrength_data();
    void altRightDragSetsSizeAndStrength();
    void failedSetUpAbortsTheSession();
    void showingAnotherPaintingAppliesTheSession();
    void refusals_data();
    void refusals();

private:
    // Reports failure as a bool because a QVERIFY in a helper would return from the helper alone
    // and let the test run on; callers wrap the call in QVERIFY instead.
    bool makeCanvas();
    // Index 0 is the layer a new Document brings along; makeCanvas adds 1 and 2.
    Layer& layer(int i) { return *doc_->layers->layerAt(i); }
    QPointF view(double x, double y) { return w_->canvasToView(QPointF(x, y)); }
    void drag(QPointF from, QPointF to, int steps = 6);
    // Reads the displacement field back from the GPU. That needs the widget's GL context to be
    // current on this thread, so the read sits between makeCurrent() and doneCurrent().
    std::vector<float> field() {
        w_->makeCurrent();
        std::vector<float> f = w_->liquifyEngine().readField();
        w_->doneCurrent();
        return f;
    }

    // Members are destroyed in reverse order, so the widget and the document go before the key
    // bindings and the settings store they were used with.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    test::GlTestContext probe_;
    std::shared_ptr<Document> doc_;
    std::unique_ptr<CanvasWidget> w_;
};

// Runs once before the tests. A failure or skip here keeps the test functions from running, so
// they can take a GL context for granted.
void TestCanvasLiquify::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    keys_ = std::make_unique<test::DefaultKeyBindings>();
    // With no grace period a key release counts at once, so a key sent by one step isn't still
    // held in the next.
    CanvasWidget::setHeldKeyReleaseGraceForTests(0);
    QString why;
    if (!probe_.create(&why)) {
        const QString message = QStringLiteral("no OpenGL 4.5 core context: ") + why;
        // With a display set, a missing context is a failure; without one the whole suite is
        // skipped, so a headless machine doesn't report an error.
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL(qPrintable(message));
        QSKIP(qPrintable(message));
    }
    // Leaves no context current on the thread before the widgets create and use their own.
    probe_.doneCurrent();
}

// Runs before each test and each data row. The clear drops what an earlier row stored, such as the
// drag speeds of altRightDragSetsSizeAndStrength; the frame cap is set after it so that the clear
// can't remove it.
void TestCanvasLiquify::init() {
    AppSettings::instance().settings.clear();
    AppSettings::instance().setFpsCap(0);
}

// Also runs after a failed check, which may have left a session open. The widget goes first, while
// the document it shows is still held.
void TestCanvasLiquify::cleanup() {
    w_.reset();
    doc_.reset();
}

// An opaque base and two blocks on layers 1 and 2; layer 1 active; 100 %.
bool TestCanvasLiquify::makeCanvas() {
    // The new document already has a layer at index 0, so the two added ones land at 1 and 2.
    doc_ = std::make_shared<Document>(kW, kH, 32, uint8_t(0), CanvasShape::Rectangle);
    doc_->layers->addLayer("one");
    doc_->layers->addLayer("two");
    TiledCanvas& base = *layer(0).pixels;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            base.setPixel(x, y, Colour{0.1f, 0.1f, 0.2f, 1.0f});
    // The blocks overlap at x 70 to 79 and y 50 to 59, so a drag such as (60, 40) to (90, 70)
    // starts on layer 1's paint and ends on layer 2's.
    block(*layer(1).pixels, QRect(20, 16, 60, 44), 0.9f);
    block(*layer(2).pixels, QRect(70, 50, 50, 40), 0.3f);
    doc_->layers->activeIndex = 1;
    w_ = std::make_unique<CanvasWidget>();
    w_->resize(320, 240);
    w_->show();
    // The GL set-up may finish after the window is exposed, so it is polled for up to 5 s. On a
    // timeout the function returns before a document is set.
    if (!QTest::qWaitForWindowExposed(w_.get()) ||
        !QTest::qWaitFor([&] { return w_->isGlInitialised(); }, 5000))
        return false;
    w_->setDocument(canvasDocumentFor(doc_));
    // At zoom 1 a canvas pixel is a view pixel; the expected values of the Alt right-drag test
    // depend on it.
    w_->zoomToActualSize();
    w_->setFocus();
    return true;
}

// Plays one stroke in canvas coordinates, with the release at the end point. Moves carry NoButton
// as the changed button and LeftButton as the held one, as Qt reports a real drag.
void TestCanvasLiquify::drag(QPointF from, QPointF to, int steps) {
    sendMouse(w_.get(), QEvent::MouseButtonPress, view(from.x(), from.y()), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        // Counting from 1 skips the start, which the press has covered, and the last step lands
        // exactly on the end point. From x = 60 to 90 in six steps the moves fall at 65, 70 and so
        // on to 90.
        const QPointF p = from + (to - from) * (double(i) / steps);
        sendMouse(w_.get(), QEvent::MouseMove, view(p.x(), p.y()), Qt::NoButton, Qt::LeftButton);
    }
    sendMouse(w_.get(), QEvent::MouseButtonRelease, view(to.x(), to.y()), Qt::LeftButton, Qt::NoButton);
}

void TestCanvasLiquify::applyWithoutStrokeChangesNothing() {
    QVERIFY(makeCanvas());
    const std::vector<uint8_t> before = bytesOf(*layer(1).pixels);
    const size_t tiles = layer(1).pixels->tileCount();
    // Counts both edges of the session: one signal when it begins and a second when it ends.
    QSignalSpy mode(w_.get(), &CanvasWidget::liquifyModeChanged);
    w_->beginLiquify();
    QVERIFY(w_->isLiquifyActive());
    QVERIFY(w_->modalEdits().liquify);
    QCOMPARE(mode.count(), 1);
    // With nothing selected, the session's window is the whole canvas.
    QCOMPARE(w_->liquifySession().window, (Rect{0, 0, kW, kH}));
    QCOMPARE(doc_->stats.liquifySessions, uint64_t(1));
    QCOMPARE(alphaAt(*layer(1).pixels, 30, 30), uint8_t(0)); // lifted out while the session runs
    QVERIFY(!w_->grabFramebuffer().isNull());                // a frame with the preview in the slot
    sendKey(w_.get(), Qt::Key_Return);
    QVERIFY(!w_->isLiquifyActive());
    QVERIFY(!w_->modalEdits().liquify);
    QCOMPARE(mode.count(), 2);
    QCOMPARE(bytesOf(*layer(1).pixels), before);
    QCOMPARE(layer(1).pixels->tileCount(), tiles);
    // Applying without a stroke leaves no history entry, so there is no empty step to undo.
    QCOMPARE(doc_->history->undoCount(), 0);
}

void TestCanvasLiquify::cancelRestoresEveryByte() {
    QVERIFY(makeCanvas());
    const std::vector<uint8_t> before = bytesOf(*layer(1).pixels);
    const size_t tiles = layer(1).pixels->tileCount();
    w_->beginLiquify();
    QVERIFY(w_->isLiquifyActive());
    drag({40, 30}, {120, 100}); // pushes paint into tiles that hold nothing
    // Makes sure a stroke was recorded; otherwise the restored bytes below would prove nothing.
    QCOMPARE(w_->liquifyHistoryCount(), 1);
    QVERIFY(w_->isLiquifyActive()); // between strokes too
    sendKey(w_.get(), Qt::Key_Escape);
    QVERIFY(!w_->isLiquifyActive());
    QCOMPARE(bytesOf(*layer(1).pixels), before);
    // Catches tiles left behind by the stroke, which could be fully transparent and so pass the
    // byte comparison.
    QCOMPARE(layer(1).pixels->tileCount(), tiles);
    QCOMPARE(doc_->history->undoCount(), 0);
    QCOMPARE(w_->liquifyHistoryCount(), 0);
}

void TestCanvasLiquify::featheredSelectionLiftsByWeight() {
    QVERIFY(makeCanvas());
    // Weight 128 of 255 splits the block's alpha of 255: 128 goes into the session and 127 stays
    // on the layer, as the next checks show.
    doc_->selection->fillRect(20, 16, 60, 44, 128);
    w_->beginLiquify();
    QVERIFY(w_->isLiquifyActive());
    QCOMPARE(alphaAt(*layer(1).pixels, 30, 30), uint8_t(127)); // half stays behind
    QCOMPARE(w_->liquifySession().snapshot().pixelColor(30, 30).alpha(), 128);
    // The push is 8 px long and the checked pixel lies 10 px inside the block's left edge, so the
    // block's paint still covers it afterwards.
    drag({70, 40}, {78, 40}, 2); // a short push on the far side of the block
    sendKey(w_.get(), Qt::Key_Return);
    QVERIFY(!w_->isLiquifyActive());
    // The lifted part a goes back over the remainder d as a source-over blend: 0.498 * 0.498 +
    // 0.502 = 0.750, which is 191 of 255. The result is therefore below the original 255.
    const double a = 128.0 / 255.0, d = 127.0 / 255.0;
    QCOMPARE(int(alphaAt(*layer(1).pixels, 30, 30)), int(std::lround(((1 - a) * d + a) * 255.0)));
    QCOMPARE(doc_->history->undoCount(), 1);
    QCOMPARE(doc_->history->undoTop()->label, std::string("Liquify"));
}

void TestCanvasLiquify::twoTargetsApplyAsOneGroup() {
    QVERIFY(makeCanvas());
    const std::vector<uint8_t> one = bytesOf(*layer(1).pixels), two = bytesOf(*layer(2).pixels);
    // Layer 1 is also the active layer, so the session counts layer 2 as its one extra target.
    w_->setMultiTargetLayers({1, 2});
    w_->beginLiquify();
    QVERIFY(w_->isLiquifyActive());
    QCOMPARE(int(w_->liquifyExtraTargets().size()), 1);
    drag({60, 40}, {90, 70});
    sendKey(w_.get(), Qt::Key_Return);
    QCOMPARE(doc_->history->undoCount(), 2);
    const HistoryEntry& a = *doc_->history->undoList()[0];
    const HistoryEntry& b = *doc_->history->undoList()[1];
    QCOMPARE(a.label, std::string("Liquify"));
    QCOMPARE(b.label, std::string("Liquify"));
    // Two ungrouped entries with id 0 would pass the equality check below, so a non-zero id is
    // asked for first.
    QVERIFY(a.groupId != 0);
    QCOMPARE(a.groupId, b.groupId);
    // Targets 1 and 2 add up to 3 whichever entry was recorded first.
    QCOMPARE(a.target + b.target, 3);
    const std::vector<uint8_t> oneAfter = bytesOf(*layer(1).pixels), twoAfter = bytesOf(*layer(2).pixels);
    QVERIFY(oneAfter != one);
    QVERIFY(twoAfter != two);

    UndoDriver window(*doc_);
    UndoController undo(window);
    // A single undo has to take back both entries, because they share a group id; the redo below
    // brings both back.
    undo.onUndo();
    QCOMPARE(doc_->history->undoCount(), 0);
    QCOMPARE(bytesOf(*layer(1).pixels), one);
    QCOMPARE(bytesOf(*layer(2).pixels), two);
    undo.onRedo();
    QCOMPARE(doc_->history->undoCount(), 2);
    QCOMPARE(bytesOf(*layer(1).pixels), oneAfter);
    QCOMPARE(bytesOf(*layer(2).pixels), twoAfter);
}

void TestCanvasLiquify::undoInsideTheSessionReplaysTheStrokes() {
    QVERIFY(makeCanvas());
    w_->beginLiquify();
    // Created after the session has begun, so signals from its start aren't counted.
    QSignalSpy history(w_.get(), &CanvasWidget::liquifyHistoryChanged);
    drag({30, 30}, {50, 30});
    drag({40, 50}, {40, 70});
    const std::vector<float> afterTwo = field();
    drag({60, 20}, {80, 40});
    QCOMPARE(w_->liquifyHistoryCount(), 3);
    // The active flag is the number of strokes in effect, while the history count includes undone
    // ones. After one undo they read 2 and 3.
    QCOMPARE(w_->liquifyActiveFlag(), 3);
    QVERIFY(field() != afterTwo);
    w_->undoLiquifyStroke();
    QCOMPARE(w_->liquifyActiveFlag(), 2);
    QCOMPARE(w_->liquifyHistoryCount(), 3);
    // Compares floats exactly: replaying the first two strokes has to give the same field bit for
    // bit as drawing them did.
    QCOMPARE(field(), afterTwo);
    w_->redoLiquifyStroke();
    QCOMPARE(w_->liquifyActiveFlag(), 3);
    // Position 0 stands before the first stroke, where the field must be zero throughout.
    w_->jumpLiquifyHistory(0);
    QCOMPARE(w_->liquifyActiveFlag(), 0);
    const std::vector<float> cleared = field();
    QVERIFY(std::all_of(cleared.begin(), cleared.end(), [](float v) { return v == 0.0f; }));
    w_->jumpLiquifyHistory(2);
    QCOMPARE(field(), afterTwo);
    // Three strokes, one undo, one redo and two jumps make at least seven signals.
    QVERIFY(history.count() >= 7);
    // A new stroke drops the third.
    const std::vector<LiquifyDab> third = w_->liquifySession().strokes[2];
    // Drawn with two of three strokes in effect. The undone third is dropped and the new one takes
    // its place, so the count stays at 3 and only the dabs tell them apart.
    drag({100, 90}, {110, 95});
    QCOMPARE(w_->liquifyHistoryCount(), 3);
    QVERIFY(w_->liquifySession().strokes[2] != third);
    sendKey(w_.get(), Qt::Key_Escape);
}

void TestCanvasLiquify::restingPenKeepsTwirling() {
    QVERIFY(makeCanvas());
    w_->beginLiquify();
    sendKey(w_.get(), Qt::Key_C);
    QCOMPARE(w_->liquifySession().mode, uint8_t(1));
    sendMouse(w_.get(), QEvent::MouseButtonPress, view(50, 40), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(int(w_->liquifySession().currentStroke.size()), 1); // the press dab
    // No event is sent while waiting, so the dabs after the first come from time passing with the
    // pen held still.
    QVERIFY(QTest::qWaitFor([&] { return w_->liquifySession().currentStroke.size() >= 4; }, 3000));
    for (const LiquifyDab& d : w_->liquifySession().currentStroke) {
        QCOMPARE(d.mode, 1);
        // The pointer hasn't moved, so the added dabs stay on the pressed point.
        QCOMPARE(d.centreX, 50.0f);
    }
    sendMouse(w_.get(), QEvent::MouseButtonRelease, view(50, 40), Qt::LeftButton, Qt::NoButton);
    // The release has moved the dabs from currentStroke to the end of strokes, so they are counted
    // there. A timer still running would add to them during the wait below.
    const int dabs = int(w_->liquifySession().strokes.back().size());
    QTest::qWait(60);
    QCOMPARE(int(w_->liquifySession().strokes.back().size()), dabs); // released: no more
    QCOMPARE(w_->liquifyHistoryCount(), 1);
    sendKey(w_.get(), Qt::Key_Escape);
}

void TestCanvasLiquify::altReversesTheTwirl() {
    QVERIFY(makeCanvas());
    w_->beginLiquify();
    w_->setLiquifyMode(1);
    sendMouse(w_.get(), QEvent::MouseButtonPress, view(50, 40), Qt::LeftButton, Qt::LeftButton,
              Qt::AltModifier);
    QVERIFY(!w_->liquifySession().currentStroke.empty());
    // The same press without Alt records mode 1, as in restingPenKeepsTwirling; the modifier
    // changes the mode stored in the dab.
    QCOMPARE(w_->liquifySession().currentStroke.front().mode, 2);
    sendMouse(w_.get(), QEvent::MouseButtonRelease, view(50, 40), Qt::LeftButton, Qt::NoButton,
              Qt::AltModifier);
    sendKey(w_.get(), Qt::Key_Escape);
}

// A session starts with size 250, strength 0.5 and mode 0. Each row changes one of them and
// expects the other two at their starting values.
void TestCanvasLiquify::keysSetSizeStrengthAndMode_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<float>("size");
    QTest::addColumn<float>("strength");
    QTest::addColumn<int>("mode");
    QTest::newRow("size up stops at 2000") << int(Qt::Key_BracketRight) << false << 2000.0f << 0.5f << 0;
    QTest::newRow("size down stops at 8") << int(Qt::Key_BracketLeft) << false << 8.0f << 0.5f << 0;
    QTest::newRow("strength up stops at 1") << int(Qt::Key_BracketRight) << true << 250.0f << 1.0f << 0;
    QTest::newRow("strength down stops at 0.05") << int(Qt::Key_BracketLeft) << true << 250.0f << 0.05f << 0;
    QTest::newRow("pinch") << int(Qt::Key_S) << false << 250.0f << 0.5f << 2;
    QTest::newRow("expand") << int(Qt::Key_B) << false << 250.0f << 0.5f << 3;
    QTest::newRow("reconstruct") << int(Qt::Key_E) << false << 250.0f << 0.5f << 6;
}

void TestCanvasLiquify::keysSetSizeStrengthAndMode() {
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(float, size);
    QFETCH(float, strength);
    QFETCH(int, mode);
    QVERIFY(makeCanvas());
    w_->beginLiquify();
    QVERIFY(w_->isLiquifyActive());
    // Sixty presses are enough to run into the limits. For the mode keys the repeats show that a
    // second press doesn't switch the mode back.
    for (int i = 0; i < 60; ++i)
        sendKey(w_.get(), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(std::abs(w_->liquifySession().size - size) < 1e-3f);
    QVERIFY(std::abs(w_->liquifySession().strength - strength) < 1e-4f);
    QCOMPARE(int(w_->liquifySession().mode), mode);
    QVERIFY(w_->isLiquifyActive()); // none of these ends the session
    sendKey(w_.get(), Qt::Key_Escape);
}

void TestCanvasLiquify::altRightDragSetsSizeAndStrength_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<float>("size");
    QTest::addColumn<float>("strength");
    // 50 px right and 40 px down at zoom 1 from size 250 and strength 0.5.
    QTest::newRow("default speed") << 100 << 380.0f << 0.76f;
    // At 100 % the drag adds 130 to the size and 0.26 to the strength. At 200 % it adds 260 and
    // 0.52, and 0.5 + 0.52 is held at 1. A speed of 1 % counts as 25 % and adds 32.5 and 0.065.
    QTest::newRow("double speed") << 200 << 510.0f << 1.0f;
    QTest::newRow("speed clamped to 25 %") << 1 << 282.5f << 0.565f;
}

void TestCanvasLiquify::altRightDragSetsSizeAndStrength() {
    QFETCH(int, speed);
    QFETCH(float, size);
    QFETCH(float, strength);
    // Set ahead of makeCanvas(), so the widget is built with these speeds already stored; init()
    // clears them before the next row.
    AppSettings::instance().setAltDragSizeSpeedPct(speed);
    AppSettings::instance().setAltDragRateSpeedPct(speed);
    QVERIFY(makeCanvas());
    w_->beginLiquify();
    const QPointF start = view(80, 60);
    sendMouse(w_.get(), QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton, Qt::AltModifier);
    QVERIFY(w_->brushAdjustDragActive());
    // The drag puts a real mouse back where it began after every move, so each move is measured
    // from the start: 50 px right, then 40 px down.
    sendMouse(w_.get(), QEvent::MouseMove, start + QPointF(50, 0), Qt::NoButton, Qt::RightButton, Qt::AltModifier);
    sendMouse(w_.get(), QEvent::MouseMove, start + QPointF(0, 40), Qt::NoButton, Qt::RightButton, Qt::AltModifier);
    QVERIFY2(std::abs(w_->liquifySession().size - size) < 1e-3f, qPrintable(QString::number(w_->liquifySession().size)));
    QVERIFY(std::abs(w_->liquifySession().strength - strength) < 1e-4f);
    sendMouse(w_.get(), QEvent::MouseButtonRelease, start + QPointF(50, 40), Qt::RightButton, Qt::NoButton,
              Qt::AltModifier);
    QVERIFY(!w_->brushAdjustDragActive());
    QCOMPARE(w_->liquifyHistoryCount(), 0); // the drag put no dab down
    QVERIFY(w_->isLiquifyActive());
    sendKey(w_.get(), Qt::Key_Escape);
}

void TestCanvasLiquify::failedSetUpAbortsTheSession() {
    QVERIFY(makeCanvas());
    const std::vector<uint8_t> before = bytesOf(*layer(1).pixels);
    // Replaces one compute shader by text that can't compile. It has to be in place before
    // beginLiquify(), whose GPU set-up then fails.
    w_->liquifyEngine().shaderSources().setOverride(QStringLiteral("liquify_warp.comp"),
                                                    "#version 450 core\nvoid main() { nonsense; }\n");
    QSignalSpy mode(w_.get(), &CanvasWidget::liquifyModeChanged);
    QStringList warnings;
    // qInstallMessageHandler takes a plain function pointer, so the lambda can't capture. It
    // reaches the local list through this static pointer, which is set back to null once the
    // handler is gone.
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtWarningMsg && sink)
                sink->append(m);
        });
    w_->beginLiquify();
    // Put back before the checks, since a failed QVERIFY returns at once and would leave the
    // handler writing into a list that no longer exists.
    qInstallMessageHandler(previous);
    sink = nullptr;
    QVERIFY(!w_->isLiquifyActive());
    QVERIFY(!w_->modalEdits().liquify);
    // A session that fails to start sends no signal, so listeners don't see it open and close.
    QCOMPARE(mode.count(), 0);
    QVERIFY(warnings.contains(QStringLiteral("liquify: gpu init failed - session aborted")));
    QCOMPARE(bytesOf(*layer(1).pixels), before);
    QCOMPARE(doc_->stats.liquifySessions, uint64_t(0));
    // Fixed, the next attempt works.
    w_->liquifyEngine().shaderSources().clearOverrides();
    // Shows that the failure isn't remembered: the same widget and engine start a session once the
    // source compiles.
    w_->beginLiquify();
    QVERIFY(w_->isLiquifyActive());
    sendKey(w_.get(), Qt::Key_Escape);
}

void TestCanvasLiquify::showingAnotherPaintingAppliesTheSession() {
    QVERIFY(makeCanvas());
    const std::vector<uint8_t> before = bytesOf(*layer(1).pixels);
    w_->beginLiquify();
    drag({30, 30}, {60, 40});
    // Same size as the first painting and painted in the same area, so strokes applied to the
    // wrong document would change its bytes.
    auto other = std::make_shared<Document>(kW, kH, 32, uint8_t(0), CanvasShape::Rectangle);
    other->layers->addLayer("one");
    other->layers->activeIndex = 1;
    block(*other->layers->layerAt(1)->pixels, QRect(10, 10, 100, 80), 0.5f);
    const std::vector<uint8_t> otherBefore = bytesOf(*other->layers->layerAt(1)->pixels);
    // The switch itself has to finish the session on the old painting, before the new one takes
    // its place.
    w_->setDocument(canvasDocumentFor(other));
    QVERIFY(!w_->isLiquifyActive());
    QCOMPARE(doc_->history->undoCount(), 1);
    QVERIFY(bytesOf(*layer(1).pixels) != before);
    // The point lies inside layer 1's block, x 20 to 79 and y 16 to 59; had the lifted pixels not
    // been put back, it would be transparent.
    QCOMPARE(alphaAt(*layer(1).pixels, 75, 50), uint8_t(255)); // nothing left lifted out
    QCOMPARE(bytesOf(*other->layers->layerAt(1)->pixels), otherBefore);
    QCOMPARE(other->history->undoCount(), 0);
}

void TestCanvasLiquify::refusals_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("locked layer") << 0;
    QTest::newRow("empty layer") << 1;
    QTest::newRow("time is up") << 2;
}

void TestCanvasLiquify::refusals() {
    QFETCH(int, kind);
    QVERIFY(makeCanvas());
    if (kind == 0)
        layer(1).locked = true;
    if (kind == 1)
        layer(1).pixels->clear();
    if (kind == 2) {
        // The timer started 5 s ago with a limit of 1 s, so the time ran out before the session is
        // asked for.
        doc_->limits.limitTime = true;
        doc_->limits.timeLimitSeconds = 1;
        doc_->limits.timerStartMs = challengeClockMs() - 5000;
    }
    // Taken after the set-up above, so the emptied layer is compared with its empty state.
    const std::vector<uint8_t> before = bytesOf(*layer(1).pixels);
    QSignalSpy mode(w_.get(), &CanvasWidget::liquifyModeChanged);
    w_->beginLiquify();
    QVERIFY(!w_->isLiquifyActive());
    QCOMPARE(mode.count(), 0);
    QCOMPARE(bytesOf(*layer(1).pixels), before);
}

// Supplies main() with a QApplication, which the widget needs. The moc include below is required
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestCanvasLiquify)
#include "test_canvas_liquify.moc"
