// The cursor-mode grid on the offscreen platform: its geometry and hit testing, the two click
// callbacks, and the previews it paints, read back from grab().
#include "support/widget_events.h"
#include "ui/settings/cursor_mode_grid.h"
#include "ui/widgets/textured_background.h"

#include <QApplication>
#include <QPainter>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// The two highlights differ in their dominant channel, so isTinted() can tell them apart by
// channel ratios alone. Even at 0.3 over black, the red one gives about 69, 6, 6, which still
// clears the threshold of 60 and the 2:1 ratios.
const QColor kHighlight(230, 20, 20);
const QColor kOtherHighlight(20, 40, 230);

// A grid of columns with tiles of the given preview kinds, at width w, its highlight set.
std::unique_ptr<CursorModeGrid> makeGrid(int columns, const QList<int>& kinds, int w) {
    // The grid is never shown; the tests read its geometry directly and its painting through
    // grab().
    auto grid = std::make_unique<CursorModeGrid>(columns);
    for (int kind : kinds)
        grid->addMode(kind, QStringLiteral("Mode %1").arg(kind));
    // The palette is copied, changed and set back, so the other roles keep the values the grid
    // already had.
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Highlight, kHighlight);
    grid->setPalette(pal);
    // This must follow the addMode() calls: heightForWidth() depends on the number of rows, so
    // sizing earlier would cut off the later ones.
    grid->resize(w, grid->heightForWidth(w));
    return grid;
}

// Kind and tile index are equal here, so a test may use one number for both, and tile i carries
// the tooltip "Mode i".
QList<int> sevenBrushKinds() {
    return {0, 1, 2, 3, 4, 5, 6};
}

// The colour at a widget point of the grid's rendering.
QColor pixelAt(CursorModeGrid& grid, QPoint p) {
    // Each call renders the grid afresh, so a change made between two calls shows up. Widget
    // points serve as image pixels, which holds at a device pixel ratio of 1.
    return grid.grab().toImage().pixelColor(p);
}

// The tint clearly above the other two channels: a highlight-coloured stamp, even at 0.3.
bool isTinted(const QColor& c, const QColor& tint) {
    // A tint other than kHighlight is judged as blue, so a third test colour would need its own
    // branch.
    if (tint == kHighlight)
        return c.red() > 60 && c.red() > 2 * c.green() && c.red() > 2 * c.blue();
    return c.blue() > 60 && c.blue() > 2 * c.red() && c.blue() > 2 * c.green();
}

// QRect::center() is not used because it rounds down on even sizes: for left 0 and width 100 it
// gives 49, while this gives 50.
QPoint previewCentre(const CursorModeGrid& g, int i) {
    const QRect r = g.previewRect(i);
    return {r.left() + r.width() / 2, r.top() + r.height() / 2};
}

// Half the shorter side less 2 px: a 100 x 80 preview area gives 38. The sample points of the
// preview tests are fractions of this radius, so they move with the tile size.
float previewRadius(const CursorModeGrid& g, int i) {
    const QRect r = g.previewRect(i);
    return float(std::min(r.width(), r.height())) * 0.5f - 2.0f;
}

} // namespace

// QtTest calls each slot by name and runs a test once per row of its _data twin. Each test builds
// its own grid; what they share is the background picture set in initTestCase().
class TestCursorModeGrid : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void geometry_data();
    void geometry();
    void emptyCellAndMarginsHitNothing();
    void clicks_data();
    void clicks();
    void hoverFollowsThePointer();
    void setStateTicksAndMarksCurrent();
    void roundAndSquarePreviews_data();
    void roundAndSquarePreviews();
    void tipImageStamp_data();
    void tipImageStamp();
    void paletteChangeRetintsTheStamp();
};

void TestCursorModeGrid::initTestCase() {
    // The flat fill: the gallery picture would make every sample depend on it.
    ui::setTexturedBackgroundPicture(QPixmap());
}

