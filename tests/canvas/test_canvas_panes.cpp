// The view panes of the canvas widget with the real GPU pane renderers under Xvfb: layout,
// opening and closing, activation, the canvases kept in place, two documents drawn each in
// its own pane; and the documents kept warm.
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <memory>

#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/layers/group_flatten.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "settings/app_settings.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"

using namespace vesk;

namespace {

constexpr int kW = 64;
constexpr int kH = 48;
// The comparisons look for this colour beside the canvases, so it has to match what init puts into
// the settings.
const QColor kWorkspace(40, 60, 80);

// An opaque base in a pattern of its own and a half-transparent band over it.
std::shared_ptr<CanvasDocument> makeDocument(int seed) {
    // The seed shifts the pattern so that two documents can't be mistaken for each other. At (0,
    // 0) the four bytes are 0, 0, 30, 255 for seed 0 and 90, 0, 100, 255 for seed 1.
    auto stack = std::make_shared<LayerStack>(kW, kH, 32, uint8_t(0));
    LayerPtr base = stack->addLayer("base");
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            base->pixels->setPixel(x, y,
                                   Colour::fromRgba8(uint32_t((x * 4 + seed * 90) % 256) |
                                                     uint32_t((y * 5) % 256) << 8 |
                                                     uint32_t((seed * 70 + 30) % 256) << 16 | 0xff000000u));
    // The band covers rows 10 to 29 and has both a layer opacity and a pixel alpha, 0.6 * 0.5 =
    // 0.3 in effect, so the comparison also depends on correct blending.
    LayerPtr band = stack->addLayer("band");
    band->opacity = 0.6f;
    for (int y = 10; y < 30; ++y)
        for (int x = 0; x < kW; ++x)
            band->pixels->setPixel(x, y, Colour{seed ? 0.9f : 0.1f, 0.8f, 0.2f, 0.5f});
    auto doc = std::make_shared<CanvasDocument>();
    doc->layers = stack;
    doc->width = kW;
    doc->height = kH;
    return doc;
}

// The reference picture, flattened from the layers without going through the widget. The bytes are
// tightly packed rows of kW * 4, copied line by line because QImage has a stride of its own, then
// converted to the format of the grabbed frame.
QImage flattened(const CanvasDocument& doc) {
    const PixelBytes bytes = groupflat::flattenRegion(*doc.layers, kW, kH, -1, doc.paper, 1);
    QImage image(kW, kH, QImage::Format_RGBA8888);
    for (int y = 0; y < kH; ++y)
        std::memcpy(image.scanLine(y), bytes.data() + size_t(y) * kW * 4, size_t(kW) * 4);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// At zoom 1 one document pixel covers one widget pixel, and the pan is where the canvas's top left
// corner lands in the widget, not in its pane.
ViewState viewAt(double panX, double panY) {
    ViewState s;
    s.valid = true;
    s.zoom = 1.0f;
    s.panX = panX;
    s.panY = panY;
    return s;
}

} // namespace

// Every test builds its own widget and waits for its GL context before touching panes. Documents
// are told apart by pointer, and panes by an index that shifts when a neighbour is opened or
// removed.
class TestCanvasPanes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void panesShareTheWidth();
    void atMostFourPanes();
    void removingTheActiveFirstPane();
    void closingTheOnlyPanesDocumentKeepsIt();
    void closingADocumentRemovesItsPanes();
    void neverActivePaneShowsItsDocumentFitted();
    void isShowingDocumentActivatesItsPane();
    void unsplitLeavesTheActivePane();
    void canvasesStayInTheirPanesWhenNeighboursResize();
    void twoDocumentsEachInTheirOwnPane();
    void emptyWarmListNeitherWarmsNorRepaints();
    void warmListIsWarmedWhileIdle();

private:
    bool waitForGl(CanvasWidget& w);
    std::unique_ptr<test::ScopedSettingsStore> store_;
    // Used only to find out whether a suitable context can be created at all; the widgets make
    // their own.
    test::GlTestContext probe_;
};

