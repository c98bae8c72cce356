// The statistics texts: durations, counts, the comparisons and their tables, the day streaks
// and the painting-hours verdict, each with the rows where its rules change.
#include "document/document_stats.h"
#include "stats/stats_text.h"

#include <QLocale>
#include <QtTest>

#include <cmath>

using namespace vesk;

class TestStatsText : public QObject {
    Q_OBJECT
private slots:
    void durationText_data();
    void durationText();
    void durationWords_data();
    void durationWords();
    void numberTextGroupsByDefaultLocale();
    void nearestComparison_data();
    void nearestComparison();
    void distanceText_data();
    void distanceText();
    void distanceRandomRowCoversEveryObject();
    void stackHeightText_data();
    void stackHeightText();
    void spinText_data();
    void spinText();
    void dayLogStreaks_data();
    void dayLogStreaks();
    void paintingHours_data();
    void paintingHours();
    void oneLine();
};

void TestStatsText::durationText_data() {
    QTest::addColumn<quint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a second") << quint64(999) << "0s";
    QTest::newRow("last second of a minute") << quint64(59999) << "59s";
    QTest::newRow("a minute") << quint64(60000) << "1m 00s";
    QTest::newRow("seconds padded") << quint64(185000) << "3m 05s";
    QTest::newRow("an hour less a millisecond") << quint64(3599999) << "59m 59s";
    QTest::newRow("an hour") << quint64(3600000) << "1h 00m";
    QTest::newRow("a day") << quint64(86400000) << "1d 0h";
    QTest::newRow("hours unpadded after days") << quint64(3 * 86400000ull + 4 * 3600000ull) << "3d 4h";
    QTest::newRow("largest") << quint64(UINT64_MAX) << "213503982334d 14h";
}

void TestStatsText::durationText() {
    QFETCH(quint64, ms);
    QFETCH(QString, text);
    QCOMPARE(statsDurationText(ms), text);
}

void TestStatsText::durationWords_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    const double day = 86400.0;
    QTest::newRow("half a second") << 0.5 << "less than a second";
    QTest::newRow("truncated to one") << 1.9 << "1 second";
    QTest::newRow("a minute") << 60.0 << "1 minute";
    QTest::newRow("a minute and a second") << 61.0 << "1 minute, 1 second";
    QTest::newRow("all three parts") << 3725.0 << "1 hour, 2 minutes, 5 seconds";
    QTest::newRow("hours and seconds, no minutes") << 7203.0 << "2 hours, 3 seconds";
    QTest::newRow("one day") << day << "1.0 day";
    QTest::newRow("a second under ten days") << 10 * day - 1 << "10.0 days";
    QTest::newRow("ten days") << 10 * day << "10 days";
    QTest::newRow("400 days") << 400 * day << "1 year, 1 month";
    QTest::newRow("730.5 days") << 730.5 * day << "2 years";
    // Between 365 and 365.25 days the year count would truncate to 0.
    QTest::newRow("365 days") << 365 * day << "1 year";
    QTest::newRow("365.1 days") << 365.1 * day << "1 year";
    QTest::newRow("NaN") << std::nan("") << "less than a second";
}

void TestStatsText::durationWords() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(statsDurationWords(seconds), text);
}

