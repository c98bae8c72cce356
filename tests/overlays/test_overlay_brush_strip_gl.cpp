// The on-canvas quick bar in the real main window under Xvfb: it lies at the foot of the canvas
// with the favourite brushes, a click on a tile changes the brush panel's preset, a drag puts a
// favourite in a new place, and the lasso paint tool turns it to its lasso slots. Screenshots of
// the X screen go to the test's artefact folder.
#include "settings/app_settings.h"
#include "app/theme.h"
#include "brushes_ui/lasso_presets_fixture.h"
#include "canvas/canvas_widget.h"
#include "canvas/tool_type.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/quick_brush_tile.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_brush_strip.h"

#include <QApplication>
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

QStringList favouritesOf(const BrushPanel& panel) {
    QStringList ids;
    for (const std::string& id : panel.library().favourites)
        ids << QString::fromStdString(id);
    return ids;
}

} // namespace

class TestOverlayBrushStripGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void stripOnTheCanvasPicksAndReorders();
};

void TestOverlayBrushStripGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    applyTheme(AppSettings::instance().uiTheme());
}

void TestOverlayBrushStripGl::stripOnTheCanvasPicksAndReorders() {
    test::ScopedSettingsStore store;
    test::ScopedHome home;
    const QStringList lasso = test::writeLassoPresets();
    MainWindow window;
    window.setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window.addDocument(MainWindow::makeBlankDocument(640, 480), QStringLiteral("one"), true);
    window.showNormal();
    window.setGeometry(QRect(40, 40, 1400, 960));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (window.dockPanels().navigatorDock)
        window.dockPanels().navigatorDock->hide();
    CanvasWidget* canvas = window.canvasWidget();
    BrushPanel* panel = window.dockPanels().brushPanel;
    OverlayBrushStrip* strip = window.brushStrip();
    QVERIFY(canvas && panel && strip);
    QCOMPARE(strip->parentWidget(), canvas);

    BrushPresetLibrary& library = panel->library();
    QVERIFY(library.presets.size() >= 3);
    const QString first = QString::fromStdString(library.presets[0].id);
    const QString second = QString::fromStdString(library.presets[1].id);
    const QString third = QString::fromStdString(library.presets[2].id);
    library.favourites = {first.toStdString(), second.toStdString(), third.toStdString()};
    emit panel->favouritesChanged();
    // A brush that is no favourite goes to the recents, under the "Last" tab.
    QVERIFY(library.presets.size() >= 4);
    QVERIFY(panel->selectPresetByUuid(library.presets[3].id));
    QTRY_VERIFY(strip->isVisible());
    QCOMPARE(strip->favouriteTiles().size(), size_t(3));
    QVERIFY(!strip->recentsRect().isNull());
    // Docked to the bottom edge, horizontal, within the canvas.
    QCOMPARE(strip->layout.edge, int(OverlayPanel::Bottom));
    QVERIFY(!strip->isVertical());
    QVERIFY(canvas->rect().contains(strip->geometry()));
    QVERIFY(strip->geometry().bottom() > canvas->height() - 80);
    QTest::qWait(300);
    save(grabScreen(&window), QStringLiteral("brush_strip_brushes.png"));

    // A click on the third favourite picks it (a favourite clicks on release).
    QuickBrushTile* tile = strip->favouriteTiles()[2];
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_COMPARE(panel->currentUuid(), third);
    QTRY_VERIFY(strip->favouriteTiles().size() == 3 && strip->favouriteTiles()[2]->current);

    // Drag the first favourite past the last.
    QuickBrushTile* dragged = strip->favouriteTiles()[0];
    const QRect last = strip->favouriteTiles()[2]->geometry();
    const QPoint end = dragged->mapFrom(strip, QPoint(last.right() + 2, last.center().y()));
    test::sendMouse(dragged, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(dragged, QEvent::MouseMove, QPointF(20 + QApplication::startDragDistance(), 20),
                    Qt::NoButton, Qt::LeftButton);
    test::sendMouse(dragged, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    QTest::qWait(100);
    save(grabScreen(&window), QStringLiteral("brush_strip_dragging.png"));
    test::sendMouse(dragged, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(favouritesOf(*panel), (QStringList{second, third, first}));
    QTRY_VERIFY(strip->favouriteTiles().size() == 3 && strip->favouriteTiles()[2]->uuid == first);
    QTest::qWait(200);
    save(grabScreen(&window), QStringLiteral("brush_strip_reordered.png"));

    // The lasso paint tool turns it to the lasso slots, with the lasso favourite's preview.
    canvas->setTool(ToolType::LassoPaint);
    QTRY_VERIFY(strip->source().inLassoMode());
    QCOMPARE(strip->favouriteTiles().size(), size_t(1));
    QCOMPARE(strip->favouriteTiles()[0]->uuid, lasso[0]);
    QVERIFY(!strip->favouriteTiles()[0]->preview.isNull());
    QTest::qWait(300);
    save(grabScreen(&window), QStringLiteral("brush_strip_lasso.png"));
    canvas->setTool(ToolType::Brush);
    QTRY_VERIFY(!strip->source().inLassoMode());
    QCOMPARE(strip->favouriteTiles().size(), size_t(3));
}

QTEST_MAIN(TestOverlayBrushStripGl)
#include "test_overlay_brush_strip_gl.moc"
