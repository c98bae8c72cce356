// The statistics page's charts drawn into images (swatches, curve, bars, placeholders) with
// their tooltips, and the summary paragraph read back line by line from its label.
#include "document/document_stats.h"
#include "ui/stats/stats_summary.h"
#include "ui/stats/stats_widgets.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace vesk;

using SummarySetup = std::function<void(PaintStats&, StatsStore&)>;
// Registering the function type as a metatype lets a whole setup closure travel through a
// QVariant: summaryLines_data() stores one per row in its "setup" column, and summaryLines() takes
// it out with QFETCH and runs it on fresh stats and a fresh store.
Q_DECLARE_METATYPE(SummarySetup)

namespace {

// The widget paints into a pixmap without having to be shown. resize() is bounded by the widget's
// minimum size, so a height below 68 for the strip or 96 for the histogram would not be honoured.
// Fixed pixel positions in the tests assume a device pixel ratio of 1, since grab() scales its
// pixmap by that ratio. RGB32 makes pixels opaque, so they compare equal to palette colours taken
// with rgb().
QImage render(QWidget& widget, QSize size) {
    widget.resize(size);
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Runs of equal colour along row y: (first x, length, colour).
struct Run {
    int x;
    int length;
    QRgb colour;
};
// Scans left to right and extends the last run while the colour stays the same. Neighbouring areas
// of equal colour therefore merge into one run, and callers that count runs need adjacent areas to
// differ. The lengths add up to the image width.
QList<Run> runsAlong(const QImage& image, int y) {
    QList<Run> runs;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, y);
        if (runs.isEmpty() || runs.last().colour != c)
            runs.append({x, 1, c});
        else
            ++runs.last().length;
    }
    return runs;
}

