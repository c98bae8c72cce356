/*
 * Turns a painting statistics record into label and value pairs, then joins them into one
 * word-wrapped rich-text label. summaryLines decides which lines appear, and the order of its add
 * calls is the order on screen. A ratio is formed only where its divisor is known to be nonzero,
 * so a sparse record gives fewer lines, not meaningless numbers. The text is built once per call,
 * so later changes to the record or the store do not reach a label already made.
 */
#include "ui/stats/stats_summary.h"

#include "document/document_stats.h"
#include "stats/stats_text.h"

#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

// Plain decimal notation with a dot, whatever the system locale; 0 decimals rounds to a whole
// number, so 74.6 gives "75".
QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString dayWord(qsizetype n) {
    return n == 1 ? QStringLiteral("day") : QStringLiteral("days");
}

// Takes luminosity as a 0 to 1 fraction. The comparisons are strict, so exactly 0.66 still counts
// as mid-tone and exactly 0.33 as low-key.
QString luminosityVerdict(double luminosity) {
    if (luminosity > 0.66)
        return QStringLiteral("a good vibes high-key painter");
    if (luminosity > 0.33)
        return QStringLiteral("a normie mid-tone painter");
    return QStringLiteral("an edgy low-key painter");
}

// Here a limit belongs to the band above it: 0.35 already reads as average and 0.85 as the
// heaviest.
QString pressureVerdict(double a) {
    if (a < 0.35)
        return QStringLiteral("you have a delicate touch, or are scared of hurting the tablet?");
    if (a < 0.65)
        return QStringLiteral("average..almost too average pressure.");
    if (a < 0.85)
        return QStringLiteral("you're pressing quite hard, hope your wrists are okay");
    return QStringLiteral("the tablet suffers under your almighty pressure");
}

