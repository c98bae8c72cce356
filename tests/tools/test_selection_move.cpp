// The move tool's engine pieces: lifting selected pixels out of a canvas (cut and copy),
// putting them down again, the marquee drag commit and the lasso hand-over between the
// freehand and the polygonal drag.

#include <QTest>

#include <cmath>

#include "core/colour.h"
#include "document/selection/selection.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/floating_selection.h"
#include "tools/marquee_shape.h"
#include "tools/selection_tool_state.h"

using namespace vesk;

namespace {

// Neither side is a multiple of the 64 pixel tiles used below, so the right and bottom tiles reach
// past the canvas edge. The clipping test depends on that.
constexpr int kW = 100;
constexpr int kH = 80;

Colour red(float a = 1.0f) {
    return Colour{1.0f, 0.0f, 0.0f, a};
}

// Counts every non-zero mask byte, so partly selected pixels weigh the same as full ones.
int selectedCount(const Selection& s) {
    int n = 0;
    for (uint8_t b : s.mask())
        n += b != 0;
    return n;
}

} // namespace

class TestSelectionMove : public QObject {
    Q_OBJECT

private slots:
    void cutLeavesTheUnselectedShare_data();
    void cutLeavesTheUnselectedShare();
    void copyLeavesTheSourceUntouched();
    void stampClipsToTheCanvas();
    void stampSkipsTransparentAndMaskedPixels();
    void stampingTwiceStampsOnce();
    void marqueeCommit_data();
    void marqueeCommit();
    void ellipseIntersectKeepsTheOverlap();
    void lassoHandOver();
};

// The lifted copy takes s / 255 of the alpha and the source keeps the rest. From 253 up the source
// is cleared outright: 252 leaves 3 / 255, while 253 would leave 2 / 255 but gives 0. The floating
// part is not rounded up with it and stays at 253 / 255.
void TestSelectionMove::cutLeavesTheUnselectedShare_data() {
    QTest::addColumn<int>("s");
    QTest::addColumn<float>("sourceAlpha");
    QTest::addColumn<float>("floatingAlpha");
    QTest::newRow("half") << 128 << 1.0f - 128.0f / 255.0f << 128.0f / 255.0f;
    QTest::newRow("a little") << 30 << 1.0f - 30.0f / 255.0f << 30.0f / 255.0f;
    QTest::newRow("252 keeps a trace") << 252 << 1.0f - 252.0f / 255.0f << 252.0f / 255.0f;
    QTest::newRow("253 clears") << 253 << 0.0f << 253.0f / 255.0f;
    QTest::newRow("full") << 255 << 0.0f << 1.0f;
}

void TestSelectionMove::cutLeavesTheUnselectedShare() {
    QFETCH(int, s);
    QFETCH(float, sourceAlpha);
    QFETCH(float, floatingAlpha);
    TiledCanvas canvas(kW, kH, 64, uint8_t(TileFormat::Rgba8));
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            canvas.setPixel(x, y, red());
    Selection sel(kW, kH);
    sel.fillRect(12, 12, 4, 4, uint8_t(s));

    FloatingSelection f;
    // The last argument selects a cut; false, as in the copy test, leaves the canvas as it was.
    f.liftFrom(canvas, sel, true);
    QVERIFY(f.active);
    QCOMPARE(f.originX, 12);
    QCOMPARE(f.originY, 12);
    // The image is only as large as the selected area, with its top left pixel at the origin.
    // Canvas pixel (13, 13) is therefore image pixel (1, 1).
    QCOMPARE(f.image.size(), QSize(4, 4));
    // The tolerance is below one 8-bit level (1 / 255 is about 0.0039), so neighbouring alpha
    // values cannot be mistaken for each other.
    QVERIFY(std::fabs(canvas.pixelAt(13, 13).a - sourceAlpha) < 0.003f);
    if (sourceAlpha == 0.0f)
        QCOMPARE(canvas.pixelAt(13, 13).toRgba8(), 0u); // every channel, not just alpha
    QVERIFY(std::fabs(f.image.pixelColor(1, 1).alphaF() - floatingAlpha) < 0.003f);
    // Outside the selection nothing moved.
    QCOMPARE(canvas.pixelAt(11, 11).a, 1.0f);
    // Coverage is indexed from the corner of the lifted image, not of the canvas, and keeps the
    // original selection byte.
    QCOMPARE(f.coverage.at(0, 0), uint8_t(s));
}

