// The heads-up colour picker's state: where it opens, what each layout selects as the pointer
// moves, fine adjust, the colour reduction, and the value strip it draws for greys.

#include <QPainter>
#include <QtTest>

#include <cmath>

#include "core/colour.h"
#include "ui/colour/hud_colour_picker_state.h"
#include "ui/colour/value_indicator.h"

using namespace vesk;

namespace {

bool near(float a, float b, float eps = 1e-3f) { return std::fabs(a - b) <= eps; }

bool sameColour(const Colour& a, const Colour& b, float eps = 2e-3f) {
    return near(a.r, b.r, eps) && near(a.g, b.g, eps) && near(a.b, b.b, eps);
}

HudColourPickerState picker(int layout) {
    HudColourPickerState s;
    s.size = 200.0f;
    s.ringLayout = layout == 1;
    s.discLayout = layout >= 2 ? layout - 1 : 0; // 2 -> disc 1, 3 -> disc 2
    s.valueOnly = layout == 4;
    return s;
}

} // namespace

class TestHudColourPicker : public QObject {
    Q_OBJECT

private slots:
    void openPlacesColourUnderPointer_data();
    void openPlacesColourUnderPointer();
    void openOnBlackKeepsHueAndSaturation();
    void squareTargetKeptOnBar();
    void barIntoSquareSwitches();
    void fineAdjustTurnsHueOnce();
    void hueZeroAtTopClockwise_data();
    void hueZeroAtTopClockwise();
    void discSlider();
    void ringIgnoredInFineAdjust();
    void closedPickerReturnsCurrent();
    void quantisedColoursBelongToPalette();
    void imagesCached();
    void valueIndicator();
};

void TestHudColourPicker::openPlacesColourUnderPointer_data() {
    QTest::addColumn<int>("layout");
    QTest::newRow("square") << 0;
    QTest::newRow("ring") << 1;
    QTest::newRow("hue/saturation disc") << 2;
    QTest::newRow("hue/value disc") << 3;
    QTest::newRow("value only") << 4;
}

void TestHudColourPicker::openPlacesColourUnderPointer() {
    // The opening colour sits under the pointer: a first move that does not move selects it.
    QFETCH(int, layout);
    HudColourPickerState s = picker(layout);
    const Colour c = layout == 4 ? Colour{0.3f, 0.3f, 0.3f, 1.0f} : Colour{0.8f, 0.4f, 0.2f, 1.0f};
    s.openAt(400.0f, 300.0f, c);
    QVERIFY(s.open);
    const Colour got = s.dragTo(400.0f, 300.0f);
    QVERIFY2(sameColour(got, c, 0.01f), qPrintable(QStringLiteral("%1 %2 %3").arg(got.r).arg(got.g).arg(got.b)));
}

void TestHudColourPicker::openOnBlackKeepsHueAndSaturation() {
    HudColourPickerState s = picker(0);
    s.openAt(100, 100, Colour{0.2f, 0.4f, 0.8f, 1.0f});
    const float hue = s.hue;
    const float sat = s.saturation;
    s.close();
    s.openAt(100, 100, Colour{0.0f, 0.0f, 0.0f, 1.0f});
    QCOMPARE(s.hue, hue);
    QCOMPARE(s.saturation, sat);
    QCOMPARE(s.value, 0.0f);
    // A grey keeps the hue but takes its own (zero) saturation.
    s.openAt(100, 100, Colour{0.5f, 0.5f, 0.5f, 1.0f});
    QCOMPARE(s.hue, hue);
    QVERIFY(s.saturation < 1e-3f);
}