void TestCursorModeGrid::geometry_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("x0");
    QTest::addColumn<int>("rows");
    QTest::newRow("7 in 4, exact fit") << 4 << 7 << 400 << 100 << 0 << 2;
    // A cell is the integer quotient 401 / 4 = 100. The one pixel left over halves to 0, so the
    // block still starts at the left edge.
    QTest::newRow("7 in 4, odd spare pixel") << 4 << 7 << 401 << 100 << 0 << 2;
    // 800 / 4 would be 200, but a cell stops growing at 168. The block is then 4 * 168 = 672 wide,
    // and half of the remaining 128 gives the margin of 64.
    QTest::newRow("7 in 4, wider than 4 x 168") << 4 << 7 << 800 << 168 << 64 << 2;
    QTest::newRow("7 in 4, at the minimum") << 4 << 7 << 384 << 96 << 0 << 2;
    // 500 / 3 = 166 leaves 500 - 498 = 2 pixels, one on each side.
    QTest::newRow("3 in 3, centred by one") << 3 << 3 << 500 << 166 << 1 << 1;
    QTest::newRow("8 in 4, full last row") << 4 << 8 << 500 << 125 << 0 << 2;
    // Without tiles the row count stays at 1, so the height is one cell and not 0.
    QTest::newRow("no tiles still one row") << 3 << 0 << 300 << 100 << 0 << 1;
}

void TestCursorModeGrid::geometry() {
    QFETCH(int, columns);
    QFETCH(int, tiles);
    QFETCH(int, width);
    QFETCH(int, cell);
    QFETCH(int, x0);
    QFETCH(int, rows);
    QList<int> kinds;
    for (int i = 0; i < tiles; ++i)
        kinds << i % 7;
    auto g = makeGrid(columns, kinds, width);
    // resize() honours the minimum size, so a row narrower than columns * 96 would fail here and
    // not in the less obvious checks below.
    QCOMPARE(g->width(), width);
    QCOMPARE(g->cellSide(), cell);
    QCOMPARE(g->originX(), x0);
    QCOMPARE(g->rows(), rows);
    QCOMPARE(g->heightForWidth(width), rows * cell);
    QVERIFY(g->hasHeightForWidth());
    // An eighth of the cell, but at least 17 px: a cell of 168 gives 21, while 125 / 8 = 15 is
    // raised to 17.
    QCOMPARE(g->stripHeight(), std::max(cell / 8, 17));
    // Both hints come from fixed cell sides, 124 and 96, and do not follow the width the grid has
    // at the moment.
    QCOMPARE(g->sizeHint(), QSize(columns * 124, rows * 124));
    QCOMPARE(g->minimumSizeHint(), QSize(columns * 96, rows * 96));
    QCOMPARE(g->minimumWidth(), columns * 96);
    // The last tile's square, by its bottom-right pixel.
    if (tiles > 0) {
        const int last = tiles - 1;
        // For 7 tiles at width 400, last is 6, in column 2 of row 1, so the corner is (299, 199).
        const QPoint corner(x0 + (last % columns + 1) * cell - 1, (last / columns + 1) * cell - 1);
        QCOMPARE(g->cellAt(corner), last);
        // The last tile lies in the bottom row, so one pixel further down is already outside the
        // grid.
        QCOMPARE(g->cellAt(corner + QPoint(0, 1)), -1);
    }
}

