// The colour panel in the real main window under Xvfb, used with the mouse as a painter would:
// the "Colour" dock with its wheel, slider groups and recent colours on screen, a colour picked
// on the wheel painting the next stroke, and the panel floated with "Transparent background".
// The screen is read back from the X server into the test's artefact folder.
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "settings/app_settings.h"
#include "support/blank_painting_start.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/colour/colour_panel.h"
#include "ui/colour/colour_wheel.h"
#include "ui/colour/mix_inspector_dialog.h"
#include "ui/colour/mix_inspector_state.h"
#include "ui/colour/mix_plane_widget.h"
#include "ui/colour/quantise_dialog.h"
#include "ui/colour/ramp_strip.h"
#include "ui/colour/recent_colours_widget.h"
#include "ui/colour/wheel_area.h"
#include "ui/mainwindow/main_window.h"
#include "ui/widgets/dock_title_bar.h"
#include "ui/widgets/slider_group_block.h"
#include "ui/widgets/transparent_grip.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

QImage grabScreen(const QWidget* window, const QString& name) {
    const QImage shot = window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QDir(test::artifactDir()).filePath(name));
    return shot;
}

QColor onScreen(const QImage& shot, const QWidget* widget, QPoint at) {
    return shot.pixelColor(widget->mapToGlobal(at));
}

QString describe(QColor c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The wheel's ring in its first layout: the hue at an angle clockwise from straight up.
QPoint ringPoint(const ColourWheel* wheel, double degrees) {
    const double outer = std::min(wheel->width(), wheel->height()) / 2.0 - 2.0;
    const double r = outer - 10.0;
    const double a = degrees * 3.14159265358979323846 / 180.0;
    return QPoint(wheel->width() / 2 + int(std::lround(r * std::sin(a))),
                  wheel->height() / 2 - int(std::lround(r * std::cos(a))));
}

// The top right corner of the saturation/value square: full saturation and value.
QPoint squareTopRight(const ColourWheel* wheel) {
    const double outer = std::min(wheel->width(), wheel->height()) / 2.0 - 2.0;
    const double s = std::sqrt(2.0) * (outer - 20.0) * 0.9;
    return QPoint(wheel->width() / 2 + int(s / 2.0) - 2, wheel->height() / 2 - int(s / 2.0) + 2);
}

Colour paintedAt(const Document& doc, int x, int y) {
    return doc.layers->activeLayer()->pixels->pixelAt(x, y);
}

} // namespace

class TestMainWindowColourGl : public QObject {
    Q_OBJECT

private slots:
    void colourPanelOnScreen();
    void mixInspectorOnScreen();
};

void TestMainWindowColourGl::colourPanelOnScreen() {
    test::ScopedSettingsStore store;
    applyTheme(AppSettings::instance().uiTheme());
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!(canvas->context() && canvas->format().majorVersion() >= 4))
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    canvas->setBrushSmoothing(0.0f);
    const std::shared_ptr<Document> doc = window->currentDocument();
    QVERIFY(doc);

    ColourPanel* panel = window->dockPanels().colourPanel;
    QDockWidget* dock = window->dockPanels().colourDock;
    QVERIFY(panel && dock);
    QTRY_VERIFY(panel->isVisible());
    ColourWheel* wheel = panel->wheel();
    QVERIFY(wheel->isVisible());
    QVERIFY(wheel->width() > 120 && wheel->height() > 120);
    QVERIFY(panel->hsvBlock()->isVisible());
    QVERIFY(panel->rgbBlock()->isVisible());
    QVERIFY(!panel->labBlock()->isVisible());
    QVERIFY(panel->recentColours()->isVisible());

    const auto stroke = [canvas](QPointF from, QPointF to) {
        test::mouseStroke(canvas, canvas->canvasToView(from), canvas->canvasToView(to));
        QCoreApplication::processEvents();
    };

    // Full saturation and value in the square, red on the ring: the next stroke is red.
    test::mouseStroke(wheel, QPointF(wheel->width() / 2.0, wheel->height() / 2.0), squareTopRight(wheel), 6);
    test::mouseStroke(wheel, ringPoint(wheel, 5.0), ringPoint(wheel, 0.0), 4);
    QVERIFY2(panel->saturation() > 0.95f && panel->value() > 0.95f,
             qPrintable(QStringLiteral("%1 %2").arg(panel->saturation()).arg(panel->value())));
    stroke({300, 300}, {900, 300});
    const Colour red = paintedAt(*doc, 600, 300);
    QVERIFY2(red.r > 0.9f && red.g < 0.15f && red.b < 0.15f,
             qPrintable(QStringLiteral("%1 %2 %3").arg(red.r).arg(red.g).arg(red.b)));

    // A drag round the ring to a third of the way: green.
    test::mouseStroke(wheel, ringPoint(wheel, 100.0), ringPoint(wheel, 120.0), 5);
    QVERIFY2(std::abs(panel->hue() - 120.0f) < 3.0f, qPrintable(QString::number(panel->hue())));
    stroke({300, 500}, {900, 500});
    const Colour green = paintedAt(*doc, 600, 500);
    QVERIFY2(green.g > 0.85f && green.r < 0.2f && green.b < 0.2f,
             qPrintable(QStringLiteral("%1 %2 %3").arg(green.r).arg(green.g).arg(green.b)));
    QVERIFY(panel->spin(ColourPanel::G)->value() > 235);

    // On screen: the newest recent colour first, the one before it next to it.
    QTest::qWait(100);
    const QImage docked = grabScreen(window, QStringLiteral("colour_dock.png"));
    const QColor newest = onScreen(docked, panel->recentColours(), QPoint(10, 10));
    const QColor older = onScreen(docked, panel->recentColours(), QPoint(28, 10));
    QVERIFY2(newest.green() > 200 && newest.red() < 60, qPrintable(describe(newest)));
    QVERIFY2(older.red() > 200 && older.green() < 60, qPrintable(describe(older)));
    // The wheel's ring is drawn in colour.
    const QColor ringRight = onScreen(docked, wheel, ringPoint(wheel, 120.0));
    QVERIFY2(ringRight.green() > 180 && ringRight.red() < 90, qPrintable(describe(ringRight)));

    // The "Q" button opens the quantise dialog; the palette target shows its ramp.
    panel->wheelArea()->quantiseButton()->click();
    QuantiseDialog* quantise = panel->quantiseDialog();
    QVERIFY(quantise);
    QVERIFY(QTest::qWaitForWindowExposed(quantise));
    quantise->modeCombo()->setCurrentIndex(1);
    quantise->showQuantisedBox()->click();
    quantise->move(dock->mapToGlobal(QPoint(-quantise->width() - 20, 40)));
    QTest::qWait(200);
    const QImage withDialog = grabScreen(window, QStringLiteral("quantise_dialog.png"));
    const QColor strip =
        onScreen(withDialog, quantise->rampStrip(), QPoint(quantise->rampStrip()->width() / 2, 13));
    QVERIFY2(strip != QColor(40, 40, 40), qPrintable(describe(strip)));
    quantise->closeButton()->click();
    QVERIFY(!quantise->isVisible());
    quantise->showQuantisedBox()->click();
    quantise->modeCombo()->setCurrentIndex(0);

    // Floated over the canvas with the transparent look.
    panel->transparentBackgroundAction()->setChecked(true);
    QVERIFY(!panel->transparentApplied());
    dock->setFloating(true);
    const QPoint over = canvas->mapToGlobal(QPoint(canvas->width() / 2 - 150, 120));
    dock->setGeometry(QRect(over, QSize(300, 560)));
    QTRY_VERIFY(panel->transparentApplied());
    QTRY_VERIFY(dock->isVisible());
    QVERIFY(qobject_cast<DockTitleBar*>(dock->titleBarWidget()));
    QVERIFY(dock->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(panel->resizeGrip()->isVisible());
    QTRY_VERIFY(dock->windowHandle() && dock->windowHandle()->format().hasAlpha());
    QTest::qWait(200);
    grabScreen(window, QStringLiteral("colour_dock_floating_transparent.png"));

    // Docked again: the plain look.
    dock->setFloating(false);
    QTRY_VERIFY(!panel->transparentApplied());
    QVERIFY(!panel->resizeGrip()->isVisible());
    QVERIFY(!dock->testAttribute(Qt::WA_TranslucentBackground));
}

