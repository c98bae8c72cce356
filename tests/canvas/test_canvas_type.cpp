// The type tool in the real canvas widget under Xvfb: clicks and typing on a rotated view
// make and edit a type layer, the selection highlight and the caret are drawn where the view
// maps the text, and the tool switch and a change of painting end the edit.

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "key_test_support.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "tools/test_font.h"
#include "tools/type_layer_text.h"

using namespace vesk;

namespace {

using vesk::test::sendMouse;

void clickCanvas(CanvasWidget* w, QPointF canvasPoint) {
    const QPointF p = w->canvasToView(canvasPoint);
    sendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

// The frame's pixel at a widget point (logical pixels).
QColor frameAt(const QImage& frame, const CanvasWidget& w, QPointF viewPoint) {
    const qreal ratio = w.devicePixelRatioF();
    return frame.pixelColor(int(std::floor(viewPoint.x() * ratio)), int(std::floor(viewPoint.y() * ratio)));
}

} // namespace

class TestCanvasType : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typingOnARotatedView();
    void toolSwitchAndAnotherPaintingCommit();

private:
    std::unique_ptr<CanvasWidget> makeCanvas();
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::DefaultKeyBindings> keys_;
    std::shared_ptr<Document> document_;
};

void TestCanvasType::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    keys_ = std::make_unique<test::DefaultKeyBindings>();
    QVERIFY2(!test::loadTestFont().isEmpty(), VESK_TEST_FONT " did not load (fonts-dejavu-core)");
    TypeLayer::installRenderer();
    CanvasWidget::setHeldKeyReleaseGraceForTests(0);
}

void TestCanvasType::init() {
    AppSettings::instance().settings.clear();
}

void TestCanvasType::cleanup() {
    document_.reset();
}

std::unique_ptr<CanvasWidget> TestCanvasType::makeCanvas() {
    auto w = std::make_unique<CanvasWidget>();
    w->resize(520, 360);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    document_ = std::make_shared<Document>(360, 220, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    w->setDocument(canvasDocumentFor(document_));
    w->setTool(ToolType::Type);
    w->setTextFont(test::loadTestFont());
    w->setTextSize(40.0f);
    return w;
}

void TestCanvasType::typingOnARotatedView() {
    test::GlTestContext gl;
    VESK_REQUIRE_GL45(gl);
    gl.doneCurrent();
    auto w = makeCanvas();
    QVERIFY(w);
    w->setRotation(25.0f);
    QSignalSpy style(w.get(), &CanvasWidget::textStyleChanged);
    QSignalSpy finished(w.get(), &CanvasWidget::strokeCompleted);

    const QPointF at(60.0, 120.0);
    clickCanvas(w.get(), at);
    QVERIFY(w->modalEdits().typeEdit);
    QCOMPARE(style.count(), 1);
    QCOMPARE(document_->layers->count(), 2);
    const LayerPtr layer = document_->layers->activeLayer();
    QVERIFY(layer->isTypeLayer());
    // The press point, mapped back from the rotated view, is the first baseline's left end.
    QVERIFY(std::abs(layer->text.x - 60.0f) < 1.0f && std::abs(layer->text.y - 120.0f) < 1.0f);

    // Keys that are shortcuts elsewhere ("e", "b") type here.
    QTest::keyClicks(w.get(), QStringLiteral("Type be"));
    QCOMPARE(layer->text.text, std::string("Type be"));
    QVERIFY(!layer->pixels->opaqueBounds().isEmpty());
    QTest::keyClick(w.get(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(w.get(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(w->typeToolState().state().caret, 5);
    QCOMPARE(w->typeToolState().state().anchor, 7);
    QVERIFY(w->modalEdits().typeEdit);

    const std::vector<QRectF> rects = w->typeToolState().selectionRects();
    QCOMPARE(rects.size(), size_t(1));
    QPointF caretTop, caretBottom;
    QVERIFY(w->typeToolState().caretSegment(&caretTop, &caretBottom));

    const QImage selected = w->grabFramebuffer();
    QVERIFY(selected.save(QDir(test::artifactDir()).filePath(QStringLiteral("type_rotated.png"))));
    // The highlight lies over the rectangle's centre as the rotated view maps it.
    const QPointF selectionCentre = w->canvasToView(rects[0].center());
    QTest::keyClick(w.get(), Qt::Key_Right); // collapses: no highlight
    const QImage plain = w->grabFramebuffer();
    const QColor with = frameAt(selected, *w, selectionCentre);
    const QColor without = frameAt(plain, *w, selectionCentre);
    QVERIFY2(with.blue() - with.red() > without.blue() - without.red() + 20,
             qPrintable(QStringLiteral("%1 against %2").arg(with.name(), without.name())));

    // The caret at the selection's start: black over a white border, along the mapped segment.
    const QPointF top = w->canvasToView(caretTop);
    const QPointF bottom = w->canvasToView(caretBottom);
    QVERIFY(std::abs(top.x() - bottom.x()) > 3.0); // the rotation tilts it
    const QPointF mid = (top + bottom) / 2;
    int black = 0, white = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = frameAt(selected, *w, mid + QPointF(dx, dy));
            black += c.lightness() < 40;
            white += c.lightness() > 235;
        }
    }
    QVERIFY2(black > 0 && white > 0, qPrintable(QStringLiteral("black %1 white %2").arg(black).arg(white)));

    QTest::keyClick(w.get(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(!w->modalEdits().typeEdit);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(document_->history->undoCount(), 1);
    QCOMPARE(document_->history->undoTop()->label, std::string("New Type Layer"));
    QCOMPARE(document_->stats.textLayers, uint64_t(1));

    // A press on the committed text edits it again: no new layer.
    const Rect ink = layer->pixels->opaqueBounds();
    clickCanvas(w.get(), QPointF(ink.x + 3, ink.y + ink.height / 2.0));
    QVERIFY(w->modalEdits().typeEdit);
    QCOMPARE(document_->layers->count(), 2);
    QVERIFY(!w->typeToolState().state().isNew);
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->modalEdits().typeEdit);
    QCOMPARE(document_->history->undoCount(), 1);
}

void TestCanvasType::toolSwitchAndAnotherPaintingCommit() {
    test::GlTestContext gl;
    VESK_REQUIRE_GL45(gl);
    gl.doneCurrent();
    auto w = makeCanvas();
    QVERIFY(w);
    clickCanvas(w.get(), QPointF(40.0, 80.0));
    QTest::keyClicks(w.get(), QStringLiteral("One"));
    w->setTool(ToolType::Brush);
    QVERIFY(!w->modalEdits().typeEdit);
    QCOMPARE(document_->history->undoCount(), 1);

    w->setTool(ToolType::Type);
    clickCanvas(w.get(), QPointF(200.0, 180.0));
    QTest::keyClicks(w.get(), QStringLiteral("Two"));
    QCOMPARE(document_->layers->count(), 3);
    const std::shared_ptr<Document> first = document_;
    auto other = std::make_shared<Document>(100, 100, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    w->setDocument(canvasDocumentFor(other));
    QVERIFY(!w->modalEdits().typeEdit);
    // The edit is applied to the painting it was typed on, and the other one gets nothing.
    QCOMPARE(first->layers->count(), 3);
    QCOMPARE(first->layers->layerAt(2)->text.text, std::string("Two"));
    QCOMPARE(first->history->undoCount(), 2);
    QCOMPARE(first->history->undoTop()->label, std::string("New Type Layer"));
    QCOMPARE(other->layers->count(), 1);
    QCOMPARE(other->history->undoCount(), 0);
}

QTEST_MAIN(TestCanvasType)
#include "test_canvas_type.moc"
