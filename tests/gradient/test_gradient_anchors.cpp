// The anchors strip driven with mouse events on a real 217-pixel widget (ramp positions sit at
// x = 8 + 200 p), its operations, and the colour slider's mapping, handle and ramp image.
#include "document/tiles/gradient_stops.h"
#include "support/widget_events.h"
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_slider.h"

#include <QColorDialog>
#include <QPainter>
#include <QtTest>

using namespace vesk;
using vesk::test::sendMouse;

namespace {

using Stops = std::vector<GradientStop>;

constexpr Colour kBlack{0, 0, 0, 1};
constexpr Colour kWhite{1, 1, 1, 1};
constexpr Colour kRed{1, 0, 0, 1};
constexpr Colour kBlue{0, 0, 1, 1};

// The midpoint belongs to the gap that follows the stop, as a fraction of that gap, so the one on
// a ramp's last stop bends nothing. 0.5 is an even blend.
GradientStop stop(float position, Colour colour, float midpoint = 0.5f) {
    return GradientStop{position, colour, midpoint};
}

// Ramps are compared as text, so a failure prints every value. arg() writes six significant
// digits, which hides float noise: a position computed from pixels as about 0.56 matches the
// literal 0.56f.
QString describe(const Stops& stops) {
    QStringList parts;
    for (const GradientStop& s : stops)
        parts << QStringLiteral("%1 (%2 %3 %4 %5) m%6")
                     .arg(s.position)
                     .arg(s.colour.r)
                     .arg(s.colour.g)
                     .arg(s.colour.b)
                     .arg(s.colour.a)
                     .arg(s.midpoint);
    return parts.join(QStringLiteral(", "));
}

// One step of a gesture and the strip's tooltip after it.
struct Step {
    // The runner in gestures() also takes 'P', a press of the right button.
    char kind; // 'p' press, 'm' move with the left button held, 'r' release
    QPoint at;
    // Left as {}, it demands that no tooltip is set after the step.
    QString tooltip;
};

// Records the strip's signals in order: R for rampChanged, S for selectedAnchorChanged.
struct SignalLog {
    QString text;
    // The lambdas hold this object's address and have no context object to end the connections
    // with it. A log must therefore stay where it was built, and the widget must not signal once
    // the log is gone.
    explicit SignalLog(GradientAnchorsWidget& w) {
        QObject::connect(&w, &GradientAnchorsWidget::rampChanged, [this] { text += QLatin1Char('R'); });
        QObject::connect(&w, &GradientAnchorsWidget::selectedAnchorChanged,
                         [this] { text += QLatin1Char('S'); });
    }
};

// Clicks the handle as a user would, at y 44 inside the strip's band, and lets go so that no drag
// is left running. A failed comparison here leaves only this helper; the calling test goes on.
void selectAnchor(GradientAnchorsWidget& w, int index) {
    const QPoint at(8 + int(std::lround(200.0 * w.stops()[size_t(index)].position)), 44);
    sendMouse(&w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(w.selectedAnchor(), index);
}

// Selects an anchor by clicking its handle on a ramp of evenly spread anchors, then loads the
// real stops: the selection keeps its index, so stacked handles can be selected too.
void selectThenLoad(GradientAnchorsWidget& w, int index, const Stops& stops) {
    // Needs two stops or more, as the spacing divides by size - 1. Four stops go to 0, 1/3, 2/3
    // and 1, at x 8, 75, 141 and 208, too far apart for a click to reach the wrong handle.
    Stops spread;
    for (size_t i = 0; i < stops.size(); ++i)
        spread.push_back(stop(float(i) / float(stops.size() - 1), kBlack));
    w.setAnchors(spread);
    selectAnchor(w, index);
    w.setAnchors(stops);
    QCOMPARE(w.selectedAnchor(), index);
}

// The strip at 217 px, below its own minimum, so positions sit at x = 8 + 200 p.
void at217(GradientAnchorsWidget& w) {
    // The minimum must go first: resize() is held to the minimum size, which starts at 220 px
    // wide. Of the 217 px, 17 are margin and 200 are ramp.
    w.setMinimumSize(0, 0);
    w.resize(217, 53);
    QCOMPARE(w.width(), 217);
}

// Has to match the widget's tooltip letter for letter, since gestures() compares it after each
// step.
const QString kRemove = QStringLiteral("Release to remove this anchor");

} // namespace

// addColumn and QFETCH carry these types in a QVariant, which needs them declared as metatypes, at
// global scope and ahead of the first use.
Q_DECLARE_METATYPE(Stops)
Q_DECLARE_METATYPE(GradientStop)
Q_DECLARE_METATYPE(std::vector<Step>)

class TestGradientAnchors : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls the slot with the _data ending first to fill a table, then runs the slot of the
    // plain name once for each row. A slot without such a partner runs once.
    void initialRamp();
    void gestures_data();
    void gestures();
    void hitTests_data();
    void hitTests();
    void positionAt_data();
    void positionAt();
    void deleteKeys_data();
    void deleteKeys();
    void setAnchorsEmitsOnlySelection();
    void resortMatchesAllSixValues_data();
    void resortMatchesAllSixValues();
    void flipMirrorsMidpoints();
    void anchorColourDialog_data();
    void anchorColourDialog();

