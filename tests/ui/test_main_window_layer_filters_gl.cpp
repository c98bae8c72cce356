// The layer filter dock in the real main window under Xvfb: a filter added from the panel is
// edited in the on-canvas modifier panel, undo first closes the editor and then takes the
// filter away, a bake of two filters writes what the renderer showed, and each open painting
// keeps its stacks until it closes. Screenshots from the X server go to the artefact folder.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"
#include "scratch_home_window.h"
#include "support/image_compare.h"
#include "ui/filters/filter_dialog.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/panels/layer_filter_panel.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include <cstdlib>

using namespace vesk;

namespace {

void screenshot(QWidget* w, const QString& name) {
    QTest::qWait(200); // the docks' repaints land before the X server is read
    const QImage shot = w->screen()->grabWindow(0).toImage();
    shot.save(test::artifactDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QImage frame(CanvasWidget* canvas) {
    canvas->update();
    QTest::qWait(150);
    return canvas->grabFramebuffer();
}

// The mean difference per channel of two same-sized pictures, 0..255.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    if (x.size() != y.size() || x.isNull())
        return 255.0;
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 4.0);
}

QAction* menuEntry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

std::shared_ptr<Document> paintedDocument(const std::string& layerName) {
    auto doc = MainWindow::makeBlankDocument(240, 160);
    LayerPtr ink = doc->layers->addLayer(layerName);
    doc->layers->activeIndex = 1;
    for (int y = 20; y < 140; ++y)
        for (int x = 20; x < 220; ++x)
            ink->pixels->setPixel(
                x, y, Colour{float(x) / 240.0f, float(y) / 160.0f, (x / 20) % 2 ? 0.9f : 0.1f, 1.0f});
    return doc;
}

} // namespace

class TestMainWindowLayerFiltersGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void filtersFromTheDock();
};

