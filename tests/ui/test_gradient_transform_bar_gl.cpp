// The gradient and transform pages of the tool options bar in the real main window under
// Xvfb: a Free Transform turned and committed with the bar's own buttons, a path gradient
// drawn with the page's settings, and the ramp dialog's edit reaching both the gradient on the
// canvas and the bar's ramp picture. Screenshots of the window go to the test's artefact folder.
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
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_ramp_dialog.h"
#include "ui/gradient/gradient_ramp_editor.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/tool_options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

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

QImage layerImage(const Document& doc) {
    return doc.layers->activeLayer()->pixels->toImage().convertToFormat(QImage::Format_ARGB32);
}

// A square painting whose colour runs with x in red and with y in green, and a dark block in
// its top-left corner: any turn other than the one asked for shows.
std::shared_ptr<Document> squareDocument() {
    auto doc = std::make_shared<Document>(128, 128, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool block = x < 24 && y < 24;
            pixels.setPixel(x, y,
                            block ? Colour{0.05f, 0.05f, 0.05f, 1.0f}
                                  : Colour{float(x) / 127.0f, float(y) / 127.0f, 0.4f, 1.0f});
        }
    return doc;
}

std::shared_ptr<Document> plainDocument() {
    auto doc = std::make_shared<Document>(320, 200, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels.setPixel(x, y, Colour{0.2f, 0.5f, 0.3f, 1.0f});
    return doc;
}

int pixelsApart(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

class TestGradientTransformBarGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void freeTransformFromTheBar();
    void gradientFromTheBar();
    void warpAndSelectionTransformFromTheBar();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestGradientTransformBarGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the window is read back from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    applyTheme(AppSettings::instance().uiTheme());
}

void TestGradientTransformBarGl::freeTransformFromTheBar() {
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->resize(1280, 800);
    std::shared_ptr<Document> doc = squareDocument();
    window->addDocument(doc, QStringLiteral("square"), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    ToolOptionsPanel* bar = window->toolOptionsPanel();
    const ToolOptionsPanel::TransformControls& box = bar->boxTransformControls();
    const QImage before = layerImage(*doc);

    // Nothing repeatable yet: the move page's "Again" says so.
    window->onToolChanged(ToolType::Move);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::MovePage));
    QVERIFY(!bar->moveControls().again->isEnabled());
    QCOMPARE(bar->moveControls().again->toolTip(), QStringLiteral("Repeat the last transform (nothing yet)"));

    canvas->beginFreeTransform();
    QVERIFY(canvas->transformState().isOpen());
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::FreeTransformPage));
    // Transform Again refuses while the box is open: the bar hides it.
    QVERIFY(box.again->isHidden() && box.againCopy->isHidden());
    QTest::qWait(150);
    QImage shot = grabOf(window);
    save(shot, QStringLiteral("bar_free_transform.png"));
    for (QPushButton* b : {box.rotateCw, box.flipH, bar->freeTransformControls().warp,
                           bar->freeTransformControls().commit, bar->freeTransformControls().cancel}) {
        QVERIFY(b->isVisible());
        QVERIFY(rectIn(bar, window).contains(rectIn(b, window)));
    }

    QTest::mouseClick(box.rotateCw, Qt::LeftButton);
    QTest::mouseClick(bar->freeTransformControls().commit, Qt::LeftButton);
    QTRY_VERIFY(!canvas->transformState().isOpen());
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::MovePage));

    const QImage turned = before.transformed(QTransform().rotate(90));
    QCOMPARE(turned.size(), QSize(128, 128));
    QCOMPARE(turned.pixelColor(120, 4).red(), 13); // the dark block went to the top right
    VESK_COMPARE_IMAGES(layerImage(*doc), turned, 6, 128 * 4, QStringLiteral("free_transform_turned"));

    // The turn is now the repeatable transform.
    QVERIFY(bar->moveControls().again->isVisible());
    QVERIFY(bar->moveControls().again->isEnabled());
    QVERIFY(!canvas->transformState().repeat.label.isEmpty());
    QCOMPARE(bar->moveControls().again->toolTip(),
             QStringLiteral("Repeat the last transform (%1)").arg(canvas->transformState().repeat.label));

    // A selection made from the menu turns the repeat off until it is dropped again.
    window->onSelectAll();
    QVERIFY(doc->hasSelection());
    // The bar follows the selection once the command's event is over.
    QTRY_VERIFY(!bar->moveControls().again->isEnabled());
    QCOMPARE(bar->moveControls().againCopy->toolTip(),
             QStringLiteral("Unavailable while there's a selection - deselect (%1) first!")
                 .arg(QKeySequence(QStringLiteral("Ctrl+D")).toString(QKeySequence::NativeText)));
    window->onDeselect();
    QTRY_VERIFY(bar->moveControls().again->isEnabled());
    widget.reset();
}

