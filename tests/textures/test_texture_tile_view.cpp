// The texture editor's tile view as a real widget: its geometry, zoom and pan, the crop drags
// sent as mouse events, and what it paints, read back with grab().
#include "support/widget_events.h"
#include "ui/textures/texture_tile_view.h"

#include <QPainter>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

QPixmap solid(QSize size, const QColor& colour) {
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

// Centre of texture pixel p in a view where one texture pixel is 3 widget pixels from (8, 8).
QPointF widgetPos(QPoint p) {
    // A texture pixel covers three widget pixels, so 1.5 lands in its middle and rounding cannot
    // pick a neighbour. Pixel (10, 10) covers 38 to 41 on both axes and gives (39.5, 39.5).
    return QPointF(8 + 3 * p.x() + 1.5, 8 + 3 * p.y() + 1.5);
}

void press(QWidget* w, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers mods = {}) {
    // The button is passed twice, as the one that changed and as the one now held. A move reports
    // no changed button, and a release leaves none held.
    test::sendMouse(w, QEvent::MouseButtonPress, pos, button, button, mods);
}

void move(QWidget* w, QPointF pos, Qt::MouseButtons buttons = Qt::LeftButton,
          Qt::KeyboardModifiers mods = {}) {
    test::sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons, mods);
}

void release(QWidget* w, QPointF pos, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = {}) {
    test::sendMouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, mods);
}

void wheel(QWidget* w, QPointF pos, int dy) {
    // The turn goes into the angle delta, where 120 is one notch of a common wheel; the pixel
    // delta stays empty.
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent() delivers the event before it returns and does not take ownership, so an event on
    // the stack is enough.
    QApplication::sendEvent(w, &e);
}

QColor pixelAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Compares channel by channel and leaves alpha out. Scaling and blending may shift a channel by a
// step or so, which an exact comparison would report as a failure.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Comparing colours as #rrggbb text makes a failed QCOMPARE print both of them readably.
QString name(const QColor& c) {
    return c.name();
}