void TestMainWindowLayerFiltersGl::filtersFromTheDock() {
    test::ScratchHomeWindow scratch(QSize(1400, 900), QPoint(0, 0));
    QVERIFY(scratch.exposed());
    MainWindow* window = scratch.window;
    auto doc = paintedDocument("ink");
    LayerPtr ink = doc->layers->activeLayer();
    window->addDocument(doc, QStringLiteral("ink"), true);
    CanvasWidget* canvas = window->canvasWidget();
    QVERIFY(QTest::qWaitFor([&] { return canvas->isGlInitialised(); }, 5000));
    canvas->zoomToFit();
    LayerFilterStacks* stacks = window->layerFilterStacks();
    LayerFilterPanel* panel = window->dockPanels().layerFilterPanel;
    QVERIFY(panel);
    QDockWidget* dock = window->dockPanels().layerFiltersDock;
    QCOMPARE(dock->objectName(), QStringLiteral("LayerFiltersDock"));
    QCOMPARE(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    dock->show();
    dock->raise();
    QCOMPARE(panel->layer(), ink.get());
    QCOMPARE(panel->headingText(), QStringLiteral("Filters - ink"));
    OverlayModifierPanel* modifier = window->modifierPanel();
    QVERIFY(modifier);
    const QImage plain = frame(canvas);
    const int undoBefore = doc->history->undoCount();

    // "+ Add Filter" > "Gaussian Blur": the editor lands in the modifier panel over the canvas.
    QAction* blur = menuEntry(panel->addMenu(), QStringLiteral("Gaussian Blur"));
    QVERIFY(blur);
    blur->trigger();
    FilterDialog* editor = panel->openEditor();
    QVERIFY(editor);
    QCOMPARE(modifier->content(), editor);
    QVERIFY(modifier->isVisible());
    QCOMPARE(modifier->titleLabel()->text(), QStringLiteral("Add Filter: Gaussian Blur"));
    QCOMPARE(stacks->count(ink.get()), 1);
    QCOMPARE(panel->rowCount(), 1);

    QSlider* radius = editor->sliderAt(0);
    QVERIFY(radius);
    radius->setValue(radius->value() + (radius->maximum() - radius->value()) / 3);
    QTRY_COMPARE(doc->history->undoCount(), undoBefore + 1); // recorded after the pause
    QCOMPARE(doc->history->undoLabels().last(), QStringLiteral("Add Filter: Gaussian Blur"));
    const QImage blurred = frame(canvas);
    QVERIFY(blurred != plain);
    screenshot(scratch.widget.get(), QStringLiteral("layer_filters_editor_hosted"));

    // The first undo only lets go of the editor; the second takes the filter away.
    QPointer<FilterDialog> gone = editor;
    window->onUndo();
    QVERIFY(!panel->openEditor());
    QVERIFY(!modifier->content());
    QCOMPARE(stacks->count(ink.get()), 1);
    QCOMPARE(doc->history->undoCount(), undoBefore + 1);
    QTRY_VERIFY(!gone);
    window->onUndo();
    QCOMPARE(stacks->count(ink.get()), 0);
    QCOMPARE(panel->rowCount(), 0);
    QVERIFY(frame(canvas) == plain);

    // Bake two filters: what the renderer drew with the live stack is now the layer's pixels.
    for (const FilterEntry& e : kernelFilterRegistry())
        if (e.id == QLatin1String("blur") || e.id == QLatin1String("mosaic"))
            stacks->add(ink.get(), e.create());
    panel->rebuild();
    QCOMPARE(panel->rowCount(), 2);
    const QImage live = frame(canvas);
    QVERIFY(live != plain);
    screenshot(scratch.widget.get(), QStringLiteral("layer_filters_two_rows"));
    const QImage pixelsBefore = ink->pixels->copyRectToImage(Rect{0, 0, 240, 160});
    panel->bakeButton()->click();
    QCOMPARE(stacks->count(ink.get()), 0);
    QCOMPARE(panel->rowCount(), 0);
    QVERIFY(ink->pixels->copyRectToImage(Rect{0, 0, 240, 160}) != pixelsBefore);
    const QImage baked = frame(canvas);
    // The renderer samples the live result and the baked tiles apart, so cell edges may differ
    // by a shade; on the whole the two pictures agree, and both are far from the plain one.
    const double bakedToLive = meanDifference(baked, live);
    QVERIFY2(bakedToLive < 1.5, qPrintable(QString::number(bakedToLive)));
    QVERIFY2(meanDifference(baked, plain) > 4.0 * bakedToLive + 1.0,
             qPrintable(QString::number(bakedToLive)));
    screenshot(scratch.widget.get(), QStringLiteral("layer_filters_baked"));
    window->onUndo();
    QCOMPARE(ink->pixels->copyRectToImage(Rect{0, 0, 240, 160}), pixelsBefore);
    window->onUndo();
    QCOMPARE(stacks->count(ink.get()), 2);
    QCOMPARE(panel->rowCount(), 2);

    // A second painting: the panel follows it, both keep their stacks, and closing it drops
    // its own.
    auto second = paintedDocument("other");
    LayerPtr other = second->layers->activeLayer();
    window->addDocument(second, QStringLiteral("other"), true);
    QCOMPARE(panel->document(), second);
    QCOMPARE(panel->layer(), other.get());
    panel->addFilter(kernelFilterRegistry()[5].create());
    QCOMPARE(stacks->count(other.get()), 1);
    window->refreshForCurrentDocument(0);
    QCOMPARE(panel->layer(), ink.get());
    QCOMPARE(stacks->count(ink.get()), 2);
    QCOMPARE(stacks->count(other.get()), 1);
    QVERIFY(window->closeDocumentAt(1, false));
    QVERIFY(!stacks->stackOf(other.get()));
    QCOMPARE(panel->layer(), ink.get());
    QCOMPARE(stacks->count(ink.get()), 2);
    QVERIFY(window->closeDocumentAt(0, false));
    QVERIFY(!panel->document());
    QCOMPARE(panel->headingText(), QStringLiteral("Filters (no layer)"));
}

QTEST_MAIN(TestMainWindowLayerFiltersGl)
#include "test_main_window_layer_filters_gl.moc"