void TestSelectionMove::copyLeavesTheSourceUntouched() {
    TiledCanvas canvas(kW, kH, 64, uint8_t(TileFormat::Rgba8));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            canvas.setPixel(x, y, red(0.5f));
    const QImage before = canvas.toImage();
    Selection sel(kW, kH);
    sel.fillRect(5, 5, 20, 20, 255);
    FloatingSelection f;
    f.liftFrom(canvas, sel, false);
    QCOMPARE(canvas.toImage(), before);
    // Full selection lifts the alpha unchanged: 0.5 * 255 = 127.5, stored as 128.
    QCOMPARE(f.image.pixelColor(0, 0).alpha(), 128);
}

void TestSelectionMove::stampClipsToTheCanvas() {
    TiledCanvas canvas(kW, kH, 64, uint8_t(TileFormat::Rgba8));
    FloatingSelection f;
    // Set up by hand instead of by a lift. The image would span x 80 to 119 and y 60 to 99, so
    // only its top left 20 x 20 pixels land on the canvas. Coverage is left at its default, which
    // masks nothing out.
    f.image = QImage(40, 40, QImage::Format_RGBA8888);
    f.image.fill(QColor(0, 0, 255, 255));
    f.originX = 80;
    f.originY = 60;
    f.offsetX = 0;
    f.offsetY = 0;
    f.active = true;
    QVERIFY(f.stampInto(canvas, kW, kH));
    // The canvas ends at 100 x 80: tiles (0..1, 0..1) exist, nothing past the edges.
    for (const auto& [key, tile] : canvas.tiles()) {
        QVERIFY2(key.tx * 64 < kW && key.ty * 64 < kH,
                 qPrintable(QStringLiteral("%1,%2").arg(key.tx).arg(key.ty)));
        Q_UNUSED(tile);
    }
    QCOMPARE(canvas.pixelAt(99, 79).b, 1.0f);
    QCOMPARE(canvas.pixelAt(79, 79).a, 0.0f);
    // Putting the pixels down ends the floating state and releases the image.
    QVERIFY(!f.active);
    QVERIFY(f.image.isNull());
}

void TestSelectionMove::stampSkipsTransparentAndMaskedPixels() {
    TiledCanvas canvas(kW, kH, 64, uint8_t(TileFormat::Rgba8));
    canvas.setPixel(2, 0, red());
    FloatingSelection f;
    // One pixel for each case: opaque and covered, opaque but not covered, covered but
    // transparent. The red pixel under the third would show if it were overwritten.
    f.image = QImage(3, 1, QImage::Format_RGBA8888);
    f.image.setPixelColor(0, 0, QColor(0, 255, 0, 255));
    f.image.setPixelColor(1, 0, QColor(0, 255, 0, 255));
    f.image.setPixelColor(2, 0, QColor(0, 0, 0, 0));
    f.coverage = Selection(3, 1);
    f.coverage.fillRect(0, 0, 1, 1, 1); // a byte of 1 is inside
    f.coverage.fillRect(2, 0, 1, 1, 255);
    // Needed because no lift has set it. Origin and offset keep their defaults, which put the
    // image at (0, 0).
    f.active = true;
    f.stampInto(canvas, kW, kH);
    QCOMPARE(canvas.pixelAt(0, 0).g, 1.0f);
    QCOMPARE(canvas.pixelAt(1, 0).a, 0.0f); // mask byte 0
    QCOMPARE(canvas.pixelAt(2, 0), red());  // transparent pixel leaves the layer alone
}

void TestSelectionMove::stampingTwiceStampsOnce() {
    TiledCanvas canvas(kW, kH, 64, uint8_t(TileFormat::Rgba8));
    FloatingSelection f;
    f.image = QImage(2, 2, QImage::Format_RGBA8888);
    // Half transparent on purpose: a second stamp would raise the alpha from about 0.5 to 0.75,
    // while an opaque image would hide the repeat.
    f.image.fill(QColor(255, 0, 0, 128));
    f.active = true;
    QVERIFY(f.stampInto(canvas, kW, kH));
    const float once = canvas.pixelAt(0, 0).a;
    QVERIFY(!f.stampInto(canvas, kW, kH));
    QCOMPARE(canvas.pixelAt(0, 0).a, once);
}

