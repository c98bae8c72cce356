/*
 * Feeds the wand from a layer stack. One function gathers canvases and weights, the other packs
 * the click's settings into a request and passes both on, with sampleAll steering the choice of
 * sources and the merged flag together.
 */
#include "document/selection/magic_wand_layers.h"

namespace vesk::magicwand {

std::vector<WandSource> sourcesFor(const LayerStack& stack, bool sampleAll) {
    std::vector<WandSource> sources;
    if (!sampleAll) {
        const LayerPtr active = stack.activeLayer();
        if (active && active->pixels)
            sources.push_back({active->pixels.get(), 1.0f});
        return sources;
    }
    for (const LayerPtr& layer : stack.layers)
        if (layer && layer->pixels && layer->visible && layer->opacity > 0.001f)
            sources.push_back({layer->pixels.get(), layer->opacity});
    return sources;
}

bool selectOnStack(const LayerStack& stack, Selection& selection, const std::vector<uint8_t>& shapeClip,
                   float x, float y, int tolerance, int range, bool contiguous, bool sampleAll,
                   SelectionMode mode, const WandThreading& threading) {
    const LayerPtr active = stack.activeLayer();
    if (!active)
        return false;
    // The active layer sets the tile grid even when all layers are sampled, and sources on another
    // grid then read as absent. A layer without pixels falls back to the stack's size.
    const int32_t tileSize = active->pixels ? active->pixels->tileSize() : stack.tileSize;
    WandRequest request;
    request.tolerance = tolerance;
    request.range = range;
    request.contiguous = contiguous;
    request.merged = sampleAll;
    return select(selection, stack.width, stack.height, tileSize, sourcesFor(stack, sampleAll), x, y, request,
                  mode, shapeClip, threading);
}

} // namespace vesk::magicwand
