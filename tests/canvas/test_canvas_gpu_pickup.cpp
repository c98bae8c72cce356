// A smudge stroke through the canvas widget with its real GPU renderer (Xvfb): the pickup
// runs on the GPU road, the stroke is one undo step, and undo and redo bring back the pixels
// before and after it.

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "brush/brush_engine.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "canvas/gpu_pane_renderer.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "pen_test_support.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/one_document_window.h"
#include "support/stroke_road_override.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;

namespace {

using vesk::test::sendMouse;

using vesk::test::OneDocumentWindow;

} // namespace

// A synthetic press, fourteen moves and a release go to a shown widget. The checks then follow in
// order: the engine took the GPU road, the flush counter rose, the history holds one entry, and
// undo and redo match the images taken before and after the stroke.
class TestCanvasGpuPickup : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;

private slots:
    void initTestCase() { store_ = std::make_unique<test::ScopedSettingsStore>(); }

    // Opacity picks the stroke's kind: at 1.0 the document must not be buffered, at 0.8 it must
    // be. The method travels as an int and is cast back to the enum in the test.
    void smudgeStrokeIsOneUndoStep_data() {
        QTest::addColumn<float>("opacity");
        QTest::addColumn<int>("method");
        QTest::newRow("smudge_direct") << 1.0f << int(BlendMethod::Smudge);
        QTest::newRow("smudge_buffered") << 0.8f << int(BlendMethod::Smudge);
        QTest::newRow("mixer_direct") << 1.0f << int(BlendMethod::Mixer);
    }
    void smudgeStrokeIsOneUndoStep() {
        QFETCH(float, opacity);
        QFETCH(int, method);
        // The GPU dab pass is what this proves, also on a software rasteriser.
        test::ScopedStrokeRoad gpuRoad("1");
        // An empty factory leaves the choice of renderer to the widget; the cast below fails the
        // test if that is not the GPU one. It has to be set before the widget exists.
        CanvasWidget::setRendererFactory({});
        auto w = std::make_unique<CanvasWidget>();
        w->resize(200, 160);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        if (!QTest::qWaitFor([&] { return w->isGlInitialised(); }, 5000))
            VESK_NO_GL45(QStringLiteral("no OpenGL 4.5 context on this display"));
        auto* gpu = dynamic_cast<GpuPaneRenderer*>(w->renderer());
        QVERIFY(gpu);
        w->setBrushSmoothing(0.0f);

        auto document =
            std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        TiledCanvas& pixels = *document->layers->layerAt(0)->pixels;
        // The block covers x 0 to 49 and y 20 to 69, so the stroke's row 45 runs through its
        // middle and everything from column 50 on starts clear.
        for (int y = 20; y < 70; ++y)
            for (int x = 0; x < 50; ++x)
                pixels.setPixel(x, y, Colour{0.9f, 0.1f, 0.1f, 1.0f});
        const QImage before = pixels.toImage();
        w->setDocument(canvasDocumentFor(document));
        BrushSettings& s = w->engine().settings;
        s.size = 16.0f;
        s.spacing = 0.1f;
        s.opacity = opacity;
        s.blending = 0.8f;
        s.blendMethod = BlendMethod(method);
        s.persistence = 0.7f;
        // Blue on a red block tells the brush's own paint from the paint it picked up.
        w->engine().colour = w->engine().foregroundColour = Colour{0.1f, 0.2f, 0.9f, 1.0f};
        // The counter is compared with its value before the stroke, so flushes made earlier cannot
        // satisfy the check.
        const uint64_t pickupFlushes = gpu->gpu().pickupFlushCount();

        // From inside the red block out over the clear canvas.
        QPointF p = w->canvasToView(QPointF(30, 45));
        sendMouse(w.get(), QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(w->engine().gpuDabPassAvailable());
        QVERIFY(w->engine().gpuPickupActive());
        QCOMPARE(document->buffered, opacity < 1.0f);
        // Fourteen steps of 4 canvas pixels take x from 30 to 86. The pointer reaches the block's
        // edge at i = 4 and passes column 56 at i = 6; repaints come at i = 0, 5 and 10.
        for (int i = 0; i < 14; ++i) {
            // Subtracting the mapped origin leaves a pure step in view units; the mapped point (4,
            // 0) alone would also carry the view's offset.
            p += w->canvasToView(QPointF(4, 0)) - w->canvasToView(QPointF(0, 0));
            sendMouse(w.get(), QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
            if (i % 5 == 0)
                w->repaint(); // the paint cycle flushes the queue
        }
        sendMouse(w.get(), QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QVERIFY(gpu->gpu().pickupFlushCount() > pickupFlushes); // the per-pixel pickup ran
        // The pixels are read right after this, so no GPU result may still be waiting.
        QVERIFY(gpu->gpu().pendingReadbacks().empty());

        QCOMPARE(document->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
        const QImage after = pixels.toImage();
        // Paint reached the clear canvas right of the block: red carried there (or, for the
        // mixer, the brush's blue mixed with it).
        const Colour carried = pixels.pixelAt(56, 45);
        QVERIFY2(carried.a > 0.1f, qPrintable(QString::number(carried.a)));
        if (method == int(BlendMethod::Smudge))
            QVERIFY2(carried.r > 0.5f && carried.b < 0.4f,
                     qPrintable(QStringLiteral("%1 %2 %3").arg(carried.r).arg(carried.g).arg(carried.b)));
        // Without a visible change the undo comparison below would pass even if undo did nothing.
        QVERIFY(after != before);

        // Declared before the controller built on it, so it is destroyed after it.
        OneDocumentWindow window(*document);
        UndoController undo(window);
        undo.onUndo();
        QCOMPARE(document->history->undoCount(), 0);
        QString message;
        QVERIFY2(
            test::compareImages(pixels.toImage(), before, 0, 0, QStringLiteral("gpu_pickup_undo"), &message),
            qPrintable(message));
        undo.onRedo();
        QCOMPARE(document->history->undoCount(), 1);
        QVERIFY2(
            test::compareImages(pixels.toImage(), after, 0, 0, QStringLiteral("gpu_pickup_redo"), &message),
            qPrintable(message));
        // Locals die in reverse order, which would release the test's document handle before the
        // widget; the reset puts the widget first.
        w.reset();
    }
};

QTEST_MAIN(TestCanvasGpuPickup)
#include "test_canvas_gpu_pickup.moc"
