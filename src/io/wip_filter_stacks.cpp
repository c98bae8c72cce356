/*
 * Carries filter stacks both ways between the live LayerFilterStacks and the records of a document
 * file. Loading matches each record's id to a registry entry, creates that filter and restores its
 * values; saving hands the writer a callback that copies a layer's live filters into entries. Both
 * directions look stacks up by the layer's address.
 */
#include "io/wip_filter_stacks.h"

#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"

#include <utility>
#include <vector>

namespace vesk {

std::shared_ptr<Document> rebuildLayerFilterStacks(WipReadResult& result, LayerFilterStacks* stacks,
                                                   FilterTextureLookup* textures) {
    std::shared_ptr<Document> document = std::move(result.document);
    result.document.reset();
    if (!document)
        return document;
    document->layers->setTilePaging(true);
    if (!stacks)
        return document;

    // Has to come before the records are added, because the loop below only appends and a later
    // erase would drop the restored filters too.
    for (const LayerPtr& layer : document->layers->layers)
        stacks->erase(layer.get());
    const std::vector<FilterEntry> registry = kernelFilterRegistry();
    for (const StoredLayerFilter& record : result.filters) {
        // restoreParameters takes a preset, so the record's fields are passed on in that form.
        FilterPreset preset;
        preset.name = "stack";
        preset.filterId = record.id;
        preset.texturePath = record.texturePath;
        preset.params = record.parameters;

        const FilterEntry* kind = nullptr;
        for (const FilterEntry& entry : registry) {
            if (entry.id.toUtf8().toStdString() == record.id) {
                kind = &entry;
                break;
            }
        }
        if (!kind)
            continue;
        std::unique_ptr<Filter> filter = kind->create();
        filter->restoreParameters(preset, textures);
        filter->setFollowsCanvasRotation(record.followsCanvasRotation);
        const Layer* layer = record.layer.get();
        if (!layer)
            continue;
        stacks->add(layer, std::move(filter));
        // The filter just added is the last of its stack: after a layer's third add the count is 3
        // and index 2 gets the flag.
        stacks->setEnabled(layer, stacks->count(layer) - 1, record.enabled);
    }
    return document;
}

WipFilterProvider wipFilterProvider(const LayerFilterStacks& stacks) {
    // Entries are copied at the time of the call, so a snapshot gets the stacks as they are then
    // and keeps no pointer to a live filter.
    return [&stacks](const Layer& layer) {
        std::vector<WipFilterEntry> out;
        const std::vector<LayerFilterEntry>* stack = stacks.stackOf(&layer);
        // A layer without a stack and one with an empty stack both give an empty list.
        if (!stack)
            return out;
        out.reserve(stack->size());
        for (const LayerFilterEntry& entry : *stack) {
            const Filter& filter = *entry.filter;
            WipFilterEntry e;
            e.hasFilter = true;
            e.enabled = entry.enabled;
            e.id = filter.id().toStdString();
            for (const FilterParam& p : filter.parameters())
                e.parameters.emplace_back(p.label.toStdString(), p.value);
            e.texturePath = filter.texturePath();
            e.followsCanvasRotation = filter.followsCanvasRotation();
            out.push_back(std::move(e));
        }
        return out;
    };
}

} // namespace vesk
