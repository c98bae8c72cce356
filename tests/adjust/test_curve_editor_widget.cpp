// The curve editor on a real 276 x 240 widget (a 256 x 220 plot from (10, 10)): mouse gestures
// against the point list and the `changed` signals they send, the setters, and what the
// grabbed widget shows.
#include "document/layers/baked_adjustment.h"
#include "support/widget_events.h"
#include "ui/adjust/curve_editor_widget.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

namespace {

// One mouse event of a gesture. For a move, button is the one held down during it; for a release,
// pos is unused.
struct Step {
    QEvent::Type type;
    Qt::MouseButton button;
    QPoint pos;
};

Step press(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    return {QEvent::MouseButtonPress, b, {x, y}};
}
// The held button defaults to left, so a plain move continues a left drag; hover is the form with
// nothing held.
Step move(int x, int y, Qt::MouseButton held = Qt::LeftButton) {
    return {QEvent::MouseMove, held, {x, y}};
}
Step hover(int x, int y) {
    return {QEvent::MouseMove, Qt::NoButton, {x, y}};
}
// Carries no position, as run releases wherever the pointer last was.
Step release(Qt::MouseButton b = Qt::LeftButton) {
    return {QEvent::MouseButtonRelease, b, {}};
}
Step doubleClick(int x, int y) {
    return {QEvent::MouseButtonDblClick, Qt::LeftButton, {x, y}};
}

// The sequence Qt delivers for a double click: press, release, double click, release.
QList<Step> doubleClickAt(int x, int y) {
    // The first press acts as an ordinary click, so an editor that inserts on press has already
    // changed its points when the double click arrives.
    return {press(x, y), release(), doubleClick(x, y), release()};
}

void run(QWidget* w, const QList<Step>& steps) {
    QPoint last;
    for (const Step& s : steps) {
        // A release happens at the last position, so it cannot add a movement that the steps do
        // not show.
        const QPoint pos = s.type == QEvent::MouseButtonRelease ? last : s.pos;
        last = pos;
        // Follows Qt's convention: a move event reports no button of its own, only the held ones,
        // and after a release the held set no longer includes the released button.
        const Qt::MouseButton button = s.type == QEvent::MouseMove ? Qt::NoButton : s.button;
        const Qt::MouseButtons held =
            s.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(s.button);
        test::sendMouse(w, s.type, pos, button, held);
    }
}

using Points = std::vector<Point2D>;

// Five decimals match the tolerance of samePoints, so a mismatch it reports is visible in the
// failure text.
QString describe(const Points& points) {
    QStringList parts;
    for (const Point2D& p : points)
        parts << QStringLiteral("(%1, %2)").arg(double(p.x), 0, 'f', 5).arg(double(p.y), 0, 'f', 5);
    return parts.join(QStringLiteral(", "));
}

// Order counts, as the points are compared by index. The tolerance of 1e-5 absorbs float rounding
// yet is a hundredth of the 0.001 gap kept between neighbours, and far below one pixel (1 / 256 =
// 0.0039).
bool samePoints(const Points& a, const Points& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i].x - b[i].x) > 1e-5f || std::abs(a[i].y - b[i].y) > 1e-5f)
            return false;
    return true;
}

