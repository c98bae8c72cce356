// The statistics texts: durations, counts, the comparisons and their tables, the day streaks
// and the painting-hours verdict, each with the rows where its rules change.
#include "document/document_stats.h"
#include "stats/stats_report.h"
#include "stats/stats_text.h"

#include <QLocale>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace vesk;

// Pins the exact wording, rounding and units of the statistics strings, mostly through tables:
// QtTest fills one from a _data slot and runs the matching slot once per row. The small formatters
// come first, then the folding into one line, then whole reports put together from those pieces.
// Texts that draw an object at random are fixed by a row argument, or compared with the texts of
// all rows. The reports have 34 fixed lines, and the closing lines are checked from there on.
// Tests that depend on digit grouping set the default locale and put the earlier one back.
struct ReportSetup {
    // Changes the three arguments in place before the report is made; a row touches just the
    // fields it is about.
    std::function<void(PaintStats&, StatsStore&, StatsReportLibrary&)> run;
};
// Table columns need a type known to QMetaType. The struct also gives the function type a plain
// name, as the commas in its signature would split the macro's argument.
Q_DECLARE_METATYPE(ReportSetup)

class TestStatsText : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls a slot ending in _data to fill the table for the slot named without the ending,
    // and does not run it as a test of its own.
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
    void reportOfFreshRecords();
    void reportLinesCarryTheirFields();
    void reportClosingLines_data();
    void reportClosingLines();
};

void TestStatsText::durationText_data() {
    QTest::addColumn<quint64>("ms");
    QTest::addColumn<QString>("text");
    // Milliseconds are cut off, not rounded: 999 is still 0 seconds, and 59,999 in the next row
    // stays at 59.
    QTest::newRow("under a second") << quint64(999) << "0s";
    QTest::newRow("last second of a minute") << quint64(59999) << "59s";
    QTest::newRow("a minute") << quint64(60000) << "1m 00s";
    QTest::newRow("seconds padded") << quint64(185000) << "3m 05s";
    QTest::newRow("an hour less a millisecond") << quint64(3599999) << "59m 59s";
    // From an hour on the seconds disappear, and from a day on the minutes: two units are shown at
    // most.
    QTest::newRow("an hour") << quint64(3600000) << "1h 00m";
    QTest::newRow("a day") << quint64(86400000) << "1d 0h";
    // 3 x 86,400,000 + 4 x 3,600,000 ms. Minutes and seconds are padded to two digits, hours after
    // days are not.
    QTest::newRow("hours unpadded after days") << quint64(3 * 86400000ull + 4 * 3600000ull) << "3d 4h";
    // UINT64_MAX ms is 213,503,982,334 whole days with 51,951,615 ms left over, which is 14 whole
    // hours.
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
    // 1.9 is cut to 1, which also selects the singular.
    QTest::newRow("truncated to one") << 1.9 << "1 second";
    QTest::newRow("a minute") << 60.0 << "1 minute";
    QTest::newRow("a minute and a second") << 61.0 << "1 minute, 1 second";
    // 3725 = 3600 + 2 x 60 + 5. A part that is zero is left out, as the next row shows with 7203 =
    // 2 x 3600 + 3.
    QTest::newRow("all three parts") << 3725.0 << "1 hour, 2 minutes, 5 seconds";
    QTest::newRow("hours and seconds, no minutes") << 7203.0 << "2 hours, 3 seconds";
    // From one day up to ten the text is a single number with one decimal, still in the singular
    // for 1.0.
    QTest::newRow("one day") << day << "1.0 day";
    // The form is chosen before rounding: 863,999 seconds are 9.99999 days, still under ten, so
    // the decimal stays although it reads 10.0.
    QTest::newRow("a second under ten days") << 10 * day - 1 << "10.0 days";
    QTest::newRow("ten days") << 10 * day << "10 days";
    // One year of 365.25 days leaves 34.75 days, enough for one month.
    QTest::newRow("400 days") << 400 * day << "1 year, 1 month";
    // Exactly 2 x 365.25 days; the zero months are left out.
    QTest::newRow("730.5 days") << 730.5 * day << "2 years";
    // Between 365 and 365.25 days the year count would truncate to 0.
    QTest::newRow("365 days") << 365 * day << "1 year";
    QTest::newRow("365.1 days") << 365.1 * day << "1 year";
    // Converting NaN to an integer is undefined in C++, so it has to end in the shortest text
    // without reaching such a conversion.
    QTest::newRow("NaN") << std::nan("") << "less than a second";
}

