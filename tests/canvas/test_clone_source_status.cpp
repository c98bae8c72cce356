// The clone source's status line read from a real canvas widget (Xvfb): no canvas, nothing set,
// a source point without a sample, and samples frozen by the widget's own sampling.
#include "settings/app_settings.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "canvas/clone_source_status.h"
#include "document/document.h"
#include "image_pane_renderer.h"
#include "support/test_settings.h"

#include <QtTest>

#include <memory>

using namespace vesk;

// Runs the status function first with no canvas and then with a shown CanvasWidget, whose brush
// engine each data row puts into one of four clone states. The row's point goes straight into the
// engine, the sample comes from the widget's own sampling or is faked by hand, and the text is
// compared whole. The renderer factory is set once in initTestCase, before the first canvas is
// built.
class TestCloneSourceStatus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        CanvasWidget::setRendererFactory([] { return std::make_unique<test::ImagePaneRenderer>(); });
    }

    void noCanvas() { QCOMPARE(cloneSourceStatusText(nullptr), QStringLiteral("No clone source")); }

    void statusFollowsTheCloneState_data() {
        QTest::addColumn<int>("state"); // 0 nothing, 1 point only, 2 point and sample, 3 empty sample
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing set") << 0 << QPointF() << "No clone source (Alt-click the canvas to set one)";
        QTest::newRow("a point, no sample yet")
            << 1 << QPointF(100.7, 50.2) << "Source point set - no sample yet (Alt-click again to capture)";
        // The widget freezes 256 px around the point, inside the 1000 x 800 painting.
        QTest::newRow("sample at the top-left corner")
            << 2 << QPointF(100.7, 50.2) << "Sample 357 x 307 at canvas (0, 0)\nSource point (100, 50)";
        // The point loses its fraction, 400.7 to 400, and the sample reaches 256 px each way plus
        // the centre pixel: 400 - 256 = 144, 350 - 256 = 94, side 2 x 256 + 1 = 513. In the corner
        // row above the left and top stop at 0, leaving 100 + 256 + 1 = 357 by 307.
        QTest::newRow("sample inside the painting")
            << 2 << QPointF(400.7, 350.2) << "Sample 513 x 513 at canvas (144, 94)\nSource point (400, 350)";
        QTest::newRow("a valid but empty sample is no sample")
            << 3 << QPointF(12.9, 8.5) << "Source point set - no sample yet (Alt-click again to capture)";
    }
    void statusFollowsTheCloneState() {
        QFETCH(int, state);
        QFETCH(QPointF, point);
        QFETCH(QString, status);
        CanvasWidget canvas;
        canvas.resize(320, 240);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        auto doc =
            std::make_shared<Document>(1000, 800, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        auto view = canvasDocumentFor(doc);
        QImage white(1000, 800, QImage::Format_RGBA8888);
        white.fill(Qt::white);
        // The map is keyed by the view's raw address, so the entry has to go again at the end of
        // the row: a later view could be allocated at the same address and would find this image.
        test::ImagePaneRenderer::images()[view.get()] = white;
        canvas.setDocument(view);

        BrushEngine& engine = canvas.engine();
        if (state >= 1) {
            engine.cloneSource = Point2D{float(point.x()), float(point.y())};
            engine.cloneSourceSet = true;
        }
        if (state == 2) {
            // Sampling reads the point set just above, so the point has to be in the engine first.
            canvas.sampleCloneSource();
            QVERIFY(engine.cloneCache.valid);
        }
        if (state == 3) {
            // The valid flag alone must not count as a sample: a width of 0 gives the same text as
            // no sample, even with a height of 40.
            engine.cloneCache.valid = true;
            engine.cloneCache.width = 0;
            engine.cloneCache.height = 40;
        }
        QCOMPARE(cloneSourceStatusText(&canvas), status);
        test::ImagePaneRenderer::images().erase(view.get());
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestCloneSourceStatus)
#include "test_clone_source_status.moc"
