// The tool options bar in the real main window under Xvfb: it sits above the tab row, shows
// the page of the tool in hand, and a value set on it changes what the tool does on the
// canvas. Screenshots of the window go to the test's artefact folder.
#include "app/main_window_factory.h"
#include "settings/app_settings.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/tool_options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

#include <memory>
#include <numeric>

using namespace vesk;

namespace {

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

QRect rectIn(QWidget* widget, QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Pixels of the area that are not the bar's own ground: the drawing of its controls.
int drawnOnBar(const QImage& shot, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += shot.pixelColor(x, y) != QColor(0x2b, 0x2b, 0x2b);
    return n;
}

// A grey ramp from black on the left to white on the right: each column a little lighter.
std::shared_ptr<Document> rampDocument() {
    auto doc = std::make_shared<Document>(320, 200, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const float v = float(x) / 319.0f;
            pixels.setPixel(x, y, Colour{v, v, v, 1.0f});
        }
    return doc;
}

long long selected(const Document& doc) {
    const std::vector<uint8_t> mask = doc.selectionMaskCopy();
    return std::accumulate(mask.begin(), mask.end(), 0LL);
}

int pixelsApart(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

class TestToolOptionsBarGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void barDrivesTheTools();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestToolOptionsBarGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the window is read back from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    // The look the start-up gives the program.
    applyTheme(AppSettings::instance().uiTheme());
}

void TestToolOptionsBarGl::barDrivesTheTools() {
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->resize(1280, 800);
    // Two paintings, so that the tab row shows under the bar.
    window->addDocument(rampDocument(), QStringLiteral("first"), true);
    std::shared_ptr<Document> doc = rampDocument();
    window->addDocument(doc, QStringLiteral("ramp"), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    ToolOptionsPanel* bar = window->toolOptionsPanel();
    QVERIFY(bar);
    QCOMPARE(canvas->toolOptions(), static_cast<const ToolOptionsSource*>(bar));
    // The window opens on the brush, and the bar on its page.
    QCOMPARE(canvas->activeTool(), ToolType::Brush);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::StabiliserPage));
    canvas->restoreViewState(ViewState{1.0f, 20.0, 20.0, 0.0f, false, true, {}, false});

    auto placed = [&] {
        QVERIFY(bar->isVisible());
        QVERIFY(window->tabRow()->isVisible());
        const QRect barRect = rectIn(bar, window);
        QCOMPARE(barRect.bottom() + 1, rectIn(window->tabRow(), window).top());
        QVERIFY(rectIn(canvas, window).top() > barRect.bottom());
        QCOMPARE(barRect.width(), window->centralWidget()->width());
    };

    // The magic wand: its page, and the tolerance on the bar decides how far the click reaches.
    window->onToolChanged(ToolType::MagicWand);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::FillPage));
    QTest::qWait(150);
    QImage shot = grabOf(window);
    save(shot, QStringLiteral("bar_magic_wand.png"));
    placed();
    const auto& wand = bar->wandControls();
    for (QWidget* w :
         {static_cast<QWidget*>(wand.toleranceLabel), static_cast<QWidget*>(wand.toleranceSlider),
          static_cast<QWidget*>(wand.tolerance), static_cast<QWidget*>(wand.contiguous)}) {
        QVERIFY(w->isVisible());
        const QRect r = rectIn(w, window);
        QVERIFY(rectIn(bar, window).contains(r));
        QVERIFY2(drawnOnBar(shot, r) > 20, qPrintable(w->metaObject()->className()));
    }
    const QPointF click = canvas->canvasToView(QPointF(160, 100));
    auto wandClick = [&](int tolerance) {
        wand.toleranceSlider->setValue(tolerance);
        test::sendMouse(canvas, QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
        test::sendMouse(canvas, QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);
        return selected(*doc);
    };
    const long long narrow = wandClick(0);
    const long long wide = wandClick(255);
    QVERIFY2(narrow > 0 && narrow * 4 < wide,
             qPrintable(QStringLiteral("%1 against %2").arg(narrow).arg(wide)));

    // The crop tool: the fields show the frame, which starts on the wand's selection, and a
    // width typed on the bar moves the frame drawn on the canvas.
    window->onToolChanged(ToolType::Crop);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::CropPage));
    const auto& fields = bar->cropControls().fields;
    const Rect bounds = doc->selectionBounds();
    QCOMPARE(
        (QList<double>{fields[0]->value(), fields[1]->value(), fields[2]->value(), fields[3]->value()}),
        (QList<double>{double(bounds.x), double(bounds.y), double(bounds.width), double(bounds.height)}));
    QVERIFY(bounds.width < 150);
    QTest::qWait(150);
    canvas->update();
    QCoreApplication::processEvents();
    const QImage before = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QDoubleSpinBox* width = fields[2];
    QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(width, QStringLiteral("150"));
    QTest::keyClick(width, Qt::Key_Return);
    canvas->update();
    QCoreApplication::processEvents();
    const QImage after = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    save(before, QStringLiteral("crop_frame_before.png"));
    save(after, QStringLiteral("crop_frame_after.png"));
    const int moved = pixelsApart(before, after);
    QVERIFY2(moved > 500, qPrintable(QString::number(moved)));
    QTest::qWait(150);
    shot = grabOf(window);
    save(shot, QStringLiteral("bar_crop.png"));
    placed();
    for (QDoubleSpinBox* field : fields)
        QVERIFY(drawnOnBar(shot, rectIn(field, window)) > 100);
    // The canvas's own reset to the whole canvas comes back into the fields.
    canvas->cropEscape();
    QCOMPARE(fields[2]->value(), 320.0);
    QCOMPARE(fields[3]->value(), 200.0);

    // The brush with Pulled String: the stabiliser group shows its length.
    window->onToolChanged(ToolType::Brush);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::StabiliserPage));
    const ToolOptionsPanel::StabiliserControls group = bar->stabiliserGroups().front();
    QVERIFY(group.slider->isHidden());
    group.mode->setCurrentIndex(1);
    QTest::qWait(150);
    shot = grabOf(window);
    save(shot, QStringLiteral("bar_brush_pulled_string.png"));
    placed();
    QCOMPARE(group.valueLabel->text(), QStringLiteral("Length (px):"));
    for (QWidget* w : {static_cast<QWidget*>(group.mode), static_cast<QWidget*>(group.slider),
                       static_cast<QWidget*>(group.spin), static_cast<QWidget*>(group.catchUp)}) {
        QVERIFY(w->isVisible());
        QVERIFY(drawnOnBar(shot, rectIn(w, window)) > 20);
    }
    QCOMPARE(canvas->toolOptions()->stabiliserOptions().mode, 1);

    // The canvas's eyedropper mode takes the bar over, and gives the brush page back.
    emit canvas->eyedropperModeChanged(true);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::EyedropperPage));
    QTest::qWait(150);
    shot = grabOf(window);
    save(shot, QStringLiteral("bar_eyedropper.png"));
    placed();
    QVERIFY(drawnOnBar(shot, rectIn(bar->eyedropperControls().sampleSize, window)) > 100);
    emit canvas->eyedropperModeChanged(false);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::StabiliserPage));

    // The type page follows the canvas and sends its edits to the type tool.
    window->onToolChanged(ToolType::Type);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::TextPage));
    QTest::qWait(150);
    shot = grabOf(window);
    save(shot, QStringLiteral("bar_type.png"));
    placed();
    QVERIFY(drawnOnBar(shot, rectIn(bar->textControls().font, window)) > 100);
    emit canvas->textStyleChanged(QStringLiteral("Sans Serif"), 30.0, true, false, 9);
    QCOMPARE(bar->textControls().size->value(), 30.0);
    QCOMPARE(bar->textControls().align->currentIndex(), 3);
    bar->textControls().size->setValue(64.0);
    QCOMPARE(canvas->typeToolState().typeStyle.size, 64.0f);

    // Sample All Layers on the page sets the canvas's sampling.
    QCheckBox* all = bar->eyedropperControls().sampleAllLayers;
    QCOMPARE(all->isChecked(), canvas->sampleAllLayersOn());
    all->click();
    QCOMPARE(canvas->sampleAllLayersOn(), all->isChecked());
    widget.reset();
}

QTEST_MAIN(TestToolOptionsBarGl)
#include "test_tool_options_bar_gl.moc"
