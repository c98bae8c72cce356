// The layer and mask thumbnails: aspect fit and nearest sampling against small hand-made
// reference pictures, the checkerboard, alpha over it, the empty-layer cross and the mask's
// white for missing tiles.
#include "document/tiled_canvas.h"
#include "ui/layers/layer_thumbnails.h"

#include <QImage>
#include <QtTest>

using namespace vesk;

namespace {

constexpr QRgb kDark = 0xff8c8c8c;  // checker cell where (row / 4 + column / 4) is even
constexpr QRgb kLight = 0xffbebebe; // and where it is odd

QRgb checker(int x, int y) {
    return ((y / 4 + x / 4) % 2) ? kLight : kDark;
}

const Colour kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Colour kBlue{0.0f, 0.0f, 1.0f, 1.0f};

// A reference picture from rows of letters: '.' checkerboard, 'R' red, 'B' blue, 'W' white.
QImage reference(const QStringList& rows) {
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QChar c = rows[y][x];
            image.setPixel(x, y,
                           c == 'R'   ? qRgb(255, 0, 0)
                           : c == 'B' ? qRgb(0, 0, 255)
                           : c == 'W' ? qRgb(255, 255, 255)
                                      : checker(x, y));
        }
    return image;
}

QString firstDifference(const QImage& actual, const QImage& expected) {
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2").arg(actual.width()).arg(actual.height());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16);
    return QString();
}

} // namespace

class TestLayerThumbnails : public QObject {
    Q_OBJECT

private slots:
    void aspectFitAndNearestSampling_data();
    void aspectFitAndNearestSampling();
    void translucentPixelsOverTheCheckerboard();
    void emptyLayerShowsTheCross();
    void maskGreyOnWhite();
    void typeLayerBadge_data();
    void typeLayerBadge();
};

void TestLayerThumbnails::aspectFitAndNearestSampling_data() {
    QTest::addColumn<int>("canvasWidth");
    QTest::addColumn<int>("canvasHeight");
    QTest::addColumn<QStringList>("expected");
    // Left half red, right half blue on every canvas.
    // 2 x 1 into 4 x 4: wider than the thumbnail, fitted 4 x 2 from row 1.
    QTest::newRow("wide") << 2 << 1 << QStringList{"....", "RRBB", "RRBB", "...."};
    // 2 x 4 into 4 x 4: taller, fitted 2 x 4 from column 1.
    QTest::newRow("tall") << 2 << 4 << QStringList{".RB.", ".RB.", ".RB.", ".RB."};
    // 8 x 2 into 4 x 4: fitted height 1 at row 1 (integer halving of 3).
    QTest::newRow("very wide") << 8 << 2 << QStringList{"....", "RRBB", "....", "...."};
    // The same aspect as the thumbnail fills it whole.
    QTest::newRow("square") << 2 << 2 << QStringList{"RRBB", "RRBB", "RRBB", "RRBB"};
}

void TestLayerThumbnails::aspectFitAndNearestSampling() {
    QFETCH(int, canvasWidth);
    QFETCH(int, canvasHeight);
    QFETCH(QStringList, expected);
    TiledCanvas canvas(canvasWidth, canvasHeight, 64, 0);
    for (int y = 0; y < canvasHeight; ++y)
        for (int x = 0; x < canvasWidth; ++x)
            canvas.setPixel(x, y, x < canvasWidth / 2 ? kRed : kBlue);
    const QImage thumb = renderLayerThumbnail(canvas, 4, 4).toImage().convertToFormat(QImage::Format_ARGB32);
    const QString diff = firstDifference(thumb, reference(expected));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestLayerThumbnails::translucentPixelsOverTheCheckerboard() {
    // One tile holding a half-transparent red square in the middle of an 8 x 8 canvas; the
    // rest of the tile is transparent and keeps the cells.
    TiledCanvas canvas(8, 8, 64, 0);
    const Colour halfRed{1.0f, 0.0f, 0.0f, 0.5f};
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x)
            canvas.setPixel(x, y, halfRed);
    const QImage thumb = renderLayerThumbnail(canvas, 8, 8).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(thumb.size(), QSize(8, 8));
    QCOMPARE(thumb.pixel(0, 0), kDark);
    QCOMPARE(thumb.pixel(4, 0), kLight);
    QCOMPARE(thumb.pixel(7, 7), kDark);
    // Alpha 128/255 over the grey of each cell: int(255 a + back (1 - a)) for red, int(back (1 - a)).
    const float a = 128.0f / 255.0f;
    for (const QPoint p : {QPoint(2, 2), QPoint(4, 2), QPoint(5, 5)}) {
        const int back = qRed(checker(p.x(), p.y()));
        const QRgb px = thumb.pixel(p);
        QCOMPARE(qRed(px), int(255.0f * a + float(back) * (1.0f - a)));
        QCOMPARE(qGreen(px), int(float(back) * (1.0f - a)));
        QCOMPARE(qAlpha(px), 255);
    }
}

