/*
 * Wraps tile bytes captured before an edit in a TileStep history entry and pushes it on the
 * document's history.
 */
#include "commands/pixel_step.h"

#include "document/document.h"
#include "document/history/history_entry.h"

#include <memory>

namespace vesk {

void pushPixelStep(Document& document, const std::string& label, int32_t target,
                   std::vector<TileRecord> before) {
    if (before.empty())
        return;
    auto entry = std::make_unique<HistoryEntry>();
    entry->kind = HistoryEntryKind::TileStep;
    entry->label = label;
    entry->target = target;
    // With the mask bit cleared, a layer's pixels and its mask give the same index, so both
    // resolve to one layer.
    const int32_t index = target & ~kEditTargetMaskBit;
    if (target != kEditTargetQuickMask && document.layers->contains(index))
        entry->layer = document.layers->layerAt(index);
    entry->tiles = std::move(before);
    document.history->push(std::move(entry));
}

} // namespace vesk