void TestCanvasPanes::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    QString why;
    if (!probe_.create(&why)) {
        const QString message = QStringLiteral("no OpenGL 4.5 core context: ") + why;
        // With a display set, a missing context counts as a failure; without one the whole class
        // is skipped. Either outcome here keeps the other test functions from running.
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            QFAIL(qPrintable(message));
        QSKIP(qPrintable(message));
    }
    // Released so that the probe's context is not still current when a widget sets up its own.
    probe_.doneCurrent();
}

// Shadow and border are switched off because they would paint next to the canvas, where the tests
// expect plain workspace colour. Everything is set again before each test, after the old settings
// are cleared.
void TestCanvasPanes::init() {
    AppSettings& s = AppSettings::instance();
    s.settings.clear();
    s.setWorkspaceBackground(1);
    s.setWorkspaceBackgroundColour(kWorkspace);
    s.setCanvasShadowEnabled(false);
    s.setCanvasBorderEnabled(false);
    s.setCanvasFilterMode(0);
    s.setFpsCap(0);
}

// Exposure alone is not enough: the widget reports its GL setup separately, and pane renderers can
// be checked only after that. The second wait keeps the event loop running for up to five seconds.
bool TestCanvasPanes::waitForGl(CanvasWidget& w) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    return QTest::qWaitFor([&] { return w.isGlInitialised(); }, 5000);
}

void TestCanvasPanes::panesShareTheWidth() {
    CanvasWidget w;
    w.resize(1000, 300);
    QVERIFY(waitForGl(w));
    w.setDocument(makeDocument(0));
    // The result is the index of the new pane. Opening does not activate it, so the second call
    // inserts at 1 again and pushes the earlier pane to 2.
    QCOMPARE(w.openPane(makeDocument(1), 1), 1);
    QCOMPARE(w.openPane(makeDocument(1), 1), 1); // always right after the active pane
    QCOMPARE(w.paneCount(), 3);
    // 1000 does not divide by three: the first two panes get 333 and the last one takes the
    // remaining pixel. Its right edge is 999 because QRect::right is left + width - 1.
    QCOMPARE(w.pane(0).rect.width(), 333);
    QCOMPARE(w.pane(1).rect.width(), 333);
    QCOMPARE(w.pane(2).rect.width(), 334);
    QCOMPARE(w.pane(2).rect.right(), 999);
    QCOMPARE(w.pane(1).rect.height(), 300);
    // Every pane has a renderer of its own, made ready in the widget's context.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(w.pane(i).renderer);
        QVERIFY(w.pane(i).renderer->isInitialised());
    }
    QVERIFY(w.pane(1).renderer.get() != w.pane(0).renderer.get());
    // Stacked: the height is shared.
    w.unsplitView();
    // Orientation 2 stacks the panes, and each gets 300 / 2 = 150 rows. The view is unsplit first,
    // so the new orientation starts from a single pane.
    QCOMPARE(w.openPane(makeDocument(1), 2), 1);
    QCOMPARE(w.pane(0).rect, QRect(0, 0, 1000, 150));
    QCOMPARE(w.pane(1).rect, QRect(0, 150, 1000, 150));
}

void TestCanvasPanes::atMostFourPanes() {
    CanvasWidget w;
    w.resize(800, 200);
    QVERIFY(waitForGl(w));
    w.setDocument(makeDocument(0));
    // A null document is refused with -1, the same answer as for a fifth pane.
    QCOMPARE(w.openPane(nullptr, 1), -1);
    for (int i = 0; i < 3; ++i)
        QVERIFY(w.openPane(makeDocument(1), 1) > 0);
    QCOMPARE(w.paneCount(), 4);
    // Layout and documents are noted before the refused call. That call asks for the other
    // orientation, so a refusal that came after part of the work was done would show in the
    // rectangles or the orientation.
    std::vector<QRect> rects;
    std::vector<const CanvasDocument*> docs;
    for (int i = 0; i < 4; ++i) {
        rects.push_back(w.pane(i).rect);
        docs.push_back(w.pane(i).document.get());
    }
    QCOMPARE(w.openPane(makeDocument(0), 2), -1);
    QCOMPARE(w.paneCount(), 4);
    QCOMPARE(w.paneSplitOrientation(), 1);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(w.pane(i).rect, rects[size_t(i)]);
        QCOMPARE(w.pane(i).document.get(), docs[size_t(i)]);
    }
}

