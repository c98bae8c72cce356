/*
 * Builds one statistics page from a PaintStats record: a banner across the full width, then an
 * inset column of sections in a fixed order. A section formats its counters as text and hands them
 * to the grid, ranked-list or chart builders; some leave themselves out when their data is empty.
 * The dialog supplies what the record lacks: its palette, the library figures and previews, and
 * the document for the heatmap. Nothing is written back to the record, and the heat-map buttons
 * only get names here, by which the dialog finds and connects them.
 */
#include "ui/stats/stats_page_builder.h"

#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/group_flatten.h"
#include "stats/stats_text.h"
#include "ui/stats/stats_dialog.h"
#include "ui/stats/stats_layout.h"
#include "ui/stats/stats_summary.h"
#include "ui/stats/stats_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace vesk {

namespace {

constexpr QSize kRankedThumbnail(120, 44);
// The most entries a ranked list shows; six fill three rows in each half.
constexpr qsizetype kMaxRanked = 6;
// How many different presets must have been used before their ranking replaces the locked notice.
constexpr size_t kLassoPresetsToUnlock = 4;

QString num(uint64_t v) {
    return statsNumberText(v);
}

QString fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// Goes into the outer layout, which has no margins, so that its background reaches the page's
// edges while the sections below are inset. The window colour is written into the style sheet as
// #rrggbb, so a later palette change does not reach it.
void addPrivacyBanner(StatsDialog* dialog, StatsPage* page, QVBoxLayout* outer) {
    auto* banner =
        new QLabel(QStringLiteral("These are kept 100% private and local on your PC - no telemetry, "
                                  "don't worry! Just for fun (or shame)"),
                   page);
    banner->setWordWrap(true);
    banner->setStyleSheet(
        QStringLiteral("background: %1; color: #ffe4b9; font-size: 14px; padding: 8px 16px;")
            .arg(dialog->palette().color(QPalette::Window).name(QColor::HexRgb)));
    outer->addWidget(banner);
}

// Lists the single-line figures in a grid, then adds to the same grid the texts that can have a
// second line. Where a zero would make a ratio or a phrase meaningless, another wording is chosen.
void addTotalsSection(StatsPage* page, QVBoxLayout* layout, const PaintStats& s) {
    addSectionHeader(layout, page, QStringLiteral("Totals"));
    QList<StatRow> rows;
    appendStatRow(rows, makeStatRow(QStringLiteral("Time painting"), statsDurationText(s.msPainting)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Time on screen"), statsDurationText(s.msOnScreen)));
    appendStatRow(rows,
                  makeStatRow(QStringLiteral("Strokes"),
                              QStringLiteral("%1 (%2 eraser)").arg(num(s.strokes), num(s.eraserStrokes))));
    appendStatRow(rows, makeStatRow(QStringLiteral("Dabs stamped"), num(s.dabs)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Saves"), num(s.saves)));
    QString undos = num(s.undos);
    // Guards the division: 30 undos over 240 strokes read "30 (12.5 per 100)", while without
    // strokes only the count is shown.
    if (s.strokes != 0)
        undos += QStringLiteral(" (%1 per 100)").arg(fixed(double(s.undos) * 100.0 / double(s.strokes), 1));
    appendStatRow(rows, makeStatRow(QStringLiteral("Undos"), undos));
    appendStatRow(rows, makeStatRow(QStringLiteral("Redos"), num(s.redos)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Biggest regret"),
                                    s.longestUndoChain != 0
                                        ? QStringLiteral("%1 in a row").arg(num(s.longestUndoChain))
                                        : QStringLiteral("none - fearless")));
    appendStatRow(rows, makeStatRow(QStringLiteral("Canvas flips"), num(s.viewFlips)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Colours picked"), num(s.colourPicks)));
    appendStatRow(rows,
                  makeStatRow(QStringLiteral("Longest unsaved run"),
                              QStringLiteral("%1 strokes / %2")
                                  .arg(num(s.longestUnsavedStrokes), statsDurationText(s.longestUnsavedMs))));
    QGridLayout* grid = addStatGrid(page, layout, rows);

    // The texts that run to a second line sit below the grid's pairs: a spacer row, then pen
    // travel and the layer pile side by side, then the spin on whatever row comes next.
    const int r = grid->rowCount();
    // The eleven rows above fill grid rows 0 to 5, so r is 6 and becomes an empty row of at least
    // 8 px.
    grid->setRowMinimumHeight(r, 8);
    addStatPair(page, grid, r + 1, 0, QStringLiteral("Pen travel"), statsDistanceText(s.distancePx));
    addStatPair(page, grid, r + 1, 3, QStringLiteral("Layers, piled up"),
                statsStackHeightText(s.layersCreated));
    // rowCount() is asked again because the pairs above may have taken one row or two: with r = 6
    // the spin goes to row 8 or to row 9. A fixed row could land on the second line of the layer
    // pile.
    addStatPair(page, grid, grid->rowCount(), 3, QStringLiteral("Canvas spun"),
                statsSpinText(s.canvasSpinDegrees));
}

void addHabitsSection(StatsPage* page, QVBoxLayout* layout, const PaintStats& s) {
    addSectionHeader(layout, page, QStringLiteral("Habits"));
    QList<StatRow> rows;
    appendStatRow(rows,
                  makeStatRow(QStringLiteral("Layers created / deleted"),
                              QStringLiteral("%1 / %2").arg(num(s.layersCreated), num(s.layersDeleted))));
    appendStatRow(rows, makeStatRow(QStringLiteral("Most layers at once"), num(s.maxLayers)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Layers merged"), num(s.layersMerged)));
    // The zoom is a factor, so 3.2 reads "320%"; a record that holds no zoom above zero gets a
    // dash.
    appendStatRow(rows, makeStatRow(QStringLiteral("Peak zoom"),
                                    s.peakZoom > 0.0 ? QStringLiteral("%1%").arg(fixed(s.peakZoom * 100.0, 0))
                                                     : QStringLiteral("-")));
    appendStatRow(rows, makeStatRow(QStringLiteral("Pixel-peeping"),
                                    QStringLiteral("%1 (above 100%)").arg(statsDurationText(s.pixelPeepMs))));
    appendStatRow(rows, makeStatRow(QStringLiteral("Brush size changes"), num(s.brushSizeChanges)));
    // Without samples there is no average to take, so the count is tested before averagePressure()
    // is called. Both figures are fractions shown as whole percents, 0.456 as 46%.
    appendStatRow(rows, makeStatRow(QStringLiteral("Average pen pressure"),
                                    s.pressureSamples != 0 ? QStringLiteral("%1% (peak %2%)")
                                                                 .arg(fixed(averagePressure(s) * 100.0, 0),
                                                                      fixed(s.pressureMax * 100.0, 0))
                                                           : QStringLiteral("-")));
    addStatGrid(page, layout, rows);
}

// "Most strokes were 8-16 px". Bucket b holds strokes of 2^b up to 2^(b+1) pixels; a record
// read from a file may hold any bucket number, so the bounds stay inside 64 bits: past 2^62
// they stop growing, and below 2^0 a bucket reads 0-1 px.
QString brushSizeText(int32_t b) {
    // Bucket 3 gives 8-16, bucket 0 gives 1-2 and bucket -1 gives 0-1. Buckets 62 and 70 both give
    // 2^62 and 2^63, the latter being the largest power of two a uint64_t holds. The sign is
    // tested before each shift, as shifting by a negative count is undefined.
    const int clamped = std::min(b, 62);
    const uint64_t low = b < 0 ? 0 : uint64_t(1) << clamped;
    const uint64_t high = b + 1 <= 0 ? 1 : uint64_t(1) << (clamped + 1);
    const QString suffix = b <= 2   ? QStringLiteral(" - a tiny-brush noodler")
                           : b >= 8 ? QStringLiteral(" - a big-brush blocker")
                                    : QString();
    return QStringLiteral("Most strokes were %1-%2 px%3").arg(low).arg(high).arg(suffix);
}

// The weights decide which colours appear; uses only adds a count to them, 0 where the key is
// missing. A colour found in uses alone is not shown.
void addColourStrip(StatsPage* page, QVBoxLayout* layout, const std::map<uint32_t, uint64_t>& weights,
                    const std::map<uint32_t, uint64_t>& uses) {
    std::vector<ColourSwatchStrip::Swatch> swatches;
    swatches.reserve(weights.size());
    for (const auto& [key, weight] : weights) {
        const auto it = uses.find(key);
        swatches.push_back({key, it == uses.end() ? 0 : it->second, weight});
    }
    // One order holds for the whole strip. With weights A 5 and B 9 and uses A 3, A leads with 3
    // uses to 0; with no uses at all, B leads by weight. Ties stay in ascending key order, since
    // the map is walked that way and the sort is stable.
    const bool byUses = !uses.empty();
    std::stable_sort(swatches.begin(), swatches.end(), [byUses](const auto& a, const auto& b) {
        return byUses ? a.uses > b.uses : a.weight > b.weight;
    });
    addPaddedWidget(layout, new ColourSwatchStrip(std::move(swatches), page));
}

// Entries of a name map, largest value first (names in their map order among equals).
std::vector<std::pair<QString, uint64_t>> rankedByValue(const std::map<QString, uint64_t>& map,
                                                        const std::function<bool(const QString&)>& keep) {
    // A map stays ordered by its keys, so the entries are copied to a vector to be sorted by
    // value. keep is called without a test, so it must not be an empty function.
    std::vector<std::pair<QString, uint64_t>> out;
    for (const auto& entry : map)
        if (keep(entry.first))
            out.push_back(entry);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

} // namespace

// addHeatmapSection sets these names and StatsDialog::heatmapButton looks them up, so both go
// through this function. Height shares the final return, which also gives a result for a value
// outside the three kinds.
const char* heatmapButtonName(HeatmapExport kind) {
    switch (kind) {
    case HeatmapExport::Overlay:
        return "heatmapOverlayButton";
    case HeatmapExport::Greyscale:
        return "heatmapGreyscaleButton";
    case HeatmapExport::Height:
        break;
    }
    return "heatmapHeightButton";
}

// The page is the dialog's child until wrapInScrollArea hands it to a scroll area. Sections appear
// in the order of the calls below. With thisPainting false, stats should be the lifetime
// aggregate, because the output section then adds rows from the lifetime store beside it.
StatsPage* buildStatsPage(StatsDialog* dialog, const PaintStats& stats, bool thisPainting) {
    auto* page = new StatsPage(dialog);
    page->setAutoFillBackground(false);
    page->setObjectName(QStringLiteral("StatsPage"));
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    addPrivacyBanner(dialog, page, outer);

    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(16, 12, 16, 16);
    outer->addLayout(inner);

    addStatsSummary(page, inner, stats, thisPainting);
    addTotalsSection(page, inner, stats);
    addHabitsSection(page, inner, stats);
    addToolsSection(dialog, page, inner, stats);
    addOutputSection(dialog, page, inner, stats, thisPainting);
    addBrushSizeSection(dialog, page, inner, stats);
    addFavouriteBrushesSection(dialog, page, inner, stats);
    addFavouriteLassoPresetsSection(dialog, page, inner, stats);
    addTopColoursSection(dialog, page, inner, stats);
    addHoursSection(dialog, page, inner, stats);
    // A heatmap belongs to one painting, so the lifetime page gets none and the button names stay
    // unique within the dialog.
    if (thisPainting && dialog->document())
        addHeatmapSection(dialog, page, inner);
    inner->addStretch();
    return page;
}

QScrollArea* wrapInScrollArea(StatsDialog* dialog, StatsPage* page) {
    auto* area = new QScrollArea(dialog);
    // The page follows the viewport's width, so wrapping labels reflow with the dialog and the
    // horizontal bar can stay off.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    // setWidget turns on the page's own background fill; the rule for the viewport's child is what
    // keeps the page transparent.
    area->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    area->setWidget(page);
    return area;
}

// The counters get their rows even at zero, while a split in brackets is added only when it has
// something to tell: 5 colour and 2 gradient fills read "7 (5 colour, 2 gradient)".
void addToolsSection(StatsDialog*, StatsPage* page, QVBoxLayout* layout, const PaintStats& s) {
    addSectionHeader(layout, page, QStringLiteral("Tools"));
    const uint64_t fills = s.colourFillLayers + s.gradientFillLayers;
    QList<StatRow> rows;
    appendStatRow(
        rows, makeStatRow(QStringLiteral("Lasso Paint shapes"),
                          s.lassoCarves != 0
                              ? QStringLiteral("%1 (%2 carved)").arg(num(s.lassoShapes), num(s.lassoCarves))
                              : num(s.lassoShapes)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Gradients drawn"), num(s.gradients)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Smudged strokes"), num(s.smudgeStrokes)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Clone-stamp strokes"), num(s.cloneStrokes)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Brush switches"), num(s.brushSwitches)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Selections made"), num(s.selectionsMade)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Quick masks"), num(s.quickMasksMade)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Layer masks made"), num(s.layerMasksMade)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Transforms"), num(s.transforms)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Liquify sessions"), num(s.liquifySessions)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Crops"), num(s.crops)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Text layers"), num(s.textLayers)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Adjustment layers"), num(s.adjustmentLayers)));
    appendStatRow(rows,
                  makeStatRow(QStringLiteral("Fill layers"),
                              s.colourFillLayers != 0 || s.gradientFillLayers != 0
                                  ? QStringLiteral("%1 (%2 colour, %3 gradient)")
                                        .arg(num(fills), num(s.colourFillLayers), num(s.gradientFillLayers))
                                  : QStringLiteral("0")));
    appendStatRow(rows, makeStatRow(QStringLiteral("Filter edits"), num(s.filterEdits)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Pastes"), num(s.pastes)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Canvas / image resizes"), num(s.documentResizes)));
    addStatGrid(page, layout, rows);
}

void addOutputSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout, const PaintStats& s,
                      bool thisPainting) {
    addSectionHeader(layout, page, QStringLiteral("Output"));
    QList<StatRow> rows;
    appendStatRow(rows, makeStatRow(QStringLiteral("Images exported"), num(s.imageExports)));
    appendStatRow(rows, makeStatRow(QStringLiteral("Times you tabbed away"), num(s.focusAways)));
    // These figures come from the lifetime store and the dialog's library info, not from s, so
    // they would be out of place on a single painting's page.
    if (!thisPainting) {
        const StatsStore& store = StatsStore::instance();
        const StatsDialog::LibraryInfo& library = dialog->libraryInfo();
        appendStatRow(
            rows, makeStatRow(QStringLiteral("Timelapses recorded"),
                              store.demosRecorded == 0
                                  ? QStringLiteral("none yet")
                                  : QStringLiteral("%1 (%2)").arg(num(store.demosRecorded),
                                                                  statsDurationText(store.demoRecordedMs))));
        appendStatRow(rows, makeStatRow(QStringLiteral("Timelapses exported"), num(store.demosExported)));
        appendStatRow(rows, makeStatRow(QStringLiteral("Pages turned"), num(store.pageTurns)));
        appendStatRow(rows, makeStatRow(QStringLiteral("Shortcuts rebound"), num(store.keysRebound)));
        appendStatRow(rows, makeStatRow(QStringLiteral("Brushes imported"), num(store.brushesImported)));
        // The library figures are never negative once known; -1 is "unknown".
        const auto count = [](int32_t v) { return num(uint64_t(std::max(v, 0))); };
        // A count of -1 hides its rows. The clamp in the lambda also covers the figures shown
        // without a test of their own: cast straight to uint64_t, -1 would read as a number of
        // twenty digits.
        if (library.brushCount >= 0)
            appendStatRow(
                rows, makeStatRow(QStringLiteral("Brushes in your library"),
                                  QStringLiteral("%1 (%2 favourited)")
                                      .arg(count(library.brushCount), count(library.favouriteBrushCount))));
        if (library.sketchbookCount >= 0) {
            appendStatRow(rows, makeStatRow(QStringLiteral("Sketchbooks"),
                                            QStringLiteral("%1 / %2 pages")
                                                .arg(count(library.sketchbookCount),
                                                     count(library.sketchbookPageCount))));
            if (library.fullestSketchbookPages > 0)
                appendStatRow(
                    rows, makeStatRow(QStringLiteral("Fullest sketchbook"),
                                      QStringLiteral("%1 (%2)").arg(library.fullestSketchbookName,
                                                                    count(library.fullestSketchbookPages))));
        }
    }
    addStatGrid(page, layout, rows);
}

// Shows only the bucket with the most strokes: counts of 10, 10 and 4 in buckets 3, 4 and 5 read
// "8-16 px". An empty map has to return first, because best would then be the end iterator, which
// must not be read.
void addBrushSizeSection(StatsDialog*, StatsPage* page, QVBoxLayout* layout, const PaintStats& s) {
    if (s.sizeBuckets.empty())
        return;
    // Ascending keys: a later bucket wins only with more strokes, so the smaller wins a tie.
    auto best = s.sizeBuckets.begin();
    for (auto it = s.sizeBuckets.begin(); it != s.sizeBuckets.end(); ++it)
        if (it->second > best->second)
            best = it;
    addSectionHeader(layout, page, QStringLiteral("Brush size"));
    QLabel* value = statValue(brushSizeText(best->first), page);
    // statValue aligns to the right for the grids; this line stands alone and is centred instead.
    value->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    layout->addWidget(value);
}

void addFavouriteBrushesSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout,
                                const PaintStats& s) {
    const StatsDialog::LibraryInfo& library = dialog->libraryInfo();
    // Ranks by painting time, not by strokes. The kUnknownBrush entry is dropped, and so are
    // brushes the library lacks; without a brushInLibrary callable the second test is skipped.
    // Filtering comes before the cut to kMaxRanked, so dropped names take up no places.
    const auto ranked = rankedByValue(s.brushMs, [&library](const QString& name) {
        return name != QLatin1String(StatsStore::kUnknownBrush) &&
               (!library.brushInLibrary || library.brushInLibrary(name));
    });
    if (ranked.empty())
        return;
    addSectionHeader(layout, page, QStringLiteral("Favourite brushes"));
    QList<RankedEntry> entries;
    for (qsizetype i = 0; i < qsizetype(ranked.size()) && i < kMaxRanked; ++i) {
        const auto& [name, ms] = ranked[size_t(i)];
        // Time and strokes are kept in separate maps, so a brush with time but no stroke entry
        // reads 0 strokes.
        const auto strokes = s.brushStrokes.find(name);
        entries.append(
            {name, QStringLiteral("%1. %2").arg(i + 1).arg(name),
             QStringLiteral("%1, %2 strokes")
                 .arg(statsDurationText(ms), num(strokes == s.brushStrokes.end() ? 0 : strokes->second))});
    }
    addRankedList(page, layout, entries, library.brushPreview, kRankedThumbnail, QString());
}

