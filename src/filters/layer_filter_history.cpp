/*
 * Carries filter stacks between the live map and undo steps by deep copy in both directions.
 * historyFilterStackOf clones a layer's entries into a content object, and setStack clones them
 * back out into the map. The helper cloned does the copying on both ways.
 */
#include "filters/layer_filter_history.h"

namespace vesk {

namespace {

// Entries hold a unique_ptr, so the vector can't simply be copied.
std::vector<LayerFilterEntry> cloned(const std::vector<LayerFilterEntry>& entries) {
    std::vector<LayerFilterEntry> out;
    out.reserve(entries.size());
    for (const LayerFilterEntry& entry : entries) {
        if (entry.filter)
            out.push_back(LayerFilterEntry{entry.filter->clone(), entry.enabled});
    }
    return out;
}

} // namespace

LayerFilterHistoryContent::LayerFilterHistoryContent(const std::vector<LayerFilterEntry>& entries)
    : entries_(cloned(entries)) {}

std::unique_ptr<HistoryFilterStack::Content> LayerFilterHistoryContent::clone() const {
    return std::make_unique<LayerFilterHistoryContent>(entries_);
}

std::vector<LayerFilterEntry> LayerFilterHistoryContent::cloneEntries() const {
    return cloned(entries_);
}

HistoryFilterStack historyFilterStackOf(const LayerFilterStacks& stacks, const Layer* layer) {
    const std::vector<LayerFilterEntry>* entries = stacks.stackOf(layer);
    if (!entries || entries->empty())
        return HistoryFilterStack();
    return HistoryFilterStack(std::make_unique<LayerFilterHistoryContent>(*entries));
}

void LayerFilterHistoryStacks::setStack(const Layer* layer, HistoryFilterStack stack) {
    const auto* content = dynamic_cast<const LayerFilterHistoryContent*>(stack.content());
    // The cast also gives null for a null content, so that case ends in the erase too.
    if (!content || content->filterCount() == 0) {
        stacks_.erase(layer);
        return;
    }
    stacks_.setStack(layer, content->cloneEntries());
}

} // namespace vesk
