// The painter's own button bars and sliders on the real main window (X server, real GL): made
// from their own "New ..." entries, a button dragged to another place, Mirror clicked and the
// painting seen mirrored, Liquify entered and left, a Size lane dragged. Read back from the X
// server.
#include "canvas/canvas_widget.h"
#include "main_window_test_util.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_manager.h"

#include <QDockWidget>
#include <QMenu>
#include <QScreen>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace vesk;
using A = OverlaySlider::Attr;
using Act = OverlayButtonBar::Action;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QAction* entry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text() == text)
            return a;
    return nullptr;
}

void chooseFromMenu(OverlayPanel* panel, QPoint at, const QString& path) {
    std::unique_ptr<QMenu> menu(panel->buildContextMenu(at));
    QMenu* m = menu.get();
    const QStringList parts = path.split(QLatin1Char('/'));
    for (int i = 0; i + 1 < parts.size(); ++i)
        m = entry(m, parts[i])->menu();
    entry(m, parts.last())->trigger();
}

// Red painted pixels in the left and right halves of the canvas on screen.
std::pair<int, int> redHalves(const QImage& shot, const QRect& canvasOnScreen) {
    int left = 0;
    int right = 0;
    for (int y = canvasOnScreen.top(); y <= canvasOnScreen.bottom(); y += 2)
        for (int x = canvasOnScreen.left(); x <= canvasOnScreen.right(); x += 2) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60)
                (x < canvasOnScreen.center().x() ? left : right)++;
        }
    return {left, right};
}

QPoint centreOf(const OverlayButtonBar* bar, int i) {
    return bar->buttonRect(i).center();
}

} // namespace

class TestMainWindowOverlaysGl : public QObject {
    Q_OBJECT
private slots:
    void barsAndSlidersOnTheCanvas();
};

