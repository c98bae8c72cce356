// Switching tools on a painting with everything selected: the selection mask is copied only
// when an open lasso polygon is committed by the switch. Every allocation of the process, Qt's
// and the GL driver's included, is seen by the largest-allocation counter.
#include <QTest>

#include <memory>

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/selection/selection.h"
#include "image_pane_renderer.h"
#include "support/largest_allocation.h"
#include "support/test_settings.h"

using namespace vesk;

class TestCanvasToolSwitch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        CanvasWidget::setRendererFactory([] { return std::make_unique<test::ImagePaneRenderer>(); });
    }
    void cleanupTestCase() {
        CanvasWidget::setRendererFactory({});
        store_.reset();
    }
    void switchingToolsCopiesNoSelection();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestCanvasToolSwitch::switchingToolsCopiesNoSelection() {
    constexpr int kSide = 2048;
    CanvasWidget canvas;
    canvas.resize(320, 240);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    auto document =
        std::make_shared<Document>(kSide, kSide, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    auto view = canvasDocumentFor(document);
    canvas.setDocument(view);
    document->selection->selectAll();
    // One byte a pixel, as the snapshot of a switch would copy it.
    const std::size_t maskBytes = document->selection->snapshot().size();
    QCOMPARE(maskBytes, std::size_t(kSide) * kSide);

    const ToolType tools[] = {ToolType::RectMarquee, ToolType::Brush, ToolType::Lasso,
                              ToolType::Move,        ToolType::Zoom,  ToolType::PolygonalLasso};
    QVERIFY(test::largestAllocationCounted());
    test::resetLargestAllocation();
    for (int round = 0; round < 20; ++round)
        canvas.setTool(tools[round % 6]);
    const std::size_t largest = test::largestAllocation();
    QVERIFY2(largest < maskBytes, qPrintable(QString::number(largest)));
}

QTEST_MAIN(TestCanvasToolSwitch)
#include "test_canvas_tool_switch.moc"