void TestStatsText::durationWords() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(statsDurationWords(seconds), text);
}

void TestStatsText::numberTextGroupsByDefaultLocale() {
    // A default-constructed QLocale is a copy of the current default; the last line restores it
    // for the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QCOMPARE(statsNumberText(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(statsNumberText(0), QStringLiteral("0"));
    // The default is looked up at the time of the call, so the same number changes its separators
    // between two calls.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(statsNumberText(1234567), QStringLiteral("1.234.567"));
    QLocale::setDefault(before);
}

void TestStatsText::nearestComparison_data() {
    QTest::addColumn<double>("x");
    // Selects the table: true for the height comparisons, false for the distance ones.
    QTest::addColumn<bool>("heights");
    QTest::addColumn<QString>("text");
    // The logarithmic midpoint of corgi (0.3) and teapot (0.15) goes to the earlier row; a
    // little nearer the teapot, the teapot.
    const double mid = std::sqrt(0.3 * 0.15);
    // The midpoint is sqrt(0.3 x 0.15) = 0.2121 m, and 0.2121 / 0.3 = 70.7 %. The row just past it
    // is measured against the teapot instead: 0.2119 / 0.15 = 141 %.
    QTest::newRow("midpoint picks the earlier row") << mid << true << "70.7% the height of a tall corgi";
    QTest::newRow("just past the midpoint") << mid * 0.999 << true << "141% the height of a utah teapot";
    // Zero and negative lengths have no logarithm, so they have no nearest row and give an empty
    // text.
    QTest::newRow("zero") << 0.0 << true << "";
    QTest::newRow("negative") << -3.0 << false << "";
    // 0.238125 m is what 900 px come to at 96 px per inch, so the distance texts below show the
    // same comparison.
    QTest::newRow("under 100 % has a decimal") << 0.238125 << false << "17.0% the height of an orangutan";
    QTest::newRow("100 % and more has none") << 9.2 << false << "115% the height of my house";
    // There is no upper cut-off: beyond the end of the table the last row is used and the
    // percentage simply grows.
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
    // Names the travel object to use; without this argument the function draws one at random.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    // A zero distance has no comparison and holds no whole object, so just the first line remains.
    QTest::newRow("nothing") << 0.0 << 3 << "0.0 m (0 px)";
    // 900 / 96 x 0.0254 = 0.238 m, shown as 0.2. The percentage comes from the unrounded length:
    // 0.2 m would give 14 %, not 17.
    QTest::newRow("900 px, potatoes") << 900.0 << 3
                                      << "0.2 m (900 px)\n17.0% the height of an orangutan\n"
                                         "(or 2 potatoes all in a line)";
    // 0.2 m is under one corgi: no third line.
    QTest::newRow("no whole object") << 900.0 << 0 << "0.2 m (900 px)\n17.0% the height of an orangutan";
    // 6,000,000 / 96 x 0.0254 = 1587.5 m, shown in kilometres with two decimals. The wording after
    // the count belongs to the object: goats stand, potatoes lie in a line.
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
    // The expected texts have commas in 6,000,000 and 2,116, so the grouping must not depend on
    // the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(statsDistanceText(px, row), text);
    QLocale::setDefault(before);
}

void TestStatsText::distanceRandomRowCoversEveryObject() {
    // Ten metres: every object fits, so the third line names the row drawn.
    const double px = 10.0 / 0.0254 * 96.0;
    // Collects the distinct third lines, so two objects with the same text would count as one and
    // the final comparison would fail.
    QSet<QString> seen;
    // Ends as soon as the whole table has been seen. The cap keeps a row that is not drawn from
    // looping forever; with ten equally likely rows, 400 draws would miss a given one with a
    // chance of about 5 in 10^19.
    for (int i = 0; i < 400 && seen.size() < int(stats::travelObjects.size()); ++i) {
        const QStringList lines = statsDistanceText(px).split(QLatin1Char('\n'));
        // Checked before lines[2] is read, which needs the third line to exist.
        QCOMPARE(lines.size(), 3);
        seen.insert(lines[2]);
    }
    QCOMPARE(seen.size(), int(stats::travelObjects.size()));
}

