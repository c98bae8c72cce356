// The brush panel in the real main window under Xvfb: its preset browser in "Brushes" and its
// settings editor in "Brush Settings" below it, the Blend combo chosen with the mouse, and both
// docks back where the painter left them in the next window. Screenshots of the screen go to
// the test's artefact folder.
#include "app/theme.h"
#include "brush/stamp_texture.h"
#include "brush/texture_library.h"
#include "brushes_ui/brush_library_fixture.h"
#include "canvas/canvas_widget.h"
#include "core/blend_mode.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "panels/library_panels_fixture.h"
#include "settings/app_settings.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/brush_panel.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/library_group_section.h"
#include "ui/library/library_picker_button.h"
#include "ui/library/library_picker_popup.h"
#include "ui/library/library_swatch_tile.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/textures_panel.h"
#include "ui/textures/texture_editor_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Window id 0 grabs the whole screen, so popups and other top-level windows are in the picture
// too, and a global coordinate can be used directly as a pixel position in the image. RGB32 gives
// each pixel the same opaque alpha, so two pixels compare by colour alone.
QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// The mean grey level of a widget's area on a screenshot of the whole screen.
double brightness(const QImage& shot, const QWidget* widget) {
    // The shot starts at the screen's origin, so the mapped corner indexes it without an offset.
    // This needs a scale factor of 1 and a widget that lies wholly on the screen, since
    // QImage::pixel has no valid answer outside the image.
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    double sum = 0;
    int n = 0;
    // Every second row and column is sampled, about a quarter of the pixels, which is enough for a
    // mean. QRect's bottom() and right() are the last pixels inside the area, hence <=.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            sum += qGray(shot.pixel(x, y));
            ++n;
        }
    // An empty area gives -1, a value that no real mean can take.
    return n ? sum / n : -1.0;
}

// Pixels of a widget's area on the screenshot that differ from the area's first pixel: the
// widget drew something there.
int drawnPixels(const QImage& shot, const QWidget* widget) {
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    // The top left pixel stands for "nothing drawn". A widget filled with one colour counts 0
    // whatever that colour is; if the corner belongs to a frame, the background inside the frame
    // counts as drawn. The callers therefore use the count only against low thresholds.
    const QRgb first = shot.pixel(area.topLeft());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += shot.pixel(x, y) != first;
    return n;
}

} // namespace

// Each test slot builds its own window through makeWindow() and destroys it on leaving, while the
// settings store and the home last for the whole run. init() empties the settings between tests,
// so no test depends on the one before it.
class TestBrushPanelWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void theBrushDocksShowThePanel();
    void docksComeBackWhereTheyWereLeft();
    void tuningPagesDrawAndScatterReachesTheStroke();
    void aPickedTextureGrainsTheStroke();
    void theTexturesDockFilesAndDefinesTextures();
    void presetsChosenBeforeALateTabOpensShowThere();

private:
    std::unique_ptr<MainWindow> makeWindow();
    // Both guards are made in initTestCase() and kept until the fixture is destroyed. They stay
    // null when the run is skipped.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushPanelWindowGl::initTestCase() {
    // A skip in initTestCase() skips all the test slots as well, so none of them has to ask for
    // the platform again.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    // The store and the home are set up before the theme is read from AppSettings, so that read
    // already happens with both in place.
    store_ = std::make_unique<test::ScopedSettingsStore>();
    home_ = std::make_unique<test::ScopedHome>();
    applyTheme(AppSettings::instance().uiTheme());
}

void TestBrushPanelWindowGl::init() {
    // Runs before each test slot, so a dock layout saved by one test's window does not reach the
    // next test. It does not run between the two windows of docksComeBackWhereTheyWereLeft(),
    // which is why the layout survives there.
    QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
}

