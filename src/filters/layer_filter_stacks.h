#pragma once

#include "filters/filter.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vesk {

class Layer;

// One entry of a layer's filter stack. A switched-off entry keeps its settings.
struct LayerFilterEntry {
    std::unique_ptr<Filter> filter;
    bool enabled = true;
};

// The non-destructive filters of every layer of every open document: one map from a layer
// to its entries in application order (index 0 is applied first). A layer without an entry
// in the map has an empty stack.
//
// Layers are keys by address and are not owned: whoever drops a layer for good (closing its
// document) erases it here, or a later layer at the same address would inherit its stack.
// Every entry in the map holds a filter. An index outside a stack does nothing and gives
// nothing.
//
// Main thread only; no lock guards the map. The renderer and the panels read it through the
// owner's pointer on the same thread.
class LayerFilterStacks {
public:
    LayerFilterStacks() = default;
    LayerFilterStacks(const LayerFilterStacks&) = delete;
    LayerFilterStacks& operator=(const LayerFilterStacks&) = delete;

    int32_t count(const Layer* layer) const;
    bool isEnabled(const Layer* layer, int32_t index) const;
    void setEnabled(const Layer* layer, int32_t index, bool enabled);
    // Null when the index is outside the stack.
    Filter* filterAt(const Layer* layer, int32_t index);
    const Filter* filterAt(const Layer* layer, int32_t index) const;

    // Appends the filter, enabled, creating the layer's stack when it has none. With a null
    // layer or filter nothing is added (the filter is destroyed).
    void add(const Layer* layer, std::unique_ptr<Filter> filter);
    // Inserts the filter, enabled, at the index clamped into 0..count, creating the layer's
    // stack when it has none. With a null layer or filter nothing is added.
    void insertAt(const Layer* layer, int32_t index, std::unique_ptr<Filter> filter);
    // Erases one entry, destroying its filter; the later entries move down. Removing the last
    // entry leaves the layer an empty stack.
    void remove(const Layer* layer, int32_t index);
    // Replaces the layer's whole stack; entries without a filter are dropped. Null layer:
    // nothing (the entries are destroyed).
    void setStack(const Layer* layer, std::vector<LayerFilterEntry> entries);
    // Drops the layer from the map.
    void erase(const Layer* layer);

    // The layer's entries, or null when the map has none for it. Valid until the map changes.
    const std::vector<LayerFilterEntry>* stackOf(const Layer* layer) const;
    // Filters over all stacks.
    int32_t totalFilterCount() const;

private:
    const LayerFilterEntry* entryAt(const Layer* layer, int32_t index) const;
    LayerFilterEntry* entryAt(const Layer* layer, int32_t index);

    std::unordered_map<const Layer*, std::vector<LayerFilterEntry>> stacks_;
};

} // namespace vesk
