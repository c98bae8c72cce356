/*
 * Picks what an edit lands on by fixed precedence: the active quick mask, then the layer's mask,
 * then its pixels, with a null canvas for a missing or generated layer.
 */
#include "document/quick_mask_edit_target.h"

namespace vesk::edittarget {

EditTarget resolve(const Query& query) {
    if (query.quickMaskActive)
        return EditTarget{kQuickMask, query.quickMaskCanvas};
    if (!query.layer)
        return EditTarget{query.activeIndex, nullptr};
    const ActiveLayer& layer = *query.layer;
    if (layer.editMask && layer.mask)
        return EditTarget{query.activeIndex + kLayerMaskBit, layer.mask};
    return EditTarget{query.activeIndex, layer.generated ? nullptr : layer.pixels};
}

} // namespace vesk::edittarget
