/*
 * Drives a Stabiliser with hand-made pen samples in its off, pulled string and moving average
 * modes. Most tests follow a stroke: begin() sets the starting point, step() takes a pen sample,
 * and finish() returns the catch-up samples at release. Between calls they read lastInput(),
 * lastOutput() and recentSamples(), because the object carries that state from one call to the
 * next. The scale passed to step() and finish() is canvas pixels per screen pixel. Slots ending in
 * _data fill the table for the slot of the same name, which then runs once per row.
 */
#include <QTest>

#include "brush/stabiliser.h"

#include <cmath>

using namespace vesk;

namespace {

TabletInput at(float x, float y = 0.0f, float pressure = 1.0f) {
    TabletInput s;
    s.x = x;
    s.y = y;
    s.pressure = pressure;
    return s;
}

// The tolerance is absolute, so it suits the small coordinates used here. Around 1e6 neighbouring
// floats are 0.0625 apart, and the large-coordinate check needs its own bound.
bool near(float a, float b) {
    return std::fabs(a - b) < 1e-4f;
}

} // namespace

class TestStabiliser : public QObject {
    Q_OBJECT

private slots:
    void settersClamp();
    void offPassesThrough();
    void pulledString_data();
    void pulledString();
    void pulledStringFollowsAndInterpolatesPressure();
    void pulledStringCatchUp_data();
    void pulledStringCatchUp();
    void movingAverageSequence();
    void movingAverageWindowOfOne();
    void movingAverageRingStaysWithinWindow();
    void catchUpOff();
};

void TestStabiliser::settersClamp() {
    Stabiliser s;
    QCOMPARE(s.mode(), StabiliserMode::Off);
    QCOMPARE(s.stringLength(), 40.0f);
    QCOMPARE(s.window(), 8);
    QVERIFY(s.catchUp());
    s.setWindow(0);
    QCOMPARE(s.window(), 1);
    s.setWindow(1000);
    QCOMPARE(s.window(), 256);
    s.setStringLength(0.2f);
    QCOMPARE(s.stringLength(), 1.0f);
    // NaN compares false with every number, so an ordinary clamp would let it through; the length
    // must still read 1.
    s.setStringLength(std::numeric_limits<float>::quiet_NaN());
    QCOMPARE(s.stringLength(), 1.0f);
}

void TestStabiliser::offPassesThrough() {
    Stabiliser s;
    s.begin(at(0));
    TabletInput in = at(12.5f, -3.0f, 0.4f);
    in.tiltX = 20.0f;
    in.timestamp = 99;
    const StabiliserResult r = s.step(in, 1.0f);
    QVERIFY(r.hasOutput);
    QCOMPARE(r.sample.x, 12.5f);
    QCOMPARE(r.sample.tiltX, 20.0f);
    QCOMPARE(r.sample.timestamp, int64_t(99));
    QCOMPARE(s.lastOutput().x, 12.5f);
    // Off never catches up, even with catch up on.
    QVERIFY(s.finish(at(50), 1.0f).empty());
}

void TestStabiliser::pulledString_data() {
    QTest::addColumn<float>("distance");
    QTest::addColumn<float>("scale");
    QTest::addColumn<bool>("hasOutput");
    QTest::addColumn<float>("outX");
    // String 40 screen px; at zoom 2 (scale 0.5) that is 20 canvas px.
    QTest::newRow("30 px away at zoom 2") << 30.0f << 0.5f << true << 10.0f;
    QTest::newRow("19 px away at zoom 2") << 19.0f << 0.5f << false << 0.0f;
    // A distance equal to the string does not pull: 40 * 0.5 = 20, and the output moves only when
    // the pen is further away than that.
    QTest::newRow("exactly the string") << 20.0f << 0.5f << false << 0.0f;
    QTest::newRow("zoom 1") << 50.0f << 1.0f << true << 10.0f;
    // At scale 2 the string covers 80 canvas px, so a pen at 100 drags the output to 20.
    QTest::newRow("zoomed out") << 100.0f << 2.0f << true << 20.0f;
}

void TestStabiliser::pulledString() {
    QFETCH(float, distance);
    QFETCH(float, scale);
    QFETCH(bool, hasOutput);
    QFETCH(float, outX);
    Stabiliser s;
    s.setMode(StabiliserMode::PulledString);
    s.setStringLength(40.0f);
    s.begin(at(0));
    const StabiliserResult r = s.step(at(distance), scale);
    QCOMPARE(r.hasOutput, hasOutput);
    // The input is recorded even when the string is slack and no sample comes out.
    QCOMPARE(s.lastInput().x, distance);
    if (hasOutput) {
        QVERIFY2(near(r.sample.x, outX), qPrintable(QString::number(r.sample.x)));
        QVERIFY(near(s.lastOutput().x, outX));
    } else {
        // While the string is slack the output stays where begin() put it.
        QCOMPARE(s.lastOutput().x, 0.0f);
    }
}