void TestCanvasPanes::removingTheActiveFirstPane() {
    CanvasWidget w;
    w.resize(600, 200);
    QVERIFY(waitForGl(w));
    auto first = makeDocument(0);
    auto second = makeDocument(1);
    w.setDocument(first);
    w.openPane(second, 1);
    QCOMPARE(w.activePaneIndex(), 0);
    // Created after the panes are set up, so it counts only what the removal sends.
    QSignalSpy activated(&w, &CanvasWidget::paneDocumentActivated);
    w.removePane(0);
    QCOMPARE(w.paneCount(), 1);
    QCOMPARE(w.activePaneIndex(), 0);
    // The neighbour slides into index 0, so the index alone looks unchanged. Document and renderer
    // must nevertheless switch to the pane that is now there.
    QCOMPARE(w.document(), second);
    QCOMPARE(w.renderer(), w.pane(0).renderer.get());
    QCOMPARE(w.pane(0).rect, QRect(0, 0, 600, 200));
    QCOMPARE(activated.count(), 0); // removing never announces the neighbour
    w.removePane(0);                // the last pane stays
    QCOMPARE(w.paneCount(), 1);
}

void TestCanvasPanes::closingTheOnlyPanesDocumentKeepsIt() {
    CanvasWidget w;
    w.resize(400, 200);
    QVERIFY(waitForGl(w));
    auto doc = makeDocument(0);
    w.setDocument(doc);
    // A widget never drops below one pane, so with no other pane to fall back on the document
    // stays where it is.
    w.closePanesOfDocument(doc.get());
    QCOMPARE(w.paneCount(), 1);
    QCOMPARE(w.document(), doc);
    QCOMPARE(w.pane(0).document, doc);
}

void TestCanvasPanes::closingADocumentRemovesItsPanes() {
    CanvasWidget w;
    w.resize(900, 200);
    QVERIFY(waitForGl(w));
    auto shown = makeDocument(0);
    auto closing = makeDocument(1);
    w.setDocument(closing);
    w.openPane(shown, 1);
    w.openPane(closing, 1); // [closing (active), closing, shown]
    // Two panes go in one call, the active one among them, and the indices shift in between. The
    // pane at index 2 ends up as the only one, active at 0.
    w.closePanesOfDocument(closing.get());
    QCOMPARE(w.paneCount(), 1);
    QCOMPARE(w.document(), shown);
    QCOMPARE(w.activePaneIndex(), 0);
}

void TestCanvasPanes::neverActivePaneShowsItsDocumentFitted() {
    CanvasWidget w;
    w.resize(800, 300);
    QVERIFY(waitForGl(w));
    auto first = makeDocument(0);
    auto second = makeDocument(1);
    w.setDocument(first);
    // Rotation and mirror are set on the first pane only, to show that the second does not inherit
    // them when it becomes active.
    w.setRotation(30.0f);
    w.setMirrored(true);
    const int index = w.openPane(second, 1);
    // A pane that was never active may have no saved view yet; if it has one, its zoom must be
    // usable.
    QVERIFY(!w.pane(index).savedView.valid || w.pane(index).savedView.zoom > 0.0f);
    // Worked out before the activation, from the pane's own rectangle, so the view taken up
    // afterwards is compared with an independent value.
    const ViewState fitted = w.fitViewState(w.pane(index).rect, second.get());
    QSignalSpy activated(&w, &CanvasWidget::paneDocumentActivated);
    // The second argument decides whether paneDocumentActivated is sent: true raises the count to
    // 1, and the later call with false leaves it there.
    w.activatePane(index, true);
    QCOMPARE(w.activePaneIndex(), index);
    QCOMPARE(w.document(), second);
    QCOMPARE(w.renderer(), w.pane(index).renderer.get());
    const ViewState now = w.viewState();
    QCOMPARE(now.zoom, fitted.zoom);
    QCOMPARE(now.panX, fitted.panX);
    QCOMPARE(now.panY, fitted.panY);
    QCOMPARE(now.angle, 0.0f);
    QVERIFY(!now.mirrored);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).value<CanvasDocument*>(), second.get());
    // The pane left behind keeps the view it had, rotation and mirror included.
    QCOMPARE(w.pane(0).savedView.angle, 30.0f);
    QVERIFY(w.pane(0).savedView.mirrored);
    w.activatePane(0, false);
    QCOMPARE(w.viewState().angle, 30.0f);
    QCOMPARE(activated.count(), 1);
}

