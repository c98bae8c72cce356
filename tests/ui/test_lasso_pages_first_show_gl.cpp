// The lasso paint pages of the brush docks in the real main window under Xvfb, as a painter
// first meets them: unmade while the brush is the tool, made when lasso paint is picked in the
// tool strip, showing the bar's values there; a value changed in the dock reaches the bar and the
// shape painted next; and the two docks look exactly as they do when the pages are made with the
// window. Screenshots go to the artefact folder.
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "lasso_window_fixture.h"
#include "library/lasso_library.h"
#include "library/lasso_set_file.h"
#include "settings/app_settings.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/lasso_controls_record.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/panels/tool_panel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;
using C = LassoControl;

class TestLassoPagesFirstShowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pickedInTheToolStrip();
    void looksAsIfMadeWithTheWindow();

private:
    test::LassoWindowHome home_;
};

void TestLassoPagesFirstShowGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the window is read back from the X server");
    home_.enter();
}

void TestLassoPagesFirstShowGl::cleanupTestCase() {
    home_.leave();
}

void TestLassoPagesFirstShowGl::pickedInTheToolStrip() {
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
    const auto shot = [window](const char* name) {
        QTest::qWait(200);
        window->screen()
            ->grabWindow(window->winId())
            .toImage()
            .save(test::artifactDir() + QLatin1Char('/') + QLatin1String(name));
    };

    const auto& p = window->dockPanels();
    ToolOptionsPanel* bar = window->toolOptionsPanel();
    LassoSettingsPanel* settings = p.lassoSettingsPanel;
    LassoPresetPanel* presets = p.lassoPresetPanel;
    QVERIFY(!settings->isBuilt());
    QVERIFY(!presets->isBuilt());
    shot("lasso_first_show_0_brush.png");

    // The bar's record as the dock's rows would show it, from a page made at once.
    LassoSettingsPanel reference;
    reference.setSettings(bar->lassoPaintSettings());

    QAbstractButton* lassoPaint = p.toolPanel->toolGroup()->button(int(ToolType::LassoPaint));
    QVERIFY(lassoPaint);
    QTest::mouseClick(lassoPaint, Qt::LeftButton);
    QTRY_VERIFY(settings->isVisible() && presets->isVisible());
    QVERIFY(settings->isBuilt());
    QVERIFY(presets->isBuilt());
    QCOMPARE(settings->currentSettings(), reference.currentSettings());
    for (const LassoControlRow& row : lassoControlRows())
        if (QWidget* mine = reference.control(row.id); mine && row.kind != LassoControlKind::Texture)
            QCOMPARE(lassoControlValue(settings->control(row.id), row.id), lassoControlValue(mine, row.id));
    shot("lasso_first_show_1_lasso_paint.png");

    // A flat colour fill at half opacity, set in the dock, paints half-covered pixels.
    auto* fill = qobject_cast<QComboBox*>(settings->control(C::Fill));
    fill->setCurrentIndex(fill->findData(0));
    auto* opacity = qobject_cast<QSlider*>(settings->control(C::Opacity));
    opacity->setValue(50);
    QCOMPARE(bar->lassoPaintSettings().opacity, 0.5f);
    QCOMPARE(bar->lassoPaintSettings().fill, uint8_t(0));

    std::vector<QPointF> outline;
    for (int i = 0; i < 48; ++i) {
        const double a = 2.0 * M_PI * i / 48;
        outline.emplace_back(180 + 70 * std::cos(a), 110 + 50 * std::sin(a));
    }
    test::sendMouse(canvas, QEvent::MouseButtonPress, canvas->canvasToView(outline.front()), Qt::LeftButton,
                    Qt::LeftButton);
    for (const QPointF& point : outline)
        test::sendMouse(canvas, QEvent::MouseMove, canvas->canvasToView(point), Qt::NoButton, Qt::LeftButton);
    test::sendMouse(canvas, QEvent::MouseButtonRelease, canvas->canvasToView(outline.back()), Qt::LeftButton,
                    Qt::NoButton);
    QTRY_VERIFY(!canvas->isLassoPaintCommitPending());
    const TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    QVERIFY2(std::abs(pixels.pixelAt(180, 110).a - 0.5f) < 0.02f,
             qPrintable(QString::number(pixels.pixelAt(180, 110).a)));
    QCOMPARE(pixels.pixelAt(20, 20).a, 0.0f);
    shot("lasso_first_show_2_painted.png");
    widget.reset();
}

// Two windows, each in a home and a settings store of its own with the same dozen lasso presets
// (enough tiles to scroll): one has its pages made at once, the other on the pick; after the pick
// both docks are the same to the pixel.
void TestLassoPagesFirstShowGl::looksAsIfMadeWithTheWindow() {
    QList<QImage> shots[2];
    for (const bool atOnce : {true, false}) {
        QTemporaryDir home;
        const QByteArray outerHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        {
            test::ScopedSettingsStore store;
            LassoLibrary seeded(lassoPresetFolder());
            QVERIFY(QDir().mkpath(seeded.folder));
            for (int i = 0; i < 12; ++i) {
                LassoPaintPreset preset;
                preset.name = "Preset " + std::to_string(i);
                preset.uuid = "u-" + std::to_string(i);
                preset.settings.opacity = 0.3f + 0.05f * float(i);
                QVERIFY(writeLassoSetFile(seeded.presetFilePath(preset.uuid), preset));
                seeded.presets.push_back(preset);
            }
            QVERIFY(seeded.saveOrder());
            std::unique_ptr<QWidget> widget = createMainWindow();
            auto* window = qobject_cast<MainWindow*>(widget.get());
            QVERIFY(window);
            const auto& p = window->dockPanels();
            if (atOnce) {
                p.lassoSettingsPanel->ensureBuilt();
                p.lassoPresetPanel->ensureBuilt();
            }
            window->resize(1400, 900);
            window->addDocument(
                std::make_shared<Document>(360, 220, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle),
                QStringLiteral("lasso"), true);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QTRY_VERIFY(window->canvasWidget()->isGlInitialised());
            QTest::mouseClick(p.toolPanel->toolGroup()->button(int(ToolType::LassoPaint)), Qt::LeftButton);
            QTRY_VERIFY(p.lassoSettingsPanel->isVisible() && p.lassoPresetPanel->isVisible());
            QCOMPARE(int(p.lassoPresetPanel->tiles().size()), 12);
            QTest::qWait(200);
            shots[atOnce ? 0 : 1] = {p.brushesDock->grab().toImage(), p.brushSettingsDock->grab().toImage()};
        }
        qputenv("HOME", outerHome);
    }
    for (int i = 0; i < 2; ++i) {
        const QImage& atOnce = shots[0][i];
        const QImage& onPick = shots[1][i];
        if (i == 0)
            onPick.save(test::artifactDir() + QStringLiteral("/lasso_first_show_presets_dock.png"));
        if (atOnce != onPick) {
            atOnce.save(test::artifactDir() + QStringLiteral("/lasso_dock_%1_made_at_once.png").arg(i));
            onPick.save(test::artifactDir() + QStringLiteral("/lasso_dock_%1_made_on_pick.png").arg(i));
        }
        QCOMPARE(onPick.size(), atOnce.size());
        QVERIFY2(onPick == atOnce, i == 0 ? "the Brushes dock" : "the Brush Settings dock");
    }
}

QTEST_MAIN(TestLassoPagesFirstShowGl)
#include "test_lasso_pages_first_show_gl.moc"
