// The anchors text in which the gradient tool keeps its custom ramp: written in shortest form,
// read back to the same stops, and any damaged text turned away whole.
#include "document/tiles/gradient_stops.h"
#include "tools/gradient_anchors.h"
#include "tools/gradient_settings.h"

#include <QtTest>

using namespace vesk;

// The text is g1, then one group per stop after a semicolon: position, red, green, blue, alpha,
// midpoint.
class TestGradientAnchorsText : public QObject {
    Q_OBJECT

private slots:
    void defaultRampText() {
        QCOMPARE(formatGradientAnchors(GradientSettings{}.stops),
                 QStringLiteral("g1;0,0,0,0,1,0.5;1,1,1,1,1,0.5"));
    }

    // Odd values keep six significant digits and come back as the same floats those digits
    // name; a second round trip changes nothing.
    void roundTrip() {
        // The thirds and 0.1234567 carry more digits than the text keeps. The second stop is fully
        // transparent and still has to keep its grey.
        const std::vector<GradientStop> stops{
            GradientStop{0.0f, Colour{1.0f / 3.0f, 0.1234567f, 0.0f, 1.0f}, 0.5f},
            GradientStop{0.25f, Colour{0.5f, 0.5f, 0.5f, 0.0f}, 0.05f},
            GradientStop{1.0f, Colour{2.0f / 3.0f, 1.0f, 0.000012345678f, 0.75f}, 0.95f}};
        const QString text = formatGradientAnchors(stops);
        QCOMPARE(text, QStringLiteral("g1;0,0.333333,0.123457,0,1,0.5;0.25,0.5,0.5,0.5,0,0.05;"
                                      "1,0.666667,1,1.23457e-05,0.75,0.95"));
        const std::vector<GradientStop> back = parseGradientAnchors(text);
        QCOMPARE(back.size(), stops.size());
        // Compared with the six-digit literals and not with the original stops: 1/3 comes back as
        // 0.333333, so only the first trip may lose digits.
        QCOMPARE(back[0].colour, (Colour{0.333333f, 0.123457f, 0.0f, 1.0f}));
        QCOMPARE(back[1].position, 0.25f);
        QCOMPARE(back[1].colour, (Colour{0.5f, 0.5f, 0.5f, 0.0f}));
        QCOMPARE(back[1].midpoint, 0.05f);
        QCOMPARE(back[2].colour, (Colour{0.666667f, 1.0f, 1.23457e-05f, 0.75f}));
        QCOMPARE(back[2].midpoint, 0.95f);
        QCOMPARE(formatGradientAnchors(back), text);
    }

    // An empty list is the sign of rejection, and no row may yield part of a ramp.
    void rejected_data() {
        QTest::addColumn<QString>("text");
        const QString good = QStringLiteral("0,0,0,0,1,0.5");
        const QString white = QStringLiteral("1,1,1,1,1,0.5");
        QTest::newRow("empty") << QString();
        QTest::newRow("one group") << QStringLiteral("g1;") + good;
        QTest::newRow("one group, trailing separators")
            << QStringLiteral("g1;;") + good + QStringLiteral(";;");
        // Three groups are given so that two good stops would remain even if the first were taken
        // for the version.
        QTest::newRow("no version") << good + QLatin1Char(';') + white + QLatin1Char(';') + good;
        QTest::newRow("other version") << QStringLiteral("g2;") + good + QLatin1Char(';') + white;
        QTest::newRow("five numbers") << QStringLiteral("g1;0,0,0,0,1;") + white;
        QTest::newRow("seven numbers") << QStringLiteral("g1;") + good + QStringLiteral(";1,1,1,1,1,0.5,0");
        QTest::newRow("empty field") << QStringLiteral("g1;0,0,,0,1,0.5;") + white;
        QTest::newRow("word field") << QStringLiteral("g1;") + good + QStringLiteral(";1,x,1,1,1,0.5");
        // QString's number parsing accepts inf and nan, so a conversion that succeeds is not
        // enough.
        QTest::newRow("inf field") << QStringLiteral("g1;") + good + QStringLiteral(";1,inf,1,1,1,0.5");
        QTest::newRow("nan field") << QStringLiteral("g1;nan,0,0,0,1,0.5;") + white;
        // 1e300 fits a double but not a float, whose largest value is about 3.4e38.
        QTest::newRow("beyond float") << QStringLiteral("g1;") + good + QStringLiteral(";1,1e300,1,1,1,0.5");
        // The first two groups alone would make a good ramp, yet the short third one has to spoil
        // the whole text.
        QTest::newRow("bad third of three")
            << QStringLiteral("g1;") + good + QLatin1Char(';') + white + QStringLiteral(";0.5,1,1");
    }
    void rejected() {
        QFETCH(QString, text);
        QVERIFY(parseGradientAnchors(text).empty());
    }

    // White at 1 written before black at 0 comes back in position order, clamped like every
    // stop list the program keeps.
    void normalisedOnRead() {
        const std::vector<GradientStop> stops =
            parseGradientAnchors(QStringLiteral("g1;1,1,1,1,1,0.5;0,0,0,0,1,0.99"));
        QCOMPARE(stops.size(), size_t(2));
        QCOMPARE(stops[0].position, 0.0f);
        QCOMPARE(stops[0].colour, (Colour{0, 0, 0, 1}));
        // The text says 0.99 and midpoints stop at 0.95. The value has also moved to the front
        // with its stop.
        QCOMPARE(stops[0].midpoint, 0.95f);
        QCOMPARE(stops[1].position, 1.0f);
        QCOMPARE(stops[1].colour, (Colour{1, 1, 1, 1}));
    }
};

// Only strings and numbers are handled, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestGradientAnchorsText)
#include "test_gradient_anchors_text.moc"