// A view untiled, one texture pixel three widget pixels wide ((316 - 16) / 100 for a 100-pixel
// texture; two would need a widget under the view's minimum size), for the crop drags.
struct CropView {
    explicit CropView(int textureSide) {
        view.setTiled(false);
        // Leaves a margin of 8 widget pixels on each side: a 100-pixel texture gets a 316-pixel
        // widget and a picture from 8 to 308, a 256-pixel one a 784-pixel widget. widgetPos()
        // depends on this margin and scale.
        const int side = textureSide * 3 + 16;
        view.resize(side, side);
        view.setPreview(solid(QSize(textureSide, textureSide), QColor(90, 140, 60)),
                        QSize(textureSide, textureSide));
    }
    TextureTileView view;
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills a table for
// the slot it is named after, which then runs once per row. The views are built inside the tests,
// so zoom, pan and crop do not carry over from one to the next.
class TestTextureTileView : public QObject {
    Q_OBJECT

private slots:
    void singleModeFitsCentred();
    void tiledModeTilesAThird();
    void pannedTilesMeetTheGuides();
    void tinyTilesRepeatEveryTwoPixels();
    void newPreviewRepaintsTheTiles();
    void setZoomAtClampsAndSignalsOnce();
    void wheelNotchesKeepThePointUnderTheCursor();
    void panDrags_data();
    void panDrags();
    void middleDoubleClickResets();
    void cursorFollowsTheMode();
    void cropDrags_data();
    void cropDrags();
    void pressAndReleaseLeavesNoCrop();
    void hitTestAndHoverCursor_data();
    void hitTestAndHoverCursor();
    void newPreviewClearsACropOutside_data();
    void newPreviewClearsACropOutside();
    void paintsCheckerboardAndFrame();
    void paintsTheCropOverlay();
    void paintsGuides_data();
    void paintsGuides();
};

void TestTextureTileView::singleModeFitsCentred() {
    TextureTileView view;
    view.setTiled(false);
    view.resize(500, 500);
    const QColor colour(30, 140, 200);
    view.setPreview(solid(QSize(512, 256), colour), QSize(1024, 512)); // the preview is smaller
    // The width decides the scale: (500 - 16) / 1024 makes the 512-pixel height 242, and (500 -
    // 242) / 2 puts the top at 129.
    QCOMPARE(view.imageRect(), QRectF(8, 129, 484, 242));
    const QImage shot = view.grab().toImage();
    // The picture fills 8..491 x 129..370; the frame lies just outside, the background beyond.
    for (const QPoint p : {QPoint(8, 129), QPoint(491, 370), QPoint(250, 250)})
        QVERIFY2(near(pixelAt(shot, p.x(), p.y()), colour, 2), qPrintable(name(pixelAt(shot, p.x(), p.y()))));
    // Two pixels outside the picture. The row or column directly beside it belongs to the frame,
    // so sampling one pixel out would not find the background.
    for (const QPoint p : {QPoint(250, 127), QPoint(250, 372), QPoint(6, 250)})
        QCOMPARE(name(pixelAt(shot, p.x(), p.y())), QStringLiteral("#181818"));
}

void TestTextureTileView::tiledModeTilesAThird() {
    TextureTileView view;
    // setTiled() is not called here, so this also relies on a new view being tiled with its guides
    // shown.
    view.resize(600, 600);
    const QColor colour(40, 40, 160);
    view.setPreview(solid(QSize(64, 64), colour), QSize(300, 300));
    // The middle tile takes a third of the widget, 600 / 3 = 200, whatever the texture's own 300
    // pixels. imageRect() reports that middle tile, not the whole tiled area.
    QCOMPARE(view.imageRect(), QRectF(200, 200, 200, 200));
    const QImage shot = view.grab().toImage();
    const QColor guide(0xc6, 0x5c, 0xff);
    // Guide lines every 200 pixels, in both directions, and texture between them.
    for (int edge : {0, 200, 400}) {
        QCOMPARE(name(pixelAt(shot, edge, 300)), guide.name());
        QCOMPARE(name(pixelAt(shot, 300, edge)), guide.name());
    }
    // The neighbours of each line, 1, 199, 201, 399 and 401, must already show texture, which
    // holds the guides to a width of one pixel.
    for (int inside : {1, 100, 199, 201, 399, 401, 599}) {
        QVERIFY2(near(pixelAt(shot, inside, 300), colour, 2), qPrintable(QString::number(inside)));
        QVERIFY2(near(pixelAt(shot, 300, inside), colour, 2), qPrintable(QString::number(inside)));
    }
}

// After a pan the tile corners move with the guide lines: each tile's top-left quadrant starts
// just right of and below a guide crossing.
void TestTextureTileView::pannedTilesMeetTheGuides() {
    TextureTileView view;
    view.resize(600, 600);
    QPixmap quads(64, 64);
    // Four different colours make the tile's orientation visible; a plain tile would look the same
    // however far it was shifted.
    const QColor tl(200, 60, 60), tr(60, 200, 60), bl(60, 60, 200), br(220, 220, 60);
    {
        // The inner block destroys the painter, which ends the painting, before the pixmap is
        // handed to the view.
        QPainter p(&quads);
        p.fillRect(0, 0, 32, 32, tl);
        p.fillRect(32, 0, 32, 32, tr);
        p.fillRect(0, 32, 32, 32, bl);
        p.fillRect(32, 32, 32, 32, br);
    }
    view.setPreview(quads, QSize(300, 300));
    // The drag is (37, 23), chosen so that neither shift is a multiple of the 200-pixel tile. A
    // shift by a whole tile would paint the same picture as no shift at all.
    press(&view, QPointF(300, 300), Qt::MiddleButton);
    move(&view, QPointF(337, 323), Qt::MiddleButton);
    release(&view, QPointF(337, 323), Qt::MiddleButton);
    QCOMPARE(view.imageRect(), QRectF(237, 223, 200, 200));
    const QImage shot = view.grab().toImage();
    const QColor guide(0xc6, 0x5c, 0xff);
    // The middle tile's left edge is now at 237, and its neighbours' edges lie 200 to either side.
    // The row sampled, 100, is clear of the horizontal guides at 23, 223 and 423.
    for (const int x : {37, 237, 437})
        QCOMPARE(name(pixelAt(shot, x, 100)), guide.name());
    for (const int y : {23, 223, 423})
        QCOMPARE(name(pixelAt(shot, 100, y)), guide.name());
    // Three crossings, one on the middle tile and two on tiles around it, so a drift that grows
    // from tile to tile would show as well.
    for (const QPoint corner : {QPoint(237, 223), QPoint(37, 423), QPoint(437, 23)}) {
        const int x = corner.x(), y = corner.y();
        QVERIFY2(near(pixelAt(shot, x + 4, y + 4), tl, 2), qPrintable(name(pixelAt(shot, x + 4, y + 4))));
        // Left of a crossing lies the right-hand side of the tile before it, hence the top-right
        // colour. Four pixels keep the sample off the guide line and off any smoothing at the
        // seam.
        QVERIFY(near(pixelAt(shot, x - 4, y + 4), tr, 2));
        QVERIFY(near(pixelAt(shot, x + 4, y - 4), bl, 2));
        QVERIFY(near(pixelAt(shot, x - 4, y - 4), br, 2));
    }
}

// A tile narrower than 2 pixels is painted 2 pixels wide: a red and blue two-column texture
// repeats every 2 pixels across the widget.
void TestTextureTileView::tinyTilesRepeatEveryTwoPixels() {
    TextureTileView view;
    view.resize(600, 600);
    QPixmap stripes(2, 1000);
    {
        QPainter p(&stripes);
        p.fillRect(0, 0, 1, 1000, Qt::red);
        p.fillRect(1, 0, 1, 1000, Qt::blue);
    }
    view.setPreview(stripes, QSize(2, 1000));
    // At zoom 1 the 1000-pixel height fits 200 widget pixels, so the tile is 2 * 0.2 = 0.4 wide,
    // and a tenth of the zoom makes it 0.04. Zooming about the centre keeps the middle tile
    // centred on row 300.
    view.setZoomAt(QPointF(300, 300), 0.1f);
    QVERIFY(view.imageRect().width() < 2.0);
    const QImage shot = view.grab().toImage();
    const int y = 300;
    // Which colour falls on column 10 is not fixed by the test. The first sample sets the phase,
    // and the loop then demands strict alternation from there.
    const bool redFirst = pixelAt(shot, 10, y).red() > pixelAt(shot, 10, y).blue();
    for (int x = 10; x < 590; ++x) {
        const QColor c = pixelAt(shot, x, y);
        // Both channels are tested, so a purple blend of the two columns counts as neither red nor
        // blue and fails.
        const bool red = c.red() > 200 && c.blue()<55, blue = c.blue()> 200 && c.red() < 55;
        QVERIFY2(((x - 10) % 2 == 0) == redFirst ? red : blue,
                 qPrintable(QStringLiteral("x %1: %2").arg(x).arg(name(c))));
    }
}

// The tiles are scaled once and kept; a new preview of the same size must not keep the old one.
void TestTextureTileView::newPreviewRepaintsTheTiles() {
    TextureTileView view;
    view.resize(300, 300);
    view.setShowGuide(false);
    view.setPreview(solid(QSize(50, 50), Qt::red), QSize(50, 50));
    // This grab makes the view paint red tiles first. Without it nothing would have been kept yet,
    // and the second check could not tell a stale tile from a fresh one.
    QVERIFY(near(pixelAt(view.grab().toImage(), 150, 150), Qt::red, 2));
    view.setPreview(solid(QSize(50, 50), Qt::green), QSize(50, 50));
    QVERIFY(near(pixelAt(view.grab().toImage(), 150, 150), Qt::green, 2));
}

void TestTextureTileView::setZoomAtClampsAndSignalsOnce() {
    TextureTileView view;
    view.resize(400, 400);
    view.setPreview(solid(QSize(64, 64), Qt::gray), QSize(64, 64));
    QSignalSpy spy(&view, &TextureTileView::zoomChanged);
    // The request for 25 stops at the upper limit of 10. The signal carries the zoom reached as a
    // whole percentage, 1000, not the zoom asked for.
    view.setZoomAt(QPointF(200, 200), 25.0f);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1000);
    QCOMPARE(view.zoom(), 10.0f);
    view.setZoomAt(QPointF(200, 200), 10.0f); // the current zoom
    // The request differs from the current zoom but the clamped result does not, so there must be
    // no signal, even with another anchor point.
    view.setZoomAt(QPointF(50, 80), 12.0f);   // clamps to the current zoom
    QCOMPARE(spy.count(), 1);
    // The lower limit is a zoom of 0.1, signalled as 10 percent.
    view.setZoomAt(QPointF(200, 200), 0.01f);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 10);
    TextureTileView empty; // no preview: nothing to zoom
    QSignalSpy none(&empty, &TextureTileView::zoomChanged);
    empty.setZoomAt(QPointF(10, 10), 2.0f);
    QCOMPARE(none.count(), 0);
    QCOMPARE(empty.zoom(), 1.0f);
}

