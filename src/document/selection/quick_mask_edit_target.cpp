/*
 * Picks the canvas an edit paints and its id, trying the quick mask, then the layer's mask, then
 * its pixels; the stack overload only gathers facts for the Query one.
 */
#include "document/selection/quick_mask_edit_target.h"

namespace vesk::edittarget {

EditTarget resolve(const Query& query) {
    if (query.quickMaskActive)
        return EditTarget{kQuickMask, query.quickMaskCanvas};
    if (!query.layer)
        return EditTarget{query.activeIndex, nullptr};
    const ActiveLayer& layer = *query.layer;
    // A mask edit on layer 2 gets id 0x8002, an edit of its pixels plain 2.
    if (layer.editMask && layer.mask)
        return EditTarget{query.activeIndex + kLayerMaskBit, layer.mask};
    return EditTarget{query.activeIndex, layer.generated ? nullptr : layer.pixels};
}

EditTarget resolve(bool quickMaskActive, TiledCanvas* quickMaskCanvas, const LayerStack& stack) {
    Query query{quickMaskActive, quickMaskCanvas, stack.activeIndex, nullptr};
    // Declared outside the if because query.layer keeps pointing at it until resolve returns.
    ActiveLayer facts;
    if (const LayerPtr layer = stack.activeLayer()) {
        facts.pixels = layer->pixels.get();
        facts.mask = layer->mask.get();
        facts.editMask = layer->editMask;
        facts.generated = layer->isAdjustmentLayer() || layer->isTypeLayer() || layer->isFillLayer();
        query.layer = &facts;
    }
    return resolve(query);
}

} // namespace vesk::edittarget