void TestMainWindowOverlaysGl::barsAndSlidersOnTheCanvas() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    test::ScopedSettingsStore store;
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(600, 400);
    window.addDocument(doc, QString(), true);
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CanvasWidget* canvas = window.canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    // A red square near the painting's top-left corner shows which way the view faces.
    test::paintStrokeStep(*doc, 20, 20, 120);
    window.invalidateCanvasCaches();
    window.onStrokeCompleted();

    // A first bar, then a second from the first one's own entry; the same for sliders.
    OverlayButtonBar* first = window.addOverlayButtonBar();
    chooseFromMenu(first, centreOf(first, 0), QStringLiteral("New Button Bar"));
    QCOMPARE(window.overlayButtonBars().size(), size_t(2));
    OverlayButtonBar* bar = window.overlayButtonBars()[1];
    for (const char* title : {"Mirror View", "Liquify", "Undo"})
        chooseFromMenu(bar, centreOf(bar, 0), QStringLiteral("Add Button/") + QString::fromLatin1(title));
    bar->snapToEdge(OverlayPanel::Top);
    QCOMPARE(bar->actions(), (QList<Act>{Act::CloneStamp, Act::MirrorView, Act::Liquify, Act::Undo}));
    OverlaySlider* firstSlider = window.addOverlaySlider();
    chooseFromMenu(firstSlider, QPoint(19, 100), QStringLiteral("New Slider"));
    QCOMPARE(window.overlaySliders().size(), size_t(2));
    OverlaySlider* slider = window.overlaySliders()[1];
    slider->snapToEdge(OverlayPanel::Left);
    first->snapToEdge(OverlayPanel::Bottom);
    firstSlider->snapToEdge(OverlayPanel::Right);
    QVERIFY(bar->isVisible() && slider->isVisible());

    // Drag Undo, the last button, to the front.
    const QPoint undoAt = centreOf(bar, 3);
    QTest::mousePress(bar, Qt::LeftButton, {}, undoAt);
    QTest::mouseMove(bar, undoAt - QPoint(60, 0));
    QTest::mouseMove(bar, undoAt - QPoint(3 * 49, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, undoAt - QPoint(3 * 49, 0));
    QCOMPARE(bar->actions(), (QList<Act>{Act::Undo, Act::CloneStamp, Act::MirrorView, Act::Liquify}));

    // The floating navigator shows the red square too; it stays out of the canvas's halves.
    window.dockPanels().navigatorDock->hide();
    QTest::qWait(300);
    const QRect canvasOnScreen(canvas->mapToGlobal(QPoint()) - window.screen()->geometry().topLeft(),
                               canvas->size());
    const QImage before = grabScreen(&window);
    before.save(test::artifactDir() + QStringLiteral("/overlay_bars_before.png"));
    const auto [leftBefore, rightBefore] = redHalves(before, canvasOnScreen);
    QVERIFY2(leftBefore > 100 && rightBefore == 0,
             qPrintable(QStringLiteral("%1 %2").arg(leftBefore).arg(rightBefore)));

    // Mirror: the view flips and the button shows it is on.
    QTest::mouseClick(bar, Qt::LeftButton, {}, centreOf(bar, 2));
    QVERIFY(canvas->isMirrored());
    QVERIFY(bar->buttons()[2].checked);
    QTest::qWait(300);
    const QImage mirrored = grabScreen(&window);
    mirrored.save(test::artifactDir() + QStringLiteral("/overlay_bars_mirrored.png"));
    const auto [leftAfter, rightAfter] = redHalves(mirrored, canvasOnScreen);
    QVERIFY2(leftAfter == 0 && rightAfter > 100,
             qPrintable(QStringLiteral("%1 %2").arg(leftAfter).arg(rightAfter)));
    // The checked button is drawn in the accent colour.
    const QPoint mirrorOnScreen =
        bar->mapToGlobal(centreOf(bar, 2) + QPoint(-18, -18)) - window.screen()->geometry().topLeft();
    const QColor accent = bar->palette().color(QPalette::Highlight);
    const QColor seen(mirrored.pixel(mirrorOnScreen));
    QVERIFY2(std::abs(seen.hue() - accent.hue()) < 20 && seen.saturation() > 80, qPrintable(seen.name()));

    // Liquify: in at the first click, out at the second.
    QTest::mouseClick(bar, Qt::LeftButton, {}, centreOf(bar, 3));
    QVERIFY(canvas->isLiquifyActive());
    QVERIFY(bar->buttons()[3].checked);
    QTest::mouseClick(bar, Qt::LeftButton, {}, centreOf(bar, 3));
    QVERIFY(!canvas->isLiquifyActive());
    QVERIFY(!bar->buttons()[3].checked);

    // Greyscale Proof from the bottom bar, and its checked look from the View menu's toggle too.
    chooseFromMenu(first, centreOf(first, 0), QStringLiteral("Add Button/Greyscale Proof"));
    QTest::mouseClick(first, Qt::LeftButton, {}, centreOf(first, 1));
    QVERIFY(first->buttons()[1].checked);
    window.toggleGreyscaleProof();
    QVERIFY(!first->buttons()[1].checked);

    // A Size lane dragged: the readout follows the marker.
    QSignalSpy edited(slider, &OverlaySlider::edited);
    const QRect track = slider->laneTrackRect(0);
    QTest::mousePress(slider, Qt::LeftButton, {},
                      QPoint(track.center().x(), track.bottom() - track.height() / 3));
    QTest::mouseMove(slider, QPoint(track.center().x(), track.top() + track.height() / 5));
    QVERIFY(!edited.isEmpty());
    QCOMPARE(edited.last()[0].value<A>(), A::Size);
    QCOMPARE(QToolTip::text(),
             QStringLiteral("Size: %1 px").arg(std::lround(OverlaySlider::laneValue(slider->lanes()[0]))));
    QTest::qWait(300);
    grabScreen(&window).save(test::artifactDir() + QStringLiteral("/overlay_bars_slider.png"));
    QTest::mouseRelease(slider, Qt::LeftButton, {},
                        QPoint(track.center().x(), track.top() + track.height() / 5));
}

QTEST_MAIN(TestMainWindowOverlaysGl)
#include "test_main_window_overlays_gl.moc"
