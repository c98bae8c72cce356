// The docks of the real main window under Xvfb: the two screen modes and back (no window
// manager runs there, so maximised and full screen are read from the window state and exact
// geometry only for the normal window), and what a painter sees: the docks around a painting,
// dimmed with the navigator hidden while the start screen shows, back when the painting is.
// Screenshots of the screen go to the test's artefact folder.
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "settings/app_settings.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/panels/tool_panel.h"

#include <QDockWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

// Must match the names the window stores its layout under, since the tests read ui/dockState and
// ui/geometry back directly.
const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");

// Window id 0 grabs the whole screen, so floating docks and the GL canvas are in the picture as
// displayed. The fixed format makes the pixels of different shots comparable.
QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// The mean brightness of a widget's area on a screenshot of the whole screen.
double brightness(const QImage& shot, QWidget* widget) {
    // Global coordinates are used as pixel positions, which holds for a screen that starts at 0, 0
    // with one image pixel per logical pixel.
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    double sum = 0;
    int n = 0;
    // Every second pixel in both directions, a quarter of the area, is enough for a mean. qGray
    // gives 0 for black to 255 for white.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            sum += qGray(shot.pixel(x, y));
            ++n;
        }
    // A widget without any area gives 0 instead of a division by zero.
    return n ? sum / n : 0.0;
}

// Circles of colour on white: something a painter would recognise on the canvas.
std::shared_ptr<Document> painting() {
    auto doc = std::make_shared<Document>(800, 600, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    // Rings 40 pixels wide around the centre at 400, 300. At x 500, y 300 the distance is 100, and
    // 100 / 40 cut to 2 is even, so the pixel is orange; at a distance of 60 it is 1 and white.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const float dx = float(x - 400), dy = float(y - 300);
            const float r = std::sqrt(dx * dx + dy * dy);
            const bool ring = int(r / 40.0f) % 2 == 0;
            pixels.setPixel(x, y, ring ? Colour{0.9f, 0.4f, 0.1f, 1.0f} : Colour{1.0f, 1.0f, 1.0f, 1.0f});
        }
    return doc;
}

// Records, for every top-level window that gets its native window shown, whether the main
// window was already showing then.
class ShowOrder : public QObject {
public:
    struct Shown {
        QString title;
        bool mainWindowShown = false;
    };
    // In the order in which the Show events arrived.
    std::vector<Shown> shown;

protected:
    // Installed on the application, the filter sees the events of every object. isWindow() keeps
    // the main window and floating docks and leaves out docked panels and other child widgets.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
                const QWidgetList tops = QApplication::topLevelWidgets();
                const bool mainShown = std::any_of(tops.begin(), tops.end(), [](QWidget* w) {
                    return qobject_cast<MainWindow*>(w) && w->isVisible();
                });
                // The main window counts as shown for its own entry, so that it does not fail the
                // check made on every entry.
                shown.push_back({widget->windowTitle(), mainShown || qobject_cast<MainWindow*>(widget)});
            }
        // The event is only watched; true would stop it from reaching the widget.
        return false;
    }
};

} // namespace

// These tests need a real X display, and each builds its own window, so there is no shared window
// to reset between them.
class TestMainWindowDocksGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void screenModesStripTheWindowAndBringItBack();
    void aMaximisedWindowIsMaximisedAgain();
    void thePainterSeesTheDocks();
    void theNavigatorMapsAfterTheMainWindow();

private:
    std::unique_ptr<MainWindow> makeWindow();
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestMainWindowDocksGl::initTestCase() {
    // A skip in initTestCase() leaves out all the tests of the class, so none of them has to check
    // the platform again.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: window states and screenshots come from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    applyTheme(AppSettings::instance().uiTheme());
}

void TestMainWindowDocksGl::init() {
    // The temporary QSettings is destroyed at the end of the statement, which writes the cleared
    // store out before a window is made.
    QSettings(kOrganisation, kApplication).clear();
    // The settings object outlives the tests, and aMaximisedWindowIsMaximisedAgain turns this on.
    // With it off, the bare canvas is maximised instead of full screen.
    AppSettings::instance().setOsFullscreen(false);
}

