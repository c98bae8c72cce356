// The layer panel at work in the real main window under Xvfb with the GPU renderer: on a
// painting of coloured squares with a group, an eye dragged across two rows hides both layers,
// an Alt click on a row's clip zone clips it to the layer below, and the group's button folds
// it away; the document's layers follow, the canvas drops the hidden squares and the clipped
// part, and the screen (rows, badges, the clipping arrow, the canvas) is written to the
// artefact folder.
#include "app/main_window_factory.h"
#include "settings/app_settings.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "canvas/tool_type.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/layers/row_decor_overlay.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/layer_list_widget.h"
#include "ui/panels/layer_panel.h"
#include "ui/panels/layer_pick_popup.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/navigator_thumbnail.h"

#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace vesk;

namespace {

const QColor kPaper(235, 235, 225);
const QColor kRed(210, 40, 40);
const QColor kYellow(230, 200, 40);
const QColor kGreen(40, 170, 70);
const QColor kBlue(40, 80, 210);
const QColor kInner(150, 60, 170);

void fillRect(TiledCanvas& canvas, QRect r, const QColor& c) {
    const Colour colour{float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f};
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            canvas.setPixel(x, y, colour);
}

QImage grabScreen(QWidget* w) {
    return w->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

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

bool near(const QColor& a, const QColor& b, int tolerance = 14) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TestMainWindowLayersGl : public QObject {
    Q_OBJECT

private slots:
    void sweepClipAndFold();
    void panelsFollowThePainting();
};

void TestMainWindowLayersGl::sweepClipAndFold() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the canvas is read back from the X server");
    test::ScopedSettingsStore store;
    applyTheme(AppSettings::instance().uiTheme());
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });

    // Stack, bottom first: 0 paper, 1 Red, 2 Yellow, 3 Green, 4 Blue (half over Green),
    // 5 end marker, 6 Inner, 7 folder "Group 1".
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(600, 400);
    LayerStack& layers = *doc->layers;
    fillRect(*layers.layerAt(0)->pixels, QRect(0, 0, 600, 400), kPaper);
    auto add = [&layers](const char* name, QRect r, const QColor& c) {
        const LayerPtr layer = layers.addLayer(name);
        fillRect(*layer->pixels, r, c);
        return layer;
    };
    const QRect redSquare(30, 40, 100, 100), yellowSquare(160, 40, 100, 100), greenSquare(290, 40, 100, 100);
    const QRect blueSquare(340, 60, 100, 60), innerSquare(100, 240, 200, 100);
    const LayerPtr red = add("Red", redSquare, kRed);
    const LayerPtr yellow = add("Yellow", yellowSquare, kYellow);
    add("Green", greenSquare, kGreen);
    const LayerPtr blue = add("Blue", blueSquare, kBlue);
    add("Inner", innerSquare, kInner);
    QCOMPARE(layers.groupLayers(5, 1, "Group 1"), 7);
    layers.setActiveIndex(4);
    window->addDocument(doc, QStringLiteral("layers"), true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(canvas && canvas->context());
    LayerPanel* panel = window->dockPanels().layerPanel;
    QVERIFY(panel && panel->isVisible());
    // The floating navigator opens over the right docks; moved down onto the canvas's corner
    // it leaves the rows in view.
    if (QDockWidget* navigator = window->dockPanels().navigatorDock; navigator && navigator->isFloating())
        navigator->move(canvas->mapToGlobal(QPoint(10, canvas->height() - navigator->height() - 10)));
    QTRY_COMPARE(panel->list()->count(), 7);

    auto onScreen = [canvas](QPoint canvasPoint) {
        return canvas->mapToGlobal(canvas->canvasToView(QPointF(canvasPoint)).toPoint());
    };
    const QPoint redProbe = onScreen(redSquare.center()), yellowProbe = onScreen(yellowSquare.center());
    const QPoint blueOverGreen = onScreen(QPoint(360, 90)), blueAlone = onScreen(QPoint(420, 90));
    QTRY_VERIFY_WITH_TIMEOUT(near(screenColourAt(grabScreen(window), redProbe), kRed), 5000);
    QVERIFY(near(screenColourAt(grabScreen(window), blueAlone), kBlue));
    grabScreen(window).save(QDir(test::artifactDir()).filePath(QStringLiteral("layers_before.png")));

    // The eye of Yellow pressed and dragged down onto Red's; the rows are rebuilt after each
    // change, so the points are taken from the screen beforehand.
    auto eyeCentre = [panel](int layer) {
        QPushButton* eye = panel->rowWidget(panel->rowOfLayer(layer))->eyeButton();
        return eye->mapToGlobal(eye->rect().center());
    };
    const QPoint yellowEye = eyeCentre(2), redEye = eyeCentre(1);
    const int stepsBefore = doc->history->undoCount();
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      window->mapFromGlobal(yellowEye));
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(window->windowHandle(),
                         window->mapFromGlobal(yellowEye + (redEye - yellowEye) * i / 4));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        window->mapFromGlobal(redEye));
    QVERIFY(!yellow->visible);
    QVERIFY(!red->visible);
    QCOMPARE(doc->history->undoCount(), stepsBefore + 2);
    QVERIFY(panel->rowWidget(panel->rowOfLayer(2))->eyeButton()->icon().isNull());

    // Alt on Blue's clip zone: Blue clips to Green below it.
    // The row goes with the rebuild the press causes: the release is sent to the window.
    QLabel* blueThumb = panel->rowWidget(panel->rowOfLayer(4))->layerThumbnail();
    const QPoint clipPoint =
        window->mapFromGlobal(blueThumb->mapToGlobal(QPoint(16, blueThumb->height() - 2)));
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::AltModifier, clipPoint);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::AltModifier, clipPoint);
    QVERIFY(blue->clipped);
    QVERIFY(panel->rowWidget(panel->rowOfLayer(4))->isClipped());

    // The group's button folds it: Inner's row goes.
    QPushButton* expand = panel->rowWidget(panel->rowOfLayer(7))->expandButton();
    const QPoint expandPoint = window->mapFromGlobal(expand->mapToGlobal(expand->rect().center()));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, expandPoint);
    QVERIFY(!layers.layerAt(7)->groupOpen);
    QCOMPARE(panel->list()->count(), 6);
    QCOMPARE(panel->rowOfLayer(6), -1);

    // The canvas: hidden squares gone, Blue only over Green.
    QTRY_VERIFY_WITH_TIMEOUT(near(screenColourAt(grabScreen(window), redProbe), kPaper), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(near(screenColourAt(grabScreen(window), blueAlone), kPaper), 5000);
    const QImage after = grabScreen(window);
    after.save(QDir(test::artifactDir()).filePath(QStringLiteral("layers_after.png")));
    QVERIFY2(near(screenColourAt(after, yellowProbe), kPaper),
             qPrintable(describe(screenColourAt(after, yellowProbe))));
    QVERIFY2(near(screenColourAt(after, blueOverGreen), kBlue),
             qPrintable(describe(screenColourAt(after, blueOverGreen))));
    // The clipping arrow of Blue's row in the accent colour, on the screen.
    LayerItemWidget* clipped = panel->rowWidget(panel->rowOfLayer(4));
    const QPoint stem = clipped->mapToGlobal(QPoint(3, clipped->height() / 2));
    const QRgb accent = RowDecorOverlay::accent().rgb();
    int accentPixels = 0;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -2; dx <= 5; ++dx) {
            const QColor c = after.pixelColor(stem + QPoint(dx, dy));
            accentPixels += near(c, QColor(accent), 40) ? 1 : 0;
        }
    QVERIFY2(accentPixels >= 4, qPrintable(QString::number(accentPixels)));
    const QRect panelRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    after.copy(panelRect).save(QDir(test::artifactDir()).filePath(QStringLiteral("layers_panel.png")));
}