void TestTextureTileView::wheelNotchesKeepThePointUnderTheCursor() {
    for (const bool tiled : {true, false}) {
        TextureTileView view;
        view.setTiled(tiled);
        view.resize(500, 400);
        view.setPreview(solid(QSize(100, 80), Qt::gray), QSize(200, 160));
        const QPointF cursor(170, 230);
        // Turns the cursor's place into texture pixels: its distance from the picture's corner
        // divided by the scale. The result can stay equal across a zoom only if fitScale()
        // includes the zoom.
        const auto texturePoint = [&] {
            const QRectF r = view.imageRect();
            return QPointF((cursor.x() - r.left()) / view.fitScale(),
                           (cursor.y() - r.top()) / view.fitScale());
        };
        const QPointF before = texturePoint();
        const float zoom = view.zoom();
        wheel(&view, cursor, 120);
        // The zoom is multiplied by 1.0015 for each unit of the wheel's angle, so equal turns
        // change it by equal ratios.
        QVERIFY(std::abs(view.zoom() - std::pow(1.0015, 120) * zoom) < 1e-4); // about 1.197
        QVERIFY(std::abs(texturePoint().x() - before.x()) < 1e-3 &&
                std::abs(texturePoint().y() - before.y()) < 1e-3);
        // The opposite notch multiplies by the inverse factor and must come back to the starting
        // zoom, within float rounding, and to the same texture point.
        wheel(&view, cursor, -120);
        QVERIFY2(std::abs(view.zoom() - zoom) < 1e-5, qPrintable(QString::number(view.zoom(), 'g', 9)));
        QVERIFY(std::abs(texturePoint().x() - before.x()) < 1e-3 &&
                std::abs(texturePoint().y() - before.y()) < 1e-3);
    }
}

