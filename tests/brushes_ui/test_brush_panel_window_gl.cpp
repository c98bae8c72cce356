// The brush panel in the real main window under Xvfb: its preset browser in "Brushes" and its
// settings editor in "Brush Settings" below it, the Blend combo chosen with the mouse, and both
// docks back where the painter left them in the next window. Screenshots of the screen go to
// the test's artefact folder.
#include "app/settings/app_settings.h"
#include "app/theme.h"
#include "brush/stamp_texture.h"
#include "brush/texture_library.h"
#include "canvas/canvas_widget.h"
#include "core/blend_mode.h"
#include "document/document.h"
#include "document/layer.h"
#include "document/layer_stack.h"
#include "document/tiled_canvas.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/library_picker_button.h"
#include "ui/library/library_picker_popup.h"
#include "ui/library/library_swatch_tile.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/textures_panel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// The mean grey level of a widget's area on a screenshot of the whole screen.
double brightness(const QImage& shot, const QWidget* widget) {
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    double sum = 0;
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            sum += qGray(shot.pixel(x, y));
            ++n;
        }
    return n ? sum / n : -1.0;
}

// Pixels of a widget's area on the screenshot that differ from the area's first pixel: the
// widget drew something there.
int drawnPixels(const QImage& shot, const QWidget* widget) {
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QRgb first = shot.pixel(area.topLeft());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += shot.pixel(x, y) != first;
    return n;
}

} // namespace

class TestBrushPanelWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void theBrushDocksShowThePanel();
    void docksComeBackWhereTheyWereLeft();
    void tuningPagesDrawAndScatterReachesTheStroke();
    void aPickedTextureGrainsTheStroke();

private:
    std::unique_ptr<MainWindow> makeWindow();
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushPanelWindowGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    home_ = std::make_unique<test::ScopedHome>();
    applyTheme(AppSettings::instance().uiTheme());
}

void TestBrushPanelWindowGl::init() {
    QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
}

std::unique_ptr<MainWindow> TestBrushPanelWindowGl::makeWindow() {
    auto window = std::make_unique<MainWindow>();
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(MainWindow::makeBlankDocument(320, 200), QStringLiteral("one"), true);
    window->showNormal();
    window->setGeometry(QRect(40, 40, 1400, 960));
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
    [&] { QTRY_VERIFY(!window->standardDockState().isEmpty()); }();
    // The docks settle into the left column's widths in the passes after the start-up chain.
    QTest::qWait(200);
    return window;
}

