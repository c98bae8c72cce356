#pragma once

#include "document/history/history_filter_stack.h"
#include "filters/layer_filter_stacks.h"

#include <vector>

namespace vesk {

// A layer's filter stack as an undo step keeps it: every filter a clone, so that editing the
// live filters afterwards never reaches a stored step, and every copy of the step clones
// again.
class LayerFilterHistoryContent final : public HistoryFilterStack::Content {
public:
    // Takes clones of the entries (entries without a filter are left out).
    explicit LayerFilterHistoryContent(const std::vector<LayerFilterEntry>& entries);

    std::unique_ptr<Content> clone() const override;
    int32_t filterCount() const override { return int32_t(entries_.size()); }
    const std::vector<LayerFilterEntry>& entries() const { return entries_; }
    // Fresh clones of the stored entries, for putting them back.
    std::vector<LayerFilterEntry> cloneEntries() const;

private:
    std::vector<LayerFilterEntry> entries_;
};

// A deep copy of the layer's stack for a history step; an empty handle when it has none.
HistoryFilterStack historyFilterStackOf(const LayerFilterStacks& stacks, const Layer* layer);

// The window's filter stacks as the history puts stacks back on undo and redo. The stacks
// must outlive it. Main thread.
class LayerFilterHistoryStacks final : public HistoryFilterStacks {
public:
    explicit LayerFilterHistoryStacks(LayerFilterStacks& stacks) : stacks_(stacks) {}
    // A stack with filters replaces the layer's (with clones, so the step keeps its own);
    // an empty one removes the layer's stack.
    void setStack(const Layer* layer, HistoryFilterStack stack) override;

private:
    LayerFilterStacks& stacks_;
};

} // namespace vesk