void TestTextureTileView::panDrags_data() {
    QTest::addColumn<bool>("tiled");
    // The button is stored as an int and cast back to Qt::MouseButton in the test.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("pans");
    QTest::newRow("middle, single") << false << int(Qt::MiddleButton) << true;
    QTest::newRow("middle, tiled") << true << int(Qt::MiddleButton) << true;
    QTest::newRow("left, tiled") << true << int(Qt::LeftButton) << true;
    QTest::newRow("left, single crops instead") << false << int(Qt::LeftButton) << false;
    QTest::newRow("right, tiled") << true << int(Qt::RightButton) << false;
}

void TestTextureTileView::panDrags() {
    QFETCH(bool, tiled);
    QFETCH(int, button);
    QFETCH(bool, pans);
    CropView v(100);
    v.view.setTiled(tiled);
    // Read after setTiled(), because switching the mode changes the rectangle the drag is measured
    // against.
    const QRectF before = v.view.imageRect();
    const auto b = Qt::MouseButton(button);
    press(&v.view, QPointF(50, 60), b);
    // Two moves, so that a wrong running total shows. The steps are (20, -5) and (20, -15), in all
    // (40, -20); adding each distance from the press instead would give (60, -25).
    move(&v.view, QPointF(70, 55), b);
    move(&v.view, QPointF(90, 40), b);
    release(&v.view, QPointF(90, 40), b);
    const QRectF after = v.view.imageRect();
    QCOMPARE(after.topLeft(), pans ? before.topLeft() + QPointF(40, -20) : before.topLeft());
}