void TestCanvasPanes::isShowingDocumentActivatesItsPane() {
    CanvasWidget w;
    w.resize(600, 200);
    QVERIFY(waitForGl(w));
    auto first = makeDocument(0);
    auto second = makeDocument(1);
    // Built with the same seed as the second document, so it has equal content. It must still not
    // be found, because the lookup goes by pointer.
    auto other = makeDocument(1);
    w.setDocument(first);
    w.openPane(second, 1);
    QVERIFY(!w.isShowingDocument(nullptr));
    QVERIFY(!w.isShowingDocument(other.get()));
    QCOMPARE(w.activePaneIndex(), 0);
    // This query changes state: when a pane shows the document, that pane becomes active. A miss,
    // as in the two calls above, leaves the active pane alone.
    QVERIFY(w.isShowingDocument(first.get()));
    QCOMPARE(w.activePaneIndex(), 0);
    QVERIFY(w.isShowingDocument(second.get()));
    QCOMPARE(w.activePaneIndex(), 1);
    QCOMPARE(w.document(), second);
}

void TestCanvasPanes::unsplitLeavesTheActivePane() {
    CanvasWidget w;
    w.resize(600, 200);
    QVERIFY(waitForGl(w));
    auto first = makeDocument(0);
    auto second = makeDocument(1);
    w.setDocument(first);
    w.openPane(second, 1);
    w.openPane(makeDocument(0), 1);
    // New panes go in right after the active first one, so index 2 holds the second document. The
    // pane that survives is therefore neither the first nor the most recently opened.
    w.activatePane(2, false);
    const CanvasDocument* active = w.document().get();
    w.unsplitView();
    QCOMPARE(w.paneCount(), 1);
    QCOMPARE(w.document().get(), active);
    QCOMPARE(w.pane(0).weight, 1.0f);
    QCOMPARE(w.pane(0).rect, QRect(0, 0, 600, 200));
}

void TestCanvasPanes::canvasesStayInTheirPanesWhenNeighboursResize() {
    CanvasWidget w;
    w.resize(1200, 200);
    QVERIFY(waitForGl(w));
    w.setDocument(makeDocument(0));
    w.openPane(makeDocument(1), 1);
    w.activatePane(1, false); // the right pane is active, the left one keeps a saved view
    // The panes are 600 wide each, so the right one starts at 600 and a pan of 700 puts the canvas
    // 100 pixels into it.
    w.restoreViewState(viewAt(700, 30));
    const double leftOffset = w.pane(0).savedView.panX - w.pane(0).rect.left();
    // A third pane after the active one: the right pane narrows and moves left.
    w.openPane(makeDocument(0), 1);
    // Three panes of 400 each: the active one moves from 600 to 400. Its pan must move by the same
    // 200, from 700 to 500, which keeps the canvas 100 pixels into the pane.
    QCOMPARE(w.pane(1).rect.left(), 400);
    QCOMPARE(w.viewState().panX, 700.0 - 200.0);
    QCOMPARE(w.viewState().panY, 30.0);
    QCOMPARE(w.pane(0).savedView.panX - w.pane(0).rect.left(), leftOffset);
    // An inactive pane's saved view follows its pane too.
    w.activatePane(0, false);
    const double rightOffset = w.pane(2).savedView.panX - w.pane(2).rect.left();
    // Removing the middle pane widens the others to 600, and the last pane moves from 800 to 600
    // and becomes index 1. Its saved pan must move with it, although it is not the active pane.
    w.removePane(1);
    QCOMPARE(w.pane(1).rect.left(), 600);
    QCOMPARE(w.pane(1).savedView.panX - w.pane(1).rect.left(), rightOffset);
}

