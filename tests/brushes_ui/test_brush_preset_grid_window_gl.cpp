// The preset grid in the real main window under Xvfb: the "Brushes" dock shows the built-in
// presets as tiles, a click on a tile makes the next stroke paint with that preset, the Stroke
// view fills its thumbnails in and the search narrows the grid. Screenshots of the screen go to
// the test's artefact folder.
#include "settings/app_settings.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/mainwindow/main_window.h"

#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Window id 0 grabs the whole screen and not just the window, so the picture shows what the X
// server really displays and can be addressed by screen position.
QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// Pixels of a widget's area on the screenshot that differ from the area's first pixel.
int drawnPixels(const QImage& shot, const QWidget* widget) {
    // Global coordinates are used directly as image coordinates, which fits a screen that starts
    // at 0,0 with one image pixel to each logical pixel.
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // The corner pixel stands for the background, so an area of one flat colour gives 0.
    const QRgb first = shot.pixel(area.topLeft());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += shot.pixel(x, y) != first;
    return n;
}

// Pixels of the stroke band around row y that are covered almost fully, and in part.
std::pair<int, int> coverage(const Document& doc, int y) {
    // The band is 41 rows by 200 columns. Strokes run from x 30 to 290, so their ends stay outside
    // it, and the bands for y 50 (rows 30 to 70) and y 140 (rows 120 to 160) do not touch.
    const TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
    int full = 0;
    int partial = 0;
    for (int row = y - 20; row <= y + 20; ++row)
        for (int x = 60; x < 260; ++x) {
            const float a = pixels.pixelAt(x, row).a;
            full += a > 0.95f;
            // Pixels with an alpha up to 0.05 are counted in neither sum, so faint traces do not
            // pass for a soft edge.
            partial += a > 0.05f && a <= 0.95f;
        }
    return {full, partial};
}

// The match is exact, including case, and nullptr means that no tile has the name.
BrushPresetWidget* tileNamed(const BrushPanel* panel, const QString& name) {
    for (BrushPresetWidget* tile : panel->tiles())
        if (tile->name == name)
            return tile;
    return nullptr;
}

} // namespace

class TestBrushPresetGridWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void pickPaintBrowseAndSearch();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushPresetGridWindowGl::initTestCase() {
    // A skip in initTestCase() skips the test slots as well, so on other platforms no window is
    // ever opened.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    home_ = std::make_unique<test::ScopedHome>();
    // The theme is set before any window exists, so the main window is built with it.
    applyTheme(AppSettings::instance().uiTheme());
}

void TestBrushPresetGridWindowGl::init() {
    // Runs after initTestCase(), so the scoped settings store is already in place when the
    // application's settings are emptied.
    QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
}

void TestBrushPresetGridWindowGl::pickPaintBrowseAndSearch() {
    auto window = std::make_unique<MainWindow>();
    // The strokes leave the document changed. Answering the prompt in code keeps a dialog from
    // waiting for a user who is not there.
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(MainWindow::makeBlankDocument(320, 200), QStringLiteral("one"), true);
    window->showNormal();
    window->setGeometry(QRect(40, 40, 1400, 960));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Being exposed is not enough: the docks count as ready only once the window has recorded its
    // standard dock state.
    QTRY_VERIFY(!window->standardDockState().isEmpty());
    QTest::qWait(200);

    BrushPanel* panel = window->dockPanels().brushPanel;
    QVERIFY(panel);
    panel->viewModeCombo()->setCurrentIndex(0);
    QTRY_VERIFY(panel->presetBrowser()->isVisible());
    QVERIFY(panel->tiles().size() >= 4);
    BrushPresetWidget* soft = tileNamed(panel, QStringLiteral("Round Soft"));
    BrushPresetWidget* hard = tileNamed(panel, QStringLiteral("Round Hard"));
    QVERIFY(soft && hard);
    QTRY_VERIFY(soft->isVisible());
    QTest::qWait(100);
    const QImage grid = grabScreen(window.get());
    save(grid, QStringLiteral("preset_grid_thumbnails.png"));
    QVERIFY(drawnPixels(grid, soft) > 50);

    const std::shared_ptr<Document>& doc = window->currentDocument();
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(doc && canvas);
    // Takes a document row and converts both end points to view coordinates, so the stroke lands
    // on the row that coverage() reads whatever the zoom or scroll position. Pending events are
    // handled before it returns.
    const auto stroke = [&](int y) {
        test::mouseStroke(canvas, canvas->canvasToView(QPointF(30, y)), canvas->canvasToView(QPointF(290, y)),
                          40);
        QApplication::processEvents();
    };
    panel->tipControls().size->setValue(24);

    QTest::mouseClick(soft, Qt::LeftButton, {}, soft->rect().center());
    // The stroke has to wait until the click has taken effect, or it could be painted with the
    // preset picked before.
    QTRY_COMPARE(panel->currentUuid(), QString::fromStdString(soft->uuid));
    stroke(50);
    QTest::mouseClick(hard, Qt::LeftButton, {}, hard->rect().center());
    QTRY_COMPARE(panel->currentUuid(), QString::fromStdString(hard->uuid));
    stroke(140);
    QTest::qWait(200);
    save(grabScreen(window.get()), QStringLiteral("preset_strokes.png"));
    const auto [softFull, softPartial] = coverage(*doc, 50);
    const auto [hardFull, hardPartial] = coverage(*doc, 140);
    // Checked first, so that a stroke that is missing altogether is reported as such and not as a
    // wrong edge.
    QVERIFY2(softFull + softPartial > 200 && hardFull + hardPartial > 200, "a stroke did not paint");
    // Hardness shows in how the coverage is spread: the hard preset has more nearly opaque pixels,
    // the soft one more partly covered ones.
    QVERIFY2(hardFull > softFull, "the hard preset did not paint a harder stroke");
    QVERIFY2(softPartial > hardPartial, "the soft preset did not paint a softer edge");

    // The Stroke view: every tile gets its thumbnail through the preview queue.
    panel->viewModeCombo()->setCurrentIndex(1);
    // The check for an empty list must come first, since front() on an empty vector is undefined.
    QTRY_VERIFY(!panel->tiles().empty() && panel->tiles().front()->isVisible());
    // The list is read again on each poll. Ten seconds, twice the usual limit, leave time for the
    // queue to work through every preset.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(panel->tiles().begin(), panel->tiles().end(),
                                         [](const BrushPresetWidget* t) { return !t->preview.isNull(); }),
                             10000);
    QTest::qWait(100);
    const QImage strokes = grabScreen(window.get());
    save(strokes, QStringLiteral("preset_grid_stroke_view.png"));
    QVERIFY(drawnPixels(strokes, panel->tiles().front()) > 100);

    // The search narrows the grid to the matching presets.
    QTest::keyClicks(panel->searchEdit(), QStringLiteral("round"));
    QTRY_COMPARE(panel->searchFilter(), QStringLiteral("round"));
    // The loop below would pass on an empty grid, so at least one match is required first.
    QTRY_VERIFY(!panel->tiles().empty());
    for (const BrushPresetWidget* tile : panel->tiles())
        QVERIFY(tile->name.contains(QStringLiteral("round"), Qt::CaseInsensitive));
    QVERIFY(!tileNamed(panel, QStringLiteral("Square")));
    QTest::qWait(150);
    save(grabScreen(window.get()), QStringLiteral("preset_grid_search.png"));
}

QTEST_MAIN(TestBrushPresetGridWindowGl)
#include "test_brush_preset_grid_window_gl.moc"
