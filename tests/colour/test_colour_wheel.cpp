// The colour wheel on real widgets (offscreen): what each event re-renders, counted through a
// display transform that counts the colours it is asked for; picks by mouse in every layout and
// under the greyscale lock; the pixels it paints; the cache on a second screen of twice the
// device pixel ratio; and the wheel area's corners.

#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <memory>

#include "core/colour.h"
#include "support/widget_events.h"
#include "ui/colour/colour_wheel.h"
#include "ui/colour/fg_bg_widget.h"
#include "ui/colour/wheel_area.h"

using namespace vesk;
using test::sendMouse;

namespace {

constexpr double kPi = 3.14159265358979323846;

// What an event is expected to re-render, each with the number of colours it computes.
enum class Render { Nothing, Bar, DiscAndBar, Ring, Square };

// Shown, so that resizes arrive at once, and exposed, so that no paint is still pending.
struct WheelFixture {
    ColourWheel wheel;
    // The counter is shared because the transform installed in the wheel keeps its own copy.
    // Members are destroyed in reverse order, so this one goes before the wheel, and the transform
    // must still have a live count to point to until the wheel is gone too.
    std::shared_ptr<int> rendered = std::make_shared<int>(0);

    // The mode is reached by cycling from the initial one, so 2 means two calls of cycleMode. Size
    // and mode are set before the window is shown, which leaves the tests to start from a settled
    // widget.
    WheelFixture(int mode, QSize size) {
        wheel.resize(size);
        for (int i = 0; i < mode; ++i)
            wheel.cycleMode();
        wheel.show();
        // A constructor has no test result to return, so a window that fails to appear is reported
        // as a warning and the checks of the calling test decide.
        if (!QTest::qWaitForWindowExposed(&wheel))
            qWarning("wheel not exposed");
        QCoreApplication::processEvents();
    }

