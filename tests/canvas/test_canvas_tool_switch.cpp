// Switching tools on a painting with everything selected: the selection mask is copied only
// when an open lasso polygon is committed by the switch. Every allocation of the process
// passes through the operator new below, which notes the largest block while watched.
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/selection/selection.h"
#include "image_pane_renderer.h"
#include "support/test_settings.h"

namespace {

std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

} // namespace

void* operator new(std::size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load(std::memory_order_relaxed);
        while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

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
    largest = 0;
    watching = true;
    for (int round = 0; round < 20; ++round)
        canvas.setTool(tools[round % 6]);
    watching = false;
    QVERIFY2(largest.load() < maskBytes, qPrintable(QString::number(largest.load())));
}

QTEST_MAIN(TestCanvasToolSwitch)
#include "test_canvas_tool_switch.moc"
