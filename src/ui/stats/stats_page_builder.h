#pragma once

#include "stats/heatmap_export.h"

class QScrollArea;
class QVBoxLayout;

namespace vesk {

struct PaintStats;
class StatsDialog;
class StatsPage;

// The pages of the statistics dialog. Both pages come from one builder and show the same
// sections; thisPainting marks the document's page (its summary lines, the heat map), the
// other is the lifetime aggregate with the store's lifetime counters and the dialog's
// library figures. Every widget is a child of the page; the page's parent is the dialog.

StatsPage* buildStatsPage(StatsDialog* dialog, const PaintStats& stats, bool thisPainting);
// The frameless, transparent scroll area a tab shows, resizing the page with it.
QScrollArea* wrapInScrollArea(StatsDialog* dialog, StatsPage* page);

void addToolsSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout, const PaintStats& stats);
void addOutputSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout, const PaintStats& stats,
                      bool thisPainting);
void addBrushSizeSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout, const PaintStats& stats);
void addFavouriteBrushesSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout,
                                const PaintStats& stats);
void addFavouriteLassoPresetsSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout,
                                     const PaintStats& stats);
void addTopColoursSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout, const PaintStats& stats);
void addHoursSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout, const PaintStats& stats);
void addHeatmapSection(StatsDialog* dialog, StatsPage* page, QVBoxLayout* layout);

// The object name of the heat map's export button of the kind.
const char* heatmapButtonName(HeatmapExport kind);

} // namespace vesk
