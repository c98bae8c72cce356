// ScrubSlider's pointer mapping, value text and bar; TrimSlider's strip of kept and marked
// frames, read from a render of the widget.
#include "ui/widgets/scrub_slider.h"
#include "ui/widgets/trim_slider.h"
#include "widget_render.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

using test::renderOf;

namespace {

// Runs of one colour along a row: (first x, width) each.
QList<QPair<int, int>> runsOf(const QImage& image, int y, const QColor& colour) {
    // Scans from left to right. Matches at x 3, 4 and 7, for example, give (3, 2) and (7, 1).
    QList<QPair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        // rgb() drops alpha, so only the visible colour counts. The match is exact, with no
        // tolerance for blended edges.
        if (image.pixelColor(x, y).rgb() != colour.rgb())
            continue;
        // A run ends just before first + width; if that is x, the pixel continues it, otherwise a
        // new run starts.
        if (!runs.isEmpty() && runs.last().first + runs.last().second == x)
            ++runs.last().second;
        else
            runs.append({x, 1});
    }
    return runs;
}

// The strip's colours: kWhole for the background, kKept for the kept range, kHidden for dropped
// frames and kMirrored for mirrored frames that stay. They must equal what TrimSlider paints, to
// the last bit.
const QColor kWhole(0x3a, 0x3a, 0x3e);
const QColor kKept(0xe0, 0xa4, 0x58);
const QColor kHidden(0xa8, 0x3b, 0x3b);
const QColor kMirrored(0x3f, 0x7d, 0x8c);

} // namespace

class TestValueSliders : public QObject {
    Q_OBJECT

private slots:
    void setFromXMapsTheTrack_data();
    void setFromXMapsTheTrack();
    void pressOnTheCurrentValueStillEmits();
    void setValueClampsAndStaysQuiet();
    void doubleClickRestoresTheDefault();
    void centredBarAndSign();
    void gradientTrackKinds();
    void trimStrip_data();
    void trimStrip();
    void singleMarkedFrameIsTwoPixelsWide();
};

// The expected values follow from min + (x - 8) * (max - min) / (width - 16), held to the range
// and then rounded to the decimals.
void TestValueSliders::setFromXMapsTheTrack_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("x");
    QTest::addColumn<float>("expected");
    // Width 216 leaves a 200 px track from x 8: one unit per pixel on -100..100.
    QTest::newRow("left track end") << 216 << 0 << 8 << -100.0f;
    // Positions beyond either end hold the end value instead of running on: x -30 and x 8 both
    // give -100.
    QTest::newRow("left of the track") << 216 << 0 << -30 << -100.0f;
    QTest::newRow("right track end") << 216 << 0 << 208 << 100.0f;
    QTest::newRow("right of the track") << 216 << 0 << 400 << 100.0f;
    QTest::newRow("middle") << 216 << 0 << 108 << 0.0f;
    // 58 - 8 = 50 pixels into the track, so -100 + 50 = -50.
    QTest::newRow("quarter") << 216 << 0 << 58 << -50.0f;
    // Width 416: half a unit per pixel, so decimals 0 must round.
    QTest::newRow("half rounds away from zero") << 416 << 0 << 9 << -100.0f;
    // x 11 is 3 pixels in, so -100 + 1.5 = -98.5, which rounds to -99 without decimals; the next
    // row keeps it at one decimal.
    QTest::newRow("whole values only") << 416 << 0 << 11 << -99.0f;
    QTest::newRow("decimals keep the half") << 416 << 1 << 11 << -98.5f;
}

void TestValueSliders::setFromXMapsTheTrack() {
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(int, x);
    QFETCH(float, expected);
    ScrubSlider slider(QStringLiteral("Hue"), -100.0f, 100.0f, 0.0f, false, decimals);
    slider.resize(width, 30);
    // The spy is attached before the press, so it sees the one signal a press must give. That
    // holds for the middle row too, where the slider already stands at 0.
    QSignalSpy spy(&slider, &ScrubSlider::valueChanged);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 15));
    QCOMPARE(slider.value(), expected);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toFloat(), expected);
}