void TestStatsText::stackHeightText_data() {
    QTest::addColumn<quint64>("layers");
    QTest::addColumn<QString>("text");
    // No layers gives the dash used for "nothing to show", not a height of zero.
    QTest::newRow("none") << quint64(0) << "-";
    // A layer counts as 0.1 mm. One layer is 0.01 cm, which rounds to 0.0, while 0.01 / 15 cm
    // still rounds up to 0.1 %.
    QTest::newRow("one layer") << quint64(1) << "0.0 cm stacked high\n0.1% the height of a utah teapot";
    // 250 x 0.1 mm = 2.5 cm, and 2.5 / 15 = 16.7 %.
    QTest::newRow("250 layers") << quint64(250) << "2.5 cm stacked high\n16.7% the height of a utah teapot";
    // At a metre the unit changes and gains a second decimal: 10,000 x 0.1 mm = 1.00 m, which is
    // 133 % of 0.75 m.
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
    // Less than one degree counts as no spin and gives the dash.
    QTest::newRow("under a degree") << 0.5 << 1 << "-";
    // Below a full turn the angle is given in degrees; from 360 on it is given in turns.
    QTest::newRow("half a turn") << 180.0 << 0
                                 << "180 degrees\nas far as a potter's wheel spinning for less than a second";
    // An LP at 33 1/3 turns a minute needs 1.8 s for one turn, and the duration text cuts that to
    // 1 second.
    QTest::newRow("one turn") << 360.0 << 1 << "1 full turn\nas far as a vinyl lp playing for 1 second";
    // 900 / 360 = 2.5 turns of 1.8 s each are 4.5 s, cut to 4. The decimal appears because the
    // turns are not whole.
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
    // A day without painting so far does not break the streak: it still counts when its last day
    // is yesterday.
    QTest::newRow("up to yesterday") << QList<QDate>{t.addDays(-2), t.addDays(-1)} << t << 2 << 2;
    // With yesterday missing too, the current streak is 0, while the longest keeps the two days.
    QTest::newRow("last two days ago") << QList<QDate>{t.addDays(-3), t.addDays(-2)} << t << 0 << 2;
    // The 4th is missing, so the days split into runs of 3 and 2: the longest is the first run,
    // the current one the run that ends today.
    QTest::newRow("longest across a gap")
        << QList<QDate>{QDate(2026, 3, 1), QDate(2026, 3, 2), QDate(2026, 3, 3), QDate(2026, 3, 5),
                        QDate(2026, 3, 6)}
        << QDate(2026, 3, 6) << 2 << 3;
    // February 2026 has 28 days, so these three dates follow each other directly; neighbours are
    // found by date, not by day number.
    QTest::newRow("across a month end")
        << QList<QDate>{QDate(2026, 2, 27), QDate(2026, 2, 28), QDate(2026, 3, 1)} << QDate(2026, 3, 1) << 3
        << 3;
}

void TestStatsText::dayLogStreaks() {
    QFETCH(QList<QDate>, days);
    QFETCH(QDate, today);
    QFETCH(int, current);
    QFETCH(int, longest);
    // Ordered by date, whatever order a row lists its days in.
    std::map<QDate, uint64_t> log;
    for (const QDate& d : days)
        log[d] = 0; // presence counts, not the time
    // The qualifier is needed: inside this class the plain name finds the test slot, which hides
    // the function of the same name.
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
    // 401 of 1000 is 40.1 %, just enough. It also fixes hour 4 as part of the night.
    QTest::newRow("night just over") << QList<quint64>{4, 401, 14, 599} << "You're a"
                                     << "night owl";
    // Night and morning have 45 % each; the night is tested first and wins.
    QTest::newRow("both above 40 %") << QList<quint64>{0, 45, 6, 45, 13, 10} << "You're a"
                                     << "night owl";
    // With 1000 in all 24 hours, 40 % of the total is 9600, so a group would need ten hours to
    // pass it. Neither does, and the text falls back to daylight.
    QList<quint64> even;
    for (quint64 h = 0; h < 24; ++h)
        even << h << 1000;
    QTest::newRow("even spread") << even << "You paint mostly in"
                                 << "daylight hours";
    // Two of three equal shares fall at night, about 67 %. A plain uint64_t sum of these values
    // would wrap around.
    QTest::newRow("huge values do not overflow")
        << QList<quint64>{1, UINT64_MAX, 2, UINT64_MAX, 12, UINT64_MAX} << "You're a"
        << "night owl";
}