std::vector<StatsLine> summaryLines(const PaintStats& s, bool thisPainting, const StatsStore& store) {
    std::vector<StatsLine> lines;
    const auto add = [&lines](const QString& label, const QString& value) {
        lines.push_back({label, value});
    };

    // On the lifetime page time on screen has been counted only since the ratio base was taken.
    const uint64_t painted = thisPainting ? s.msPainting
                             : s.msPainting > store.ratioBaseMsPainting
                                 ? s.msPainting - store.ratioBaseMsPainting
                                 : 0;
    // The second test keeps the share at or below 100% and, with painted nonzero, also keeps the
    // divisor from being zero. On the lifetime page, 5 h painted with a base of 2 h leaves 3 h;
    // against 4 h on screen that reads 75%.
    if (painted != 0 && s.msOnScreen >= painted)
        add(QStringLiteral("Paint-to-stare ratio:"),
            QStringLiteral("%1% of your time on screen was actually painting")
                .arg(fixed(double(painted) / double(s.msOnScreen) * 100.0, 0)));
    if (s.lassoShapes != 0)
        add(QStringLiteral("Lasso Paint:"),
            QStringLiteral("%1 shapes laid, %2% of them carved back out")
                .arg(statsNumberText(s.lassoShapes),
                     fixed(double(s.lassoCarves) * 100.0 / double(s.lassoShapes), 0)));
    // Milliseconds to hours. Under half an hour the line is left out, since a few switches would
    // inflate the rate: 3 in six minutes would read as 30 an hour.
    const double hours = double(s.msOnScreen) / 3600000.0;
    if (s.focusAways != 0 && hours >= 0.5)
        add(QStringLiteral("Distraction:"),
            QStringLiteral("you tabbed away %1 times, about %2 an hour")
                .arg(statsNumberText(s.focusAways), fixed(double(s.focusAways) / hours, 1)));
    if (s.undos != 0)
        add(QStringLiteral("Confidence:"),
            QStringLiteral("%1 strokes per undo").arg(fixed(double(s.strokes) / double(s.undos), 1)));
    if (s.strokes != 0)
        add(QStringLiteral("Eraser use:"),
            QStringLiteral("%1% of strokes")
                .arg(fixed(double(s.eraserStrokes) * 100.0 / double(s.strokes), 0)));

    // Average luminosity weighted by each colour's logged weight, so a colour used at length
    // counts for more than a brief one. The key holds four bits a channel, expanded as v x 16 + 8.
    // Pure red 0xF00 becomes (248, 8, 8), about 0.23, which is low-key. Through this expansion
    // black comes out near 3% and white near 97%, never 0 or 100.
    double weightSum = 0.0;
    double luminositySum = 0.0;
    for (const auto& [key, weight] : s.colourWeight) {
        const double r = double((key >> 8) & 0xFu) * 16.0 + 8.0;
        const double g = double((key >> 4) & 0xFu) * 16.0 + 8.0;
        const double b = double(key & 0xFu) * 16.0 + 8.0;
        weightSum += double(weight);
        luminositySum += double(weight) * (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255.0;
    }
    // Covers both an empty colour map and one whose weights are all zero.
    if (weightSum > 0.0) {
        const double luminosity = luminositySum / weightSum;
        add(QStringLiteral("You're"), QStringLiteral("%1 (average luminosity %2%)")
                                          .arg(luminosityVerdict(luminosity), fixed(luminosity * 100.0, 0)));
    }

    if (thisPainting) {
        if (!s.dayLog.empty())
            add(QStringLiteral("Painted over"),
                QStringLiteral("%1 %2").arg(s.dayLog.size()).arg(dayWord(qsizetype(s.dayLog.size()))));
    } else {
        // The current and longest streaks are tested separately, so a broken streak drops the
        // first line while the longest one still shows.
        const DayStreaks streaks = dayLogStreaks(s.dayLog);
        if (streaks.current > 0)
            add(QStringLiteral("Current streak:"),
                QStringLiteral("%1 %2 in a row").arg(streaks.current).arg(dayWord(streaks.current)));
        if (streaks.longest > 0)
            add(QStringLiteral("Longest streak ever:"), QStringLiteral("%1 days").arg(streaks.longest));
        // The C locale keeps the month name in English like the sentence around it, whatever the
        // system language.
        if (s.firstStrokeDate.isValid())
            add(QStringLiteral("Painting with Vesk Paint since"),
                QLocale::c().toString(s.firstStrokeDate, QStringLiteral("MMMM yyyy")));
        if (store.paintingCount != 0)
            add(QStringLiteral("Paintings:"),
                QStringLiteral("%1, averaging %2 of pen-down time each")
                    .arg(statsNumberText(store.paintingCount),
                         statsDurationText(s.msPainting / std::max<uint64_t>(store.paintingCount, 1))));
    }
    if (!s.dayLog.empty()) {
        // The strict comparison keeps the first entry in log order when two days tie. The log is
        // known not to be empty here, so begin() can be dereferenced.
        auto busiest = s.dayLog.begin();
        for (auto it = s.dayLog.begin(); it != s.dayLog.end(); ++it)
            if (it->second > busiest->second)
                busiest = it;
        add(QStringLiteral("Busiest day:"),
            QStringLiteral("%1 (%2)").arg(QLocale::c().toString(busiest->first, QStringLiteral("d MMM yyyy")),
                                          statsDurationText(busiest->second)));
    }
    // Added without a condition, unlike its neighbours; the helper supplies both the label and the
    // value.
    const StatsLine hoursLine = paintingHoursText(s.hourHistogram);
    add(hoursLine.label, hoursLine.value);
    if (s.pressureSamples != 0)
        add(QStringLiteral("Pen pressure:"), pressureVerdict(averagePressure(s)));
    return lines;
}

} // namespace

void addStatsSummary(QWidget* page, QVBoxLayout* layout, const PaintStats& stats, bool thisPainting) {
    addStatsSummary(page, layout, stats, thisPainting, StatsStore::instance());
}

void addStatsSummary(QWidget* page, QVBoxLayout* layout, const PaintStats& stats, bool thisPainting,
                     const StatsStore& store) {
    QStringList html;
    for (const StatsLine& line : summaryLines(stats, thisPainting, store)) {
        // The value gets its own white span, while the label takes the tan colour of the style
        // sheet below. Both go in as HTML, so markup characters in them would be interpreted.
        const QString value = QStringLiteral("<span style=\"color:#ffffff;\">%1</span>").arg(line.value);
        // A line without a label is the value alone, with no leading space.
        html << (line.label.isEmpty() ? value : line.label + QLatin1Char(' ') + value);
    }
    auto* label = new QLabel(html.join(QStringLiteral("<br>")), page);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(
        QStringLiteral("color: #e8d9b8; background: transparent;font-size: 13px; padding: 4px 8px 8px 8px;"));
    layout->addWidget(label);
}

} // namespace vesk
