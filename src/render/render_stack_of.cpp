/*
 * Flattens the document's layer stack into the plain records the renderer reads, copying settings
 * and borrowing pointers to canvases, blend-if ranges and adjustment records. Entries keep the
 * stack's order, so an index means the same layer on both sides.
 */
#include "render/render_stack_of.h"

#include "document/layers/layer_stack.h"

namespace vesk {

RenderStack renderStackOf(const LayerStack& stack) {
    RenderStack out;
    out.width = stack.width;
    out.height = stack.height;
    out.tileSize = stack.tileSize;
    out.tileFormat = stack.tileFormat;
    out.layers.reserve(stack.layers.size());
    for (int32_t i = 0; i < stack.count(); ++i) {
        const Layer& layer = *stack.layers[size_t(i)];
        RenderLayer r;
        r.identity = &layer;
        r.owner = stack.layers[size_t(i)];
        r.pixels = layer.pixels.get();
        r.mask = layer.mask.get();
        r.maskEnabled = layer.maskEnabled;
        r.opacity = layer.opacity;
        r.blendMode = layer.blendMode;
        r.hueBlend = layer.hueBlend;
        r.blendIfDefault = layer.blendIf.isDefault();
        // Null stands for all-default ranges, so this pointer and blendIfDefault agree.
        r.blendIf = r.blendIfDefault ? nullptr : &layer.blendIf;
        r.kind = uint8_t(layer.kind);
        // The second test compares addresses: the view can leave out one layer without changing
        // that layer's own visibility.
        r.effectivelyVisible = stack.isShown(i) && &layer != stack.hiddenInView;
        r.clipped = layer.clipped;
        r.isolatedGroup = layer.isGroupFolder() && stack.isIsolatedGroup(i);
        r.passThrough = layer.passThrough;
        r.adjustment = layer.isAdjustmentLayer();
        r.adjustmentData = r.adjustment ? &layer.adjustment : nullptr;
        out.layers.push_back(r);
    }
    return out;
}

} // namespace vesk
