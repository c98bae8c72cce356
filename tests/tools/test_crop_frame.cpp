// The crop frame's geometry: the handle hit test, drawing a new frame with Shift and Alt,
// handle drags, the integer form, and the frame's own undo and redo.

#include <QTest>

#include "tools/crop_frame.h"

using namespace vesk;

Q_DECLARE_METATYPE(QRectF)

namespace {

// Fields other than present and rect keep their defaults, so a test that drags sets the handle or
// creating flag and the start point itself before it calls a drag method.
CropFrame frameAt(const QRectF& r) {
    CropFrame f;
    f.present = true;
    f.rect = r;
    return f;
}

// The tolerance is absolute, so it also holds for expected coordinates of 0, where a relative one
// would shrink to nothing.
bool close(const QRectF& a, const QRectF& b) {
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 &&
           std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9;
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row, so every
// row starts from a fresh frame. The tests write the frame's fields directly in place of a mouse
// press, then call the drag methods.
class TestCropFrame : public QObject {
    Q_OBJECT

private slots:
    void hitHandle_data();
    void hitHandle();
    void noFrameHitsNothing();
    void newFrame_data();
    void newFrame();
    void handleDrag_data();
    void handleDrag();
    void pixelRect_data();
    void pixelRect();
    void undoKeepsSixtyFourEdits();
    void newEditClearsRedo();
    void clickWithoutDragRecordsNothing();
    void escapeRestoresTheDragStart();
};

void TestCropFrame::hitHandle_data() {
    QTest::addColumn<QPointF>("point");
    // Handles count clockwise from 1 at the top left corner to 8 at the left edge; 9 is the inside
    // and 0 is a miss.
    QTest::addColumn<int>("handle");
    // Frame (10, 10, 20, 20) at 400 %: nine screen pixels are 2.25 canvas pixels.
    QTest::newRow("corner at exactly the tolerance") << QPointF(7.75, 10) << 1;
    // 10 - 7.7 = 2.3, just over the 2.25 allowed; the row before sits at exactly 2.25, so the
    // limit itself still hits.
    QTest::newRow("just past the tolerance") << QPointF(7.7, 10) << 0;
    // Both axes are off by 2.25, which is about 3.18 along the diagonal. The hit shows that the
    // tolerance is a square tested per axis, not a circle.
    QTest::newRow("corner diagonally out") << QPointF(7.75, 7.75) << 1;
    // (12, 12) is within 2.25 of the left edge, the top edge and the corner, and inside the frame
    // too. Corners have to be tested first, or handle 1 would be lost to 2, 8 or 9.
    QTest::newRow("corner wins over its edges inside") << QPointF(12, 12) << 1;
    // This point lies inside the frame, 2.25 below its top: an edge has to win over the move.
    QTest::newRow("top edge") << QPointF(20, 12.25) << 2;
    QTest::newRow("top right") << QPointF(31, 9) << 3;
    QTest::newRow("right edge") << QPointF(32, 20) << 4;
    QTest::newRow("bottom right") << QPointF(29, 31) << 5;
    QTest::newRow("bottom edge") << QPointF(15, 30) << 6;
    QTest::newRow("bottom left") << QPointF(10, 30) << 7;
    QTest::newRow("left edge") << QPointF(8, 20) << 8;
    QTest::newRow("inside moves") << QPointF(20, 20) << 9;
    QTest::newRow("outside") << QPointF(40, 20) << 0;
}

void TestCropFrame::hitHandle() {
    QFETCH(QPointF, point);
    QFETCH(int, handle);
    const CropFrame f = frameAt(QRectF(10, 10, 20, 20));
    // The tolerance is passed in canvas pixels, so the screen distance is divided by the zoom: 9 /
    // 4 = 2.25.
    QCOMPARE(int(f.hitHandle(point, 9.0 / 4.0)), handle);
}

void TestCropFrame::noFrameHitsNothing() {
    CropFrame f = frameAt(QRectF(10, 10, 20, 20));
    // The rect stays valid and the point is its centre, which would give the move handle, so just
    // the present flag can cause the miss.
    f.present = false;
    QCOMPARE(f.hitHandle(QPointF(20, 20), 2.0), CropHandle::None);
}

void TestCropFrame::newFrame_data() {
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QRectF>("rect");
    // Anchor (50, 40).
    QTest::newRow("down right") << QPointF(70, 50) << false << false << QRectF(50, 40, 20, 10);
    // The pointer is left of and above the anchor; the rect still gets a positive size, from (30,
    // 35) to (50, 40).
    QTest::newRow("up left, normalised") << QPointF(30, 35) << false << false << QRectF(30, 35, 20, 5);
    QTest::newRow("Shift squares to the larger side")
        << QPointF(70, 45) << true << false << QRectF(50, 40, 20, 20);
    // The offset is (-5, -20). The larger side, 20, goes to both axes with their own signs, so the
    // square grows up and left to (30, 20).
    QTest::newRow("Shift keeps the signs") << QPointF(45, 20) << true << false << QRectF(30, 20, 20, 20);
    QTest::newRow("Alt centres on the anchor") << QPointF(60, 45) << false << true << QRectF(40, 35, 20, 10);
    // The offset (10, 2) is squared to (10, 10) first and then mirrored about the anchor, which
    // gives 20 x 20 from (40, 30).
    QTest::newRow("Shift and Alt") << QPointF(60, 42) << true << true << QRectF(40, 30, 20, 20);
}

void TestCropFrame::newFrame() {
    QFETCH(QPointF, to);
    QFETCH(bool, shift);
    QFETCH(bool, alt);
    QFETCH(QRectF, rect);
    // The old rect matches no row, so a drag that left it alone would fail.
    CropFrame f = frameAt(QRectF(0, 0, 100, 100));
    f.creating = true;
    f.anchor = QPointF(50, 40);
    f.dragNewFrame(to, shift, alt);
    QVERIFY2(close(f.rect, rect), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                 .arg(f.rect.x())
                                                 .arg(f.rect.y())
                                                 .arg(f.rect.width())
                                                 .arg(f.rect.height())));
}

void TestCropFrame::handleDrag_data() {
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QRectF>("rect");
    // Start (10, 10, 40, 20), centre (30, 20).
    QTest::newRow("move") << 9 << QPointF(5, -3) << false << false << QRectF(15, 7, 40, 20);
    // The right edge takes just the horizontal part of the offset; the 7 downwards is dropped.
    QTest::newRow("right edge") << 4 << QPointF(10, 7) << false << false << QRectF(10, 10, 50, 20);
    QTest::newRow("Shift on an edge keeps no ratio")
        << 4 << QPointF(10, 7) << true << false << QRectF(10, 10, 50, 20);
    QTest::newRow("bottom right, free") << 5 << QPointF(10, 10) << false << false << QRectF(10, 10, 50, 30);
    // The free size would be 60 x 22, a scale of 1.5 across and 1.1 down. The larger scale wins,
    // giving 60 x 30.
    QTest::newRow("Shift on a corner keeps 2:1 (width leads)")
        << 5 << QPointF(20, 2) << true << false << QRectF(10, 10, 60, 30);
    // Here the free size is 42 x 40, scales 1.05 and 2, so the height leads and the width follows
    // to 80.
    QTest::newRow("Shift on a corner keeps 2:1 (height leads)")
        << 5 << QPointF(2, 20) << true << false << QRectF(10, 10, 80, 40);
    // The opposite corner (50, 30) stays put. The width grows to 60 and the height follows to 30,
    // so the top moves to 0 although the pointer never moved vertically.
    QTest::newRow("Shift on the top left corner")
        << 1 << QPointF(-20, 0) << true << false << QRectF(-10, 0, 60, 30);
    QTest::newRow("Alt mirrors an edge") << 8 << QPointF(-5, 0) << false << true << QRectF(5, 10, 50, 20);
    // Alt applies the offset on both sides, so the free size is 80 x 24. The ratio then makes it
    // 80 x 40, still centred on (30, 20).
    QTest::newRow("Shift and Alt on a corner")
        << 5 << QPointF(20, 2) << true << true << QRectF(-10, 0, 80, 40);
    // The right edge lands at 0, left of the fixed edge at 10, and the rect is turned round to x
    // 0, width 10.
    QTest::newRow("dragged past the opposite edge")
        << 4 << QPointF(-50, 0) << false << false << QRectF(0, 10, 10, 20);
}

void TestCropFrame::handleDrag() {
    QFETCH(int, handle);
    QFETCH(QPointF, offset);
    QFETCH(bool, shift);
    QFETCH(bool, alt);
    QFETCH(QRectF, rect);
    CropFrame f = frameAt(QRectF(10, 10, 40, 20));
    f.handle = CropHandle(handle);
    f.dragStartRect = f.rect;
    // This point lies off the frame on purpose: the rows hold just when the drag uses the distance
    // from the start point and not the pointer's own position.
    f.dragStartPoint = QPointF(100, 100);
    f.dragHandle(f.dragStartPoint + offset, shift, alt);
    QVERIFY2(close(f.rect, rect), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                 .arg(f.rect.x())
                                                 .arg(f.rect.y())
                                                 .arg(f.rect.width())
                                                 .arg(f.rect.height())));
}