void TestStabiliser::pulledStringFollowsAndInterpolatesPressure() {
    Stabiliser s;
    s.setMode(StabiliserMode::PulledString);
    s.setStringLength(10.0f);
    s.begin(at(0, 0, 0.0f));
    // A diagonal pull of 50 px: the output stays one string length (10) behind, on the line.
    TabletInput pen = at(30.0f, 40.0f, 1.0f);
    pen.rotation = 45.0f;
    const StabiliserResult r = s.step(pen, 1.0f);
    QVERIFY(r.hasOutput);
    // The pen is 50 away and the string is 10, so the output covers 40 / 50 = 0.8 of the way: (30,
    // 40) * 0.8 = (24, 32). Pressure goes from 0 to 1 by the same fraction, while rotation is
    // taken from the pen unblended.
    QVERIFY(near(r.sample.x, 24.0f));
    QVERIFY(near(r.sample.y, 32.0f));
    QVERIFY(near(r.sample.pressure, 0.8f));
    QCOMPARE(r.sample.rotation, 45.0f);
    // The next pull starts from that output.
    const StabiliserResult r2 = s.step(at(30.0f, 50.0f, 1.0f), 1.0f);
    // From (24, 32) to (30, 50) is about 19 px, longer than the string, so the output moves again
    // and ends 10 px from the pen.
    QVERIFY(r2.hasOutput);
    const float dx = 30.0f - r2.sample.x;
    const float dy = 50.0f - r2.sample.y;
    QVERIFY(near(std::sqrt(dx * dx + dy * dy), 10.0f));
    // A pen sitting on the output gives nothing.
    Stabiliser still;
    still.setMode(StabiliserMode::PulledString);
    still.begin(at(5));
    // The tiny scale shrinks the string to almost nothing. The distance is exactly zero, which
    // gives no direction to pull in.
    QVERIFY(!still.step(at(5), 1e-6f).hasOutput);
}

// The gap is in canvas pixels and is judged on screen: gap / scale must pass a threshold between
// 0.4 and 0.6.
void TestStabiliser::pulledStringCatchUp_data() {
    QTest::addColumn<float>("gap");
    QTest::addColumn<float>("scale");
    QTest::addColumn<int>("count");
    QTest::newRow("0.4 screen px adds nothing") << 0.4f << 1.0f << 0;
    QTest::newRow("0.6 screen px adds the pen") << 0.6f << 1.0f << 1;
    QTest::newRow("zoomed in, 0.4 canvas px is 1.6 screen px") << 0.4f << 0.25f << 1;
}

void TestStabiliser::pulledStringCatchUp() {
    QFETCH(float, gap);
    QFETCH(float, scale);
    QFETCH(int, count);
    Stabiliser s;
    s.setMode(StabiliserMode::PulledString);
    s.begin(at(100, 100));
    const TabletInput pen = at(100.0f + gap, 100.0f, 0.5f);
    const std::vector<TabletInput> out = s.finish(pen, scale);
    // No step() has run, so the gap is measured from the sample given to begin(). Catching up adds
    // the pen itself, not points on the way to it.
    QCOMPARE(int(out.size()), count);
    QCOMPARE(s.lastInput().x, pen.x);
    if (count == 1) {
        QCOMPARE(out[0].x, pen.x);
        QCOMPARE(out[0].pressure, 0.5f);
        QCOMPARE(s.lastOutput().x, pen.x);
    }
}

