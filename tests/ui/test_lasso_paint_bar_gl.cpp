// Lasso paint from the tool options bar in the real main window under Xvfb: the page of the
// tool in hand, short with "Advanced" off and wrapping with it on; an opacity set on the bar,
// or keyed with a number, paints a shape at that opacity; the Outline check takes the guide off
// the preview and leaves the painted result as it was. Screenshots go to the artefact folder.
#include "app/main_window_factory.h"
#include "settings/app_settings.h"
#include "app/theme.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/tool_options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScreen>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <map>
#include <memory>

using namespace vesk;

namespace {

// Reads what the X server shows for the window, not a render of the widget tree, so the window
// must be exposed and drawn before the call. RGB32 leaves alpha out of the picture.
QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// Counts differing pixels over the area both images share, so a difference in size alone adds
// nothing. Two identical frames give 0.
int pixelsApart(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

using Bytes = std::map<std::pair<int, int>, std::vector<uint8_t>>;

// Copies every tile's bytes out, keyed by tile position, so the result stays as it was when the
// canvas is painted on or undone later. Comparing two of these maps compares both which tiles
// exist and every byte in them.
Bytes tilesOf(const TiledCanvas& c) {
    Bytes out;
    c.forEachTile([&](const std::shared_ptr<Tile>& t) {
        const uint8_t* p = t->pixelsForRead();
        out[{t->tx(), t->ty()}] = std::vector<uint8_t>(p, p + t->byteSize());
    });
    return out;
}

// Starts at the rightmost point and stops one step short of it, so the outline is open by 1/n of a
// turn. With centre (160, 100) and radii 60 and 40 the first point is (220, 100).
std::vector<QPointF> ellipse(double cx, double cy, double rx, double ry, int n = 48) {
    std::vector<QPointF> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        out.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    return out;
}

} // namespace

class TestLassoPaintBarGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lassoPaintFromTheBar();

private:
    // A member, so the settings store outlives initTestCase and is still in place while the test
    // runs.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestLassoPaintBarGl::initTestCase() {
    // A skip here, in initTestCase, skips the test function too.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the window is read back from the X server");
    // The store goes in before the theme is read from the settings.
    store_ = std::make_unique<test::ScopedSettingsStore>();
    applyTheme(AppSettings::instance().uiTheme());
}