void TestTextureTileView::middleDoubleClickResets() {
    CropView v(100);
    v.view.setZoomAt(QPointF(30, 40), 3.0f);
    press(&v.view, QPointF(100, 100), Qt::MiddleButton);
    move(&v.view, QPointF(130, 90), Qt::MiddleButton);
    release(&v.view, QPointF(130, 90), Qt::MiddleButton);
    // Makes sure there is something to reset; otherwise the comparison after the double click
    // would pass without any effect from it.
    QVERIFY(v.view.imageRect() != QRectF(8, 8, 300, 300));
    QSignalSpy spy(&v.view, &TextureTileView::zoomChanged);
    test::sendMouse(&v.view, QEvent::MouseButtonDblClick, QPointF(20, 20), Qt::MiddleButton,
                    Qt::MiddleButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 100);
    QCOMPARE(v.view.imageRect(), QRectF(8, 8, 300, 300));
    // The left button must not reset. The count staying at 1 shows that no further zoom signal was
    // sent.
    test::sendMouse(&v.view, QEvent::MouseButtonDblClick, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void TestTextureTileView::cursorFollowsTheMode() {
    TextureTileView view;
    view.resize(300, 300);
    view.setPreview(solid(QSize(50, 50), Qt::gray), QSize(50, 50));
    view.setTiled(true);
    QCOMPARE(view.cursor().shape(), Qt::OpenHandCursor);
    press(&view, QPointF(100, 100));
    QCOMPARE(view.cursor().shape(), Qt::ClosedHandCursor);
    release(&view, QPointF(100, 100));
    QCOMPARE(view.cursor().shape(), Qt::OpenHandCursor);
    view.setTiled(false);
    QCOMPARE(view.cursor().shape(), Qt::CrossCursor);
    // Panning with the middle button works in single mode too, and its release must bring back the
    // cross, not the open hand of tiled mode.
    press(&view, QPointF(100, 100), Qt::MiddleButton);
    release(&view, QPointF(100, 100), Qt::MiddleButton);
    QCOMPARE(view.cursor().shape(), Qt::CrossCursor);
}

void TestTextureTileView::cropDrags_data() {
    QTest::addColumn<int>("side");      // texture side; one texture pixel is 3 widget pixels
    QTest::addColumn<QRect>("initial"); // crop before the press
    QTest::addColumn<QPoint>("from");   // texture pixels
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QRect>("moved");    // the crop after the move
    QTest::addColumn<QRect>("released"); // and after the release
    const QRect none;
    // The pointer moves 20 across and 50 down. Shift takes the larger, and as the pressed and the
    // last pixel both count, the side is 51.
    const QRect square(10, 10, 51, 51);
    QTest::newRow("shift makes a square")
        << 100 << none << QPoint(10, 10) << QPoint(30, 60) << true << square << square;
    // Corners at columns 10 and 3 give a width of 3 - 10 + 1 = -6, and the expected crop is the
    // six columns 4 to 9. Neither the pressed column nor the one under the pointer is in it.
    const QRect leftwards(QPoint(4, 10), QPoint(9, 50));
    QTest::newRow("dragged left of the press")
        << 100 << none << QPoint(10, 10) << QPoint(3, 50) << false << leftwards << leftwards;
    // The drag asks for x = 200, but a crop 100 wide must end at 256, so it stops at 156. It keeps
    // its size and is not cut.
    const QRect stopped(156, 50, 100, 60);
    QTest::newRow("moved past the right edge") << 256 << QRect(100, 50, 100, 60) << QPoint(150, 80)
                                               << QPoint(250, 80) << false << stopped << stopped;
    // Only the grabbed corner follows the pointer; the opposite one stays at (59, 59).
    const QRect topLeft(QPoint(10, 30), QPoint(59, 59));
    QTest::newRow("top-left handle") << 100 << QRect(20, 20, 40, 40) << QPoint(20, 20) << QPoint(10, 30)
                                     << false << topLeft << topLeft;
    // From the fixed corner at 20 the pointer is 59 across and 49 down; the larger distance gives
    // a side of 60.
    QTest::newRow("bottom-right handle with shift")
        << 100 << QRect(20, 20, 40, 40) << QPoint(59, 59) << QPoint(79, 69) << true << QRect(20, 20, 60, 60)
        << QRect(20, 20, 60, 60);
    // One pixel wide is still reported during the move, since the drag may yet grow. Only the
    // release discards it.
    QTest::newRow("thin rectangle dropped on release")
        << 100 << none << QPoint(10, 10) << QPoint(10, 40) << false << QRect(10, 10, 1, 31) << none;
    // Shift asks for a side of 51 from column 80, but the texture ends at 99, so 20 columns
    // remain. The height is not reduced to match, and the result is no longer square.
    QTest::newRow("square cut at the texture edge") << 100 << none << QPoint(80, 10) << QPoint(95, 60) << true
                                                    << QRect(80, 10, 20, 51) << QRect(80, 10, 20, 51);
    const QRect clamped(QPoint(50, 50), QPoint(99, 99));
    QTest::newRow("pointer past the widget clamps")
        << 100 << none << QPoint(50, 50) << QPoint(400, 400) << false << clamped << clamped;
}

void TestTextureTileView::cropDrags() {
    QFETCH(int, side);
    QFETCH(QRect, initial);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, shift);
    QFETCH(QRect, moved);
    QFETCH(QRect, released);
    CropView v(side);
    QCOMPARE(v.view.fitScale(), 3.0);
    // Rows without an initial crop leave the view as built. The spy comes after this, so a signal
    // from setting the crop could not be counted as part of the drag.
    if (!initial.isNull())
        v.view.setCropRect(initial);
    QSignalSpy spy(&v.view, &TextureTileView::cropChanged);
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    press(&v.view, widgetPos(from), Qt::LeftButton, mods);
    QCOMPARE(spy.count(), 0); // no signal at the press
    move(&v.view, widgetPos(to), Qt::LeftButton, mods);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toRect(), moved);
    QCOMPARE(v.view.cropRect(), moved);
    release(&v.view, widgetPos(to), Qt::LeftButton, mods);
    // The release signals once more even when the crop is the same as after the move.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toRect(), released);
    QCOMPARE(v.view.cropRect(), released);
}