void TestCropFrame::pixelRect_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    // The edges are rounded and the size is their difference: 0.5 goes to 1 and 0.5 + 10.6 = 11.1
    // to 11, so the height is 10, though 10.6 rounded alone would give 11.
    QTest::newRow("edges rounded apart") << QRectF(0.5, 0.5, 10.4, 10.6) << 1 << 1 << 10 << 10;
    // -2.5 goes to -3 and the right edge 2.5 to 3, hence a width of 6.
    QTest::newRow("negative halves round away from zero")
        << QRectF(-2.5, -1.5, 5.0, 3.0) << -3 << -2 << 6 << 4;
    // Both edges, 3.1 and 3.3, round to 3; the resulting size of 0 is raised to 1.
    QTest::newRow("a sliver is one pixel") << QRectF(3.1, 3.1, 0.2, 0.2) << 3 << 3 << 1 << 1;
    QTest::newRow("beyond the canvas kept") << QRectF(-20, -10, 300, 200) << -20 << -10 << 300 << 200;
}

void TestCropFrame::pixelRect() {
    QFETCH(QRectF, rect);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(frameAt(rect).pixelRect(), (Rect{x, y, w, h}));
}

void TestCropFrame::undoKeepsSixtyFourEdits() {
    CropFrame f = frameAt(QRectF(0, 0, 10, 10));
    // Each nudge is one edit with its own undo entry, so x ends at 65 with one entry more than the
    // list keeps.
    for (int i = 1; i <= 65; ++i)
        f.nudge(1, 0);
    QCOMPARE(f.undoList.size(), size_t(64));
    // The first edit's rect (x 0) went; the oldest kept is the rect before the second.
    QCOMPARE(f.undoList.front().x(), 1.0);
    int undone = 0;
    while (f.undo())
        ++undone;
    QCOMPARE(undone, 64);
    QCOMPARE(f.rect.x(), 1.0);
    int redone = 0;
    while (f.redo())
        ++redone;
    QCOMPARE(redone, 64);
    // Redo leads all the way back to the last nudge, so the cap costs the oldest undo step but no
    // redo step.
    QCOMPARE(f.rect.x(), 65.0);
}