void TestStatsText::paintingHours() {
    QFETCH(QList<quint64>, hours);
    QFETCH(QString, label);
    QFETCH(QString, value);
    std::array<uint64_t, 24> histogram{};
    // Reads the list two by two as hour and value; hours not listed keep the zero from the
    // initialiser.
    for (qsizetype i = 0; i + 1 < hours.size(); i += 2)
        histogram[size_t(hours[i])] = hours[i + 1];
    const StatsLine line = paintingHoursText(histogram);
    QCOMPARE(line.label, label);
    QCOMPARE(line.value, value);
}

void TestStatsText::oneLine() {
    // Line breaks turn into " - ", which lets a text of several lines fill one line of the copied
    // report.
    QCOMPARE(
        statsOneLine(QStringLiteral(
            "0.2 m (900 px)\n17.0% the height of an orangutan\n(or 2 potatoes all in a line)")),
        QStringLiteral("0.2 m (900 px) - 17.0% the height of an orangutan - (or 2 potatoes all in a line)"));
    // The dash for "nothing to show" has no line break and passes through unchanged.
    QCOMPARE(statsOneLine(QStringLiteral("-")), QStringLiteral("-"));
}

// Nothing counted yet: every line is there with its zero, and the comparisons that have
// nothing to compare read as one short line each.
void TestStatsText::reportOfFreshRecords() {
    const QStringList painting = statsPaintingReport(PaintStats());
    // The whole list is compared, so this also proves that a fresh record adds no pressure or date
    // line. Zero travel and zero spin give fixed texts, so nothing random gets in.
    const QStringList expected{"Vesk Paint - this painting",
                               "Time painting: 0s",
                               "Time on screen: 0s",
                               "Strokes: 0 (0 eraser)",
                               "Dabs: 0",
                               "Pen travel: 0.0 m (0 px)",
                               "Layers piled up: -",
                               "Undos / redos: 0 / 0",
                               "Biggest regret: 0 undos in a row",
                               "Canvas flips: 0",
                               "Colours picked: 0",
                               "Saves: 0",
                               "Longest unsaved run: 0 strokes / 0s",
                               "Layers created/deleted: 0 / 0",
                               "Most layers at once: 0",
                               "Peak zoom: 0%",
                               "Pixel-peeping: 0s",
                               "Layers merged: 0",
                               "Lasso Paint shapes: 0 (0 carved)",
                               "Gradients drawn: 0",
                               "Smudged strokes: 0",
                               "Brush switches: 0",
                               "Selections made: 0",
                               "Quick masks / layer masks: 0 / 0",
                               "Images exported: 0",
                               "Tabbed away: 0 times",
                               "Transforms / liquify / crops: 0 / 0 / 0",
                               "Clone-stamp strokes: 0",
                               "Text / adjustment layers: 0 / 0",
                               "Fill layers (colour / gradient): 0 / 0",
                               "Filter edits: 0",
                               "Pastes: 0",
                               "Canvas / image resizes: 0",
                               "Canvas spun: -"};
    QCOMPARE(painting, expected);
    // The lifetime report shares the painting lines under its own heading.
    const StatsStore store{QString()};
    const QStringList lifetime = statsLifetimeReport(store, {});
    QCOMPARE(lifetime.first(), QStringLiteral("Vesk Paint - all time"));
    // Takes the 33 shared lines after the heading and leaves out what the lifetime report adds
    // behind them.
    QCOMPARE(lifetime.mid(1, 33), expected.mid(1));
}