const Points kIdentity{{0.0f, 0.0f}, {1.0f, 1.0f}};
const Points kMiddle{{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}; // the inner point at pixel (138, 120)

// A plot value from whole pointer pixels.
float vx(int px) {
    // The plot's left edge is x 10, so pixel 138 gives 128 / 256 = 0.5. Nothing is clamped: a
    // pixel left of the plot gives a negative value.
    return float((px - 10) / 256.0);
}
float vy(int py) {
    // Pixel rows grow downwards and values upwards, so the count starts from the bottom edge at
    // 230: pixel 120 gives 110 / 220 = 0.5.
    return float((230 - py) / 220.0);
}

QString describe(const QColor& c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Compares each channel on its own and ignores alpha, leaving room for rounding when translucent
// fills are blended.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// The macro specialises a Qt template and so has to stand at global scope, outside the anonymous
// namespace that holds the types.
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(QList<Step>)

class TestCurveEditorWidget : public QObject {
    Q_OBJECT

private slots:
    void gestures_data();
    void gestures();
    void setPointsKeepsTwoSortedPoints_data();
    void setPointsKeepsTwoSortedPoints();
    void resetPointsEmitsOnce();
    void pointsReplacedMidDragAreLeftAlone();
    void paintsBackgroundAndPlot();
    void fillsTheDeviation_data();
    void fillsTheDeviation();
    void draggedPointIsOrange();
    void histogramShowsBehindThePlot();
};

void TestCurveEditorWidget::gestures_data() {
    QTest::addColumn<Points>("start");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<Points>("expected");
    QTest::addColumn<int>("changes");

    // (141, 118) is 3.6 px from (0.5, 0.5) at (138, 120) and 3.2 px from (0.52, 0.52) at (143.1, 115.6).
    QTest::newRow("press within reach of two points takes the earlier")
        << Points{{0, 0}, {0.5f, 0.5f}, {0.52f, 0.52f}, {1, 1}}
        << QList<Step>{press(141, 118), move(141, 60), release()}
        << Points{{0, 0}, {vx(141), vy(60)}, {0.52f, 0.52f}, {1, 1}} << 1;
    // The press is at x 0, level with the first point, and still inserts after it. The move to
    // pixel 2 asks for -8 / 256 = -0.03 and is held one gap, 0.001, after the first point. The
    // insertion and the move emit once each.
    QTest::newRow("press at the far left inserts the second point, dragged left it stops after the first")
        << kIdentity << QList<Step>{press(10, 120), move(2, 120), release()}
        << Points{{0, 0}, {0.001f, 0.5f}, {1, 1}} << 2;
    // An inserted point never becomes the last one, even with the press at x = 1.0 and the last
    // point at 0.8.
    QTest::newRow("press at the far right still lands before the last point")
        << Points{{0, 0}, {0.8f, 0.8f}} << QList<Step>{press(266, 120), release()}
        << Points{{0, 0}, {1.0f, 0.5f}, {0.8f, 0.8f}} << 1;
    // The move to pixel 100 would mean x = 0.35, but an end point keeps its x; only y changes, to
    // 30 / 220 = 0.136.
    QTest::newRow("the first point moves only vertically")
        << kIdentity << QList<Step>{press(10, 230), move(100, 200), release()} << Points{{0, vy(200)}, {1, 1}}
        << 1;
    // The same rule at the other end: x stays 1 while y follows to 180 / 220 = 0.818.
    QTest::newRow("the last point moves only vertically")
        << kIdentity << QList<Step>{press(266, 10), move(200, 50), release()} << Points{{0, 0}, {1, vy(50)}}
        << 1;
    // The neighbours of the dragged point are 0.001 apart, less than twice the gap: x = 0.5 lies above the
    // upper bound 0.4995 and below the lower bound 0.5005; the upper bound wins.
    QTest::newRow("between crowded neighbours the upper bound wins")
        << Points{{0, 0}, {0.4995f, 0}, {0.4998f, 0.5f}, {0.5005f, 1}, {1, 1}}
        << QList<Step>{press(138, 120), move(138, 100), release()}
        << Points{{0, 0}, {0.4995f, 0}, {0.4995f, vy(100)}, {0.5005f, 1}, {1, 1}} << 1;
    // The removal happens on the press; the release adds no second signal.
    QTest::newRow("right click removes an inner point")
        << kMiddle << QList<Step>{press(138, 120, Qt::RightButton), release(Qt::RightButton)} << kIdentity
        << 1;
    // End points cannot be removed, which keeps the list at two points or more, and a right press
    // on an empty spot inserts nothing.
    QTest::newRow("right click on an end point or an empty spot changes nothing")
        << kIdentity << QList<Step>{press(10, 230, Qt::RightButton),  release(Qt::RightButton),
                                    press(266, 10, Qt::RightButton),  release(Qt::RightButton),
                                    press(100, 100, Qt::RightButton), release(Qt::RightButton)}
        << kIdentity << 0;
    // The first press only grabs the end point, which changes nothing, and the double click may
    // not remove it.
    QTest::newRow("double click on an end point changes nothing")
        << kIdentity << doubleClickAt(266, 10) << kIdentity << 0;
    // The first press grabs the point without emitting, so the removal accounts for the single
    // signal.
    QTest::newRow("double click on an inner point removes it")
        << kMiddle << doubleClickAt(138, 120) << kIdentity << 1;
    // The first press inserts a point at (0.25, 0.59) and the double click finds and removes it:
    // two signals, though the list ends as it began.
    QTest::newRow("double click on an empty spot inserts and removes again")
        << kIdentity << doubleClickAt(74, 100) << kIdentity << 2;
    // Grabbing alone is no change. Compare the next row, where a move to the same pixel does emit.
    QTest::newRow("press on a point without moving emits nothing")
        << kMiddle << QList<Step>{press(138, 120), release()} << kMiddle << 0;
    // The signal follows move events during a drag, not differences in value, so a host must
    // accept a repeat of the same points.
    QTest::newRow("a move of zero distance still emits")
        << kMiddle << QList<Step>{press(138, 120), move(138, 120), release()} << kMiddle << 1;
    // The hover arrives with no button held; the point stays where the drag left it and nothing
    // more is sent.
    QTest::newRow("after the release a move drags nothing")
        << kMiddle << QList<Step>{press(138, 120), move(138, 60), release(), hover(200, 200)}
        << Points{{0, 0}, {0.5f, vy(60)}, {1, 1}} << 1;
    QTest::newRow("the middle button does nothing")
        << kIdentity
        << QList<Step>{press(100, 100, Qt::MiddleButton), move(120, 120, Qt::MiddleButton),
                       release(Qt::MiddleButton)}
        << kIdentity << 0;
}

void TestCurveEditorWidget::gestures() {
    QFETCH(Points, start);
    QFETCH(QList<Step>, steps);
    QFETCH(Points, expected);
    QFETCH(int, changes);
    CurveEditorWidget editor;
    // Fixes the plot at 256 x 220 from (10, 10), which the pixel positions in the rows and vx and
    // vy rely on.
    editor.resize(276, 240);
    editor.setPoints(start);
    QSignalSpy changed(&editor, &CurveEditorWidget::changed);
    run(&editor, steps);
    // QVERIFY2 with both lists written out, since a bare comparison would not show which point is
    // off.
    QVERIFY2(samePoints(editor.points(), expected),
             qPrintable(describe(editor.points()) + QStringLiteral("  expected  ") + describe(expected)));
    QCOMPARE(changed.count(), changes);
}

void TestCurveEditorWidget::setPointsKeepsTwoSortedPoints_data() {
    QTest::addColumn<Points>("given");
    QTest::addColumn<Points>("expected");
    // With fewer than two points there is no curve, so the identity takes over; one lone point is
    // dropped, not completed.
    QTest::newRow("empty") << Points{} << kIdentity;
    QTest::newRow("one point") << Points{{0.3f, 0.7f}} << kIdentity;
    QTest::newRow("unsorted") << Points{{1, 1}, {0.3f, 0.6f}, {0, 0}} << Points{{0, 0}, {0.3f, 0.6f}, {1, 1}};
}

void TestCurveEditorWidget::setPointsKeepsTwoSortedPoints() {
    QFETCH(Points, given);
    QFETCH(Points, expected);
    CurveEditorWidget editor;
    // Starts from three points, so a fallback to the identity cannot be mistaken for a call that
    // left the list alone.
    editor.setPoints(kMiddle);
    QSignalSpy changed(&editor, &CurveEditorWidget::changed);
    editor.setPoints(given);
    QVERIFY2(samePoints(editor.points(), expected), qPrintable(describe(editor.points())));
    // Setting points from outside is silent; a host that answers changed by calling setPoints
    // would otherwise loop.
    QCOMPARE(changed.count(), 0);
}

void TestCurveEditorWidget::resetPointsEmitsOnce() {
    CurveEditorWidget editor;
    editor.setPoints(kMiddle);
    QSignalSpy changed(&editor, &CurveEditorWidget::changed);
    // Resetting counts as an edit, so unlike setPoints it emits, though the result is the same
    // identity.
    editor.resetPoints();
    QVERIFY(samePoints(editor.points(), kIdentity));
    QCOMPARE(changed.count(), 1);
}

// A host may hand over another channel's points while the mouse is still down: a drag index past
// the new list's end must not write past it.
void TestCurveEditorWidget::pointsReplacedMidDragAreLeftAlone() {
    CurveEditorWidget editor;
    editor.resize(276, 240);
    editor.setPoints(kMiddle);
    test::sendMouse(&editor, QEvent::MouseButtonPress, QPointF(266, 10), Qt::LeftButton, Qt::LeftButton);
    // Confirms that the last of three points is grabbed; the identity set next has only indexes 0
    // and 1.
    QCOMPARE(editor.dragIndex(), 2);
    editor.setPoints(kIdentity);
    QSignalSpy changed(&editor, &CurveEditorWidget::changed);
    // The left button is still held, so this move would drag the point if the old index were used
    // on the shorter list.
    test::sendMouse(&editor, QEvent::MouseMove, QPointF(266, 60), Qt::NoButton, Qt::LeftButton);
    QVERIFY(samePoints(editor.points(), kIdentity));
    QCOMPARE(changed.count(), 0);
}

void TestCurveEditorWidget::paintsBackgroundAndPlot() {
    CurveEditorWidget editor;
    editor.resize(276, 240);
    // grab() renders the widget into a pixmap without showing it. The first three probes lie in
    // the margin around the plot.
    const QImage image = editor.grab().toImage();
    QCOMPARE(image.pixelColor(0, 0), QColor(30, 30, 30));
    QCOMPARE(image.pixelColor(5, 120), QColor(30, 30, 30));
    QCOMPARE(image.pixelColor(271, 235), QColor(30, 30, 30));
    // Away from the grid (x 10, 74, 138, ...; y 10, 65, 120, ...) and from the diagonal.
    QCOMPARE(image.pixelColor(42, 40), QColor(20, 20, 20));
    // At x 230 the diagonal runs near y 41, so y 200 is far below it, just as (42, 40) is far
    // above it.
    QCOMPARE(image.pixelColor(230, 200), QColor(20, 20, 20));
}

void TestCurveEditorWidget::fillsTheDeviation_data() {
    QTest::addColumn<Points>("curve");
    QTest::addColumn<bool>("reference"); // the curve is a reference curve, the edited one the identity
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("neutral");
    QTest::addColumn<QColor>("expected"); // over the plot's rgb(20, 20, 20)

    const Points lifted{{0, 0}, {0.5f, 0.8f}, {1, 1}};
    const Points lowered{{0, 0}, {0.5f, 0.2f}, {1, 1}};
    const QColor red(235, 90, 90);
    const QColor green(90, 210, 90);
    // Alpha blending over the plot: 20 + (255 - 20) * 70 / 255 is about 84. The red is passed in
    // too, and a grey result shows that the neutral fill ignores it.
    QTest::newRow("lifted, neutral: white 70") << lifted << false << red << true << QColor(84, 84, 84);
    QTest::newRow("lowered, neutral: black 160") << lowered << false << red << true << QColor(7, 7, 7);
    // Blended per channel: 20 + (235 - 20) * 130 / 255 is about 130 and 20 + (90 - 20) * 130 / 255
    // about 56.
    QTest::newRow("lifted, tinted: the colour at 130")
        << lifted << false << red << false << QColor(130, 56, 56);
    QTest::newRow("lowered, tinted: the dark shade at 170")
        << lowered << false << red << false << QColor(57, 25, 25);
    // A reference curve is filled in its own colour: 20 + (210 - 20) * 95 / 255 is about 91 for
    // green. The neutral flag is not applied in the reference rows.
    QTest::newRow("reference lifted: its colour at 95")
        << lifted << true << green << true << QColor(46, 91, 46);
    QTest::newRow("reference lowered: its dark shade at 130")
        << lowered << true << green << true << QColor(24, 44, 24);
}

void TestCurveEditorWidget::fillsTheDeviation() {
    QFETCH(Points, curve);
    QFETCH(bool, reference);
    QFETCH(QColor, colour);
    QFETCH(bool, neutral);
    QFETCH(QColor, expected);
    CurveEditorWidget editor;
    editor.resize(276, 240);
    const AdjustmentTable table = buildCurveTable(curve);
    if (reference) {
        // The edited curve keeps its default points here, so the only deviation to fill is the
        // reference's.
        editor.setReferenceCurves({ReferenceCurve{colour, table}});
    } else {
        editor.setPoints(curve);
        editor.setCurveColour(colour);
        editor.setNeutralFill(neutral);
    }
    // Halfway between the curve and the diagonal at level 100, well clear of both lines and the grid.
    const int level = 100;
    const double middle = (double(table[level]) + level / 255.0) / 2.0;
    // Level 100 is pixel column 110, between the grid lines at 74 and 138.
    const QPoint probe(int(10 + 256.0 * level / 255.0), int(230 - middle * 220));
    // A precondition: a gap of 0.2 is 44 of the 220 pixel rows, so the probe halfway is at least
    // 22 rows from either line and samples fill only.
    QVERIFY(std::abs(table[level] - level / 255.0f) > 0.2f);
    const QColor got = editor.grab().toImage().pixelColor(probe);
    QVERIFY2(near(got, expected, 3),
             qPrintable(describe(got) + QStringLiteral(" at %1, %2").arg(probe.x()).arg(probe.y())));
}

void TestCurveEditorWidget::draggedPointIsOrange() {
    CurveEditorWidget editor;
    editor.resize(276, 240);
    editor.setPoints(kMiddle);
    editor.setCurveColour(QColor(110, 130, 235));
    test::sendMouse(&editor, QEvent::MouseButtonPress, QPointF(138, 120), Qt::LeftButton, Qt::LeftButton);
    // Index 1 is the inner point. The highlight belongs to the grabbed point, so the end point
    // checked below keeps the curve colour.
    QCOMPARE(editor.dragIndex(), 1);
    QImage image = editor.grab().toImage();
    QCOMPARE(image.pixelColor(138, 120), QColor(255, 180, 60));
    QCOMPARE(image.pixelColor(266, 10), QColor(110, 130, 235));
    // Released without a move, so the point is still at the same pixel and only its colour can
    // differ.
    test::sendMouse(&editor, QEvent::MouseButtonRelease, QPointF(138, 120), Qt::LeftButton, Qt::NoButton);
    image = editor.grab().toImage();
    QCOMPARE(image.pixelColor(138, 120), QColor(110, 130, 235));
}

void TestCurveEditorWidget::histogramShowsBehindThePlot() {
    CurveEditorWidget editor;
    editor.resize(276, 240);
    editor.setHistogramChannel(0);
    ChannelHistogram h;
    h.red[32] = 5; // column 32 of the 256-pixel plot: x = 42, the full plot height
    // Green has the same count in the same column, so drawing it by mistake with channel 0 chosen
    // would tint the bar.
    h.green[32] = 5;
    // Bars scale against the peak; a count equal to it fills the height, which puts y 150 inside
    // the bar.
    h.peak = 5;
    // The same pixel is bare plot before the histogram is set, so the colour found later comes
    // from the bar.
    QCOMPARE(editor.grab().toImage().pixelColor(42, 150), QColor(20, 20, 20));
    editor.setHistogram(h);
    QVERIFY(editor.showHistogram());
    const QImage image = editor.grab().toImage();
    // Faint red alone (channel 0): rgb(210, 60, 60) at alpha 70 over the plot.
    const QColor bar = image.pixelColor(42, 150);
    // 20 + (210 - 20) * 70 / 255 is about 72 and 20 + (60 - 20) * 70 / 255 about 31.
    QVERIFY2(near(bar, QColor(72, 31, 31), 2), qPrintable(describe(bar)));
    // Column 36 has no count, so the bar must not spread into its neighbours.
    QCOMPARE(image.pixelColor(46, 150), QColor(20, 20, 20));
}

QTEST_MAIN(TestCurveEditorWidget)
#include "test_curve_editor_widget.moc"