std::unique_ptr<MainWindow> TestBrushPanelWindowGl::makeWindow() {
    auto window = std::make_unique<MainWindow>();
    // The question about unsaved changes is answered at once. A modal prompt would otherwise hold
    // up the test when a window with a painted document closes.
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    // The tests' strokes rely on this size: they run from x 30 to 290 at most, and the widest band
    // counted around them, 40 rows either side of y 150, ends at row 190 of 200.
    window->addDocument(MainWindow::makeBlankDocument(320, 200), QStringLiteral("one"), true);
    window->showNormal();
    // Set after showing, so it overrides the size the window took when shown. The screen has to be
    // at least 1440 by 1000 to hold it, because the pixel checks read widgets at their place on
    // the screen.
    window->setGeometry(QRect(40, 40, 1400, 960));
    // QVERIFY leaves its function with a bare return, which does not compile in a function that
    // returns a pointer, so it sits in a lambda. A failure is recorded and leaves only the lambda;
    // the window is still returned.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
    // The standard dock state stays empty until the start-up chain has recorded it, so this polls,
    // with events running, for the end of that chain.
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
    // The panel itself stays a hidden child of the window. Only its two parts are seen, each as
    // page 0 of a dock's stack, with the matching lasso page at index 1.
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
    // Both corners are mapped into the window, so the two positions can be compared although the
    // docks have separate coordinate systems.
    const QPoint settingsAt = p.brushSettingsDock->mapTo(window.get(), QPoint(0, 0));
    QVERIFY2(settingsAt.y() >= brushesAt.y() + p.brushesDock->height(),
             "Brush Settings is not below Brushes");
    // The tolerance allows for small frame differences only. Docks side by side would start at
    // least 200 pixels apart, the smaller of the two minimum widths checked above.
    QVERIFY(qAbs(settingsAt.x() - brushesAt.x()) < 4);

    const QImage shot = grabScreen(window.get());
    save(shot, QStringLiteral("brush_docks.png"));
    // The browser's grid holds the presets on black; its header and footer draw.
    QVERIFY2(brightness(shot, panel->presetScroll()->viewport()) < 128, "the preset area is not dark");
    // A dark area alone could be an empty grid; the differing pixels show that something is drawn
    // on it.
    QVERIFY(drawnPixels(shot, panel->presetScroll()->viewport()) > 200);
    // The casts give the list one element type, which the compiler cannot deduce from four
    // different widget pointers.
    for (QWidget* w :
         {static_cast<QWidget*>(panel->viewModeCombo()), static_cast<QWidget*>(panel->searchEdit()),
          static_cast<QWidget*>(panel->importButton()), static_cast<QWidget*>(panel->saveAsButton())}) {
        QVERIFY(w->isVisible());
        // The class name in the message tells which of the four widgets was blank.
        QVERIFY2(drawnPixels(shot, w) > 20, qPrintable(w->metaObject()->className()));
    }
    QCOMPARE(panel->tabBar()->tabText(panel->tabBar()->currentIndex()), QStringLiteral("Tip"));
    QVERIFY(panel->tabBar()->isVisible());

    // The painter opens the Blend combo and clicks One Coat.
    const BrushPanel::TipControls& t = panel->tipControls();
    auto* page = qobject_cast<QScrollArea*>(panel->pageStack()->currentWidget());
    QVERIFY(page);
    // The control may lie below the visible part of the scrolled page; bringing it into view puts
    // the combo, and so its popup, on the screen for the shot.
    page->ensureWidgetVisible(t.blend);
    QTest::qWait(50);
    // Hidden before the choice, so its appearance further down is the effect of choosing One Coat.
    QVERIFY(t.coatStrengthRow->isHidden());
    QTest::mouseClick(t.blend, Qt::LeftButton, {}, t.blend->rect().center());
    QAbstractItemView* list = t.blend->view();
    QTRY_VERIFY(list->isVisible());
    // The popup ignores a release that comes within a double-click time of its opening.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    // The row is looked up by the enum value stored with it, not by its text or position, so
    // reordering or renaming the entries does not break the test. findData gives -1 when the mode
    // is not listed.
    const int row = t.blend->findData(int(BlendMode::OneCoat));
    QVERIFY(row >= 0);
    const QRect item = list->visualRect(t.blend->model()->index(row, 0));
    // A long list may be scrolled. A row outside the viewport could not be hit, and the click
    // below would choose nothing or another row.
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
    // A mode chosen with the mouse counts as an edit of the preset, just as any other change to
    // its settings.
    QVERIFY(panel->unsavedEdits());
}

