// Brushes under the pointer in the real main window under Xvfb: a right click on the canvas
// opens the brush popup there, a tile in it changes the brush and closes it, a click away
// closes it; Window > Quick Bar shows the bar under the canvas and a number key picks a slot.
// Screenshots of the X screen go to the test's artefact folder.
#include "settings/app_settings.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_popup.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/brushes/quick_brush_tile.h"
#include "ui/mainwindow/main_window.h"

#include <QAction>
#include <QDockWidget>
#include <QScreen>
#include <QSettings>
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

// Pixels of a widget's area on the screenshot that differ from the area's first pixel.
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

class TestQuickBrushesWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rightClickOpensThePopupAtThePointer();
    void quickBarShowsUnderTheCanvasAndTakesNumberKeys();

private:
    MainWindow& openWindow();
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<MainWindow> window_;
};

void TestQuickBrushesWindowGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    applyTheme(AppSettings::instance().uiTheme());
}

void TestQuickBrushesWindowGl::init() {
    QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestQuickBrushesWindowGl::cleanup() {
    window_.reset();
    home_.reset();
}

MainWindow& TestQuickBrushesWindowGl::openWindow() {
    window_ = std::make_unique<MainWindow>();
    window_->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window_->addDocument(MainWindow::makeBlankDocument(640, 480), QStringLiteral("one"), true);
    window_->showNormal();
    window_->setGeometry(QRect(40, 40, 1400, 960));
    [this] { QVERIFY(QTest::qWaitForWindowExposed(window_.get())); }();
    if (window_->dockPanels().navigatorDock)
        window_->dockPanels().navigatorDock->hide();
    QTest::qWait(200);
    return *window_;
}

void TestQuickBrushesWindowGl::rightClickOpensThePopupAtThePointer() {
    AppSettings::instance().setRightClickMode(1);
    MainWindow& window = openWindow();
    CanvasWidget* canvas = window.canvasWidget();
    BrushPanel* panel = window.dockPanels().brushPanel;
    QVERIFY(canvas && panel);
    QCOMPARE(window.brushPopup(), nullptr);

    const QPoint at(canvas->width() / 2, canvas->height() / 2);
    QTest::mousePress(canvas, Qt::RightButton, {}, at);
    QTest::mouseRelease(canvas, Qt::RightButton, {}, at);
    BrushPopup* popup = window.brushPopup();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    QTest::qWait(300);
    // The pointer lies inside the grid, 24 px in from the left edge.
    const QPoint global = canvas->mapToGlobal(at);
    QCOMPARE(popup->geometry().left(), global.x() - 24);
    QVERIFY(popup->geometry().contains(global));
    QVERIFY(popup->tiles().size() >= 4);
    const QImage shot = grabScreen(&window);
    save(shot, QStringLiteral("brush_popup_open.png"));
    QVERIFY(drawnPixels(shot, popup) > 2000);

    // A tile that is not the current brush.
    BrushPresetWidget* pick = nullptr;
    for (BrushPresetWidget* tile : popup->tiles())
        if (QString::fromStdString(tile->uuid) != panel->currentUuid())
            pick = tile;
    QVERIFY(pick);
    const QString wanted = QString::fromStdString(pick->uuid);
    QTest::mouseClick(pick, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_COMPARE(panel->currentUuid(), wanted);
    QTRY_VERIFY(!popup->isVisible());

    // Open again, then a click away closes it and changes nothing.
    QTest::mousePress(canvas, Qt::RightButton, {}, at);
    QTest::mouseRelease(canvas, Qt::RightButton, {}, at);
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->tileFor(wanted)->selected);
    const QPoint away = popup->mapFromGlobal(canvas->mapToGlobal(QPoint(20, 20)));
    QVERIFY(!popup->rect().contains(away));
    QTest::mouseClick(popup, Qt::LeftButton, {}, away);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(panel->currentUuid(), wanted);
}

void TestQuickBrushesWindowGl::quickBarShowsUnderTheCanvasAndTakesNumberKeys() {
    AppSettings::instance().setNumberKeyMode2(1);
    MainWindow& window = openWindow();
    QuickBrushBar* bar = window.dockPanels().quickBrushBar;
    BrushPanel* panel = window.dockPanels().brushPanel;
    CanvasWidget* canvas = window.canvasWidget();
    QVERIFY(bar && panel && canvas);
    QVERIFY(!bar->isVisible());
    QVERIFY(!window.quickBarAction()->isChecked());

    BrushPresetLibrary& library = panel->library();
    QVERIFY(library.presets.size() >= 3);
    library.favourites = {library.presets[2].id, library.presets[0].id};
    emit panel->favouritesChanged();

    window.quickBarAction()->trigger();
    QVERIFY(AppSettings::instance().quickBrushBarVisible());
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->height(), 48);
    // Under the canvas, across the central column.
    const QRect canvasRect(canvas->mapToGlobal(QPoint(0, 0)), canvas->size());
    const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    QVERIFY2(barRect.top() >= canvasRect.bottom(),
             qPrintable(QStringLiteral("%1 / %2").arg(barRect.top()).arg(canvasRect.bottom())));
    QCOMPARE(bar->favouriteTiles().size(), size_t(2));
    QTest::qWait(300);
    QImage shot = grabScreen(&window);
    save(shot, QStringLiteral("quick_bar_shown.png"));
    QVERIFY(drawnPixels(shot, bar->favouriteTiles()[0]) > 200);

    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_1);
    QCOMPARE(panel->currentUuid(), QString::fromStdString(library.presets[2].id));
    QTest::keyClick(canvas, Qt::Key_2);
    QCOMPARE(panel->currentUuid(), QString::fromStdString(library.presets[0].id));
    // Each pick goes to the front of the recents.
    QCOMPARE(QuickBrushBar::recentUuids(false).first(), QString::fromStdString(library.presets[0].id));
    QTest::qWait(200);
    shot = grabScreen(&window);
    save(shot, QStringLiteral("quick_bar_slot_2.png"));
    QTRY_VERIFY(bar->favouriteTiles().size() == 2 && bar->favouriteTiles()[1]->current);

    // The menu entry hides it again and the setting follows.
    window.quickBarAction()->trigger();
    QVERIFY(!AppSettings::instance().quickBrushBarVisible());
    QTRY_VERIFY(!bar->isVisible());
}

QTEST_MAIN(TestQuickBrushesWindowGl)
#include "test_quick_brushes_window_gl.moc"