void TestGradientTransformBarGl::gradientFromTheBar() {
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->resize(1280, 800);
    std::shared_ptr<Document> doc = plainDocument();
    window->addDocument(doc, QStringLiteral("plain"), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    canvas->restoreViewState(ViewState{1.0f, 20.0, 20.0, 0.0f, false, true, {}, false});
    ToolOptionsPanel* bar = window->toolOptionsPanel();
    const ToolOptionsPanel::GradientControls& g = bar->gradientControls();

    window->onToolChanged(ToolType::Gradient);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::GradientPage));
    g.style->setCurrentIndex(g.style->findData(-1));
    QVERIFY(g.band->isVisible() && g.wrap->isVisible() && g.fillLayer->isVisible());
    QCOMPARE(canvas->gradientToolLogic().settings().isPath, uint8_t(1));

    // A guide path across the painting opens a path session that previews on the canvas.
    test::mouseStroke(canvas, canvas->canvasToView(QPointF(30, 100)),
                      canvas->canvasToView(QPointF(290, 100)));
    QVERIFY(canvas->gradientPathSession().active());
    QTRY_VERIFY(!canvas->gradientPathSession().previewPending());

    const QImage pictureBefore = bar->gradientRampPicture();
    const QRect canvasRect = rectIn(canvas, window);
    bool dialogSeen = false;
    int liveChange = 0;
    QTimer::singleShot(0, window, [&] {
        auto* dialog = qobject_cast<GradientRampDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialogSeen = true;
        // Off the canvas, so that the canvas can be watched while the dialog is open.
        dialog->move(window->geometry().right() + 10, window->geometry().top());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(300);
        const QImage opened = grabOf(window).copy(canvasRect);
        GradientAnchorsWidget* strip = dialog->editor()->anchors();
        const auto x = [strip](double p) { return 8.0 + (strip->width() - 17) * p; };
        test::sendMouse(strip, QEvent::MouseButtonPress, QPointF(x(0.25), 47), Qt::LeftButton,
                        Qt::LeftButton);
        test::sendMouse(strip, QEvent::MouseMove, QPointF(x(0.85), 40), Qt::NoButton, Qt::LeftButton);
        test::sendMouse(strip, QEvent::MouseButtonRelease, QPointF(x(0.85), 40), Qt::LeftButton,
                        Qt::NoButton);
        // The path's preview follows the edit while the dialog is still open.
        QTRY_VERIFY((liveChange = pixelsApart(grabOf(window).copy(canvasRect), opened)) > 1000);
        save(dialog->screen()->grabWindow(dialog->winId()).toImage(), QStringLiteral("ramp_dialog.png"));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    QTest::mouseClick(g.ramp, Qt::LeftButton);
    QVERIFY(dialogSeen);
    QVERIFY2(liveChange > 1000, qPrintable(QString::number(liveChange)));
    QCOMPARE(g.preset->currentData().toInt(), 2);
    QCOMPARE(bar->customGradientStops().size(), size_t(3));
    QVERIFY(pixelsApart(bar->gradientRampPicture(), pictureBefore) > 100);
    QCOMPARE(
        bar->gradientRampPicture(),
        g.ramp->icon().pixmap(QSize(70, 16)).toImage().convertToFormat(bar->gradientRampPicture().format()));

    QTest::qWait(150);
    QImage shot = grabOf(window);
    save(shot, QStringLiteral("bar_gradient_path.png"));
    QVERIFY(rectIn(bar, window).contains(rectIn(g.ramp, window)));
    // The ramp picture on screen, drawn whole inside its button.
    const QImage picture = bar->gradientRampPicture().convertToFormat(QImage::Format_RGB32);
    const QRect ramp = rectIn(g.ramp, window);
    bool shown = false;
    for (int y = ramp.top(); y + 16 <= ramp.bottom() + 1 && !shown; ++y)
        for (int x = ramp.left(); x + 70 <= ramp.right() + 1 && !shown; ++x)
            shown = shot.copy(x, y, 70, 16) == picture;
    QVERIFY(shown);

    // Enter paints the path with the edited ramp: black at its start, the moved grey anchor
    // near 85% of the way, white at its end.
    QTest::keyClick(canvas, Qt::Key_Return);
    QTRY_VERIFY(!canvas->gradientPathSession().active());
    const QImage painted = layerImage(*doc);
    save(painted, QStringLiteral("gradient_path_painted.png"));
    QVERIFY(qGray(painted.pixel(32, 100)) < 40);
    QVERIFY(qAbs(qGray(painted.pixel(30 + 221, 100)) - 64) < 25);
    QVERIFY(qGray(painted.pixel(288, 100)) > 215);
    widget.reset();
}

// Warp switched on and weakened from the bar and the transform cancelled there; then a
// selection transform scaled by a width typed on its page and committed with its button.
void TestGradientTransformBarGl::warpAndSelectionTransformFromTheBar() {
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->resize(1280, 800);
    std::shared_ptr<Document> doc = squareDocument();
    window->addDocument(doc, QStringLiteral("square"), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    ToolOptionsPanel* bar = window->toolOptionsPanel();
    const ToolOptionsPanel::FreeTransformControls& free = bar->freeTransformControls();
    const QImage before = layerImage(*doc);

    canvas->beginFreeTransform();
    QTest::mouseClick(free.warp, Qt::LeftButton);
    QVERIFY(canvas->transformState().warpMode());
    QVERIFY(free.warp->isChecked());
    QVERIFY(free.strength->isVisible() && free.resetWarp->isVisible());
    free.strength->setValue(40);
    QCOMPARE(canvas->transformState().primary.warp.strength, 0.4);
    QTest::qWait(150);
    save(grabOf(window), QStringLiteral("bar_free_transform_warp.png"));
    QTest::mouseClick(free.cancel, Qt::LeftButton);
    QVERIFY(!canvas->transformState().isOpen());
    QVERIFY(!free.warp->isChecked());
    QVERIFY(free.strength->isHidden());
    VESK_COMPARE_IMAGES(layerImage(*doc), before, 0, 0, QStringLiteral("free_transform_cancelled"));

    window->onSelectAll();
    canvas->beginSelectionTransform();
    QVERIFY(canvas->transformState().isSelectionTransformOpen());
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::SelectionTransformPage));
    const auto& fields = bar->selectionTransformControls().fields;
    QCOMPARE(fields[2]->value(), 100.0);
    QDoubleSpinBox* width = fields[2];
    QTest::mouseClick(width, Qt::LeftButton);
    QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(width, QStringLiteral("50"));
    QTest::keyClick(width, Qt::Key_Return);
    QCOMPARE(fields[2]->value(), 50.0);
    QTest::qWait(150);
    save(grabOf(window), QStringLiteral("bar_selection_transform.png"));
    QTest::mouseClick(bar->selectionTransformControls().commit, Qt::LeftButton);
    QVERIFY(!canvas->transformState().isSelectionTransformOpen());
    const Rect bounds = doc->selectionBounds();
    QVERIFY2(bounds.width >= 62 && bounds.width <= 66 && bounds.height == 128,
             qPrintable(QStringLiteral("%1 x %2").arg(bounds.width).arg(bounds.height)));
    widget.reset();
}

QTEST_MAIN(TestGradientTransformBarGl)
#include "test_gradient_transform_bar_gl.moc"