// The painter moves "Brush Settings" to the right and closes the window; the next window on
// the same store shows it there, with the panel's pages still in both stacks.
void TestBrushPanelWindowGl::docksComeBackWhereTheyWereLeft() {
    {
        // The inner scope destroys the first window before the second is made, so the second can
        // get the layout only from the store.
        std::unique_ptr<MainWindow> first = makeWindow();
        const MainWindow::DockPanels& p = first->dockPanels();
        first->addDockWidget(Qt::RightDockWidgetArea, p.brushSettingsDock);
        QTRY_COMPARE(first->dockWidgetArea(p.brushSettingsDock), Qt::RightDockWidgetArea);
        QTest::qWait(100);
        // close() returns true only when the window accepted the close, so a refused close fails
        // here and not later as a missing layout.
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
    // The dock area is the main window's own record; the position shows that the dock was really
    // laid out on that side, past the middle of the 1400 pixel width.
    QVERIFY(settingsAt.x() > second->width() / 2);
    save(grabScreen(second.get()), QStringLiteral("docks_reopened.png"));
}

// Painted pixels of the active layer more than `reach` rows away from row `y`, between rows
// y - band and y + band.
int pixelsOffTheLine(const Document& doc, int y, int reach, int band) {
    const TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
    int n = 0;
    // The band is cut to the document, and its last row is left out: y 50 with band 40 reads rows
    // 10 to 89. With reach 6, rows 44 to 56 of those are skipped. An alpha of 0.05 or less counts
    // as unpainted, so faint edge pixels are ignored.
    for (int row = std::max(0, y - band); row < std::min(doc.height(), y + band); ++row)
        for (int x = 0; x < doc.width(); ++x)
            n += std::abs(row - y) > reach && pixels.pixelAt(x, row).a > 0.05f;
    return n;
}

int paintedPixels(const Document& doc, int y, int band) {
    // A distance is never below 0, so a reach of -1 lets each row of the band count, the line
    // itself included.
    return pixelsOffTheLine(doc, y, -1, band);
}

// The painter looks through the tuning pages, then paints a line plainly and one with Size
// Jit and Scatter: only the second throws dabs off its line.
void TestBrushPanelWindowGl::tuningPagesDrawAndScatterReachesTheStroke() {
    std::unique_ptr<MainWindow> window = makeWindow();
    BrushPanel* panel = window->dockPanels().brushPanel;
    const std::pair<int, const char*> pages[] = {
        {1, "tab_colour.png"}, {2, "tab_dynamics.png"}, {5, "tab_blend.png"}};
    // Entry i is a control on the page of entry i above, so the two arrays have to keep the same
    // order.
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
    // A hard 6 pixel tip reaches about 3 rows to each side of its line, so a plain stroke stays
    // well inside the 6 rows that the check below allows.
    panel->tipControls().size->setValue(6);
    panel->tipControls().hardness->setValue(1.0);
    // The ends are given in document pixels and mapped to the view, so the stroke lands on the
    // same rows whatever the canvas zoom and position are.
    const auto stroke = [&](int y) {
        test::mouseStroke(canvas, canvas->canvasToView(QPointF(30, y)), canvas->canvasToView(QPointF(290, y)),
                          40);
        QApplication::processEvents();
    };
    // The plain stroke has to come before the spin boxes are changed, because each change goes
    // straight to the engine's settings for the next stroke.
    stroke(50);
    panel->tabBar()->setCurrentIndex(2);
    panel->dynamicsControls().scatter->setValue(400); // four diameters
    panel->tabBar()->setCurrentIndex(1);
    panel->colourControls().size.spin->setValue(50);
    // The spin boxes hold percentages and the engine holds fractions: 400 becomes 4.0 and 50
    // becomes 0.5. Four diameters of a 6 pixel tip are 24 pixels, which fits in the 40 rows
    // counted on either side.
    QCOMPARE(canvas->engine().settings.scatter, 4.0f);
    QCOMPARE(canvas->engine().settings.sizeJitter, 0.5f);
    stroke(150);
    QTest::qWait(200);
    save(grabScreen(window.get()), QStringLiteral("scatter_strokes.png"));

    // Both strokes must have painted at all before the next checks mean anything: a missing stroke
    // would also have no pixels off its line. The bands cover rows 10 to 89 and 110 to 189, so
    // neither stroke is counted for the other.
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
    // That is 13 rows of 200 pixels, 2600 in all. The rows are not cut to the document, so y must
    // keep 6 rows of distance from its edges. The tip must be wider than 13 pixels and the stroke
    // longer than x 60 to 260, or bare canvas would count as thin.
    for (int row = y - 6; row <= y + 6; ++row)
        for (int x = 60; x < 260; ++x)
            n += pixels.pixelAt(x, row).a < 0.9f;
    return n;
}

// Clicks the tab with that title.
void openTab(BrushPanel* panel, const QString& title) {
    // The tab is found by its title, so the helper does not depend on the tab order. With no such
    // title nothing is clicked, and the comparison below fails after its timeout.
    QTabBar* tabs = panel->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == title)
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    // A failure here returns from this helper only; the calling test goes on and is still reported
    // as failed.
    QTRY_COMPARE(tabs->tabText(tabs->currentIndex()), title);
}