void TestMainWindowDocksGl::theNavigatorMapsAfterTheMainWindow() {
    // The floating navigator is a window of its own: made while the main window is still being
    // built, it must not show (alone, on the screen) before the main window does.
    ShowOrder order;
    // In place before the window is constructed, because a navigator shown too early would show
    // during construction.
    qApp->installEventFilter(&order);
    std::unique_ptr<MainWindow> window = makeWindow();
    qApp->removeEventFilter(&order);
    QDockWidget* navigator = window->dockPanels().navigatorDock;
    QVERIFY(navigator->isFloating());
    QVERIFY(navigator->isVisible());
    const auto navigatorShown =
        std::find_if(order.shown.begin(), order.shown.end(),
                     [&](const ShowOrder::Shown& s) { return s.title == navigator->windowTitle(); });
    // Without this check the loop below would pass even if the navigator had not been recorded.
    QVERIFY(navigatorShown != order.shown.end());
    for (const ShowOrder::Shown& s : order.shown)
        QVERIFY2(s.mainWindowShown, qPrintable(s.title + QStringLiteral(" showed before the main window")));
}

std::unique_ptr<MainWindow> TestMainWindowDocksGl::makeWindow() {
    auto window = std::make_unique<MainWindow>();
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(MainWindow::makeBlankDocument(320, 200), QStringLiteral("one"), true);
    // QVERIFY contains a bare return, which does not compile in a function that returns a value,
    // so it sits in a lambda. On failure only the lambda is left: the test is marked as failed and
    // the window is still returned.
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
    [&] { QTRY_VERIFY(!window->standardDockState().isEmpty()); }();
    return window;
}

