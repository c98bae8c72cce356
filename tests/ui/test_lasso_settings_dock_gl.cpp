// The lasso settings dock in the real main window under Xvfb, with a texture library in a
// temporary home: the dock shows for the lasso paint tool, its edits reach the option bar and
// come back (the band spacing each fan source remembers), a texture picked in the dock is the
// bar's, and the canvas paints the chosen texture: a texture fill, a slice fan and a mask that
// clears, each over a part of the painting of its own. Screenshots go to the artefact folder.
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "lasso_window_fixture.h"
#include "settings/app_settings.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/textures_panel.h"
#include "ui/panels/tool_options_panel.h"

#include <QComboBox>
#include <QDockWidget>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;
using C = LassoControl;

namespace {

// Squares of two colours; with columns, stripes of them, so that every row holds both.
QImage pattern(QColor a, QColor b, int square, bool columns) {
    QImage image(square * 2, square * 2, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, ((x / square + (columns ? 0 : y / square)) % 2) ? b : a);
    return image;
}

std::vector<QPointF> ellipse(double cx, double cy, double rx, double ry, int n = 48) {
    std::vector<QPointF> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        out.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return out;
}

// Which of red and blue rule the layer's opaque pixels in a square around a point.
struct Tally {
    int red = 0, blue = 0, opaque = 0, clear = 0;
};
Tally tally(const TiledCanvas& pixels, int cx, int cy, int half) {
    Tally t;
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            const Colour c = pixels.pixelAt(x, y);
            if (c.a > 0.99f)
                ++t.opaque;
            if (c.a < 0.01f)
                ++t.clear;
            if (c.a > 0.5f && c.r > c.b + 0.3f)
                ++t.red;
            if (c.a > 0.5f && c.b > c.r + 0.3f)
                ++t.blue;
        }
    return t;
}

} // namespace

class TestLassoSettingsDockGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theDockInTheWindow();

private:
    test::LassoWindowHome home_;
};

void TestLassoSettingsDockGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the window is read back from the X server");
    home_.enter();
}

void TestLassoSettingsDockGl::cleanupTestCase() {
    home_.leave();
}

