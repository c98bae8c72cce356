// The operations that build one history entry of a kind and push it.

#include "document/history/history.h"

#include "document/layers/layer.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk {

// Adds up the byte sizes of a canvas's tiles for the charges stored in maskBytes and layerBytes. A
// null canvas counts as 0, so callers can pass a layer's absent mask without a check. A tile is
// counted in full even when something else holds it too.
uint64_t History::canvasTileBytes(const TiledCanvas* canvas) {
    if (!canvas)
        return 0;
    uint64_t total = 0;
    for (const auto& [key, tile] : canvas->tiles())
        total += uint64_t(tile->byteSize());
    return total;
}

// Records one layer's properties on both sides of a change. The entry keeps only a weak reference
// to the layer, so the step does not keep it alive.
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

// Records a change to several layers as one undoable step. The first change fills the entry's own
// layer, target and properties, and the rest go to morePropsChanges: with three changes, one sits
// in the entry and two in the list. An empty list pushes nothing.
void History::pushLayerProperties(const std::string& label,
                                  std::vector<HistoryEntry::LayerPropsChange> changes) {
    if (changes.empty())
        return;
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::LayerProperties;
    e->label = label;
    e->layer = changes.front().layer;
    e->target = changes.front().target;
    e->propsBefore = std::move(changes.front().before);
    e->propsAfter = std::move(changes.front().after);
    // The front change now lives in the entry and its properties have been moved from. Left in the
    // list, the first layer would appear twice, the second time with moved-from values.
    changes.erase(changes.begin());
    e->morePropsChanges = std::move(changes);
    push(std::move(e));
}

// Records a mask being added, deleted or replaced, where a null canvas on either side means no
// mask. The entry shares ownership of both canvases, so a mask taken off its layer lives as long
// as the step.
void History::pushMaskChange(const std::string& label, const std::shared_ptr<Layer>& layer, int32_t target,
                             std::shared_ptr<TiledCanvas> maskBefore, bool editMaskBefore,
                             std::shared_ptr<TiledCanvas> maskAfter, bool editMaskAfter) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::MaskChange;
    e->label = label;
    e->layer = layer;
    e->target = target;
    // Measured before the moves below: they leave both pointers null, and the sum would then be 0.
    e->maskBytes = canvasTileBytes(maskBefore.get()) + canvasTileBytes(maskAfter.get());
    e->maskBefore = std::move(maskBefore);
    e->editMaskBefore = editMaskBefore;
    e->maskAfter = std::move(maskAfter);
    e->editMaskAfter = editMaskAfter;
    push(std::move(e));
}

// Covers both layers of a mask move in one entry, so source and target change together in a single
// step. The layers are held weakly, the two masks with shared ownership.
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
    // Both masks have to be counted while the parameters still hold them, before the moves that
    // follow.
    e->maskBytes = canvasTileBytes(sourceMask.get()) + canvasTileBytes(targetMask.get());
    e->sourceMask = std::move(sourceMask);
    e->sourceEditMask = sourceEditMask;
    e->targetMask = std::move(targetMask);
    e->targetEditMask = targetEditMask;
    push(std::move(e));
}