// The tooltip the widget shows for a tooltip event at x (empty: none shown). A tooltip
// being hidden stays up a moment, so each query starts from none.
QString toolTipFor(QWidget& widget, int x) {
    QToolTip::hideText();
    // The texts in angle brackets stand for failures. They are not empty, so a stuck tooltip or an
    // unhandled event also fails those tests that expect no tooltip at all.
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
        return QStringLiteral("<tooltip stuck>");
    // The event is built by hand, with a local position for the widget's own lookup and a global
    // one for placing the tip. x may lie outside the widget, which is how the edge cases are
    // reached.
    QHelpEvent help(QEvent::ToolTip, QPoint(x, widget.height() / 2),
                    widget.mapToGlobal(QPoint(x, widget.height() / 2)));
    if (!QCoreApplication::sendEvent(&widget, &help))
        return QStringLiteral("<not handled>");
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Builds the summary on a throwaway page and turns the label's HTML into plain "label | value"
// lines. With labelOut, the label is handed over and the caller must delete it; on the "<no
// label>" path labelOut is left untouched.
QStringList summaryTextLines(const PaintStats& stats, bool thisPainting, const StatsStore& store,
                             QLabel** labelOut = nullptr) {
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    addStatsSummary(&page, layout, stats, thisPainting, store);
    auto* label = page.findChild<QLabel*>();
    // The summary label has to be the first item in the layout, not just somewhere on the page.
    if (!label || layout->indexOf(label) != 0)
        return {QStringLiteral("<no label>")};
    if (labelOut) {
        // The page deletes its children when it goes out of scope here. Taking the label out of
        // the page first keeps it alive for the caller.
        label->setParent(nullptr);
        *labelOut = label;
    }
    // "label <span ...>value</span>" back to "label | value".
    static const QRegularExpression line(
        QStringLiteral("^(.*?) ?<span style=\"color:#ffffff;\">(.*)</span>$"));
    QStringList out;
    for (const QString& part : label->text().split(QStringLiteral("<br>"))) {
        // The lazy first group leaves the space before the span to the optional blank, so "Eraser
        // use: <span ...>0% of strokes</span>" becomes "Eraser use: | 0% of strokes". A part of
        // any other shape keeps its raw text behind a "?", so it shows up in the comparison
        // instead of vanishing.
        const QRegularExpressionMatch m = line.match(part);
        out << (m.hasMatch() ? m.captured(1) + QStringLiteral(" | ") + m.captured(2)
                             : QStringLiteral("?") + part);
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the slot of the same name, which then runs once per
// row.
class TestStatsWidgets : public QObject {
    Q_OBJECT
private slots:
    void stripDrawsTheFirst24Swatches();
    void stripOfOneSwatchFillsTheWidth();
    void curveAtRestSitsSixPixelsAboveTheBottom();
    void swatchColourAndToolTip_data();
    void swatchColourAndToolTip();
    void emptyChartsShowTheirPlaceholder();
    void histogramBarWidths_data();
    void histogramBarWidths();
    void histogramTallestBarAndToolTips();
    void chartsCarryTheirNamesAndPalette();

    void summaryLines_data();
    void summaryLines();
    void summaryDatesInEnglishWhateverTheLocale();
    void summaryLabelIsCentredSelectableRichText();
};

void TestStatsWidgets::stripDrawsTheFirst24Swatches() {
    std::vector<ColourSwatchStrip::Swatch> swatches;
    for (uint32_t i = 0; i < 30; ++i)
        swatches.push_back({(i % 16) << 8 | (i / 16) << 4 | 0x3u, 0, 10});
    // Thirty swatches go in, and the strip has already cut them to 24 when it is constructed. The
    // keys of neighbours differ, also where i passes from 15 (0xF03) to 16 (0x013), so no two
    // swatches merge into one run.
    ColourSwatchStrip strip(swatches);
    QCOMPARE(int(strip.swatches().size()), 24);
    const QImage image = render(strip, QSize(240, 68));
    // Row 10 lies clear of the usage curve: with no uses it rests 6 px above the bottom, near row
    // 62 of 68. At 240 px wide, each of the 24 swatches gets exactly 10 px.
    const QList<Run> runs = runsAlong(image, 10);
    QCOMPARE(runs.size(), 24);
    for (int i = 0; i < 24; ++i) {
        QCOMPARE(runs[i].x, i * 10);
        QCOMPARE(runs[i].length, 10);
        QCOMPARE(QColor(runs[i].colour), ColourSwatchStrip::keyColour(swatches[size_t(i)].key));
    }
}

void TestStatsWidgets::stripOfOneSwatchFillsTheWidth() {
    ColourSwatchStrip strip({{0x0F0, 5, 100}});
    // 157 px is an odd width, and a single run across it shows that no column is left unpainted at
    // the right edge.
    const QImage image = render(strip, QSize(157, 68));
    for (const int y : {0, 20, 67}) {
        const QList<Run> runs = runsAlong(image, y);
        QCOMPARE(runs.size(), 1);
        // Each 4-bit level n of a key becomes the channel value 16 x n + 8, the middle of its
        // range: 0 gives 8 and 15 gives 248.
        QCOMPARE(QColor(runs[0].colour), QColor(8, 248, 8));
    }
}

void TestStatsWidgets::curveAtRestSitsSixPixelsAboveTheBottom() {
    // Blue swatches: the orange curve shows as red, its black shadow as darker blue.
    ColourSwatchStrip strip({{0x00F, 0, 10}, {0x00F, 0, 10}, {0x00F, 0, 10}});
    const int h = 80;
    const QImage image = render(strip, QSize(120, h));
    const QColor fill(8, 8, 248);
    // The samples are the centres of the three 40 px swatches. The fill has a red value of only 8,
    // so red above 60 can come only from the curve.
    for (const int x : {20, 60, 100}) {
        // The curve's pen straddles the line 6 px above the bottom: rows h - 7 and h - 6.
        QVERIFY2(QColor(image.pixel(x, h - 7)).red() > 60, qPrintable(QString::number(x)));
        QVERIFY(QColor(image.pixel(x, h - 6)).red() > 60);
        // Nothing of it higher up or below its shadow.
        for (const int y : {0, h / 2, h - 10, h - 1})
            QCOMPARE(QColor(image.pixel(x, y)), fill);
    }
    // The most used swatch lifts its point to 6 px below the top.
    ColourSwatchStrip peaked({{0x00F, 0, 10}, {0x00F, 4, 10}, {0x00F, 0, 10}});
    // Here the middle point is at x = 60, between columns 59 and 60, so either one may show the
    // curve first. The scan stops at the first reddish row from the top; if the upper half has
    // none, top stays -1 and the range check fails.
    const QImage lifted = render(peaked, QSize(120, h));
    int top = -1;
    for (int y = 0; y < h / 2 && top < 0; ++y)
        if (QColor(lifted.pixel(59, y)).red() > 30 || QColor(lifted.pixel(60, y)).red() > 30)
            top = y;
    QVERIFY2(top >= 4 && top <= 6, qPrintable(QString::number(top)));
}

void TestStatsWidgets::swatchColourAndToolTip_data() {
    QTest::addColumn<quint32>("key");
    QTest::addColumn<quint64>("uses");
    QTest::addColumn<quint64>("weight");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("tip");
    // Weights are milliseconds, and parts of a second are dropped: 65000 reads "1m 05s" and 999
    // reads "0s".
    QTest::newRow("red level 15") << quint32(0xF00) << quint64(3) << quint64(65000) << QColor(248, 8, 8)
                                  << "#F80808  -  3 uses, 1m 05s";
    QTest::newRow("one use") << quint32(0x0A5) << quint64(1) << quint64(999) << QColor(8, 168, 88)
                             << "#08A858  -  1 use, 0s";
    // Bits above the 12-bit key are not a level.
    QTest::newRow("high bits ignored")
        << quint32(0xF1234) << quint64(0) << quint64(0) << QColor(40, 56, 72) << "#283848  -  0 uses, 0s";
}

void TestStatsWidgets::swatchColourAndToolTip() {
    QFETCH(quint32, key);
    QFETCH(quint64, uses);
    QFETCH(quint64, weight);
    QFETCH(QColor, colour);
    QFETCH(QString, tip);
    // The swatch under test sits in the middle of three.
    ColourSwatchStrip strip({{0x000, 9, 9}, {key, uses, weight}, {0xFFF, 9, 9}});
    const QImage image = render(strip, QSize(90, 68));
    // Each swatch is 30 px wide, so x = 45 is the centre of the middle one. Row 3 is above the
    // highest point the curve reaches.
    QCOMPARE(QColor(image.pixel(45, 3)), colour);
    strip.show();
    QCOMPARE(toolTipFor(strip, 30), tip); // 30 x 3 / 90 = 1
    // Both ends of the middle swatch are tried: 59 x 3 / 90 is still 1, while 60 gives 2, the
    // white swatch. At 90 the result would be 3, past the last index, so no tip may appear.
    QCOMPARE(toolTipFor(strip, 59), tip);
    QVERIFY(toolTipFor(strip, 60).startsWith(QStringLiteral("#F8F8F8")));
    QVERIFY(toolTipFor(strip, 90).isEmpty()); // off the right edge
}

void TestStatsWidgets::emptyChartsShowTheirPlaceholder() {
    ColourSwatchStrip strip({});
    HourHistogramWidget histogram({});
    for (QWidget* w : {static_cast<QWidget*>(&strip), static_cast<QWidget*>(&histogram)}) {
        w->setAttribute(Qt::WA_TranslucentBackground, false);
        // Both charts are empty in their own way: the strip has no swatches, the histogram has 24
        // hours of zero.
        const QImage image = render(*w, QSize(300, 96));
        // Only the muted placeholder text draws: some pixels near #a9a294, none of a bar.
        int text = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c(image.pixel(x, y));
                // The tolerance of 12 per channel accepts text pixels slightly changed by
                // antialiasing, and the minimum of 20 such pixels rules out a chance match.
                if (qAbs(c.red() - 0xa9) < 12 && qAbs(c.green() - 0xa2) < 12 && qAbs(c.blue() - 0x94) < 12)
                    ++text;
            }
        QVERIFY2(text > 20, w->metaObject()->className());
    }
    strip.show();
    // An empty result also means the strip handled the event; an ignored one would return "<not
    // handled>".
    QVERIFY(toolTipFor(strip, 10).isEmpty());
}

void TestStatsWidgets::histogramBarWidths_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("bar");
    // The slot is the width divided by 24 hours. The bar is the slot less a 1 px gap on each side,
    // but never thinner than 1 px: a slot of 10 gives 8, while slots of 2 and 1 both give 1.
    QTest::newRow("240 px") << 240 << 10 << 8;
    QTest::newRow("48 px") << 48 << 2 << 1;
    QTest::newRow("24 px") << 24 << 1 << 1;
}

void TestStatsWidgets::histogramBarWidths() {
    QFETCH(int, width);
    QFETCH(int, slot);
    QFETCH(int, bar);
    std::array<uint64_t, 24> hours{};
    // Bar heights are relative to the largest hour, so 24 equal values give 24 bars of full height
    // whatever the value is.
    hours.fill(5000);
    HourHistogramWidget histogram(hours);
    const int h = 96;
    const QImage image = render(histogram, QSize(width, h));
    const QRgb highlight = histogram.palette().color(QPalette::Highlight).rgb();
    // The bottom row of the bars holds nothing but bars.
    QList<Run> bars;
    // Row h - 15 is the last one above the 14 px label band, so label pixels cannot break up the
    // runs. Filtering by the highlight colour drops the gaps between bars.
    for (const Run& run : runsAlong(image, h - 15))
        if (run.colour == highlight)
            bars.append(run);
    if (bar < slot) {
        QCOMPARE(bars.size(), 24);
        for (int i = 0; i < 24; ++i) {
            QCOMPARE(bars[i].x, i * slot + 1);
            QCOMPARE(bars[i].length, bar);
        }
    } else {
        // One-pixel slots: the bars touch.
        QCOMPARE(bars.size(), 1);
        // The bar of slot i starts at i x slot + 1, so even with one-pixel slots column 0 stays
        // free.
        QCOMPARE(bars[0].x, 1);
    }
    // All equal: every bar reaches row 4, none above it.
    QCOMPARE(image.pixel(1, 4), highlight);
    QVERIFY(image.pixel(1, 3) != highlight);
}

void TestStatsWidgets::histogramTallestBarAndToolTips() {
    std::array<uint64_t, 24> hours{};
    // With time in the last hour only, the bar must cover columns 23 x 10 + 1 = 231 to 238 and
    // nothing else may be drawn in the highlight colour along its bottom row.
    hours[23] = 7200000;
    HourHistogramWidget histogram(hours);
    const int w = 240;
    const int h = 100;
    const QImage image = render(histogram, QSize(w, h));
    const QRgb highlight = histogram.palette().color(QPalette::Highlight).rgb();
    int barColumns = 0;
    for (int x = 0; x < w; ++x) {
        if (image.pixel(x, h - 15) != highlight)
            continue;
        ++barColumns;
        QVERIFY(x >= 231 && x <= 238);
        for (int y = 4; y <= h - 15; ++y)
            QCOMPARE(image.pixel(x, y), highlight);
        QVERIFY(image.pixel(x, 3) != highlight);
    }
    QCOMPARE(barColumns, 8);
    // The labels under the bars: text-coloured pixels in the label band at 0, 6, 12 and 18.
    const QRgb background = image.pixel(w - 2, h - 7);
    for (const int k : {0, 6, 12, 18}) {
        bool ink = false;
        for (int y = h - 14; y < h && !ink; ++y)
            for (int x = k * 10; x < k * 10 + 12 && !ink; ++x)
                ink = image.pixel(x, y) != background;
        QVERIFY2(ink, qPrintable(QString::number(k)));
    }

    histogram.show();
    QCOMPARE(toolTipFor(histogram, 0), QStringLiteral("00:00 - 00:59  -  nothing painted"));
    QCOMPARE(toolTipFor(histogram, 239), QStringLiteral("23:00 - 23:59  -  2h 00m"));
    // The hour is x x 24 / width, rounded down: 95 x 24 / 240 = 9.5 gives 9.
    QCOMPARE(toolTipFor(histogram, 95), QStringLiteral("09:00 - 09:59  -  nothing painted"));
    // Integer division rounds towards zero, so -1 x 24 / 240 would come out as hour 0. The left
    // edge therefore has to be checked apart from the computed index.
    QVERIFY(toolTipFor(histogram, -1).isEmpty());
}

void TestStatsWidgets::chartsCarryTheirNamesAndPalette() {
    ColourSwatchStrip strip({{0x123, 1, 1}});
    HourHistogramWidget histogram({});
    QCOMPARE(strip.objectName(), QStringLiteral("ColourSwatchStrip"));
    QCOMPARE(histogram.objectName(), QStringLiteral("HourHistogramWidget"));
    QCOMPARE(strip.minimumHeight(), 68);
    QCOMPARE(histogram.minimumHeight(), 96);
    for (QWidget* w : {static_cast<QWidget*>(&strip), static_cast<QWidget*>(&histogram)}) {
        QVERIFY(w->hasMouseTracking());
        QCOMPARE(w->palette().color(QPalette::Active, QPalette::Text), QColor(0xf2, 0xea, 0xd9));
        // Active and inactive share one text colour, so the charts look the same when their window
        // loses focus. Disabled text has the muted colour that the placeholder test looks for.
        QCOMPARE(w->palette().color(QPalette::Inactive, QPalette::Text), QColor(0xf2, 0xea, 0xd9));
        QCOMPARE(w->palette().color(QPalette::Disabled, QPalette::Text), QColor(0xa9, 0xa2, 0x94));
    }
}

void TestStatsWidgets::summaryLines_data() {
    QTest::addColumn<bool>("thisPainting");
    QTest::addColumn<SummarySetup>("setup");
    QTest::addColumn<QStringList>("lines");
    // This line closes the expected list of any row that leaves the hour histogram at zero, unless
    // a pen pressure line follows it.
    const QString hoursNone = QStringLiteral("When you paint: | not enough data yet");
    // Must be the same day as the clock set in summaryLines(), because the streaks are counted
    // back from it. The setups capture it by value, as they run after this function has returned.
    const QDate today(2026, 3, 10);
    const auto nothing = [](PaintStats&, StatsStore&) {};

    QTest::newRow("empty painting") << true << SummarySetup(nothing) << QStringList{hoursNone};
    QTest::newRow("empty lifetime") << false << SummarySetup(nothing) << QStringList{hoursNone};
    // 1800000 ms is half an hour, the least screen time that gives a rate: 3 / 0.5 = 6.0 an hour.
    // The next row is 1 ms below the limit and loses the line.
    QTest::newRow("distraction from half an hour on screen")
        << true << SummarySetup([](PaintStats& s, StatsStore&) {
               s.msOnScreen = 1800000;
               s.focusAways = 3;
           })
        << QStringList{QStringLiteral("Distraction: | you tabbed away 3 times, about 6.0 an hour"),
                       hoursNone};
    QTest::newRow("no distraction a millisecond short")
        << true << SummarySetup([](PaintStats& s, StatsStore&) {
               s.msOnScreen = 1799999;
               s.focusAways = 3;
           })
        << QStringList{hoursNone};
    QTest::newRow("ratio of this painting")
        << true << SummarySetup([](PaintStats& s, StatsStore& store) {
               s.msPainting = 1000;
               s.msOnScreen = 4000;
               store.ratioBaseMsPainting = 1000; // ignored on a painting's page
           })
        << QStringList{
               QStringLiteral("Paint-to-stare ratio: | 25% of your time on screen was actually painting"),
               hoursNone};
    QTest::newRow("no ratio: screen time below painting time")
        << true << SummarySetup([](PaintStats& s, StatsStore&) {
               s.msPainting = 5000;
               s.msOnScreen = 4000;
           })
        << QStringList{hoursNone};
    // Lifetime painting time counts only beyond the base: (1500 - 1000) / 5000 = 10%. In the next
    // row nothing is left after subtracting the base, so the line is dropped instead of showing
    // 0%.
    QTest::newRow("lifetime ratio over the base")
        << false << SummarySetup([](PaintStats& s, StatsStore& store) {
               s.msPainting = 1500;
               s.msOnScreen = 5000;
               store.ratioBaseMsPainting = 1000;
           })
        << QStringList{
               QStringLiteral("Paint-to-stare ratio: | 10% of your time on screen was actually painting"),
               hoursNone};
    QTest::newRow("no lifetime ratio at the base")
        << false << SummarySetup([](PaintStats& s, StatsStore& store) {
               s.msPainting = 1000;
               s.msOnScreen = 5000;
               store.ratioBaseMsPainting = 1000;
           })
        << QStringList{hoursNone};
    // Worked values: 617 / 1234 = 50%, 200 / 3 = 66.7 and 50 / 200 = 25%. Luminosity is 248 / 255
    // = 97%, as the black entry has weight 0; a plain average of both colours would give about
    // 50%. Pressure averages 2.0 / 4 = 0.5.
    QTest::newRow("counts and shares")
        << true << SummarySetup([](PaintStats& s, StatsStore&) {
               s.lassoShapes = 1234;
               s.lassoCarves = 617;
               s.strokes = 200;
               s.undos = 3;
               s.eraserStrokes = 50;
               s.colourWeight = {{0xFFF, 10}, {0x000, 0}};
               s.hourHistogram[23] = 1;
               s.pressureSamples = 4;
               s.pressureSum = 2.0;
           })
        << QStringList{QStringLiteral("Lasso Paint: | 1,234 shapes laid, 50% of them carved back out"),
                       QStringLiteral("Confidence: | 66.7 strokes per undo"),
                       QStringLiteral("Eraser use: | 25% of strokes"),
                       QStringLiteral("You're | a good vibes high-key painter (average luminosity 97%)"),
                       QStringLiteral("You're a | night owl"),
                       QStringLiteral("Pen pressure: | average..almost too average pressure.")};
    QTest::newRow("weighted luminosity")
        << true << SummarySetup([](PaintStats& s, StatsStore&) {
               // Three parts of level 0 (8/255), one of level 7 (120/255): (3 x 0.031 + 0.471) / 4.
               s.colourWeight = {{0x000, 3}, {0x777, 1}};
               s.pressureSamples = 1;
               s.pressureSum = 0.9;
           })
        << QStringList{QStringLiteral("You're | an edgy low-key painter (average luminosity 14%)"), hoursNone,
                       QStringLiteral("Pen pressure: | the tablet suffers under your almighty pressure")};
    // Days are counted from the entries, not from the first date to the last: three entries spread
    // over six calendar days read "3 days". 5 March and 8 March tie at two hours, and the earlier
    // one is named.
    QTest::newRow("painting: days painted and the busiest, the earlier of equals")
        << true << SummarySetup([today](PaintStats& s, StatsStore&) {
               s.dayLog = {{today.addDays(-5), 7200000}, {today.addDays(-2), 7200000}, {today, 60000}};
           })
        << QStringList{QStringLiteral("Painted over | 3 days"),
                       QStringLiteral("Busiest day: | 5 Mar 2026 (2h 00m)"), hoursNone};
    QTest::newRow("painting: one day")
        << true << SummarySetup([today](PaintStats& s, StatsStore&) {
               s.dayLog = {{today, 1000}};
           })
        << QStringList{QStringLiteral("Painted over | 1 day"),
                       QStringLiteral("Busiest day: | 10 Mar 2026 (1s)"), hoursNone};
    QTest::newRow("lifetime: one-day streaks")
        << false << SummarySetup([today](PaintStats& s, StatsStore&) {
               s.dayLog = {{today, 1000}};
           })
        << QStringList{QStringLiteral("Current streak: | 1 day in a row"),
                       QStringLiteral("Longest streak ever: | 1 days"),
                       QStringLiteral("Busiest day: | 10 Mar 2026 (1s)"), hoursNone};
    // 1 to 3 March form the longest streak of 3, and 9 and 10 March the current one of 2. 260003
    // ms over 4 paintings is 65000 ms each, or 1m 05s. The busiest day has only 5 ms, hence "0s".
    // Screen time stays 0, so no ratio line appears despite the painting time.
    QTest::newRow("lifetime: streaks, start and paintings")
        << false << SummarySetup([today](PaintStats& s, StatsStore& store) {
               s.dayLog = {{today.addDays(-9), 1},
                           {today.addDays(-8), 1},
                           {today.addDays(-7), 1},
                           {today.addDays(-1), 5},
                           {today, 2}};
               s.firstStrokeDate = QDate(2025, 11, 3);
               s.msPainting = 4 * 65000 + 3;
               store.paintingCount = 4;
           })
        << QStringList{QStringLiteral("Current streak: | 2 days in a row"),
                       QStringLiteral("Longest streak ever: | 3 days"),
                       QStringLiteral("Painting with Vesk Paint since | November 2025"),
                       QStringLiteral("Paintings: | 4, averaging 1m 05s of pen-down time each"),
                       QStringLiteral("Busiest day: | 9 Mar 2026 (0s)"),
                       hoursNone};
    // The last painted day is 8 March and the clock says 10 March. A whole day without painting
    // lies between them, so the current streak line disappears while the longest streak remains.
    QTest::newRow("lifetime: the streak ended two days ago")
        << false << SummarySetup([today](PaintStats& s, StatsStore&) {
               s.dayLog = {{today.addDays(-2), 1000}};
           })
        << QStringList{QStringLiteral("Longest streak ever: | 1 days"),
                       QStringLiteral("Busiest day: | 8 Mar 2026 (1s)"), hoursNone};
}

void TestStatsWidgets::summaryLines() {
    QFETCH(bool, thisPainting);
    QFETCH(SummarySetup, setup);
    QFETCH(QStringList, lines);
    // A default-constructed QLocale is a copy of the current default, kept here for restoring. The
    // US locale is set because the expected lines group thousands with a comma, as in "1,234".
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setStatsClock([] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); });
    PaintStats stats;
    // The braces matter: with round brackets this line would declare a function instead of a
    // variable.
    StatsStore store{QString()};
    setup(stats, store);
    const QStringList got = summaryTextLines(stats, thisPainting, store);
    // Clock and locale are put back before the comparison, because a failing QCOMPARE returns at
    // once and would leave both changed for the tests that follow.
    setStatsClock({});
    QLocale::setDefault(before);
    QCOMPARE(got, lines);
}