// Help > Developer > Colour Mixing Inspector... in the real window: the plane with its disc, hue
// loop and both paths; B dragged with the mouse; the entry raising the same window again.
void TestMainWindowColourGl::mixInspectorOnScreen() {
    test::ScopedSettingsStore store;
    applyTheme(AppSettings::instance().uiTheme());
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    QAction* entry = window->commandMenuActions().mixInspector;
    QVERIFY(entry && entry->isEnabled());
    window->canvasWidget()->engine().foregroundColour = Colour{0.9f, 0.2f, 0.1f, 1.0f};
    entry->trigger();
    MixInspectorDialog* dialog = window->mixInspector();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->move(window->mapToGlobal(QPoint(300, 120)));
    MixPlaneWidget* plane = dialog->plane();
    QTest::qWait(300);
    QVERIFY(plane->planeValid());
    const QImage before = grabScreen(window, QStringLiteral("mix_inspector.png"));
    // The disc: coloured inside, the widget's own background at the corner.
    const QColor inside =
        onScreen(before, plane, (plane->centre() + QPointF(plane->discRadius() / 2.0, 0)).toPoint());
    const QColor corner = onScreen(before, plane, QPoint(2, 2));
    QVERIFY2(inside != corner, qPrintable(describe(inside)));

    const QString readout = dialog->readout()->text();
    const QPointF b = plane->planePosition(dialog->state().colourB);
    const QPointF target = plane->centre() + QPointF(-plane->discRadius() / 3.0, plane->discRadius() / 3.0);
    QTest::mousePress(plane, Qt::LeftButton, Qt::NoModifier, b.toPoint());
    QTest::mouseMove(plane, ((b + target) / 2).toPoint());
    QTest::mouseMove(plane, target.toPoint());
    QTest::mouseRelease(plane, Qt::LeftButton, Qt::NoModifier, target.toPoint());
    QVERIFY(dialog->readout()->text() != readout);
    const QPointF moved = plane->planePosition(dialog->state().colourB);
    QVERIFY2(std::hypot(moved.x() - b.x(), moved.y() - b.y()) > 20.0, "B's dot did not move");
    QTest::qWait(200);
    grabScreen(window, QStringLiteral("mix_inspector_dragged.png"));

    // "A = Foreground" reads the painter's colour now; the entry raises the same window.
    dialog->foregroundButton()->click();
    QVERIFY(dialog->readout()->text().startsWith(QStringLiteral("A        ") +
                                                 mixColourText(Colour{0.9f, 0.2f, 0.1f, 1.0f})));
    dialog->hide();
    entry->trigger();
    QCOMPARE(window->mixInspector(), dialog);
    QVERIFY(dialog->isVisible());
}

QTEST_MAIN(TestMainWindowColourGl)
#include "test_main_window_colour_gl.moc"
