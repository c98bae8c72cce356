// A gradient fill layer edited beside the painting in the real main window under Xvfb: made
// from the Layer menu, its angle dial turned with the mouse, the turn seen on the canvas and
// taken back with Ctrl+Z, read back from the X server.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/gradient/gradient_fill_editor.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_toast.h"

#include <QDial>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

int greyAround(const QImage& img, QPoint at) {
    int sum = 0;
    for (int y = -3; y <= 3; ++y)
        for (int x = -3; x <= 3; ++x)
            sum += qGray(img.pixel(at + QPoint(x, y)));
    return sum / 49;
}

QAction* newGradientFillEntry(MainWindow& window) {
    for (QAction* a : window.commandMenuActions().layerMenu->actions())
        if (a->menu() && a->text() == QStringLiteral("New &Fill Layer"))
            for (QAction* entry : a->menu()->actions())
                if (entry->text() == QStringLiteral("&Gradient..."))
                    return entry;
    return nullptr;
}

} // namespace

class TestGradientFillPanelGl : public QObject {
    Q_OBJECT
private slots:
    void dialTurnsTheGradient();
};

void TestGradientFillPanelGl::dialTurnsTheGradient() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    test::ScopedSettingsStore store;
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(400, 300);
    window.addDocument(doc, QString(), true);
    window.resize(1500, 950);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CanvasWidget* canvas = window.canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::qWait(300);

    newGradientFillEntry(window)->trigger();
    OverlayModifierPanel* panel = window.modifierPanel();
    auto* editor = qobject_cast<GradientFillEditor*>(panel->content());
    QVERIFY(editor);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->titleLabel()->text(), QStringLiteral("Gradient Fill"));
    const std::shared_ptr<Layer> layer = editor->state();
    const float angleBefore = layer->fill.angle;
    const int steps = doc->history->undoCount();
    window.toast()->setClock([] { return int64_t(1) << 40; });
    window.toast()->onTick();
    QTest::qWait(300);

    // Two points across the painting's width, clear of the panel (above it, or beside it when
    // it sits lower): a gradient that runs top to bottom shows them alike.
    // The floating navigator (it shows the painting too) stays out of the readings.
    window.dockPanels().navigatorDock->hide();
    QTest::qWait(100);
    double rowY = 150;
    while (rowY > 6 && canvas->canvasToView(QPointF(100, rowY)).y() > panel->y() - 8)
        rowY -= 4;
    const QPoint left = canvas->mapToGlobal(canvas->canvasToView(QPointF(100, rowY)).toPoint());
    const QPoint right = canvas->mapToGlobal(canvas->canvasToView(QPointF(340, rowY)).toPoint());
    const QImage before = grabScreen(&window);
    before.save(test::artifactDir() + QStringLiteral("/gradient_panel_before.png"));
    QVERIFY(!panel->geometry().contains(canvas->mapFromGlobal(left)));
    QVERIFY(!panel->geometry().contains(canvas->mapFromGlobal(right)));
    QVERIFY2(
        qAbs(greyAround(before, left) - greyAround(before, right)) < 12,
        qPrintable(QStringLiteral("%1 %2").arg(greyAround(before, left)).arg(greyAround(before, right))));

    // The painter turns the dial from its top to its left, a quarter turn.
    QDial* dial = editor->angleDial();
    const QPoint centre = dial->rect().center();
    QTest::mousePress(dial, Qt::LeftButton, {}, QPoint(centre.x(), 3));
    QTest::mouseMove(dial, QPoint(8, centre.y() - 12));
    QTest::mouseMove(dial, QPoint(3, centre.y()));
    QTest::mouseRelease(dial, Qt::LeftButton, {}, QPoint(3, centre.y()));
    const float angle = editor->edited().angle;
    QVERIFY2(std::abs(std::abs(angle) - 90.0f) > 30.0f, qPrintable(QString::number(angle)));
    // Applied 120 ms after the last change, recorded 700 ms after that.
    QTRY_COMPARE(layer->fill.angle, angle);
    QTRY_COMPARE_WITH_TIMEOUT(doc->history->undoCount(), steps + 1, 3000);
    QTest::qWait(300);
    const QImage turned = grabScreen(&window);
    turned.save(test::artifactDir() + QStringLiteral("/gradient_panel_turned.png"));
    QVERIFY2(
        qAbs(greyAround(turned, left) - greyAround(turned, right)) > 30,
        qPrintable(QStringLiteral("%1 %2").arg(greyAround(turned, left)).arg(greyAround(turned, right))));

    // Ctrl+Z closes the editor first (its edits stand), the next one takes the turn back.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!panel->isVisible());
    QCOMPARE(layer->fill.angle, angle);
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(layer->fill.angle, angleBefore);
    QCOMPARE(doc->history->undoCount(), steps);
    QTest::qWait(300);
    const QImage undone = grabScreen(&window);
    undone.save(test::artifactDir() + QStringLiteral("/gradient_panel_undone.png"));
    QVERIFY(qAbs(greyAround(undone, left) - greyAround(before, left)) < 8);
    QVERIFY(qAbs(greyAround(undone, right) - greyAround(before, right)) < 8);
}

QTEST_MAIN(TestGradientFillPanelGl)
#include "test_gradient_fill_panel_gl.moc"
