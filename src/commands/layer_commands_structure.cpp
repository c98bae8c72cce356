// Add, delete, duplicate, group and ungroup.
#include "commands/layer_commands.h"

#include "core/parallel_for.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

#include <QFloat16>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vesk {

namespace {

// Where a new layer goes: inside the active group at its top, else directly above.
int insertPosition(const LayerStack& stack) {
    const int a = stack.activeIndex;
    if (stack.contains(a) && stack.layerAt(a)->isGroupFolder())
        return a;
    return a + 1;
}

// After a removal the active index names a real row: the layer that moved into the removed
// one's place, or the new top layer when that place is past the top. A group's end marker has
// no row of its own, so the next layer above it takes over (below it when none is above); an
// end marker left active would highlight nothing and refuse the next stroke.
void settleActiveAfterRemoval(LayerStack& stack) {
    if (stack.count() == 0)
        return;
    int a = stack.contains(stack.activeIndex) ? stack.activeIndex : stack.count() - 1;
    int up = a;
    while (stack.contains(up) && stack.layerAt(up)->isGroupEnd())
        ++up;
    if (stack.contains(up)) {
        a = up;
    } else {
        while (stack.contains(a) && stack.layerAt(a)->isGroupEnd())
            --a;
    }
    if (stack.contains(a) && a != stack.activeIndex)
        stack.setActiveIndex(a);
}

// The top-level blocks of a list of indices: each valid index stands for its block, sorted,
// made distinct, and blocks inside another one dropped.
std::vector<LayerBlock> topLevelBlocks(const LayerStack& stack, const std::vector<int>& indices,
                                       bool skipEndMarkers, bool folderNeedsEnd) {
    std::vector<LayerBlock> blocks;
    for (const int i : indices) {
        if (!stack.contains(i))
            continue;
        const Layer& layer = *stack.layerAt(i);
        if (skipEndMarkers && layer.isGroupEnd())
            continue;
        LayerBlock b{i, 1};
        if (layer.isGroupFolder()) {
            const int end = stack.groupEndMarkerOf(i);
            if (end >= 0)
                b = LayerBlock{end, i - end + 1};
            else if (!folderNeedsEnd)
                b = stack.blockRange(i);
        }
        blocks.push_back(b);
    }
    std::sort(blocks.begin(), blocks.end(), [](const LayerBlock& x, const LayerBlock& y) {
        return x.first != y.first ? x.first < y.first : x.count < y.count;
    });
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::vector<LayerBlock> out;
    for (const LayerBlock& b : blocks) {
        const bool inside = std::any_of(blocks.begin(), blocks.end(), [&](const LayerBlock& o) {
            return !(o == b) && o.first <= b.first && o.first + o.count >= b.first + b.count;
        });
        if (!inside)
            out.push_back(b);
    }
    return out;
}

} // namespace

// --- Add

void LayerCommands::onAddLayer() {
    Document* doc = begin(QStringLiteral("Can't add a layer"));
    if (!doc || creationBlocked(*doc))
        return;
    LayerStack& stack = *doc->layers;
    const int a = stack.activeIndex;
    const LayerPtr layer = stack.insertLayer(insertPosition(stack), std::string());
    if (host_.newLayersHueBlending())
        layer->hueBlend = 1.0f;
    doc->history->pushLayerInsert("New Layer", stack.activeIndex, layer->duplicate(), a, stack.activeIndex);
    addStat(&doc->stats, &PaintStats::layersCreated);
    doc->noteLayerCount(stack.count());
    finishStructureChange(*doc);
}

// --- Delete

void LayerCommands::onRemoveLayer() {
    Document* doc = begin(QStringLiteral("Can't delete the layer"));
    if (!doc || timeUp(*doc))
        return;
    const std::vector<int> targets = layerCommandTargets();
    if (targets.empty())
        return;
    const LayerStack& stack = *doc->layers;
    if (targets.size() == 1 && stack.countOrdinaryLayers() <= 1 && stack.contains(targets[0]) &&
        stack.layerAt(targets[0])->isOrdinary()) {
        // A document never loses its last ordinary layer: it is emptied instead.
        clearActiveEditTarget();
        return;
    }
    for (const int index : targets)
        removeLayerAt(index);
}

