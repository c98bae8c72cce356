// Blend If in the real main window under Xvfb with the GPU renderer: on a two-layer painting,
// the Layer Properties dialog's "This Layer" black handle dragged to the right drops the top
// layer's dark pixels out of the canvas while the dialog is open (read back from the X
// server), a custom channel row is added, and OK keeps it all as one undo step. The screens
// before and after and the dialog with its custom row are written to the artefact folder.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/blank_painting_start.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/adjust/blend_if_bar.h"
#include "ui/adjust/blend_if_widget.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/dialogs/layer_properties_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace vesk;

class TestBlendIfGl : public QObject {
    Q_OBJECT

private slots:
    void draggingThisLayerDropsDarkPixels();
};

namespace {

const QColor kBelow(60, 120, 220); // the lower layer
const QColor kDark(30, 30, 30);    // grey level 30: dropped by a black limit of 100
const QColor kLight(240, 200, 40); // grey level about 194: kept

void fillRect(TiledCanvas& canvas, QRect r, const QColor& c) {
    const Colour colour{float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f};
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            canvas.setPixel(x, y, colour);
}

QImage grabScreen(QWidget* w) {
    return w->screen()->grabWindow(0).toImage();
}

// The screen colour at the middle of a small square, averaged so that a stray pixel of the
// canvas's filtering cannot decide a test.
QColor screenColourAt(const QImage& screen, QPoint p) {
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = p.y() - 2; y <= p.y() + 2; ++y)
        for (int x = p.x() - 2; x <= p.x() + 2; ++x)
            if (screen.rect().contains(x, y)) {
                const QColor c = screen.pixelColor(x, y);
                r += c.red();
                g += c.green();
                b += c.blue();
                ++n;
            }
    return n ? QColor(r / n, g / n, b / n) : QColor();
}

bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

void dragBlackHandle(BlendIfBar* bar, int to) {
    const int y = 40;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(int(std::lround(bar->levelX(0))), y));
    for (int level = 10; level <= to; level += 10)
        QTest::mouseMove(bar, QPoint(int(std::lround(bar->levelX(level))), y));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(int(std::lround(bar->levelX(to))), y));
}

} // namespace

void TestBlendIfGl::draggingThisLayerDropsDarkPixels() {
    test::ScopedSettingsStore store;
    std::unique_ptr<QWidget> widget = createMainWindow();
    vesk::test::startOnBlankPainting(widget.get());
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(canvas && canvas->context());
    const std::shared_ptr<Document> doc = window->currentDocument();
    QVERIFY(doc);

    // The left part of the painting: the lower layer blue, the top layer dark on its left half
    // and light on its right half.
    const int w = doc->width(), h = doc->height();
    const QRect area(w / 20, h / 10, w * 2 / 5, h * 4 / 5);
    LayerStack& layers = *doc->layers;
    fillRect(*layers.activeLayer()->pixels, area, kBelow);
    const LayerPtr top = layers.addLayer("Top");
    layers.activeIndex = layers.indexOf(top.get());
    QRect darkHalf = area;
    darkHalf.setWidth(area.width() / 2);
    QRect lightHalf = area;
    lightHalf.setLeft(darkHalf.right() + 1);
    fillRect(*top->pixels, darkHalf, kDark);
    fillRect(*top->pixels, lightHalf, kLight);
    window->refreshLayerUi();
    window->refreshWholeCanvas();
    canvas->update();

    const auto onScreen = [&](QRect r) {
        return canvas->mapToGlobal(canvas->canvasToView(QPointF(r.center())).toPoint());
    };
    const QPoint darkProbe = onScreen(darkHalf);
    const QPoint lightProbe = onScreen(lightHalf);
    QTRY_VERIFY_WITH_TIMEOUT(near(screenColourAt(grabScreen(window), darkProbe), kDark), 5000);
    QVERIFY(near(screenColourAt(grabScreen(window), lightProbe), kLight));

    ui::setColourPrompt([](const QColor&, QWidget*, const QString&, bool) { return QColor(240, 200, 40); });
    const int stepsBefore = doc->history->undoCount();
    QImage before, after, dialogShot;
    QColor darkDuring, lightDuring;
    QRect dialogRect;
    int initialHeight = 0, grownHeight = 0, heightCap = 0;
    bool done = false;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<LayerPropertiesDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        // Beside the painted area, on the right of the screen.
        const QRect avail = dialog->screen()->availableGeometry();
        dialog->move(avail.right() - dialog->frameGeometry().width() - 20, avail.top() + 40);
        QTest::qWait(300);
        before = grabScreen(window);
        dragBlackHandle(dialog->blendIfEditor()->thisLayerBar(), 100);
        for (int i = 0; i < 100 && !near(screenColourAt(grabScreen(window), darkProbe), kBelow); ++i)
            QTest::qWait(50);
        after = grabScreen(window);
        darkDuring = screenColourAt(after, darkProbe);
        lightDuring = screenColourAt(after, lightProbe);
        dialogRect = dialog->frameGeometry();

        // A custom channel row, the dialog growing on the next turn.
        QTimer::singleShot(0, [] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("Choose colour..."))
                        a->trigger();
        });
        initialHeight = dialog->initialHeight();
        heightCap = int(std::floor(0.85 * dialog->screen()->availableGeometry().height()));
        dialog->blendIfEditor()->addButton()->click();
        QTest::qWait(400);
        grownHeight = dialog->height();
        dialogShot = dialog->screen()->grabWindow(0).toImage().copy(dialog->frameGeometry());
        dialog->accept();
        done = true;
    });
    poll.start();
    QTimer::singleShot(0, window, &MainWindow::applyLayerProperties);
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 5000);
    ui::setColourPrompt({});

    const QString dir = test::artifactDir();
    QDir().mkpath(dir);
    before.save(dir + QStringLiteral("/blend_if_before.png"));
    after.save(dir + QStringLiteral("/blend_if_after.png"));
    dialogShot.save(dir + QStringLiteral("/blend_if_dialog_custom_row.png"));

    QVERIFY2(!dialogRect.contains(darkProbe) && !dialogRect.contains(lightProbe),
             "the dialog covers a probe");
    QVERIFY2(near(screenColourAt(before, darkProbe), kDark),
             qPrintable(describe(screenColourAt(before, darkProbe))));
    // The dark pixels dropped out and show the layer below; the light ones stayed.
    QVERIFY2(near(darkDuring, kBelow), qPrintable(describe(darkDuring)));
    QVERIFY2(near(lightDuring, kLight), qPrintable(describe(lightDuring)));

    // The row made room for itself: the dialog grew by one row's height.
    QVERIFY(initialHeight > 0);
    QVERIFY2(initialHeight + 137 < heightCap, "the screen is too small to see the dialog grow");
    QCOMPARE(grownHeight, initialHeight + 137);

    // OK kept it as one step, and undo takes the dark pixels back.
    QCOMPARE(top->blendIf.thisLayer[0], (BlendIfRange{100, 100, 255, 255}));
    QCOMPARE(int(top->blendIf.custom.size()), 1);
    QCOMPARE(doc->history->undoCount(), stepsBefore + 1);
    window->onUndo();
    QVERIFY(top->blendIf.isDefault());
    QTRY_VERIFY_WITH_TIMEOUT(near(screenColourAt(grabScreen(window), darkProbe), kDark), 5000);
}

QTEST_MAIN(TestBlendIfGl)
#include "test_blend_if_gl.moc"
