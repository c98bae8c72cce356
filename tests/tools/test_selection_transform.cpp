/*
 * Opens a selection transform on a 64 x 64 document through TransformSession and reads the outcome
 * back as mask bytes, undo entries and the geometry reported to a recording host. Control runs
 * from beginSelectionTransform, through changes to the box's corners and a redraw into the mask,
 * to a commit or a cancel. The box and the mask are separate state: corners moved by hand reach
 * the mask at the next updateSelectionTransform. The first test stands apart and checks the dirty
 * rectangle and revision counter of a bare Selection.
 */
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/selection/selection.h"
#include "support/recording_tool_host.h"
#include "support/test_settings.h"
#include "tools/selection_transform_state.h"
#include "tools/transform_session.h"

#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

constexpr int32_t kSize = 64;

// Member order matters: the settings store exists before the document is built, and the host
// before the session that is constructed from it. The host gets a bare pointer, while the fixture
// keeps ownership of the document.
struct Fixture {
    test::ScopedSettingsStore store;
    std::unique_ptr<Document> doc;
    test::RecordingToolHost host;
    TransformSession session{host};

    explicit Fixture(CanvasShape shape = CanvasShape::Rectangle)
        : doc(std::make_unique<Document>(kSize, kSize, 32, 0, shape)) {
        host.doc = doc.get();
    }
    Selection& sel() { return *doc->selection; }
    uint8_t at(int x, int y) { return sel().at(x, y); }
};

// Shifts the box without touching the mask, so a test must call updateSelectionTransform before it
// reads the moved bytes.
void moveCorners(TransformBox& box, double dx, double dy) {
    for (QPointF& c : box.corners)
        c += QPointF(dx, dy);
}

// A soft-edged shape, so byte copies and resampling differ.
void softShape(Selection& sel, const Rect& r) {
    std::vector<uint8_t>& m = sel.mutableMask();
    // The bytes run from 40 to 254, so no pixel is empty or fully selected. At (10, 12) the sum is
    // 130 + 84 = 214, which gives 254.
    for (int32_t y = r.y; y < r.bottom(); ++y)
        for (int32_t x = r.x; x < r.right(); ++x)
            m[size_t(y) * size_t(sel.width()) + size_t(x)] = uint8_t(40 + ((x * 13 + y * 7) % 215));
    // Writing through mutableMask goes around the selection's own drawing calls, so the change is
    // announced here by hand.
    sel.markChanged();
}

} // namespace

class TestSelectionTransform : public QObject {
    Q_OBJECT

private slots:
    // The rectangle is a union of clipped calls. The second call is cut to x 15..19 and y 0..1,
    // and joined with x 2..5, y 3..4 it spans x 2..19, y 0..4. The revision still rises for the
    // call that clips to nothing, hence rev + 3.
    void markDirtyGrowsTheDirtyRectangle() {
        Selection sel(20, 10);
        sel.mutableMask();
        sel.clearDirty();
        const uint64_t rev = sel.revision();
        sel.markDirty(2, 3, 4, 2);
        QVERIFY(sel.isDirty());
        QCOMPARE(sel.revision(), rev + 1);
        QCOMPARE(sel.dirtyRect(), (Rect{2, 3, 4, 2}));
        sel.markDirty(15, -5, 10, 7); // clipped to the mask
        QCOMPARE(sel.dirtyRect(), (Rect{2, 0, 18, 5}));
        sel.markDirty(50, 50, 3, 3); // nothing left after clipping: the rectangle stays
        QCOMPARE(sel.dirtyRect(), (Rect{2, 0, 18, 5}));
        QCOMPARE(sel.revision(), rev + 3);
        QVERIFY(!sel.emptinessKnown());
        sel.clearDirty();
        sel.markDirty(1, 1, 1, 1); // a consumer that caught up starts over
        QCOMPARE(sel.dirtyRect(), (Rect{1, 1, 1, 1}));
    }

    void openAndCommitWithoutMoveChangesNothing() {
        Fixture f;
        softShape(f.sel(), Rect{10, 12, 20, 9});
        const std::vector<uint8_t> before = f.sel().snapshot();
        const int count = f.doc->history->undoCount();
        QVERIFY(f.session.beginSelectionTransform());
        QCOMPARE(f.host.selectionTransformModes, std::vector<bool>{true});
        // The host receives x and y of the bounds, then the width and height scales in percent.
        QCOMPARE(f.host.selectionGeometries.back(), (std::array<double, 4>{10, 12, 100, 100}));
        QCOMPARE(f.sel().snapshot(), before);
        f.session.commitSelectionTransform();
        QCOMPARE(f.sel().snapshot(), before);
        QCOMPARE(f.doc->history->undoCount(), count);
        // The mode goes off at commit even though no entry was recorded, so the host can leave the
        // transform.
        QCOMPARE(f.host.selectionTransformModes, (std::vector<bool>{true, false}));
    }

    // A refused begin must not tell the host that a mode was entered, since no commit or cancel
    // would follow to leave it.
    void nothingSelectedOpensNothing() {
        Fixture f;
        QVERIFY(!f.session.beginSelectionTransform());
        QVERIFY(f.host.selectionTransformModes.empty());
    }