    void sliderMapsPointer_data();
    void sliderMapsPointer();
    void sliderCurrentValueEmitsNothing();
    void sliderHandle_data();
    void sliderHandle();
    void sliderDimmed();
    void sliderRamp_data();
    void sliderRamp();
};

// Leaves out at217(), which would wipe the minimum size tested here. Mouse tracking is what makes
// moves arrive with no button held.
void TestGradientAnchors::initialRamp() {
    GradientAnchorsWidget w;
    QCOMPARE(describe(w.stops()), describe({stop(0, kBlack), stop(1, kWhite)}));
    QCOMPARE(w.selectedAnchor(), 0);
    QCOMPARE(w.minimumSize(), QSize(220, 53));
    QCOMPARE(w.focusPolicy(), Qt::ClickFocus);
    QVERIFY(w.hasMouseTracking());
}

// The ramp, selection and log are compared after the last step, and a row without an 'r' ends with
// the button still down. A press on a handle or a diamond logs S even where the selected index
// stays 0.
void TestGradientAnchors::gestures_data() {
    QTest::addColumn<Stops>("start");
    QTest::addColumn<std::vector<Step>>("steps");
    QTest::addColumn<Stops>("expected");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("signalLog");

    // In the first row the gap runs from x 8 to x 28, and the press at 18 goes to the diamond
    // although both handles are only 10 px away. The move to 26 gives a midpoint of (26 - 8) / 20
    // = 0.9.
    const Colour grey{0.5f, 0.5f, 0.5f, 1};
    // The diamond of the first gap sits at x 18, 10 px from the first handle.
    QTest::newRow("midpoint before a near handle")
        << Stops{stop(0, kBlack), stop(0.1f, grey), stop(1, kWhite)}
        << std::vector<Step>{{'p', {18, 40}, {}}, {'m', {26, 40}, {}}, {'r', {26, 40}, {}}}
        << Stops{stop(0, kBlack, 0.9f), stop(0.1f, grey), stop(1, kWhite)} << 0 << "SR";
    // The gap is the whole ramp, so x 300 would be (300 - 8) / 200 = 1.46; the midpoint stops at
    // 0.95.
    QTest::newRow("midpoint clamped") << Stops{stop(0, kBlack), stop(1, kWhite)}
                                      << std::vector<Step>{{'p', {108, 40}, {}}, {'m', {300, 40}, {}}}
                                      << Stops{stop(0, kBlack, 0.95f), stop(1, kWhite)} << 0 << "SR";
    const Stops blackWhite{stop(0, kBlack), stop(1, kWhite)};
    // The press at x 58 is position 0.25, clear of the handles and the diamond. The new stop takes
    // the ramp's colour there and keeps it when dragged to x 158, position 0.75. The log reads R
    // for the added stop, S for its selection, R for the drag.
    QTest::newRow("new anchor of the ramp's colour, dragged")
        << blackWhite << std::vector<Step>{{'p', {58, 47}, {}}, {'m', {158, 40}, {}}}
        << Stops{stop(0, kBlack), stop(0.75f, sampleGradientStops(blackWhite, 0.25f)), stop(1, kWhite)} << 1
        << "RSR";
    // The band ends at y 32 on top. The move shows that a press which hit nothing starts no drag
    // either.
    QTest::newRow("above the band adds nothing")
        << blackWhite << std::vector<Step>{{'p', {58, 31}, {}}, {'m', {80, 31}, {}}} << blackWhite << 0 << "";
    QTest::newRow("below the band adds nothing")
        << blackWhite << std::vector<Step>{{'p', {58, 49}, {}}} << blackWhite << 0 << "";
    // A left press at this point would add an anchor, so only the button makes the difference.
    QTest::newRow("right button adds nothing")
        << blackWhite << std::vector<Step>{{'P', {58, 40}, {}}} << blackWhite << 0 << "";
    // The one S comes from the press. Moves that leave the position at 1 send no R, and even at y
    // 90, deep in the zone where an inner anchor would be offered for removal, the tooltip stays
    // empty.
    QTest::newRow("end anchor stays at 1, never offered for removal")
        << blackWhite
        << std::vector<Step>{{'p', {208, 40}, {}},
                             {'m', {150, 40}, {}},
                             {'m', {150, 90}, {}},
                             {'r', {150, 90}, {}}}
        << blackWhite << 1 << "S";
    // The pointer at x 60 stands for 0.26, but dragging the first anchor puts it on 0 wherever the
    // pointer is.
    QTest::newRow("end anchor elsewhere jumps to 0")
        << Stops{stop(0.2f, kBlack), stop(0.9f, kWhite)}
        << std::vector<Step>{{'p', {48, 40}, {}}, {'m', {60, 40}, {}}}
        << Stops{stop(0, kBlack), stop(0.9f, kWhite)} << 0 << "SR";
    // The strip is 53 px high, so y 63 is the first row of the removal zone. The log is S for the
    // press, R for the move to x 120, then R and S for the removal on release; entering and
    // crossing the zone sends nothing. Index 1 is then the white end stop.
    QTest::newRow("inner anchor off the strip and back, then removed")
        << Stops{stop(0, kBlack), stop(0.5f, grey), stop(1, kWhite)}
        << std::vector<Step>{{'p', {108, 40}, {}},      {'m', {108, 62}, {}}, // 9 px below: not yet
                             {'m', {108, 63}, kRemove},                       // 10 px below
                             {'m', {150, 70}, kRemove},                       // in the zone nothing moves
                             {'m', {120, 40}, {}},      {'m', {120, 63}, kRemove}, {'r', {120, 63}, {}}}
        << Stops{stop(0, kBlack), stop(1, kWhite)} << 1 << "SRRS";
    // Leaving the zone withdraws the offer, so the release keeps the anchor, now at (120 - 8) /
    // 200 = 0.56.
    QTest::newRow("inner anchor back from the zone follows the pointer")
        << Stops{stop(0, kBlack), stop(0.5f, grey), stop(1, kWhite)}
        << std::vector<Step>{{'p', {108, 40}, {}},
                             {'m', {108, 80}, kRemove},
                             {'m', {120, 40}, {}},
                             {'r', {120, 40}, {}}}
        << Stops{stop(0, kBlack), stop(0.56f, grey), stop(1, kWhite)} << 1 << "SR";
    // The first move takes red to 0.85, past blue, and its index from 1 to 2. The second move must
    // still drag red, to 0.9; a drag tied to the old index would move blue. The change of index
    // sends no S of its own.
    QTest::newRow("dragged past its neighbour keeps the same stop")
        << Stops{stop(0, kBlack), stop(0.3f, kRed), stop(0.6f, kBlue), stop(1, kWhite)}
        << std::vector<Step>{{'p', {68, 40}, {}}, {'m', {178, 40}, {}}, {'m', {188, 40}, {}}}
        << Stops{stop(0, kBlack), stop(0.6f, kBlue), stop(0.9f, kRed), stop(1, kWhite)} << 2 << "SRR";
}

