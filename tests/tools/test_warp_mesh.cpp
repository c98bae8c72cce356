/*
 * Checks a warp surface steered by sixteen control points, in a grid of four by four numbered row
 * by row, over parameters u and v from 0 to 1. A drag test takes a handle from handles(), presses
 * it with beginHandleDrag(), moves it with drag(), then compares the stored points or the
 * evaluated surface with the expected shift. Surface grabs go through invert(), which finds the
 * parameters under a position, so it is also tested as the reverse of evaluate(). Direct results
 * are held to 1e-12 and inverted ones to 1e-6.
 */
#include "tools/warp_mesh.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

// Compares each axis by itself, limit included; a NaN coordinate fails the comparison and so the
// test.
bool near(const QPointF& a, const QPointF& b, double eps) {
    return std::abs(a.x() - b.x()) <= eps && std::abs(a.y() - b.y()) <= eps;
}

// A gentle warp that folds nowhere: every point nudged by a smooth field.
WarpMesh gentleWarp() {
    WarpMesh mesh;
    for (int i = 0; i < 16; ++i) {
        const QPointF r = WarpMesh::restPoint(i);
        // The x shift depends on y alone and the y shift on x alone: a point resting at (0, 0)
        // moves by about (0.038, 0.06).
        mesh.points[size_t(i)] = r + QPointF(0.08 * std::sin(3 * r.y() + 0.5), 0.06 * std::cos(2 * r.x()));
    }
    return mesh;
}

// The result points into `handles`, so it lasts no longer than that list; null when no handle has
// the index.
const WarpHandle* handleFor(const std::vector<WarpHandle>& handles, int index) {
    for (const WarpHandle& h : handles)
        if (h.index == index)
            return &h;
    return nullptr;
}

} // namespace

class TestWarpMesh : public QObject {
    Q_OBJECT

private slots:
    void restMeshIsTheIdentity() {
        WarpMesh mesh;
        QVERIFY(!mesh.isWarped());
        // A fixed seed repeats the same samples on each run, so a failure can be reproduced.
        QRandomGenerator rng(7);
        for (int k = 0; k < 50; ++k) {
            const double u = rng.generateDouble(), v = rng.generateDouble();
            QVERIFY(near(mesh.evaluate(u, v), QPointF(u, v), 1e-12));
        }
        // What counts is the offset times the strength: 0.001 at full strength is already a warp.
        mesh.points[6] += QPointF(0.001, 0);
        QVERIFY(mesh.isWarped());
        mesh.strength = 0;
        QVERIFY(!mesh.isWarped()); // strength 0 means no warp
        mesh.strength = 0.05;
        QVERIFY(!mesh.isWarped()); // 0.00005 off rest is within the tolerance
    }

    void handlesInOrder() {
        WarpMesh mesh = gentleWarp();
        const std::vector<WarpHandle> handles = mesh.handles();
        QCOMPARE(handles.size(), size_t(16));
        // Corners go round the outline, interior points row by row, then the two tangents of each
        // corner in the corners' order: 1 and 4 belong to 0, 2 and 7 to 3. Other tests pick
        // corners by position, so handles()[1] is point 3.
        const int indices[16] = {0, 3, 15, 12, 5, 6, 9, 10, 1, 4, 2, 7, 11, 14, 8, 13};
        for (size_t k = 0; k < 16; ++k) {
            QCOMPARE(handles[k].index, indices[k]);
            const WarpHandleKind kind =
                k < 4 ? WarpHandleKind::Corner : (k < 8 ? WarpHandleKind::Interior : WarpHandleKind::Tangent);
            QCOMPARE(int(handles[k].kind), int(kind));
        }
        // Interior handles sit on the surface, the rest on their effective points.
        QVERIFY(near(handles[5].unit, mesh.evaluate(2.0 / 3, 1.0 / 3), 1e-12));
        QVERIFY(near(handles[0].unit, mesh.effectivePoint(0), 1e-12));
        QVERIFY(near(handles[9].unit, mesh.effectivePoint(4), 1e-12));
    }