void TestLayerThumbnails::emptyLayerShowsTheCross() {
    TiledCanvas empty(100, 50, 64, 0);
    const QImage thumb = renderLayerThumbnail(empty, 56, 44).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(thumb.size(), QSize(56, 44));
    QVERIFY(empty.tileCount() == 0); // never creates a tile
    // Both diagonals are dark near their middle; a pixel away from them keeps its cell.
    for (const QPoint p : {QPoint(28, 22), QPoint(14, 11), QPoint(14, 32)})
        QVERIFY2(qRed(thumb.pixel(p)) < 100, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    QCOMPARE(thumb.pixel(28, 2), checker(28, 2));
    // One tile anywhere and it is no empty layer: no cross, and the missing tiles read as
    // transparent.
    TiledCanvas corner(100, 50, 64, 0);
    corner.setPixel(99, 49, kRed);
    const QImage plain =
        renderLayerThumbnail(corner, 56, 44).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(plain.pixel(28, 22), checker(28, 22));
    QCOMPARE(plain.pixel(55, 35), qRgb(255, 0, 0)); // the last fitted row and column
}

void TestLayerThumbnails::maskGreyOnWhite() {
    // A mask without tiles reveals everything: all white.
    TiledCanvas none(4, 4, 64, 0);
    QCOMPARE(renderMaskThumbnail(none, 4, 4).toImage().convertToFormat(QImage::Format_ARGB32),
             reference({"WWWW", "WWWW", "WWWW", "WWWW"}));
    // A 2 x 1 mask into 4 x 4: the fitted rows read the grey of the first channel, the
    // margins stay white, and a transparent sample counts as white.
    TiledCanvas mask(2, 1, 64, 0);
    mask.setPixel(0, 0, Colour{0.25f, 0.25f, 0.25f, 1.0f});
    mask.setPixel(1, 0, Colour{0.0f, 0.0f, 0.0f, 0.0f});
    const QImage thumb = renderMaskThumbnail(mask, 4, 4).toImage().convertToFormat(QImage::Format_ARGB32);
    const int v = int(float(qRound(0.25f * 255.0f)) / 255.0f * 255.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool grey = (y == 1 || y == 2) && x < 2;
            QCOMPARE(thumb.pixel(x, y), grey ? qRgb(v, v, v) : qRgb(255, 255, 255));
        }
}

void TestLayerThumbnails::typeLayerBadge_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("pixelSize"); // of the caption font
    QTest::newRow("list 32 x 32") << QSize(32, 32) << 10;
    QTest::newRow("dialog 56 x 44") << QSize(56, 44) << 14;
    QTest::newRow("a third just below 9") << QSize(26, 26) << 8;
    QTest::newRow("a third of 9") << QSize(27, 27) << 9;
    QTest::newRow("small, never below 8") << QSize(20, 14) << 8;
}

void TestLayerThumbnails::typeLayerBadge() {
    QFETCH(QSize, size);
    QFETCH(int, pixelSize);
    const QImage badge =
        typeLayerThumbnail(size.width(), size.height()).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(badge.size(), size);
    const QRgb background = qRgb(48, 48, 58);
    QCOMPARE(badge.pixel(0, 0), background);
    QCOMPARE(badge.pixel(size.width() - 1, size.height() - 1), background);
    // The caption's ink: every pixel off the background lies between it and the pen colour,
    // and the ink sits in the middle.
    QRect ink;
    for (int y = 0; y < badge.height(); ++y)
        for (int x = 0; x < badge.width(); ++x) {
            const QRgb c = badge.pixel(x, y);
            if (c == background)
                continue;
            QVERIFY(qRed(c) >= 48 && qRed(c) <= 232 && qBlue(c) >= 58 && qBlue(c) <= 238);
            ink |= QRect(x, y, 1, 1);
        }
    QVERIFY(!ink.isEmpty());
    QVERIFY2(qAbs(ink.left() - (size.width() - 1 - ink.right())) <= 2,
             qPrintable(QString::number(ink.left())));
    QVERIFY2(qAbs(ink.top() - (size.height() - 1 - ink.bottom())) <= 2,
             qPrintable(QString::number(ink.top())));
    // The ink is as tall as the bold caption at the expected pixel size.
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(pixelSize);
    const int tall = QFontMetrics(font).tightBoundingRect(QStringLiteral("Abc")).height();
    QVERIFY2(qAbs(ink.height() - tall) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(ink.height()).arg(tall)));
}

QTEST_MAIN(TestLayerThumbnails)
#include "test_layer_thumbnails.moc"