// Records a content move by an offset, folding a run of mergeable moves of one target into a
// single step. A move by (5, 0) followed by (3, -2) leaves one entry with (8, -2). The folded
// entry keeps the label of the first move. A zero offset pushes nothing.
void History::pushLayerMove(int32_t target, int32_t dx, int32_t dy, const std::string& label,
                            bool mergeable) {
    if (dx == 0 && dy == 0)
        return;
    // Only the newest undo entry can absorb the move, and only while nothing waits to be redone;
    // otherwise the move is pushed as its own entry.
    if (mergeable && redoList_.empty() && !undoList_.empty()) {
        HistoryEntry& top = *undoList_.back();
        // Both moves must be mergeable and name the same target, since one offset can describe the
        // movement of one canvas only.
        if (top.kind == HistoryEntryKind::LayerMoved && top.mergeable && top.target == target) {
            top.dx += dx;
            top.dy += dy;
            // Worked out while the entry still exists: top refers into the list, and the pop_back
            // below may destroy it.
            const DocumentChanges changes = changesOfEntry(top) | DocumentChange::History;
            // Moves that cancel out leave no step behind: (8, -2) followed by (-8, 2) gives (0,
            // 0), and the entry is dropped. It goes through releaseEntry first, because after
            // pop_back the reference is dangling.
            if (top.dx == 0 && top.dy == 0) {
                releaseEntry(top);
                undoList_.pop_back();
            }
            // This path returns without calling push, so it posts the change itself.
            postChange(changes);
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

namespace {

// Starts a Selection entry with no mask content. The target is -1 because a selection belongs to
// no layer. The caller adds either tile records or selectionWholeValue, which is still at its
// default of -1 here.
std::unique_ptr<HistoryEntry> selectionEntry(const std::string& label, int32_t width, int32_t height) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::Selection;
    e->label = label;
    e->target = -1;
    e->selectionWidth = width;
    e->selectionHeight = height;
    return e;
}

} // namespace

// Stores the selection's earlier bytes as chunk records, so the entry can be compressed and
// spilled like pixel tiles. With chunks of 4,194,304 bytes, 12,000,000 bytes become three records,
// the last holding 3,611,392. An empty vector pushes nothing.
void History::pushSelectionChange(const std::string& label, const std::vector<uint8_t>& bytesBefore,
                                  int32_t width, int32_t height) {
    if (bytesBefore.empty())
        return;
    auto e = selectionEntry(label, width, height);
    e->tiles = historytiles::chunkSelectionBytes(bytesBefore.data(), bytesBefore.size());
    push(std::move(e));
}

// Picks the cheaper form for the earlier selection. A negative wholeValue means the bytes differ
// and are stored in chunks. A value such as 255 means every byte read 255, so the entry carries
// that one number and no records.
void History::pushSelectionCopy(const std::string& label, const SelectionCopy& before, int32_t width,
                                int32_t height) {
    if (before.wholeValue < 0) {
        pushSelectionChange(label, before.bytes, width, height);
        return;
    }
    auto e = selectionEntry(label, width, height);
    e->selectionWholeValue = before.wholeValue;
    push(std::move(e));
}

// Takes an entry whose sizes, layers and records the caller has already filled in. The kind and
// target are overwritten here whatever the caller set; takeResizeStep recognises the step by that
// kind. A null entry is ignored.
void History::pushResizeStep(HistoryEntryPtr entry) {
    if (!entry)
        return;
    entry->kind = HistoryEntryKind::Resize;
    entry->target = -1;
    push(std::move(entry));
}

// Counts a layer's pixels and its mask together. A null layer, or a layer missing either canvas,
// adds 0 for what is absent.
uint64_t History::layerTileBytes(const Layer* layer) {
    if (!layer)
        return 0;
    return canvasTileBytes(layer->pixels.get()) + canvasTileBytes(layer->mask.get());
}

// The blend mode is recorded next to the settings, so one step covers a change to either or both.
void History::pushAdjustment(const std::shared_ptr<Layer>& layer, int32_t target,
                             const AdjustmentData& before, const AdjustmentData& after, BlendMode blendBefore,
                             BlendMode blendAfter) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::Adjustment;
    e->label = "Adjustment";
    e->layer = layer;
    e->target = target;
    e->adjustmentBefore = before;
    e->adjustmentAfter = after;
    e->blendModeBefore = blendBefore;
    e->blendModeAfter = blendAfter;
    push(std::move(e));
}

// Keeps the complete text settings from both sides of the edit, not a difference between them.
void History::pushTextEdit(const std::shared_ptr<Layer>& layer, int32_t target, const TextSettings& before,
                           const TextSettings& after) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::TypeLayer;
    e->label = "Edit Type";
    e->layer = layer;
    e->target = target;
    e->textBefore = before;
    e->textAfter = after;
    push(std::move(e));
}

// Unlike the adjustment and type steps, which have fixed labels, a fill step is named by its
// caller.
void History::pushFillEdit(const std::shared_ptr<Layer>& layer, int32_t target, const std::string& label,
                           const FillData& before, const FillData& after) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::FillLayer;
    e->label = label;
    e->layer = layer;
    e->target = target;
    e->fillBefore = before;
    e->fillAfter = after;
    push(std::move(e));
}

