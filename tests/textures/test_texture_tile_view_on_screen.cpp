// What a painter sees of the tile view: the view alone as a window on a real X server, tiled
// with its guides and then single with a crop rectangle, read back from the server and saved
// to the test's artefact folder.
#include "support/image_compare.h"
#include "ui/textures/texture_tile_view.h"

#include <QPainter>
#include <QScreen>
#include <QtTest>

using namespace vesk;

namespace {

// Four quadrants with a disc across the middle, so seams and the crop show clearly.
QPixmap quadrants() {
    QPixmap pixmap(256, 256);
    QPainter p(&pixmap);
    p.fillRect(0, 0, 128, 128, QColor(200, 80, 60));
    p.fillRect(128, 0, 128, 128, QColor(60, 150, 90));
    p.fillRect(0, 128, 128, 128, QColor(50, 90, 190));
    p.fillRect(128, 128, 128, 128, QColor(230, 200, 70));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 245, 235));
    p.drawEllipse(QPointF(128, 128), 40, 40);
    return pixmap;
}

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor darkened(const QColor& c) {
    const double keep = 1.0 - 130.0 / 255.0;
    return QColor(int(c.red() * keep), int(c.green() * keep), int(c.blue() * keep));
}

} // namespace

class TestTextureTileViewOnScreen : public QObject {
    Q_OBJECT

private slots:
    void tiledThenCropped();
};

void TestTextureTileViewOnScreen::tiledThenCropped() {
    TextureTileView view;
    view.setWindowTitle(QStringLiteral("Texture"));
    view.setPreview(quadrants(), QSize(256, 256));
    view.resize(600, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::qWait(150); // let the X server finish drawing before reading it back

    const QImage tiled = grabOf(&view);
    QVERIFY(tiled.save(test::artifactDir() + QStringLiteral("/tile_view_tiled.png")));
    QCOMPARE(tiled.size(), QSize(600, 600));
    // Three tiles of 200 pixels across, the guide on every tile edge.
    const QColor guide(0xc6, 0x5c, 0xff);
    for (const int y : {30, 150, 330, 570}) {
        QVERIFY2(near(tiled.pixelColor(200, y), guide, 2), qPrintable(tiled.pixelColor(200, y).name()));
        QVERIFY(near(tiled.pixelColor(y, 400), guide, 2));
    }
    QVERIFY(near(tiled.pixelColor(215, 215), QColor(200, 80, 60), 3));  // top-left quadrant of a tile
    QVERIFY(near(tiled.pixelColor(385, 385), QColor(230, 200, 70), 3)); // bottom-right quadrant

    view.setTiled(false);
    view.setCropRect(QRect(128, 128, 100, 100)); // one texture pixel is 584 / 256 widget pixels
    QTest::qWait(150);
    const QImage single = grabOf(&view);
    QVERIFY(single.save(test::artifactDir() + QStringLiteral("/tile_view_cropped.png")));
    const double s = 584.0 / 256.0;
    const auto onScreen = [&](double tx, double ty) { return QPoint(int(8 + tx * s), int(8 + ty * s)); };
    for (const QPointF t : {QPointF(30, 30), QPointF(30, 220), QPointF(240, 60)}) {
        const QPoint p = onScreen(t.x(), t.y());
        const QColor expected = darkened(
            t.y() < 128 ? (t.x() < 128 ? QColor(200, 80, 60) : QColor(60, 150, 90)) : QColor(50, 90, 190));
        QVERIFY2(
            near(single.pixelColor(p), expected, 3),
            qPrintable(QStringLiteral("%1 against %2").arg(single.pixelColor(p).name(), expected.name())));
    }
    QVERIFY(near(single.pixelColor(onScreen(190, 190)), QColor(230, 200, 70), 3)); // inside the crop
    QVERIFY(near(single.pixelColor(3, 300), QColor(0x18, 0x18, 0x18), 1));         // the margin
}

QTEST_MAIN(TestTextureTileViewOnScreen)
#include "test_texture_tile_view_on_screen.moc"