    void cornerDragMovesItsTangents_data() {
        QTest::addColumn<double>("strength");
        QTest::newRow("full") << 1.0;
        QTest::newRow("half") << 0.5;
    }
    void cornerDragMovesItsTangents() {
        QFETCH(double, strength);
        WarpMesh mesh;
        mesh.strength = strength;
        const std::array<QPointF, 16> before = mesh.points;
        const WarpHandle corner = mesh.handles()[0];
        const QPointF delta(0.1, 0.05);
        mesh.beginHandleDrag(corner, corner.unit);
        mesh.drag(corner.unit + QPointF(0.3, 0.3)); // recomputed from the press each time
        mesh.drag(corner.unit + delta);
        for (int i = 0; i < 16; ++i) {
            // Only the two neighbours along the edges go with corner 0; the interior point 5
            // stays.
            const bool moves = i == 0 || i == 1 || i == 4;
            // Stored points move by the pointer's way divided by the strength: at 0.5 a pointer
            // step of 0.1 stores 0.2, of which half shows.
            const QPointF expected = before[size_t(i)] + (moves ? delta / strength : QPointF());
            QVERIFY2(near(mesh.points[size_t(i)], expected, 1e-12), qPrintable(QString::number(i)));
        }
        // The corner handle follows the pointer one to one.
        QVERIFY(near(mesh.evaluate(0, 0), delta, 1e-12));
        QVERIFY(near(mesh.handles()[0].unit, corner.unit + delta, 1e-12));
    }

    void tangentDragMovesOnePoint() {
        WarpMesh mesh = gentleWarp();
        const std::array<QPointF, 16> before = mesh.points;
        // handles() returns a fresh list: keep it alive while its handle is used.
        const std::vector<WarpHandle> handles = mesh.handles();
        const WarpHandle* tangent = handleFor(handles, 7);
        QVERIFY(tangent && tangent->kind == WarpHandleKind::Tangent);
        mesh.beginHandleDrag(*tangent, tangent->unit);
        mesh.drag(tangent->unit + QPointF(-0.2, 0.1));
        for (int i = 0; i < 16; ++i) {
            const QPointF expected = before[size_t(i)] + (i == 7 ? QPointF(-0.2, 0.1) : QPointF());
            QVERIFY(near(mesh.points[size_t(i)], expected, 1e-12));
        }
    }

