// The SVG icon caches, from SVG files written here: one entry per size and ratio, invalid
// files opened once, letterboxing, tints keyed with alpha; and colouriseAlphaMask.
#include "ui/widgets/alpha_mask.h"
#include "ui/widgets/svg_icons.h"

#include <QFile>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// Returns the full path, or an empty string when the file can't be opened, which callers check.
// Truncate lets a second call replace the content under the same name, and the QFile destructor
// closes the file before anyone reads it.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(bytes);
    return path;
}

// A rectangle filling its whole viewBox, so any transparent pixel in a render comes from the
// fitting and not from the drawing.
QByteArray rectSvg(int w, int h, const char* fill = "#ff0000") {
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 "
               "%2\"><rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"%3\"/></svg>")
        .arg(w)
        .arg(h)
        .arg(QLatin1String(fill))
        .toUtf8();
}

} // namespace

// The caches outlive a single test, and Qt Test runs the slots in the order declared here.
// oneEntryPerRatio compares the complete key list of the plain cache, so it has to come before the
// tests that add other pixmaps to it.
class TestSvgIcons : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void oneEntryPerRatio();
    void invalidFileStaysNull();
    void wideSvgIsLetterboxed();
    void tintsAreKeyedWithAlpha();
    void alphaMaskIsPremultipliedColour();

private:
    // Holds the SVG files for the whole run and removes them with the test object.
    QTemporaryDir m_dir;
    QString m_square;
};

void TestSvgIcons::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_square = writeFile(m_dir, QStringLiteral("square.svg"), rectSvg(10, 10));
    QVERIFY(!m_square.isEmpty());
}

void TestSvgIcons::oneEntryPerRatio() {
    const QPixmap at1 = ui::svgPixmap(m_square, 24, 1.0);
    const QPixmap at15 = ui::svgPixmap(m_square, 24, 1.5);
    QCOMPARE(at1.size(), QSize(24, 24));
    QCOMPARE(at1.devicePixelRatio(), 1.0);
    // 24 logical pixels at ratio 1.5 make 36 device pixels.
    QCOMPARE(at15.size(), QSize(36, 36));
    QCOMPARE(at15.devicePixelRatio(), 1.5);
    QCOMPARE(at15.toImage().pixelColor(18, 18), QColor(255, 0, 0));

    QStringList keys = ui::svgPixmapCacheKeys();
    keys.sort();
    // A key is path, "raw", logical size and ratio with two decimals. The list is sorted first so
    // that the table's own order does not matter.
    QCOMPARE(keys, (QStringList{m_square + QStringLiteral("|raw|24|1.00"),
                                m_square + QStringLiteral("|raw|24|1.50")}));

    // A second request is the cached pixmap itself, not a new render.
    QCOMPARE(ui::svgPixmap(m_square, 24, 1.5).cacheKey(), at15.cacheKey());
    QCOMPARE(ui::svgPixmapCacheKeys().size(), qsizetype(2));

    // Zero and negative sizes give a null pixmap.
    QVERIFY(ui::svgPixmap(m_square, 0, 1.0).isNull());
    QVERIFY(ui::svgPixmap(m_square, -3, 1.0).isNull());
    QCOMPARE(ui::svgPixmap(m_square, 5, 1.25).size(), QSize(6, 6)); // 6.25 rounds to 6
    QCOMPARE(ui::svgPixmap(m_square, 3, 1.5).size(), QSize(5, 5));  // 4.5 rounds away from zero
}

void TestSvgIcons::invalidFileStaysNull() {
    const QString path = writeFile(m_dir, QStringLiteral("broken.svg"), "this is not an svg");
    QVERIFY(!ui::cachedSvgRenderer(path));
    QVERIFY(ui::svgPixmap(path, 16, 1.0).isNull());
    QVERIFY(ui::tintedSvgPixmap(path, Qt::white, 16, 1.0).isNull());

    // The file is not read again: a valid SVG written over it later changes nothing.
    QVERIFY(!writeFile(m_dir, QStringLiteral("broken.svg"), rectSvg(10, 10)).isEmpty());
    // A fresh renderer accepts the new content, so the null results below can only come from the
    // remembered failure.
    QVERIFY(QSvgRenderer(path).isValid());
    QVERIFY(ui::svgPixmap(path, 16, 1.0).isNull());
    QVERIFY(!ui::cachedSvgRenderer(path));

    QVERIFY(ui::svgPixmap(m_dir.filePath(QStringLiteral("missing.svg")), 16, 1.0).isNull());
}