// One sequence in one window: each stage relies on the check boxes, opacity and painted layer the
// stage before left, so the steps can't be reordered.
void TestLassoPaintBarGl::lassoPaintFromTheBar() {
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    window->resize(1280, 800);
    auto doc = std::make_shared<Document>(320, 200, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    window->addDocument(doc, QStringLiteral("lasso"), true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CanvasWidget* canvas = window->canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    canvas->restoreViewState(ViewState{1.0f, 20.0, 20.0, 0.0f, false, true, {}, false});
    ToolOptionsPanel* bar = window->toolOptionsPanel();
    QVERIFY(bar);

    window->onToolChanged(ToolType::LassoPaint);
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::LassoPaintPage));
    QTest::qWait(150);
    save(grabOf(window), QStringLiteral("lasso_bar_basic.png"));
    // Measured with Advanced off, as the baseline for the taller bar below.
    const int shortHeight = bar->height();
    QCOMPARE(shortHeight, bar->barHeight());

    auto* advanced = qobject_cast<QCheckBox*>(bar->lassoControl(LassoControl::Advanced));
    advanced->click();
    QTest::qWait(150);
    save(grabOf(window), QStringLiteral("lasso_bar_advanced.png"));
    QVERIFY2(bar->height() > shortHeight, qPrintable(QStringLiteral("%1").arg(bar->height())));
    auto* opacity = qobject_cast<QSlider*>(bar->lassoControl(LassoControl::Opacity));
    QVERIFY(opacity->isVisible());
    // A control can count as visible while its parent clips it, so its rectangle is mapped into
    // the bar and tested as well.
    QVERIFY(
        QRect(QPoint(0, 0), bar->size()).contains(QRect(opacity->mapTo(bar, QPoint(0, 0)), opacity->size())));

    // The "4" key with lasso paint in hand sets the bar's opacity.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_4);
    QCOMPARE(opacity->value(), 40);
    // The slider holds percent and the settings a fraction: 40 becomes 0.4.
    QCOMPARE(canvas->currentLassoPaintSettings().opacity, 0.4f);

    // With finish false the button stays down and the shape is held as a preview; the caller must
    // then send the release itself.
    auto drawShape = [&](bool finish) {
        const std::vector<QPointF> outline = ellipse(160, 100, 60, 40);
        test::sendMouse(canvas, QEvent::MouseButtonPress, canvas->canvasToView(outline.front()),
                        Qt::LeftButton, Qt::LeftButton);
        for (const QPointF& p : outline)
            test::sendMouse(canvas, QEvent::MouseMove, canvas->canvasToView(p), Qt::NoButton, Qt::LeftButton);
        if (finish) {
            test::sendMouse(canvas, QEvent::MouseButtonRelease, canvas->canvasToView(outline.back()),
                            Qt::LeftButton, Qt::NoButton);
            QTRY_VERIFY(!canvas->isLassoPaintCommitPending());
        }
    };
    // Repaints first, then reads the canvas's own framebuffer, so the rest of the window can't
    // affect a comparison.
    auto frame = [&] {
        canvas->update();
        QCoreApplication::processEvents();
        return canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    };

    // A held shape: its preview with the outline, without, and with it again.
    auto* outlineCheck = qobject_cast<QCheckBox*>(bar->lassoControl(LassoControl::Outline));
    drawShape(false);
    QTRY_VERIFY(!canvas->isLassoPaintPreviewPending());
    QTest::qWait(100);
    const QImage withOutline = frame();
    outlineCheck->click();
    QVERIFY(!bar->lassoPaintOutlineShown());
    const QImage withoutOutline = frame();
    save(withOutline, QStringLiteral("lasso_preview_outline.png"));
    save(withoutOutline, QStringLiteral("lasso_preview_no_outline.png"));
    // The ellipse is about 317 canvas units around, so a guide drawn along it changes well over
    // 200 pixels.
    const int outlinePixels = pixelsApart(withOutline, withoutOutline);
    QVERIFY2(outlinePixels > 200, qPrintable(QString::number(outlinePixels)));
    outlineCheck->click();
    QCOMPARE(pixelsApart(frame(), withOutline), 0);
    // Releases at the same last point drawShape uses, so this shape and the later one have the
    // same outline.
    test::sendMouse(canvas, QEvent::MouseButtonRelease,
                    canvas->canvasToView(ellipse(160, 100, 60, 40).back()), Qt::LeftButton, Qt::NoButton);
    QTRY_VERIFY(!canvas->isLassoPaintCommitPending());

    // The shape went down at the bar's 40 %.
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    // The centre of the ellipse; alpha from 0.38 to 0.42 passes. (10, 10) lies outside the shape
    // and must stay empty.
    const Colour centre = pixels.pixelAt(160, 100);
    QVERIFY2(std::fabs(centre.a - 0.4f) < 0.02f, qPrintable(QString::number(centre.a)));
    QCOMPARE(pixels.pixelAt(10, 10).a, 0.0f);
    const Bytes painted = tilesOf(pixels);
    save(frame(), QStringLiteral("lasso_committed.png"));

    // The same shape with the outline off paints the same pixels.
    window->onUndo();
    // Shows that the undo changed the tiles, so the match below comes from the second painting and
    // not from leftovers.
    QVERIFY(tilesOf(pixels) != painted);
    outlineCheck->click();
    drawShape(true);
    QVERIFY(tilesOf(pixels) == painted);

    // The fan with every control shown: the bar refits so that the fan's own controls are shown
    // whole inside it, however many rows the window's width gives.
    auto* fill = qobject_cast<QComboBox*>(bar->lassoControl(LassoControl::Fill));
    // Picks the entry by its data value, not by its place in the list. Advanced is still on from
    // above.
    fill->setCurrentIndex(fill->findData(2));
    QTest::qWait(150);
    save(grabOf(window), QStringLiteral("lasso_bar_fan_advanced.png"));
    for (LassoControl c : {LassoControl::FanSource, LassoControl::Band}) {
        QWidget* control = bar->lassoControl(c);
        QVERIFY(control && control->isVisible());
        const QRect inBar(control->mapTo(bar, QPoint(0, 0)), control->size());
        QVERIFY2(bar->rect().contains(inBar), qPrintable(QString::number(int(c))));
    }
    // Destroys the window while doc is still held; as the first local, widget would otherwise go
    // last.
    widget.reset();
}

QTEST_MAIN(TestLassoPaintBarGl)
#include "test_lasso_paint_bar_gl.moc"