void TestValueSliders::pressOnTheCurrentValueStillEmits() {
    ScrubSlider slider(QStringLiteral("Size"), 0.0f, 100.0f, 0.0f, false, 0);
    slider.resize(216, 30);
    QSignalSpy spy(&slider, &ScrubSlider::valueChanged);
    // Both calls map to (108 - 8) / 200 * 100 = 50. The second changes nothing yet still emits.
    slider.setFromX(108);
    slider.setFromX(108);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toFloat(), 50.0f);

    // Rounding a value just below zero gives no "-0".
    ScrubSlider unit(QStringLiteral("Step"), -1.0f, 1.0f, 0.0f, false, 0);
    unit.resize(216, 30);
    // x 107 gives -1 + 99 / 100 = -0.01, which rounds to zero from below. A negative zero equals
    // 0.0f in the value check, so it is the text that would reveal it.
    unit.setFromX(107);
    QCOMPARE(unit.value(), 0.0f);
    QCOMPARE(unit.valueText(), QStringLiteral("0"));

    // A drag follows the pointer only while pressed.
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(28, 15));
    // Built by hand to control the held buttons: the left button is down during this move. The
    // press at x 28 set 10, and x 48 gives 20.
    QMouseEvent move(QEvent::MouseMove, QPointF(48, 15), QPointF(48, 15), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &move);
    QCOMPARE(slider.value(), 20.0f);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(48, 15));
    // The same kind of move after the release, with no button held. If it were followed, x 148
    // would set 70.
    QMouseEvent hover(QEvent::MouseMove, QPointF(148, 15), QPointF(148, 15), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&slider, &hover);
    QCOMPARE(slider.value(), 20.0f);
}

void TestValueSliders::setValueClampsAndStaysQuiet() {
    ScrubSlider slider(QStringLiteral("Size"), -10.0f, 10.0f, 2.0f, false, 1);
    QCOMPARE(slider.value(), 2.0f);
    QSignalSpy spy(&slider, &ScrubSlider::valueChanged);
    slider.setValue(25.0f);
    QCOMPARE(slider.value(), 10.0f);
    slider.setValue(-25.0f);
    QCOMPARE(slider.value(), -10.0f);
    // Unlike a pointer press or setFromX, setValue emits nothing, even when it changes or clamps
    // the value.
    QCOMPARE(spy.count(), 0);
}

void TestValueSliders::doubleClickRestoresTheDefault() {
    // The default, 80, lies outside the range on purpose: the slider must fall back to the
    // maximum, 50.
    ScrubSlider slider(QStringLiteral("Size"), 0.0f, 50.0f, 80.0f, false, 0);
    slider.resize(216, 30);
    // Moves to the minimum before the spy exists, so the default is really a change and this step
    // isn't counted.
    slider.setFromX(8);
    QSignalSpy spy(&slider, &ScrubSlider::valueChanged);
    QTest::mouseDClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    QCOMPARE(slider.value(), 50.0f); // the default, clamped to the range
    // More than one signal is accepted here, as long as the last one carries the restored value.
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.last().at(0).toFloat(), 50.0f);
}

