/*
 * Inserts independent copies of a layer or a whole group directly above the original and makes the
 * copy active. A single layer is rebuilt field by field on a new layer, while a group is copied
 * entry by entry through duplicateBlock; both take the paging setting before they join the list.
 */
#include "document/layers/layer_stack.h"

#include <algorithm>
#include <cstring>

namespace vesk {

LayerPtr LayerStack::duplicateLayer(int32_t index) {
    if (!contains(index))
        return nullptr;
    const Layer& source = *layers[size_t(index)];
    LayerPtr copy = makeLayer(source.name + " copy");
    copy->opacity = std::clamp(source.opacity, 0.0f, 1.0f);
    copy->blendMode = source.blendMode;
    copy->hueBlend = std::clamp(source.hueBlend, 0.0f, 1.0f);
    copy->blendIf = source.blendIf;
    copy->visible = source.visible;
    copy->clipped = source.clipped;
    copy->colourTag = source.colourTag;
    if (source.isTypeLayer()) {
        copy->text = source.text;
        copy->isText = true;
    }
    copy->fill = source.fill;
    copy->adjustment = source.adjustment;

    // Tile by tile: the copy shares no tile with the source, so painting either leaves the
    // other alone.
    TiledCanvas& target = *copy->pixels;
    for (const auto& [key, tile] : source.pixels->tiles()) {
        const std::shared_ptr<Tile> into = target.tileAt(key.tx, key.ty);
        const uint8_t* from = tile->pixelsForRead();
        // The copy uses the stack's tile size and format; where a source tile's byte count
        // differs, the copy's tile keeps its initial content.
        if (into->byteSize() != tile->byteSize())
            continue;
        std::memcpy(into->pixelsForWrite(), from, size_t(tile->byteSize()));
        into->recordWrite();
    }
    if (source.mask)
        copy->restoreMask(source.snapshotMask(), source.editMask);
    adoptPaging(*copy);
    const int32_t at = index + 1;
    layers.insert(layers.begin() + at, copy);
    activeIndex = at;
    return copy;
}

int32_t LayerStack::duplicateGroup(int32_t folderIndex) {
    if (!contains(folderIndex) || !layers[size_t(folderIndex)]->isGroupFolder())
        return -1;
    const int32_t end = groupEndMarkerOf(folderIndex);
    if (end < 0)
        return -1;
    std::vector<LayerPtr> copies = duplicateBlock(end, folderIndex - end + 1);
    if (copies.empty())
        return -1;
    // The copied block runs from end marker to folder, so back() is the copied folder.
    copies.back()->name += " copy";
    copies.back()->locked = false;
    for (const LayerPtr& copy : copies)
        adoptPaging(*copy);
    layers.insert(layers.begin() + folderIndex + 1, copies.begin(), copies.end());
    // The copy has folderIndex - end + 1 entries and starts at folderIndex + 1. With end 2 and
    // folder 5, entries 6 to 9 are new and the copied folder is 9.
    activeIndex = 2 * folderIndex - end + 1;
    return activeIndex;
}

} // namespace vesk
