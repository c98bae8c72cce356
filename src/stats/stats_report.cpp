/*
 * Builds the plain-text statistics reports as lists of lines. commonLines supplies the fixed block
 * that both reports start with, differing only in its heading. The lifetime report then adds the
 * store's own counters and the library figures known to the caller. Both finish through
 * appendPressureAndDate, so those optional lines stay at the end.
 */
#include "stats/stats_report.h"

#include "document/document_stats.h"
#include "stats/stats_text.h"

namespace vesk {

namespace {

// Digits come out the same in any locale, unlike statsNumberText, which follows the user's. The
// parameter is unsigned, so a negative argument would print as a huge number.
QString n(uint64_t v) {
    return QString::number(v);
}

// Gives the number without a sign; the calling line adds it. The fraction may exceed 1: a peak
// zoom of 8.0 reads "800".
QString percent(double fraction) {
    return QString::number(fraction * 100.0, 'f', 0);
}

// Lines 1 to 34, present whatever the counts.
QStringList commonLines(const PaintStats& s, bool lifetime) {
    // Lines with several values pass them to one arg call, which fills the markers in a single
    // pass, so an inserted text is not searched for further markers. The travel, stack and spin
    // texts can contain line breaks and go through statsOneLine to keep one list entry to one
    // line.
    return {
        lifetime ? QStringLiteral("Vesk Paint - all time") : QStringLiteral("Vesk Paint - this painting"),
        QStringLiteral("Time painting: %1").arg(statsDurationText(s.msPainting)),
        QStringLiteral("Time on screen: %1").arg(statsDurationText(s.msOnScreen)),
        QStringLiteral("Strokes: %1 (%2 eraser)").arg(n(s.strokes), n(s.eraserStrokes)),
        QStringLiteral("Dabs: %1").arg(n(s.dabs)),
        QStringLiteral("Pen travel: %1").arg(statsOneLine(statsDistanceText(s.distancePx))),
        QStringLiteral("Layers piled up: %1").arg(statsOneLine(statsStackHeightText(s.layersCreated))),
        QStringLiteral("Undos / redos: %1 / %2").arg(n(s.undos), n(s.redos)),
        QStringLiteral("Biggest regret: %1 undos in a row").arg(n(s.longestUndoChain)),
        QStringLiteral("Canvas flips: %1").arg(n(s.viewFlips)),
        QStringLiteral("Colours picked: %1").arg(n(s.colourPicks)),
        QStringLiteral("Saves: %1").arg(n(s.saves)),
        QStringLiteral("Longest unsaved run: %1 strokes / %2")
            .arg(n(s.longestUnsavedStrokes), statsDurationText(s.longestUnsavedMs)),
        QStringLiteral("Layers created/deleted: %1 / %2").arg(n(s.layersCreated), n(s.layersDeleted)),
        QStringLiteral("Most layers at once: %1").arg(n(s.maxLayers)),
        QStringLiteral("Peak zoom: %1%").arg(percent(s.peakZoom)),
        QStringLiteral("Pixel-peeping: %1").arg(statsDurationText(s.pixelPeepMs)),
        QStringLiteral("Layers merged: %1").arg(n(s.layersMerged)),
        QStringLiteral("Lasso Paint shapes: %1 (%2 carved)").arg(n(s.lassoShapes), n(s.lassoCarves)),
        QStringLiteral("Gradients drawn: %1").arg(n(s.gradients)),
        QStringLiteral("Smudged strokes: %1").arg(n(s.smudgeStrokes)),
        QStringLiteral("Brush switches: %1").arg(n(s.brushSwitches)),
        QStringLiteral("Selections made: %1").arg(n(s.selectionsMade)),
        QStringLiteral("Quick masks / layer masks: %1 / %2").arg(n(s.quickMasksMade), n(s.layerMasksMade)),
        QStringLiteral("Images exported: %1").arg(n(s.imageExports)),
        QStringLiteral("Tabbed away: %1 times").arg(n(s.focusAways)),
        QStringLiteral("Transforms / liquify / crops: %1 / %2 / %3")
            .arg(n(s.transforms), n(s.liquifySessions), n(s.crops)),
        QStringLiteral("Clone-stamp strokes: %1").arg(n(s.cloneStrokes)),
        QStringLiteral("Text / adjustment layers: %1 / %2").arg(n(s.textLayers), n(s.adjustmentLayers)),
        QStringLiteral("Fill layers (colour / gradient): %1 / %2")
            .arg(n(s.colourFillLayers), n(s.gradientFillLayers)),
        QStringLiteral("Filter edits: %1").arg(n(s.filterEdits)),
        QStringLiteral("Pastes: %1").arg(n(s.pastes)),
        QStringLiteral("Canvas / image resizes: %1").arg(n(s.documentResizes)),
        QStringLiteral("Canvas spun: %1").arg(statsOneLine(statsSpinText(s.canvasSpinDegrees))),
    };
}

// The closing lines of either report, each only when it has something to say.
void appendPressureAndDate(QStringList& lines, const PaintStats& s) {
    // Without samples averagePressure returns 0, which would read as a measured 0 %, so the line
    // is dropped instead.
    if (s.pressureSamples != 0)
        lines << QStringLiteral("Avg pressure: %1%").arg(percent(averagePressure(s)));
    // The ISO form is year-month-day in any locale. An invalid date means there is no first stroke
    // to name.
    if (s.firstStrokeDate.isValid())
        lines << QStringLiteral("Since: %1").arg(s.firstStrokeDate.toString(Qt::ISODate));
}

} // namespace

QStringList statsPaintingReport(const PaintStats& stats) {
    // Two calls with equal stats can still differ, because the travel and spin lines draw a random
    // row; a test should not compare those lines literally.
    QStringList lines = commonLines(stats, false);
    appendPressureAndDate(lines, stats);
    return lines;
}

QStringList statsLifetimeReport(const StatsStore& store, const StatsReportLibrary& library) {
    QStringList lines = commonLines(store.aggregate, true);
    // These counters belong to the store and not to its aggregate, so the painting report has no
    // counterpart. They are listed even at 0.
    lines << QStringLiteral("Timelapses recorded: %1 (%2)")
                 .arg(n(store.demosRecorded), statsDurationText(store.demoRecordedMs))
          << QStringLiteral("Timelapses exported: %1").arg(n(store.demosExported))
          << QStringLiteral("Shortcuts rebound: %1").arg(n(store.keysRebound))
          << QStringLiteral("Brushes imported: %1").arg(n(store.brushesImported))
          << QStringLiteral("Sketchbook pages turned: %1").arg(n(store.pageTurns));
    // Zero is a known count and prints "Brushes: 0 (0 favourited)"; only a negative count drops
    // the line. These figures are signed, hence QString::number instead of n.
    if (library.brushCount >= 0)
        lines << QStringLiteral("Brushes: %1 (%2 favourited)")
                     .arg(QString::number(library.brushCount), QString::number(library.favouriteBrushCount));
    // sketchbookCount alone decides whether the line appears. The page figures are printed as
    // given, so a caller that sets the count must set them too.
    if (library.sketchbookCount >= 0)
        lines << QStringLiteral("Sketchbooks: %1 holding %2 pages (fullest %3)")
                     .arg(QString::number(library.sketchbookCount),
                          QString::number(library.sketchbookPageCount),
                          QString::number(library.fullestSketchbookPages));
    // Comes after the optional library lines, and reads the same aggregate that the opening block
    // was built from.
    appendPressureAndDate(lines, store.aggregate);
    return lines;
}

} // namespace vesk