void TestValueSliders::centredBarAndSign() {
    // The fifth argument turns on the centred bar and the plus sign of positive values.
    ScrubSlider slider(QStringLiteral("Cyan"), -100.0f, 100.0f, 0.0f, true, 1);
    slider.resize(216, 30);
    // The bar colour is read from the widget, while the track colour is fixed here and must match
    // the painting.
    const QColor bar = slider.fillColour;
    const QColor track(0x22, 0x22, 0x2a);

    // At zero the bar has no width: only the track shows away from the handle and the zero line.
    QCOMPARE(slider.valueText(), QStringLiteral("0.0"));
    QImage image = renderOf(slider);
    QVERIFY(runsOf(image, 22, bar).isEmpty());
    // x 140 is well clear of the handle, which sits at x 108 for the value 0.
    QCOMPARE(image.pixelColor(140, 22).rgb(), track.rgb());

    slider.setValue(12.5f);
    QCOMPARE(slider.valueText(), QStringLiteral("+12.5"));
    // At one decimal -0.01 shows as zero, and zero carries neither a minus nor a plus.
    slider.setValue(-0.01f);
    QCOMPARE(slider.valueText(), QStringLiteral("0.0"));
    slider.setValue(-40.0f);
    QCOMPARE(slider.valueText(), QStringLiteral("-40.0"));
    // The bar grows from zero (x 108) to the value (x 68), and not beyond.
    image = renderOf(slider);
    // -40 lies at 8 + 60 = 68. So x 90 is inside the bar, x 140 is to the right of zero and x 30
    // is to the left of the value.
    QCOMPARE(image.pixelColor(90, 20).rgb(), bar.rgb());
    QCOMPARE(image.pixelColor(140, 20).rgb(), track.rgb());
    QCOMPARE(image.pixelColor(30, 20).rgb(), track.rgb());
    // The handle sits on the value.
    QCOMPARE(image.pixelColor(68, 22).rgb(), QColor(0xe4, 0xe4, 0xee).rgb());
}

void TestValueSliders::gradientTrackKinds() {
    ScrubSlider slider(QStringLiteral("L"), 0.0f, 1.0f, 0.0f, false, 2);
    slider.resize(216, 30);
    // trackKind and baseColour are plain fields; the next render picks them up without a setter or
    // an update call.
    slider.trackKind = 3;
    slider.baseColour = Colour{0.0f, 0.0f, 1.0f, 1.0f};
    slider.setValue(1.0f); // the handle out of the way, at the right end
    QImage image = renderOf(slider);
    // Lightness: black at the left end, the base colour in the middle.
    QColor left = image.pixelColor(12, 22);
    // x 12 is a few pixels into the track, so the colour is only close to black. Blue gets the
    // wider limit because the ramp runs towards a blue base.
    QVERIFY2(left.red() < 20 && left.green() < 20 && left.blue() < 30, qPrintable(left.name()));
    QColor middle = image.pixelColor(103, 22);
    QVERIFY2(middle.blue() > 200 && middle.red() < 40, qPrintable(middle.name()));

    // Hue: the base hue (blue, 240) in the middle, its opposite (yellow, 60) at the ends.
    slider.trackKind = 1;
    image = renderOf(slider);
    // x 103 is just left of the exact middle, 108, so the checks use bounds instead of an exact
    // colour.
    middle = image.pixelColor(103, 22);
    QVERIFY2(middle.blue() > 200 && middle.red() < 60, qPrintable(middle.name()));
    left = image.pixelColor(10, 22);
    QVERIFY2(left.red() > 200 && left.green() > 180 && left.blue() < 60, qPrintable(left.name()));
}

void TestValueSliders::trimStrip_data() {
    // Each row gives the marks to set, then the number of separate runs of each colour expected
    // along the strip. keptToTheEnd is true where the last frame is kept and unmarked.
    QTest::addColumn<int>("trimStart");
    QTest::addColumn<int>("trimEnd");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<QList<int>>("mirrored");
    QTest::addColumn<bool>("hideMirrored");
    QTest::addColumn<bool>("keptToTheEnd");
    QTest::addColumn<int>("keptRuns");
    QTest::addColumn<int>("hiddenRuns");
    QTest::addColumn<int>("mirroredRuns");

    QTest::newRow("trim end -1 keeps to the maximum")
        << 2 << -1 << QList<int>{} << QList<int>{} << false << true << 1 << 0 << 0;
    // Trim start 7 lies behind trim end 4, so the kept range is empty and the marks draw nothing
    // either.
    QTest::newRow("start past end: nothing kept or marked")
        << 7 << 4 << QList<int>{3, 4, 5, 9} << QList<int>{1} << false << false << 0 << 0 << 0;
    // Frames 3, 4 and 5 merge into one dropped run and 9 is a second. The kept colour remains on 0
    // to 2 and 6 to 8, two runs as well.
    QTest::newRow("3 4 5 and 9 are two runs")
        << 0 << -1 << QList<int>{3, 4, 5, 9} << QList<int>{} << false << false << 2 << 2 << 0;
    QTest::newRow("mirrored kept") << 0 << -1 << QList<int>{} << QList<int>{6, 7} << false << true << 2 << 0
                                   << 1;
    // With hideMirrored set, frames 6 and 7 take the dropped colour, so they count as a hidden run
    // and not a mirrored one.
    QTest::newRow("mirrored dropped")
        << 0 << -1 << QList<int>{} << QList<int>{6, 7} << true << true << 2 << 1 << 0;
    // Only frames 2 to 6 are kept. The marks 0, 1, 8 and 9 all lie outside and leave no trace.
    QTest::newRow("runs clipped to the kept part")
        << 2 << 6 << QList<int>{0, 1, 8, 9} << QList<int>{} << false << false << 1 << 0 << 0;
}