void TestStabiliser::movingAverageSequence() {
    Stabiliser s;
    s.setMode(StabiliserMode::MovingAverage);
    s.setWindow(3);
    s.begin(at(0));
    std::vector<float> outputs;
    for (float x : {0.0f, 3.0f, 6.0f}) {
        // The sample given to begin() does not enter the ring. If it did, the second average would
        // be (3 + 0 + 0 + 3) / 4 = 1.5 instead of 2.
        const StabiliserResult r = s.step(at(x, -x, x / 6.0f), 1.0f);
        QVERIFY(r.hasOutput);
        outputs.push_back(r.sample.x);
    }
    // The newest sample counts twice: (0 + 0) / 2, (3 + 0 + 3) / 3, (6 + 0 + 3 + 6) / 4.
    QVERIFY(near(outputs[0], 0.0f));
    QVERIFY(near(outputs[1], 2.0f));
    QVERIFY(near(outputs[2], 3.75f));
    QVERIFY(near(s.lastOutput().y, -3.75f));
    QVERIFY(near(s.lastOutput().pressure, 3.75f / 6.0f));

    // Release with the pen at 6: the path glides 5, 6, 6 and empties the ring.
    TabletInput pen = at(6.0f, -6.0f, 1.0f);
    pen.timestamp = 1234;
    const std::vector<TabletInput> tail = s.finish(pen, 1.0f);
    QCOMPARE(int(tail.size()), 3);
    // The ring holds 0, 3, 6 and loses its oldest entry before each tail sample, with the pen
    // added once: (3 + 6 + 6) / 3 = 5, (6 + 6) / 2 = 6, then the pen alone. That makes one output
    // per ring entry.
    QVERIFY(near(tail[0].x, 5.0f));
    QVERIFY(near(tail[1].x, 6.0f));
    QVERIFY(near(tail[2].x, 6.0f));
    QVERIFY(near(tail[0].y, -5.0f));
    QVERIFY(near(tail[0].pressure, (1.0f + 0.5f + 1.0f) / 3.0f));
    // Position and pressure are averaged, but the timestamp is the pen's own.
    QCOMPARE(tail[0].timestamp, int64_t(1234));
    QVERIFY(s.recentSamples().empty());
    QCOMPARE(s.lastOutput().x, 6.0f);
    // A second release has nothing left to catch up.
    QVERIFY(s.finish(pen, 1.0f).empty());
}

void TestStabiliser::movingAverageWindowOfOne() {
    Stabiliser s;
    s.setMode(StabiliserMode::MovingAverage);
    s.setWindow(1);
    s.begin(at(0));
    for (float x : {4.0f, -7.5f, 100.25f}) {
        const StabiliserResult r = s.step(at(x, 2 * x, 0.3f), 1.0f);
        QVERIFY(r.hasOutput);
        // With one entry in the ring the average is (x + x) / 2, which is exactly x, so an exact
        // comparison holds.
        QCOMPARE(r.sample.x, x);
        QCOMPARE(r.sample.y, 2 * x);
        QVERIFY(near(r.sample.pressure, 0.3f));
    }
    const std::vector<TabletInput> tail = s.finish(at(100.25f, 200.5f), 1.0f);
    QCOMPARE(int(tail.size()), 1);
    QCOMPARE(tail[0].x, 100.25f);
}

void TestStabiliser::movingAverageRingStaysWithinWindow() {
    Stabiliser s;
    s.setMode(StabiliserMode::MovingAverage);
    s.setWindow(256);
    s.begin(at(0));
    for (int i = 0; i < 1000; ++i) {
        s.push(at(float(i)));
    }
    QCOMPARE(int(s.recentSamples().size()), 256);
    // Of the values 0 to 999 the last 256 remain, so the oldest is 1000 - 256 = 744.
    QCOMPARE(s.recentSamples().front().x, 744.0f);
    s.setWindow(4);
    // A smaller window trims the ring at once, without waiting for the next push.
    QCOMPARE(int(s.recentSamples().size()), 4);
    // Far from the origin the average keeps sub-pixel accuracy.
    s.setWindow(256);
    s.begin(at(1e6f));
    for (int i = 0; i < 256; ++i) {
        s.push(at(1e6f + (i % 2 ? 0.5f : 0.0f)));
    }
    // A plain float sum of 256 such values would reach about 2.56e8, where neighbouring floats are
    // 16 apart and the half pixels vanish. The true mean is 1e6 + 0.25.
    const TabletInput avg = s.average(at(1e6f + 0.25f));
    QVERIFY(std::fabs(avg.x - (1e6f + 0.25f)) <= 0.0625f);
}

void TestStabiliser::catchUpOff() {
    for (StabiliserMode mode : {StabiliserMode::PulledString, StabiliserMode::MovingAverage}) {
        Stabiliser s;
        s.setMode(mode);
        s.setCatchUp(false);
        s.begin(at(0));
        s.step(at(100), 1.0f);
        // The output lags behind the pen in both modes here, so the empty result comes from the
        // setting and not from a closed gap. The release position is still recorded as the last
        // input.
        QVERIFY(s.finish(at(200), 1.0f).empty());
        QCOMPARE(s.lastInput().x, 200.0f);
    }
}

QTEST_GUILESS_MAIN(TestStabiliser)
#include "test_stabiliser.moc"