void TestCursorModeGrid::emptyCellAndMarginsHitNothing() {
    // 7 tiles in 4 columns, 168 px tiles centred with 64 px margins.
    auto g = makeGrid(4, sevenBrushKinds(), 800);
    const QImage img = g->grab().toImage();
    // Column 3 of row 1, at (652, 252). That would be index 7, one past the last tile, so a hit
    // test by row and column alone would report a tile that does not exist.
    const QPoint emptyCentre(64 + 3 * 168 + 84, 168 + 84);
    QCOMPARE(g->cellAt(emptyCentre), -1);
    QCOMPARE(img.pixelColor(emptyCentre), QColor(Qt::black));
    for (const QPoint margin : {QPoint(20, 84), QPoint(800 - 20, 84)}) {
        QCOMPARE(img.pixelColor(margin), QColor(Qt::black));
        QCOMPARE(g->cellAt(margin), -1);
    }
    // The edges of the block, and the rows above and below it.
    QCOMPARE(g->cellAt(QPoint(63, 10)), -1);
    // The left edge belongs to tile 0. On the right, 735 is the last pixel of tile 3 and 736 the
    // first one of the margin.
    QCOMPARE(g->cellAt(QPoint(64, 10)), 0);
    QCOMPARE(g->cellAt(QPoint(64 + 4 * 168 - 1, 10)), 3);
    QCOMPARE(g->cellAt(QPoint(64 + 4 * 168, 10)), -1);
    // Integer division rounds towards zero, so -1 / 168 is row 0; a point above the grid has to be
    // rejected before it is divided.
    QCOMPARE(g->cellAt(QPoint(100, -1)), -1);
    QCOMPARE(g->cellAt(QPoint(100, 2 * 168)), -1);
    QCOMPARE(g->cellAt(QPoint(64 + 168 + 5, 168 + 5)), 5);
    // A tile draws its textured background, not the black of the empty cell.
    QVERIFY(img.pixelColor(g->tileRect(6).center()) != QColor(Qt::black));
}

void TestCursorModeGrid::clicks_data() {
    QTest::addColumn<int>("pressTile");
    QTest::addColumn<int>("releaseTile");
    QTest::addColumn<int>("button");
    // Where the release lands: 0 the tile's body centre, 1 the top row of its tick strip, 2 the
    // row just above the tick strip, 3 the strip's bottom-right pixel.
    QTest::addColumn<int>("where");
    // Holds the callback's name without the tile number, which clicks() appends. An empty string
    // stands for no call at all.
    QTest::addColumn<QString>("expected");
    QTest::newRow("body") << 2 << 2 << int(Qt::LeftButton) << 0 << "activated";
    QTest::newRow("top row of the tick strip") << 2 << 2 << int(Qt::LeftButton) << 1 << "tick";
    QTest::newRow("just above the tick strip") << 2 << 2 << int(Qt::LeftButton) << 2 << "activated";
    QTest::newRow("tick strip corner") << 5 << 5 << int(Qt::LeftButton) << 3 << "tick";
    QTest::newRow("pressed on another tile") << 1 << 2 << int(Qt::LeftButton) << 0 << "";
    QTest::newRow("pressed on another tile, tick") << 1 << 2 << int(Qt::LeftButton) << 1 << "";
    QTest::newRow("right button") << 2 << 2 << int(Qt::RightButton) << 0 << "";
    QTest::newRow("right button on the tick") << 2 << 2 << int(Qt::RightButton) << 1 << "";
}