void TestTextureTileView::pressAndReleaseLeavesNoCrop() {
    CropView v(100);
    v.view.setCropRect(QRect(20, 20, 30, 30));
    QSignalSpy spy(&v.view, &TextureTileView::cropChanged);
    press(&v.view, widgetPos(QPoint(80, 80))); // outside the crop: a new rectangle
    // The old crop goes at the press, before any movement.
    QVERIFY(!v.view.hasCrop());
    release(&v.view, widgetPos(QPoint(80, 80)));
    QCOMPARE(spy.count(), 1);
    const QRect empty = spy.at(0).at(0).toRect();
    // QRect compares corner by corner, so an empty rectangle lying elsewhere would not do: it must
    // be the one that QRect() builds.
    QCOMPARE(empty, QRect(QPoint(0, 0), QPoint(-1, -1)));
    QCOMPARE(v.view.cropRect(), empty);
}

void TestTextureTileView::hitTestAndHoverCursor_data() {
    // The codes are 0 for nowhere, 1 for inside, and 2 to 5 for the corners top-left, top-right,
    // bottom-left and bottom-right. Points 9 pixels from a corner on both axes still hit it;
    // points 10 away on both miss.
    QTest::addColumn<QPointF>("pos"); // widget pixels; the crop (20, 20, 40, 40) is (68, 68) to (188, 188)
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("cursor");
    QTest::newRow("top-left") << QPointF(59, 77) << 2 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << QPointF(197, 60) << 3 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << QPointF(70, 190) << 4 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-right") << QPointF(188, 188) << 5 << int(Qt::SizeFDiagCursor);
    QTest::newRow("inside") << QPointF(130, 100) << 1 << int(Qt::SizeAllCursor);
    QTest::newRow("just beyond a corner") << QPointF(58, 58) << 0 << int(Qt::CrossCursor);
    QTest::newRow("outside") << QPointF(250, 130) << 0 << int(Qt::CrossCursor);
}

