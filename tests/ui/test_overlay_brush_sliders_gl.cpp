// The default sliders and buttons of a fresh installation on the real main window (X server,
// real GL): the brush slider on the left, the colour slider at the top, the button bar on the
// right; the Size lane dragged with the mouse resizes the brush, its outline on the canvas and
// the brush panel's row; the lasso paint tool swaps the brush slider for the lasso one. Read
// back from the X server.
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_manager.h"

#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QScreen>
#include <QtTest>

using namespace vesk;
using A = OverlaySlider::Attr;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect onScreen(const QWidget* w) {
    return QRect(w->mapToGlobal(QPoint()) - w->screen()->geometry().topLeft(), w->size());
}

OverlaySlider* sliderOf(const MainWindow& w, const QString& key) {
    for (OverlaySlider* s : w.overlaySliders())
        if (s->key == key)
            return s;
    return nullptr;
}

// The span of pixels off the white paper on the row through centre, searched out to reach
// pixels on either side: the drawn width of the brush outline.
int outlineSpan(const QImage& shot, QPoint centre, int reach) {
    int left = -1;
    int right = -1;
    for (int x = std::max(0, centre.x() - reach); x <= std::min(shot.width() - 1, centre.x() + reach); ++x) {
        if (qGray(shot.pixel(x, centre.y())) < 235) {
            if (left < 0)
                left = x;
            right = x;
        }
    }
    return left < 0 ? 0 : right - left + 1;
}

} // namespace

class TestOverlayBrushSlidersGl : public QObject {
    Q_OBJECT
private slots:
    void defaultsOnThePainting();
};

void TestOverlayBrushSlidersGl::defaultsOnThePainting() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    test::ScopedSettingsStore store;
    MainWindow window;
    // The floating navigator starts over the canvas's top right, where the bar is.
    window.dockPanels().navigatorDock->hide();
    window.addDocument(MainWindow::makeBlankDocument(900, 700), QString(), true);
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CanvasWidget* canvas = window.canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());

    OverlaySlider* brushSlider = sliderOf(window, QStringLiteral("sliderA"));
    OverlaySlider* colour = sliderOf(window, QStringLiteral("sliderColour"));
    OverlaySlider* lasso = sliderOf(window, QStringLiteral("sliderLassoA"));
    QVERIFY(brushSlider && colour && lasso);
    QCOMPARE(window.overlayButtonBars().size(), size_t(1));
    OverlayButtonBar* bar = window.overlayButtonBars()[0];
    QTRY_VERIFY(brushSlider->isVisible() && colour->isVisible() && bar->isVisible());
    QVERIFY(!lasso->isVisible());
    // Where a painter finds them: the brush lanes along the left edge, the colour lanes across
    // the top, the buttons upright at the right near the top.
    const QRect c = canvas->rect();
    QVERIFY(brushSlider->isVertical() && brushSlider->x() < 40 &&
            std::abs(brushSlider->geometry().center().y() - c.center().y()) < c.height() / 4);
    QVERIFY(!colour->isVertical() && colour->y() < 40 &&
            std::abs(colour->geometry().center().x() - c.center().x()) < c.width() / 4);
    QVERIFY(bar->geometry().right() > c.right() - 40 && bar->y() < c.height() / 4);

    // The brush outline where the pen hovers, before and after the Size lane is dragged.
    BrushSettings& live = canvas->engine().settings;
    const QPoint hover = c.center() + QPoint(120, 0);
    const auto outlineNow = [&] {
        QTest::mouseMove(canvas, hover);
        canvas->update();
        QTest::qWait(250);
        const QImage shot = grabScreen(&window);
        return std::make_pair(shot, outlineSpan(shot, onScreen(canvas).topLeft() + hover, 200));
    };
    const float sizeBefore = live.size;
    const auto [shotBefore, spanBefore] = outlineNow();
    shotBefore.save(test::artifactDir() + QStringLiteral("/overlay_defaults_brush.png"));

    // Drag the Size lane (log scale 1..3000) down to half its track: some 55 px.
    const QRect track = brushSlider->laneTrackRect(0);
    const QPoint from(track.center().x(),
                      track.bottom() - int(track.height() * std::log(sizeBefore) / std::log(3000.0f)));
    const QPoint to(track.center().x(), track.bottom() - int(track.height() * 0.5f));
    QTest::mousePress(brushSlider, Qt::LeftButton, {}, from);
    QTest::mouseMove(brushSlider, (from + to) / 2);
    QTest::mouseMove(brushSlider, to);
    QTest::mouseRelease(brushSlider, Qt::LeftButton, {}, to);
    const float sizeAfter = live.size;
    QVERIFY2(sizeAfter > 40.0f && sizeAfter < 70.0f, qPrintable(QString::number(sizeAfter)));
    const double boxSize = window.dockPanels().brushPanel->tipControls().size->value();
    QVERIFY2(std::abs(boxSize - double(sizeAfter)) < 0.51, qPrintable(QString::number(boxSize)));
    const float expectedBefore = 2.0f * canvas->cursorRadius(sizeBefore);
    QVERIFY2(std::abs(spanBefore - expectedBefore) < 6.0f, qPrintable(QString::number(spanBefore)));
    const auto [shotAfter, spanAfter] = outlineNow();
    shotAfter.save(test::artifactDir() + QStringLiteral("/overlay_defaults_size_dragged.png"));
    const float expected = 2.0f * canvas->cursorRadius(sizeAfter);
    QVERIFY2(
        spanAfter < spanBefore && std::abs(spanAfter - expected) < 6.0f,
        qPrintable(
            QStringLiteral("before %1 after %2 expected %3").arg(spanBefore).arg(spanAfter).arg(expected)));

    // The lasso paint tool, chosen with its key on the canvas: its slider takes the left edge.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_G);
    QCOMPARE(canvas->activeTool(), ToolType::LassoPaint);
    QTRY_VERIFY(lasso->isVisible());
    QVERIFY(!brushSlider->isVisible());
    QVERIFY(lasso->x() < 40);
    QTest::qWait(250);
    grabScreen(&window).save(test::artifactDir() + QStringLiteral("/overlay_defaults_lasso.png"));
}

QTEST_MAIN(TestOverlayBrushSlidersGl)
#include "test_overlay_brush_sliders_gl.moc"