void TestStatsWidgets::summaryDatesInEnglishWhateverTheLocale() {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    PaintStats stats;
    stats.firstStrokeDate = QDate(2024, 3, 1);
    stats.dayLog = {{QDate(2024, 3, 1), 1000}};
    StatsStore store{QString()};
    store.paintingCount = 1234;
    // The clock is not fixed in this test, so it looks for single lines that do not depend on the
    // current day instead of comparing the whole list.
    const QStringList got = summaryTextLines(stats, false, store);
    QLocale::setDefault(before);
    QVERIFY2(got.contains(QStringLiteral("Painting with Vesk Paint since | March 2024")),
             qPrintable(got.join('\n')));
    QVERIFY(got.contains(QStringLiteral("Busiest day: | 1 Mar 2024 (1s)")));
    // Counts in sentences follow the default locale's grouping.
    QVERIFY(got.contains(QStringLiteral("Paintings: | 1.234, averaging 0s of pen-down time each")));
}

void TestStatsWidgets::summaryLabelIsCentredSelectableRichText() {
    PaintStats stats;
    // Two strokes without an undo give no confidence line, but the eraser line appears even at 0%.
    // With the hours line that makes exactly two.
    stats.strokes = 2;
    StatsStore store{QString()};
    QLabel* label = nullptr;
    const QStringList lines = summaryTextLines(stats, true, store, &label);
    QVERIFY(label);
    // The label has no parent any more, so this pointer owns it. It is set up before the checks
    // below, each of which may return early and would otherwise leak the label.
    std::unique_ptr<QLabel> owned(label);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(label->textFormat(), Qt::RichText);
    QVERIFY(label->wordWrap());
    QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The mask leaves out the vertical flags, so only the horizontal centring is tested.
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(
        label->styleSheet(),
        QStringLiteral("color: #e8d9b8; background: transparent;font-size: 13px; padding: 4px 8px 8px 8px;"));
    // This is the raw markup that summaryTextLines() takes apart. If the span style or the <br>
    // separator changes, its pattern has to change as well, or the lines come back with a "?" in
    // front.
    QCOMPARE(label->text(),
             QStringLiteral("Eraser use: <span style=\"color:#ffffff;\">0% of strokes</span><br>"
                            "When you paint: <span style=\"color:#ffffff;\">not enough data yet</span>"));
}

// Supplies main() with the application object that widgets need before they can be created. The
// .moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code only that way.
QTEST_MAIN(TestStatsWidgets)
#include "test_stats_widgets.moc"