void TestCursorModeGrid::clicks() {
    QFETCH(int, pressTile);
    QFETCH(int, releaseTile);
    QFETCH(int, button);
    QFETCH(int, where);
    QFETCH(QString, expected);
    auto g = makeGrid(4, sevenBrushKinds(), 480);
    QStringList calls;
    // Both callbacks write to one list, so a release that fired both, or one of them twice, would
    // fail the comparison.
    g->onTickClicked = [&](int i) { calls << QStringLiteral("tick %1").arg(i); };
    g->onActivated = [&](int i) { calls << QStringLiteral("activated %1").arg(i); };
    const QRect tick = g->tickStripRect(releaseTile);
    QCOMPARE(tick.height(), g->stripHeight());
    QCOMPARE(tick.bottom(), g->tileRect(releaseTile).bottom());
    // The order matches the "where" column. QRect's bottomRight() is inclusive, so the last point
    // still lies inside the tile.
    const QPoint points[] = {g->tileRect(releaseTile).center(), QPoint(tick.center().x(), tick.top()),
                             QPoint(tick.center().x(), tick.top() - 1), tick.bottomRight()};
    const auto b = Qt::MouseButton(button);
    // The press lands on the tile's centre in every row, even those expecting a tick: the place of
    // the release decides between tick and activation, while the press only has to be on the same
    // tile.
    test::sendMouse(g.get(), QEvent::MouseButtonPress, g->tileRect(pressTile).center(), b, b);
    test::sendMouse(g.get(), QEvent::MouseButtonRelease, points[where], b, Qt::NoButton);
    const QStringList want = expected.isEmpty()
                                 ? QStringList()
                                 : QStringList{QStringLiteral("%1 %2").arg(expected).arg(releaseTile)};
    QCOMPARE(calls, want);
    // Every release forgets the press: a release alone on the same tile does nothing.
    test::sendMouse(g.get(), QEvent::MouseButtonRelease, points[where], Qt::LeftButton, Qt::NoButton);
    // The extra release uses the left button in every row, so the right-button rows also show that
    // a right press is not kept for a later left release.
    QCOMPARE(calls, want);
}

void TestCursorModeGrid::hoverFollowsThePointer() {
    auto g = makeGrid(4, sevenBrushKinds(), 800);
    test::sendMouse(g.get(), QEvent::MouseMove, g->tileRect(3).center(), Qt::NoButton, Qt::NoButton);
    QCOMPARE(g->hoverIndex(), 3);
    QCOMPARE(g->toolTip(), QStringLiteral("Mode 3"));
    // Left of the centred block: no tile, no tooltip.
    test::sendMouse(g.get(), QEvent::MouseMove, QPointF(10, 40), Qt::NoButton, Qt::NoButton);
    QCOMPARE(g->hoverIndex(), -1);
    QCOMPARE(g->toolTip(), QString());
    // The move to the margin has already cleared the hover, so a tile is hovered again first;
    // otherwise the leave event would have nothing to reset.
    test::sendMouse(g.get(), QEvent::MouseMove, g->tileRect(1).center(), Qt::NoButton, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(g.get(), &leave);
    QCOMPARE(g->hoverIndex(), -1);
}

void TestCursorModeGrid::setStateTicksAndMarksCurrent() {
    auto g = makeGrid(4, sevenBrushKinds(), 400);
    // Bit i of the mask ticks tile i: 0, 1, 3, 4 and 6 are ticked, 2 and 5 are not. The second
    // argument is the index of the current tile.
    g->setState(0b1011011, 4);
    QCOMPARE(g->currentIndex(), 4);
    for (int i = 0; i < 7; ++i)
        QVERIFY2(g->tiles()[size_t(i)].ticked == bool((0b1011011 >> i) & 1), qPrintable(QString::number(i)));
    // The current tile's 2 px highlight border, an unticked tile dimmed against a ticked one.
    const QImage img = g->grab().toImage();
    // x = 1 is the inner column of the 2 px border. With a 100 px cell the tick strip is 17 px
    // high and starts at y = 83, so y = 40 is well above it.
    QCOMPARE(img.pixelColor(g->tileRect(4).topLeft() + QPoint(1, 40)), kHighlight);
    const QPoint bg(4, 40); // inside the preview area, clear of any preview
    // Neither tile 0 nor tile 2 is the current one, and the flat fill gives both the same
    // background, so the tick accounts for the difference in lightness.
    const QColor ticked = img.pixelColor(g->tileRect(0).topLeft() + bg);
    const QColor unticked = img.pixelColor(g->tileRect(2).topLeft() + bg);
    QVERIFY2(unticked.lightness() < ticked.lightness(),
             qPrintable(QStringLiteral("%1 vs %2").arg(unticked.name(), ticked.name())));
}

void TestCursorModeGrid::roundAndSquarePreviews_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("square");
    QTest::addColumn<bool>("stampInside");
    QTest::addColumn<bool>("stampInCorner");
    QTest::newRow("outline + stamp, round") << 0 << false << true << false;
    QTest::newRow("outline + stamp, square") << 0 << true << true << true;
    QTest::newRow("outline") << 1 << false << false << false;
    QTest::newRow("size ring: no stamp without a mask") << 2 << false << false << false;
    QTest::newRow("ring + cross: no stamp without a mask") << 3 << false << false << false;
    QTest::newRow("stamp, round") << 4 << false << true << false;
    QTest::newRow("stamp, square") << 4 << true << true << true;
    QTest::newRow("reticule") << 5 << false << false << false;
    QTest::newRow("unknown kind") << 42 << false << false << false;
}

