// Merge Down, Merge Selected and Merge All to New Layer.
#include "commands/layer_commands.h"

#include "document/document.h"
#include "document/document_stats.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/layer_filter_stacks.h"

#include <algorithm>

namespace vesk {

namespace {

// The merged-away layer now lives only in the history: it leaves tile paging.
void leavePaging(Layer& layer) {
    layer.pageable = false;
    layer.pixels->setPageable(false);
    if (layer.mask)
        layer.mask->setPageable(false);
}

} // namespace

QString LayerCommands::groupBoundaryMessage() const {
    return QStringLiteral("Can't merge across a group boundary - %1 first.")
        .arg(host_.withShortcutHint(QStringLiteral("ungroup"), QStringLiteral("layer.ungroup")));
}

// With two or more rows selected this merges the whole selection; otherwise it merges the active
// layer into the one just below it. The rows and the active index are read only after begin,
// because finishing the canvas's open edits can remove a layer and shift the indices.
void LayerCommands::onMergeDown() {
    Document* doc = begin(QStringLiteral("Can't merge"));
    if (!doc || timeUp(*doc))
        return;
    const std::vector<int> rows = host_.selectedLayerRows();
    if (rows.size() >= 2) {
        mergeSelectedLayers(rows, QStringLiteral("Merge Layers"));
        return;
    }
    LayerStack& stack = *doc->layers;
    const int e = stack.activeIndex;
    // The bottom layer, index 0, has nothing under it, so the command ends silently there.
    if (e <= 0 || stack.count() < 2 || !stack.contains(e))
        return;
    if (!stack.layerAt(e)->isOrdinary() || !stack.layerAt(e - 1)->isOrdinary()) {
        host_.showStatus(groupBoundaryMessage(), 3000);
        return;
    }
    // The lower layer receives the merge, so its earlier state must be copied first. The upper
    // layer leaves the stack whole, so holding its pointer is enough and the history step takes it
    // uncopied. Both filter stacks are also read now, because the upper layer's entry is erased
    // after the merge.
    LayerPtr lowerBefore = stack.layerAt(e - 1)->duplicate();
    LayerPtr upper = stack.layerAt(e);
    HistoryFilterStack upperFilters = filterStackOf(upper.get());
    HistoryFilterStack lowerFilters = filterStackOf(stack.layerAt(e - 1).get());
    if (!stack.mergeDown(e))
        return;
    // Read back from the stack, since the merge moves the active layer. The step stores the index
    // before and after.
    const int j = stack.activeIndex;
    eraseFilterStacks({upper.get()});
    leavePaging(*upper);
    doc->history->pushMergeDown("Merge Down", e, upper, std::move(lowerBefore), e, j, std::move(upperFilters),
                                std::move(lowerFilters));
    addStat(&doc->stats, &PaintStats::layersMerged, 2);
    doc->modified = true;
    host_.invalidateAll();
    if (stack.contains(j))
        host_.invalidateLayer(stack.layerAt(j).get());
}

// With fewer than two rows selected, everything from the bottom up to the active layer is merged:
// active index 3 gives {0, 1, 2, 3}. A folder anywhere in that range makes mergeSelectedLayers
// refuse the whole merge.
void LayerCommands::onMergeSelectedOrToBottom() {
    Document* doc = begin(QStringLiteral("Can't merge"));
    if (!doc || timeUp(*doc))
        return;
    const std::vector<int> rows = host_.selectedLayerRows();
    if (rows.size() >= 2) {
        mergeSelectedLayers(rows, QStringLiteral("Merge Selected"));
        return;
    }
    const int a = doc->layers->activeIndex;
    if (a <= 0)
        return;
    std::vector<int> all;
    for (int i = 0; i <= a; ++i)
        all.push_back(i);
    mergeSelectedLayers(std::move(all), QStringLiteral("Merge Down to Bottom"));
}

// Shared by both merge commands, which have already run begin; this method does not flush or
// finish edits itself. The list comes by value because it is cleaned up in place.
void LayerCommands::mergeSelectedLayers(std::vector<int> indices, const QString& desc) {
    const std::shared_ptr<Document> docPtr = host_.currentDocument();
    if (!docPtr || timeUp(*docPtr))
        return;
    Document& doc = *docPtr;
    LayerStack& stack = *doc.layers;
    // Stale indices go first, then duplicates. The sort must come before unique, which drops only
    // neighbouring repeats: in a stack of four, {3, 9, 1, 3} becomes {3, 1, 3}, then {1, 3, 3},
    // then {1, 3}.
    indices.erase(std::remove_if(indices.begin(), indices.end(), [&](int i) { return !stack.contains(i); }),
                  indices.end());
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (indices.size() < 2)
        return;
    // Every layer is checked before anything changes, so a refusal leaves the stack as it was.
    for (const int i : indices) {
        if (!stack.layerAt(i)->isOrdinary()) {
            host_.showStatus(groupBoundaryMessage(), 3000);
            return;
        }
    }
    const int a = stack.activeIndex;
    std::vector<LayerPtr> before;
    std::vector<const Layer*> merged;
    std::vector<HistoryFilterStack> filters;
    for (const int i : indices) {
        before.push_back(stack.layerAt(i)->duplicate());
        merged.push_back(stack.layerAt(i).get());
        filters.push_back(filterStackOf(stack.layerAt(i).get()));
    }
    // Held until the filter entries are gone, so no address is reused under the map.
    std::vector<LayerPtr> keepAlive;
    for (const int i : indices)
        keepAlive.push_back(stack.layerAt(i));
    const int d = stack.mergeSelected(indices);
    // A failed merge returns before filter entries, statistics or history are touched.
    if (d < 0)
        return;
    eraseFilterStacks(merged);
    keepAlive.clear();
    LayerPtr after = stack.layerAt(d)->duplicate();
    addStat(&doc.stats, &PaintStats::layersMerged, uint64_t(indices.size()));
    doc.history->pushMergeSelected(desc.toStdString(), d, indices, std::move(before), std::move(filters),
                                   std::move(after), a, stack.activeIndex);
    doc.modified = true;
    host_.invalidateAll();
    host_.invalidateLayer(stack.layerAt(d).get());
}

void LayerCommands::onMergeAllToNewLayer() {
    Document* doc = begin(QStringLiteral("Can't stamp visible"));
    if (!doc || creationBlocked(*doc))
        return;
    LayerStack& stack = *doc->layers;
    if (stack.count() == 0)
        return;
    const int b = stack.activeIndex;
    // Counted before the merge, so that the new layer does not count itself.
    int visible = 0;
    for (const LayerPtr& layer : stack.layers)
        if (layer->visible)
            ++visible;
    const LayerPtr merged = stack.mergeVisibleToNewLayer();
    if (!merged)
        return;
    const int c = stack.activeIndex;
    // The sources stay in the stack, so the step is a plain insert. The new layer's index is taken
    // from the active index, which relies on the merge making that layer active.
    doc->history->pushLayerInsert("Stamp Visible", c, merged->duplicate(), b, c);
    if (visible > 0)
        addStat(&doc->stats, &PaintStats::layersMerged, uint64_t(visible));
    addStat(&doc->stats, &PaintStats::layersCreated);
    doc->noteLayerCount(stack.count());
    finishStructureChange(*doc);
}

} // namespace vesk