void TestCanvasPanes::twoDocumentsEachInTheirOwnPane() {
    CanvasWidget w;
    w.resize(400, 120);
    QVERIFY(waitForGl(w));
    auto left = makeDocument(0);
    auto right = makeDocument(1);
    w.setDocument(left);
    w.restoreViewState(viewAt(20, 30));
    w.openPane(right, 1);
    w.activatePane(1, false);
    // Restoring a view acts on the active pane, so the right pane is activated first. It starts at
    // 200, and its canvas is placed 50 pixels further in.
    w.restoreViewState(viewAt(200 + 50, 40));
    // Going back to the left pane leaves the right one to be drawn from its saved view, so the
    // frame covers both an active and an inactive pane.
    w.activatePane(0, false);
    const QImage frame = w.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
    // Each canvas is cut out of the frame at the pan it was given and compared with the flattened
    // layers of its own document.
    VESK_COMPARE_IMAGES(frame.copy(20, 30, kW, kH), flattened(*left), 3, 0, QStringLiteral("left_pane"));
    VESK_COMPARE_IMAGES(frame.copy(250, 40, kW, kH), flattened(*right), 3, 0, QStringLiteral("right_pane"));
    // Around each canvas the pane shows the workspace.
    QCOMPARE(frame.pixelColor(10, 10), kWorkspace);
    // This point is 10 pixels left of and above the right canvas at (250, 40), but inside the
    // right pane, which starts at 200.
    QCOMPARE(frame.pixelColor(240, 30), kWorkspace);
    QCOMPARE(frame.pixelColor(20 + kW + 5, 30), kWorkspace);
}

void TestCanvasPanes::emptyWarmListNeitherWarmsNorRepaints() {
    CanvasWidget w;
    w.resize(300, 200);
    QVERIFY(waitForGl(w));
    w.setDocument(makeDocument(0));
    // Let the frames of the new document finish first, its proxy work included (its repaints
    // come on a 120 ms timer, slowly on a loaded machine): a quiet spell longer than the timer.
    // A late frame of that work can still land in the window on a busy machine, so the check
    // is tried a few times: an empty list that asked for a frame would fail every try.
    bool quiet = false;
    for (int attempt = 0; attempt < 3 && !quiet; ++attempt) {
        QSignalSpy settling(&w, &CanvasWidget::frameRendered);
        // Up to 40 waits of 400 ms, ended by the first one without a frame.
        for (int tries = 0; tries < 40; ++tries) {
            settling.clear();
            QTest::qWait(400);
            if (settling.isEmpty())
                break;
        }
        // A fresh spy for the measurement, so frames from the settling phase are not counted.
        QSignalSpy frames(&w, &CanvasWidget::frameRendered);
        w.setPreloadedPages({});
        QTest::qWait(100);
        quiet = frames.isEmpty();
    }
    QVERIFY2(quiet, "an empty warm list asked for a frame");
    QVERIFY(w.preloadedDocuments.empty());
}

void TestCanvasPanes::warmListIsWarmedWhileIdle() {
    CanvasWidget w;
    w.resize(300, 200);
    QVERIFY(waitForGl(w));
    w.setDocument(makeDocument(0));
    auto painting = std::make_shared<Document>(kW, kH, 32, uint8_t(0), CanvasShape::Rectangle);
    painting->layers->layers.front()->pixels->setPixel(3, 3, Colour{1, 0, 0, 1});
    // Connected before the pages are handed over, so the repaint they cause can't slip by unseen.
    QSignalSpy frames(&w, &CanvasWidget::frameRendered);
    std::vector<std::shared_ptr<Document>> pages{painting};
    // The list is moved in, which the check for an empty vector confirms. The widget turns each
    // page into a document of its own list, so one page gives one entry.
    w.setPreloadedPages(std::move(pages));
    QVERIFY(pages.empty());
    QCOMPARE(w.preloadedDocuments.size(), size_t(1));
    QVERIFY(frames.wait(2000)); // the hand-over repaints
    // renderer() returns the base type, while the readiness query belongs to the GPU renderer. The
    // cast also confirms that the real renderer is in use here.
    auto* gpu = dynamic_cast<GpuPaneRenderer*>(w.renderer());
    QVERIFY(gpu);
    // The wait keeps the event loop turning, which gives the idle work its chance to run. The
    // warmed document is never shown in a pane, so its proxies can only come from the warm list.
    QVERIFY(
        QTest::qWaitFor([&] { return gpu->layerStackProxiesReady(*w.preloadedDocuments.front()); }, 5000));
}

QTEST_MAIN(TestCanvasPanes)
#include "test_canvas_panes.moc"
