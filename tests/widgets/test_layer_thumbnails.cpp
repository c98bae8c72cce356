// The layer and mask thumbnails: aspect fit and nearest sampling against small hand-made
// reference pictures, the checkerboard, alpha over it, the empty-layer cross and the mask's
// white for missing tiles; the type, adjustment and folder badges; the row icons drawn from
// SVG at the screen's ratio (this executable runs its screen at 1.5).
#include "document/layers/adjustment_data.h"
#include "document/tiles/tiled_canvas.h"
#include "ui/layers/layer_thumbnails.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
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
    void adjustmentBadge_data();
    void adjustmentBadge();
    void groupBadge();
    void iconFromSvg();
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

void TestLayerThumbnails::adjustmentBadge_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::newRow("no adjustment") << 0 << QStringLiteral("ADJ");
    QTest::newRow("levels") << 1 << QStringLiteral("LVL");
    QTest::newRow("selective colour plus") << 11 << QStringLiteral("SC+");
    QTest::newRow("gradient map, the last") << 13 << QStringLiteral("GMP");
    QTest::newRow("a kind from a newer file") << 99 << QStringLiteral("ADJ");
}

void TestLayerThumbnails::adjustmentBadge() {
    QFETCH(int, type);
    QFETCH(QString, caption);
    // The reference: the caption drawn the way a badge is, bold at a third of the height.
    QImage expected(32, 32, QImage::Format_ARGB32);
    expected.fill(QColor(48, 48, 58));
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(QColor(232, 232, 238));
        QFont font = p.font();
        font.setWeight(QFont::Bold);
        font.setPixelSize(10);
        p.setFont(font);
        p.drawText(expected.rect(), Qt::AlignCenter, caption);
    }
    const QImage badge = adjustmentLayerThumbnail(AdjustmentType(type), 32, 32)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    const QString diff = firstDifference(badge, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

void TestLayerThumbnails::groupBadge() {
    const QImage open = groupLayerThumbnail(true, 32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage closed = groupLayerThumbnail(false, 32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(open.size(), QSize(32, 32));
    const QRgb background = qRgb(48, 48, 58);
    // Pen pixels are those pulled well towards rgb(216, 200, 168).
    auto inked = [](QRgb c) { return qRed(c) > 140 && qGreen(c) > 125; };
    for (const QImage* badge : {&open, &closed}) {
        QCOMPARE(badge->pixel(0, 0), background);
        QCOMPARE(badge->pixel(31, 31), background);
        QCOMPARE(badge->pixel(16, 4), background);
        // L = 5.76, T = 9.6, M = 5.76 + 0.4 x 20.48 = 13.95: the tab's top line runs along y 9..10.
        QVERIFY(inked(badge->pixel(9, 9)) || inked(badge->pixel(9, 10)));
        // The left side in both, from T down to B = 23.68.
        QVERIFY(inked(badge->pixel(5, 18)) || inked(badge->pixel(6, 18)));
    }
    // Closed: the right side stands straight at R = 26.24; open, it leans in towards R - 2
    // at the top, so the straight side's pixel two rows below the lid is dark there.
    QVERIFY(inked(closed.pixel(26, 15)) || inked(closed.pixel(25, 15)));
    QVERIFY(!inked(open.pixel(26, 15)));
    QVERIFY(open != closed);
}

void TestLayerThumbnails::iconFromSvg() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("square.svg"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<svg xmlns='http://www.w3.org/2000/svg' width='14' height='14'>"
                "<rect width='14' height='14' fill='#ff0000'/></svg>");
    }
    QWidget widget;
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QCOMPARE(widget.devicePixelRatioF(), 1.5);
    auto onlyPixmap = [](const QIcon& icon) {
        const QList<QSize> sizes = icon.availableSizes();
        return sizes.size() == 1
                   ? icon.pixmap(sizes.first(), 1.0).toImage().convertToFormat(QImage::Format_ARGB32)
                   : QImage();
    };
    // 14 x 1.5 = 21 device pixels, filled by the square.
    const QIcon icon = layerIconFromSvg(&widget, path, 14);
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(21, 21)});
    const QImage drawn = onlyPixmap(icon);
    QCOMPARE(drawn.size(), QSize(21, 21));
    QCOMPARE(drawn.pixel(10, 10), qRgb(255, 0, 0));
    QCOMPARE(drawn.pixel(20, 20), qRgb(255, 0, 0));
    // 3 x 1.5 = 4.5 goes up to 5.
    QCOMPARE(layerIconFromSvg(&widget, path, 3).availableSizes(), QList<QSize>{QSize(5, 5)});
    // A resource that is not there still gives its pixmap, all transparent.
    const QIcon missing = layerIconFromSvg(&widget, QStringLiteral(":/no/such/icon.svg"), 14);
    QCOMPARE(missing.availableSizes(), QList<QSize>{QSize(21, 21)});
    const QImage empty = onlyPixmap(missing);
    QCOMPARE(empty.size(), QSize(21, 21));
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            QCOMPARE(qAlpha(empty.pixel(x, y)), 0);
}

// The screen at 1.5 for the icon case; the other cases draw into images of their own and
// never through the screen.
int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    TestLayerThumbnails test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_layer_thumbnails.moc"
