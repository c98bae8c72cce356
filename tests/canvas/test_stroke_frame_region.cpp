#include <QTest>

#include "canvas/stroke_frame_region.h"

using namespace vesk;

class TestStrokeFrameRegion : public QObject {
    Q_OBJECT

private slots:
    void region_data();
    void region();
    void deviceRectFlipsToGlOrigin_data();
    void deviceRectFlipsToGlOrigin();
};

namespace {

const QRect kPane(0, 0, 800, 600);

StrokeFrameRegion::View viewOf(float zoom, QSize size = QSize(800, 600), const void* doc = &kPane) {
    StrokeFrameRegion::View v;
    v.matrix.scale(zoom);
    v.deviceSize = size;
    v.document = doc;
    return v;
}

} // namespace

void TestStrokeFrameRegion::region_data() {
    QTest::addColumn<bool>("shown");     // a frame was noted before
    QTest::addColumn<float>("zoom");     // the view of this frame (the noted one is at 1)
    QTest::addColumn<QSize>("size");     // its device size (the noted one is 800 x 600)
    QTest::addColumn<QRect>("changed");  // where the painting changed
    QTest::addColumn<QRect>("cursor");   // the cursor now (it was at 10,10 20 x 20)
    QTest::addColumn<bool>("partial");   // a part is drawn at all
    QTest::addColumn<QRect>("expected"); // and which

    const QRect before(10, 10, 20, 20);
    QTest::newRow("nothing on screen yet") << false << 1.0f << QSize(800, 600) << QRect(100, 100, 10, 10)
                                           << QRect(40, 40, 20, 20) << false << QRect();
    QTest::newRow("the view zoomed") << true << 2.0f << QSize(800, 600) << QRect(100, 100, 10, 10)
                                     << QRect(40, 40, 20, 20) << false << QRect();
    QTest::newRow("the widget resized") << true << 1.0f << QSize(700, 600) << QRect(100, 100, 10, 10)
                                        << QRect(40, 40, 20, 20) << false << QRect();
    QTest::newRow("changed pixels and both cursors")
        << true << 1.0f << QSize(800, 600) << QRect(100, 100, 10, 10) << QRect(40, 40, 20, 20) << true
        << (QRect(100, 100, 10, 10) | QRect(40, 40, 20, 20) | before);
    QTest::newRow("only the cursor moved")
        << true << 1.0f << QSize(800, 600) << QRect() << QRect(40, 40, 20, 20) << true
        << (QRect(40, 40, 20, 20) | before);
    QTest::newRow("cut to the pane") << true << 1.0f << QSize(800, 600) << QRect(-20, -20, 30, 30)
                                     << QRect(15, 15, 10, 10) << true << QRect(0, 0, 30, 30);
    QTest::newRow("past half the pane: whole") << true << 1.0f << QSize(800, 600) << QRect(0, 0, 800, 400)
                                               << QRect(40, 40, 20, 20) << false << QRect();
}

// A frame draws in part only on the screen of the frame before with the same view, and then
// what changed and where the cursor was and is.
void TestStrokeFrameRegion::region() {
    QFETCH(bool, shown);
    QFETCH(float, zoom);
    QFETCH(QSize, size);
    QFETCH(QRect, changed);
    QFETCH(QRect, cursor);
    QFETCH(bool, partial);
    QFETCH(QRect, expected);
    StrokeFrameRegion region;
    if (shown)
        region.noteFrame(viewOf(1.0f), QRect(10, 10, 20, 20));
    const std::optional<QRect> r = region.region(viewOf(zoom, size), kPane, changed, cursor);
    QCOMPARE(r.has_value(), partial);
    if (partial)
        QCOMPARE(*r, expected);
    // Once the screen is forgotten, every frame is whole.
    region.invalidate();
    QVERIFY(!region.region(viewOf(1.0f), kPane, changed, cursor));
}

void TestStrokeFrameRegion::deviceRectFlipsToGlOrigin_data() {
    QTest::addColumn<QRect>("logical");
    QTest::addColumn<double>("dpr");
    QTest::addColumn<QRect>("device");
    // A widget 600 logical pixels high: GL counts rows from the bottom, a pixel of margin round.
    QTest::newRow("ratio 1") << QRect(10, 20, 30, 40) << 1.0 << QRect(QPoint(9, 539), QPoint(40, 580));
    QTest::newRow("ratio 2") << QRect(10, 20, 30, 40) << 2.0 << QRect(QPoint(19, 1079), QPoint(80, 1160));
}

void TestStrokeFrameRegion::deviceRectFlipsToGlOrigin() {
    QFETCH(QRect, logical);
    QFETCH(double, dpr);
    QFETCH(QRect, device);
    QCOMPARE(StrokeFrameRegion::deviceRect(logical, dpr, 600), device);
}

QTEST_APPLESS_MAIN(TestStrokeFrameRegion)
#include "test_stroke_frame_region.moc"