// The far corner is exclusive, so 30 to 40 is 10 pixels wide. Subtracting or intersecting 10 to 30
// meets the start selection in the 10 x 10 square from 10 to 20, giving 400 - 100 = 300 or just
// 100. A drag of one pixel counts as a click and adds nothing: 400, not 401.
void TestSelectionMove::marqueeCommit_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QRect>("drag");   // start and current corner as a rect's corners
    QTest::addColumn<int>("expected"); // selected bytes afterwards over a start of 20 x 20 at 0, 0
    QTest::newRow("replace click deselects") << 0 << QRect(QPoint(50, 50), QPoint(51, 51)) << 0;
    QTest::newRow("add click changes nothing") << 1 << QRect(QPoint(50, 50), QPoint(51, 51)) << 400;
    QTest::newRow("replace") << 0 << QRect(QPoint(30, 30), QPoint(40, 40)) << 100;
    QTest::newRow("add") << 1 << QRect(QPoint(30, 30), QPoint(40, 40)) << 500;
    QTest::newRow("subtract") << 2 << QRect(QPoint(10, 10), QPoint(30, 30)) << 300;
    // Intersect keeps the overlap of the selection and the rectangle.
    QTest::newRow("intersect") << 3 << QRect(QPoint(10, 10), QPoint(30, 30)) << 100;
    // QRect keeps the corners as given, so left is 40 and right is 30 here and the drag really
    // runs backwards.
    QTest::newRow("corners either way") << 0 << QRect(QPoint(40, 40), QPoint(30, 30)) << 100;
}

void TestSelectionMove::marqueeCommit() {
    QFETCH(int, mode);
    QFETCH(QRect, drag);
    QFETCH(int, expected);
    Selection sel(kW, kH);
    sel.fillRect(0, 0, 20, 20, 255);
    MarqueeDrag d;
    d.active = true;
    // Rounding instead would start at 31 and select 9 x 9 = 81 pixels where the table expects 100.
    d.startX = float(drag.left()) + 0.7f; // truncated to whole pixels
    d.startY = float(drag.top()) + 0.7f;
    d.currentX = float(drag.right());
    d.currentY = float(drag.bottom());
    d.mode = SelectionMode(mode);
    bool changed = false;
    marquee::shapeFromDrag(d, changed, sel, false);
    // Reported even for the add click, which leaves the selection as it was.
    QVERIFY(changed);
    QVERIFY(!d.active);
    QCOMPARE(selectedCount(sel), expected);
}

void TestSelectionMove::ellipseIntersectKeepsTheOverlap() {
    Selection sel(kW, kH);
    sel.fillRect(0, 0, 50, 80, 255);
    // The ellipse is centred on (50, 40) with radii 30 and 20, and the selection ends at x 49. So
    // (70, 40) lies only in the ellipse, (5, 5) only in the selection and (45, 40) in both.
    MarqueeDrag d{true, 20.0f, 20.0f, 80.0f, 60.0f, SelectionMode::Intersect};
    bool changed = false;
    marquee::shapeFromDrag(d, changed, sel, true);
    QVERIFY(selectedCount(sel) > 0);
    QCOMPARE(sel.at(70, 40), uint8_t(0)); // inside the ellipse, outside the selection
    QCOMPARE(sel.at(5, 5), uint8_t(0));   // inside the selection, outside the ellipse
    QCOMPARE(sel.at(45, 40), uint8_t(255));
}

// The points drawn so far and the selection mode carry over, so switching in the middle of a drag
// loses nothing. Only one of the two drags is open at a time.
void TestSelectionMove::lassoHandOver() {
    SelectionToolState st;
    st.polygonOpen = true;
    st.polygonPoints = {{1, 1}, {5, 1}, {5, 5}};
    st.polygonMode = SelectionMode::Subtract;
    st.polygonToFreehand();
    QVERIFY(st.lassoDrawing);
    QVERIFY(!st.polygonOpen);
    QVERIFY(st.polygonPoints.empty());
    QCOMPARE(st.lassoPoints.size(), size_t(3));
    QCOMPARE(st.lassoMode, SelectionMode::Subtract);
    // The point passed in becomes the loose end of the rubber band, not a corner: the polygon
    // still has three points.
    st.freehandToPolygon(Point2D{7, 8});
    QVERIFY(st.polygonOpen);
    QVERIFY(!st.lassoDrawing);
    QCOMPARE(st.polygonPoints.size(), size_t(3));
    QCOMPARE(st.polygonRubberBand, (Point2D{7, 8}));
}

// Starts only a core application, which is enough here because QImage and QColor work without a
// GUI one.
QTEST_GUILESS_MAIN(TestSelectionMove)
#include "test_selection_move.moc"
