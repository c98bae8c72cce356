// The live stroke preview in the real main window under Xvfb: the strip above the tabs of
// "Brush Settings" shows a stroke, a new foreground colour recolours it, and the canvas
// backdrop shows the painting behind it. Screenshots of the screen go to the test's artefact
// folder.
#include "settings/app_settings.h"
#include "app/theme.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_stroke_preview.h"
#include "ui/mainwindow/main_window.h"

#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// Pixels of the widget's area on the screenshot for which the test holds.
int pixelsWhere(const QImage& shot, const QWidget* widget, const std::function<bool(QRgb)>& test) {
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(shot.pixel(x, y));
    return n;
}

bool reddish(QRgb c) {
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}

bool greenish(QRgb c) {
    return qGreen(c) > 150 && qRed(c) < 90 && qBlue(c) < 90;
}

// Near black on the white fill: the stroke in the colour panel's starting colour.
bool strokeDark(QRgb c) {
    return qGray(c) < 60;
}

} // namespace

class TestBrushStrokePreviewWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void thePreviewShowsTheBrushInTheWindow();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushStrokePreviewWindowGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the screenshots come from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    home_ = std::make_unique<test::ScopedHome>();
    QSettings(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")).clear();
    applyTheme(AppSettings::instance().uiTheme());
}

void TestBrushStrokePreviewWindowGl::thePreviewShowsTheBrushInTheWindow() {
    auto window = std::make_unique<MainWindow>();
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(MainWindow::makeBlankDocument(320, 200), QStringLiteral("one"), true);
    window->showNormal();
    window->setGeometry(QRect(40, 40, 1400, 960));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(!window->standardDockState().isEmpty());
    QTest::qWait(200);

    BrushPanel* panel = window->dockPanels().brushPanel;
    QVERIFY(panel);
    BrushStrokePreview* preview = panel->strokePreview();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    // The strip runs the editor's width, above its tabs.
    const QWidget* editor = panel->settingsEditor();
    QVERIFY(preview->mapTo(editor, QPoint(0, preview->height())).y() <=
            panel->tabBar()->mapTo(editor, QPoint()).y());
    QVERIFY(preview->width() >= editor->width() - 8);
    QVERIFY(preview->height() >= 64 && preview->height() <= 96);

    QTRY_VERIFY(!preview->stroke().isNull());
    QTest::qWait(100);
    const QImage first = grabScreen(window.get());
    save(first, QStringLiteral("stroke_preview.png"));
    // The strip paints in the colour in hand, which the colour panel gives the window at start.
    QCOMPARE(preview->foreground().r, window->canvasWidget()->engine().foregroundColour.r);
    QVERIFY2(pixelsWhere(first, preview, strokeDark) > 300, "no stroke in the strip");

    // A new foreground colour reaches the strip after its timer.
    const uint64_t before = preview->generation();
    window->onColourChanged(Colour{0.9f, 0.1f, 0.1f, 1.0f});
    QCOMPARE(preview->foreground().r, 0.9f);
    QVERIFY(preview->timer()->isActive());
    QTRY_VERIFY(preview->generation() > before);
    QTRY_VERIFY(pixelsWhere(grabScreen(window.get()), preview, reddish) > 300);
    QTest::qWait(100);
    save(grabScreen(window.get()), QStringLiteral("stroke_preview_red.png"));

    // The painter paints the whole layer green; "C" puts the painting behind the stroke. The
    // window's own canvas sample arrives with the canvas wiring, so the test installs a sample
    // of the painting through the panel's setter.
    const std::shared_ptr<Document> doc = window->currentDocument();
    QVERIFY(doc);
    TiledCanvas& pixels = *doc->layers->activeLayer()->pixels;
    pixels.fill(Colour{0.1f, 0.8f, 0.2f, 1.0f}, false);
    panel->setPreviewBackdropSource([&pixels] { return pixels.toImage(); });
    QToolButton* button = preview->backdropButton();
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("C"));
    QTRY_VERIFY(!preview->backdrop().isNull());
    QTest::qWait(100);
    const QImage canvasBehind = grabScreen(window.get());
    save(canvasBehind, QStringLiteral("stroke_preview_canvas.png"));
    QVERIFY2(pixelsWhere(canvasBehind, preview, greenish) > preview->width() * preview->height() / 2,
             "the painting is not behind the stroke");
    QVERIFY(pixelsWhere(canvasBehind, preview, reddish) > 300);
    panel->setPreviewBackdropSource({});
}

QTEST_MAIN(TestBrushStrokePreviewWindowGl)
#include "test_brush_stroke_preview_window_gl.moc"
