// Window > Canvas Overlays used with the mouse on the real main window (X server, real GL): the
// colour slider hidden, a button bar added and kept to the brush, the Brush layout saved as a
// set through the real name dialog, the layout reset, and the set picked again. Each step is read
// back from the X server.
#include "canvas/canvas_widget.h"
#include "modal_answer.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_sets.h"
#include "ui/overlays/overlay_toast.h"

#include <QDialogButtonBox>
#include <QDockWidget>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace vesk;
using A = OverlaySlider::Attr;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

OverlaySlider* sliderOf(const MainWindow& w, const QString& key) {
    for (OverlaySlider* s : w.overlaySliders())
        if (s->key == key)
            return s;
    return nullptr;
}

QAction* actionIn(QWidget* menuOrBar, const QString& text, int skip = 0) {
    for (QAction* a : menuOrBar->actions())
        if (!a->isSeparator() && a->text() == text && skip-- == 0)
            return a;
    return nullptr;
}

QRect geometryOf(QWidget* w, QAction* a) {
    if (auto* bar = qobject_cast<QMenuBar*>(w))
        return bar->actionGeometry(a);
    return qobject_cast<QMenu*>(w)->actionGeometry(a);
}

// Clicks an entry of a shown menu (or of the menu bar); a submenu entry opens its menu, which
// is returned once it shows.
QMenu* click(QWidget* menuOrBar, const QString& text, int skip = 0) {
    QAction* a = actionIn(menuOrBar, text, skip);
    if (!a)
        return nullptr;
    const QPoint at = geometryOf(menuOrBar, a).center();
    QTest::mouseMove(menuOrBar, at);
    QTest::mouseClick(menuOrBar, Qt::LeftButton, {}, at);
    if (QMenu* sub = a->menu()) {
        if (!QTest::qWaitFor([sub] { return sub->isVisible(); }, 3000))
            return nullptr;
        return sub;
    }
    return nullptr;
}

QMenu* openCanvasOverlays(MainWindow& window) {
    QMenu* windowMenu = click(window.menuBar(), QStringLiteral("&Window"));
    return windowMenu ? click(windowMenu, QStringLiteral("Canvas Overlays")) : nullptr;
}

QString lastToast(const MainWindow& w) {
    const auto& entries = w.toast()->entries();
    return entries.isEmpty() ? QString() : entries.last().text;
}

void shoot(MainWindow& window, const QString& name) {
    QTest::qWait(300);
    grabScreen(&window).save(test::artifactDir() + QLatin1Char('/') + name);
}

// A pixel of a panel's frame on screen, a little inside its left edge half-way down.
bool panelOnScreen(const QImage& shot, const OverlayPanel* panel, const QImage& without) {
    const QPoint p = panel->mapToGlobal(QPoint(panel->width() / 2, panel->height() / 2)) -
                     panel->screen()->geometry().topLeft();
    return shot.pixel(p) != without.pixel(p);
}

} // namespace

class TestOverlayMenuGl : public QObject {
    Q_OBJECT
private slots:
    void arrangeWithTheMenu();
};

