// Straight brush lines and the gradient tool driven through the real canvas widget with
// QTest mouse events (Xvfb): what lands in the painting and in its history.

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "pen_test_support.h"
#include "support/test_settings.h"
#include "support/widget_events.h"

using namespace vesk;

namespace {

using vesk::test::sendMouse;

// A press at `from`, moves in `steps` even steps to `to` and a release there, all with mods.
void drag(CanvasWidget* w, QPointF from, QPointF to, int steps, Qt::KeyboardModifiers mods) {
    // Both ends are mapped once and the moves are interpolated in view space, so the view has to
    // stay put during the drag.
    const QPointF a = w->canvasToView(from), b = w->canvasToView(to);
    sendMouse(w, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, mods);
    // Counting from 1 makes the last move land exactly on b. With steps at 0 the loop is skipped,
    // so nothing is divided by zero and the press is followed directly by the release.
    for (int i = 1; i <= steps; ++i)
        sendMouse(w, QEvent::MouseMove, a + (b - a) * (double(i) / steps), Qt::NoButton, Qt::LeftButton,
                  mods);
    sendMouse(w, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, mods);
}

// Painted pixels of one column of the layer.
int columnCoverage(const TiledCanvas& c, int x) {
    int n = 0;
    // The threshold of half alpha leaves the faint rim of a dab out of the count.
    for (int y = 0; y < c.height(); ++y)
        n += c.pixelAt(x, y).a > 0.5f ? 1 : 0;
    return n;
}

} // namespace

class TestCanvasGradientLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        CanvasWidget::setRendererFactory([] { return std::make_unique<test::NullPaneRenderer>(); });
    }
    // Settings are process-wide, so each test starts from an empty set and cannot inherit a value
    // from the one before.
    void init() { AppSettings::instance().settings.clear(); }
    void cleanup() {
        // The widget goes first, while the test still holds the document it shows.
        widget_.reset();
        document_.reset();
    }

    void shiftDragIsOneStraightStroke() {
        CanvasWidget* w = makeCanvas();
        QVERIFY(w);
        QSignalSpy completed(w, &CanvasWidget::strokeCompleted);
        // The drag rises 6 over 80 pixels, about 4.3 degrees, which is near enough to horizontal
        // for the snap to take hold.
        drag(w, QPointF(20, 40), QPointF(100, 46), 8, Qt::ShiftModifier);
        QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Brush Stroke")});
        QCOMPARE(completed.count(), 1);
        QVERIFY(!w->isStraightLineMode());
        const TiledCanvas& pixels = layerPixels();
        // Snapped onto 0 degrees: the end lies at the pointer's projection, not under it.
        QVERIFY(pixels.pixelAt(99, 40).a > 0.5f);
        // The pointer's end is 6 pixels off the snapped line, outside the 3 pixel radius of the
        // brush set in makeCanvas.
        QCOMPARE(pixels.pixelAt(100, 46).a, 0.0f);
        QVERIFY(std::abs(w->lastStrokeEnd().y() - 40.0) < 0.01);
        // The mouse lets go at pressure 0; the line keeps the press's pressure to its end.
        QVERIFY(columnCoverage(pixels, 25) >= 3);
        // Equal coverage near both ends shows that the line does not taper towards the release.
        QCOMPARE(columnCoverage(pixels, 95), columnCoverage(pixels, 25));
    }

    void shiftClicks_data() {
        QTest::addColumn<bool>("strokeFirst");
        // This distance is in view pixels, unlike the canvas points the drag takes.
        QTest::addColumn<double>("dragPixels");
        QTest::newRow("first action: one dab") << false << 0.0;
        QTest::newRow("after a stroke: joins it") << true << 0.0;
        QTest::newRow("a 2 px drag is a click") << true << 2.0;
    }
    void shiftClicks() {
        QFETCH(bool, strokeFirst);
        QFETCH(double, dragPixels);
        CanvasWidget* w = makeCanvas();
        QVERIFY(w);
        if (strokeFirst)
            drag(w, QPointF(10, 20), QPointF(30, 20), 6, Qt::NoModifier);
        // The first stroke may already have left an entry, so the click is counted against this
        // value.
        const int entries = document_->history->undoCount();
        // With the earlier stroke ending at (30, 20), a joining line to this point has its middle
        // at (60, 45), the pixel probed below.
        const QPointF at(90, 70);
        // Dividing by the zoom turns view pixels into canvas pixels: at zoom 2, a drag of 2
        // becomes 1 canvas pixel. A distance of 0 sends no moves at all.
        drag(w, at, at + QPointF(dragPixels / w->zoom(), 0), dragPixels > 0 ? 2 : 0, Qt::ShiftModifier);
        QCOMPARE(document_->history->undoCount(), entries + 1);
        const TiledCanvas& pixels = layerPixels();
        QVERIFY(pixels.pixelAt(90, 70).a > 0.5f);
        // Half way between the previous stroke's end and the click.
        QCOMPARE(pixels.pixelAt(60, 45).a > 0.5f, strokeFirst);
        // For the 2 pixel drag this also shows that the end stays at the press and does not follow
        // the pointer.
        QCOMPARE(w->lastStrokeEnd(), at);
    }

    void ctrlMovesTheWholeLine() {
        CanvasWidget* w = makeCanvas();
        QVERIFY(w);
        const auto view = [w](double x, double y) { return w->canvasToView(QPointF(x, y)); };
        sendMouse(w, QEvent::MouseButtonPress, view(20, 30), Qt::LeftButton, Qt::LeftButton,
                  Qt::ShiftModifier);
        sendMouse(w, QEvent::MouseMove, view(60, 30), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
        // The pointer goes straight down by 30, so with Ctrl the start must go from y 30 to 60
        // while the end keeps x 60.
        sendMouse(w, QEvent::MouseMove, view(60, 60), Qt::NoButton, Qt::LeftButton, both);
        QVERIFY(std::abs(w->straightLineStart().y() - 60.0) < 0.01);
        QVERIFY(std::abs(w->straightLineEnd().x() - 60.0) < 0.01);
        // Without Ctrl the line stretches again from the moved start.
        sendMouse(w, QEvent::MouseMove, view(90, 60), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
        // The pointer went on to x 90, yet the start is still at x 20: only the far end follows
        // now.
        QVERIFY(std::abs(w->straightLineStart().x() - 20.0) < 0.01);
        sendMouse(w, QEvent::MouseButtonRelease, view(90, 60), Qt::LeftButton, Qt::NoButton,
                  Qt::ShiftModifier);
        const TiledCanvas& pixels = layerPixels();
        QVERIFY(pixels.pixelAt(50, 60).a > 0.5f);
        // The line lay across this pixel before it was moved, so an empty pixel shows that nothing
        // was painted during the drag.
        QCOMPARE(pixels.pixelAt(40, 30).a, 0.0f);
    }

    void gradientDragPaintsOnRelease() {
        CanvasWidget* w = makeCanvas();
        QVERIFY(w);
        w->setTool(ToolType::Gradient);
        const auto view = [w](double x, double y) { return w->canvasToView(QPointF(x, y)); };
        sendMouse(w, QEvent::MouseButtonPress, view(10, 45), Qt::LeftButton, Qt::LeftButton);
        sendMouse(w, QEvent::MouseMove, view(60, 45), Qt::NoButton, Qt::LeftButton);
        QVERIFY(w->gradientDrag().dragging);
        QVERIFY(w->isInteractionActive());
        QCOMPARE(document_->history->undoCount(), 0); // nothing before the release
        sendMouse(w, QEvent::MouseMove, view(110, 45), Qt::NoButton, Qt::LeftButton);
        sendMouse(w, QEvent::MouseButtonRelease, view(110, 45), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!w->gradientDrag().dragging);
        QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Gradient")});
        // The drag spans x 10 to 110, so columns 2 and 115 lie beyond its ends and must hold the
        // plain end colours.
        const TiledCanvas& pixels = layerPixels();
        QVERIFY(pixels.pixelAt(2, 45).r < 0.05f);   // the foreground before the start
        QVERIFY(pixels.pixelAt(115, 45).r > 0.95f); // the background past the end
    }

    void pathSessionThroughTheWidget() {
        CanvasWidget* w = makeCanvas();
        QVERIFY(w);
        w->setTool(ToolType::Gradient);
        // Selected before the drag, this makes the same gesture open a path session that outlives
        // the release, where the plain gradient paints at once.
        w->setGradientPathShapeSelected(true);
        QSignalSpy status(w, &CanvasWidget::statusMessage);
        drag(w, QPointF(10, 45), QPointF(110, 45), 6, Qt::NoModifier);
        QVERIFY(w->modalEdits().gradientPath);
        QCOMPARE(status.last().at(0).toString(), QStringLiteral("Gradient+: Enter applies, Esc cancels"));
        // Six moves were sent, but only the drag's two ends become nodes.
        QCOMPARE(w->gradientPathSession().path().nodes.size(), size_t(2));
        // Esc leaves nothing behind; a new path and Enter paints it.
        QTest::keyClick(w, Qt::Key_Escape);
        QVERIFY(!w->modalEdits().gradientPath);
        QCOMPARE(document_->history->undoCount(), 0);
        drag(w, QPointF(10, 45), QPointF(110, 45), 6, Qt::NoModifier);
        QTest::keyClick(w, Qt::Key_Return);
        QVERIFY(!w->modalEdits().gradientPath);
        QCOMPARE(document_->history->undoLabels(), QStringList{QStringLiteral("Gradient+")});
        // A session ends with its painting.
        drag(w, QPointF(10, 45), QPointF(110, 45), 6, Qt::NoModifier);
        QVERIFY(w->modalEdits().gradientPath);
        // The old painting is still held by document_, so the session must end through the change
        // of document and not through the old one's destruction.
        w->setDocument(canvasDocumentFor(
            std::make_shared<Document>(40, 40, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle)));
        QVERIFY(!w->modalEdits().gradientPath);
        QVERIFY(!w->gradientPathSession().active());
    }

private:
    // Returns a borrowed pointer that is valid until cleanup. It is null when the window is not
    // exposed in time, which each caller checks, because QVERIFY returns without a value and
    // cannot be used in a function that returns one.
    CanvasWidget* makeCanvas() {
        widget_ = std::make_unique<CanvasWidget>();
        widget_->resize(240, 180);
        widget_->show();
        if (!QTest::qWaitForWindowExposed(widget_.get()))
            return nullptr;
        document_ =
            std::make_shared<Document>(120, 90, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        widget_->setDocument(canvasDocumentFor(document_));
        widget_->setBrushSmoothing(0.0f);
        // The pixel checks rely on this size: 6 pixels across means a reach of 3 on each side of
        // the line.
        widget_->engine().settings.size = 6.0f;
        return widget_.get();
    }
    const TiledCanvas& layerPixels() const { return *document_->layers->layerAt(0)->pixels; }

    // Members are destroyed from the last to the first, so the widget goes before the document,
    // and the settings store outlives both.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::shared_ptr<Document> document_;
    std::unique_ptr<CanvasWidget> widget_;
};

QTEST_MAIN(TestCanvasGradientLine)
#include "test_canvas_gradient_line.moc"