    void interiorHandleFollowsThePointer_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("strength");
        QTest::newRow("5 full") << 5 << 1.0;
        QTest::newRow("10 full") << 10 << 1.0;
        QTest::newRow("6 half") << 6 << 0.5;
        QTest::newRow("9 half") << 9 << 0.5;
    }
    void interiorHandleFollowsThePointer() {
        QFETCH(int, index);
        QFETCH(double, strength);
        WarpMesh mesh = gentleWarp();
        mesh.strength = strength;
        const std::vector<WarpHandle> handles = mesh.handles();
        const WarpHandle* h = handleFor(handles, index);
        QVERIFY(h && h->kind == WarpHandleKind::Interior);
        // Column and row in thirds: index 6 gives u = 2/3 and v = 1/3.
        const double u = (index % 4) / 3.0, v = (index / 4) / 3.0;
        QVERIFY(near(h->unit, mesh.evaluate(u, v), 1e-12));
        const QPointF target = h->unit + QPointF(0.07, -0.04);
        mesh.beginHandleDrag(*h, h->unit);
        mesh.drag(target);
        // Only the spot on the surface is checked, not which control points moved to bring it
        // there.
        QVERIFY(near(mesh.evaluate(u, v), target, 1e-12));
        // The temporary list lives until the end of the full expression, so the pointer into it is
        // still valid here.
        QVERIFY(near(handleFor(mesh.handles(), index)->unit, target, 1e-12));
    }

    void surfaceGrabFollowsThePointer_data() {
        QTest::addColumn<QPointF>("param");
        QTest::addColumn<double>("strength");
        QTest::newRow("centre at rest") << QPointF(0.5, 0.5) << 1.0;
        QTest::newRow("off centre") << QPointF(0.23, 0.71) << 1.0;
        QTest::newRow("half strength") << QPointF(0.6, 0.3) << 0.5;
        QTest::newRow("near a corner") << QPointF(0.97, 0.02) << 1.0;
    }
    void surfaceGrabFollowsThePointer() {
        QFETCH(QPointF, param);
        QFETCH(double, strength);
        // Comparing with a QByteArray compares the tag's text; two plain char pointers would
        // compare addresses.
        WarpMesh mesh = QTest::currentDataTag() == QByteArray("centre at rest") ? WarpMesh() : gentleWarp();
        mesh.strength = strength;
        const QPointF grab = mesh.evaluate(param.x(), param.y());
        double u = 0, v = 0;
        QVERIFY(mesh.invert(grab, u, v));
        // The parameters can be compared because the warp does not fold: one position has one
        // pair.
        QVERIFY(std::abs(u - param.x()) < 1e-6 && std::abs(v - param.y()) < 1e-6);
        QVERIFY(mesh.beginSurfaceGrab(grab));
        QCOMPARE(int(mesh.dragKind), int(WarpHandleKind::Surface));
        QCOMPARE(mesh.dragIndex, -1);
        // Taken at the inverted parameters, not at `param`, so the inversion's error cancels out
        // of the difference below.
        const QPointF before = mesh.evaluate(u, v);
        const QPointF delta(-0.05, 0.08);
        mesh.drag(grab + delta);
        // Exactly the pointer's movement at the grabbed parameters; the inversion itself is
        // good to its 1e-7 stopping residual.
        QVERIFY(near(mesh.evaluate(u, v) - before, delta, 1e-12));
        QVERIFY(near(mesh.evaluate(u, v), grab + delta, 1e-6));
    }

    void invertRoundTrips() {
        const WarpMesh mesh = gentleWarp();
        QRandomGenerator rng(11);
        for (int k = 0; k < 200; ++k) {
            const double u = rng.generateDouble(), v = rng.generateDouble();
            // Starting at -1, outside the range, makes outputs that were never written fail the
            // comparison.
            double ru = -1, rv = -1;
            QVERIFY(mesh.invert(mesh.evaluate(u, v), ru, rv));
            QVERIFY2(std::abs(ru - u) < 1e-6 && std::abs(rv - v) < 1e-6,
                     qPrintable(QStringLiteral("%1 %2 -> %3 %4").arg(u).arg(v).arg(ru).arg(rv)));
        }
    }

    void invertRefusesPointsOffThePatch() {
        WarpMesh mesh;
        double u = 0, v = 0;
        QVERIFY(!mesh.invert(QPointF(1.3, 0.5), u, v));
        QVERIFY(mesh.invert(QPointF(1.01, 0.5), u, v)); // within the 0.02 tolerance
        QVERIFY(!mesh.beginSurfaceGrab(QPointF(-0.5, 2)));
        // A refused grab leaves no drag under way; 0 is the idle kind.
        QCOMPARE(int(mesh.dragKind), 0);
        // A patch with no area: every point on one spot.
        WarpMesh flat;
        for (QPointF& p : flat.points)
            p = QPointF(0.5, 0.5);
        // Every parameter lands on (0.5, 0.5), so the search has no direction to follow and must
        // still end with false.
        QVERIFY(!flat.invert(QPointF(0.2, 0.2), u, v));
    }

    void weakStrengthDragsNothing() {
        WarpMesh mesh = gentleWarp();
        // Just under the smallest strength that drags, 0.02, which itself still works.
        mesh.strength = 0.019;
        const std::array<QPointF, 16> before = mesh.points;
        const WarpHandle corner = mesh.handles()[1];
        mesh.beginHandleDrag(corner, corner.unit);
        mesh.drag(corner.unit + QPointF(0.1, 0.1));
        QVERIFY(mesh.points == before);
        mesh.strength = 0.02;
        // No new press: drag() looks at the strength on each call and still measures from the
        // first press.
        mesh.drag(corner.unit + QPointF(0.1, 0.1));
        QVERIFY(mesh.points != before);
    }

    void resets() {
        WarpMesh mesh = gentleWarp();
        mesh.strength = 0.4;
        mesh.beginSurfaceGrab(QPointF(0.5, 0.5));
        // Restores the points and the strength only; reset() below also clears the drag state.
        mesh.resetPoints();
        QCOMPARE(mesh.strength, 1.0);
        QVERIFY(!mesh.isWarped());
        QCOMPARE(int(mesh.dragKind), int(WarpHandleKind::Surface)); // the drag stays
        mesh.reset();
        QCOMPARE(int(mesh.dragKind), 0);
        QCOMPARE(mesh.dragIndex, -1);
        QCOMPARE(mesh.weights[5], 0.0);
        // Cleared press points are (0, 0), not the rest positions.
        QCOMPARE(mesh.pressPoints[15], QPointF());
    }
};

// No widget or window is used, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestWarpMesh)
#include "test_warp_mesh.moc"
