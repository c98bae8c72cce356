#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <map>

namespace vesk {

struct PaintStats;

// The statistics texts: durations, counts and the playful comparisons the statistics pages,
// the hour histogram's tooltips and the copied report show. English, built from "%1"
// templates; fixed-point numbers without grouping unless statsNumberText is named. A text of
// several lines separates them with a single line feed and has none at the end.

// "45s", "3m 05s", "2h 07m", "3d 4h" (truncating).
QString statsDurationText(uint64_t ms);
// "less than a second", "1 hour, 2 minutes, 5 seconds", "2.5 days", "1 year, 1 month".
QString statsDurationWords(double seconds);
// The value with the given decimals, the unit and an "s" unless the number reads "1" or "1.0".
QString statsCountWithUnit(double value, const QString& unit, int decimals);
// The count in the default locale's digits with its grouping.
QString statsNumberText(uint64_t count);

namespace stats {

struct Comparison {
    double size; // metres
    const char* phrase;
};
using ComparisonTable = std::array<Comparison, 10>;

struct TravelObject {
    double length; // metres of one object
    const char* name;
    const char* arrangement;
};

struct SpinReference {
    double secondsPerTurn;
    const char* phrase;
};

// The row order breaks ties in nearestComparison and the random choices range over all rows.
extern const ComparisonTable distanceComparisons;
extern const ComparisonTable heightComparisons;
extern const std::array<TravelObject, 6> travelObjects;
extern const std::array<SpinReference, 5> spinReferences;

// The row nearest to x on a logarithmic scale as "%1% %2" (1 decimal under 100 %, else 0);
// empty for x of 0 or less. The earlier row wins a tie.
QString nearestComparison(double x, const ComparisonTable& table);

} // namespace stats

// Pen travel: "0.2 m (900 px)", the comparison, "(or 2 potatoes all in a line)"; the travel
// object drawn at random on every call unless travelRow (0..5) names it.
QString statsDistanceText(double px);
QString statsDistanceText(double px, int travelRow);
// "2.5 cm stacked high" and its comparison, at 0.1 mm a layer; "-" for none.
QString statsStackHeightText(uint64_t layers);
// "2.5 full turns" and "as far as <reference> <duration in words>"; "-" under one degree. The
// reference is drawn at random on every call unless referenceRow (0..4) names it.
QString statsSpinText(double degrees);
QString statsSpinText(double degrees, int referenceRow);

struct DayStreaks {
    int current = 0; // consecutive days up to today (or up to yesterday when today is empty)
    int longest = 0;
};
// From the day log's dates (an entry counts by its presence); today from the statistics clock
// unless given.
DayStreaks dayLogStreaks(const std::map<QDate, uint64_t>& dayLog);
DayStreaks dayLogStreaks(const std::map<QDate, uint64_t>& dayLog, const QDate& today);

// One summary line: a label (may be empty) and its value.
struct StatsLine {
    QString label;
    QString value;
};
// When the painter paints: "You're a" / "night owl", "You're an" / "early bird", "You paint
// mostly in" / "daylight hours", or "When you paint:" / "not enough data yet".
StatsLine paintingHoursText(const std::array<uint64_t, 24>& hourHistogram);

// pressureSum / pressureSamples; 0 without samples.
double averagePressure(const PaintStats& stats);

// The text on one line: every line feed becomes " - ".
QString statsOneLine(const QString& text);

} // namespace vesk