void TestGradientAnchors::gestures() {
    QFETCH(Stops, start);
    QFETCH(std::vector<Step>, steps);
    QFETCH(Stops, expected);
    QFETCH(int, selected);
    QFETCH(QString, signalLog);

    GradientAnchorsWidget w;
    at217(w);
    w.setAnchors(start);
    // Connected after setAnchors(), so that loading the ramp leaves nothing in the log.
    SignalLog log(w);
    for (const Step& s : steps) {
        switch (s.kind) {
        case 'p':
            sendMouse(&w, QEvent::MouseButtonPress, s.at, Qt::LeftButton, Qt::LeftButton);
            break;
        case 'P':
            sendMouse(&w, QEvent::MouseButtonPress, s.at, Qt::RightButton, Qt::RightButton);
            break;
        case 'm':
            // A move has no button that caused it; the left one is passed as held, which is what
            // makes it a drag.
            sendMouse(&w, QEvent::MouseMove, s.at, Qt::NoButton, Qt::LeftButton);
            break;
        default:
            sendMouse(&w, QEvent::MouseButtonRelease, s.at, Qt::LeftButton, Qt::NoButton);
        }
        // Checked at every step because the offer to remove can come and go within one gesture.
        QCOMPARE(w.toolTip(), s.tooltip);
    }
    QCOMPARE(describe(w.stops()), describe(expected));
    QCOMPARE(w.selectedAnchor(), selected);
    QCOMPARE(log.text, signalLog);
}