void TestValueSliders::trimStrip() {
    QFETCH(int, trimStart);
    QFETCH(int, trimEnd);
    QFETCH(QList<int>, hidden);
    QFETCH(QList<int>, mirrored);
    QFETCH(bool, hideMirrored);
    QFETCH(bool, keptToTheEnd);
    QFETCH(int, keptRuns);
    QFETCH(int, hiddenRuns);
    QFETCH(int, mirroredRuns);

    TrimSlider slider;
    slider.setRange(0, 9);
    slider.resize(300, slider.sizeHint().height());
    // The widget asks for 8 px more height than a plain slider, and the strip is drawn at its
    // bottom.
    QCOMPARE(slider.sizeHint().height(), QSlider(Qt::Horizontal).sizeHint().height() + 8);
    slider.setMarks(trimStart, trimEnd, QSet<int>(hidden.begin(), hidden.end()),
                    QSet<int>(mirrored.begin(), mirrored.end()), hideMirrored);
    const QImage image = renderOf(slider);
    // This row lies inside the strip; the last check reads 3 px higher, just above it.
    const int y = slider.height() - 4;

    const auto whole = runsOf(image, y, kWhole);
    const auto kept = runsOf(image, y, kKept);
    const auto dropped = runsOf(image, y, kHidden);
    const auto shown = runsOf(image, y, kMirrored);
    QVERIFY(!whole.isEmpty() || !kept.isEmpty());
    QCOMPARE(kept.size(), qsizetype(keptRuns));
    QCOMPARE(dropped.size(), qsizetype(hiddenRuns));
    QCOMPARE(shown.size(), qsizetype(mirroredRuns));
    if (keptToTheEnd) {
        // The kept part reaches the last pixel of the strip.
        int rightmost = -1;
        // The strip's right end is found from the render itself, as the furthest pixel of any of
        // the four colours, so no margin needs to be known here.
        for (const auto& runs : {whole, kept, dropped, shown})
            for (const auto& run : runs)
                rightmost = std::max(rightmost, run.first + run.second - 1);
        // last() needs a kept run. The size check above has already ensured one, as the rows that
        // come here expect at least one.
        QCOMPARE(kept.last().first + kept.last().second - 1, rightmost);
    }
    // Nothing is drawn above the 5 px strip.
    QVERIFY(runsOf(image, slider.height() - 7, kKept).isEmpty());
}

void TestValueSliders::singleMarkedFrameIsTwoPixelsWide() {
    TrimSlider slider;
    // 401 frames on 200 px leave less than half a pixel for each, so a mark drawn to scale could
    // vanish.
    slider.setRange(0, 400); // far less than a pixel per frame
    slider.resize(200, slider.sizeHint().height());
    slider.setMarks(0, -1, {123}, {}, false);
    const auto runs = runsOf(renderOf(slider), slider.height() - 4, kHidden);
    QCOMPARE(runs.size(), qsizetype(1));
    // A marked frame is widened to 2 px however narrow its share of the strip.
    QCOMPARE(runs.first().second, 2);
}

QTEST_MAIN(TestValueSliders)
#include "test_value_sliders.moc"