void TestOverlayMenuGl::arrangeWithTheMenu() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    test::ScopedSettingsStore store;
    MainWindow window;
    window.dockPanels().navigatorDock->hide();
    window.addDocument(MainWindow::makeBlankDocument(900, 700), QString(), true);
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CanvasWidget* canvas = window.canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    OverlaySlider* colour = sliderOf(window, QStringLiteral("sliderColour"));
    QTRY_VERIFY(colour->isVisible());
    const QRect colourPlace = colour->geometry();
    const QImage start = grabScreen(&window);

    // 1. The colour slider's entry (the second "Slider": registration order) unchecked.
    QMenu* menu = openCanvasOverlays(window);
    QVERIFY(menu);
    QVERIFY(actionIn(menu, QStringLiteral("Slider"), 1)->isChecked());
    click(menu, QStringLiteral("Slider"), 1);
    QTRY_VERIFY(!colour->isVisible());
    shoot(window, QStringLiteral("overlay_menu_1_colour_hidden.png"));

    // 2. A button bar added at the canvas centre, then kept to the brush by its own menu.
    menu = openCanvasOverlays(window);
    QVERIFY(menu);
    click(menu, QStringLiteral("Add Button Bar"));
    QTRY_COMPARE(window.overlayButtonBars().size(), size_t(2));
    OverlayButtonBar* added = window.overlayButtonBars()[1];
    QTRY_VERIFY(added->isVisible());
    {
        std::unique_ptr<QMenu> own(added->buildContextMenu(QPoint(30, 20)));
        QMenu* showFor = actionIn(own.get(), QStringLiteral("Show For"))->menu();
        actionIn(showFor, QStringLiteral("Lasso Paint"))->trigger();
    }
    QCOMPARE(added->effectiveModes(), 1);
    const QRect addedPlace = added->geometry();
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTest::qWait(300);
    const QImage withBar = grabScreen(&window);
    withBar.save(test::artifactDir() + QStringLiteral("/overlay_menu_2_bar_added.png"));
    QVERIFY(panelOnScreen(withBar, added, start));

    // 3. Overlay Sets > Save Brush Layout as Set..., the name typed into the real dialog.
    auto answer = test::answerModal<QInputDialog>([](QInputDialog* dialog) {
        QLineEdit* line = dialog->findChild<QLineEdit*>();
        QTest::keyClicks(line, QStringLiteral("Mine"));
        QTest::keyClick(line, Qt::Key_Return);
    });
    menu = openCanvasOverlays(window);
    QVERIFY(menu);
    QMenu* sets = click(menu, QStringLiteral("Overlay Sets"));
    QVERIFY(sets);
    click(sets, QStringLiteral("Save Brush Layout as Set..."));
    QTRY_VERIFY(overlaySetExists(OverlayPanel::BrushMode, QStringLiteral("Mine")));
    QTRY_COMPARE(lastToast(window), QStringLiteral("Saved Brush overlays: Mine"));
    shoot(window, QStringLiteral("overlay_menu_3_saved.png"));

    // 4. Reset: the built-in panels only, the colour slider back in its place.
    menu = openCanvasOverlays(window);
    QVERIFY(menu);
    click(menu, QStringLiteral("Reset Overlay Layout"));
    QTRY_COMPARE(window.overlayButtonBars().size(), size_t(1));
    colour = sliderOf(window, QStringLiteral("sliderColour"));
    QTRY_VERIFY(colour && colour->isVisible());
    QCOMPARE(colour->geometry(), colourPlace);
    QTest::qWait(300);
    const QImage reset = grabScreen(&window);
    reset.save(test::artifactDir() + QStringLiteral("/overlay_menu_4_reset.png"));

    // 5. "Mine" again: the brush-only bar comes back where it was; the colour slider, a panel
    // of both modes, belongs to no set and stays.
    menu = openCanvasOverlays(window);
    QVERIFY(menu);
    sets = click(menu, QStringLiteral("Overlay Sets"));
    QVERIFY(sets);
    QVERIFY(actionIn(sets, QStringLiteral("Default"))->isChecked());
    click(sets, QStringLiteral("Mine"));
    QTRY_COMPARE(window.overlayButtonBars().size(), size_t(2));
    OverlayButtonBar* back = window.overlayButtonBars()[1];
    QCOMPARE(back->key, QStringLiteral("buttonBar0"));
    QTRY_VERIFY(back->isVisible());
    QCOMPARE(back->geometry(), addedPlace);
    QVERIFY(colour->isVisible());
    QCOMPARE(lastToast(window), QStringLiteral("Brush overlays: Mine"));
    QTest::qWait(300);
    const QImage mine = grabScreen(&window);
    mine.save(test::artifactDir() + QStringLiteral("/overlay_menu_5_mine.png"));
    QVERIFY(panelOnScreen(mine, back, reset));
}

QTEST_MAIN(TestOverlayMenuGl)
#include "test_overlay_menu_gl.moc"
