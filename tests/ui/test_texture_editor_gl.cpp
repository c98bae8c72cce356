// What a painter sees of the texture editor under Xvfb: the real main window with the editor
// opened over it on a texture of four coloured quarters, tiled with its edge guide, then untiled
// with a crop rectangle dragged on the preview, cropped and turned. Every step is read back from
// the X server, written to the test's artefact folder and checked at sample points.
#include "settings/app_settings.h"
#include "app/theme.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"
#include "ui/textures/texture_editor_dialog.h"
#include "ui/textures/texture_tile_view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

const QColor kTopLeft(220, 40, 40);
const QColor kTopRight(40, 180, 60);
const QColor kBottomLeft(40, 70, 220);
const QColor kBottomRight(230, 210, 40);
const QColor kGuide(0xc6, 0x5c, 0xff);

QImage quarters(int side) {
    QImage image(side, side, QImage::Format_RGBA8888);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2, bottom = y >= side / 2;
            image.setPixelColor(
                x, y, bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft));
        }
    return image;
}

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// The screen pixel under a point of the tile view.
QColor shown(const QImage& shot, const TextureTileView* view, QPointF at) {
    const QPoint global = view->mapToGlobal(at.toPoint());
    return shot.pixelColor(global);
}

bool near(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) {
    return c.name();
}

// A texture pixel's centre in view coordinates, in the untiled view.
QPointF onView(const TextureTileView* view, QPointF texturePixel) {
    const QRectF r = view->imageRect();
    const QSize size = view->imageSize();
    return QPointF(r.left() + (texturePixel.x() + 0.5) * r.width() / size.width(),
                   r.top() + (texturePixel.y() + 0.5) * r.height() / size.height());
}

} // namespace

class TestTextureEditorGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void thePainterTilesCropsAndTurns();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestTextureEditorGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    applyTheme(AppSettings::instance().uiTheme());
}

void TestTextureEditorGl::thePainterTilesCropsAndTurns() {
    auto window = std::make_unique<MainWindow>();
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(MainWindow::makeBlankDocument(640, 480), QStringLiteral("painting"), true);
    window->showNormal();
    window->setGeometry(40, 40, 1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    TextureEditorDialog editor(quarters(256), QStringLiteral("Quarters"), true, false, window.get(),
                               window->canvasWidget(), nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    TextureTileView* view = editor.tileView();
    QTest::qWait(300);

    // Tiled with the guide: the edge of the middle tile carries the guide colour, the tiles the
    // texture's quarters.
    QImage shot = grabScreen(&editor);
    save(shot, QStringLiteral("texture_editor_1_tiled.png"));
    QRectF tile = view->imageRect();
    QVERIFY(view->isTiled());
    const QPointF edge(std::round(tile.left()), tile.top() + tile.height() * 0.25);
    QVERIFY2(near(shown(shot, view, edge), kGuide, 2), qPrintable(describe(shown(shot, view, edge))));
    const QPointF insideTopLeft(tile.left() + tile.width() * 0.25, tile.top() + tile.height() * 0.25);
    QVERIFY2(near(shown(shot, view, insideTopLeft), kTopLeft),
             qPrintable(describe(shown(shot, view, insideTopLeft))));
    // The tile to the right repeats the texture.
    const QPointF nextTile = insideTopLeft + QPointF(tile.width(), 0);
    QVERIFY(near(shown(shot, view, nextTile), kTopLeft));

    // Untiled, with a crop dragged over the middle of the texture.
    editor.findChild<QCheckBox*>(QStringLiteral("tileCheck"))->click();
    QVERIFY(!view->isTiled());
    QTest::qWait(100);
    const QPointF from = onView(view, QPointF(64, 64));
    const QPointF to = onView(view, QPointF(191, 191));
    test::sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        test::sendMouse(view, QEvent::MouseMove, from + (to - from) * (i / 8.0), Qt::NoButton,
                        Qt::LeftButton);
    test::sendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(view->cropRect(), QRect(QPoint(64, 64), QPoint(191, 191)));
    QTest::qWait(200);
    shot = grabScreen(&editor);
    save(shot, QStringLiteral("texture_editor_2_crop.png"));
    // Outside the rectangle the texture is darkened (black at alpha 130), inside it is not.
    const double keep = 1.0 - 130.0 / 255.0;
    const QColor darkened(int(kTopLeft.red() * keep), int(kTopLeft.green() * keep),
                          int(kTopLeft.blue() * keep));
    const QColor outside = shown(shot, view, onView(view, QPointF(20, 20)));
    QVERIFY2(near(outside, darkened, 8), qPrintable(describe(outside)));
    const QColor inside = shown(shot, view, onView(view, QPointF(100, 100)));
    QVERIFY2(near(inside, kTopLeft), qPrintable(describe(inside)));

    // Crop, then a quarter turn clockwise: the left-hand quarters come to the top.
    editor.findChild<QAbstractButton*>(QStringLiteral("cropButton"))->click();
    QCOMPARE(editor.baseImage().size(), QSize(128, 128));
    editor.findChild<QAbstractButton*>(QStringLiteral("rotateCwButton"))->click();
    QTest::qWait(200);
    shot = grabScreen(&editor);
    save(shot, QStringLiteral("texture_editor_3_cropped_turned.png"));
    const struct {
        QPointF pixel;
        QColor colour;
    } expected[] = {
        {{32, 32}, kBottomLeft}, {{96, 32}, kTopLeft}, {{96, 96}, kTopRight}, {{32, 96}, kBottomRight}};
    for (const auto& e : expected) {
        const QColor c = shown(shot, view, onView(view, e.pixel));
        QVERIFY2(near(c, e.colour), qPrintable(QStringLiteral("at (%1, %2): %3 for %4")
                                                   .arg(e.pixel.x())
                                                   .arg(e.pixel.y())
                                                   .arg(describe(c), describe(e.colour))));
    }
    editor.reject();
}

QTEST_MAIN(TestTextureEditorGl)
#include "test_texture_editor_gl.moc"