void LayerCommands::removeLayerAt(int index) {
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || !docPtr->layers->contains(index))
        return;
    Document& doc = *docPtr;
    LayerStack& stack = *doc.layers;
    const LayerPtr layer = stack.layerAt(index);
    if (layer->isGroupEnd())
        return;
    if (layer->isGroupFolder()) {
        const LayerBlock block = stack.blockRange(index);
        int inside = 0;
        for (int i = block.first; i < block.first + block.count; ++i)
            if (stack.layerAt(i)->isOrdinary())
                ++inside;
        if (stack.countOrdinaryLayers() - inside > 0) {
            std::vector<LayerPtr> copies = stack.duplicateBlock(block.first, block.count);
            std::vector<HistoryFilterStack> filters;
            std::vector<const Layer*> erased;
            for (int i = block.first; i < block.first + block.count; ++i) {
                filters.push_back(filterStackOf(stack.layerAt(i).get()));
                erased.push_back(stack.layerAt(i).get());
            }
            eraseFilterStacks(erased);
            const int h = stack.activeIndex;
            stack.eraseRange(block.first, block.count);
            if (h >= block.first + block.count && stack.contains(h - block.count))
                stack.setActiveIndex(h - block.count);
            settleActiveAfterRemoval(stack);
            doc.history->pushRemoveLayers("Delete Group", block.first, std::move(copies), std::move(filters),
                                          h, stack.activeIndex);
            finishStructureChange(doc);
        } else if (dissolveGroupAt(index, "Ungroup Layers")) {
            host_.showStatus(QStringLiteral("Kept the last layer - removed the group only."), 2500);
        }
        return;
    }
    if (stack.countOrdinaryLayers() <= 1)
        return;
    LayerPtr copy = layer->duplicate();
    HistoryFilterStack filters = filterStackOf(layer.get());
    eraseFilterStacks({layer.get()});
    const int f = stack.activeIndex;
    stack.removeLayer(index);
    if (index < f && stack.contains(f - 1))
        stack.setActiveIndex(f - 1);
    settleActiveAfterRemoval(stack);
    doc.history->pushRemoveLayer("Delete Layer", index, std::move(copy), index, stack.activeIndex,
                                 std::move(filters));
    addStat(&doc.stats, &PaintStats::layersDeleted);
    finishStructureChange(doc);
}

// --- Duplicate

void LayerCommands::onDuplicateLayer() {
    Document* doc = begin(QStringLiteral("Can't duplicate the layer"));
    if (!doc || creationBlocked(*doc))
        return;
    const std::vector<int> targets = layerCommandTargets();
    if (!doc->hasSelection() && targets.size() >= 2) {
        for (const int index : targets)
            duplicateLayerAt(index);
        return;
    }
    duplicateLayerAt(doc->layers->activeIndex);
}

void LayerCommands::duplicateLayerAt(int index) {
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || !docPtr->layers->contains(index))
        return;
    Document& doc = *docPtr;
    LayerStack& stack = *doc.layers;
    const LayerPtr layer = stack.layerAt(index);
    if (layer->isGroupEnd())
        return;
    if (layer->isGroupFolder()) {
        const int c = stack.groupEndMarkerOf(index);
        if (c < 0)
            return;
        const int d = stack.duplicateGroup(index);
        if (d < 0)
            return;
        const int e = d - (index - c);
        doc.history->pushDuplicateLayers("Duplicate Group", e, stack.duplicateBlock(e, index - c + 1), index,
                                         d);
        doc.noteLayerCount(stack.count());
        finishStructureChange(doc);
        return;
    }
    if (doc.hasSelection() && !layer->isAdjustmentLayer()) {
        host_.finishActiveEdits();
        const Rect b = doc.selection->bounds();
        if (b.width > 0 && b.height > 0) {
            layerViaCopy(doc, index);
            return;
        }
    }
    const LayerPtr copy = stack.duplicateLayer(index);
    if (!copy)
        return;
    doc.history->pushLayerInsert("Duplicate Layer", stack.activeIndex, copy->duplicate(), index,
                                 stack.activeIndex);
    addStat(&doc.stats, &PaintStats::layersCreated);
    doc.noteLayerCount(stack.count());
    finishStructureChange(doc);
}

