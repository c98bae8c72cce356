// The on-canvas slider on the real canvas of a main window (X server, real GL): a Size lane
// dragged with the mouse shows its readout and moves its marker, and a colour slider draws its
// three ramps over the painting. Read back from the X server.
#include "canvas/canvas_widget.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_slider.h"

#include <QScreen>
#include <QToolTip>
#include <QtTest>

#include <cmath>

using namespace vesk;
using A = OverlaySlider::Attr;

namespace {

// Grabs the whole screen rather than the widget, so the pixels are those the display shows, GL
// canvas included. Positions in the image count from the screen's corner, not from the window's.
QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

OverlayPanel::OverlayLayout docked(int edge, float along) {
    OverlayPanel::OverlayLayout l;
    l.edge = edge;
    l.along = along;
    return l;
}

// The largest difference in a single channel, alpha ignored, so one threshold bounds red, green
// and blue alike: (10, 20, 30) against (12, 50, 30) gives 30.
int distance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

class TestOverlaySliderGl : public QObject {
    Q_OBJECT
private slots:
    void sizeLaneDragAndColourRamps();
};

void TestOverlaySliderGl::sizeLaneDragAndColourRamps() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    // Declared before the window, so it is in place when the window is built and is destroyed
    // after it.
    test::ScopedSettingsStore store;
    MainWindow window;
    window.addDocument(MainWindow::makeBlankDocument(800, 600), QString(), true);
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CanvasWidget* canvas = window.canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    // An exposed window does not prove that the canvas has finished its GL set-up, so this polls
    // before the engine is used.
    QTRY_VERIFY(canvas->isGlInitialised());

    auto* size = new OverlaySlider(QStringLiteral("testSize"), canvas, {A::Size});
    window.overlayManager()->add(size, docked(OverlayPanel::Left, 0.5f));
    size->syncFromBrush(canvas->engine().settings, 0.0f);
    auto* hsv = new OverlaySlider(QStringLiteral("testHsv"), canvas, {A::Hue, A::Saturation, A::Value});
    window.overlayManager()->add(hsv, docked(OverlayPanel::Right, 1.0f));
    hsv->setColour(Colour{0.2f, 0.5f, 0.9f, 1.0f});
    hsv->refreshColourRamp();
    QVERIFY(size->isVisible() && hsv->isVisible());
    QVERIFY(size->isVertical() && hsv->isVertical());

    // Drag the Size lane from its middle up to three quarters of the track.
    const QRect track = size->laneTrackRect(0);
    QSignalSpy edited(size, &OverlaySlider::edited);
    // Widget y grows downwards while the lane's t grows upwards. On a 200 px track the drag goes
    // from top + 100 to top + 50, which is t = 0.75.
    const QPoint from(track.center().x(), track.top() + track.height() / 2);
    const QPoint to(track.center().x(), track.top() + track.height() / 4);
    QTest::mousePress(size, Qt::LeftButton, {}, from);
    // The stop halfway gives the slider a second move to report, as the count of edited signals
    // below expects.
    QTest::mouseMove(size, (from + to) / 2);
    QTest::mouseMove(size, to);
    QVERIFY(edited.size() >= 2);
    const OverlaySlider::Lane& lane = size->lanes()[0];
    QVERIFY(std::abs(lane.t - 0.75f) < 0.01f);
    const QString readout = QStringLiteral("Size: %1 px").arg(std::lround(OverlaySlider::laneValue(lane)));
    QCOMPARE(QToolTip::text(), readout);
    QCOMPARE(edited.last()[1].toFloat(), OverlaySlider::laneValue(lane));
    QTest::qWait(300);
    // Taken while the button is still down, so the image shows the state in mid-drag.
    const QImage dragging = grabScreen(&window);
    dragging.save(test::artifactDir() + QStringLiteral("/overlay_slider_dragging.png"));
    QTest::mouseRelease(size, Qt::LeftButton, {}, to);