void TestStatsText::numberTextGroupsByDefaultLocale() {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(statsNumberText(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(statsNumberText(0), QStringLiteral("0"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(statsNumberText(1234567), QStringLiteral("1.234.567"));
    QLocale::setDefault(before);
}

void TestStatsText::nearestComparison_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<bool>("heights");
    QTest::addColumn<QString>("text");
    // The logarithmic midpoint of corgi (0.3) and teapot (0.15) goes to the earlier row; a
    // little nearer the teapot, the teapot.
    const double mid = std::sqrt(0.3 * 0.15);
    QTest::newRow("midpoint picks the earlier row") << mid << true << "70.7% the height of a tall corgi";
    QTest::newRow("just past the midpoint") << mid * 0.999 << true << "141% the height of a utah teapot";
    QTest::newRow("zero") << 0.0 << true << "";
    QTest::newRow("negative") << -3.0 << false << "";
    QTest::newRow("under 100 % has a decimal") << 0.238125 << false << "17.0% the height of an orangutan";
    QTest::newRow("100 % and more has none") << 9.2 << false << "115% the height of my house";
    QTest::newRow("past the largest row") << 1e12 << false << "1832% the distance to mars";
}

void TestStatsText::nearestComparison() {
    QFETCH(double, x);
    QFETCH(bool, heights);
    QFETCH(QString, text);
    QCOMPARE(stats::nearestComparison(x, heights ? stats::heightComparisons : stats::distanceComparisons),
             text);
}

void TestStatsText::distanceText_data() {
    QTest::addColumn<double>("px");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0.0 << 3 << "0.0 m (0 px)";
    QTest::newRow("900 px, potatoes") << 900.0 << 3
                                      << "0.2 m (900 px)\n17.0% the height of an orangutan\n"
                                         "(or 2 potatoes all in a line)";
    // 0.2 m is under one corgi: no third line.
    QTest::newRow("no whole object") << 900.0 << 0 << "0.2 m (900 px)\n17.0% the height of an orangutan";
    QTest::newRow("kilometres, goats stand")
        << 6000000.0 << 5
        << "1.59 km (6,000,000 px)\n481% the height of the eiffel tower\n"
           "(or 2,116 czech goats standing on top of one another)";
}

void TestStatsText::distanceText() {
    QFETCH(double, px);
    QFETCH(int, row);
    QFETCH(QString, text);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(statsDistanceText(px, row), text);
    QLocale::setDefault(before);
}

void TestStatsText::distanceRandomRowCoversEveryObject() {
    // Ten metres: every object fits, so the third line names the row drawn.
    const double px = 10.0 / 0.0254 * 96.0;
    QSet<QString> seen;
    for (int i = 0; i < 400 && seen.size() < int(stats::travelObjects.size()); ++i) {
        const QStringList lines = statsDistanceText(px).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        seen.insert(lines[2]);
    }
    QCOMPARE(seen.size(), int(stats::travelObjects.size()));
}

void TestStatsText::stackHeightText_data() {
    QTest::addColumn<quint64>("layers");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << quint64(0) << "-";
    QTest::newRow("one layer") << quint64(1) << "0.0 cm stacked high\n0.1% the height of a utah teapot";
    QTest::newRow("250 layers") << quint64(250) << "2.5 cm stacked high\n16.7% the height of a utah teapot";
    QTest::newRow("a metre") << quint64(10000) << "1.00 m stacked high\n133% the height of a czech goat";
}

void TestStatsText::stackHeightText() {
    QFETCH(quint64, layers);
    QFETCH(QString, text);
    QCOMPARE(statsStackHeightText(layers), text);
}

void TestStatsText::spinText_data() {
    QTest::addColumn<double>("degrees");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a degree") << 0.5 << 1 << "-";
    QTest::newRow("half a turn") << 180.0 << 0
                                 << "180 degrees\nas far as a potter's wheel spinning for less than a second";
    QTest::newRow("one turn") << 360.0 << 1 << "1 full turn\nas far as a vinyl lp playing for 1 second";
    QTest::newRow("record player") << 900.0 << 1
                                   << "2.5 full turns\nas far as a vinyl lp playing for 4 seconds";
    // Ten turns of the earth are 9.97 days, which read with one decimal.
    QTest::newRow("ten turns") << 3600.0 << 3 << "10 full turns\nas far as the earth turns in 10.0 days";
}

void TestStatsText::spinText() {
    QFETCH(double, degrees);
    QFETCH(int, row);
    QFETCH(QString, text);
    QCOMPARE(statsSpinText(degrees, row), text);
}

void TestStatsText::dayLogStreaks_data() {
    QTest::addColumn<QList<QDate>>("days");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("longest");
    const QDate t(2026, 3, 10);
    QTest::newRow("empty") << QList<QDate>{} << t << 0 << 0;
    QTest::newRow("today and two before") << QList<QDate>{t.addDays(-2), t.addDays(-1), t} << t << 3 << 3;
    QTest::newRow("up to yesterday") << QList<QDate>{t.addDays(-2), t.addDays(-1)} << t << 2 << 2;
    QTest::newRow("last two days ago") << QList<QDate>{t.addDays(-3), t.addDays(-2)} << t << 0 << 2;
    QTest::newRow("longest across a gap")
        << QList<QDate>{QDate(2026, 3, 1), QDate(2026, 3, 2), QDate(2026, 3, 3), QDate(2026, 3, 5),
                        QDate(2026, 3, 6)}
        << QDate(2026, 3, 6) << 2 << 3;
    QTest::newRow("across a month end")
        << QList<QDate>{QDate(2026, 2, 27), QDate(2026, 2, 28), QDate(2026, 3, 1)} << QDate(2026, 3, 1) << 3
        << 3;
}

void TestStatsText::dayLogStreaks() {
    QFETCH(QList<QDate>, days);
    QFETCH(QDate, today);
    QFETCH(int, current);
    QFETCH(int, longest);
    std::map<QDate, uint64_t> log;
    for (const QDate& d : days)
        log[d] = 0; // presence counts, not the time
    const DayStreaks streaks = vesk::dayLogStreaks(log, today);
    QCOMPARE(streaks.current, current);
    QCOMPARE(streaks.longest, longest);
}

void TestStatsText::paintingHours_data() {
    QTest::addColumn<QList<quint64>>("hours"); // pairs of hour, value
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::newRow("nothing") << QList<quint64>{} << "When you paint:"
                             << "not enough data yet";
    // 40 of 100 at night is not more than 40 %: the morning's 41 decides.
    QTest::newRow("exactly 40 % night falls through") << QList<quint64>{23, 40, 7, 41, 14, 19} << "You're an"
                                                      << "early bird";
    QTest::newRow("night just over") << QList<quint64>{4, 401, 14, 599} << "You're a"
                                     << "night owl";
    QTest::newRow("both above 40 %") << QList<quint64>{0, 45, 6, 45, 13, 10} << "You're a"
                                     << "night owl";
    QList<quint64> even;
    for (quint64 h = 0; h < 24; ++h)
        even << h << 1000;
    QTest::newRow("even spread") << even << "You paint mostly in"
                                 << "daylight hours";
    QTest::newRow("huge values do not overflow")
        << QList<quint64>{1, UINT64_MAX, 2, UINT64_MAX, 12, UINT64_MAX} << "You're a"
        << "night owl";
}

void TestStatsText::paintingHours() {
    QFETCH(QList<quint64>, hours);
    QFETCH(QString, label);
    QFETCH(QString, value);
    std::array<uint64_t, 24> histogram{};
    for (qsizetype i = 0; i + 1 < hours.size(); i += 2)
        histogram[size_t(hours[i])] = hours[i + 1];
    const StatsLine line = paintingHoursText(histogram);
    QCOMPARE(line.label, label);
    QCOMPARE(line.value, value);
}

void TestStatsText::oneLine() {
    QCOMPARE(
        statsOneLine(QStringLiteral(
            "0.2 m (900 px)\n17.0% the height of an orangutan\n(or 2 potatoes all in a line)")),
        QStringLiteral("0.2 m (900 px) - 17.0% the height of an orangutan - (or 2 potatoes all in a line)"));
    QCOMPARE(statsOneLine(QStringLiteral("-")), QStringLiteral("-"));
}

QTEST_GUILESS_MAIN(TestStatsText)
#include "test_stats_text.moc"