void TestBrushPanelWindowGl::theBrushDocksShowThePanel() {
    std::unique_ptr<MainWindow> window = makeWindow();
    const MainWindow::DockPanels& p = window->dockPanels();
    BrushPanel* panel = p.brushPanel;
    QVERIFY(panel);
    QCOMPARE(panel->parentWidget(), window.get());
    QVERIFY(panel->isHidden());
    QCOMPARE(p.brushesStack->widget(0), panel->presetBrowser());
    QCOMPARE(p.brushSettingsStack->widget(0), panel->settingsEditor());
    QCOMPARE(p.brushesStack->indexOf(p.lassoPresetPanel), 1);
    QCOMPARE(p.brushSettingsStack->indexOf(p.lassoSettingsPanel), 1);
    QCOMPARE(window->dockWidgetArea(p.brushesDock), Qt::LeftDockWidgetArea);
    QCOMPARE(window->dockWidgetArea(p.brushSettingsDock), Qt::LeftDockWidgetArea);
    QCOMPARE(p.brushesDock->minimumWidth(), 243);
    QCOMPARE(p.brushSettingsDock->minimumWidth(), 200);
    QTRY_VERIFY(panel->presetBrowser()->isVisible());
    QVERIFY(panel->settingsEditor()->isVisible());
    // "Brush Settings" lies below "Brushes" in the one column.
    const QPoint brushesAt = p.brushesDock->mapTo(window.get(), QPoint(0, 0));
    const QPoint settingsAt = p.brushSettingsDock->mapTo(window.get(), QPoint(0, 0));
    QVERIFY2(settingsAt.y() >= brushesAt.y() + p.brushesDock->height(),
             "Brush Settings is not below Brushes");
    QVERIFY(qAbs(settingsAt.x() - brushesAt.x()) < 4);

    const QImage shot = grabScreen(window.get());
    save(shot, QStringLiteral("brush_docks.png"));
    // The browser is black where no preset is drawn yet; its header and footer draw.
    QVERIFY2(brightness(shot, panel->presetScroll()->viewport()) < 10, "the preset area is not black");
    for (QWidget* w :
         {static_cast<QWidget*>(panel->viewModeCombo()), static_cast<QWidget*>(panel->searchEdit()),
          static_cast<QWidget*>(panel->importButton()), static_cast<QWidget*>(panel->saveAsButton())}) {
        QVERIFY(w->isVisible());
        QVERIFY2(drawnPixels(shot, w) > 20, qPrintable(w->metaObject()->className()));
    }
    QCOMPARE(panel->tabBar()->tabText(panel->tabBar()->currentIndex()), QStringLiteral("Tip"));
    QVERIFY(panel->tabBar()->isVisible());

    // The painter opens the Blend combo and clicks One Coat.
    const BrushPanel::TipControls& t = panel->tipControls();
    auto* page = qobject_cast<QScrollArea*>(panel->pageStack()->currentWidget());
    QVERIFY(page);
    page->ensureWidgetVisible(t.blend);
    QTest::qWait(50);
    QVERIFY(t.coatStrengthRow->isHidden());
    QTest::mouseClick(t.blend, Qt::LeftButton, {}, t.blend->rect().center());
    QAbstractItemView* list = t.blend->view();
    QTRY_VERIFY(list->isVisible());
    // The popup ignores a release that comes within a double-click time of its opening.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    const int row = t.blend->findData(int(BlendMode::OneCoat));
    QVERIFY(row >= 0);
    const QRect item = list->visualRect(t.blend->model()->index(row, 0));
    QVERIFY(list->viewport()->rect().contains(item.center()));
    save(grabScreen(window.get()), QStringLiteral("blend_popup.png"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(BrushPanel::currentBlendModeOf(t.blend), int(BlendMode::OneCoat));
    QTRY_VERIFY(t.coatStrengthRow->isVisible());
    QVERIFY(t.oneCoatHint->isVisible());
    page->ensureWidgetVisible(t.coatStrengthRow);
    QTest::qWait(100);
    const QImage oneCoat = grabScreen(window.get());
    save(oneCoat, QStringLiteral("one_coat.png"));
    QVERIFY(drawnPixels(oneCoat, t.coatStrength) > 20);
    QVERIFY(panel->unsavedEdits());
}

// The painter moves "Brush Settings" to the right and closes the window; the next window on
// the same store shows it there, with the panel's pages still in both stacks.
void TestBrushPanelWindowGl::docksComeBackWhereTheyWereLeft() {
    {
        std::unique_ptr<MainWindow> first = makeWindow();
        const MainWindow::DockPanels& p = first->dockPanels();
        first->addDockWidget(Qt::RightDockWidgetArea, p.brushSettingsDock);
        QTRY_COMPARE(first->dockWidgetArea(p.brushSettingsDock), Qt::RightDockWidgetArea);
        QTest::qWait(100);
        QVERIFY(first->close());
    }
    std::unique_ptr<MainWindow> second = makeWindow();
    const MainWindow::DockPanels& p = second->dockPanels();
    QTRY_COMPARE(second->dockWidgetArea(p.brushSettingsDock), Qt::RightDockWidgetArea);
    QCOMPARE(second->dockWidgetArea(p.brushesDock), Qt::LeftDockWidgetArea);
    QVERIFY(p.brushesDock->isVisible());
    QVERIFY(p.brushSettingsDock->isVisible());
    QCOMPARE(p.brushesStack->widget(0), p.brushPanel->presetBrowser());
    QCOMPARE(p.brushSettingsStack->widget(0), p.brushPanel->settingsEditor());
    QVERIFY(p.brushPanel->settingsEditor()->isVisible());
    const QPoint settingsAt = p.brushSettingsDock->mapTo(second.get(), QPoint(0, 0));
    QVERIFY(settingsAt.x() > second->width() / 2);
    save(grabScreen(second.get()), QStringLiteral("docks_reopened.png"));
}

// Painted pixels of the active layer more than `reach` rows away from row `y`, between rows
// y - band and y + band.
int pixelsOffTheLine(const Document& doc, int y, int reach, int band) {
    const TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
    int n = 0;
    for (int row = std::max(0, y - band); row < std::min(doc.height(), y + band); ++row)
        for (int x = 0; x < doc.width(); ++x)
            n += std::abs(row - y) > reach && pixels.pixelAt(x, row).a > 0.05f;
    return n;
}

int paintedPixels(const Document& doc, int y, int band) {
    return pixelsOffTheLine(doc, y, -1, band);
}

// The painter looks through the tuning pages, then paints a line plainly and one with Size
// Jit and Scatter: only the second throws dabs off its line.
void TestBrushPanelWindowGl::tuningPagesDrawAndScatterReachesTheStroke() {
    std::unique_ptr<MainWindow> window = makeWindow();
    BrushPanel* panel = window->dockPanels().brushPanel;
    const std::pair<int, const char*> pages[] = {
        {1, "tab_colour.png"}, {2, "tab_dynamics.png"}, {5, "tab_blend.png"}};
    const QWidget* probes[] = {panel->colourControls().hue.spin, panel->dynamicsControls().rotationMode,
                               panel->blendControls().method};
    for (int i = 0; i < 3; ++i) {
        panel->tabBar()->setCurrentIndex(pages[i].first);
        QTRY_VERIFY(probes[i]->isVisible());
        QTest::qWait(100);
        const QImage shot = grabScreen(window.get());
        save(shot, QString::fromLatin1(pages[i].second));
        QVERIFY2(drawnPixels(shot, probes[i]) > 20, pages[i].second);
    }

    const std::shared_ptr<Document>& doc = window->currentDocument();
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(doc && canvas);
    panel->tipControls().size->setValue(6);
    panel->tipControls().hardness->setValue(1.0);
    const auto stroke = [&](int y) {
        test::mouseStroke(canvas, canvas->canvasToView(QPointF(30, y)), canvas->canvasToView(QPointF(290, y)),
                          40);
        QApplication::processEvents();
    };
    stroke(50);
    panel->tabBar()->setCurrentIndex(2);
    panel->dynamicsControls().scatter->setValue(400); // four diameters
    panel->tabBar()->setCurrentIndex(1);
    panel->colourControls().size.spin->setValue(50);
    QCOMPARE(canvas->engine().settings.scatter, 4.0f);
    QCOMPARE(canvas->engine().settings.sizeJitter, 0.5f);
    stroke(150);
    QTest::qWait(200);
    save(grabScreen(window.get()), QStringLiteral("scatter_strokes.png"));

    QVERIFY(paintedPixels(*doc, 50, 40) > 200);
    QVERIFY(paintedPixels(*doc, 150, 40) > 50);
    QCOMPARE(pixelsOffTheLine(*doc, 50, 6, 40), 0);
    QVERIFY2(pixelsOffTheLine(*doc, 150, 6, 40) > 30, "the scattered stroke stayed on its line");
}

// Pixels of the stroke's core (rows y - 6 .. y + 6 between x 60 and 260) that are not fully
// covered: a hard tip leaves none, a grain carves some.
int thinCorePixels(const Document& doc, int y) {
    const TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
    int n = 0;
    for (int row = y - 6; row <= y + 6; ++row)
        for (int x = 60; x < 260; ++x)
            n += pixels.pixelAt(x, row).a < 0.9f;
    return n;
}

// Clicks the tab with that title.
void openTab(BrushPanel* panel, const QString& title) {
    QTabBar* tabs = panel->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == title)
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    QTRY_COMPARE(tabs->tabText(tabs->currentIndex()), title);
}

// Opens the picker from its button and clicks the tile of that key.
void pickFromPopup(BrushPanel* panel, LibraryPickerButton* button, const QString& key, const QString& shot) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    LibraryPickerPopup* popup = panel->libraryPicker();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    LibrarySwatchTile* tile = nullptr;
    QTRY_VERIFY([&] {
        for (LibrarySwatchTile* t : popup->browser()->tiles())
            if (t->key() == key && t->isVisible())
                tile = t;
        return tile != nullptr;
    }());
    QTest::qWait(100);
    save(grabScreen(popup), shot);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    QTRY_VERIFY(!popup->isVisible());
    QTRY_COMPARE(button->key(), key);
}