void TestTextureTileView::hitTestAndHoverCursor() {
    QFETCH(QPointF, pos);
    QFETCH(int, code);
    QFETCH(int, cursor);
    CropView v(100);
    v.view.setCropRect(QRect(20, 20, 40, 40));
    // Checks the code directly first, then the cursor through a move with no button held, which is
    // a hover and not a drag.
    QCOMPARE(v.view.hitTest(pos, v.view.imageRect()), code);
    move(&v.view, pos, Qt::NoButton);
    QCOMPARE(int(v.view.cursor().shape()), cursor);
    v.view.clearCrop();
    // A fresh move at the same place, so that the cursor is worked out again with the crop gone.
    move(&v.view, pos, Qt::NoButton);
    QCOMPARE(v.view.cursor().shape(), Qt::CrossCursor);
}

void TestTextureTileView::newPreviewClearsACropOutside_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("kept");
    QTest::newRow("smaller texture") << QSize(50, 50) << false;
    // The crop covers pixels 10 to 89, so it needs 90 columns and 90 rows. With 89 columns its
    // last one falls outside, though the height is ample.
    QTest::newRow("narrower only") << QSize(89, 200) << false;
    QTest::newRow("crop still inside") << QSize(90, 90) << true;
}

void TestTextureTileView::newPreviewClearsACropOutside() {
    QFETCH(QSize, size);
    QFETCH(bool, kept);
    CropView v(100);
    const QRect crop(10, 10, 80, 80);
    v.view.setCropRect(crop);
    QSignalSpy spy(&v.view, &TextureTileView::cropChanged);
    v.view.setPreview(solid(size, Qt::gray), size);
    // A crop that no longer fits is dropped as a whole, not trimmed, and signalled once. One that
    // still fits stays without a signal.
    QCOMPARE(v.view.cropRect(), kept ? crop : QRect());
    QCOMPARE(spy.count(), kept ? 0 : 1);
}

void TestTextureTileView::paintsCheckerboardAndFrame() {
    CropView v(100);
    QPixmap half(100, 100);
    half.fill(Qt::transparent);
    {
        QPainter p(&half);
        p.fillRect(50, 0, 50, 100, QColor(200, 30, 30));
    }
    v.view.setPreview(half, QSize(100, 100));
    const QImage shot = v.view.grab().toImage();
    // The clear half shows both checker colours and nothing else; the frame is one pixel out.
    int dark = 0, light = 0;
    for (int y = 8; y < 308; ++y)
        for (int x = 8; x < 155; ++x) { // short of the smoothed edge of the red half
            // The red half starts at 8 + 50 * 3 = 158. Stopping after column 154 leaves 147
            // columns by 300 rows, and each of these pixels must be exactly one of the two greys.
            const QString c = name(pixelAt(shot, x, y));
            dark += c == QLatin1String("#464646");
            light += c == QLatin1String("#5f5f5f");
        }
    QVERIFY2(dark > 0 && light > 0 && dark + light == 147 * 300,
             qPrintable(QStringLiteral("%1 %2").arg(dark).arg(light)));
    QVERIFY(near(pixelAt(shot, 250, 100), QColor(200, 30, 30), 2));
    for (const QPoint p : {QPoint(7, 100), QPoint(308, 100), QPoint(100, 7), QPoint(100, 308)})
        QCOMPARE(name(pixelAt(shot, p.x(), p.y())), QStringLiteral("#5a5a5a"));
}