// Every counter a value of its own, so that a field read into the wrong line shows; counts
// past a thousand stay plain digits whatever the locale groups.
void TestStatsText::reportLinesCarryTheirFields() {
    const QLocale before;
    // A locale that groups by thousands: a count sent through statsNumberText() would come out as
    // 1,412 and fail the comparison.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PaintStats s;
    s.msPainting = 5400000;
    s.msOnScreen = 7200000;
    s.strokes = 1412;
    s.eraserStrokes = 37;
    s.dabs = 1234567;
    s.distancePx = 900;
    // Feeds two lines: the piled-up height (2.5 cm) and the created half of "Layers
    // created/deleted".
    s.layersCreated = 250;
    s.undos = 21;
    s.redos = 4;
    s.longestUndoChain = 12;
    s.viewFlips = 3;
    s.colourPicks = 5;
    s.saves = 6;
    s.longestUnsavedStrokes = 40;
    s.longestUnsavedMs = 185000;
    s.layersDeleted = 7;
    s.maxLayers = 9;
    // A factor, not a percentage: 2.5 is reported as 250%.
    s.peakZoom = 2.5;
    s.pixelPeepMs = 61000;
    s.layersMerged = 8;
    s.lassoShapes = 10;
    // More carves than shapes on purpose of distinct values; the report prints both as they are
    // and does not check one against the other.
    s.lassoCarves = 11;
    s.gradients = 13;
    s.smudgeStrokes = 14;
    s.brushSwitches = 15;
    s.selectionsMade = 16;
    s.quickMasksMade = 17;
    s.layerMasksMade = 18;
    s.imageExports = 19;
    s.focusAways = 20;
    s.transforms = 22;
    s.liquifySessions = 23;
    s.crops = 24;
    s.cloneStrokes = 25;
    s.textLayers = 26;
    s.adjustmentLayers = 27;
    s.colourFillLayers = 28;
    s.gradientFillLayers = 29;
    s.filterEdits = 30;
    s.pastes = 31;
    s.documentResizes = 32;
    s.canvasSpinDegrees = 900;
    QStringList report = statsPaintingReport(s);
    // Restored before the first check, because a failing one returns from the slot immediately.
    QLocale::setDefault(before);
    // Has to come first: the lines below index the report at 5 and 33.
    QCOMPARE(report.size(), 34);

    // The travel object and the spin reference are drawn at random: any of their rows will do.
    QStringList travels;
    // Builds the line for all the rows, since the report does not tell which one it drew.
    for (int row = 0; row < int(stats::travelObjects.size()); ++row)
        travels << QStringLiteral("Pen travel: ") + statsOneLine(statsDistanceText(900, row));
    QStringList spins;
    for (int row = 0; row < int(stats::spinReferences.size()); ++row)
        spins << QStringLiteral("Canvas spun: ") + statsOneLine(statsSpinText(900, row));
    QVERIFY2(travels.contains(report[5]), qPrintable(report[5]));
    QVERIFY2(spins.contains(report[33]), qPrintable(report[33]));
    // The candidates come from the same functions as the report, so one of them is also compared
    // with a text written out by hand.
    QVERIFY(travels.contains(QStringLiteral(
        "Pen travel: 0.2 m (900 px) - 17.0% the height of an orangutan - (or 2 potatoes all in a line)")));
    // Both drawn lines have been checked; a fixed mark in their place lets the full list be
    // compared below.
    report[5] = report[33] = QStringLiteral("<drawn>");

    const QStringList expected{"Vesk Paint - this painting",
                               "Time painting: 1h 30m",
                               "Time on screen: 2h 00m",
                               "Strokes: 1412 (37 eraser)",
                               "Dabs: 1234567",
                               "<drawn>",
                               "Layers piled up: 2.5 cm stacked high - 16.7% the height of a utah teapot",
                               "Undos / redos: 21 / 4",
                               "Biggest regret: 12 undos in a row",
                               "Canvas flips: 3",
                               "Colours picked: 5",
                               "Saves: 6",
                               "Longest unsaved run: 40 strokes / 3m 05s",
                               "Layers created/deleted: 250 / 7",
                               "Most layers at once: 9",
                               "Peak zoom: 250%",
                               "Pixel-peeping: 1m 01s",
                               "Layers merged: 8",
                               "Lasso Paint shapes: 10 (11 carved)",
                               "Gradients drawn: 13",
                               "Smudged strokes: 14",
                               "Brush switches: 15",
                               "Selections made: 16",
                               "Quick masks / layer masks: 17 / 18",
                               "Images exported: 19",
                               "Tabbed away: 20 times",
                               "Transforms / liquify / crops: 22 / 23 / 24",
                               "Clone-stamp strokes: 25",
                               "Text / adjustment layers: 26 / 27",
                               "Fill layers (colour / gradient): 28 / 29",
                               "Filter edits: 30",
                               "Pastes: 31",
                               "Canvas / image resizes: 32",
                               "<drawn>"};
    QCOMPARE(report, expected);
}