// An expected -1 means nothing was hit. Anchor and midpoint are asked for separately, so one point
// can hit both.
void TestGradientAnchors::hitTests_data() {
    QTest::addColumn<Stops>("stops");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("midpoint");

    const Stops three{stop(0, kBlack), stop(0.5f, kRed), stop(1, kWhite)};
    // Both middle stops sit at x 108, so the gap between them has no width and its diamond,
    // midpoint 1, lies on the same spot as the two handles.
    const Stops stacked{stop(0, kBlack), stop(0.5f, kRed), stop(0.5f, kBlue), stop(1, kWhite)};
    QTest::newRow("on a handle") << three << 0 << QPoint(108, 40) << 1 << -1;
    QTest::newRow("12 px from a handle") << three << 0 << QPoint(120, 40) << 1 << -1;
    QTest::newRow("13 px from a handle") << three << 0 << QPoint(121, 40) << -1 << -1;
    // The same point misses this handle in the row before: being selected gives a handle a longer
    // reach than the usual 12 px.
    QTest::newRow("13 px from the selected handle") << three << 1 << QPoint(121, 40) << 1 << -1;
    QTest::newRow("stacked: the first wins a tie") << stacked << 0 << QPoint(108, 40) << 1 << 1;
    QTest::newRow("stacked: the selected wins a tie") << stacked << 2 << QPoint(108, 40) << 2 << 1;
    // The band takes in both its edges, y 32 and y 48.
    QTest::newRow("top of the band") << three << 0 << QPoint(108, 32) << 1 << -1;
    QTest::newRow("above the band") << three << 0 << QPoint(108, 31) << -1 << -1;
    QTest::newRow("bottom of the band") << three << 0 << QPoint(108, 48) << 1 << -1;
    QTest::newRow("below the band") << three << 0 << QPoint(108, 49) << -1 << -1;
    // The diamonds of the two gaps sit at x 58 and 158.
    QTest::newRow("5 px from a diamond") << three << 0 << QPoint(63, 40) << -1 << 0;
    QTest::newRow("6 px from a diamond") << three << 0 << QPoint(64, 40) << -1 << -1;
    QTest::newRow("second diamond") << three << 0 << QPoint(155, 40) << -1 << 1;
}

void TestGradientAnchors::hitTests() {
    QFETCH(Stops, stops);
    QFETCH(int, selected);
    QFETCH(QPoint, point);
    QFETCH(int, anchor);
    QFETCH(int, midpoint);
    GradientAnchorsWidget w;
    at217(w);
    selectThenLoad(w, selected, stops);
    QCOMPARE(w.anchorAt(point), anchor);
    QCOMPARE(w.midpointAt(point), midpoint);
}

// The position is (x - 8) / (width - 17). At 217 px, x 0 gives -8 / 200 = -0.04 and x 216 gives
// 208 / 200 = 1.04. A width of 17 leaves no length to divide by, and the answer is 0.
void TestGradientAnchors::positionAt_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    QTest::addColumn<float>("position");
    QTest::newRow("left end") << 217 << 8 << 0.0f;
    QTest::newRow("middle") << 217 << 108 << 0.5f;
    QTest::newRow("right end") << 217 << 208 << 1.0f;
    QTest::newRow("left of the ramp, not clamped") << 217 << 0 << -0.04f;
    QTest::newRow("right of the ramp, not clamped") << 217 << 216 << 1.04f;
    QTest::newRow("no usable length") << 17 << 12 << 0.0f;
}

void TestGradientAnchors::positionAt() {
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(float, position);
    GradientAnchorsWidget w;
    w.setMinimumSize(0, 0);
    w.resize(width, 53);
    // QCOMPARE allows floats a small relative error, which comes to nothing around zero: the rows
    // that expect 0 need it exactly.
    QCOMPARE(w.positionAt(x), position);
}

// The first and last anchors cannot be deleted. Deleting an inner one keeps the index, so the
// selection passes to the stop that followed: after deleting 1 it is on blue, after deleting 2 on
// the last stop.
void TestGradientAnchors::deleteKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("Delete on the first") << int(Qt::Key_Delete) << 0 << 4 << 0;
    QTest::newRow("Delete on the last") << int(Qt::Key_Delete) << 3 << 4 << 3;
    QTest::newRow("Delete on an inner one") << int(Qt::Key_Delete) << 1 << 3 << 1;
    QTest::newRow("Backspace on the inner one before the last") << int(Qt::Key_Backspace) << 2 << 3 << 2;
    QTest::newRow("another key") << int(Qt::Key_X) << 1 << 4 << 1;
}

