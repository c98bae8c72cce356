/*
 * Turns an edit-target code into a reference that survives changes to the layer order, and back
 * into a code on demand. of() resolves the position once and keeps a weak pointer to the layer;
 * codeIn() looks that layer up again at each call.
 */
#include "document/edit_target_ref.h"

#include "document/document.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

namespace vesk {

EditTargetRef EditTargetRef::of(const Document& doc, int32_t code) {
    EditTargetRef ref;
    if (code == kEditTargetQuickMask) {
        ref.document_ = &doc;
        ref.quickMask_ = true;
        return ref;
    }
    if (code < 0 || !doc.layers)
        return ref;
    // Clearing the mask bit leaves the stack index: 2 | kEditTargetMaskBit gives index 2, with
    // mask_ set below.
    const int32_t index = code & ~kEditTargetMaskBit;
    if (!doc.layers->contains(index))
        return ref;
    ref.document_ = &doc;
    ref.layer_ = doc.layers->layerAt(index);
    ref.mask_ = (code & kEditTargetMaskBit) != 0;
    return ref;
}

int32_t EditTargetRef::codeIn(const Document* doc) const {
    if (!doc || doc != document_)
        return -1;
    if (quickMask_)
        return doc->quickMaskCanvas ? kEditTargetQuickMask : -1;
    const std::shared_ptr<Layer> layer = layer_.lock();
    if (!layer || !doc->layers)
        return -1;
    const int32_t index = doc->layers->indexOf(layer.get());
    if (index < 0 || (mask_ && !layer->mask))
        return -1;
    return mask_ ? (index | kEditTargetMaskBit) : index;
}

} // namespace vesk
