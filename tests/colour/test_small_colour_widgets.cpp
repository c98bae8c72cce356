// The small colour widgets on the offscreen platform: the foreground/background pair, the
// recent colours strip, the key hue bar and the colour swatch button, by presses and by the
// pixels they paint.

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "core/colour.h"
#include "support/widget_events.h"
#include "ui/colour/fg_bg_widget.h"
#include "ui/colour/key_hue_bar.h"
#include "ui/colour/recent_colours_widget.h"
#include "ui/widgets/colour_swatch_button.h"

using namespace vesk;
using test::sendMouse;

namespace {

// Leaves out the window background flag, so pixels the widget does not paint keep alpha 0. The
// check that no eleventh square is drawn depends on this.
QImage paintedOn(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares each channel on its own, with the tolerance included. Alpha is ignored, so tests that
// care about it check it separately.
bool nearColour(QColor got, QColor want, int tolerance) {
    return std::abs(got.red() - want.red()) <= tolerance &&
           std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

QString describe(QColor c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// White at alpha 60 over an opaque colour.
QColor veiled(QColor c) {
    // Integer blend towards 255: 0 becomes 60, 85 becomes 85 + 170 * 60 / 255 = 125, and 255
    // stays.
    const auto lift = [](int v) { return v + (255 - v) * 60 / 255; };
    return QColor(lift(c.red()), lift(c.green()), lift(c.blue()));
}

// Neighbouring entries differ by 1/20 in red and blue, nearly 13 levels of 255, so addColour()
// does not merge them. Channels stay in range for i from 0 to 20.
Colour entry(int i) {
    return Colour{float(i) / 20.0f, 0.5f, 1.0f - float(i) / 20.0f, 1.0f};
}

// Passes the button both as the one that caused the event and as the one held down, as a real
// press would.
void press(QWidget* w, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
    sendMouse(w, QEvent::MouseButtonPress, at, button, button);
}

// A bar 376 wide has a 360-pixel strip: x(h) = 8 + h.
struct HueBarFixture {
    KeyHueBar bar;
    // With 8 pixels off each end, 376 leaves one pixel per degree, so positions in the tests can
    // be read as hue + 8.
    HueBarFixture(float hue, float reach, float saturation = 1.0f) {
        bar.resize(376, 26);
        bar.hue = hue;
        bar.reach = reach;
        bar.saturation = saturation;
    }
};

} // namespace

// Each test builds its own widgets, sends mouse events straight to them or renders them into an
// image, and shares nothing with the others. No widget is ever shown, so sizes are set by resize()
// or come from the constructor, and no layout is involved.
class TestSmallColourWidgets : public QObject {
    Q_OBJECT

private slots:
    void fgBgPresses_data();
    void fgBgPresses();
    void fgBgPaintsOpaqueSquares();
    void recentPresses_data();
    void recentPresses();
    void recentAddColour_data();
    void recentAddColour();
    void recentKeepsSixteen();
    void recentPaintsOpaqueSquares();
    void keyHueBarSpanPixels_data();
    void keyHueBarSpanPixels();
    void keyHueBarDrags_data();
    void keyHueBarDrags();
    void keyHueBarColourlessNotice();
    void swatchButtonStyle();
};

void TestSmallColourWidgets::fgBgPresses_data() {
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("fg");
    QTest::addColumn<int>("bg");
    // This point lies in both squares. Only the upper one, the foreground, may answer.
    QTest::newRow("both squares: the foreground") << QPointF(20, 20) << Qt::LeftButton << 1 << 0;
    QTest::newRow("background only") << QPointF(40, 40) << Qt::LeftButton << 0 << 1;
    // The bottom left corner lies outside both squares, and a press there emits neither signal.
    QTest::newRow("the reset hint") << QPointF(2, 48) << Qt::LeftButton << 0 << 0;
    QTest::newRow("right button counts too") << QPointF(40, 40) << Qt::RightButton << 0 << 1;
}

void TestSmallColourWidgets::fgBgPresses() {
    QFETCH(QPointF, at);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, fg);
    QFETCH(int, bg);
    FgBgWidget w;
    // The positions in the table assume this constructed size.
    QCOMPARE(w.size(), QSize(50, 50));
    // Both signals are watched in every row, so a press reported by the wrong square, or by both,
    // is caught.
    QSignalSpy fgSpy(&w, &FgBgWidget::fgClicked);
    QSignalSpy bgSpy(&w, &FgBgWidget::bgClicked);
    press(&w, at, button);
    QCOMPARE(fgSpy.count(), fg);
    QCOMPARE(bgSpy.count(), bg);
}

void TestSmallColourWidgets::fgBgPaintsOpaqueSquares() {
    FgBgWidget w;
    // Alphas of 0 and 0.25 must make no difference: the squares show the plain colours.
    w.foreground = Colour{1.0f, 0.0f, 0.0f, 0.0f};
    w.background = Colour{0.0f, 0.0f, 1.0f, 0.25f};
    const QImage image = paintedOn(w);
    QCOMPARE(image.pixelColor(10, 10), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(40, 40), QColor(0, 0, 255));
    // The foreground square lies over the background one.
    QCOMPARE(image.pixelColor(25, 25), QColor(255, 0, 0));
}

void TestSmallColourWidgets::recentPresses_data() {
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<int>("index"); // -1: nothing
    QTest::newRow("first") << QPointF(3, 3) << 0;
    // Squares sit 18 pixels apart, eight to a row, so (21, 21) is column 1 of row 1: 8 + 1 = 9.
    QTest::newRow("second row, second column") << QPointF(21, 21) << 9;
    QTest::newRow("second row, first column") << QPointF(10, 30) << 8;
    // To the right of the eight columns a press finds nothing and must not run on into the next
    // row's entries.
    QTest::newRow("ninth column") << QPointF(170, 5) << -1;
    // Column 3 of row 1 would be index 11, but the ten entries end at 9.
    QTest::newRow("second row past the entries") << QPointF(60, 25) << -1;
    QTest::newRow("below the rows") << QPointF(5, 41) << -1;
}

void TestSmallColourWidgets::recentPresses() {
    QFETCH(QPointF, at);
    QFETCH(int, index);
    RecentColoursWidget w;
    w.resize(200, 38);
    // addColour() puts the newest first, so adding from 9 down to 0 leaves entry(i) at index i.
    for (int i = 9; i >= 0; --i)
        w.addColour(entry(i));
    // Makes sure no two entries were merged, which would shift the expected indexes.
    QCOMPARE(int(w.colours().size()), 10);
    QSignalSpy spy(&w, &RecentColoursWidget::colourClicked);
    press(&w, at);
    if (index < 0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Colour>(), entry(index));
    }
}

void TestSmallColourWidgets::recentAddColour_data() {
    QTest::addColumn<int>("channel");
    // Steps of half a level must replace the old entry and steps of 1.5 or more must not. Each row
    // moves a single channel, alpha included.
    QTest::addColumn<float>("step"); // in 1/255
    QTest::addColumn<bool>("replaces");
    QTest::newRow("red half a level away") << 0 << 0.5f << true;
    QTest::newRow("blue half a level away, below") << 2 << -0.5f << true;
    QTest::newRow("alpha half a level away") << 3 << 0.5f << true;
    QTest::newRow("green a level and a half away") << 1 << 1.5f << false;
    QTest::newRow("alpha two levels away") << 3 << -2.0f << false;
}

void TestSmallColourWidgets::recentAddColour() {
    QFETCH(int, channel);
    QFETCH(float, step);
    QFETCH(bool, replaces);
    RecentColoursWidget w;
    const Colour old{0.4f, 0.5f, 0.6f, 0.8f};
    // A colour on either side puts the old one in the middle, so the match has to be searched for
    // and not just taken from the front.
    w.addColour(Colour{0.1f, 0.1f, 0.1f, 1.0f});
    w.addColour(old);
    w.addColour(Colour{0.9f, 0.9f, 0.9f, 1.0f});
    Colour near = old;
    // Pointers to the four channels let the row's number choose which one is moved.
    float* channels[4] = {&near.r, &near.g, &near.b, &near.a};
    *channels[channel] += step / 255.0f;
    w.addColour(near);

    // The new value goes in front exactly as given, also when it replaces a near match.
    QCOMPARE(w.colours().front(), near);
    // Starting from three entries, a replacement keeps the count and an addition makes four.
    QCOMPARE(int(w.colours().size()), replaces ? 3 : 4);
    QCOMPARE(std::count(w.colours().begin(), w.colours().end(), old), replaces ? 0 : 1);
}

void TestSmallColourWidgets::recentKeepsSixteen() {
    RecentColoursWidget w;
    // One more than the strip holds: entries 0 to 16 go in, the oldest, entry(0), drops off the
    // end, and entry(1) becomes the last.
    for (int i = 0; i < 17; ++i)
        w.addColour(entry(i));
    QCOMPARE(int(w.colours().size()), 16);
    QCOMPARE(w.colours().front(), entry(16));
    QCOMPARE(w.colours().back(), entry(1));
}

void TestSmallColourWidgets::recentPaintsOpaqueSquares() {
    RecentColoursWidget w;
    w.resize(200, 38);
    // At alpha 0.1 a translucent square would show at once, as the image starts out transparent.
    for (int i = 9; i >= 0; --i)
        w.addColour(Colour{entry(i).r, entry(i).g, entry(i).b, 0.1f});
    const QImage image = paintedOn(w);
    // Entry 9 is the second square of the second row, (20, 20) to (36, 36).
    const Colour c = entry(9);
    // One level of tolerance covers the rounding from float to byte.
    QVERIFY(nearColour(image.pixelColor(28, 28), QColor::fromRgbF(c.r, c.g, c.b), 1));
    QCOMPARE(image.pixelColor(28, 28).alpha(), 255);
    // The corner pixel belongs to the square's grey border, not to its fill.
    QCOMPARE(image.pixelColor(20, 20), QColor(60, 60, 60));
    // No eleventh square.
    QCOMPARE(image.pixelColor(46, 28).alpha(), 0);
}

void TestSmallColourWidgets::keyHueBarSpanPixels_data() {
    QTest::addColumn<double>("hue");
    QTest::addColumn<QColor>("hueColour");
    // True where the hue lies inside the span, which is painted as a white veil over the strip.
    QTest::addColumn<bool>("underVeil");
    // Key hue 350, reach 0.25: the span runs 297.5 .. 360 and 0 .. 42.5.
    QTest::newRow("300, wrapped piece") << 300.0 << QColor(255, 0, 255) << true;
    QTest::newRow("330, wrapped piece") << 330.0 << QColor(255, 0, 127) << true;
    QTest::newRow("20, the piece past 0") << 20.0 << QColor(255, 85, 0) << true;
    QTest::newRow("200, outside") << 200.0 << QColor(0, 170, 255) << false;
    QTest::newRow("50, just past the span") << 50.0 << QColor(255, 212, 0) << false;
    QTest::newRow("290, just before the span") << 290.0 << QColor(212, 0, 255) << false;
}

// Samples one pixel per row at the hue's own column. The key hue sits near the end of the strip,
// so the span has to be painted in two pieces.
void TestSmallColourWidgets::keyHueBarSpanPixels() {
    QFETCH(double, hue);
    QFETCH(QColor, hueColour);
    QFETCH(bool, underVeil);
    HueBarFixture f(350.0f, 0.25f);
    const QImage image = paintedOn(f.bar);
    const QColor got = image.pixelColor(int(f.bar.hueX(hue)), 13);
    // For hue 20 the veiled colour is (255, 125, 60) instead of (255, 85, 0).
    const QColor want = underVeil ? veiled(hueColour) : hueColour;
    // Each hue in the table has a channel at 0 that the veil lifts to 60, so a tolerance of 6
    // allows for gradient rounding without hiding a missing or misplaced veil.
    QVERIFY2(nearColour(got, want, 6), qPrintable(describe(got) + " for " + describe(want)));
}

void TestSmallColourWidgets::keyHueBarDrags_data() {
    QTest::addColumn<float>("hue");
    QTest::addColumn<float>("saturation");
    QTest::addColumn<double>("pressX");
    QTest::addColumn<double>("moveX");
    // 1 while the hue is dragged, 2 while the reach is, 0 when nothing is.
    QTest::addColumn<int>("dragMode");
    QTest::addColumn<float>("finalHue");
    // The rows fit a span of 15 + 150 * reach degrees on each side of the key: 52.5 for 0.25 and
    // 75 for 0.4. Results outside 0 to 1 are clamped.
    QTest::addColumn<float>("finalReach");
    // Hue 350, reach 0.25: the span's edges at 297.5 (x 305.5) and 42.5 (x 50.5).
    QTest::newRow("inside 7 px of the upper edge: reach, then to the hue")
        << 350.0f << 1.0f << 56.5 << 358.0 << 2 << 350.0f << 0.0f;
    // The press is 5.5 pixels from the edge. The move ends at hue 73 - 8 = 65, which is 75 degrees
    // from 350 when measured across 0, hence 0.4.
    QTest::newRow("inside 7 px of the lower edge: reach, across 0")
        << 350.0f << 1.0f << 300.0 << 73.0 << 2 << 350.0f << 0.4f;
    QTest::newRow("8 px off the edge: hue") << 350.0f << 1.0f << 58.5 << 108.0 << 1 << 100.0f << 0.25f;
    // Past the right end the hue stops at 360 and does not wrap round to 0.
    QTest::newRow("hue drag clamped at the end") << 350.0f << 1.0f << 200.0 << 500.0 << 1 << 360.0f << 0.25f;
    QTest::newRow("reach beyond the opposite side: widest")
        << 180.0f << 1.0f << 246.0 << 8.0 << 2 << 180.0f << 1.0f;
    // The notice for a colourless key does not block the mouse: 208 - 8 gives hue 200.
    QTest::newRow("colourless key still drags") << 350.0f << 0.1f << 108.0 << 208.0 << 1 << 200.0f << 0.25f;
}

void TestSmallColourWidgets::keyHueBarDrags() {
    QFETCH(float, hue);
    QFETCH(float, saturation);
    QFETCH(double, pressX);
    QFETCH(double, moveX);
    QFETCH(int, dragMode);
    QFETCH(float, finalHue);
    QFETCH(float, finalReach);
    HueBarFixture f(hue, 0.25f, saturation);
    QSignalSpy hueSpy(&f.bar, &KeyHueBar::hueChanged);
    QSignalSpy reachSpy(&f.bar, &KeyHueBar::reachChanged);
    press(&f.bar, QPointF(pressX, 13));
    // The press alone decides what is dragged, before any move arrives.
    QCOMPARE(f.bar.dragMode(), dragMode);
    // A move names no causing button but still lists the left one as held, which is how a drag
    // differs from plain tracking.
    sendMouse(&f.bar, QEvent::MouseMove, QPointF(moveX, 13), Qt::NoButton, Qt::LeftButton);
    sendMouse(&f.bar, QEvent::MouseButtonRelease, QPointF(moveX, 13), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(f.bar.dragMode(), 0);
    QVERIFY2(std::abs(f.bar.hue - finalHue) < 1e-3f, qPrintable(QString::number(f.bar.hue)));
    QVERIFY2(std::abs(f.bar.reach - finalReach) < 1e-4f, qPrintable(QString::number(f.bar.reach)));
    // Press, move and release together emit two signals, all of the dragged kind and none of the
    // other.
    QCOMPARE(dragMode == 1 ? hueSpy.count() : reachSpy.count(), 2);
    QCOMPARE(dragMode == 1 ? reachSpy.count() : hueSpy.count(), 0);
    // The last signal must carry the value that ends up in the bar's field.
    QCOMPARE((dragMode == 1 ? hueSpy : reachSpy).last().at(0).toFloat(),
             dragMode == 1 ? f.bar.hue : f.bar.reach);

    // Tracking moves with no drag change nothing.
    sendMouse(&f.bar, QEvent::MouseMove, QPointF(150, 13), Qt::NoButton, Qt::NoButton);
    QCOMPARE(hueSpy.count() + reachSpy.count(), 2);
}

void TestSmallColourWidgets::keyHueBarColourlessNotice() {
    // The two bars differ only in saturation, which puts the limit for the notice above 0.1 and no
    // higher than 0.15.
    HueBarFixture grey(350.0f, 0.25f, 0.1f);
    HueBarFixture coloured(350.0f, 0.25f, 0.15f);
    QVERIFY(grey.bar.hasMouseTracking());
    QCOMPARE(grey.bar.height(), 26);
    const QImage dark = paintedOn(grey.bar);
    const QImage bright = paintedOn(coloured.bar);

    // The strip darkens under (40, 40, 46) at alpha 180: hue 200 away from the notice's text.
    const QColor darkened = dark.pixelColor(int(grey.bar.hueX(200.0)), 5);
    // Hue 200 is (0, 170, 255). Covered at alpha 180 it comes to about (28, 78, 107), just below
    // these limits.
    QVERIFY2(darkened.red() < 40 && darkened.green() < 90 && darkened.blue() < 115,
             qPrintable(describe(darkened)));
    QVERIFY(nearColour(bright.pixelColor(int(coloured.bar.hueX(200.0)), 5), QColor(0, 170, 255), 6));

    // The notice is the only light grey on the darkened strip (the marker column left out).
    const auto lightPixels = [](const QImage& image, double markerX) {
        int n = 0;
        for (int y = 4; y < 22; ++y)
            for (int x = 8; x < 368; ++x) {
                const QColor c = image.pixelColor(x, y);
                // A full hue has a channel at 0, which the span's veil raises only to 60, so a
                // smallest channel above 150 singles out light greys. The comparison adds 0 or 1
                // to the count.
                n += std::abs(x - markerX) > 3 && std::min({c.red(), c.green(), c.blue()}) > 150;
            }
        return n;
    };
    QVERIFY(lightPixels(dark, grey.bar.hueX(350.0)) > 30);
    QCOMPARE(lightPixels(bright, coloured.bar.hueX(350.0)), 0);
}

void TestSmallColourWidgets::swatchButtonStyle() {
    // The colour has alpha 100, but the style sheet is expected to name only red, green and blue:
    // 18, 52, 86 is #123456.
    ColourSwatchButton button(QColor(18, 52, 86, 100));
    QCOMPARE(button.size(), QSize(40, 24));
    QVERIFY(button.isFlat());
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    // Compared character by character, so the missing space between the two rules counts as well.
    // Only the background takes the colour.
    const QString sheet = QStringLiteral("QPushButton { background-color: %1; border: 1px solid #666; "
                                         "border-radius: 2px; }QPushButton:hover { "
                                         "border: 1px solid #aaa; }");
    QCOMPARE(button.styleSheet(), sheet.arg("#123456"));
    // The owner changes the colour and restyles.
    button.colour = QColor(255, 170, 0);
    // Setting the field leaves the style sheet text as it was, so this call has to follow each
    // change of colour.
    styleColourButton(&button);
    QCOMPARE(button.styleSheet(), sheet.arg("#ffaa00"));
}

QTEST_MAIN(TestSmallColourWidgets)
#include "test_small_colour_widgets.moc"