void TestGradientAnchors::deleteKeys() {
    QFETCH(int, key);
    QFETCH(int, selected);
    QFETCH(int, remaining);
    QFETCH(int, selectedAfter);
    GradientAnchorsWidget w;
    at217(w);
    const Stops stops{stop(0, kBlack), stop(0.3f, kRed), stop(0.6f, kBlue), stop(1, kWhite)};
    selectThenLoad(w, selected, stops);

    // Application shortcuts never see the keys the strip uses.
    QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
    // A QKeyEvent starts out accepted, so without this the check below would pass for a widget
    // that never looked at the key.
    override.ignore();
    QApplication::sendEvent(&w, &override);
    QCOMPARE(override.isAccepted(), key != Qt::Key_X);

    QTest::keyClick(&w, Qt::Key(key));
    QCOMPARE(int(w.stops().size()), remaining);
    QCOMPARE(w.selectedAnchor(), selectedAfter);
    // Beyond the count, the stop that went must be the selected one and the others must be
    // unchanged.
    if (remaining < 4) {
        Stops expected = stops;
        expected.erase(expected.begin() + selected);
        QCOMPARE(describe(w.stops()), describe(expected));
    }
}

void TestGradientAnchors::setAnchorsEmitsOnlySelection() {
    GradientAnchorsWidget w;
    at217(w);
    // Index 2 is chosen so that the two-stop ramp loaded next leaves it out of range.
    selectThenLoad(w, 2, {stop(0, kBlack), stop(0.5f, kRed), stop(1, kWhite)});
    SignalLog log(w);
    // Unsorted, out of range and a single stop too few: stored normalised, the selection
    // clamped to the new last anchor.
    w.setAnchors({stop(1.5f, kWhite, 2.0f), stop(-1, kRed)});
    // Position 1.5 becomes 1, -1 becomes 0 and the midpoint 2.0 becomes 0.95; sorting then puts
    // red first. Loading sends no R, only the S for the selection that had to move from 2 to 1.
    QCOMPARE(describe(w.stops()), describe({stop(0, kRed), stop(1, kWhite, 0.95f)}));
    QCOMPARE(w.selectedAnchor(), 1);
    QCOMPARE(log.text, QStringLiteral("S"));
}

void TestGradientAnchors::resortMatchesAllSixValues_data() {
    // The moved stop ends up just after a stop that equals it in all values but one: the
    // selection must follow the moved stop, not its near twin.
    QTest::addColumn<GradientStop>("twin");
    const GradientStop moved = stop(0.5f, Colour{0.2f, 0.4f, 0.6f, 0.8f}, 0.4f);
    // Returns a copy of the moved stop with a single value changed, chosen by number.
    const auto differing = [&](int field) {
        GradientStop s = moved;
        switch (field) {
        case 0:
            // Below 0.5, so that here too the twin sorts ahead of the moved stop and the expected
            // index stays 2.
            s.position = 0.45f;
            break;
        case 1:
            s.colour.r = 0.3f;
            break;
        case 2:
            s.colour.g = 0.3f;
            break;
        case 3:
            s.colour.b = 0.3f;
            break;
        case 4:
            s.colour.a = 0.3f;
            break;
        default:
            s.midpoint = 0.3f;
        }
        return s;
    };
    QTest::newRow("position") << differing(0);
    QTest::newRow("red") << differing(1);
    QTest::newRow("green") << differing(2);
    QTest::newRow("blue") << differing(3);
    QTest::newRow("alpha") << differing(4);
    QTest::newRow("midpoint") << differing(5);
}

void TestGradientAnchors::resortMatchesAllSixValues() {
    QFETCH(GradientStop, twin);
    GradientAnchorsWidget w;
    at217(w);
    // Must equal the stop of the same name in the data function, or the twin would differ in more
    // than one value.
    const GradientStop moved = stop(0.5f, Colour{0.2f, 0.4f, 0.6f, 0.8f}, 0.4f);
    GradientStop before = moved;
    before.position = 0.9f;
    selectThenLoad(w, 2, {stop(0, kBlack), twin, before, stop(1, kWhite)});
    // The selected stop goes from 0.9 to 0.5 in place, and only the second call puts the ramp in
    // order and finds the selection again.
    w.replaceSelectedStop(moved);
    w.resortKeepingSelection();
    // The sorted order is black, twin, moved, white. A search that left out the one value in which
    // the row's twin differs would stop at the twin, index 1.
    QCOMPARE(w.selectedAnchor(), 2);
    QCOMPARE(describe({w.stops()[2]}), describe({moved}));
}