// Unlike the brush section, this one shows its header whatever the record holds, with a notice in
// place of a list that is still locked. Presets are not filtered by the library: one whose preview
// comes back null stays in the list, with the placeholder after its shape count.
void addFavouriteLassoPresetsSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout,
                                     const PaintStats& s) {
    addSectionHeader(layout, page, QStringLiteral("Favourite Lasso Paint presets"));
    const size_t used = s.lassoPresetShapes.size();
    // This counts different presets, not shapes: a hundred shapes drawn with three presets still
    // read "3 of 4 used".
    if (used < kLassoPresetsToUnlock) {
        auto* notice =
            new QLabel(QStringLiteral("LOCKED - use more Lasso Paint presets to unlock this (%1 of %2 used)")
                           .arg(used)
                           .arg(kLassoPresetsToUnlock),
                       page);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        notice->setStyleSheet(
            QStringLiteral("color: #7d766a; background: rgba(0, 0, 0, 110);border: 1px solid "
                           "rgba(255, 255, 255, 18);border-radius: 4px; padding: 10px;"));
        addPaddedWidget(layout, notice);
        return;
    }
    const auto ranked = rankedByValue(s.lassoPresetShapes, [](const QString&) { return true; });
    QList<RankedEntry> entries;
    for (qsizetype i = 0; i < qsizetype(ranked.size()) && i < kMaxRanked; ++i) {
        const auto& [name, shapes] = ranked[size_t(i)];
        entries.append({name, QStringLiteral("%1. %2").arg(i + 1).arg(name),
                        QStringLiteral("%1 shapes").arg(num(shapes))});
    }
    addRankedList(page, layout, entries, dialog->libraryInfo().lassoPresetPreview, kRankedThumbnail,
                  QStringLiteral(" - no longer in your library"));
}

