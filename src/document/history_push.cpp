// The operations that build one history entry of a kind and push it.

#include "document/history.h"

#include "document/tiled_canvas.h"

namespace vesk {

// Adds up the byte size of the tiles the canvas actually holds, so empty areas cost nothing. A
// null canvas counts as 0, which lets the mask pushes below pass an absent mask without checking.
uint64_t History::canvasTileBytes(const TiledCanvas* canvas) {
    if (!canvas)
        return 0;
    uint64_t total = 0;
    for (const auto& [key, tile] : canvas->tiles())
        total += uint64_t(tile->byteSize());
    return total;
}

void History::pushLayerProperties(const std::string& label, const std::shared_ptr<Layer>& layer,
                                  int32_t target, const LayerProperties& before,
                                  const LayerProperties& after) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::LayerProperties;
    e->label = label;
    e->layer = layer;
    e->target = target;
    e->propsBefore = before;
    e->propsAfter = after;
    push(std::move(e));
}

void History::pushMaskChange(const std::string& label, const std::shared_ptr<Layer>& layer, int32_t target,
                             std::shared_ptr<TiledCanvas> maskBefore, bool editMaskBefore,
                             std::shared_ptr<TiledCanvas> maskAfter, bool editMaskAfter) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::MaskChange;
    e->label = label;
    e->layer = layer;
    e->target = target;
    // Measured while both pointers are still set: the moves below leave them null, and the sum
    // would then be 0.
    e->maskBytes = canvasTileBytes(maskBefore.get()) + canvasTileBytes(maskAfter.get());
    e->maskBefore = std::move(maskBefore);
    e->editMaskBefore = editMaskBefore;
    e->maskAfter = std::move(maskAfter);
    e->editMaskAfter = editMaskAfter;
    push(std::move(e));
}

void History::pushMoveLayerMask(const std::shared_ptr<Layer>& sourceLayer,
                                const std::shared_ptr<Layer>& targetLayer, int32_t target,
                                std::shared_ptr<TiledCanvas> sourceMask, bool sourceEditMask,
                                std::shared_ptr<TiledCanvas> targetMask, bool targetEditMask) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::MaskMoved;
    e->label = "Move Layer Mask";
    e->sourceLayer = sourceLayer;
    e->targetLayer = targetLayer;
    e->target = target;
    // As in pushMaskChange, the sizes have to be taken before the masks are moved into the entry.
    e->maskBytes = canvasTileBytes(sourceMask.get()) + canvasTileBytes(targetMask.get());
    e->sourceMask = std::move(sourceMask);
    e->sourceEditMask = sourceEditMask;
    e->targetMask = std::move(targetMask);
    e->targetEditMask = targetEditMask;
    push(std::move(e));
}

// Records a move as an offset, not as pixels. A run of mergeable moves of one target collapses
// into a single undo step: offsets (5, 0) and then (-2, 3) leave one entry holding (3, 3).
void History::pushLayerMove(int32_t target, int32_t dx, int32_t dy, const std::string& label,
                            bool mergeable) {
    if (dx == 0 && dy == 0)
        return;
    // Merging changes the newest entry in place and returns without calling push, so it is tried
    // only while no redo step exists that was recorded after that entry.
    if (mergeable && redoList_.empty() && !undoList_.empty()) {
        HistoryEntry& top = *undoList_.back();
        // Both the stored entry and the new move must be mergeable, so one non-mergeable move
        // separates the runs on either side of it.
        if (top.kind == HistoryEntryKind::LayerMoved && top.mergeable && top.target == target) {
            top.dx += dx;
            top.dy += dy;
            // Moves that cancel out, such as (5, 0) followed by (-5, 0), leave no step at all. The
            // entry is released before pop_back, because the pop destroys it and top then refers
            // to nothing.
            if (top.dx == 0 && top.dy == 0) {
                releaseEntry(top);
                undoList_.pop_back();
            }
            return;
        }
    }
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::LayerMoved;
    e->label = label;
    e->target = target;
    e->dx = dx;
    e->dy = dy;
    e->mergeable = mergeable;
    push(std::move(e));
}

// Stores only the selection as it was before the change. An empty buffer records nothing.
void History::pushSelectionChange(const std::string& label, const std::vector<uint8_t>& bytesBefore,
                                  int32_t width, int32_t height) {
    if (bytesBefore.empty())
        return;
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::Selection;
    e->label = label;
    // Selection and resize entries both hold -1 here, where the layer entries hold the caller's
    // target.
    e->target = -1;
    e->selectionWidth = width;
    e->selectionHeight = height;
    // The chunking sees a flat run of bytes without dimensions, which is why width and height are
    // kept in the entry beside the tiles.
    e->tiles = historytiles::chunkSelectionBytes(bytesBefore.data(), bytesBefore.size());
    push(std::move(e));
}

// Takes over an entry the caller has already filled; only its kind and target are overwritten
// here. Null is ignored.
void History::pushResizeStep(HistoryEntryPtr entry) {
    if (!entry)
        return;
    entry->kind = HistoryEntryKind::Resize;
    entry->target = -1;
    push(std::move(entry));
}

} // namespace vesk