void TestCursorModeGrid::roundAndSquarePreviews() {
    QFETCH(int, kind);
    QFETCH(bool, square);
    QFETCH(bool, stampInside);
    QFETCH(bool, stampInCorner);
    // One column at width 160 gives a single 160 px tile, below the 168 limit and so without
    // margins.
    auto g = makeGrid(1, {kind}, 160);
    if (square) {
        CanvasWidget::TipPreview tip;
        tip.square = true;
        g->setTipPreview(tip);
    }
    const QPoint c = previewCentre(*g, 0);
    const float r = previewRadius(*g, 0);
    // Off the cross arms and the ring; then a corner of the dab's box, outside its disc.
    const QPoint inside = c + QPoint(int(r / 3), int(r / 3));
    const QPoint corner = c + QPoint(int(r * 0.85f), int(r * 0.85f));
    const QImage img = g->grab().toImage();
    QCOMPARE(isTinted(img.pixelColor(inside), kHighlight), stampInside);
    QCOMPARE(isTinted(img.pixelColor(corner), kHighlight), stampInCorner);
}

void TestCursorModeGrid::tipImageStamp_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("outline + stamp") << 0;
    QTest::newRow("size ring with a mask") << 2;
    QTest::newRow("ring + cross with a mask") << 3;
    QTest::newRow("stamp") << 4;
}

void TestCursorModeGrid::tipImageStamp() {
    QFETCH(int, kind);
    // A tip covering only its left half: the stamp is the tip, not a round dab.
    QImage mask(64, 64, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < 64; ++y)
        std::fill_n(mask.scanLine(y), 32, uchar(255));
    CanvasWidget::TipPreview tip;
    tip.tip = mask;
    auto g = makeGrid(1, {kind}, 160);
    g->setTipPreview(tip);
    const QPoint c = previewCentre(*g, 0);
    // The two samples mirror each other about the vertical axis, so a round dab would tint both
    // and only the half-covered tip tells them apart.
    const int d = int(previewRadius(*g, 0) / 3);
    const QImage img = g->grab().toImage();
    QVERIFY(isTinted(img.pixelColor(c + QPoint(-d, d)), kHighlight));
    QVERIFY(!isTinted(img.pixelColor(c + QPoint(d, d)), kHighlight));
}

void TestCursorModeGrid::paletteChangeRetintsTheStamp() {
    QImage mask(32, 32, QImage::Format_Grayscale8);
    mask.fill(255);
    CanvasWidget::TipPreview tip;
    tip.tip = mask;
    auto g = makeGrid(1, {4}, 160);
    g->setTipPreview(tip);
    const QPoint p = previewCentre(*g, 0) + QPoint(5, 5);
    // The first grab is needed before the palette changes: it makes the grid paint the stamp once,
    // so a tinted copy kept from then would fail the second check.
    QVERIFY(isTinted(pixelAt(*g, p), kHighlight));
    QPalette pal = g->palette();
    pal.setColor(QPalette::Highlight, kOtherHighlight);
    g->setPalette(pal);
    QVERIFY(isTinted(pixelAt(*g, p), kOtherHighlight));
}

// The class is declared in this source file, so its moc output has to be included below for the
// slots to be found.
QTEST_MAIN(TestCursorModeGrid)
#include "test_cursor_mode_grid.moc"
