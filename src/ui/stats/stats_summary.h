#pragma once

class QVBoxLayout;
class QWidget;

namespace vesk {

struct PaintStats;
class StatsStore;

// The summary paragraph at the top of a statistics page: the record's counters turned into
// sentences, one "<label> <value>" line each, as one rich-text label (parent: page) added to
// layout. thisPainting picks the lines of a document's page; otherwise the record is the
// lifetime aggregate and store gives the lifetime figures (the process-wide store unless named).
void addStatsSummary(QWidget* page, QVBoxLayout* layout, const PaintStats& stats, bool thisPainting);
void addStatsSummary(QWidget* page, QVBoxLayout* layout, const PaintStats& stats, bool thisPainting,
                     const StatsStore& store);

} // namespace vesk