// The stacks arrive by value and are moved into the entry. Copying a HistoryFilterStack clones
// every filter, so a caller that moves its stacks in avoids that cost, and one that passes a copy
// keeps its own filters independent of the entry.
void History::pushFilterChange(const std::string& label, const std::shared_ptr<Layer>& layer, int32_t target,
                               HistoryFilterStack before, HistoryFilterStack after) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::FilterStack;
    e->label = label;
    e->layer = layer;
    e->target = target;
    // filtersBefore is what applying the entry installs: the stack before the change.
    e->filtersBefore = std::move(before);
    e->filtersAfter = std::move(after);
    push(std::move(e));
}

// Common last step of the layer-structure operations. The entry must not be null, and structureOp
// must already be set, since its default reads as Insert.
void History::pushStructure(HistoryEntryPtr e) {
    e->kind = HistoryEntryKind::Structure;
    push(std::move(e));
}

namespace {

// Fills the fields that the structure operations share. The target starts out equal to index;
// groupBlockEntry and pushReorder replace it with a position that suits their operation.
HistoryEntryPtr structureEntry(StructureOp op, const std::string& label, int32_t index, int32_t activeBefore,
                               int32_t activeAfter) {
    auto e = std::make_unique<HistoryEntry>();
    e->kind = HistoryEntryKind::Structure;
    e->structureOp = op;
    e->label = label;
    e->index = index;
    e->target = index;
    e->activeBefore = activeBefore;
    e->activeAfter = activeAfter;
    return e;
}

} // namespace

void History::pushLayerInsert(const std::string& label, int32_t index, std::shared_ptr<Layer> layer,
                              int32_t activeBefore, int32_t activeAfter) {
    auto e = structureEntry(StructureOp::Insert, label, index, activeBefore, activeAfter);
    // The layer has to be measured before the next line moves the pointer away, or the charge
    // would be 0.
    e->layerBytes = layerTileBytes(layer.get());
    e->layerA = std::move(layer);
    pushStructure(std::move(e));
}

// The layer's filter stack is passed in separately because stacks are kept by layer outside the
// Layer object. Holding the layer alone would lose its filters.
void History::pushRemoveLayer(const std::string& label, int32_t index, std::shared_ptr<Layer> layer,
                              int32_t activeBefore, int32_t activeAfter, HistoryFilterStack filters) {
    auto e = structureEntry(StructureOp::Remove, label, index, activeBefore, activeAfter);
    e->layerBytes = layerTileBytes(layer.get());
    e->layerA = std::move(layer);
    e->filtersA = std::move(filters);
    pushStructure(std::move(e));
}

// Keeps both layers that went into the merge. The upper one pairs with filtersA and the lower one
// with filtersB, and layerBytes is the sum of the two.
void History::pushMergeDown(const std::string& label, int32_t index, std::shared_ptr<Layer> upper,
                            std::shared_ptr<Layer> lower, int32_t activeBefore, int32_t activeAfter,
                            HistoryFilterStack upperFilters, HistoryFilterStack lowerFilters) {
    auto e = structureEntry(StructureOp::MergeDown, label, index, activeBefore, activeAfter);
    e->layerBytes = layerTileBytes(upper.get()) + layerTileBytes(lower.get());
    e->layerA = std::move(upper);
    e->layerB = std::move(lower);
    e->filtersA = std::move(upperFilters);
    e->filtersB = std::move(lowerFilters);
    pushStructure(std::move(e));
}

namespace {

// Grouping and dissolving record the same pair of layers: the end marker and the folder.
HistoryEntryPtr groupBlockEntry(StructureOp op, const std::string& label, int32_t endIndex,
                                int32_t folderIndex, std::shared_ptr<Layer> endMarker,
                                std::shared_ptr<Layer> folder, int32_t activeBefore, int32_t activeAfter) {
    auto e = structureEntry(op, label, endIndex, activeBefore, activeAfter);
    // The end marker's position is in index and the folder's in index2. The target moves from the
    // marker to the folder: with endIndex 2 and folderIndex 5, the entry holds index 2, index2 5
    // and target 5.
    e->index2 = folderIndex;
    e->target = folderIndex;
    e->layerA = std::move(endMarker);
    e->layerB = std::move(folder);
    return e;
}

} // namespace

