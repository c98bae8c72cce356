/*
 * Checks the geometry of TransformBox as plain numbers, with no document or widget. A box starts
 * from a source rectangle and holds four corners in the order TL, TR, BR, BL, plus a pivot stored
 * as fractions of the box. A pointer position is turned into a handle, beginDrag turns the handle
 * and Ctrl into a drag mode, and drag computes corners or pivot from the state at the press until
 * endDrag. Flips, quarter turns and percent scales act on the same corners directly, and the
 * mappings are derived from them.
 */
#include "tools/transform_box.h"

#include <QtTest>

#include <cmath>

using namespace vesk;

// Lets the data tables store the enum in a QVariant, which QFETCH reads back.
Q_DECLARE_METATYPE(vesk::TransformHandle)

namespace {

using Quad = std::array<QPointF, 4>;

// The box is at rest: its corners coincide with the source rectangle and the pivot sits in the
// middle.
TransformBox boxOf(double x, double y, double w, double h) {
    TransformBox box;
    box.setSourceRect(QRectF(x, y, w, h));
    return box;
}

// Compares each axis separately, and a difference equal to eps still counts as near.
bool near(const QPointF& a, const QPointF& b, double eps = 1e-9) {
    return std::abs(a.x() - b.x()) <= eps && std::abs(a.y() - b.y()) <= eps;
}

// Twelve significant digits keep a mismatch just above the 1e-7 tolerance visible in the failure
// text.
QString quadText(const Quad& q) {
    QStringList parts;
    for (const QPointF& p : q)
        parts << QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 12).arg(p.y(), 0, 'g', 12);
    return parts.join(QStringLiteral(" "));
}

// A macro instead of a function, because QVERIFY2 returns from the function it stands in: here a
// failure ends the test itself and reports the test's own line. The arguments are evaluated more
// than once, so pass plain values without side effects.
#define VERIFY_QUAD(actual, expected)                                                                        \
    do {                                                                                                     \
        bool same_ = true;                                                                                   \
        for (size_t k_ = 0; k_ < 4; ++k_)                                                                    \
            same_ = same_ && near((actual)[k_], (expected)[k_], 1e-7);                                       \
        QVERIFY2(same_, qPrintable(quadText(actual) + QStringLiteral(" != ") + quadText(expected)));         \
    } while (false)

// Positive degrees turn +x towards +y, which is clockwise on a screen where y grows downwards.
// Turning (150, 50) about (50, 50) by 90 gives (50, 150).
QPointF rotated(const QPointF& p, const QPointF& c, double degrees) {
    const double a = degrees * M_PI / 180.0;
    const double dx = p.x() - c.x(), dy = p.y() - c.y();
    return QPointF(std::cos(a) * dx - std::sin(a) * dy + c.x(), std::cos(a) * dy + std::sin(a) * dx + c.y());
}

} // namespace