    // Starts the count at zero for the action under test. Installing a transform renders by
    // itself, as the "transform" rows below expect, so the reset has to come after
    // setDisplayTransform. Call it once mode, size and colour are in place.
    void countRenders() {
        auto counter = rendered;
        // The colour goes back unchanged, so counting does not alter a pixel.
        wheel.setDisplayTransform([counter](const Colour& c) {
            ++*counter;
            return c;
        });
        *rendered = 0;
    }
};

void press(QWidget* w, QPointF at) {
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
// While a button is held, a move reports no button of its own but lists the left one as down; a
// release is the reverse, naming the left button and listing none. The wheel is fed the same
// combinations that Qt delivers for a real mouse.
void move(QWidget* w, QPointF at) {
    sendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}
void release(QWidget* w, QPointF at) {
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// Presses at the first point, moves through the others and releases at the last, so the list must
// not be empty. One point makes a plain click. The tables below count one pick per point, which
// means that the release adds none.
void drag(QWidget* w, const QList<QPointF>& points) {
    press(w, points.front());
    for (qsizetype i = 1; i < points.size(); ++i)
        move(w, points[i]);
    release(w, points.back());
}

// Compares a count with the geometry of a wheel of this size and returns an empty string when it
// fits, else a message for QVERIFY2. At 200 x 180 the bar has 168 rows, the disc a radius of
// min(180, 172) / 2 - 2 = 84, and the ring runs from 68 to 88. The formulas repeat the wheel's
// layout, so a change of margins there has to be made here too.
QString countCheck(Render expected, int count, QSize size) {
    const int w = size.width();
    const int h = size.height();
    const int barRows = h - 12;
    const double discR = std::min(h, w - 28) / 2.0 - 2.0;
    const double ro = std::min(w, h) / 2.0 - 2.0;
    const double ri = ro - 20.0;
    // Round shapes are compared by area with 2 percent of slack, since the number of pixels inside
    // a circle only comes close to pi r squared. For the ring from 68 to 88 that is about 9802,
    // give or take 196.
    const auto within = [](double got, double want) { return std::abs(got - want) <= 0.02 * want; };
    bool ok = false;
    switch (expected) {
    case Render::Nothing:
        ok = count == 0;
        break;
    case Render::Bar:
        // One colour per row, not per pixel: the bar varies from top to bottom only, so its 20
        // columns cost nothing extra.
        ok = count == barRows;
        break;
    case Render::DiscAndBar:
        ok = within(count - barRows, kPi * discR * discR);
        break;
    case Render::Ring:
        ok = within(count, kPi * (ro * ro - ri * ri));
        break;
    case Render::Square: {
        // The largest square inside a circle of radius ri has the side sqrt(2) * ri, and the wheel
        // uses nine tenths of it. With ri = 68 this gives 86.55, rounded to 87, so 7569 colours.
        // The count is exact because each pixel of the square is computed.
        const long m = std::lround(std::sqrt(2.0) * ri * 0.9);
        ok = count == m * m;
        break;
    }
    }
    return ok ? QString() : QStringLiteral("rendered %1 colours at %2 x %3").arg(count).arg(w).arg(h);
}

bool near(float a, float b, float eps) {
    return std::abs(a - b) <= eps;
}

// Compares channel by channel, in steps of 0 to 255, and leaves alpha out.
bool nearColour(QColor got, QColor want, int tolerance) {
    return std::abs(got.red() - want.red()) <= tolerance &&
           std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

QString describe(QColor c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

// QtTest runs the private slots in the order they are declared, and calls a slot once for each row
// of the function that has the same name with _data added. Each test builds its own wheel, so no
// state passes from one row to the next.
class TestColourWheel : public QObject {
    Q_OBJECT

private slots:
    void rendersOnlyWhatChanged_data();
    void rendersOnlyWhatChanged();
    void constructionRendersAtOnce();
    void tinyWheelRendersNothingButPaints_data();
    void tinyWheelRendersNothingButPaints();
    void picks_data();
    void picks();
    void hueFromAngle_data();
    void hueFromAngle();
    void cycleModeAnnouncesMode();
    void screenOfAnotherRatioRerenders_data();
    void screenOfAnotherRatioRerenders();
    void ringAndSquarePixels();
    void greyscaleLockShowsStrip();
    void wheelAreaPlacesCorners();
};

void TestColourWheel::rendersOnlyWhatChanged_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("component"); // setHsv: 0 hue, 1 saturation, 2 value
    QTest::addColumn<float>("delta");
    QTest::addColumn<int>("expected");
    // How many equal renders the action causes; the total is divided by it before it is checked.
    QTest::addColumn<int>("times");

    // Fills in the columns that most rows leave at their defaults. The expected render is stored
    // as an int and cast back to Render in the test.
    const auto row = [](const char* name, int mode, const char* action, Render expected, int times = 1,
                        int component = 0, float delta = 0.0f) {
        QTest::newRow(name) << mode << QString::fromLatin1(action) << component << delta << int(expected)
                            << times;
    };
    // Resizing goes from 200 x 180 to 201 x 181. That small step still changes every radius, and
    // the count is checked against the new size.
    row("resize, ring", 0, "resize", Render::Ring);
    row("resize, hue/saturation disc", 1, "resize", Render::DiscAndBar);
    row("resize, hue/value disc", 2, "resize", Render::DiscAndBar);
    row("mode 0 to 1", 0, "cycle", Render::DiscAndBar);
    row("mode 1 to 2", 1, "cycle", Render::DiscAndBar);
    row("mode 2 to 0", 2, "cycle", Render::Ring);
    row("transform, ring", 0, "transform", Render::Ring);
    row("transform, disc", 2, "transform", Render::DiscAndBar);
    // The square is computed during the paint itself, 87 x 87 colours at this size, while the ring
    // comes from the cache. A disc mode has nothing left to compute in a paint.
    row("paint, ring: the square afresh", 0, "paint", Render::Square);
    row("paint, disc: cached", 1, "paint", Render::Nothing);
    // Turning the hue changes what the square shows, but no paint happens before the count is
    // read, and the ring looks the same at every hue.
    row("ring drag", 0, "ring drag", Render::Nothing);
    // A press and a move: two picks.
    row("disc drag, mode 1: bar only", 1, "disc drag", Render::Bar, 2);
    row("disc drag, mode 2: bar only", 2, "disc drag", Render::Bar, 2);
    // The bar holds the component that the disc is drawn at: value in mode 1, saturation in mode
    // 2. Moving along it therefore recolours the whole disc, whereas a pick in the disc changes
    // just the colours of the bar.
    row("bar drag, mode 1", 1, "bar drag", Render::DiscAndBar, 2);
    row("bar drag, mode 2", 2, "bar drag", Render::DiscAndBar, 2);
    // The strip sets value and saturation, both shown by the discs.
    row("grey strip pick, mode 1", 1, "grey pick", Render::DiscAndBar);
    row("grey strip pick, mode 2", 2, "grey pick", Render::DiscAndBar);
    // Neither value nor saturation enters the cached ring, so a grey pick leaves it alone.
    row("grey strip pick, mode 0", 0, "grey pick", Render::Nothing);
    row("setHsv, mode 0", 0, "setHsv", Render::Nothing, 1, 2, 0.3f);
    row("setHsv value, mode 1", 1, "setHsv", Render::DiscAndBar, 1, 2, 0.3f);
    // In mode 1 hue and saturation are positions on the disc, so changing them moves a marker and
    // recolours the bar. Value is the one component that forces a new disc; in mode 2 saturation
    // takes that part.
    row("setHsv hue, mode 1", 1, "setHsv", Render::Bar, 1, 0, 30.0f);
    row("setHsv saturation, mode 1", 1, "setHsv", Render::Bar, 1, 1, 0.3f);
    // The next two rows enclose the threshold: a step of 0.00005 counts as no change, one of
    // 0.0005 does. Near 120 neighbouring floats are about 0.000008 apart, so the small hue step
    // survives being added.
    row("setHsv value below 1e-4, mode 1", 1, "setHsv", Render::Nothing, 1, 2, 0.00005f);
    row("setHsv hue just above 1e-4, mode 1", 1, "setHsv", Render::Bar, 1, 0, 0.0005f);
    row("setHsv saturation, mode 2", 2, "setHsv", Render::DiscAndBar, 1, 1, 0.3f);
    row("setHsv value, mode 2", 2, "setHsv", Render::Bar, 1, 2, 0.3f);
    row("setHsv saturation below 1e-4, mode 2", 2, "setHsv", Render::Nothing, 1, 1, -0.00005f);
}

void TestColourWheel::rendersOnlyWhatChanged() {
    QFETCH(int, mode);
    QFETCH(QString, action);
    QFETCH(int, component);
    QFETCH(float, delta);
    QFETCH(int, expected);
    QFETCH(int, times);

    // The tall side is the shorter one here, so that width and height cannot be mixed up
    // unnoticed.
    WheelFixture f(mode, QSize(200, 180));
    ColourWheel& wheel = f.wheel;
    // Set before counting starts. All three components are away from their limits, so each delta
    // in the table stays in range.
    wheel.setHsv(120.0f, 0.5f, 0.5f);
    f.countRenders();

    // Mode 0: centre (100, 90), ring from 68 to 88. Modes 1 and 2: disc centre (86, 90), radius
    // 84; bar (180, 6, 20, 168).
    if (action == "resize") {
        wheel.resize(201, 181);
    } else if (action == "cycle") {
        wheel.cycleMode();
    } else if (action == "transform") {
        // Counts into the same integer as the transform it replaces, so the total is still read
        // from the fixture.
        wheel.setDisplayTransform([counter = f.rendered](const Colour& c) {
            ++*counter;
            return c;
        });
    } else if (action == "paint") {
        // Unlike update(), repaint() paints before it returns, so its colours are in the count
        // when it is checked.
        wheel.repaint();
    } else if (action == "ring drag") {
        // Both points are 78 from the centre, the middle of the ring: straight up for hue 0, then
        // to the right for hue 90.
        drag(&wheel, {QPointF(100, 12), QPointF(178, 90)});
    } else if (action == "disc drag") {
        // Both points are 40 from the disc's centre, to the right and then below. The hue goes
        // from 90 to 180 at the same distance, so each of the two picks changes the colour.
        drag(&wheel, {QPointF(126, 90), QPointF(86, 130)});
    } else if (action == "bar drag") {
        drag(&wheel, {QPointF(190, 50), QPointF(190, 120)});
    } else if (action == "grey pick") {
        // Switching the lock on is inside the counted action. As the rows expect one render at
        // most, the switch and the pick must not render once each.
        wheel.setGreyscale(true);
        drag(&wheel, {QPointF(100, 90)});
    } else if (action == "setHsv") {
        // Reads the current colour back and moves a single component, so that a render can be put
        // down to that one.
        float hsv[3] = {wheel.hue(), wheel.saturation(), wheel.value()};
        hsv[component] += delta;
        wheel.setHsv(hsv[0], hsv[1], hsv[2]);
    }

    // The division drops a remainder, so multiplying back proves that the renders were equal. Two
    // bar renders give 336, which is 2 x 168; a total of 337 would fail here.
    const int perRender = times > 0 ? *f.rendered / times : 0;
    QCOMPARE(perRender * times, *f.rendered);
    const QString failure = countCheck(Render(expected), perRender, wheel.size());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestColourWheel::constructionRendersAtOnce() {
    // Hidden, never resized or painted: the ring is already there at the widget's size.
    ColourWheel wheel;
    QVERIFY(!wheel.cacheImage().isNull());
    // The ring's cache is a square on the shorter side of the widget, not an image of the whole
    // widget.
    QCOMPARE(wheel.cacheImage().width(), std::min(wheel.width(), wheel.height()));
    QCOMPARE(wheel.minimumSize(), QSize(140, 140));
    QCOMPARE(wheel.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(wheel.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

void TestColourWheel::tinyWheelRendersNothingButPaints_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("ring") << 0;
    QTest::newRow("hue/saturation disc") << 1;
    QTest::newRow("hue/value disc") << 2;
}

// At 8 x 8 the layout has no room: the disc radius would be min(8, -20) / 2 - 2 = -12, and the
// ring's inner radius -18. The wheel must then leave its cache null and compute no colour, yet
// still survive a paint.
void TestColourWheel::tinyWheelRendersNothingButPaints() {
    QFETCH(int, mode);
    WheelFixture f(mode, QSize(200, 180));
    // The wheel's own minimum of 140 x 140 would otherwise stop the resize; the size is checked
    // afterwards for this reason.
    f.wheel.setMinimumSize(0, 0);
    f.countRenders();
    f.wheel.resize(8, 8);
    QCOMPARE(f.wheel.size(), QSize(8, 8));
    QVERIFY(f.wheel.cacheImage().isNull());
    QCOMPARE(*f.rendered, 0);

    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so a pixel that is not transparent was
    // drawn by the wheel's own paint code.
    f.wheel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int drawn = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0;
    QVERIFY2(drawn > 0, "the outlines and markers are painted without a cache");
}

// Each row is one drag with the number of signals and the colour it should end on. Components that
// the gesture does not set are listed at their starting values, which checks that they are kept.
void TestColourWheel::picks_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("greyscale");
    QTest::addColumn<QList<QPointF>>("points");
    QTest::addColumn<int>("emitted");
    QTest::addColumn<float>("hue");
    QTest::addColumn<float>("saturation");
    QTest::addColumn<float>("value");

    // 200 x 200, starting from hue 30, saturation 0.4, value 0.6.
    // Mode 0: centre (100, 100), ring 78..98, square (50.36, 50.36) with side 99.28.
    // Modes 1 and 2: disc centre (86, 100), radius 84; bar (180, 6, 20, 188).
    // Grey strip under the lock: (58, 58, 84, 84).
    using P = QList<QPointF>;
    // The press decides which part is dragged. The last point lies inside the square, 10 to the
    // right of the centre, but it is still read as an angle: hue 90, with saturation and value
    // untouched.
    QTest::newRow("ring then into the square: still the hue")
        << 0 << false << P{{100, 12}, {188, 100}, {110, 100}} << 3 << 90.0f << 0.4f << 0.6f;
    // Once the square is held, positions beyond it are limited to its edges, so (195, 5) gives
    // full saturation and full value. The opposite corner gives 0 for both.
    QTest::newRow("square past its top-right corner")
        << 0 << false << P{{100, 100}, {195, 5}} << 2 << 30.0f << 1.0f << 1.0f;
    QTest::newRow("square past its bottom-left corner")
        << 0 << false << P{{100, 100}, {5, 195}} << 2 << 30.0f << 0.0f << 0.0f;
    QTest::newRow("square middle") << 0 << false << P{{100, 100}} << 1 << 30.0f << 0.5f << 0.5f;
    // The point is 52 right and 52 down, about 73.5 from the centre. That is inside the ring's
    // inner radius of 78 but past the square's edge at 149.64, so it belongs to neither.
    QTest::newRow("hole outside the square") << 0 << false << P{{152, 152}} << 0 << 30.0f << 0.4f << 0.6f;
    // The first point is 42 out of 84, so saturation 0.5 at hue 90. The second is 214 out and
    // stays at saturation 1, with the same angle.
    QTest::newRow("mode 1 disc: hue and saturation, pinned at the rim")
        << 1 << false << P{{128, 100}, {300, 100}} << 2 << 90.0f << 1.0f << 0.6f;
    // The second point is the very centre of the disc. Had the drag changed over to the disc, the
    // saturation would have dropped to 0.
    QTest::newRow("mode 1 bar: value, kept into the disc")
        << 1 << false << P{{190, 100.5}, {86, 100.5}} << 2 << 30.0f << 0.4f << 0.5f;
    // The bar starts at x = 180, so this press lands just outside it and is still accepted. It is
    // about 131 from the disc's centre, well beyond the radius of 84, so the disc has no claim to
    // it.
    QTest::newRow("mode 1 bar edge, 2 px outside") << 1 << false << P{{179, 7}} << 1 << 30.0f << 0.4f << 1.0f;
    // Here the distance stands for value: 42 of 84 is 0.5, and straight down is hue 180.
    QTest::newRow("mode 2 disc: hue and value") << 2 << false << P{{86, 142}} << 1 << 180.0f << 0.4f << 0.5f;
    QTest::newRow("mode 2 bar: saturation, pinned at the bottom")
        << 2 << false << P{{190, 100.5}, {190, 400}} << 2 << 30.0f << 0.0f << 0.6f;
    // About 125 from the disc's centre and far to the left of the bar, so nothing is emitted.
    QTest::newRow("mode 1 outside disc and bar") << 1 << false << P{{5, 5}} << 0 << 30.0f << 0.4f << 0.6f;
    // 99.5 lies midway between the strip's first row, 58, and its last, 141, hence value 0.5.
    // Saturation falls to 0, but the hue stays at 30 rather than being lost with the grey.
    QTest::newRow("lock, mode 0: grey of the strip, hue kept")
        << 0 << true << P{{100, 99.5}} << 1 << 30.0f << 0.0f << 0.5f;
    // Under the lock the strip takes the place of the disc and bar. The drag ends at the bar's x,
    // but it still belongs to the strip and is limited to the top, which is white.
    QTest::newRow("lock, mode 1: strip drag pinned at the top")
        << 1 << true << P{{100, 99.5}, {190, -40}} << 2 << 30.0f << 0.0f << 1.0f;
    QTest::newRow("lock: the ring outside the strip is ignored")
        << 0 << true << P{{100, 12}} << 0 << 30.0f << 0.4f << 0.6f;
}

// The colour and the lock are set before the spy exists, so that the signals counted come from the
// drag alone.
void TestColourWheel::picks() {
    QFETCH(int, mode);
    QFETCH(bool, greyscale);
    QFETCH(QList<QPointF>, points);
    QFETCH(int, emitted);
    QFETCH(float, hue);
    QFETCH(float, saturation);
    QFETCH(float, value);

    WheelFixture f(mode, QSize(200, 200));
    f.wheel.setHsv(30.0f, 0.4f, 0.6f);
    f.wheel.setGreyscale(greyscale);
    QSignalSpy spy(&f.wheel, &ColourWheel::colourChanged);
    drag(&f.wheel, points);

    QCOMPARE(spy.count(), emitted);
    // Hue is in degrees and the other two run from 0 to 1, hence the separate tolerances.
    QVERIFY2(near(f.wheel.hue(), hue, 0.05f) && near(f.wheel.saturation(), saturation, 2e-3f) &&
                 near(f.wheel.value(), value, 2e-3f),
             qPrintable(QStringLiteral("hsv %1 %2 %3")
                            .arg(f.wheel.hue())
                            .arg(f.wheel.saturation())
                            .arg(f.wheel.value())));
    // The signal must carry the colour the wheel ended on, with alpha 1. A row without signals has
    // no last one to read.
    if (emitted > 0)
        QCOMPARE(spy.last().at(0).value<Colour>(),
                 Colour::fromHsv(f.wheel.hue(), f.wheel.saturation(), f.wheel.value(), 1.0f));
    // The gesture ended with the release: a move without it acts on nothing in particular.
    spy.clear();
    sendMouse(&f.wheel, QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(spy.count(), 0);
}

void TestColourWheel::hueFromAngle_data() {
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<float>("hue");
    QTest::newRow("top") << QPointF(100, 12) << 0.0f;
    QTest::newRow("right") << QPointF(188, 100) << 90.0f;
    QTest::newRow("bottom") << QPointF(100, 188) << 180.0f;
    QTest::newRow("left") << QPointF(12, 100) << 270.0f;
    // 45 degrees on the middle of the ring: 88 x sin 45 = 62.2254, to the right of and above the
    // centre. It shows that hue grows clockwise from the top.
    QTest::newRow("top right") << QPointF(162.2254, 37.7746) << 45.0f;
}

void TestColourWheel::hueFromAngle() {
    QFETCH(QPointF, at);
    QFETCH(float, hue);
    WheelFixture f(0, QSize(200, 200));
    // Starts from a hue that no row expects, so a press that is ignored cannot pass. For the top
    // point a result of 359.99 would fail as well, since the comparison does not wrap around.
    f.wheel.setHsv(200.0f, 0.5f, 0.5f);
    press(&f.wheel, at);
    release(&f.wheel, at);
    QVERIFY2(near(f.wheel.hue(), hue, 0.01f), qPrintable(QString::number(f.wheel.hue())));
}

void TestColourWheel::cycleModeAnnouncesMode() {
    ColourWheel wheel;
    QSignalSpy spy(&wheel, &ColourWheel::modeChanged);
    // Three steps from mode 0 visit each mode and come back to the start.
    for (int expected : {1, 2, 0}) {
        wheel.cycleMode();
        QCOMPARE(int(wheel.mode()), expected);
        // Taking the signal out of the spy leaves it empty for the next round, so that each round
        // reads its own announcement.
        QCOMPARE(spy.takeFirst().at(0).value<ColourWheel::Mode>(), ColourWheel::Mode(expected));
        // The cache is the new mode's: the whole widget for the discs, a square for the ring.
        const int side = std::min(wheel.width(), wheel.height());
        QCOMPARE(wheel.cacheImage().size(), expected == 0 ? QSize(side, side) : wheel.size());
    }
}

// One mode for each shape of cache: the square of the ring and the full widget of the discs.
void TestColourWheel::screenOfAnotherRatioRerenders_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("ring") << 0;
    QTest::newRow("hue/value disc") << 2;
}

void TestColourWheel::screenOfAnotherRatioRerenders() {
    // main() gives the offscreen platform a second screen at twice the device pixel ratio.
    QFETCH(int, mode);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Without the second screen, screens[1] below would be out of range.
    QCOMPARE(screens.size(), 2);
    WheelFixture f(mode, QSize(200, 180));
    const QSize logical = mode == 0 ? QSize(180, 180) : QSize(200, 180);
    QCOMPARE(f.wheel.cacheImage().size(), logical);

    // Moving the window, not the widget, is what changes the ratio. The events are processed and a
    // paint is forced before the cache is looked at.
    f.wheel.windowHandle()->setScreen(screens[1]);
    QCOMPARE(f.wheel.devicePixelRatio(), 2.0);
    QCoreApplication::processEvents();
    f.wheel.repaint();
    QCOMPARE(f.wheel.cacheImage().devicePixelRatio(), 2.0);
    // An image's size is in device pixels: the ring's 180 x 180 becomes 360 x 360 and covers the
    // same area on screen.
    QCOMPARE(f.wheel.cacheImage().size(), logical * 2);
    // The same ratio again: the next paint keeps the cache.
    const qint64 key = f.wheel.cacheImage().cacheKey();
    f.wheel.repaint();
    QCOMPARE(f.wheel.cacheImage().cacheKey(), key);

    if (mode == 0) {
        // The ring lands where it did at ratio 1, at twice the pixels: red at the top, hue 90 on
        // the right (centre (100, 90), the ring's middle 78 out).
        f.wheel.setHsv(200.0f, 0.0f, 0.0f);
        const QImage image = f.wheel.grab().toImage();
        QCOMPARE(image.size(), QSize(400, 360));
        // The pixel (100, 12) at ratio 1, with both coordinates doubled. The point on the right,
        // (178, 90), becomes (356, 180) in the same way.
        QVERIFY2(nearColour(image.pixelColor(200, 24), QColor(255, 0, 0), 0),
                 qPrintable(describe(image.pixelColor(200, 24))));
        QVERIFY2(nearColour(image.pixelColor(356, 180), QColor(128, 255, 0), 1),
                 qPrintable(describe(image.pixelColor(356, 180))));
    }
}

void TestColourWheel::ringAndSquarePixels() {
    WheelFixture f(0, QSize(200, 200));
    // The hue marker sits at 200 degrees and the square's marker at its bottom-left corner, away
    // from every pixel read here.
    f.wheel.setHsv(200.0f, 0.0f, 0.0f);
    const QImage image = f.wheel.grab().toImage();
    const QColor top = image.pixelColor(100, 12);
    const QColor right = image.pixelColor(188, 100);
    QVERIFY2(nearColour(top, QColor(255, 0, 0), 0), qPrintable(describe(top)));
    // Hue 90 has a red channel of 127.5, so one step of tolerance covers either rounding.
    QVERIFY2(nearColour(right, QColor(128, 255, 0), 1), qPrintable(describe(right)));
    // The square (50.36 .. 149.64) at hue 200: its top-right corner is the full colour.
    const QColor corner = image.pixelColor(148, 51);
    // Hue 200 is two thirds of the way from blue to cyan, so green is 255 x 2 / 3 = 170. The pixel
    // is a little inside the corner, where saturation and value are just short of 1, hence the
    // tolerance of 5.
    QVERIFY2(nearColour(corner, QColor(0, 170, 255), 5), qPrintable(describe(corner)));
    const QColor bottomLeft = image.pixelColor(56, 140);
    // Read a few pixels in from the corner, to stay clear of the marker. The value there is about
    // 0.09, or 23 of 255, so 25 is a close limit and not a loose one.
    QVERIFY2(nearColour(bottomLeft, QColor(0, 0, 0), 25), qPrintable(describe(bottomLeft)));
}

void TestColourWheel::greyscaleLockShowsStrip() {
    WheelFixture f(0, QSize(200, 200));
    // Full saturation makes any colour left in the strip easy to see, and a value of 0.2 puts the
    // marker between the rows read below.
    f.wheel.setHsv(0.0f, 1.0f, 0.2f);
    const QImage plain = f.wheel.grab().toImage();
    f.wheel.setGreyscale(true);
    const QImage locked = f.wheel.grab().toImage();

    // The strip (58, 58, 84, 84) runs from white to black down the middle; the marker is at 0.2.
    const QColor high = locked.pixelColor(80, 61);
    const QColor low = locked.pixelColor(80, 138);
    const QColor mid = locked.pixelColor(80, 80);
    // Equal channels prove that the strip is grey; the order of the three readings proves that it
    // gets darker downwards.
    QVERIFY2(high.red() > 230 && high.red() == high.green() && high.green() == high.blue(),
             qPrintable(describe(high)));
    QVERIFY2(low.red() < 25 && low.red() == low.green() && low.green() == low.blue(),
             qPrintable(describe(low)));
    QVERIFY2(mid.red() < high.red() && mid.red() > low.red(), qPrintable(describe(mid)));
    // The ring is faded: no longer pure red, though redder than it is green.
    const QColor ring = locked.pixelColor(100, 12);
    // The same pixel before the lock is the control: it was pure red, so the difference comes from
    // the lock.
    QCOMPARE(plain.pixelColor(100, 12), QColor(255, 0, 0));
    QVERIFY2(ring != QColor(255, 0, 0) && ring.red() > ring.green(), qPrintable(describe(ring)));
}

void TestColourWheel::wheelAreaPlacesCorners() {
    // Both are made with new because the area becomes their parent and deletes them. On the stack
    // they would be destroyed twice.
    auto* wheel = new ColourWheel;
    auto* fgBg = new FgBgWidget;
    WheelArea area(wheel, fgBg);
    QCOMPARE(wheel->parentWidget(), &area);
    QCOMPARE(fgBg->parentWidget(), &area);
    QCOMPARE(area.minimumHeight(), 150);
    area.resize(300, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    // One wide and one tall size, so that a corner tied to the wrong dimension shows up. The area
    // is already visible, so the layout follows each resize at once.
    for (const QSize size : {QSize(300, 200), QSize(260, 320)}) {
        area.resize(size);
        const int w = size.width();
        const int h = size.height();
        QCOMPARE(wheel->geometry(), QRect(0, 0, w, h));
        QCOMPARE(fgBg->pos(), QPoint(2, 2));
        QCOMPARE(area.quantiseButton()->geometry(), QRect(2, h - 24, 22, 22));
        QCOMPARE(area.cycleButton()->geometry(), QRect(w - 46, h - 24, 22, 22));
        // This button's width depends on its contents, so it is taken from the button. Its right
        // end is at w - 50, which leaves 4 pixels before the cycle button at w - 46.
        const QRect groups = area.groupsButton()->geometry();
        QCOMPARE(groups.height(), 22);
        QCOMPARE(groups.topLeft(), QPoint(w - groups.width() - 50, h - 24));
        // Each of them lies above the wheel.
        for (QWidget* over :
             {static_cast<QWidget*>(fgBg), static_cast<QWidget*>(area.quantiseButton()),
              static_cast<QWidget*>(area.cycleButton()), static_cast<QWidget*>(area.groupsButton())})
            QCOMPARE(area.childAt(over->geometry().center()), over);
    }
    QCOMPARE(area.groupsButton()->text(), QString(QChar(0x2630)));
    QCOMPARE(area.groupsButton()->popupMode(), QToolButton::InstantPopup);
}

// Two offscreen screens side by side, the second at a device pixel ratio of 2.
int main(int argc, char** argv) {
    // Removes its folder when main returns, so it has to outlive the application that reads the
    // file in it.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "one", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 1},
        {"name": "two", "x": 1024, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "dpr": 2}]})");
    // Closing writes out what is still buffered; the platform plugin opens the file by name and
    // has to find it complete.
    file.close();
    // The platform is chosen while QApplication is being constructed, so the variable must be set
    // first. This is why the test has a main of its own in place of QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    TestColourWheel test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_colour_wheel.moc"
