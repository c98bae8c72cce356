#pragma once

#include <QStringList>

#include <cstdint>

namespace vesk {

struct PaintStats;
class StatsStore;

// The library figures the lifetime report lists. A count below 0 means the library is not
// known to the caller, and its line is left out.
struct StatsReportLibrary {
    int32_t brushCount = -1;
    int32_t favouriteBrushCount = 0;
    int32_t sketchbookCount = -1;
    int32_t sketchbookPageCount = 0;
    int32_t fullestSketchbookPages = 0;
};

// The plain-text report that "Copy Stats" puts on the clipboard, one statistic a line, for
// pasting elsewhere: plain digits without grouping, durations as statsDurationText, the
// multi-line comparisons folded onto their line with statsOneLine. The pen travel and spin
// lines name a comparison drawn at random, as the pages do.
// About one painting: 34 lines, then the average pressure and the first stroke's date when
// there are any.
QStringList statsPaintingReport(const PaintStats& stats);
// Over the store's aggregate: the painting lines headed "all time", the store's own counters,
// the library figures that are known, then the pressure and the date.
QStringList statsLifetimeReport(const StatsStore& store, const StatsReportLibrary& library);

} // namespace vesk