void TestStatsText::reportClosingLines_data() {
    QTest::addColumn<bool>("lifetime");
    QTest::addColumn<ReportSetup>("setup");
    QTest::addColumn<QStringList>("tail"); // the lines after the 34 every report has
    using Lib = StatsReportLibrary;
    // Average pressure is the sum over the samples: 2.2 / 4 = 0.55, reported as 55%.
    const auto pressure = [](PaintStats& s) { s.pressureSamples = 4, s.pressureSum = 2.2; };
    // The lifetime report prints these five lines even when the counters are zero, unlike the
    // library, pressure and date lines.
    const QStringList storeZeros{"Timelapses recorded: 0 (0s)", "Timelapses exported: 0",
                                 "Shortcuts rebound: 0", "Brushes imported: 0", "Sketchbook pages turned: 0"};
    // Wraps a row's lambda in ReportSetup, so the rows below can pass plain lambdas with the
    // common signature.
    const auto row = [](const char* name, bool lifetime, auto f, const QStringList& tail) {
        QTest::newRow(name) << lifetime << ReportSetup{f} << tail;
    };
    row(
        "painting: nothing more", false, [](PaintStats&, StatsStore&, Lib&) {}, QStringList());
    row(
        "painting: pressure", false, [&](PaintStats& s, StatsStore&, Lib&) { pressure(s); },
        QStringList{"Avg pressure: 55%"});
    // Month and day are padded to two digits: 5 January becomes 01-05.
    row(
        "painting: date padded", false,
        [](PaintStats& s, StatsStore&, Lib&) { s.firstStrokeDate = QDate(2026, 1, 5); },
        QStringList{"Since: 2026-01-05"});
    row(
        "painting: pressure then date", false,
        [&](PaintStats& s, StatsStore&, Lib&) { pressure(s), s.firstStrokeDate = QDate(2026, 11, 2); },
        QStringList{"Avg pressure: 55%", "Since: 2026-11-02"});
    // An untouched StatsReportLibrary means the figures are not known, and both library lines are
    // left out.
    row(
        "lifetime: libraries unknown", true, [](PaintStats&, StatsStore&, Lib&) {}, storeZeros);
    row(
        "lifetime: the store's counters", true,
        [](PaintStats&, StatsStore& st, Lib&) {
            // 1,260,000 ms are 21 minutes, and 1031 pages stay without a separator.
            st.demosRecorded = 2, st.demoRecordedMs = 1260000, st.demosExported = 3, st.keysRebound = 4;
            st.brushesImported = 5, st.pageTurns = 1031;
        },
        QStringList{"Timelapses recorded: 2 (21m 00s)", "Timelapses exported: 3", "Shortcuts rebound: 4",
                    "Brushes imported: 5", "Sketchbook pages turned: 1031"});
    // A count set to 0 is a known figure and gets its line; that is what separates an empty
    // library from an unknown one.
    row(
        "lifetime: an empty brush library", true, [](PaintStats&, StatsStore&, Lib& l) { l.brushCount = 0; },
        storeZeros + QStringList{"Brushes: 0 (0 favourited)"});
    row(
        "lifetime: sketchbooks without brushes", true,
        [](PaintStats&, StatsStore&, Lib& l) {
            // The two library lines are independent: brushes stay unknown here and the sketchbook
            // line still appears.
            l.sketchbookCount = 2, l.sketchbookPageCount = 1500, l.fullestSketchbookPages = 24;
        },
        storeZeros + QStringList{"Sketchbooks: 2 holding 1500 pages (fullest 24)"});
    row(
        "lifetime: everything", true,
        [&](PaintStats& s, StatsStore&, Lib& l) {
            // Fixes the order of the closing lines: store, brushes, sketchbooks, pressure, date.
            // The page figures are not set and read as 0.
            l.brushCount = 48, l.favouriteBrushCount = 5, l.sketchbookCount = 0;
            pressure(s), s.firstStrokeDate = QDate(2025, 12, 31);
        },
        storeZeros + QStringList{"Brushes: 48 (5 favourited)", "Sketchbooks: 0 holding 0 pages (fullest 0)",
                                 "Avg pressure: 55%", "Since: 2025-12-31"});
}

void TestStatsText::reportClosingLines() {
    QFETCH(bool, lifetime);
    QFETCH(ReportSetup, setup);
    QFETCH(QStringList, tail);
    StatsStore store{QString()};
    PaintStats painting;
    StatsReportLibrary library;
    // The same kind of setup serves both reports: it fills the store's aggregate for a lifetime
    // row and the separate painting record otherwise.
    setup.run(lifetime ? store.aggregate : painting, store, library);
    const QStringList report = lifetime ? statsLifetimeReport(store, library) : statsPaintingReport(painting);
    // Skips the 34 fixed lines. A report with nothing more gives an empty list, which matches the
    // empty tail of the first row.
    QCOMPARE(report.mid(34), tail);
}

QTEST_GUILESS_MAIN(TestStatsText)
#include "test_stats_text.moc"