void TestGradientAnchors::flipMirrorsMidpoints() {
    GradientAnchorsWidget w;
    at217(w);
    w.setAnchors({stop(0, kBlack, 0.3f), stop(1, kWhite)});
    SignalLog log(w);
    w.flip();
    // Black's midpoint 0.3 described the only gap; seen from the other end it is 1 - 0.3 = 0.7 and
    // belongs to white, now the first stop. The new last stop has no gap after it and gets 0.5.
    QCOMPARE(describe(w.stops()), describe({stop(0, kWhite, 0.7f), stop(1, kBlack, 0.5f)}));
    QCOMPARE(w.selectedAnchor(), 1); // still on black
    QCOMPARE(log.text, QStringLiteral("RS"));

    // Three stops: every gap keeps its own bend, mirrored.
    w.setAnchors({stop(0, kBlack, 0.2f), stop(0.25f, kRed, 0.9f), stop(1, kWhite)});
    // The second gap's 0.9 becomes 0.1 on white, the first gap's 0.2 becomes 0.8 on red, and red
    // moves from 0.25 to 0.75.
    w.flip();
    QCOMPARE(describe(w.stops()),
             describe({stop(0, kWhite, 0.1f), stop(0.75f, kRed, 0.8f), stop(1, kBlack, 0.5f)}));
}

void TestGradientAnchors::anchorColourDialog_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("accept");
    QTest::newRow("button, cancelled") << false << false;
    QTest::newRow("double-click, accepted") << true << true;
}

// The dialog is modal, so the call that opens it returns only once it is closed. Everything done
// to the open dialog therefore sits in a timer callback, and the outcome is checked afterwards.
void TestGradientAnchors::anchorColourDialog() {
    QFETCH(bool, doubleClick);
    QFETCH(bool, accept);
    GradientAnchorsWidget w;
    at217(w);
    // 0.25 does not survive 8 bits: 0.25 * 255 = 63.75 rounds to 64, which reads back as about
    // 0.251. That lets the cancelled row tell the stored colour from one passed through the
    // dialog.
    const Colour original{0.25f, 0.5f, 0.75f, 1};
    w.setAnchors({stop(0, kBlack), stop(0.5f, original), stop(1, kWhite)});
    SignalLog log(w);

    Colour live;
    qsizetype signalsWhileOpen = -1;
    QString title;
    bool alphaShown = false;
    // Queued before the dialog opens and run by the dialog's own event loop. The locals captured
    // by reference are still alive then, as this function is waiting in the call that opened it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        title = dialog->windowTitle();
        alphaShown = dialog->testOption(QColorDialog::ShowAlphaChannel);
        dialog->setCurrentColor(QColor(255, 0, 0, 128));
        // Read straight after the dialog's colour was set, with no turn of the event loop between:
        // the strip must follow at once.
        live = w.stops()[1].colour;
        // Splits the log into what came while the dialog was open and what its closing added.
        signalsWhileOpen = log.text.size();
        accept ? dialog->accept() : dialog->reject();
    });
    if (doubleClick) {
        // A real double-click begins with a full click. That click selects the anchor at x 108 and
        // logs its own signals, which are cleared so that only the dialog's remain.
        sendMouse(&w, QEvent::MouseButtonPress, {108, 40}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&w, QEvent::MouseButtonRelease, {108, 40}, Qt::LeftButton, Qt::NoButton);
        log.text.clear();
        sendMouse(&w, QEvent::MouseButtonDblClick, {108, 40}, Qt::LeftButton, Qt::LeftButton);
    } else {
        selectAnchor(w, 1);
        log.text.clear();
        w.editAnchorColour();
    }
    QCOMPARE(title, QStringLiteral("Anchor Colour"));
    QVERIFY(alphaShown);
    // The strip followed the dialog while it was open.
    QCOMPARE(live.toRgba8(), (Colour{1, 0, 0, 128 / 255.0f}).toRgba8());
    // Every live change is announced as the pair; the dialog itself decides how often it reports.
    QVERIFY2(QRegularExpression(QStringLiteral("^(RS)+$")).match(log.text.left(signalsWhileOpen)).hasMatch(),
             qPrintable(log.text));
    // Accepting adds no signal, since the last live change already holds the colour. Cancelling is
    // one more change, back to the original, and is announced as such.
    if (accept) {
        QCOMPARE(w.stops()[1].colour.toRgba8(), live.toRgba8());
        QCOMPARE(log.text.mid(signalsWhileOpen), QString());
    } else {
        QCOMPARE(w.stops()[1].colour, original); // exactly, not through 8 bits
        QCOMPARE(log.text.mid(signalsWhileOpen), QStringLiteral("RS"));
    }
}

