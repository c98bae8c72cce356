// Moving dragged blocks and reversing the order of blocks.
#include "commands/layer_commands.h"

#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

#include <algorithm>

namespace vesk {

namespace {

LayerBlock blockOf(const LayerStack& stack, int index) {
    if (stack.layerAt(index)->isGroupFolder()) {
        const int end = stack.groupEndMarkerOf(index);
        if (end >= 0)
            return {end, index - end + 1};
    }
    return {index, 1};
}

} // namespace

void LayerCommands::onLayerMultiReorder(const std::vector<int>& givenTops, int givenBelow) {
    flushPendingEdits();
    std::vector<int> blockTops = givenTops;
    blockTops.push_back(givenBelow);
    blockTops = finishCanvasEdits(blockTops);
    const int belowLayer = blockTops.back();
    blockTops.pop_back();
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr)
        return;
    Document& doc = *docPtr;
    LayerStack& stack = *doc.layers;
    std::vector<LayerBlock> blocks;
    for (const int i : blockTops)
        if (stack.contains(i))
            blocks.push_back(blockOf(stack, i));
    std::sort(blocks.begin(), blocks.end(), [](const LayerBlock& x, const LayerBlock& y) {
        return x.first != y.first ? x.first < y.first : x.count < y.count;
    });
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::vector<LayerBlock> kept;
    for (const LayerBlock& b : blocks) {
        const bool inside = std::any_of(blocks.begin(), blocks.end(), [&](const LayerBlock& o) {
            return !(o == b) && o.first <= b.first && o.first + o.count >= b.first + b.count;
        });
        if (!inside)
            kept.push_back(b);
    }
    if (kept.empty())
        return;
    for (const LayerBlock& b : kept)
        if (belowLayer >= b.first && belowLayer < b.first + b.count)
            return;
    struct Ends {
        const Layer* bottom;
        const Layer* top;
        int count;
    };
    std::vector<Ends> ends;
    for (const LayerBlock& b : kept)
        ends.push_back({stack.layerAt(b.first).get(), stack.layerAt(b.first + b.count - 1).get(), b.count});
    const Layer* anchor = stack.contains(belowLayer) ? stack.layerAt(belowLayer).get() : nullptr;
    const int a = stack.activeIndex;
    std::vector<LayerBlockMove> moves;
    for (const Ends& e : ends) {
        const int i = stack.indexOf(e.bottom);
        int l = anchor ? stack.indexOf(anchor) : -1;
        if (l >= i)
            l -= e.count;
        const int t = std::max(0, l + 1);
        if (i != t) {
            stack.reorderBlock(i, e.count, t);
            moves.push_back({i, e.count, t});
        }
        anchor = e.top;
    }
    if (!moves.empty()) {
        doc.history->pushReorder("Reorder Layers", std::move(moves), a, stack.activeIndex);
        doc.modified = true;
    }
    host_.invalidateAll();
}

void LayerCommands::onLayerReverseOrder(const std::vector<int>& givenTops, int givenScope) {
    flushPendingEdits();
    std::vector<int> layerTops = givenTops;
    layerTops.push_back(givenScope);
    layerTops = finishCanvasEdits(layerTops);
    const int scopeHeader = layerTops.back();
    layerTops.pop_back();
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr)
        return;
    Document& doc = *docPtr;
    LayerStack& stack = *doc.layers;
    const std::vector<LayerBlock> children = stack.childIndicesForReverse(scopeHeader);
    if (children.size() < 2)
        return;
    struct Part {
        const Layer* bottom;
        int count;
    };
    std::vector<Part> parts;
    for (const LayerBlock& c : children) {
        const bool takes = layerTops.empty() || std::any_of(layerTops.begin(), layerTops.end(), [&](int i) {
                               return c.first <= i && i < c.first + c.count;
                           });
        if (takes)
            parts.push_back({stack.layerAt(c.first).get(), c.count});
    }
    if (parts.size() < 2)
        return;
    const int a = stack.activeIndex;
    std::vector<LayerBlockMove> moves;
    for (size_t lo = 0, hi = parts.size() - 1; lo < hi; ++lo, --hi) {
        const int h = stack.indexOf(parts[lo].bottom);
        const int b = parts[lo].count;
        const int l = stack.indexOf(parts[hi].bottom);
        const int e = parts[hi].count;
        if (h < 0 || l < 0 || l < h + b)
            break;
        stack.reorderBlock(l, e, h);
        moves.push_back({l, e, h});
        if (h + b != l) {
            stack.reorderBlock(h + e, b, l + e - b);
            moves.push_back({h + e, b, l + e - b});
        }
    }
    if (moves.empty())
        return;
    doc.history->pushReorder("Reverse Layer Order", std::move(moves), a, stack.activeIndex);
    finishStructureChange(doc);
}

} // namespace vesk
