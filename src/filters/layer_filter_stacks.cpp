/*
 * Keeps an ordered list of filters per layer address, with lookups that tolerate a bad index.
 * Reads go through stackOf, which never creates a map entry; entryAt adds the range check that
 * isEnabled, setEnabled and filterAt rest on. add, insertAt and setStack use operator[] and so
 * create a missing stack, which is why they test their arguments first. Null filters are kept out
 * on each of these ways in.
 */
#include "filters/layer_filter_stacks.h"

#include <algorithm>
#include <utility>

namespace vesk {

const LayerFilterEntry* LayerFilterStacks::entryAt(const Layer* layer, int32_t index) const {
    const std::vector<LayerFilterEntry>* stack = stackOf(layer);
    if (!stack || index < 0 || size_t(index) >= stack->size())
        return nullptr;
    return &(*stack)[size_t(index)];
}

LayerFilterEntry* LayerFilterStacks::entryAt(const Layer* layer, int32_t index) {
    // Dropping const is allowed because this object is not const here. Without as_const the call
    // would pick this same overload and recurse without end.
    return const_cast<LayerFilterEntry*>(std::as_const(*this).entryAt(layer, index));
}

int32_t LayerFilterStacks::count(const Layer* layer) const {
    const std::vector<LayerFilterEntry>* stack = stackOf(layer);
    return stack ? int32_t(stack->size()) : 0;
}

bool LayerFilterStacks::isEnabled(const Layer* layer, int32_t index) const {
    const LayerFilterEntry* entry = entryAt(layer, index);
    return entry && entry->enabled;
}

void LayerFilterStacks::setEnabled(const Layer* layer, int32_t index, bool enabled) {
    if (LayerFilterEntry* entry = entryAt(layer, index))
        entry->enabled = enabled;
}

Filter* LayerFilterStacks::filterAt(const Layer* layer, int32_t index) {
    LayerFilterEntry* entry = entryAt(layer, index);
    return entry ? entry->filter.get() : nullptr;
}

const Filter* LayerFilterStacks::filterAt(const Layer* layer, int32_t index) const {
    const LayerFilterEntry* entry = entryAt(layer, index);
    return entry ? entry->filter.get() : nullptr;
}

void LayerFilterStacks::add(const Layer* layer, std::unique_ptr<Filter> filter) {
    if (!layer || !filter)
        return;
    stacks_[layer].push_back(LayerFilterEntry{std::move(filter), true});
}

void LayerFilterStacks::insertAt(const Layer* layer, int32_t index, std::unique_ptr<Filter> filter) {
    if (!layer || !filter)
        return;
    std::vector<LayerFilterEntry>& stack = stacks_[layer];
    // With two filters in the stack, index -3 becomes 0 and index 9 becomes 2, which appends.
    const size_t at = size_t(std::clamp<int64_t>(index, 0, int64_t(stack.size())));
    stack.insert(stack.begin() + ptrdiff_t(at), LayerFilterEntry{std::move(filter), true});
}

void LayerFilterStacks::remove(const Layer* layer, int32_t index) {
    auto it = stacks_.find(layer);
    if (it == stacks_.end() || index < 0 || size_t(index) >= it->second.size())
        return;
    it->second.erase(it->second.begin() + index);
}

void LayerFilterStacks::setStack(const Layer* layer, std::vector<LayerFilterEntry> entries) {
    if (!layer)
        return;
    std::erase_if(entries, [](const LayerFilterEntry& e) { return !e.filter; });
    // An empty list still leaves the layer in the map, so stackOf then gives an empty vector and
    // not null.
    stacks_[layer] = std::move(entries);
}

void LayerFilterStacks::erase(const Layer* layer) {
    stacks_.erase(layer);
}

const std::vector<LayerFilterEntry>* LayerFilterStacks::stackOf(const Layer* layer) const {
    auto it = stacks_.find(layer);
    return it == stacks_.end() ? nullptr : &it->second;
}

int32_t LayerFilterStacks::totalFilterCount() const {
    size_t total = 0;
    for (const auto& [layer, stack] : stacks_)
        total += stack.size();
    // Saturates, so that the narrowing cast can't wrap.
    return int32_t(std::min<size_t>(total, INT32_MAX));
}

} // namespace vesk