void TestMainWindowDocksGl::screenModesStripTheWindowAndBringItBack() {
    std::unique_ptr<MainWindow> window = makeWindow();
    // The exact geometry can be checked only in the normal state, so a window that came up
    // maximised is brought back first. The X server applies the change later, hence the polling
    // comparison.
    window->showNormal();
    const QRect normal(60, 50, 1300, 900);
    window->setGeometry(normal);
    QTRY_COMPARE(window->geometry(), normal);
    const auto& p = window->dockPanels();
    QDockWidget* navigator = p.navigatorDock;
    QVERIFY(navigator->isFloating());
    QVERIFY(navigator->isVisible());
    // Tools cannot be closed from its frame; its Window menu entry hides and shows it.
    QAction* toolsEntry = p.toolsDock->toggleViewAction();
    QVERIFY(toolsEntry->isChecked());
    toolsEntry->trigger();
    QVERIFY(p.toolsDock->isHidden());
    QVERIFY(!toolsEntry->isChecked());
    toolsEntry->trigger();
    QVERIFY(p.toolsDock->isVisible());
    QVERIFY(toolsEntry->isChecked());
    // Taken after Tools is back, with every dock in its place. It is the layout the store must
    // hold later on.
    const QByteArray before = window->saveState(0);

    window->cycleScreenMode(); // 0 -> 1
    QCOMPARE(window->screenMode(), 1);
    for (QDockWidget* dock : {p.layersDock, p.toolsDock, p.brushesDock, p.historyDock})
        QVERIFY2(dock->isHidden(), qPrintable(dock->objectName()));
    QVERIFY(navigator->isVisible());
    QVERIFY(window->menuBar()->isVisible());
    // Moved while the docked panels are hidden, to show at the end that the return to mode 0 keeps
    // the navigator where the painter put it.
    const QPoint moved(200, 300);
    navigator->move(moved);
    QTRY_COMPARE(navigator->pos(), moved);

    window->cycleScreenMode(); // 1 -> 2
    QCOMPARE(window->screenMode(), 2);
    QVERIFY(window->menuBar()->isHidden());
    QVERIFY(window->statusBar()->isHidden());
    QVERIFY(window->toolOptionsPanel()->isHidden());
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QVERIFY(navigator->isVisible());
    QCOMPARE(window->focusWidget(), window->canvasWidget());
    // The layout stored now is the painter's own, not the bare canvas.
    window->saveWindowLayout();
    {
        const QSettings store(kOrganisation, kApplication);
        // before dates from ahead of the navigator's move, so equality shows that the stored state
        // is the one from when mode 0 was left, not one taken now.
        QCOMPARE(store.value(QStringLiteral("ui/dockState")).toByteArray(), before);
        // A plain window that is never shown serves to decode the geometry bytes. It must come out
        // at the normal rectangle although the real window is maximised at this point.
        QMainWindow probe;
        QVERIFY(probe.restoreGeometry(store.value(QStringLiteral("ui/geometry")).toByteArray()));
        QCOMPARE(probe.geometry(), normal);
    }

    window->cycleScreenMode(); // 2 -> 0
    QCOMPARE(window->screenMode(), 0);
    QVERIFY(window->menuBar()->isVisible());
    QVERIFY(window->statusBar()->isVisible());
    QVERIFY(window->toolOptionsPanel()->isVisible());
    QVERIFY(!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
    QTRY_COMPARE(window->geometry(), normal);
    for (QDockWidget* dock : {p.layersDock, p.toolsDock, p.brushesDock, p.historyDock})
        QVERIFY2(dock->isVisible(), qPrintable(dock->objectName()));
    QVERIFY(navigator->isFloating());
    // The docked panels return to their old places, but the navigator stays at its new one.
    QCOMPARE(navigator->pos(), moved);
    QCOMPARE(window->focusWidget(), window->canvasWidget());
}

void TestMainWindowDocksGl::aMaximisedWindowIsMaximisedAgain() {
    AppSettings::instance().setOsFullscreen(true);
    std::unique_ptr<MainWindow> window = makeWindow();
    window->showMaximized();
    // The state must have arrived before the first mode change, since it is the one the window has
    // to return to.
    QTRY_VERIFY(window->windowState() & Qt::WindowMaximized);
    window->cycleScreenMode();
    window->cycleScreenMode();
    // With the setting on, mode 2 goes to full screen. The way back must end at maximised, the
    // state from before, and not at the normal window.
    QVERIFY(window->windowState() & Qt::WindowFullScreen);
    window->cycleScreenMode();
    QCOMPARE(window->screenMode(), 0);
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QVERIFY(!(window->windowState() & Qt::WindowFullScreen));
}

void TestMainWindowDocksGl::thePainterSeesTheDocks() {
    // Goes through the factory instead of makeWindow(), which hands the window out as a QWidget.
    // The cast keeps a typed pointer, while widget stays the owner.
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(painting(), QStringLiteral("rings"), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    QTRY_VERIFY(!window->standardDockState().isEmpty());
    const auto& p = window->dockPanels();
    QTRY_VERIFY(p.navigatorDock->isVisible());
    // Leaves time for the last frames to reach the screen; the grab reads what is displayed and
    // not what is still to be painted.
    QTest::qWait(300);

    QVERIFY(p.toolPanel->toolButton(ToolType::Brush)->isChecked());
    for (QDockWidget* dock : {p.toolsDock, p.brushesDock, p.historyDock, p.layersDock, p.navigatorDock})
        QVERIFY2(dock->isVisible() && dock->isEnabled(), qPrintable(dock->objectName()));
    // dock->x() is relative to the window, so the canvas corner is mapped to the window too before
    // the two are compared.
    QVERIFY(p.layersDock->x() > canvas->mapTo(window, QPoint(0, 0)).x());  // the right column
    QVERIFY(p.brushesDock->x() < canvas->mapTo(window, QPoint(0, 0)).x()); // the left column
    const QImage painted = grabScreen(window);
    save(painted, QStringLiteral("docks_painting.png"));

    window->showGallery();
    QTest::qWait(300);
    // Kept to show that a second call does not count the same panels again.
    const size_t dimmed = window->dimmedPanelCount();
    window->showGallery(); // a second time: nothing more is hidden or dimmed
    QCOMPARE(window->dimmedPanelCount(), dimmed);
    QVERIFY(p.navigatorDock->isHidden());
    QVERIFY(!p.layersDock->isEnabled());
    const QImage gallery = grabScreen(window);
    save(gallery, QStringLiteral("docks_start_screen.png"));
    // The drop must be more than 20 of 255 grey levels: a dock with a mean of 120 in the painting
    // has to fall below 100.
    for (QDockWidget* dock : {p.layersDock, p.historyDock})
        QVERIFY2(brightness(gallery, dock) < brightness(painted, dock) - 20, qPrintable(dock->objectName()));

    window->refreshForCurrentDocument(0);
    QTest::qWait(300);
    QVERIFY(p.navigatorDock->isVisible());
    QVERIFY(p.layersDock->isEnabled());
    const QImage again = grabScreen(window);
    save(again, QStringLiteral("docks_painting_again.png"));
    // The brightness must come back to within 5 levels, so 120 before allows anything between 115
    // and 125. Dimming left in place or applied twice would fall outside.
    for (QDockWidget* dock : {p.layersDock, p.historyDock})
        QVERIFY2(qAbs(brightness(again, dock) - brightness(painted, dock)) < 5,
                 qPrintable(dock->objectName()));
}

QTEST_MAIN(TestMainWindowDocksGl)
#include "test_main_window_docks_gl.moc"