    void wholePixelMoveCopiesAndHalfPixelAntialiases_data() {
        QTest::addColumn<double>("dx");
        QTest::addColumn<bool>("exact");
        QTest::newRow("whole pixels") << 7.0 << true;
        QTest::newRow("half a pixel") << 7.5 << false;
    }
    void wholePixelMoveCopiesAndHalfPixelAntialiases() {
        QFETCH(double, dx);
        QFETCH(bool, exact);
        Fixture f;
        // After the next call columns 10..15 are soft and 16..21 stay solid. The soft part exposes
        // any resampling, and the solid part has a clean right edge to measure.
        f.sel().fillRect(10, 10, 12, 12, 255);
        softShape(f.sel(), Rect{10, 10, 6, 12});
        const std::vector<uint8_t> before = f.sel().snapshot();
        QVERIFY(f.session.beginSelectionTransform());
        moveCorners(f.session.selection.box, dx, 3);
        f.session.updateSelectionTransform();
        // Both rows are compared with a shift of 7. At 7.5 each pixel blends two neighbours, so
        // the soft bytes can't all match and the result must be false.
        bool same = true;
        for (int y = 10; y < 22; ++y)
            for (int x = 10; x < 22; ++x)
                same = same && f.at(x + 7, y + 3) == before[size_t(y) * kSize + size_t(x)];
        QCOMPARE(same, exact);
        if (!exact) {
            // The solid part's right edge (canvas 22) lands at 29.5: pixel 29 is half covered.
            const int edge = f.at(29, 15);
            // Half of 255 is about 127. The wide band accepts the rounding of the painter but
            // rejects an edge that snapped to 0 or 255.
            QVERIFY2(edge > 90 && edge < 165, qPrintable(QString::number(edge)));
        }
        QCOMPARE(f.at(10, 10), uint8_t(0)); // the old place is cleared
    }

    void bytesOutsideTheRedrawnRegionsStay() {
        // Only the region the last redraw wrote and the new one are rewritten: a byte set
        // elsewhere while the transform is open (another tool's edit) survives redraws.
        Fixture f;
        f.sel().fillRect(5, 5, 6, 6, 255);
        QVERIFY(f.session.beginSelectionTransform());
        moveCorners(f.session.selection.box, 2, 0);
        f.session.updateSelectionTransform();
        // The byte is written straight into the mask without going through the session, so a
        // redraw that rebuilt the whole mask from the picked-up shape would wipe it.
        f.sel().mutableMask()[size_t(60) * kSize + 60] = 200;
        moveCorners(f.session.selection.box, 1.5, 0);
        f.session.updateSelectionTransform();
        QCOMPARE(f.at(60, 60), uint8_t(200));
        QCOMPARE(f.at(5, 5), uint8_t(0));
        // The first redraw put the left edge at 5 + 2 = 7 and the second at 8.5. The dirty
        // rectangle must reach back to 7, or a consumer would keep showing the old edge.
        QVERIFY(f.sel().dirtyRect().x <= 7);
    }

    // The percentages follow the box's own axes, not the canvas. After a quarter turn, 200 percent
    // doubles the top edge from 10 to 20 although it now runs vertically, and 50 percent halves
    // the left edge to 5.
    void scaleAboutThePivotKeepsTheRotation() {
        Fixture f;
        f.sel().fillRect(20, 20, 10, 10, 255);
        QVERIFY(f.session.beginSelectionTransform());
        f.session.rotate(1);
        const QPointF pivot = f.session.selection.box.pivotPoint();
        f.session.setSelectionTransformScale(200, 50);
        const auto& c = f.session.selection.box.corners;
        const QPointF top = c[1] - c[0], left = c[3] - c[0];
        // Still turned a quarter: the top edge points down the canvas.
        QVERIFY(qAbs(top.x()) < 1e-9 && top.y() > 0);
        QCOMPARE(std::hypot(top.x(), top.y()), 20.0);
        QCOMPARE(std::hypot(left.x(), left.y()), 5.0);
        QVERIFY(qAbs(f.session.selection.box.pivotPoint().x() - pivot.x()) < 1e-9);
        const auto g = f.host.selectionGeometries.back();
        QCOMPARE(g[2], 200.0);
        QCOMPARE(g[3], 50.0);
    }

    // Position means the top left of the upright bounds, not the box's first corner, which a
    // quarter turn carries elsewhere. The 10 x 6 block becomes 6 x 10 and lands with its bounds at
    // (3, 4).
    void positionMovesTheBoundingBox() {
        Fixture f;
        f.sel().fillRect(20, 20, 10, 6, 255);
        QVERIFY(f.session.beginSelectionTransform());
        f.session.rotate(1);
        f.session.setSelectionTransformPosition(3, 4);
        const auto g = f.host.selectionGeometries.back();
        QCOMPARE(g[0], 3.0);
        QCOMPARE(g[1], 4.0);
        QCOMPARE(f.sel().bounds(), (Rect{3, 4, 6, 10}));
    }