// The selected pixels of one layer into a new layer, tile by tile over the selection's
// bounds: alpha times the selection byte, the colour as it is. A destination tile is made only
// where a pixel lands. 8-bit tiles scale the alpha byte, rounded; half-float tiles scale the
// alpha half.
void LayerCommands::layerViaCopy(Document& doc, int index) {
    LayerStack& stack = *doc.layers;
    const Selection& selection = *doc.selection;
    const Rect b = selection.bounds();
    const TiledCanvas& source = *stack.layerAt(index)->pixels;
    const LayerPtr layer = stack.insertLayer(insertPosition(stack), std::string());
    TiledCanvas& target = *layer->pixels;
    const int32_t size = target.tileSize();
    const int32_t x1 = std::min(b.x + b.width, doc.width());
    const int32_t y1 = std::min(b.y + b.height, doc.height());
    const uint8_t* bytes = selection.mask().data();
    struct CopyJob {
        TileKey key;
        std::shared_ptr<Tile> from;
        const uint8_t* src = nullptr;
        std::shared_ptr<Tile> written;
    };
    std::vector<CopyJob> jobs;
    for (const TileKey& key : source.tileKeysInRect(b))
        if (std::shared_ptr<Tile> from = source.findTile(key.tx, key.ty))
            jobs.push_back(CopyJob{key, from, from->pixelsForRead(), nullptr});
    // Tiles are copied on every core. Making a destination tile (the tile map, paging) is
    // serialised, and the change log is written once all are done.
    std::mutex tileMapLock;
    parallel::forEachIndex(int64_t(jobs.size()), 0, 1, [&](int64_t k) {
        CopyJob& job = jobs[size_t(k)];
        const TileKey key = job.key;
        const Tile& from = *job.from;
        const int32_t ox = key.tx * size;
        const int32_t oy = key.ty * size;
        const bool rgba8 = from.isRgba8();
        const int bpp = from.bytesPerPixel();
        const uint8_t* src = job.src;
        std::shared_ptr<Tile> into;
        uint8_t* dst = nullptr;
        auto openTarget = [&]() {
            std::lock_guard<std::mutex> hold(tileMapLock);
            into = target.tileAt(key.tx, key.ty);
            if (into->byteSize() == from.byteSize())
                dst = into->pixelsForWrite();
            return dst != nullptr;
        };
        for (int32_t y = std::max({b.y, oy, 0}); y < std::min(y1, oy + size); ++y) {
            const uint8_t* row = bytes + size_t(y) * size_t(selection.width());
            for (int32_t x = std::max({b.x, ox, 0}); x < std::min(x1, ox + size); ++x) {
                const uint32_t s = row[x];
                if (s == 0)
                    continue;
                const size_t at = (size_t(y - oy) * size_t(size) + size_t(x - ox)) * size_t(bpp);
                if (rgba8) {
                    const uint32_t a = src[at + 3];
                    if (a == 0)
                        continue;
                    if (!dst && (into || !openTarget()))
                        break;
                    std::memcpy(dst + at, src + at, 3);
                    dst[at + 3] = uint8_t((a * s + 127) / 255);
                } else {
                    qfloat16 px[4];
                    std::memcpy(px, src + at, sizeof px);
                    const float a = float(px[3]) * float(s) / 255.0f;
                    if (!(a > 0.0f))
                        continue;
                    if (!dst && (into || !openTarget()))
                        break;
                    px[3] = qfloat16(a);
                    std::memcpy(dst + at, px, sizeof px);
                }
            }
            if (into && !dst)
                break;
        }
        if (into && dst)
            job.written = std::move(into);
    });
    for (CopyJob& job : jobs)
        if (job.written)
            job.written->recordWrite();
    target.touchAllTiles();
    doc.history->pushLayerInsert("Layer via Copy", stack.activeIndex, layer->duplicate(), index,
                                 stack.activeIndex);
    addStat(&doc.stats, &PaintStats::layersCreated);
    doc.noteLayerCount(stack.count());
    // Deselect, as the Select menu does it: its own step.
    const SelectionCopy before = doc.selection->compactCopy();
    doc.selection->clear();
    doc.selection->markChanged();
    doc.commitSelectionCopy("Deselect", before);
    finishStructureChange(doc);
}

void LayerCommands::onLayerMultiDuplicate(const std::vector<int>& givenTops, int givenBelow) {
    flushPendingEdits();
    std::vector<int> blockTops = givenTops;
    blockTops.push_back(givenBelow);
    blockTops = finishCanvasEdits(blockTops);
    const int belowLayer = blockTops.back();
    blockTops.pop_back();
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || creationBlocked(*docPtr))
        return;
    Document& doc = *docPtr;
    LayerStack& stack = *doc.layers;
    const std::vector<LayerBlock> blocks = topLevelBlocks(stack, blockTops, false, true);
    if (blocks.empty())
        return;
    std::vector<LayerPtr> all;
    for (const LayerBlock& b : blocks) {
        std::vector<LayerPtr> copies = stack.duplicateBlock(b.first, b.count);
        if (copies.empty())
            return;
        copies.back()->name += " copy";
        copies.back()->locked = false;
        all.insert(all.end(), copies.begin(), copies.end());
    }
    const int position = stack.contains(belowLayer) ? belowLayer + 1 : 0;
    const int before = stack.activeIndex;
    stack.insertLayers(position, all);
    const int n = int(all.size());
    if (stack.contains(position + n - 1))
        stack.setActiveIndex(position + n - 1);
    doc.history->pushDuplicateLayers(n < 2 ? "Duplicate Layer" : "Duplicate Layers", position,
                                     stack.duplicateBlock(position, n), before, stack.activeIndex);
    doc.noteLayerCount(stack.count());
    finishStructureChange(doc);
}

