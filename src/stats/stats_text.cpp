/*
 * Turns raw statistics into short display texts: durations, comparisons with familiar things, day
 * streaks and painting habits. Distances and layer stacks are converted to metres and matched by
 * nearestComparison, while canvas spin becomes a time worded by statsDurationWords. The distance
 * and spin functions come in pairs: one draws a random table row and passes it to the other, whose
 * result does not depend on chance. Some results span several lines, which statsOneLine folds into
 * one.
 */
#include "stats/stats_text.h"

#include "document/document_stats.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>

#include <cmath>

namespace vesk {

namespace {

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// A non-negative double as a count: NaN and negatives are 0, values past the range the
// largest count (a converted out-of-range double would be undefined).
uint64_t truncatedCount(double value) {
    // Written as a negated comparison because NaN fails every comparison and so returns 0 as well.
    if (!(value > 0.0))
        return 0;
    // The literal is 2^64, the first double that no longer fits; UINT64_MAX itself has no exact
    // double.
    if (value >= 18446744073709551616.0)
        return UINT64_MAX;
    return uint64_t(value);
}

QString twoDigits(uint64_t v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

// Shows at most the two largest units and cuts off the rest: 59,999 ms is "59s" and 3,725,000 ms
// is "1h 02m". Hours after days are not padded, so 25 hours read "1d 1h".
QString statsDurationText(uint64_t ms) {
    const uint64_t s = ms / 1000;
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    const uint64_t m = s / 60;
    if (m < 60)
        return QStringLiteral("%1m %2s").arg(m).arg(twoDigits(s % 60));
    const uint64_t h = m / 60;
    if (h < 24)
        return QStringLiteral("%1h %2m").arg(h).arg(twoDigits(m % 60));
    return QStringLiteral("%1d %2h").arg(h / 24).arg(h % 24);
}

QString statsCountWithUnit(double value, const QString& unit, int decimals) {
    const QString number = fixed(value, decimals);
    // The rounded text decides, not the value: 1.04 with one decimal prints "1.0" and so takes the
    // singular.
    const bool one = number == QLatin1String("1") || number == QLatin1String("1.0");
    return QStringLiteral("%1 %2%3").arg(number, unit, one ? QString() : QStringLiteral("s"));
}

QString statsDurationWords(double seconds) {
    // The negated test sends NaN here too.
    if (!(seconds >= 1.0))
        return QStringLiteral("less than a second");
    const uint64_t n = truncatedCount(seconds);
    if (n < 60)
        return statsCountWithUnit(double(n), QStringLiteral("second"), 0);
    if (n >= 86400) {
        const double days = seconds / 86400.0;
        if (days < 365.0)
            return statsCountWithUnit(days, QStringLiteral("day"), days < 10.0 ? 1 : 0);
        // Average lengths of a year and a month: 400 days leave 34.75 after one year, which gives
        // "1 year, 1 month". The remainder stays below 365.25 days, so months reach 11 at most.
        double years = std::trunc(days / 365.25);
        double months = std::trunc((days - years * 365.25) / 30.44);
        // From 365 days to just under 365.25 the whole-year count would be 0 with about 11.99
        // months; it reads as the year it nearly is.
        if (years < 1.0) {
            years = 1.0;
            months = 0.0;
        }
        QString text = statsCountWithUnit(years, QStringLiteral("year"), 0);
        if (months != 0.0)
            text += QStringLiteral(", ") + statsCountWithUnit(months, QStringLiteral("month"), 0);
        return text;
    }
    // From here n lies between 60 and 86399, so at least one part is added. Zero parts are
    // skipped: 7200 reads "2 hours".
    QStringList parts;
    if (n >= 3600)
        parts << statsCountWithUnit(double(n / 3600), QStringLiteral("hour"), 0);
    if (n % 3600 >= 60)
        parts << statsCountWithUnit(double((n % 3600) / 60), QStringLiteral("minute"), 0);
    if (n % 60 != 0)
        parts << statsCountWithUnit(double(n % 60), QStringLiteral("second"), 0);
    return parts.join(QStringLiteral(", "));
}

QString statsNumberText(uint64_t count) {
    return QLocale().toString(qulonglong(count));
}

namespace stats {

// Sizes are in metres, and each phrase is worded to follow a percentage. Row order matters only
// for ties, which go to the earlier row.
const ComparisonTable distanceComparisons = {{
    {54600000000.0, "the distance to mars"},
    {384400000.0, "the distance to the moon"},
    {40075000.0, "the way round the earth"},
    {117000.0, "the length of hadrian's wall"},
    {42195.0, "of a literal marathon"},
    {33300.0, "of a swim across the channel"},
    {10935.0, "the depth of the mariana trench"},
    {330.0, "the height of the eiffel tower"},
    {8.0, "the height of my house"},
    {1.4, "the height of an orangutan"},
}};

const ComparisonTable heightComparisons = {{
    {8849.0, "the height of everest"},
    {330.0, "the height of the eiffel tower"},
    {96.0, "the height of big ben"},
    {25.0, "the height of a quite tall oak tree"},
    {20.7, "the height of the sistine chapel"},
    {5.0, "the height of a friendly giraffe"},
    {4.0, "the height of a combine harvester"},
    {0.75, "the height of a czech goat"},
    {0.3, "the height of a tall corgi"},
    {0.15, "the height of a utah teapot"},
}};

// The first figure is the length in metres that one object takes up: 10 m make 16 corgis.
const std::array<TravelObject, 6> travelObjects = {{
    {0.6, "corgis", "all in a line"},
    {0.07, "digestive biscuits", "all in a line"},
    {0.095, "cups of tea", "all in a line"},
    {0.1, "potatoes", "all in a line"},
    {0.06, "scotch eggs", "all in a line"},
    {0.75, "czech goats", "standing on top of one another"},
}};

// The first figure is the seconds one turn takes; the phrase is followed by a duration.
const std::array<SpinReference, 5> spinReferences = {{
    {0.6, "a potter's wheel spinning for"},
    {1.8, "a vinyl lp playing for"},
    {35730.0, "jupiter turns in"},
    {86164.0, "the earth turns in"},
    {2360591.0, "the moon turns in"},
}};

QString nearestComparison(double x, const ComparisonTable& table) {
    // The logarithm below needs a positive finite value; anything else gives an empty text, which
    // callers treat as no comparison.
    if (!(x > 0.0) || !std::isfinite(x))
        return {};
    const Comparison* best = nullptr;
    double bestDistance = 0.0;
    for (const Comparison& row : table) {
        if (!(row.size > 0.0))
            continue;
        // Distance is measured by ratio, so half and double a size are equally far. 100 m is
        // nearer to 330 (factor 3.3) than to 8 (factor 12.5) and reads "30.3% the height of the
        // eiffel tower", although the plain difference to 8 is smaller.
        const double distance = std::abs(std::log(x / row.size));
        // A value halfway between two rows lands a rounding step either side of the middle;
        // such a near tie still goes to the earlier row.
        if (!best || distance < bestDistance - 1e-12) {
            best = &row;
            bestDistance = distance;
        }
    }
    if (!best)
        return {};
    const double p = x * 100.0 / best->size;
    return QStringLiteral("%1% %2").arg(fixed(p, p < 100.0 ? 1 : 0), QLatin1String(best->phrase));
}

} // namespace stats

QString statsDistanceText(double px) {
    return statsDistanceText(px,
                             int(QRandomGenerator::global()->bounded(quint32(stats::travelObjects.size()))));
}

QString statsDistanceText(double px, int travelRow) {
    const double safePx = px > 0.0 && std::isfinite(px) ? px : 0.0;
    // Takes 96 pixels to the inch and 0.0254 m to the inch, so 96,000 px are 25.4 m.
    const double metres = safePx / 96.0 * 0.0254;
    const QString comparison = stats::nearestComparison(metres, stats::distanceComparisons);
    // Clamping makes any travelRow a valid index.
    const auto& object =
        stats::travelObjects[size_t(std::clamp(travelRow, 0, int(stats::travelObjects.size()) - 1))];
    const uint64_t count = truncatedCount(metres / object.length);

    const QString amount = metres >= 1000.0 ? QStringLiteral("%1 km").arg(fixed(metres / 1000.0, 2))
                                            : QStringLiteral("%1 m").arg(fixed(metres, 1));
    // With no travel neither optional line follows, and the text is just "0.0 m (0 px)".
    QStringList lines{QStringLiteral("%1 (%2 px)").arg(amount, statsNumberText(truncatedCount(safePx)))};
    if (!comparison.isEmpty())
        lines << comparison;
    if (count != 0)
        lines << QStringLiteral("(or %1 %2 %3)")
                     .arg(statsNumberText(count), QLatin1String(object.name),
                          QLatin1String(object.arrangement));
    return lines.join(QLatin1Char('\n'));
}

QString statsStackHeightText(uint64_t layers) {
    if (layers == 0)
        return QStringLiteral("-");
    // Each layer counts as a tenth of a millimetre: 500 layers are 0.05 m and read "5.0 cm".
    const double height = double(layers) * 0.0001;
    const QString comparison = stats::nearestComparison(height, stats::heightComparisons);
    const QString size = height >= 1.0 ? QStringLiteral("%1 m").arg(fixed(height, 2))
                                       : QStringLiteral("%1 cm").arg(fixed(height * 100.0, 1));
    return QStringLiteral("%1 stacked high%2")
        .arg(size, comparison.isEmpty() ? QString() : QLatin1Char('\n') + comparison);
}

QString statsSpinText(double degrees) {
    return statsSpinText(degrees,
                         int(QRandomGenerator::global()->bounded(quint32(stats::spinReferences.size()))));
}

QString statsSpinText(double degrees, int referenceRow) {
    // Covers NaN as well as anything under one degree.
    if (!(degrees >= 1.0))
        return QStringLiteral("-");
    const double turns = degrees / 360.0;
    QString amount;
    if (turns < 1.0) {
        amount = QStringLiteral("%1 degrees").arg(fixed(degrees, 0));
    } else {
        const QString number = fixed(turns, turns < 10.0 ? 1 : 0);
        // Compares the rounded text, so 365 degrees, about 1.01 turns, read "1 full turn" and not
        // "1.0 full turns".
        amount = number == QLatin1String("1") || number == QLatin1String("1.0")
                     ? QStringLiteral("1 full turn")
                     : QStringLiteral("%1 full turns").arg(number);
    }
    const auto& reference =
        stats::spinReferences[size_t(std::clamp(referenceRow, 0, int(stats::spinReferences.size()) - 1))];
    return QStringLiteral("%1\nas far as %2 %3")
        .arg(amount, QLatin1String(reference.phrase), statsDurationWords(turns * reference.secondsPerTurn));
}

DayStreaks dayLogStreaks(const std::map<QDate, uint64_t>& dayLog) {
    return dayLogStreaks(dayLog, statsNow().date());
}

DayStreaks dayLogStreaks(const std::map<QDate, uint64_t>& dayLog, const QDate& today) {
    DayStreaks streaks;
    if (dayLog.empty())
        return streaks;
    int run = 0;
    QDate previous;
    for (const auto& entry : dayLog) {
        // The map yields days in ascending order, so comparing with the previous key is enough; a
        // gap restarts the run at 1. Only the presence of a day counts, not its stored number.
        run = previous.isValid() && previous.addDays(1) == entry.first ? run + 1 : 1;
        streaks.longest = std::max(streaks.longest, run);
        previous = entry.first;
    }
    // A day without an entry yet does not end the streak: counting then starts from yesterday. If
    // yesterday is absent too, the current streak stays 0.
    QDate day = dayLog.count(today) ? today : today.addDays(-1);
    while (day.isValid() && dayLog.count(day)) {
        ++streaks.current;
        day = day.addDays(-1);
    }
    return streaks;
}

StatsLine paintingHoursText(const std::array<uint64_t, 24>& hourHistogram) {
    // Sums of 24 counters of at most 2^64 each cannot overflow 128 bits.
    unsigned __int128 total = 0, night = 0, morning = 0;
    for (size_t h = 0; h < 24; ++h) {
        total += hourHistogram[h];
        // Night is 22:00 to 04:59 and morning 05:00 to 10:59. The two do not overlap, so an hour
        // is counted in at most one of them.
        if (h >= 22 || h <= 4)
            night += hourHistogram[h];
        if (h >= 5 && h <= 10)
            morning += hourHistogram[h];
    }
    // Without this exit an empty histogram would fail both tests below and claim daylight hours.
    if (total == 0)
        return {QStringLiteral("When you paint:"), QStringLiteral("not enough data yet")};
    // Integer form of "more than 40 %": exactly 40 of 100 is not enough. Night is tested first, so
    // it wins when both shares pass.
    if (night * 100 > total * 40)
        return {QStringLiteral("You're a"), QStringLiteral("night owl")};
    if (morning * 100 > total * 40)
        return {QStringLiteral("You're an"), QStringLiteral("early bird")};
    return {QStringLiteral("You paint mostly in"), QStringLiteral("daylight hours")};
}

double averagePressure(const PaintStats& stats) {
    // Without samples the division would be 0 / 0 and give NaN.
    return stats.pressureSamples == 0 ? 0.0 : stats.pressureSum / double(stats.pressureSamples);
}

QString statsOneLine(const QString& text) {
    // replace works in place, hence the copy; "a" and "b" on two lines become "a - b".
    QString line = text;
    return line.replace(QLatin1Char('\n'), QStringLiteral(" - "));
}

} // namespace vesk