// The Lasso Paint strip depends on the general one: with colourWeight empty the method returns
// before lassoColourWeight is looked at.
void addTopColoursSection(StatsDialog*, StatsPage* page, QVBoxLayout* layout, const PaintStats& s) {
    if (s.colourWeight.empty())
        return;
    addSectionHeader(layout, page, QStringLiteral("Top colours"));
    addColourStrip(page, layout, s.colourWeight, s.colourUses);
    if (s.lassoColourWeight.empty())
        return;
    auto* caption = new QLabel(QStringLiteral("...and with Lasso Paint"), page);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setStyleSheet(
        QStringLiteral("color: #a9a294; background: transparent;font-size: 11px; padding-top: 6px;"));
    layout->addWidget(caption);
    addColourStrip(page, layout, s.lassoColourWeight, s.lassoColourUses);
}

// There is no test for an empty record, so the chart appears even when no hour has any painting.
void addHoursSection(StatsDialog*, StatsPage* page, QVBoxLayout* layout, const PaintStats& s) {
    addSectionHeader(layout, page, QStringLiteral("When you paint (hour of day)"));
    addPaddedWidget(layout, new HourHistogramWidget(s.hourHistogram, page));
}

// Shows the heat over a flattened copy of the painting, then the row of export buttons. Their
// click handlers are not set here: StatsDialog's constructor connects them once the page is in its
// tab.
void addHeatmapSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout) {
    const Document* document = dialog->document();
    addSectionHeader(layout, page, QStringLiteral("Heatmap"));
    auto* picture = new QLabel(page);
    picture->setObjectName(QStringLiteral("heatmapPicture"));
    picture->setAlignment(Qt::AlignCenter);
    const bool hasData = document && document->heatMap.painted;
    if (hasData) {
        int32_t w = 0;
        int32_t h = 0;
        const std::vector<uint8_t> rows =
            groupflat::flattenDocument(*document->layers, document->width(), document->height(), -1, 340, &w,
                                       &h, document->backgroundColour);
        // QImage wraps the buffer without copying it or knowing its length, so the size is tested
        // first: at 4 bytes a pixel, 340 x 200 needs 272000. The casts come before the
        // multiplication so that it is not done in int.
        if (!rows.empty() && w > 0 && h > 0 && rows.size() >= size_t(w) * size_t(h) * 4) {
            const QImage painting(rows.data(), w, h, w * 4, QImage::Format_RGBA8888);
            // renderContext converts, so the result owns its pixels past rows' lifetime.
            picture->setPixmap(QPixmap::fromImage(heatmap::renderContext(document->heatMap, painting)));
        }
    } else {
        picture->setWordWrap(true);
        picture->setText(
            QStringLiteral("(nothing painted yet - the heatmap builds up with every brush stroke)"));
    }
    layout->addWidget(picture);

    struct ButtonText {
        HeatmapExport kind;
        const char* text;
        const char* tip;
    };
    static constexpr ButtonText kButtons[] = {
        {HeatmapExport::Overlay, "Export Overlay PNG...",
         "The finished piece dimmed, with the work heatmap over the top"},
        {HeatmapExport::Greyscale, "Export Greyscale JPG...",
         "The flattened piece in greyscale, with the heat soft-lit on top"},
        {HeatmapExport::Height, "Export Height Map...",
         "16-bit greyscale version for making your own heatmap!"},
    };
    auto* row = new QHBoxLayout;
    for (const ButtonText& b : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), page);
        // StatsDialog::heatmapButton finds the button by this name; with any other name the
        // constructor would connect nothing and a click would have no effect.
        button->setObjectName(QLatin1String(heatmapButtonName(b.kind)));
        button->setToolTip(QString::fromLatin1(b.tip));
        // Follows the painted flag alone, so the buttons are greyed out exactly when the label
        // shows the "nothing painted yet" text.
        button->setEnabled(hasData);
        row->addWidget(button);
    }
    row->addStretch();
    layout->addLayout(row);
}

} // namespace vesk