void History::pushGroupLayers(const std::string& label, int32_t endIndex, int32_t folderIndex,
                              std::shared_ptr<Layer> endMarker, std::shared_ptr<Layer> folder,
                              int32_t activeBefore, int32_t activeAfter) {
    pushStructure(groupBlockEntry(StructureOp::GroupLayers, label, endIndex, folderIndex,
                                  std::move(endMarker), std::move(folder), activeBefore, activeAfter));
}

void History::pushDissolveGroup(const std::string& label, int32_t endIndex, int32_t folderIndex,
                                std::shared_ptr<Layer> endMarker, std::shared_ptr<Layer> folder,
                                int32_t activeBefore, int32_t activeAfter, HistoryFilterStack folderFilters) {
    HistoryEntryPtr e = groupBlockEntry(StructureOp::DissolveGroup, label, endIndex, folderIndex,
                                        std::move(endMarker), std::move(folder), activeBefore, activeAfter);
    // The folder is layerB of the entry, so its filters belong in filtersB.
    e->filtersB = std::move(folderFilters);
    pushStructure(std::move(e));
}

// Removes a run of layers as one step. The entry shares ownership of the layers, which keeps them
// alive once they have left the stack.
void History::pushRemoveLayers(const std::string& label, int32_t index,
                               std::vector<std::shared_ptr<Layer>> layers,
                               std::vector<HistoryFilterStack> filters, int32_t activeBefore,
                               int32_t activeAfter) {
    auto e = structureEntry(StructureOp::RemoveBlock, label, index, activeBefore, activeAfter);
    e->blockCount = int32_t(layers.size());
    // Sums over the list before it is moved into the entry; afterwards there would be nothing left
    // to count.
    for (const auto& layer : layers)
        e->layerBytes += layerTileBytes(layer.get());
    e->layers = std::move(layers);
    e->layerFilters = std::move(filters);
    pushStructure(std::move(e));
}

// Records the copies themselves, with blockCount taken from the list. No filter stacks are stored
// for this operation.
void History::pushDuplicateLayers(const std::string& label, int32_t index,
                                  std::vector<std::shared_ptr<Layer>> layers, int32_t activeBefore,
                                  int32_t activeAfter) {
    auto e = structureEntry(StructureOp::DuplicateBlock, label, index, activeBefore, activeAfter);
    e->blockCount = int32_t(layers.size());
    for (const auto& layer : layers)
        e->layerBytes += layerTileBytes(layer.get());
    e->layers = std::move(layers);
    pushStructure(std::move(e));
}

void History::pushReorder(const std::string& label, std::vector<LayerBlockMove> moves, int32_t activeBefore,
                          int32_t activeAfter) {
    auto e = structureEntry(StructureOp::MultiMove, label, 0, activeBefore, activeAfter);
    // Has to be read before the list is moved. The target is the destination of the first move, so
    // a block going from index 1 to index 4 gives 4; an empty list gives 0.
    e->target = moves.empty() ? 0 : moves.front().to;
    e->moves = std::move(moves);
    pushStructure(std::move(e));
}

// Keeps the merged layers with their indices and filter stacks. Here layerA is the result of the
// merge, whereas in a merge down it is one of the inputs. The byte charge is summed over the
// merged layers.
void History::pushMergeSelected(const std::string& label, int32_t index, std::vector<int32_t> indices,
                                std::vector<std::shared_ptr<Layer>> layers,
                                std::vector<HistoryFilterStack> filters, std::shared_ptr<Layer> result,
                                int32_t activeBefore, int32_t activeAfter) {
    auto e = structureEntry(StructureOp::MergeSelected, label, index, activeBefore, activeAfter);
    e->blockCount = int32_t(layers.size());
    for (const auto& layer : layers)
        e->layerBytes += layerTileBytes(layer.get());
    e->indices = std::move(indices);
    e->layers = std::move(layers);
    e->layerFilters = std::move(filters);
    e->layerA = std::move(result);
    pushStructure(std::move(e));
}

} // namespace vesk