// --- Group and ungroup

void LayerCommands::onGroupLayers() {
    Document* doc = begin(QStringLiteral("Can't group layers"));
    if (!doc || creationBlocked(*doc))
        return;
    LayerStack& stack = *doc->layers;
    const int a = stack.activeIndex;
    if (!stack.contains(a) || stack.layerAt(a)->isGroupEnd())
        return;
    const std::vector<LayerBlock> blocks = topLevelBlocks(stack, host_.selectedLayerRows(), true, false);

    auto wrap = [&](int first, int count, int activeBefore) {
        const int d = stack.groupLayers(first, count, std::string());
        if (d < 0)
            return;
        const int end = stack.groupEndMarkerOf(d);
        doc->history->pushGroupLayers("Group Layers", end, d, stack.layerAt(end)->duplicate(),
                                      stack.layerAt(d)->duplicate(), activeBefore, d);
        doc->noteLayerCount(stack.count());
        finishStructureChange(*doc);
    };

    if (blocks.size() < 2) {
        const int u = blocks.empty() ? a : blocks[0].first + blocks[0].count - 1;
        if (!stack.contains(u) || stack.layerAt(u)->isGroupEnd())
            return;
        int first = u;
        int count = 1;
        if (stack.layerAt(u)->isGroupFolder()) {
            const int e = stack.groupEndMarkerOf(u);
            if (e >= 0) {
                first = e;
                count = u - e + 1;
            }
        }
        wrap(first, count, a);
        return;
    }

    // Gather the blocks directly below the topmost one, in the order they had, then wrap the
    // run. Blocks are found again by their bottom layers, since each move shifts the others.
    std::vector<const Layer*> bottoms;
    for (const LayerBlock& b : blocks)
        bottoms.push_back(stack.layerAt(b.first).get());
    const Layer* anchor = bottoms.back();
    int total = blocks.back().count;
    std::vector<LayerBlockMove> moves;
    for (int k = int(blocks.size()) - 2; k >= 0; --k) {
        const int count = blocks[size_t(k)].count;
        const int g = stack.indexOf(bottoms[size_t(k)]);
        const int f = stack.indexOf(anchor);
        const int t = f - count;
        if (g != t) {
            stack.reorderBlock(g, count, t);
            moves.push_back({g, count, t});
        }
        anchor = bottoms[size_t(k)];
        total += count;
    }
    if (!moves.empty())
        doc->history->pushReorder("Group Layers (gather)", std::move(moves), a, stack.activeIndex);
    const int c = stack.activeIndex;
    wrap(stack.indexOf(anchor), total, c);
}

void LayerCommands::onUngroupLayers() {
    Document* doc = begin(QStringLiteral("Can't ungroup"));
    if (!doc || timeUp(*doc))
        return;
    const LayerStack& stack = *doc->layers;
    int h = stack.activeIndex;
    if (!stack.contains(h))
        return;
    if (!stack.layerAt(h)->isGroupFolder())
        h = stack.groupFolderOf(h);
    if (h < 0) {
        host_.showStatus(QStringLiteral("No group to ungroup."), 2500);
        return;
    }
    dissolveGroupAt(h, "Ungroup Layers");
}

bool LayerCommands::dissolveGroupAt(int headerIdx, const char* desc) {
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || !docPtr->layers->contains(headerIdx))
        return false;
    Document& doc = *docPtr;
    LayerStack& stack = *doc.layers;
    const LayerPtr folder = stack.layerAt(headerIdx);
    if (!folder->isGroupFolder())
        return false;
    const int e = stack.groupEndMarkerOf(headerIdx);
    if (e < 0)
        return false;
    const int a = stack.activeIndex;
    LayerPtr endCopy = stack.layerAt(e)->duplicate();
    LayerPtr folderCopy = folder->duplicate();
    // The folder's filters travel with the step, so undoing the ungroup gives them back.
    HistoryFilterStack folderFilters = filterStackOf(folder.get());
    eraseFilterStacks({folder.get()});
    stack.removeAt(headerIdx);
    stack.removeAt(e);
    stack.setActiveIndex(std::clamp(a, 0, std::max(stack.count() - 1, 0)));
    doc.history->pushDissolveGroup(desc, e, headerIdx, std::move(endCopy), std::move(folderCopy), a,
                                   stack.activeIndex, std::move(folderFilters));
    finishStructureChange(doc);
    return true;
}

} // namespace vesk