// The expected values follow 10 + 20 (x - 1) / (width - 3), rounded and held to the range. At 102
// px, x 26 gives 10 + 20 * 25 / 99 = 15.05, so 15.
void TestGradientAnchors::sliderMapsPointer_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<char>("gesture"); // 'p' press, 'm' move with the left button, 'n' move, no button
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("value");
    // Range 10 .. 30, starting at 20.
    QTest::newRow("x 1 is the minimum") << 102 << 'p' << 1.0 << 10;
    QTest::newRow("x 100 is the maximum") << 102 << 'p' << 100.0 << 30;
    QTest::newRow("left of the track clamps") << 102 << 'p' << -40.0 << 10;
    QTest::newRow("right of the track clamps") << 102 << 'p' << 150.0 << 30;
    QTest::newRow("a quarter, rounded") << 102 << 'p' << 26.0 << 15;
    QTest::newRow("drag with the left button") << 102 << 'm' << 100.0 << 30;
    QTest::newRow("move without a button") << 102 << 'n' << 100.0 << 20;
    // At 3 px the length, width - 3, is zero and there is nothing to map to. At 4 px it is 1, so x
    // 2 is already the far end and gives 30.
    QTest::newRow("3 px slider ignores clicks") << 3 << 'p' << 2.0 << 20;
    QTest::newRow("4 px slider takes them") << 4 << 'p' << 2.0 << 30;
}

void TestGradientAnchors::sliderMapsPointer() {
    QFETCH(int, width);
    QFETCH(char, gesture);
    QFETCH(double, x);
    QFETCH(int, value);
    GradientSlider slider;
    slider.resize(width, 18);
    slider.setRange(10, 30);
    slider.setValue(20);
    QSignalSpy changed(&slider, &GradientSlider::valueChanged);
    const QPointF at(x, 9);
    // The press goes out with the right button and must still set the value: the slider takes a
    // press of that button too, while a move counts only with the left one held.
    if (gesture == 'p')
        sendMouse(&slider, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    else
        sendMouse(&slider, QEvent::MouseMove, at, Qt::NoButton,
                  gesture == 'm' ? Qt::LeftButton : Qt::NoButton);
    QCOMPARE(slider.value(), value);
    // 20 is the starting value, so rows that expect it demand silence; the others demand exactly
    // one signal.
    QCOMPARE(changed.size(), value == 20 ? 0 : 1);
    if (!changed.isEmpty())
        QCOMPARE(changed.at(0).at(0).toInt(), value);
}

void TestGradientAnchors::sliderCurrentValueEmitsNothing() {
    GradientSlider slider;
    QCOMPARE(slider.height(), 18);
    slider.setRange(0, 100);
    slider.setValue(40);
    // Connected after the setup, so the first setValue(40) is not counted.
    QSignalSpy changed(&slider, &GradientSlider::valueChanged);
    slider.setValue(40);
    slider.setValue(400); // clamped to 100: a change
    slider.setValue(100);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(slider.value(), 100);
}

void TestGradientAnchors::sliderHandle_data() {
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("left"); // the handle's L: its dark outline starts at L + 1
    // An empty range has no fraction to compute; the handle rests at the left end.
    QTest::newRow("minimum equal to maximum") << 5 << 5 << 5 << 1;
    QTest::newRow("at the minimum") << 0 << 100 << 0 << 1;
    QTest::newRow("half way") << 0 << 100 << 50 << 47;
    // The outline's last column, L + 7, is then 99, still within the track's columns 1 to 100.
    QTest::newRow("at the maximum, kept inside") << 0 << 100 << 100 << 92;
}

void TestGradientAnchors::sliderHandle() {
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, left);
    GradientSlider slider;
    slider.resize(102, 18);
    slider.setRange(minimum, maximum);
    slider.setValue(value);
    QImage image(102, 18, QImage::Format_RGB32);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, so the white fill stays wherever the
    // slider itself paints nothing.
    slider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // No ramp: the track is (40, 40, 40); the outer outline is black at alpha 100 over it,
    // the inner one white at alpha 100.
    const auto grey = [&](int x, int y) { return qGray(image.pixel(x, y)); };
    // Blending 100 / 255 of black over 40 leaves 40 * 155 / 255 = 24; the same share of white adds
    // 215 * 100 / 255 = 84 and gives 124.
    const int track = 40, dark = 40 * 155 / 255, light = 40 + 215 * 100 / 255;
    for (int x = 1; x < 101; ++x) {
        const int g = grey(x, 9);
        // Columns L + 3 to L + 5 lie inside both outlines, where the track shows through. The
        // margin of 1 below allows for rounding in the blend.
        const int expected = (x == left + 1 || x == left + 7)   ? dark
                             : (x == left + 2 || x == left + 6) ? light
                                                                : track;
        QVERIFY2(std::abs(g - expected) <= 1,
                 qPrintable(QStringLiteral("x %1: %2, not %3").arg(x).arg(g).arg(expected)));
    }
    // Column L + 3 is clear of the outlines' upright sides, so these rows show only their top and
    // bottom edges.
    QVERIFY(std::abs(grey(left + 3, 1) - dark) <= 1);  // top of the outer outline
    QVERIFY(std::abs(grey(left + 3, 16) - dark) <= 1); // its bottom
    QVERIFY(std::abs(grey(left + 3, 2) - light) <= 1);
}