// What a painter sees of the docks following the painting: a row dragged onto another moves
// the layer, the opacity slider fades it on the canvas while it is dragged, the navigator
// shows the painting and a click in it pans the view, and a right click with the move tool
// opens the pick popup over the canvas.
void TestMainWindowLayersGl::panelsFollowThePainting() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the canvas is read back from the X server");
    test::ScopedSettingsStore store;
    applyTheme(AppSettings::instance().uiTheme());
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(600, 400);
    LayerStack& layers = *doc->layers;
    fillRect(*layers.layerAt(0)->pixels, QRect(0, 0, 600, 400), kPaper);
    const LayerPtr red = layers.addLayer("Red");
    fillRect(*red->pixels, QRect(100, 100, 200, 150), kRed);
    const LayerPtr blue = layers.addLayer("Blue");
    fillRect(*blue->pixels, QRect(200, 150, 200, 150), kBlue);
    layers.setActiveIndex(2);
    window->addDocument(doc, QStringLiteral("panels"), true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    LayerPanel* panel = window->dockPanels().layerPanel;
    NavigatorPanel* navigator = window->dockPanels().navigatorPanel;
    QVERIFY(canvas && panel && navigator);
    QDockWidget* navigatorDock = window->dockPanels().navigatorDock;
    if (navigatorDock->isFloating())
        navigatorDock->move(canvas->mapToGlobal(QPoint(10, canvas->height() - navigatorDock->height() - 10)));
    auto onScreen = [canvas](QPoint canvasPoint) {
        return canvas->mapToGlobal(canvas->canvasToView(QPointF(canvasPoint)).toPoint());
    };
    const QPoint overlap = onScreen(QPoint(250, 200));
    QTRY_VERIFY_WITH_TIMEOUT(near(screenColourAt(grabScreen(window), overlap), kBlue), 5000);
    const QString dir = test::artifactDir();

    // Red's row dragged onto the upper half of Blue's: Red goes on top.
    QWindow* handle = window->windowHandle();
    auto rowPoint = [&](int layer, int dy) {
        QListWidget* list = panel->list();
        const QRect r = list->visualItemRect(list->item(panel->rowOfLayer(layer)));
        return window->mapFromGlobal(
            list->viewport()->mapToGlobal(QPoint(r.center().x() + 30, r.center().y() + dy)));
    };
    const QPoint from = rowPoint(1, 0), to = rowPoint(2, -8);
    QCursor::setPos(window->mapToGlobal(to));
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(handle, from + (to - from) * i / 10);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, to);
    QTRY_COMPARE(layers.indexOf(red.get()), 2);
    QTRY_VERIFY_WITH_TIMEOUT(near(screenColourAt(grabScreen(window), overlap), kRed), 5000);

    // The opacity slider, dragged on the active layer (Red, now on top), fades it while held.
    layers.setActiveIndex(2);
    window->refreshLayerUi();
    QSlider* slider = panel->opacitySlider();
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.minimum = 0;
    opt.maximum = 100;
    opt.sliderPosition = slider->value();
    const QRect knob =
        slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
    const QPoint knobAt = window->mapFromGlobal(slider->mapToGlobal(knob.center()));
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, knobAt);
    const QPoint halfway = knobAt - QPoint(slider->width() / 2, 0);
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(handle, knobAt + (halfway - knobAt) * i / 6);
    QTRY_VERIFY(red->opacity < 0.8f);
    QColor during;
    for (int i = 0; i < 50; ++i) {
        during = screenColourAt(grabScreen(window), overlap);
        if (!near(during, kRed) && !near(during, kBlue))
            break;
        QTest::qWait(50);
    }
    const QImage fading = grabScreen(window);
    fading.save(QDir(dir).filePath(QStringLiteral("panels_opacity_drag.png")));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, halfway);
    QVERIFY2(!near(during, kRed) && !near(during, kBlue) && during.red() > during.green(),
             qPrintable(describe(during)));
    QCOMPARE(doc->history->undoLabels().constLast(), QStringLiteral("Opacity"));

    // The navigator's picture is the painting; a click on its left part pans the view there.
    QTRY_VERIFY_WITH_TIMEOUT(!navigator->thumbnail()->image().isNull(), 3000);
    QCOMPARE(navigator->thumbnail()->image().size(), QSize(256, 170));
    canvas->setZoom(3.0f);
    QTRY_VERIFY(navigator->zoomLabel()->text() == QStringLiteral("300%"));
    const QRectF before = canvas->visibleCanvasRect();
    NavigatorThumbnail* picture = navigator->thumbnail();
    const QRectF fit = picture->paintingRect();
    const QPoint target =
        picture->mapToGlobal(QPointF(fit.left() + fit.width() * 0.15, fit.center().y()).toPoint());
    // The floating navigator is a window of its own.
    QWidget* navigatorWindow = picture->window();
    QTest::mouseClick(navigatorWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      navigatorWindow->mapFromGlobal(target));
    QTRY_VERIFY(canvas->visibleCanvasRect().center().x() < before.center().x() - 50);
    QTest::qWait(300);
    grabScreen(window).save(QDir(dir).filePath(QStringLiteral("panels_navigator.png")));

    // The move tool's right click: the pick popup over the canvas.
    canvas->zoomToFit();
    QTest::qWait(200);
    canvas->setTool(ToolType::Move);
    const QPoint pick = window->mapFromGlobal(onScreen(QPoint(250, 200)));
    QTest::mouseClick(handle, Qt::RightButton, Qt::NoModifier, pick);
    LayerPickPopup* popup = window->findChild<LayerPickPopup*>();
    QVERIFY(popup);
    QTRY_VERIFY(popup->isVisible());
    QTest::qWait(200);
    grabScreen(window).save(QDir(dir).filePath(QStringLiteral("panels_pick_popup.png")));
    popup->hide();
}

QTEST_MAIN(TestMainWindowLayersGl)
#include "test_main_window_layers_gl.moc"