void TestSvgIcons::wideSvgIsLetterboxed() {
    const QString path = writeFile(m_dir, QStringLiteral("wide.svg"), rectSvg(20, 10));
    QSvgRenderer* renderer = ui::cachedSvgRenderer(path);
    QVERIFY(renderer);
    // 20 by 10 scaled to width 24 gives height 12, and (24 - 12) / 2 = 6 leaves equal bands above
    // and below. Without a renderer the whole square is returned.
    QCOMPARE(ui::svgFitRect(renderer, 24), QRectF(0, 6, 24, 12));
    QCOMPARE(ui::svgFitRect(nullptr, 24), QRectF(0, 0, 24, 24));

    const QImage image = ui::svgPixmap(path, 24, 1.0).toImage();
    // The drawing covers rows 6 to 17: rows 2 and 21 lie in the clear bands, while row 12 is red
    // right from column 0.
    QCOMPARE(qAlpha(image.pixel(12, 2)), 0);
    QCOMPARE(image.pixelColor(12, 12), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(0, 12), QColor(255, 0, 0));
    QCOMPARE(qAlpha(image.pixel(12, 21)), 0);
}

void TestSvgIcons::tintsAreKeyedWithAlpha() {
    const QPixmap blue = ui::tintedSvgPixmap(m_square, QColor(0, 0, 255, 128), 16, 1.0);
    const QPixmap white = ui::tintedSvgPixmap(m_square, QColor(255, 255, 255), 16, 1.0);
    QStringList keys = ui::tintedSvgPixmapCacheKeys();
    keys.sort();
    // The colour part is alpha first: 128 is 0x80, so half-transparent blue reads #800000ff. The
    // list is exact, so the null tint requested for the broken file earlier has left no entry.
    QCOMPARE(keys, (QStringList{m_square + QStringLiteral("|#800000ff|16|1.00"),
                                m_square + QStringLiteral("|#ffffffff|16|1.00")}));
    const QColor tinted = blue.toImage().pixelColor(8, 8);
    QCOMPARE(tinted.blue(), 255);
    QCOMPARE(tinted.red(), 0);
    // One step of tolerance for rounding on the way through premultiplied pixels.
    QVERIFY(qAbs(tinted.alpha() - 128) <= 1);
    QCOMPARE(white.toImage().pixelColor(8, 8), QColor(255, 255, 255));
    // The plain cache is a separate table.
    QVERIFY(!ui::svgPixmapCacheKeys().contains(keys.first()));
    // Equal cache keys mean the very same pixmap was handed out, not a second render.
    QCOMPARE(ui::tintedSvgPixmap(m_square, QColor(0, 0, 255, 128), 16, 1.0).cacheKey(), blue.cacheKey());
}

void TestSvgIcons::alphaMaskIsPremultipliedColour() {
    QImage mask(3, 3, QImage::Format_Alpha8);
    // A new QImage has undefined content, so the mask is cleared before two pixels are set.
    mask.fill(0);
    mask.scanLine(1)[0] = 128; // middle row, left column
    mask.scanLine(1)[1] = 255;
    const QColor colour(200, 100, 50);

    const QImage plain = ui::colouriseAlphaMask(mask, colour, false);
    QCOMPARE(plain.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(plain.size(), QSize(3, 3));
    // Reads the stored premultiplied value; QImage::pixel would convert it back to plain colour.
    // It fits 32-bit formats only.
    auto raw = [](const QImage& image, int x, int y) {
        return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    };
    // 200 * 128 / 255 = 100, 100 * 128 / 255 = 50, 50 * 128 / 255 = 25, in integers.
    QCOMPARE(raw(plain, 0, 1), qRgba(100, 50, 25, 128));
    QCOMPARE(raw(plain, 1, 1), qRgba(200, 100, 50, 255));
    QCOMPARE(raw(plain, 2, 1), qRgba(0, 0, 0, 0));

    const QImage mirrored = ui::colouriseAlphaMask(mask, colour, true);
    // Mirroring is left to right: the half-covered pixel moves from column 0 to column 2.
    QCOMPARE(raw(mirrored, 2, 1), qRgba(100, 50, 25, 128));
    QCOMPARE(raw(mirrored, 0, 1), qRgba(0, 0, 0, 0));

    // A grey mask reads the same bytes.
    QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < 3; ++y)
        memcpy(grey.scanLine(y), mask.constScanLine(y), 3);
    QCOMPARE(ui::colouriseAlphaMask(grey, colour, false), plain);

    // A null mask and an empty one both give a null image.
    QVERIFY(ui::colouriseAlphaMask(QImage(), colour, false).isNull());
    QVERIFY(ui::colouriseAlphaMask(QImage(0, 0, QImage::Format_Alpha8), colour, true).isNull());
}

QTEST_MAIN(TestSvgIcons)
#include "test_svg_icons.moc"
