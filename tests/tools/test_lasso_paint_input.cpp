// The lasso paint tool's input through a recording host: the spacing of freehand points, the
// click mode's closing, double click and Clear, Shift segments, the carve flag of the press,
// and the wrap-around repeat offsets every shape is painted at.

#include <QTest>

#include <cmath>
#include <memory>
#include <random>

#include "document/document.h"
#include "support/recording_tool_host.h"
#include "support/test_settings.h"
#include "tools/lasso_paint_bounds.h"
#include "tools/lasso_paint_tool.h"

using namespace vesk;

// Qt Test keeps the cells of a data table as meta types, so these declarations let
// repeatOffsets_data use a Rect and a list of points as columns.
Q_DECLARE_METATYPE(std::vector<vesk::Point2D>)
Q_DECLARE_METATYPE(vesk::Rect)

namespace {

// Takes doubles so that callers can write sums such as 50 + 11.6 / 4, and narrows them to the
// float fields here. The pressure is full unless a test is about pressure.
TabletInput at(double x, double y, float pressure = 1.0f) {
    TabletInput s;
    s.x = float(x);
    s.y = float(y);
    s.pressure = pressure;
    return s;
}

} // namespace

// The tests drive the tool by its calls alone, then read the result from two places: the tool's
// own input() and draws(), and the counters and lists that the recording host fills.
class TestLassoPaintInput : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each row of a data table, so no
    // row sees points or host records of an earlier one. The tool is built last because it is
    // given the host, and the host points at the document.
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        doc_ = std::make_unique<Document>(200, 200, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        host_ = std::make_unique<test::RecordingToolHost>();
        host_->doc = doc_.get();
        tool_ = std::make_unique<LassoPaintTool>(*host_, random_);
    }
    // Tears down in the reverse of init: the tool goes before the host it was built on, and the
    // host before the document whose raw pointer it holds.
    void cleanup() {
        tool_.reset();
        host_.reset();
        doc_.reset();
        store_.reset();
    }

    void freehandKeepsPointsThreePixelsApart_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<double>("screenStep");
        QTest::addColumn<bool>("taken");
        QTest::newRow("zoom 1, 2.9 px") << 1.0f << 2.9 << false;
        QTest::newRow("zoom 1, 3 px") << 1.0f << 3.0 << true;
        // The 3 px limit is measured on the canvas, not on the screen: 11.6 screen px at zoom 4
        // are 2.9 canvas px and are skipped, while 12 are exactly 3 and are taken, so the limit
        // itself counts as far enough.
        QTest::newRow("zoom 4, 11.6 screen px") << 4.0f << 11.6 << false;
        QTest::newRow("zoom 4, 12 screen px") << 4.0f << 12.0 << true;
    }
    void freehandKeepsPointsThreePixelsApart() {
        QFETCH(float, zoom);
        QFETCH(double, screenStep);
        QFETCH(bool, taken);
        host_->zoomFactor = zoom;
        tool_->press(at(50, 50), Qt::NoModifier);
        tool_->move(at(50 + screenStep / zoom, 50), Qt::NoModifier);
        QCOMPARE(tool_->input().points.size(), taken ? size_t(2) : size_t(1));
        // Points and pressures run in parallel, so a skipped point must not leave its pressure
        // behind.
        QCOMPARE(tool_->input().pressures.size(), tool_->input().points.size());
    }

    void freehandReleaseCommitsWithPressures() {
        tool_->press(at(10, 10, 0.2f), Qt::NoModifier);
        tool_->move(at(40, 10, 0.5f), Qt::NoModifier);
        tool_->move(at(40, 40, 0.9f), Qt::NoModifier);
        tool_->release(at(41, 41));
        QCOMPARE(host_->lassoCommits.size(), size_t(1));
        QCOMPARE(host_->lassoCommits[0].points.size(), size_t(3)); // the release point is not added
        QCOMPARE(host_->lassoCommits[0].first, (Point2D{10.0f, 10.0f}));
        // The input is read after the commit: release has to leave the pressures in place although
        // the tool is no longer active. They are compared exactly, since they should pass through
        // unchanged.
        QCOMPARE(tool_->input().pressures, (std::vector<float>{0.2f, 0.5f, 0.9f}));
        QVERIFY(!tool_->isActive());
    }

    void freehandWithoutPaintingIsDropped() {
        // The document is taken away after the tool was built, so the tool has to ask the host for
        // it during the stroke. The same kind of three-point path commits when there is a
        // document.
        host_->doc = nullptr;
        tool_->press(at(10, 10), Qt::NoModifier);
        tool_->move(at(40, 10), Qt::NoModifier);
        tool_->move(at(40, 40), Qt::NoModifier);
        tool_->release(at(40, 40));
        QVERIFY(host_->lassoCommits.empty());
        QVERIFY(tool_->input().points.empty());
    }

    // Closing by a click on the first point needs 3 fixed points; with 2 it is a corner.
    void clickOnFirstPointCloses_data() {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<int>("corners"); // fixed points before the click
        QTest::addColumn<double>("screenDistance");
        QTest::addColumn<bool>("closes");
        // The closing distance is measured on the screen, unlike the freehand spacing: 9 screen px
        // at zoom 4 are 2.25 canvas px and close the shape, 9.5 are 2.375 and do not. Both zoom
        // levels share the limit of 9, which is included.
        QTest::newRow("3 fixed, 9 screen px at zoom 4") << 4.0f << 3 << 9.0 << true;
        QTest::newRow("3 fixed, 9.5 screen px at zoom 4") << 4.0f << 3 << 9.5 << false;
        QTest::newRow("3 fixed, 9 px at zoom 1") << 1.0f << 3 << 9.0 << true;
        QTest::newRow("2 fixed, on the first point") << 1.0f << 2 << 0.0 << false;
    }
    void clickOnFirstPointCloses() {
        QFETCH(float, zoom);
        QFETCH(int, corners);
        QFETCH(double, screenDistance);
        QFETCH(bool, closes);
        host_->zoomFactor = zoom;
        const Point2D corner[3] = {{20, 20}, {60, 20}, {60, 60}};
        // Shift at the first press starts click mode. The later presses come without it and still
        // add corners, so the mode belongs to the shape and not to the key's present state.
        tool_->press(at(corner[0].x, corner[0].y), Qt::ShiftModifier);
        QVERIFY(tool_->isClickMode());
        QCOMPARE(host_->messages.size(), qsizetype(1));
        for (int i = 1; i < corners; ++i)
            tool_->press(at(corner[i].x, corner[i].y), Qt::NoModifier);
        // The rubber band is a loose last point that follows the pointer. fixedCount leaves it
        // out, which is why the count still equals the number of clicked corners.
        tool_->updateRubberBand(at(30, 50), Qt::NoModifier);
        QCOMPARE(int(tool_->input().fixedCount()), corners);
        // Dividing by the zoom turns the screen distance into canvas units: 9 px at zoom 4 puts
        // the click at x = 22.25. A click that closes adds no point of its own; otherwise it
        // becomes one more fixed corner, so the row with 2 ends with 3.
        tool_->press(at(20 + screenDistance / zoom, 20), Qt::NoModifier);
        QCOMPARE(host_->lassoCommits.size(), closes ? size_t(1) : size_t(0));
        if (closes)
            QCOMPARE(host_->lassoCommits[0].points.size(), size_t(3)); // the rubber band is not painted
        else
            QCOMPARE(int(tool_->input().fixedCount()), corners + 1);
    }

    // A double click reaches the tool as two presses on the same spot followed by
    // finishShape(true). The committed outline must hold (80, 70) once, or it would end in an edge
    // of no length.
    void doubleClickClosesWithoutADoubledCorner() {
        tool_->press(at(20, 20), Qt::ShiftModifier);
        tool_->press(at(80, 20), Qt::NoModifier);
        tool_->updateRubberBand(at(80, 70), Qt::NoModifier);
        tool_->press(at(80, 70), Qt::NoModifier); // the double click's first press
        tool_->release(at(80, 70));
        tool_->press(at(80, 70), Qt::NoModifier); // its second press
        tool_->finishShape(true);
        QCOMPARE(host_->lassoCommits.size(), size_t(1));
        QCOMPARE(host_->lassoCommits[0].points,
                 (std::vector<Point2D>{{20, 20}, {80, 20}, {80, 70}}));
    }

    // Two corners and the rubber band make three stored points, but only the fixed ones count
    // toward a shape. Finishing therefore cancels: nothing is committed and the host is told at
    // least once to drop the shape's image.
    void returnWithTooFewPointsCancels() {
        tool_->press(at(20, 20), Qt::ShiftModifier);
        tool_->press(at(80, 20), Qt::NoModifier);
        tool_->updateRubberBand(at(50, 70), Qt::NoModifier);
        tool_->finishShape(false);
        QVERIFY(host_->lassoCommits.empty());
        QVERIFY(!tool_->isActive());
        QVERIFY(host_->lassoImageDrops >= 1);
    }

    void clearTakesTheLastPoint_data() {
        QTest::addColumn<int>("corners");
        QTest::addColumn<bool>("rubberBand");
        QTest::addColumn<int>("left");
        // The rubber band goes together with the last fixed point: of 2 fixed points and the loose
        // one, a single point is left.
        QTest::newRow("rubber band and 2 fixed") << 2 << true << 1;
        // The starting point stays when it is the last one. The call still returns true and click
        // mode goes on, so the key press counts as used.
        QTest::newRow("1 fixed, no rubber band") << 1 << false << 1;
        QTest::newRow("3 fixed, no rubber band") << 3 << false << 2;
    }
    void clearTakesTheLastPoint() {
        QFETCH(int, corners);
        QFETCH(bool, rubberBand);
        QFETCH(int, left);
        const Point2D corner[3] = {{20, 20}, {60, 20}, {60, 60}};
        tool_->press(at(corner[0].x, corner[0].y), Qt::ShiftModifier);
        for (int i = 1; i < corners; ++i)
            tool_->press(at(corner[i].x, corner[i].y), Qt::NoModifier);
        if (rubberBand)
            tool_->updateRubberBand(at(10, 90), Qt::NoModifier);
        QVERIFY(tool_->removeLastPoint());
        QCOMPARE(int(tool_->input().points.size()), left);
        QVERIFY(!tool_->input().rubberBand);
        QVERIFY(tool_->isClickMode());
    }

    // The return value tells the caller whether the tool used the key; false, as here before any
    // press and during a freehand drag, leaves it free for another action.
    void clearOutsideClickModeIsNotTaken() {
        QVERIFY(!tool_->removeLastPoint());
        tool_->press(at(10, 10), Qt::NoModifier);
        QVERIFY(!tool_->removeLastPoint()); // a freehand drag leaves Clear to the layer
    }

    void escapeCancels() {
        tool_->press(at(20, 20), Qt::ShiftModifier);
        tool_->press(at(80, 20), Qt::NoModifier);
        // With three fixed points the shape could be committed, so the empty commit list below
        // shows that cancel discards it and does not finish it.
        tool_->press(at(80, 80), Qt::NoModifier);
        tool_->cancel();
        QVERIFY(!tool_->isActive());
        QVERIFY(tool_->input().points.empty());
        QVERIFY(host_->lassoCommits.empty());
    }

    // Shift in a freehand drag draws a snapped straight segment from the last point; its end
    // stays when Shift is let go and the drag goes on from there.
    void shiftSegmentAndItsRelease() {
        tool_->press(at(20, 20), Qt::NoModifier);
        tool_->move(at(30, 20), Qt::NoModifier);
        tool_->move(at(70, 23), Qt::ShiftModifier);
        // The second Shift move shifts the end of the same segment and adds no point, so the count
        // stays at 3. From (30, 20) to (90, 26) the slope is about 5.7 degrees, near enough to
        // snap to the horizontal.
        tool_->move(at(90, 26), Qt::ShiftModifier);
        QVERIFY(tool_->input().straightLine);
        QCOMPARE(tool_->input().points.size(), size_t(3));
        const Point2D end = tool_->input().points.back();
        QVERIFY(std::fabs(end.y - 20.0f) < 1e-3f); // snapped to the horizontal
        // A loose bound on purpose: it holds whether the snapped end takes the pointer's x or its
        // distance from the segment's start.
        QVERIFY(end.x > 80.0f);
        tool_->move(at(90, 40), Qt::NoModifier);
        QVERIFY(!tool_->input().straightLine);
        QCOMPARE(tool_->input().points.size(), size_t(4));
        QCOMPARE(tool_->input().points[2], end);
        QCOMPARE(tool_->input().points[3], (Point2D{90.0f, 40.0f}));
    }

    // The carve flag is fixed by the modifiers of the press. The first shape keeps it though Ctrl
    // is gone at the move; the second never gets it though Ctrl is held during both moves.
    void controlCountsOnlyAtThePress() {
        tool_->press(at(20, 20), Qt::ControlModifier);
        tool_->move(at(40, 20), Qt::NoModifier);
        QVERIFY(tool_->draws().carve);
        tool_->release(at(40, 40));
        tool_->press(at(20, 20), Qt::NoModifier);
        tool_->move(at(40, 20), Qt::ControlModifier);
        tool_->move(at(40, 40), Qt::ControlModifier);
        QVERIFY(!tool_->draws().carve);
        QCOMPARE(host_->lassoShapesOpened, 2);
        // The second shape is not released, so both counts come from the two presses. The first
        // press is counted too, although no commit came before it.
        QCOMPARE(host_->lassoCommitFinishes, 2); // each new shape lands the previous commit first
    }

    void everyShapeDrawsItsOwnValues() {
        tool_->press(at(20, 20), Qt::NoModifier);
        // Copied by value, because the next press replaces the tool's draws.
        const LassoShapeDraws first = tool_->draws();
        tool_->release(at(20, 20));
        tool_->press(at(20, 20), Qt::NoModifier);
        const LassoShapeDraws second = tool_->draws();
        for (float f : {first.offsetFractionX, first.offsetFractionY, first.rotationFraction})
            QVERIFY(f >= 0.0f && f < 1.0f);
        // One differing value is enough, so a chance match in a single draw does not fail the
        // test.
        QVERIFY(first.seed != second.seed || first.offsetFractionX != second.offsetFractionX);
    }

    void repeatOffsets_data() {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<Rect>("rect");
        QTest::addColumn<std::vector<Point2D>>("expected");
        // On the 100 x 80 canvas this rect covers x 90 to 110. The copy shifted by -100 covers -10
        // to 10 and paints the 10 px that ran over the edge.
        QTest::newRow("past the right edge") << true << Rect{90, 10, 20, 20}
                                             << std::vector<Point2D>{{-100, 0}, {0, 0}};
        // The vectors are compared element by element, so the order is part of the result: y
        // ascending first, then x within each y.
        QTest::newRow("past the bottom right corner")
            << true << Rect{90, 70, 20, 20}
            << std::vector<Point2D>{{-100, -80}, {0, -80}, {-100, 0}, {0, 0}};
        QTest::newRow("inside") << true << Rect{10, 10, 20, 20} << std::vector<Point2D>{{0, 0}};
        QTest::newRow("past the left edge") << true << Rect{-5, 10, 20, 20}
                                            << std::vector<Point2D>{{0, 0}, {100, 0}};
        QTest::newRow("wrap-around off") << false << Rect{90, 10, 20, 20} << std::vector<Point2D>{{0, 0}};
        // A rect without area still gets the zero offset, so the list is not empty and a caller's
        // loop runs once.
        QTest::newRow("no area") << true << Rect{90, 10, 0, 20} << std::vector<Point2D>{{0, 0}};
    }
    void repeatOffsets() {
        QFETCH(bool, wrap);
        QFETCH(Rect, rect);
        QFETCH(std::vector<Point2D>, expected);
        QCOMPARE(seamless::repeatOffsets(wrap, 100, 80, rect), expected);
    }

    // With a 10 px canvas and a rect from -200 to 200, shifts of 10k overlap while -200 + 10k < 10
    // and 200 + 10k > 0. That is k from -19 to 20: 40 per axis and 1600 in all, cut down to the
    // limit.
    void repeatOffsetsStopAt64() {
        // A shape many canvases wide overlaps the canvas at far more shifts than are kept.
        QCOMPARE(seamless::repeatOffsets(true, 10, 10, Rect{-200, -200, 400, 400}).size(),
                 size_t(seamless::kMaxRepeatOffsets));
    }

private:
    // The seed is fixed so that runs repeat. init does not seed it again.
    std::mt19937 random_{12345u};
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<Document> doc_;
    std::unique_ptr<test::RecordingToolHost> host_;
    std::unique_ptr<LassoPaintTool> tool_;
};

QTEST_MAIN(TestLassoPaintInput)
#include "test_lasso_paint_input.moc"
