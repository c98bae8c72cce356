/*
 * Checks how gradient settings, together with a foreground and a background colour, resolve into a
 * two-stop ramp. One test is table-driven, with a row for each preset number, and sets every other
 * option to a fixed value that it expects back in the ramp. The other reads default-constructed
 * settings and then resolves them.
 */
#include <QtTest>

#include "tools/gradient_settings.h"

using namespace vesk;

class TestGradientSettings : public QObject {
    Q_OBJECT

private slots:
    void resolveRamp_data() {
        QTest::addColumn<int>("preset");
        QTest::addColumn<Colour>("start");
        QTest::addColumn<Colour>("end");
        const Colour fg{0.9f, 0.2f, 0.1f, 1}, bg{0.1f, 0.3f, 0.8f, 1};
        QTest::newRow("foreground to background") << 0 << fg << bg;
        QTest::newRow("foreground to transparent") << 1 << fg << Colour{0.9f, 0.2f, 0.1f, 0};
        QTest::newRow("custom, normalised") << 2 << Colour{0, 1, 0, 1} << Colour{0, 1, 0, 1};
        // A preset number that is not known resolves like preset 0, not like the custom stops.
        QTest::newRow("unknown source") << 9 << fg << bg;
    }
    void resolveRamp() {
        QFETCH(int, preset);
        QFETCH(Colour, start);
        QFETCH(Colour, end);
        GradientSettings s;
        s.preset = uint8_t(preset);
        // Only preset 2 uses this stop. Its position of 0.4 is lost: the ramp gets the same green
        // at 0 and at 1.
        s.stops = {GradientStop{0.4f, Colour{0, 1, 0, 1}, 0.01f}}; // one stop: widened to two
        s.style = 1;
        s.reverse = 1;
        s.dither = 0;
        s.transparency = 0;
        s.opacity = 0.4f;
        const GradientRamp ramp = s.resolveRamp(Colour{0.9f, 0.2f, 0.1f, 1}, Colour{0.1f, 0.3f, 0.8f, 1});
        QCOMPARE(ramp.stops.size(), size_t(2));
        QCOMPARE(ramp.stops[0].position, 0.0f);
        QCOMPARE(ramp.stops[1].position, 1.0f);
        QCOMPARE(ramp.stops[0].colour, start);
        QCOMPARE(ramp.stops[1].colour, end);
        QCOMPARE(ramp.style, GradientStyle::Radial);
        QVERIFY(ramp.reverse && !ramp.dither && !ramp.transparency);
        QCOMPARE(ramp.opacity, 0.4f);
    }

    void defaults() {
        const GradientSettings s;
        QCOMPARE(s.stops.size(), size_t(2));
        QCOMPARE(s.stops[1].colour, (Colour{1, 1, 1, 1}));
        QCOMPARE(s.pathBlend, 12.0f);
        QVERIFY(s.dither && s.transparency && s.pathBlur && !s.isPath);
        const GradientRamp r = s.resolveRamp(Colour{1, 0, 0, 1}, Colour{0, 0, 1, 1});
        // The stored second stop is white, yet the ramp ends in the blue passed in, so the default
        // preset takes the caller's colours.
        QCOMPARE(r.stops[1].colour, (Colour{0, 0, 1, 1}));
        QCOMPARE(r.style, GradientStyle::Linear);
    }
};

QTEST_MAIN(TestGradientSettings)
#include "test_gradient_settings.moc"