// Opens the picker from its button and clicks the tile of that key.
void pickFromPopup(BrushPanel* panel, LibraryPickerButton* button, const QString& key, const QString& shot) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The texture picker and the dual tip picker are both reached through this one accessor, so
    // the popup has to be closed again, as checked below, before the other button is used.
    LibraryPickerPopup* popup = panel->libraryPicker();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    LibrarySwatchTile* tile = nullptr;
    // The search runs afresh on each poll, because the tiles may be laid out only after the popup
    // shows. Hidden tiles are passed over, since a painter could not click them.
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
    // A closed popup does not prove a choice, as it also closes when dismissed; the key on the
    // button shows that this tile was taken.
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
    // The texture was added to the library directly and not through the panel, so the tiles are
    // rebuilt and the change is announced by hand. The brush panel's picker can then offer the new
    // entry.
    p.texturesPanel->rebuild();
    emit p.texturesPanel->libraryChanged();

    openTab(panel, QStringLiteral("Texture"));
    const BrushPanel::TextureControls& x = panel->textureControls();
    QVERIFY(!x.picker->isEnabled());
    // The click goes to the left end, where the check box draws its indicator. The widget can be
    // wider than its text, and a click in the empty part beyond the text would not toggle it.
    QTest::mouseClick(x.on, Qt::LeftButton, {}, QPoint(6, x.on->height() / 2));
    QTRY_VERIFY(x.picker->isEnabled());
    pickFromPopup(panel, x.picker, QStringLiteral("paper"), QStringLiteral("texture_picker.png"));
    QCOMPARE(panel->libraryPicker()->items().size(), textures.entries.size());
    // thinCorePixels() reads alpha alone, so the grain has to act on alpha to be counted there.
    x.modulateAlpha->setChecked(true);
    QTest::qWait(100);
    save(grabScreen(window.get()), QStringLiteral("texture_page.png"));

    const std::shared_ptr<Document>& doc = window->currentDocument();
    CanvasWidget* canvas = window->canvasWidget();
    // A 24 pixel tip reaches 12 rows either side of its line, twice what the core check reads, and
    // full hardness leaves no soft edge inside the core. A thin pixel there can only come from the
    // grain.
    panel->tipControls().size->setValue(24);
    panel->tipControls().hardness->setValue(1.0);
    QVERIFY(canvas->engine().settings.texture.enabled);
    const auto stroke = [&](int y) {
        test::mouseStroke(canvas, canvas->canvasToView(QPointF(40, y)), canvas->canvasToView(QPointF(280, y)),
                          40);
        QApplication::processEvents();
    };
    stroke(60);
    // The second stroke is the control: same tip, same length, texture off. At y 140 it is 80 rows
    // from the first, so the two cannot overlap.
    x.on->setChecked(false);
    QVERIFY(!canvas->engine().settings.texture.enabled);
    stroke(140);
    QTest::qWait(200);
    save(grabScreen(window.get()), QStringLiteral("texture_strokes.png"));
    QCOMPARE(thinCorePixels(*doc, 140), 0);
    // More than 400 of the 2600 core pixels, about 15 percent, must be thinned.
    QVERIFY2(thinCorePixels(*doc, 60) > 400, "the textured stroke shows no grain");

    // The tip image is written into the brush library's own folder, and its file name is the key
    // the picker is asked for later. refreshStamps() has to follow the write, before the picker
    // opens, so that the new file is listed.
    const QString shape = QString::fromStdString((panel->library().folder / "grain_tip.png").string());
    test::writeTipShape(shape);
    panel->refreshStamps();
    openTab(panel, QStringLiteral("Dual Brush"));
    const BrushPanel::DualControls& d = panel->dualControls();
    d.on->setChecked(true);
    // Entry 1 is the sampled tip, as the engine's tipType confirms below. The picker is usable
    // only once that type is chosen.
    d.tipType->setCurrentIndex(1);
    QTRY_VERIFY(d.picker->isEnabled());
    pickFromPopup(panel, d.picker, QStringLiteral("grain_tip.png"), QStringLiteral("dual_picker.png"));
    QTest::qWait(100);
    const QImage dualShot = grabScreen(window.get());
    save(dualShot, QStringLiteral("dual_page.png"));
    QVERIFY(drawnPixels(dualShot, d.picker) > 20);
    QVERIFY(canvas->engine().settings.dual.enabled);
    QCOMPARE(canvas->engine().settings.dual.tipType, DualTipType::Sampled);
    // The flags could be set without an image behind them; the stamp shows that the chosen tip
    // itself reached the engine.
    QVERIFY(canvas->engine().settings.dual.stamp && canvas->engine().settings.dual.stamp->hasLevels());
}