void TestGradientAnchors::sliderDimmed() {
    GradientSlider slider;
    slider.resize(102, 18);
    slider.setDimmed(true);
    QImage image(102, 18, QImage::Format_RGB32);
    // The dimmed track is translucent, so the result depends on what lies below: 255 * 0.78 + 40 *
    // 0.22 = 207.7, rounded to 208.
    image.fill(Qt::white);
    slider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The track (40, 40, 40) at 22 % over white.
    QVERIFY(std::abs(qGray(image.pixel(50, 9)) - int(255 * 0.78 + 40 * 0.22 + 0.5)) <= 1);
}

// The checkerboard's cells are 5 px wide and high, and a cell is light where its column and row
// numbers add up to an even number: (9, 9) is in column 1, row 1, so light.
void TestGradientAnchors::sliderRamp_data() {
    QTest::addColumn<bool>("checkerboard");
    QTest::addColumn<float>("alpha");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("alpha 0, even cell") << true << 0.0f << QPoint(0, 0) << QColor(82, 82, 82);
    QTest::newRow("alpha 0, odd cell across") << true << 0.0f << QPoint(5, 0) << QColor(58, 58, 58);
    QTest::newRow("alpha 0, odd cell down") << true << 0.0f << QPoint(4, 5) << QColor(58, 58, 58);
    QTest::newRow("alpha 0, even cell diagonal") << true << 0.0f << QPoint(9, 9) << QColor(82, 82, 82);
    // Red at 0.6 over 82 gives 255 * 0.6 + 82 * 0.4 = 185.8, so 186, and 82 * 0.4 = 32.8, so 33,
    // in the other channels.
    QTest::newRow("alpha 0.6 over the light grey") << true << 0.6f << QPoint(0, 0) << QColor(186, 33, 33);
    QTest::newRow("alpha ignored without the checkerboard")
        << false << 0.0f << QPoint(0, 0) << QColor(255, 0, 0);
}

void TestGradientAnchors::sliderRamp() {
    QFETCH(bool, checkerboard);
    QFETCH(float, alpha);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);
    GradientSlider slider;
    slider.resize(102, 18);
    slider.setCheckerboard(checkerboard);
    QVERIFY(slider.ramp().isNull()); // no colour function yet
    slider.setColourFunction([alpha](float) { return Colour{1, 0, 0, alpha}; });
    // The ramp is the slider less 1 px on each side. One row is enough without the checkerboard,
    // as nothing then varies from top to bottom.
    QCOMPARE(slider.ramp().size(), QSize(100, checkerboard ? 16 : 1));
    QCOMPARE(slider.ramp().pixelColor(pixel).rgba(), colour.rgba());

    // The function is sampled once per column from 0 to 1; a resize rebuilds it.
    std::vector<float> samples;
    slider.setColourFunction([&samples](float t) {
        samples.push_back(t);
        return Colour{t, t, t, 1};
    });
    QCOMPARE(samples.front(), 0.0f);
    QCOMPARE(samples.back(), 1.0f);
    // Counted before the resize below, whose rebuild calls the function again and adds to the same
    // vector.
    QCOMPARE(int(samples.size()), 100);
    // A hidden widget gets its resize event only when it is shown; on a visible one resize()
    // delivers it at once, so the new width can be checked on the next line.
    slider.show();
    slider.resize(52, 18);
    QCOMPARE(slider.ramp().width(), 50);
}

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestGradientAnchors)
#include "test_gradient_anchors.moc"