void TestHudColourPicker::squareTargetKeptOnBar() {
    HudColourPickerState s = picker(0);
    s.openAt(300, 300, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    const float hue = s.hue;
    s.dragTo(s.anchorX, s.anchorY); // first move in the square
    QCOMPARE(s.dragTarget, 0);
    // Onto the bar (right of the square): saturation and value keep following the pointer.
    const float barX = s.anchorX + s.size / 2.0f + 12.0f + 5.0f;
    s.dragTo(barX, s.anchorY - 50.0f);
    QCOMPARE(s.hue, hue);
    QCOMPARE(s.saturation, 1.0f);
    QVERIFY(near(s.value, 0.75f));
}

void TestHudColourPicker::barIntoSquareSwitches() {
    HudColourPickerState s = picker(0);
    s.openAt(300, 300, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    const float top = s.anchorY - s.size / 2.0f;
    const float barX = s.anchorX + s.size / 2.0f + 12.0f + 5.0f;
    s.dragTo(barX, top + s.size / 4.0f); // first move on the bar: hue
    QCOMPARE(s.dragTarget, 1);
    QVERIFY(near(s.hue, 90.0f, 0.5f));
    // Into the square: the target switches and stays there.
    s.dragTo(s.anchorX - s.size / 2.0f, top);
    QCOMPARE(s.dragTarget, 0);
    QCOMPARE(s.saturation, 0.0f);
    QCOMPARE(s.value, 1.0f);
    QVERIFY(near(s.hue, 90.0f, 0.5f));
}

void TestHudColourPicker::fineAdjustTurnsHueOnce() {
    HudColourPickerState s = picker(0);
    s.openAt(300, 300, Colour::fromHsv(40.0f, 1.0f, 1.0f, 1.0f));
    s.fineAdjust = true;
    s.dragTo(300, 300); // remembers the start
    QVERIFY(near(s.hue, 40.0f, 0.1f));
    s.dragTo(300, 300 + s.size / 2.0f);
    QVERIFY(near(s.hue, 220.0f, 0.1f));
    s.dragTo(300, 300 + s.size); // one whole turn
    QVERIFY2(near(s.hue, 40.0f, 0.1f), qPrintable(QString::number(s.hue)));
    // Saturation and value stay put in fine adjust.
    QCOMPARE(s.saturation, 1.0f);
    QCOMPARE(s.value, 1.0f);
}

void TestHudColourPicker::hueZeroAtTopClockwise_data() {
    QTest::addColumn<int>("layout");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<float>("hue");
    QTest::newRow("ring top") << 1 << 0.0 << -1.0 << 0.0f;
    QTest::newRow("ring right") << 1 << 1.0 << 0.0 << 90.0f;
    QTest::newRow("ring bottom") << 1 << 0.0 << 1.0 << 180.0f;
    QTest::newRow("ring left") << 1 << -1.0 << 0.0 << 270.0f;
    QTest::newRow("disc right") << 2 << 1.0 << 0.0 << 90.0f;
    QTest::newRow("disc lower left") << 2 << -1.0 << 1.0 << 225.0f;
}

void TestHudColourPicker::hueZeroAtTopClockwise() {
    QFETCH(int, layout);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(float, hue);
    HudColourPickerState s = picker(layout);
    s.openAt(500, 500, Colour{0.2f, 0.2f, 0.9f, 1.0f});
    // On the ring's middle, or half way out on the disc.
    const double inner = 0.707 * s.size + 6.0;
    const double mid = layout == 1 ? inner + 8.0 : s.ringRadius() / 2.0;
    const double len = std::hypot(dx, dy);
    s.dragTo(float(s.anchorX + dx / len * mid), float(s.anchorY + dy / len * mid));
    QVERIFY2(near(s.hue, hue, 0.01f), qPrintable(QString::number(s.hue)));
    if (layout == 2)
        QVERIFY(near(s.saturation, 0.5f, 0.01f));
}

void TestHudColourPicker::discSlider() {
    HudColourPickerState s = picker(2); // hue/saturation disc with a value slider
    s.openAt(500, 500, Colour{0.9f, 0.2f, 0.2f, 1.0f});
    const float r = s.ringRadius();
    const float sliderX = s.anchorX + r + 12.0f + 4.0f;
    s.dragTo(sliderX, s.anchorY + r / 2.0f); // a quarter up from the bottom
    QCOMPARE(s.discZone, 2);
    QVERIFY(near(s.value, 0.25f));
    // The zone stays the slider even over the disc.
    s.dragTo(s.anchorX, s.anchorY - r);
    QCOMPARE(s.discZone, 2);
    QVERIFY(near(s.value, 1.0f));
    // Fine adjust moves the slider by the distance over the square's size.
    s.fineAdjust = true;
    s.dragTo(0, 600);
    s.dragTo(0, 600 + s.size / 2.0f);
    QVERIFY(near(s.value, 0.5f));
}

void TestHudColourPicker::ringIgnoredInFineAdjust() {
    HudColourPickerState s = picker(1);
    s.openAt(500, 500, Colour{0.9f, 0.2f, 0.2f, 1.0f});
    const float hue = s.hue, sat = s.saturation, val = s.value;
    s.fineAdjust = true;
    s.dragTo(s.anchorX + 10, s.anchorY + 10);
    QCOMPARE(s.hue, hue);
    QCOMPARE(s.saturation, sat);
    QCOMPARE(s.value, val);
}

void TestHudColourPicker::closedPickerReturnsCurrent() {
    HudColourPickerState s = picker(0);
    s.hue = 120.0f;
    s.saturation = 1.0f;
    s.value = 1.0f;
    const Colour c = s.dragTo(0, 0);
    QVERIFY(sameColour(c, Colour{0.0f, 1.0f, 0.0f, 1.0f}));
    QCOMPARE(s.hue, 120.0f);
}

void TestHudColourPicker::quantisedColoursBelongToPalette() {
    HudColourPickerState s = picker(0);
    s.quantiseOn = true;
    s.quantise.mode = 0;
    s.quantise.bitsR = s.quantise.bitsG = s.quantise.bitsB = 1; // eight colours
    s.size = 40.0f;
    s.openAt(100, 100, Colour{0.7f, 0.3f, 0.2f, 1.0f});
    auto inPalette = [](QRgb c) {
        for (int v : {qRed(c), qGreen(c), qBlue(c)})
            if (v != 0 && v != 255)
                return false;
        return true;
    };
    for (const QImage* img : {&s.squareImage(1.0), &s.hueBarImage(1.0)}) {
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x)
                QVERIFY(inPalette(img->pixel(x, y)));
    }
    s.dragTo(s.anchorX + 3, s.anchorY - 7);
    const Colour c = s.currentColour();
    for (float v : {c.r, c.g, c.b})
        QVERIFY(v == 0.0f || v == 1.0f);
}

void TestHudColourPicker::imagesCached() {
    HudColourPickerState s = picker(0);
    s.size = 32.0f;
    s.openAt(100, 100, Colour{0.7f, 0.3f, 0.2f, 1.0f});
    const qint64 first = s.squareImage(1.0).cacheKey();
    QCOMPARE(s.squareImage(1.0).cacheKey(), first); // same hue: not rebuilt
    s.hue += 0.005f;
    QCOMPARE(s.squareImage(1.0).cacheKey(), first); // within 0.01 degrees
    s.hue += 1.0f;
    QVERIFY(s.squareImage(1.0).cacheKey() != first);
    const qint64 second = s.squareImage(1.0).cacheKey();
    ++s.quantiseRevision;
    QVERIFY(s.squareImage(1.0).cacheKey() != second);
    QCOMPARE(s.squareImage(2.0).width(), 64);
}

void TestHudColourPicker::valueIndicator() {
    QImage img(20, 101, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        paintValueIndicator(p, QRectF(0, 0, 20, 101), 0.25f);
    }
    // White at the top, black at the bottom, the white marker line at 75 % down.
    QVERIFY(qGray(img.pixel(10, 10)) > 200);
    QVERIFY(qGray(img.pixel(10, 95)) < 40);
    // Around 75 % the ramp alone is a dark grey of about 64: the marker adds a white core
    // and a black rim.
    int lightest = 0, darkest = 255;
    for (int y = 71; y <= 79; ++y) {
        lightest = std::max(lightest, qGray(img.pixel(10, y)));
        darkest = std::min(darkest, qGray(img.pixel(10, y)));
    }
    QVERIFY(lightest > 220);
    QVERIFY(darkest < 30);
    // An empty rectangle paints nothing.
    QImage none(4, 4, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::transparent);
    {
        QPainter p(&none);
        paintValueIndicator(p, QRectF(0, 0, 0, 4), 0.5f);
    }
    QCOMPARE(qAlpha(none.pixel(1, 1)), 0);
}

QTEST_MAIN(TestHudColourPicker)
#include "test_hud_colour_picker.moc"