void TestCropFrame::newEditClearsRedo() {
    CropFrame f = frameAt(QRectF(0, 0, 10, 10));
    f.nudge(0, 1);
    f.nudge(0, 1);
    QVERIFY(f.undo());
    QCOMPARE(f.redoList.size(), size_t(1));
    f.nudge(1, 0);
    QVERIFY(f.redoList.empty());
    QVERIFY(!f.redo());
    // An edit that leaves the rect as it was records nothing.
    const size_t depth = f.undoList.size();
    // The argument is the rect from before an edit. Passing the current one stands for an edit
    // that changed nothing.
    f.recordUndo(f.rect);
    QCOMPARE(f.undoList.size(), depth);
}

void TestCropFrame::clickWithoutDragRecordsNothing() {
    CropFrame f = frameAt(QRectF(5, 5, 30, 30));
    // This is the frame that a too small new frame gives way to, so it has to be saved before rect
    // is overwritten.
    f.beforeDrawRect = f.rect;
    f.anchor = QPointF(50, 50);
    f.rect = QRectF(50, 50, 0, 0);
    f.creating = true;
    f.dragNewFrame(QPointF(50.6, 50.6), false, false); // under one pixel
    // True means that a drag was ended, even though its 0.6 pixel frame was dropped. The second
    // call below finds no drag and returns false.
    QVERIFY(f.finishDrag());
    QCOMPARE(f.rect, QRectF(5, 5, 30, 30));
    QVERIFY(f.undoList.empty());
    QVERIFY(!f.dragging());
    QVERIFY(!f.finishDrag());
}

void TestCropFrame::escapeRestoresTheDragStart() {
    CropFrame f = frameAt(QRectF(5, 5, 30, 30));
    f.handle = CropHandle::Right;
    f.dragStartRect = f.rect;
    f.dragStartPoint = QPointF(35, 20);
    // The right edge follows the pointer from 35 to 60, so the width becomes 30 + 25 = 55. A
    // running drag records no undo by itself.
    f.dragHandle(QPointF(60, 20), false, false);
    QCOMPARE(f.rect.width(), 55.0);
    // Cancelling puts dragStartRect back and ends the drag without an undo entry.
    f.cancelDrag();
    QCOMPARE(f.rect, QRectF(5, 5, 30, 30));
    QVERIFY(f.undoList.empty());
    QVERIFY(!f.dragging());
}

QTEST_GUILESS_MAIN(TestCropFrame)
#include "test_crop_frame.moc"