void TestLassoSettingsDockGl::theDockInTheWindow() {
    test::LassoWindow opened = test::openLassoWindow();
    QVERIFY(opened.window);
    std::unique_ptr<QWidget>& widget = opened.widget;
    MainWindow* window = opened.window;
    const std::shared_ptr<Document>& doc = opened.doc;
    CanvasWidget* canvas = opened.canvas;
    if (!opened.gl45)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    test::viewAtActualSize(canvas);
    ToolOptionsPanel* bar = window->toolOptionsPanel();
    LassoSettingsPanel* panel = window->dockPanels().lassoSettingsPanel;
    QVERIFY(bar && panel);

    // Two textures imported through the textures dock, as a painter would.
    const QString checksPath = home_.home.filePath(QStringLiteral("stripes.png"));
    const QString maskPath = home_.home.filePath(QStringLiteral("mask.png"));
    QVERIFY(pattern(Qt::red, Qt::blue, 4, true).save(checksPath));
    QVERIFY(pattern(Qt::white, Qt::black, 4, false).save(maskPath));
    TexturesPanel* textures = window->dockPanels().texturesPanel;
    textures->setFilesPrompt([&](QWidget*, const QString&, const QString&) {
        return QStringList{checksPath, maskPath};
    });
    textures->importTextures();
    const TextureLibrary& library = textures->library();
    QCOMPARE(int(library.entries.size()), 2);
    const QString checksId = QString::fromStdString(library.entries[0].id);
    const QString maskId = QString::fromStdString(library.entries[1].id);
    auto* barTexture = qobject_cast<QComboBox*>(bar->lassoControl(C::Texture));
    auto* dockTexture = qobject_cast<QComboBox*>(panel->control(C::Texture));
    QCOMPARE(barTexture->count(), 3);
    QCOMPARE(dockTexture->count(), 3);
    QCOMPARE(panel->fanTextureCombo()->count(), 3);

    // The lasso paint tool puts the dock's three tabs into the Brush Settings dock.
    window->onToolChanged(ToolType::LassoPaint);
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("BrushSettingsDock"));
    QVERIFY(dock);
    auto* stack = qobject_cast<QStackedWidget*>(dock->widget());
    QVERIFY(stack);
    QCOMPARE(stack->currentWidget(), panel);
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(panel->tabBar()->count(), 3);

    const auto choose = [](QWidget* control, int data) {
        auto* combo = qobject_cast<QComboBox*>(control);
        combo->setCurrentIndex(combo->findData(data));
    };
    const auto barData = [bar](C id) {
        return qobject_cast<QComboBox*>(bar->lassoControl(id))->currentData();
    };

    // The fan's band: each source shows the spacing the bar remembers for it, fresh 6, 120, 200.
    choose(panel->control(C::Fill), 2);
    QCOMPARE(barData(C::Fill).toInt(), 2);
    auto* band = qobject_cast<QSpinBox*>(panel->control(C::Band));
    QCOMPARE(band->value(), 6);
    for (const auto& [source, spacing] : {std::pair{1, 120}, std::pair{2, 200}, std::pair{0, 6}}) {
        choose(panel->control(C::FanSource), source);
        QCOMPARE(barData(C::FanSource).toInt(), source);
        QCOMPARE(band->value(), spacing);
        QCOMPARE(qobject_cast<QSpinBox*>(bar->lassoControl(C::Band))->value(), spacing);
    }

    // A texture fill picked in the dock is the bar's, and both dock combos show it.
    choose(panel->control(C::Fill), 1);
    choose(panel->control(C::Blend), 0); // Normal: the texture's own colours
    dockTexture->setCurrentIndex(dockTexture->findData(checksId));
    QCOMPARE(barTexture->currentData().toString(), checksId);
    QCOMPARE(panel->fanTextureCombo()->currentData().toString(), checksId);
    panel->tabBar()->setCurrentIndex(1);
    QTest::qWait(200);
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    shot.save(test::artifactDir() + QStringLiteral("/lasso_settings_dock_paint_tab.png"));

    const auto drawShape = [&](double cx, double cy) {
        const std::vector<QPointF> outline = ellipse(cx, cy, 40, 30);
        test::sendMouse(canvas, QEvent::MouseButtonPress, canvas->canvasToView(outline.front()),
                        Qt::LeftButton, Qt::LeftButton);
        for (const QPointF& p : outline)
            test::sendMouse(canvas, QEvent::MouseMove, canvas->canvasToView(p), Qt::NoButton, Qt::LeftButton);
        test::sendMouse(canvas, QEvent::MouseButtonRelease, canvas->canvasToView(outline.back()),
                        Qt::LeftButton, Qt::NoButton);
        QTRY_VERIFY(!canvas->isLassoPaintCommitPending());
    };
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    // The fan's strands are drawn at random: one seed keeps the tallies below the same on every run.
    canvas->seedLassoPaint(2);

    // The texture fill shows the stripes: red and blue, both, all opaque.
    drawShape(60, 50);
    const Tally fillTally = tally(pixels, 60, 50, 10);
    QVERIFY2(fillTally.red > 100 && fillTally.blue > 100,
             qPrintable(QStringLiteral("%1 red, %2 blue").arg(fillTally.red).arg(fillTally.blue)));
    QCOMPARE(fillTally.opaque, 21 * 21);

    // A mask texture in "Mask texture" mode clears where the mask is dark.
    choose(panel->control(C::Clear), 3);
    auto* dockMask = qobject_cast<QComboBox*>(panel->control(C::Mask));
    dockMask->setCurrentIndex(dockMask->findData(maskId));
    QCOMPARE(qobject_cast<QComboBox*>(bar->lassoControl(C::Mask))->currentData().toString(), maskId);
    drawShape(180, 50);
    const Tally maskTally = tally(pixels, 180, 50, 10);
    QVERIFY2(maskTally.clear > 100 && maskTally.opaque > 100,
             qPrintable(QStringLiteral("%1 clear, %2 opaque").arg(maskTally.clear).arg(maskTally.opaque)));

    // A fan with the Slice source smears one row of the stripes round the start: red and blue.
    choose(panel->control(C::Clear), 0);
    choose(panel->control(C::Fill), 2);
    choose(panel->control(C::FanSource), 1);
    QCOMPARE(panel->fanTextureCombo()->currentData().toString(), checksId);
    drawShape(300, 150);
    const Tally fanTally = tally(pixels, 300, 150, 25);

    QVERIFY2(fanTally.red > 20 && fanTally.blue > 20,
             qPrintable(QStringLiteral("%1 red, %2 blue").arg(fanTally.red).arg(fanTally.blue)));

    panel->tabBar()->setCurrentIndex(2);
    QTest::qWait(200);
    window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .save(test::artifactDir() + QStringLiteral("/lasso_settings_dock_fan.png"));
    widget.reset();
}

QTEST_MAIN(TestLassoSettingsDockGl)
#include "test_lasso_settings_dock_gl.moc"