// The painter opens the Texture tab, picks a paper grain from the picker and paints: the
// stroke's core is carved by the grain, and the same stroke with the texture off is solid. Then
// a sampled second tip is chosen on the Dual Brush tab.
void TestBrushPanelWindowGl::aPickedTextureGrainsTheStroke() {
    std::unique_ptr<MainWindow> window = makeWindow();
    const MainWindow::DockPanels& p = window->dockPanels();
    BrushPanel* panel = p.brushPanel;
    TextureLibrary& textures = p.texturesPanel->library();
    const int index =
        textures.addTexture("Paper", makeTextureAsset(test::stripes(Qt::black, Qt::white), false), "paper");
    QVERIFY(index >= 0);
    p.texturesPanel->rebuild();
    emit p.texturesPanel->libraryChanged();

    openTab(panel, QStringLiteral("Texture"));
    const BrushPanel::TextureControls& x = panel->textureControls();
    QVERIFY(!x.picker->isEnabled());
    QTest::mouseClick(x.on, Qt::LeftButton, {}, QPoint(6, x.on->height() / 2));
    QTRY_VERIFY(x.picker->isEnabled());
    pickFromPopup(panel, x.picker, QStringLiteral("paper"), QStringLiteral("texture_picker.png"));
    QCOMPARE(panel->libraryPicker()->items().size(), textures.entries.size());
    x.modulateAlpha->setChecked(true);
    QTest::qWait(100);
    save(grabScreen(window.get()), QStringLiteral("texture_page.png"));

    const std::shared_ptr<Document>& doc = window->currentDocument();
    CanvasWidget* canvas = window->canvasWidget();
    panel->tipControls().size->setValue(24);
    panel->tipControls().hardness->setValue(1.0);
    QVERIFY(canvas->engine().settings.texture.enabled);
    const auto stroke = [&](int y) {
        test::mouseStroke(canvas, canvas->canvasToView(QPointF(40, y)), canvas->canvasToView(QPointF(280, y)),
                          40);
        QApplication::processEvents();
    };
    stroke(60);
    x.on->setChecked(false);
    QVERIFY(!canvas->engine().settings.texture.enabled);
    stroke(140);
    QTest::qWait(200);
    save(grabScreen(window.get()), QStringLiteral("texture_strokes.png"));
    QCOMPARE(thinCorePixels(*doc, 140), 0);
    QVERIFY2(thinCorePixels(*doc, 60) > 400, "the textured stroke shows no grain");

    const QString shape = QString::fromStdString((panel->library().folder / "grain_tip.png").string());
    test::writeTipShape(shape);
    panel->refreshStamps();
    openTab(panel, QStringLiteral("Dual Brush"));
    const BrushPanel::DualControls& d = panel->dualControls();
    d.on->setChecked(true);
    d.tipType->setCurrentIndex(1);
    QTRY_VERIFY(d.picker->isEnabled());
    pickFromPopup(panel, d.picker, QStringLiteral("grain_tip.png"), QStringLiteral("dual_picker.png"));
    QTest::qWait(100);
    const QImage dualShot = grabScreen(window.get());
    save(dualShot, QStringLiteral("dual_page.png"));
    QVERIFY(drawnPixels(dualShot, d.picker) > 20);
    QVERIFY(canvas->engine().settings.dual.enabled);
    QCOMPARE(canvas->engine().settings.dual.tipType, DualTipType::Sampled);
    QVERIFY(canvas->engine().settings.dual.stamp && canvas->engine().settings.dual.stamp->hasLevels());
}

QTEST_MAIN(TestBrushPanelWindowGl)
#include "test_brush_panel_window_gl.moc"