void TestTextureTileView::paintsTheCropOverlay() {
    CropView v(100);
    const QColor colour(200, 160, 40);
    v.view.setPreview(solid(QSize(100, 100), colour), QSize(100, 100));
    v.view.setCropRect(QRect(20, 20, 40, 40)); // (68, 68) to (188, 188) on screen
    const QImage shot = v.view.grab().toImage();
    // The overlay is expected to be black with alpha 130 out of 255, which keeps about 49 percent
    // of each channel: (200, 160, 40) becomes (98, 78, 19).
    const double keep = 1.0 - 130.0 / 255.0;
    const QColor dark(int(colour.red() * keep), int(colour.green() * keep), int(colour.blue() * keep));
    for (const QPoint p : {QPoint(20, 20), QPoint(250, 150), QPoint(150, 250), QPoint(40, 150)})
        QVERIFY2(near(pixelAt(shot, p.x(), p.y()), dark, 2), qPrintable(name(pixelAt(shot, p.x(), p.y()))));
    QVERIFY(near(pixelAt(shot, 128, 128), colour, 1)); // inside stays as it is
    // The corner handles: light squares with a dark outline.
    QVERIFY(near(pixelAt(shot, 188 + 2, 188 + 2), QColor(0xf0, 0xf0, 0xf0), 1));
    QVERIFY(near(pixelAt(shot, 68 - 2, 68 + 2), QColor(0xf0, 0xf0, 0xf0), 1));
    v.view.setTiled(true); // no overlay when tiled
    const QImage tiled = v.view.grab().toImage();
    // This point in the middle tile shows about texture pixel (78, 69), outside the crop, so an
    // overlay painted there would darken it.
    QVERIFY(near(pixelAt(tiled, v.view.width() / 2 + 30, v.view.height() / 2 + 20), colour, 1));
}

void TestTextureTileView::paintsGuides_data() {
    QTest::addColumn<bool>("difference");
    QTest::addColumn<QColor>("texture");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("guide colour") << false << QColor(40, 120, 60) << QColor(0xc6, 0x5c, 0xff);
    // The difference is taken from white, not from the guide colour: 255 - 40 = 215, 255 - 120 =
    // 135 and 255 - 60 = 195. Over white it therefore leaves black.
    QTest::newRow("difference") << true << QColor(40, 120, 60) << QColor(215, 135, 195);
    QTest::newRow("difference over white") << true << QColor(255, 255, 255) << QColor(0, 0, 0);
}

void TestTextureTileView::paintsGuides() {
    QFETCH(bool, difference);
    QFETCH(QColor, texture);
    QFETCH(QColor, expected);
    TextureTileView view;
    view.resize(600, 600);
    view.setPreview(solid(QSize(32, 32), texture), QSize(32, 32));
    view.setGuideDifference(difference);
    const QImage shot = view.grab().toImage();
    // Column 200 is a vertical guide and row 400, sampled next, a horizontal one. Each point is
    // away from the lines that run the other way.
    QCOMPARE(name(pixelAt(shot, 200, 77)), expected.name());
    QCOMPARE(name(pixelAt(shot, 313, 400)), expected.name());
    QVERIFY(near(pixelAt(shot, 210, 77), texture, 1));
    view.setShowGuide(false);
    QVERIFY(near(pixelAt(view.grab().toImage(), 200, 77), texture, 1));
}

// Creates the application object before any test runs, as widgets need one. The .moc file is
// included because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestTextureTileView)
#include "test_texture_tile_view.moc"