    // The marker sits at the fill's end: fill (Highlight) below it, the bare track above.
    const int f = int(float(track.height()) * lane.t);
    // With a 200 px track and t = 0.75, f is 150 and the marker lies 150 rows above the track's
    // last row. The other two probes stand 10 px off to clear the marker's thickness.
    const QPoint markerAt = size->mapToGlobal(QPoint(track.center().x(), track.bottom() - f));
    const QPoint fillAt = size->mapToGlobal(QPoint(track.center().x(), track.bottom() - f + 10));
    const QPoint bareAt = size->mapToGlobal(QPoint(track.center().x(), track.bottom() - f - 10));
    // mapToGlobal gives desktop coordinates, which differ from image coordinates when the screen
    // does not start at (0, 0).
    const QPoint originOnScreen = window.screen()->geometry().topLeft();
    const QRgb marker = dragging.pixel(markerAt - originOnScreen);
    const QRgb fill = dragging.pixel(fillAt - originOnScreen);
    const QRgb bare = dragging.pixel(bareAt - originOnScreen);
    const QColor highlight = size->palette().color(QPalette::Highlight);
    QVERIFY2(distance(fill, highlight.rgb()) < 40, qPrintable(QColor(fill).name() + " " + highlight.name()));
    // The same limit of 40 from the other side: one colour cannot pass both checks, so fill and
    // bare track must really differ.
    QVERIFY2(distance(bare, highlight.rgb()) > 40, qPrintable(QColor(bare).name()));
    // The marker is drawn in the text colour.
    const QColor ink = size->palette().color(QPalette::WindowText);
    QVERIFY2(distance(marker, ink.rgb()) < 40, qPrintable(QColor(marker).name() + " " + ink.name()));
    QVERIFY(distance(bare, ink.rgb()) > 60);

    // The colour slider's three ramps, read back pixel for pixel away from their markers.
    QTest::qWait(200);
    const QImage shot = grabScreen(&window);
    shot.save(test::artifactDir() + QStringLiteral("/overlay_slider_colour.png"));
    for (int i = 0; i < 3; ++i) {
        const QRect r = hsv->laneTrackRect(i);
        const QImage& ramp = hsv->lanes()[size_t(i)].ramp;
        // One ramp row per track row is what lets row j be compared below without scaling.
        QCOMPARE(ramp.height(), r.height());
        // The marker's row counted from the track's top, like j. With 101 rows and t = 0.9 it is
        // 100 - 90 = 10.
        const int markerRow =
            r.bottom() - int(float(r.bottom() - r.top()) * hsv->lanes()[size_t(i)].t) - r.top();
        int checked = 0;
        for (int j = 6; j < r.height() - 6; j += 17) {
            if (std::abs(j - markerRow) < 8)
                continue;
            const QPoint at = hsv->mapToGlobal(QPoint(r.center().x(), r.top() + j)) - originOnScreen;
            const QRgb seen = shot.pixel(at);
            const QRgb want = ramp.pixel(0, j);
            QVERIFY2(distance(seen, want) < 12,
                     qPrintable(QStringLiteral("lane %1 row %2: %3 vs %4")
                                    .arg(i)
                                    .arg(j)
                                    .arg(QColor(seen).name(), QColor(want).name())));
            ++checked;
        }
        // The skipped band is 15 rows wide and the step is 17, so the marker costs at most one
        // sample. Asking for six makes a very short track fail instead of passing on hardly any
        // comparisons.
        QVERIFY(checked > 5);
    }
    // The hue ramp runs through strongly different colours.
    const QRect hueTrack = hsv->laneTrackRect(0);
    const QRgb top =
        shot.pixel(hsv->mapToGlobal(QPoint(hueTrack.center().x(), hueTrack.top() + 8)) - originOnScreen);
    // Between fully saturated colours a third of the hue circle apart, some channel changes by the
    // full 255, so 150 leaves room for the 8 px offset of the first probe.
    const QRgb third =
        shot.pixel(hsv->mapToGlobal(QPoint(hueTrack.center().x(), hueTrack.top() + hueTrack.height() / 3)) -
                   originOnScreen);
    QVERIFY(distance(top, third) > 150);

    // The manager lets go of the sliders before they are deleted. Their parent, the canvas, is
    // still alive here, and a deleted child leaves its parent's list, so nothing is deleted twice.
    window.overlayManager()->remove(size);
    window.overlayManager()->remove(hsv);
    delete size;
    delete hsv;
}

QTEST_MAIN(TestOverlaySliderGl)
#include "test_overlay_slider_gl.moc"