    void roundCanvasIsClippedAgainAtCommit() {
        Fixture f(CanvasShape::Round);
        f.sel().fillRect(20, 20, 24, 24, 255);
        QVERIFY(f.session.beginSelectionTransform());
        // The block moves to 0..23 on both axes. The circle has centre 32 and radius 32: pixel (0,
        // 0) lies about 44.5 away and is cut, while (12, 12) lies about 27.6 away and stays full.
        moveCorners(f.session.selection.box, -20, -20);
        f.session.updateSelectionTransform();
        QCOMPARE(f.at(0, 0), uint8_t(255)); // live, the moved part is not clipped
        f.session.commitSelectionTransform();
        QCOMPARE(f.at(0, 0), uint8_t(0)); // outside the inscribed circle
        QCOMPARE(f.at(12, 12), uint8_t(255));
        QCOMPARE(f.doc->history->undoList().back()->label, std::string("Transform Selection"));
    }

    // A quarter pixel move and a scale both resample, which loses information. Undoing the steps
    // by inverse geometry could not give these bytes back, so cancel has to return to the mask as
    // it was at begin.
    void cancelAfterEditsRestoresEveryByte() {
        Fixture f;
        softShape(f.sel(), Rect{8, 9, 20, 17});
        const std::vector<uint8_t> before = f.sel().snapshot();
        QVERIFY(f.session.beginSelectionTransform());
        moveCorners(f.session.selection.box, 3.25, 1);
        f.session.updateSelectionTransform();
        f.session.rotate(1);
        f.session.flip(false);
        f.session.setSelectionTransformScale(150, 80);
        QVERIFY(f.sel().snapshot() != before);
        f.session.cancelSelectionTransform();
        QCOMPARE(f.sel().snapshot(), before);
        QCOMPARE(f.doc->history->undoCount(), 0);
        QVERIFY(!f.session.isSelectionTransformOpen());
    }

    // Columns 10..18 are mirrored onto themselves, so column x takes its byte from 28 - x: 10
    // reads 18 and 14 reads itself. The bytes are read without an update call because flip redraws
    // the mask itself.
    void flipMirrorsInsideTheSameOutline() {
        Fixture f;
        softShape(f.sel(), Rect{10, 10, 9, 5});
        const std::vector<uint8_t> before = f.sel().snapshot();
        QVERIFY(f.session.beginSelectionTransform());
        f.session.flip(true);
        QCOMPARE(f.sel().bounds(), (Rect{10, 10, 9, 5}));
        for (int y = 10; y < 15; ++y)
            for (int x = 10; x < 19; ++x)
                // Mirrored through the smooth painter: exact up to its fixed-point weights.
                QVERIFY2(std::abs(int(f.at(x, y)) - int(before[size_t(y) * kSize + size_t(28 - x)])) <= 3,
                         qPrintable(QStringLiteral("%1, %2: %3 for %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(f.at(x, y))
                                        .arg(before[size_t(y) * kSize + size_t(28 - x)])));
        f.session.commitSelectionTransform();
        QCOMPARE(f.doc->history->undoCount(), 1);
    }

    void pointerDragRedrawsLive() {
        Fixture f;
        f.sel().fillRect(10, 10, 30, 30, 255);
        QVERIFY(f.session.beginSelectionTransform());
        // Inside, more than 9 px from the pivot and every handle.
        f.session.press(QPointF(18, 32));
        // The drag is (10, 5) from the press, which takes the bounds from (10, 10) to (20, 15).
        // They are read before the release to show that the mask follows the pointer.
        f.session.move(QPointF(28, 37));
        QCOMPARE(f.sel().bounds(), (Rect{20, 15, 30, 30}));
        f.session.release(QPointF(28, 37));
        // Letting go of the pointer ends the drag only; the transform stays open for further
        // edits.
        QVERIFY(f.session.isSelectionTransformOpen());
        f.session.nudge(1, 0);
        f.session.updateSelectionTransform();
        QCOMPARE(f.sel().bounds(), (Rect{21, 15, 30, 30}));
    }

    // Two transforms can't be open at once. Starting the free transform commits the pending
    // selection move, so that move keeps an undo entry of its own instead of being lost.
    void freeTransformCommitsTheSelectionTransformFirst() {
        Fixture f;
        f.doc->layers->layerAt(0)->pixels->setPixel(12, 12, Colour{1, 0, 0, 1});
        f.sel().fillRect(10, 10, 5, 5, 255);
        QVERIFY(f.session.beginSelectionTransform());
        moveCorners(f.session.selection.box, 1, 0);
        f.session.updateSelectionTransform();
        QVERIFY(f.session.begin());
        QVERIFY(!f.session.isSelectionTransformOpen());
        QCOMPARE(f.doc->history->undoList().back()->label, std::string("Transform Selection"));
        // Transform Again is refused while a selection transform is open.
        f.session.cancel();
    }
};

QTEST_GUILESS_MAIN(TestSelectionTransform)
#include "test_selection_transform.moc"