// Runs step on the first widget find gives, polling while a menu's or a dialog's loop spins.
template <typename T> void whenShown(std::function<T*()> find, std::function<void(T*)> step) {
    // A menu or dialog run with exec() does not return until it closes, so the steps on it have to
    // be armed beforehand and driven by a timer that its event loop serves. Parented to the
    // application, the timer outlives the function that started it.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // The count is shared because a lambda's captured copies are const; the pointer stays const
    // while the number behind it changes.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, find, step, tries] {
        // 300 tries at 10 ms make about 3 seconds. After that the timer ends without running step,
        // and the caller's own checks fail.
        T* widget = find();
        if (!widget && ++*tries < 300)
            return;
        // The timer stops before step runs, because step may spin an event loop of its own in
        // which the timer would fire again and repeat the step. deleteLater() is needed as this
        // code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (widget)
            step(widget);
    });
    timer->start();
}

// An entry that opens a submenu is matched by the submenu's title, any other by its own text. The
// match is exact, the first one wins, and null means there is none.
QAction* actionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if ((a->menu() ? a->menu()->title() : a->text()) == text)
            return a;
    return nullptr;
}

// The painter right-clicks a texture tile, files it into a new group through "Move to Group" >
// "New Group...", drags that group's heading above the other one, then defines a texture from
// a painted image and paints with it.
void TestBrushPanelWindowGl::theTexturesDockFilesAndDefinesTextures() {
    std::unique_ptr<MainWindow> window = makeWindow();
    const MainWindow::DockPanels& p = window->dockPanels();
    TexturesPanel* textures = p.texturesPanel;
    TextureLibrary& library = textures->library();
    QVERIFY(library.addTexture("Linen", makeTextureAsset(test::stripes(Qt::black, Qt::white), false),
                               "linen") >= 0);
    QVERIFY(library.addTexture("Brick", makeTextureAsset(test::stripes(Qt::darkRed, Qt::gray), true),
                               "brick") >= 0);
    library.groups.createGroup("Walls");
    // "Brick" goes into the group just created, which is the last in the list. "Linen" is left
    // ungrouped for the context menu to file.
    library.groups.moveItemsToGroup("brick", library.groups.groups.back().id, "", library.assetIds());
    textures->rebuild();
    // The dock may share a tab group with others; its tiles become visible only when it is in
    // front.
    p.texturesDock->raise();
    LibraryGroupBrowser* browser = textures->browser();
    LibrarySwatchTile* linen = nullptr;
    QTRY_VERIFY([&] {
        for (LibrarySwatchTile* t : browser->tiles())
            if (t->key() == QStringLiteral("linen") && t->isVisible())
                linen = t;
        return linen != nullptr;
    }());
    QTest::qWait(100);
    save(grabScreen(window.get()), QStringLiteral("textures_dock.png"));

    // Right-click "Linen": Move to Group > New Group... > "Fabrics".
    whenShown<QMenu>([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                     [](QMenu* menu) {
                         QAction* move = actionNamed(menu, QStringLiteral("Move to Group"));
                         QVERIFY(move);
                         menu->setActiveAction(move);
                         // popup() returns at once, unlike exec(), so the next step can be armed
                         // after it.
                         move->menu()->popup(menu->mapToGlobal(menu->actionGeometry(move).topRight()));
                         whenShown<QMenu>(
                             [menu] {
                                 // The parent menu may still be the active popup for a moment, so
                                 // it is ruled out and the polling goes on until the submenu is on
                                 // top.
                                 auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                                 return sub != menu ? sub : nullptr;
                             },
                             [](QMenu* sub) {
                                 save(grabScreen(sub), QStringLiteral("move_to_group_menu.png"));
                                 sub->setActiveAction(actionNamed(sub, QStringLiteral("New Group...")));
                                 // Return triggers the highlighted entry as a key press by the
                                 // user would, which also closes the menus and lets the waiting
                                 // context menu code go on.
                                 QTest::keyClick(sub, Qt::Key_Return);
                             });
                     });
    // Armed together with the menu step, so its 3 seconds also cover the time spent in the two
    // menus.
    whenShown<QInputDialog>([] { return qobject_cast<QInputDialog*>(QApplication::activeModalWidget()); },
                            [](QInputDialog* dialog) {
                                dialog->setTextValue(QStringLiteral("Fabrics"));
                                dialog->accept();
                            });
    const QPoint at = linen->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, linen->mapToGlobal(at));
    // sendEvent() returns only after the tile has handled the event, and the menus and the dialog
    // run inside that call, worked by the timers armed above. The groups can therefore be checked
    // right after it without polling.
    QApplication::sendEvent(linen, &rightClick);
    QCOMPARE(library.groups.groups.size(), size_t(2));
    // The id is copied, not referenced, because the drag below changes the order of the list.
    const std::string fabrics = library.groups.groups.back().id;
    QCOMPARE(library.groups.groups.back().name, std::string("Fabrics"));
    QCOMPARE(library.groups.groupOf("linen"), fabrics);

    // Drag the "Fabrics" heading above "Walls".
    QTRY_COMPARE(browser->sections().size(), size_t(2));
    QTest::qWait(100);
    LibraryGroupSection* from = nullptr;
    LibraryGroupSection* onto = nullptr;
    // With exactly two sections, the one that is not "Fabrics" must be "Walls", so one condition
    // sorts both.
    for (LibraryGroupSection* section : browser->sections())
        (section->groupId() == QString::fromStdString(fabrics) ? from : onto) = section;
    QVERIFY(from && onto);
    const QPointF press(20, 8);
    test::sendMouse(from, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    // The pressed widget keeps receiving the mouse events, so the whole drag is expressed in its
    // coordinates. The goal is 2 pixels below the top of "Walls", in its upper edge, which means a
    // drop above it; seen from "Fabrics" lower down, that y is negative.
    const QPointF target = from->mapFromGlobal(onto->mapToGlobal(QPoint(20, 2)));
    // The way is cut into sixths: step 3 is half way and step 6 is on the target. Moves carry no
    // changed button but report the left one as held, as Qt does in a real drag.
    for (int step = 1; step <= 6; ++step)
        test::sendMouse(from, QEvent::MouseMove, press + (target - press) * step / 6.0, Qt::NoButton,
                        Qt::LeftButton);
    test::sendMouse(from, QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
    // The library's own order is checked, not only that of the headings on screen.
    QCOMPARE(library.groups.groups.front().id, fabrics);
    QTest::qWait(200);
    save(grabScreen(window.get()), QStringLiteral("textures_grouped.png"));

    // A texture defined from a painted image goes straight onto the brush.
    QImage painted(64, 64, QImage::Format_RGBA8888);
    // Squares of 8 pixels alternate: (0, 0) gives 0 and is dark, (8, 0) gives 1 and is white, (8,
    // 8) gives 2 and is dark again.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            painted.setPixelColor(x, y, ((x / 8 + y / 8) % 2) ? QColor(Qt::white) : QColor(20, 20, 20));
    // The editor is not shown modally; this function stands in for that run and presses the save
    // button itself. If the button is not found, the dialog's result stays short of Accepted and
    // the definition counts as cancelled.
    textures->setEditorRun([](TextureEditorDialog& dialog) {
        if (auto* keep = dialog.findChild<QPushButton*>(QStringLiteral("saveButton")))
            keep->click();
        return dialog.result() == QDialog::Accepted;
    });
    textures->defineTextureFromSelection(painted, QStringLiteral("Checks"));
    BrushPanel* panel = p.brushPanel;
    // Defining a texture also chooses it for the brush and turns texturing on, with no visit to
    // the picker.
    QCOMPARE(panel->textureControls().picker->text(), QStringLiteral("Checks"));
    QVERIFY(panel->textureControls().on->isChecked());
    panel->textureControls().modulateAlpha->setChecked(true);
    panel->tipControls().size->setValue(30);
    panel->tipControls().hardness->setValue(1.0);
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(canvas->engine().settings.texture.asset);
    test::mouseStroke(canvas, canvas->canvasToView(QPointF(40, 100)), canvas->canvasToView(QPointF(280, 100)),
                      40);
    QApplication::processEvents();
    QTest::qWait(200);
    save(grabScreen(window.get()), QStringLiteral("defined_texture_stroke.png"));
    QVERIFY2(thinCorePixels(*window->currentDocument(), 100) > 300, "the defined texture shows no grain");
}

// The painter chooses presets in the browser before opening the later tabs: each tab, made as
// it is first clicked, shows the chosen preset, and so does it after the next choice. Then the
// second tip turned on in the Dual Brush tab carves the next stroke.
void TestBrushPanelWindowGl::presetsChosenBeforeALateTabOpensShowThere() {
    std::unique_ptr<MainWindow> window = makeWindow();
    BrushPanel* panel = window->dockPanels().brushPanel;
    // Only the first page exists at the start. The loop relies on the page values being
    // consecutive, with PageCount after the last one.
    for (int page = BrushPanel::ColourPage; page < BrushPanel::PageCount; ++page)
        QVERIFY(!panel->isPageBuilt(page));

    // The preset holds fractions where the pages show percentages: spacing 0.4 appears as 40 and
    // scatter 1.5 as 150 further down. Size and count appear as they are.
    BrushPreset first;
    first.name = "Carved";
    first.dual.enabled = true;
    first.dual.size = 64.0f;
    first.dual.spacing = 0.4f;
    first.dual.count = 7;
    first.scatter = 1.5f;
    first.scatterBothAxes = true;
    first.blendMethod = BlendMethod::Mixer;
    first.blending = 0.45f;
    // This one leaves the dual tip and the blend method at their defaults, so choosing it after
    // "Carved" must visibly reset the pages already open.
    BrushPreset second;
    second.name = "Hue";
    second.hueJitter = 30.0f;
    second.count = 3;
    test::fillBrushLibrary(*panel, {first, second});
    // The library keeps its built-in presets beside the test's.
    const auto indexOf = [panel](const std::string& name) {
        const auto& presets = panel->library().presets;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].name == name)
                return int(i);
        return -1;
    };
    const int carved = indexOf("Carved");
    const int hue = indexOf("Hue");
    QVERIFY(carved >= 0 && hue >= 0);
    panel->onPresetClicked(carved);
    QCOMPARE(panel->currentIndex(), carved);
    // Choosing a preset does not build the later pages, so they have to fetch its values when they
    // are first opened.
    for (int page = BrushPanel::ColourPage; page < BrushPanel::PageCount; ++page)
        QVERIFY(!panel->isPageBuilt(page));

    openTab(panel, QStringLiteral("Dual Brush"));
    const BrushPanel::DualControls& d = panel->dualControls();
    QTRY_VERIFY(d.size->isVisible());
    QVERIFY(d.on->isChecked());
    QCOMPARE(d.size->value(), 64.0);
    QCOMPARE(d.spacing->value(), 40.0);
    QCOMPARE(d.count->value(), 7);
    // The slider and the spin box show the same number and have to be filled together.
    QCOMPARE(d.countSlider->value(), 7);
    QVERIFY(d.size->isEnabled());
    QTest::qWait(100);
    QImage shot = grabScreen(window.get());
    save(shot, QStringLiteral("late_dual_tab.png"));
    QVERIFY(drawnPixels(shot, d.size) > 20);

    openTab(panel, QStringLiteral("Dynamics"));
    const BrushPanel::DynamicsControls& dyn = panel->dynamicsControls();
    QTRY_VERIFY(dyn.scatter->isVisible());
    QCOMPARE(dyn.scatter->value(), 150.0);
    QVERIFY(dyn.bothAxes->isChecked());
    openTab(panel, QStringLiteral("Blend"));
    const BrushPanel::BlendControls& b = panel->blendControls();
    QTRY_VERIFY(b.method->isVisible());
    QCOMPARE(b.method->currentText(), QStringLiteral("Mixer"));
    // 0.45f is not exactly 0.45, and QCOMPARE on doubles is stricter than that difference. The
    // comparison holds because the spin box rounds to its own number of decimals.
    QCOMPARE(b.blending->value(), 0.45);
    QVERIFY(b.load->isEnabled());
    QTest::qWait(100);
    save(grabScreen(window.get()), QStringLiteral("late_blend_tab.png"));
    // Opening other tabs builds only those tabs. The Colour page is thus still unbuilt when the
    // second preset is chosen, and is tested with that preset as its first.
    QVERIFY(!panel->isPageBuilt(BrushPanel::ColourPage));

    // The three pages already built, none of them reopened, must follow the new preset through the
    // same controls; the Colour page is built afterwards and must start from it.
    panel->onPresetClicked(hue);
    QVERIFY(!d.on->isChecked());
    QCOMPARE(dyn.count->value(), 3);
    QCOMPARE(b.method->currentText(), QStringLiteral("Reservoir"));
    openTab(panel, QStringLiteral("Colour"));
    QTRY_VERIFY(panel->colourControls().hue.spin->isVisible());
    QCOMPARE(panel->colourControls().hue.spin->value(), 30.0);
    QTest::qWait(100);
    save(grabScreen(window.get()), QStringLiteral("late_colour_tab.png"));

    // A small, sparse second tip multiplies most of the stroke away.
    const std::shared_ptr<Document>& doc = window->currentDocument();
    CanvasWidget* canvas = window->canvasWidget();
    panel->tipControls().size->setValue(16);
    panel->tipControls().hardness->setValue(1.0);
    // With the jitter at 0 both strokes keep one colour, so the second tip is the difference
    // between them.
    panel->colourControls().hue.spin->setValue(0);
    const auto stroke = [&](int y) {
        test::mouseStroke(canvas, canvas->canvasToView(QPointF(30, y)), canvas->canvasToView(QPointF(290, y)),
                          40);
        QApplication::processEvents();
    };
    stroke(50);
    openTab(panel, QStringLiteral("Dual Brush"));
    QTest::mouseClick(d.on, Qt::LeftButton, {}, QPoint(6, d.on->height() / 2));
    QTRY_VERIFY(d.size->isEnabled());
    // A 3 pixel tip at 400 percent spacing puts its dabs 12 pixels apart, so large gaps are left
    // in the 16 pixel stroke.
    d.size->setValue(3);
    d.spacing->setValue(400);
    QVERIFY(canvas->engine().settings.dual.enabled);
    QCOMPARE(canvas->engine().settings.dual.size, 3.0f);
    stroke(150);
    QTest::qWait(200);
    save(grabScreen(window.get()), QStringLiteral("late_dual_strokes.png"));
    const int plain = paintedPixels(*doc, 50, 30);
    const int cut = paintedPixels(*doc, 150, 30);
    // The plain stroke covers about 260 by 16 pixels, some 4000. This floor keeps the comparison
    // below from passing on a stroke that hardly painted.
    QVERIFY(plain > 1000);
    // At least 30 percent must be gone: of 4000 plain pixels, fewer than 2800 may remain. The
    // message gives both counts.
    QVERIFY2(cut < plain * 7 / 10, qPrintable(QStringLiteral("%1 of %2").arg(cut).arg(plain)));
}

// The class with Q_OBJECT is declared in a source file, so its moc file has to be included after
// it, at the end.
QTEST_MAIN(TestBrushPanelWindowGl)
#include "test_brush_panel_window_gl.moc"