class TestTransformBox : public QObject {
    Q_OBJECT

private slots:
    // The reach is 9 screen pixels, inclusive, so in canvas units it is 9 / zoom: 4.5 at zoom 2
    // and 36 at zoom 0.25. The rows on either side of the limit pin both the division and the
    // inclusive comparison.
    void hitTest_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("pivotU");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<TransformHandle>("expected");
        // 100 x 100 box at the origin, pivot in the middle unless said.
        QTest::newRow("TL corner") << 100.0 << 0.5 << 1.0 << QPointF(0, 0) << false << TransformHandle::TopLeft;
        QTest::newRow("exactly 9 px at zoom 1") << 100.0 << 0.5 << 1.0 << QPointF(-9, 0) << false
                                                << TransformHandle::TopLeft;
        QTest::newRow("just past 9 px at zoom 1")
            << 100.0 << 0.5 << 1.0 << QPointF(-9.001, 0) << false << TransformHandle::Outside;
        QTest::newRow("exactly 9 screen px at zoom 2")
            << 100.0 << 0.5 << 2.0 << QPointF(104.5, 100) << false << TransformHandle::BottomRight;
        QTest::newRow("past 9 screen px at zoom 2")
            << 100.0 << 0.5 << 2.0 << QPointF(104.6, 100) << false << TransformHandle::Outside;
        QTest::newRow("exactly 9 screen px at zoom 0.25")
            << 100.0 << 0.5 << 0.25 << QPointF(100, -36) << false << TransformHandle::TopRight;
        QTest::newRow("bottom edge midpoint") << 100.0 << 0.5 << 1.0 << QPointF(50, 103) << false
                                              << TransformHandle::Bottom;
        QTest::newRow("left edge midpoint") << 100.0 << 0.5 << 1.0 << QPointF(-2, 52) << false
                                            << TransformHandle::Left;
        QTest::newRow("inside") << 100.0 << 0.5 << 1.0 << QPointF(30, 70) << false << TransformHandle::Inside;
        QTest::newRow("outside") << 100.0 << 0.5 << 1.0 << QPointF(130, 70) << false << TransformHandle::Outside;
        QTest::newRow("pivot") << 100.0 << 0.5 << 1.0 << QPointF(52, 48) << false << TransformHandle::Pivot;
        // A small box: every handle within reach, so the order decides.
        QTest::newRow("corner beats edge") << 10.0 << 2.0 << 1.0 << QPointF(4, 0) << false
                                           << TransformHandle::TopLeft;
        // (5, 0) is 5 away from both top corners and exactly on the top midpoint, so neither
        // distance nor a nearest-handle rule could give this answer; the first corner in the order
        // wins. The next two rows do the same at the right and bottom midpoints.
        QTest::newRow("TL before TR") << 10.0 << 2.0 << 1.0 << QPointF(5, 0) << false << TransformHandle::TopLeft;
        QTest::newRow("TR before BR") << 10.0 << 2.0 << 1.0 << QPointF(10, 5) << false
                                      << TransformHandle::TopRight;
        QTest::newRow("BR before BL") << 10.0 << 2.0 << 1.0 << QPointF(5, 10) << false
                                      << TransformHandle::BottomRight;
        // The pivot near the left edge midpoint wins over it.
        QTest::newRow("pivot before handles") << 100.0 << 0.05 << 1.0 << QPointF(0, 50) << false
                                              << TransformHandle::Pivot;
        // With Alt, a press that hits no handle places the pivot, inside or outside the box. The
        // last row shows that a handle within reach still comes first.
        QTest::newRow("alt inside places pivot") << 100.0 << 0.5 << 1.0 << QPointF(30, 70) << true
                                                 << TransformHandle::Pivot;
        QTest::newRow("alt outside places pivot") << 100.0 << 0.5 << 1.0 << QPointF(300, 70) << true
                                                  << TransformHandle::Pivot;
        QTest::newRow("alt on a handle keeps it") << 100.0 << 0.5 << 1.0 << QPointF(100, 52) << true
                                                  << TransformHandle::Right;
    }
    void hitTest() {
        QFETCH(double, size);
        QFETCH(double, pivotU);
        QFETCH(double, zoom);
        QFETCH(QPointF, point);
        QFETCH(bool, alt);
        QFETCH(TransformHandle, expected);
        TransformBox box = boxOf(0, 0, size, size);
        // The small boxes pass 2.0 here, which puts the pivot at x = 20, at least 10 away from
        // their test points. Otherwise the pivot, which is tested before the handles, would win
        // every row.
        box.pivotU = pivotU;
        // Small boxes ask the box directly with a radius in canvas units. The larger ones go
        // through transformHitTest, which takes the zoom and the Alt key and applies the rules for
        // both.
        const TransformHandle h =
            size < 50 ? box.hitTest(point, 9.0 / zoom) : transformHitTest(box, point, zoom, alt);
        QCOMPARE(int(h), int(expected));
    }

    // Handles 1 to 8 run clockwise from the top left corner, with corners odd and edges even, and
    // 9 is the inside. Press points lie on the handle, so the pointer's target is also where the
    // handle should end up when no modifier changes that.
    void dragCorners_data() {
        QTest::addColumn<int>("handle");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<double>("pivotU");
        QTest::addColumn<double>("pivotV");
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QPolygonF>("expected");
        auto q = [](double a, double b, double c, double d, double e, double f, double g, double h) {
            return QPolygonF({QPointF(a, b), QPointF(c, d), QPointF(e, f), QPointF(g, h)});
        };
        // Box (0, 0) to (100, 100) at rest; corners TL, TR, BR, BL.
        QTest::newRow("move") << 9 << false << false << false << 0.5 << 0.5 << QPointF(50, 50) << QPointF(60, 45)
                              << q(10, -5, 110, -5, 110, 95, 10, 95);
        QTest::newRow("move with ctrl") << 9 << true << false << false << 0.5 << 0.5 << QPointF(50, 50)
                                        << QPointF(60, 45) << q(10, -5, 110, -5, 110, 95, 10, 95);
        QTest::newRow("TL scale") << 1 << false << false << false << 0.5 << 0.5 << QPointF(0, 0) << QPointF(10, 20)
                                  << q(10, 20, 100, 20, 100, 100, 10, 100);
        // An edge handle follows the pointer across the edge only. The 20 pixels along x are
        // ignored, and the top side moves to y = -10.
        QTest::newRow("top edge scale") << 2 << false << false << false << 0.5 << 0.5 << QPointF(50, 0)
                                        << QPointF(70, -10) << q(0, -10, 100, -10, 100, 100, 0, 100);
        QTest::newRow("right edge scale") << 4 << false << false << false << 0.5 << 0.5 << QPointF(100, 50)
                                          << QPointF(150, 80) << q(0, 0, 150, 0, 150, 100, 0, 100);
        QTest::newRow("shift on an edge does nothing more")
            << 4 << false << true << false << 0.5 << 0.5 << QPointF(100, 50) << QPointF(150, 80)
            << q(0, 0, 150, 0, 150, 100, 0, 100);
        QTest::newRow("BL scale") << 7 << false << false << false << 0.5 << 0.5 << QPointF(0, 100)
                                  << QPointF(-10, 130) << q(-10, 0, 100, 0, 100, 130, -10, 130);
        // Shift uses one factor for both sides, the larger of the two. The pointer at (20, 40)
        // asks for 0.8 in width and 0.6 in height, so 0.8 wins and the corner lands at (20, 20),
        // not under the pointer.
        QTest::newRow("TL shift keeps proportions") << 1 << false << true << false << 0.5 << 0.5 << QPointF(0, 0)
                                                    << QPointF(20, 40) << q(20, 20, 100, 20, 100, 100, 20, 100);
        // Width asks for 1.2 and height for 1.5. Taking 1.5 makes the box 150 wide from the fixed
        // left side at 0, and 150 high up from the fixed bottom at 100.
        QTest::newRow("TR shift takes the larger side") << 3 << false << true << false << 0.5 << 0.5
                                                        << QPointF(100, 0) << QPointF(120, -50)
                                                        << q(0, -50, 150, -50, 150, 100, 0, 100);
        QTest::newRow("BR shift") << 5 << false << true << false << 0.5 << 0.5 << QPointF(100, 100)
                                  << QPointF(150, 120) << q(0, 0, 150, 0, 150, 150, 0, 150);
        QTest::newRow("BL shift") << 7 << false << true << false << 0.5 << 0.5 << QPointF(0, 100)
                                  << QPointF(-10, 130) << q(-30, 0, 100, 0, 100, 130, -30, 130);
        // The factors are compared by size without their sign: -0.5 beats -0.2. Both sides take
        // -0.5, which turns the box over through the fixed top left corner to (-50, -50).
        QTest::newRow("BR shift through the opposite corner mirrors")
            << 5 << false << true << false << 0.5 << 0.5 << QPointF(100, 100) << QPointF(-50, -20)
            << q(0, 0, -50, 0, -50, -50, 0, -50);
        // The factor is 2, the pointer's 200 from the opposite corner over a width of 100, not 175
        // / 75 as measured from the pivot. It is then applied about the pivot at (25, 50): x runs
        // from 25 - 50 = -25 to 25 + 150 = 175, and y from -50 to 150.
        QTest::newRow("shift alt about an off-centre pivot")
            << 5 << false << true << true << 0.25 << 0.5 << QPointF(100, 100) << QPointF(200, 100)
            << q(-25, -50, 175, -50, 175, 150, -25, 150);
        // Without Shift the factor is measured from the pivot at x = 25: (200 - 25) / 75 = 7 / 3.
        // The left side, 25 away on the other side, moves to 25 - 175 / 3, which is -100 / 3.
        QTest::newRow("alt right edge about an off-centre pivot")
            << 4 << false << false << true << 0.25 << 0.5 << QPointF(100, 50) << QPointF(200, 50)
            << q(-100.0 / 3, 0, 200, 0, 200, 100, -100.0 / 3, 100);
        // Each axis has its own factor from the pivot (25, 50). Here both come out at 0.6, 15 / 25
        // across and 30 / 50 down, so the far corner moves in to (70, 80).
        QTest::newRow("alt TL about an off-centre pivot")
            << 1 << false << false << true << 0.25 << 0.5 << QPointF(0, 0) << QPointF(10, 20)
            << q(10, 20, 70, 20, 70, 80, 10, 80);
        // The pivot lies on the left side itself, so its distance to the dragged side is zero and
        // no factor can be formed from it. The drag then works as without Alt, with the right side
        // fixed.
        QTest::newRow("alt with the pivot on the moved side")
            << 8 << false << false << true << 0.0 << 0.5 << QPointF(0, 50) << QPointF(20, 50)
            << q(20, 0, 100, 0, 100, 100, 20, 100);
        // The pivot is at y = 25, so the factor is (175 - 25) / 75 = 2 and the top goes to 25 - 50
        // = -25. Shift leaves the width at 100.
        QTest::newRow("alt on an edge ignores shift")
            << 6 << false << true << true << 0.5 << 0.25 << QPointF(50, 100) << QPointF(50, 175)
            << q(0, -25, 100, -25, 100, 175, 0, 175);
        // Ctrl on a corner moves that corner alone, so the result need not be a parallelogram.
        QTest::newRow("ctrl corner distorts") << 3 << true << false << false << 0.5 << 0.5 << QPointF(100, 0)
                                              << QPointF(130, -20) << q(0, 0, 130, -20, 100, 100, 0, 100);
        // Ctrl on an edge slides its two corners along the edge. Of the movement (30, 30) only the
        // 30 along x counts, and the opposite edge stays in place.
        QTest::newRow("ctrl top edge skews along the edge")
            << 2 << true << false << false << 0.5 << 0.5 << QPointF(50, 0) << QPointF(80, 30)
            << q(30, 0, 130, 0, 100, 100, 0, 100);
        QTest::newRow("ctrl left edge skews along the edge")
            << 8 << true << false << false << 0.5 << 0.5 << QPointF(0, 50) << QPointF(10, 40)
            << q(0, -10, 100, 0, 100, 100, 0, 90);
        // The 200 pixels of downward movement are dropped, and both bottom corners shift by -5.
        QTest::newRow("ctrl bottom edge skews") << 6 << true << false << false << 0.5 << 0.5 << QPointF(50, 100)
                                                << QPointF(45, 300) << q(0, 0, 100, 0, 95, 100, -5, 100);
    }
    void dragCorners() {
        QFETCH(int, handle);
        QFETCH(bool, ctrl);
        QFETCH(bool, shift);
        QFETCH(bool, alt);
        QFETCH(double, pivotU);
        QFETCH(double, pivotV);
        QFETCH(QPointF, press);
        QFETCH(QPointF, to);
        QFETCH(QPolygonF, expected);
        TransformBox box = boxOf(0, 0, 100, 100);
        box.pivotU = pivotU;
        box.pivotV = pivotV;
        box.beginDrag(press, TransformHandle(handle), ctrl);
        // A drag through another point first: each call starts again from the press.
        box.drag(press + QPointF(33, -17), shift, alt, 0);
        box.drag(to, shift, alt, 0);
        const Quad want = {expected[0], expected[1], expected[2], expected[3]};
        VERIFY_QUAD(box.corners, want);
        // The pivot is a fraction of the box, so it travels with the corners while the fraction
        // itself stays untouched.
        QCOMPARE(box.pivotU, pivotU);
        box.endDrag();
        // endDrag clears the mode and the handle but leaves the corners as the drag set them.
        QCOMPARE(int(box.dragMode), 0);
        QCOMPARE(int(box.grabbedHandle), 0);
    }

    void dragModes() {
        TransformBox box = boxOf(0, 0, 100, 100);
        // Each entry is a handle, then the drag mode without Ctrl and with it. Ctrl turns scaling
        // (2) into distortion (4) on corners and into a skew (5) on edges; the remaining handles
        // ignore it. Beginning again without endDrag replaces the previous mode.
        const std::pair<int, std::pair<int, int>> table[] = {
            {1, {2, 4}}, {2, {2, 5}}, {3, {2, 4}}, {4, {2, 5}}, {5, {2, 4}}, {6, {2, 5}},
            {7, {2, 4}}, {8, {2, 5}}, {9, {1, 1}}, {10, {3, 3}}, {11, {6, 6}}, {0, {0, 0}},
        };
        for (const auto& [handle, modes] : table) {
            box.beginDrag(QPointF(1, 1), TransformHandle(handle), false);
            QCOMPARE(int(box.dragMode), modes.first);
            box.beginDrag(QPointF(1, 1), TransformHandle(handle), true);
            QCOMPARE(int(box.dragMode), modes.second);
        }
    }

    // All corners lie on y = 0, so the top and left directions are parallel and the quad spans no
    // area. A pointer position has no coordinates in such a frame, and the drag must leave the
    // corners alone instead of dividing by zero.
    void scaleWithoutAreaChangesNothing() {
        TransformBox box = boxOf(0, 0, 100, 100);
        box.corners = {QPointF(0, 0), QPointF(100, 0), QPointF(100, 0), QPointF(50, 0)};
        const Quad before = box.corners;
        box.beginDrag(QPointF(100, 0), TransformHandle::BottomRight, false);
        box.drag(QPointF(140, 60), false, false, 0);
        VERIFY_QUAD(box.corners, before);
    }

    // Scaling works in the frame spanned by the top and left sides at the press, so the free
    // placement of the fourth corner is lost. Opposite corners of a parallelogram have equal sums,
    // which the start quad fails: (150, 150) against (110, 120).
    void scalingADistortedQuadGivesAParallelogram() {
        TransformBox box = boxOf(0, 0, 100, 100);
        box.corners = {QPointF(0, 0), QPointF(100, 20), QPointF(150, 150), QPointF(10, 100)};
        box.beginDrag(box.corners[2], TransformHandle::BottomRight, false);
        box.drag(QPointF(155, 160), false, false, 0);
        const Quad& c = box.corners;
        QVERIFY(near(c[0] + c[2], c[1] + c[3], 1e-9));
        QVERIFY(near(c[0], QPointF(0, 0)));
        // The sides keep the press frame's directions.
        const QPointF top = c[1] - c[0], left = c[3] - c[0];
        // Both checks are cross products against the starting sides (100, 20) and (10, 100). A
        // result of zero means the side is still parallel to its old direction, whatever its
        // length.
        QVERIFY(std::abs(top.x() * 20 - top.y() * 100) < 1e-6);
        QVERIFY(std::abs(left.x() * 100 - left.y() * 10) < 1e-6);
    }

    // Shift rounds the turn since the press to the nearest multiple of 15 degrees. -22.6 is just
    // past halfway between -15 and -30 and goes to -30, while 97 is 6.47 steps and goes back to
    // 90.
    void rotateSnaps_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<double>("expectedDegrees");
        QTest::newRow("free 7.4") << 7.4 << false << 7.4;
        QTest::newRow("snap 7.4 to 0") << 7.4 << true << 0.0;
        QTest::newRow("snap 7.6 to 15") << 7.6 << true << 15.0;
        QTest::newRow("snap -22.6 to -30") << -22.6 << true << -30.0;
        QTest::newRow("snap 97 to 90") << 97.0 << true << 90.0;
    }
    void rotateSnaps() {
        QFETCH(double, degrees);
        QFETCH(bool, shift);
        QFETCH(double, expectedDegrees);
        TransformBox box = boxOf(0, 0, 100, 100);
        const QPointF pivot(50, 50);
        // The press lies 100 to the right of the pivot, so the pointer's angle starts at zero and
        // its turn equals the degrees of the row.
        const QPointF press(150, 50);
        box.beginDrag(press, TransformHandle::Outside, false);
        QCOMPARE(int(box.dragMode), int(TransformDragMode::Rotate));
        box.drag(rotated(press, pivot, degrees) * 1.0, shift, false, 0);
        const Quad want = {rotated(QPointF(0, 0), pivot, expectedDegrees),
                           rotated(QPointF(100, 0), pivot, expectedDegrees),
                           rotated(QPointF(100, 100), pivot, expectedDegrees),
                           rotated(QPointF(0, 100), pivot, expectedDegrees)};
        VERIFY_QUAD(box.corners, want);
    }

    // The pivot snaps to the corners, the edge midpoints and the centre when one lies within the
    // radius, here given in canvas units. Anywhere else it takes the pointer's fractions of the
    // box, which may leave 0..1.
    void pivotDrag_data() {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("snap");
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("v");
        QTest::newRow("snaps to a corner") << QPointF(96, 3) << 9.0 << 1.0 << 0.0;
        QTest::newRow("snaps to the centre") << QPointF(48, 52) << 9.0 << 0.5 << 0.5;
        QTest::newRow("snaps to an edge midpoint") << QPointF(0, 45) << 9.0 << 0.0 << 0.5;
        // (0, 75) is 25 away from both the left midpoint and the bottom left corner. The corner is
        // considered later and wins the tie, so reordering the candidates would change this
        // result.
        QTest::newRow("a tie goes to the later point") << QPointF(0, 75) << 30.0 << 0.0 << 1.0;
        QTest::newRow("free inside") << QPointF(20, 30) << 9.0 << 0.2 << 0.3;
        QTest::newRow("free outside, unclamped") << QPointF(200, 50) << 9.0 << 2.0 << 0.5;
        // The pointer is under 3 pixels from a corner, but a radius of 0 turns snapping off and
        // the exact fractions remain.
        QTest::newRow("no snap radius") << QPointF(98, 2) << 0.0 << 0.98 << 0.02;
    }
    void pivotDrag() {
        QFETCH(QPointF, to);
        QFETCH(double, snap);
        QFETCH(double, u);
        QFETCH(double, v);
        TransformBox box = boxOf(0, 0, 100, 100);
        const Quad before = box.corners;
        box.beginDrag(QPointF(50, 50), TransformHandle::Pivot, false);
        box.drag(to, false, false, snap);
        QVERIFY(std::abs(box.pivotU - u) < 1e-9);
        QVERIFY(std::abs(box.pivotV - v) < 1e-9);
        // Moving the pivot must not disturb the quad; it only changes what later turns and scales
        // are made about.
        VERIFY_QUAD(box.corners, before);
    }

    // The pivot is off centre and one corner is pulled out, so a mix-up of axes or of corner order
    // would show instead of cancelling by symmetry.
    void flipsAndQuarterTurnsAreIdentities() {
        TransformBox box = boxOf(10, 20, 100, 50);
        box.pivotU = 0.3;
        box.pivotV = 0.8;
        box.rotateQuarterTurns(0);
        box.corners[2] += QPointF(7, 3); // a distorted quad
        const Quad start = box.corners;
        const QPointF pivot = box.pivotPoint();

        // A flip exchanges corners inside the same outline: the first corner takes the place of
        // the second. The pivot keeps its place on the canvas, so its fraction along the flipped
        // axis has to change, and a second flip brings back 0.3.
        box.flip(true);
        QVERIFY(near(box.corners[0], start[1]));
        QVERIFY(near(box.pivotPoint(), pivot, 1e-9));
        box.flip(true);
        VERIFY_QUAD(box.corners, start);
        QCOMPARE(box.pivotU, 0.3);
        box.flip(false);
        QVERIFY(near(box.corners[0], start[3]));
        box.flip(false);
        VERIFY_QUAD(box.corners, start);
        QCOMPARE(box.pivotV, 0.8);

        for (int i = 0; i < 4; ++i)
            box.rotateQuarterTurns(1);
        VERIFY_QUAD(box.corners, start);
        box.rotateQuarterTurns(4);
        VERIFY_QUAD(box.corners, start);

        // A turn of -1 has to equal a turn of 3, which a plain remainder would miss, since -1 % 4
        // is -1 in C++.
        TransformBox a = box, b = box;
        a.rotateQuarterTurns(-1);
        b.rotateQuarterTurns(3);
        VERIFY_QUAD(a.corners, b.corners);
    }

    // A turn takes an offset (x, y) from the pivot to (-y, x). The top left corner is at (-50,
    // -25) from the pivot (50, 25), so it goes to (25, -50), which is (75, -25) on the canvas.
    void quarterTurnIsClockwiseOnScreen() {
        TransformBox box = boxOf(0, 0, 100, 50); // pivot (50, 25)
        box.rotateQuarterTurns(1);
        const Quad want = {QPointF(75, -25), QPointF(75, 75), QPointF(25, 75), QPointF(25, -25)};
        VERIFY_QUAD(box.corners, want);
    }

    void setScalePercentRestoresSize() {
        TransformBox box = boxOf(0, 0, 100, 50);
        box.pivotU = 0.2;
        box.pivotV = 0.7;
        // Rotate by 30 degrees about the pivot, then stretch.
        box.beginDrag(box.pivotPoint() + QPointF(100, 0), TransformHandle::Outside, false);
        box.drag(rotated(box.pivotPoint() + QPointF(100, 0), box.pivotPoint(), 30), false, false, 0);
        box.endDrag();
        // Percentages refer to the source size of 100 x 50, so the sides become 200 and 25. They
        // do not build on the current size, which is why 100, 100 below brings back the original
        // lengths.
        box.setScalePercent(200, 50);
        const QPointF pivot = box.pivotPoint();
        auto len = [](const QPointF& p) { return std::hypot(p.x(), p.y()); };
        QVERIFY(std::abs(len(box.corners[1] - box.corners[0]) - 200) < 1e-9);
        QVERIFY(std::abs(len(box.corners[3] - box.corners[0]) - 25) < 1e-9);
        box.setScalePercent(100, 100);
        QVERIFY(std::abs(len(box.corners[1] - box.corners[0]) - 100) < 1e-9);
        QVERIFY(std::abs(len(box.corners[3] - box.corners[0]) - 50) < 1e-9);
        QVERIFY(near(box.pivotPoint(), pivot, 1e-9));
        // Neither scale call may disturb the earlier turn: the top side still points 30 degrees
        // down from the x axis, and the sides still form a parallelogram about an unmoved pivot.
        const QPointF top = box.corners[1] - box.corners[0];
        QVERIFY(std::abs(std::atan2(top.y(), top.x()) - M_PI / 6) < 1e-9);
        QVERIFY(near(box.corners[0] + box.corners[2], box.corners[1] + box.corners[3], 1e-9));
    }

    // With a source width of 0 there is no length to take a percentage of, so the call leaves the
    // box unchanged, including the height that could have been scaled.
    void setScalePercentRefusesEmptyBoxes() {
        TransformBox box = boxOf(0, 0, 0, 50);
        const Quad before = box.corners;
        box.setScalePercent(200, 200);
        VERIFY_QUAD(box.corners, before);
    }

    // sourceToCorners maps source coordinates to the canvas and reports false while every corner
    // is within 1e-4 of rest, so a caller can tell that nothing moved. Pulling out a single corner
    // then makes both mappings projective.
    void mappings() {
        TransformBox box = boxOf(10, 20, 100, 50);
        QTransform t;
        QVERIFY(!box.sourceToCorners(t)); // nothing moved
        box.corners[1] += QPointF(0.00005, 0);
        QVERIFY(!box.sourceToCorners(t)); // within 1e-4
        box.corners[1] += QPointF(30, 10);
        QVERIFY(box.sourceToCorners(t));
        QVERIFY(near(t.map(QPointF(110, 20)), box.corners[1], 1e-6));
        QVERIFY(near(t.map(QPointF(10, 70)), box.corners[3], 1e-6));

        const QTransform unit = box.unitToCanvas();
        QVERIFY(unit.isAffine() == false);
        QVERIFY(near(unit.map(QPointF(1, 0)), box.corners[1], 1e-6));
        // The value -7 is one that no mapping here produces, so an output left untouched can be
        // told from one that was written.
        double u = -7, v = -7;
        QVERIFY(box.mapToUnit(box.corners[2], u, v));
        QVERIFY(std::abs(u - 1) < 1e-9 && std::abs(v - 1) < 1e-9);

        TransformBox flat = boxOf(0, 0, 100, 100);
        // Four corners on one line have no inverse mapping. mapToUnit then returns false and
        // leaves its outputs alone, and unitToCanvas falls back to the identity.
        flat.corners = {QPointF(0, 0), QPointF(10, 0), QPointF(20, 0), QPointF(30, 0)};
        u = v = -7;
        QVERIFY(!flat.mapToUnit(QPointF(5, 5), u, v));
        QCOMPARE(u, -7.0);
        QVERIFY(flat.unitToCanvas().isIdentity());

        const QPolygonF local = box.localRectPolygon();
        // The local rectangle has the source's size but starts at (0, 0), so its third corner is
        // (100, 50) and not (110, 70).
        QCOMPARE(local[2], QPointF(100, 50));
    }
};

QTEST_GUILESS_MAIN(TestTransformBox)
#include "test_transform_box.moc"
