/*
 * Gives the layer commands their common frame and turns slider drags into single undo steps. begin
 * settles pending drags and canvas edits before a command, while layerCommandTargets and
 * selectedRowTargets choose the layers it acts on. Slider callbacks change the layers at once but
 * keep the starting values in pending fields, from which the flush methods later push one step.
 * Pending edits hold layers and document weakly, since either may go away before the flush.
 */
#include "commands/layer_commands.h"

#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/layer_filter_history.h"
#include "filters/layer_filter_stacks.h"

#include <algorithm>
#include <cmath>

namespace vesk {

LayerCommands::LayerCommands(LayerCommandHost& host, QObject* parent) : QObject(parent), host_(host) {
    // Each recorded opacity change restarts this single-shot timer, so the step is pushed once
    // kOpacityCoalesceMs pass without another change. Hue blending has no timer and waits for one
    // of the flush calls.
    opacityCoalesceTimer_.setSingleShot(true);
    opacityCoalesceTimer_.setInterval(kOpacityCoalesceMs);
    connect(&opacityCoalesceTimer_, &QTimer::timeout, this, &LayerCommands::flushPendingOpacityStep);
}

LayerCommands::~LayerCommands() = default;

// --- Frame

Document* LayerCommands::begin(const QString& refusal) {
    // The order matters: pending drags become steps first, so they precede the command's own step
    // in the history, and a refusal comes before finishCanvasEdits, so a refused command leaves
    // open canvas edits alone. An empty refusal skips the stroke check.
    flushPendingEdits();
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc)
        return nullptr;
    if (!refusal.isEmpty() && host_.refuseWhileStroking(refusal))
        return nullptr;
    finishCanvasEdits();
    // Fetched again, since finishing the edits runs host code that could change the current
    // document.
    return host_.currentDocument().get();
}

void LayerCommands::finishCanvasEdits() {
    host_.finishActiveEdits();
}

int LayerCommands::finishCanvasEdits(int layerIndex) {
    return finishCanvasEdits(std::vector<int>{layerIndex}).front();
}

// Layers are held by pointer across the finish and looked up again afterwards, because committing
// edits can shift indices: a layer passed as 4 comes back as 3 if one below it went away. A layer
// no longer in the stack gives a negative index, and without a current document every entry is -1;
// an index that was out of range before is returned unchanged.
std::vector<int> LayerCommands::finishCanvasEdits(const std::vector<int>& layerIndices) {
    std::vector<LayerPtr> layers;
    if (const std::shared_ptr<Document> doc = host_.currentDocument())
        for (const int i : layerIndices)
            layers.push_back(doc->layers->contains(i) ? doc->layers->layerAt(i) : nullptr);
    finishCanvasEdits();
    std::vector<int> out(layerIndices.size(), -1);
    const std::shared_ptr<Document> doc = host_.currentDocument();
    for (size_t i = 0; doc && i < layers.size(); ++i)
        out[i] = layers[i] ? doc->layers->indexOf(layers[i].get()) : layerIndices[i];
    return out;
}

bool LayerCommands::timeUp(const Document& doc) {
    return doc.limits.isTimeUp();
}

bool LayerCommands::creationBlocked(const Document& doc) {
    return doc.limits.blockNewLayers || timeUp(doc);
}

void LayerCommands::finishStructureChange(Document& doc) {
    doc.modified = true;
    host_.invalidateAll();
}

HistoryFilterStack LayerCommands::filterStackOf(const Layer* layer) {
    LayerFilterStacks* stacks = host_.filterStacks();
    return stacks ? historyFilterStackOf(*stacks, layer) : HistoryFilterStack{};
}

void LayerCommands::eraseFilterStacks(const std::vector<const Layer*>& layers) {
    LayerFilterStacks* stacks = host_.filterStacks();
    if (!stacks)
        return;
    // The GL context is made current only if at least one of the layers has a stack to destroy.
    const bool any = std::any_of(layers.begin(), layers.end(),
                                 [stacks](const Layer* l) { return stacks->stackOf(l) != nullptr; });
    if (!any)
        return;
    host_.withGlContext([&] {
        for (const Layer* layer : layers)
            stacks->erase(layer);
    });
}

std::vector<int> LayerCommands::layerCommandTargets() const {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc)
        return {};
    const LayerStack& stack = *doc->layers;
    const int a = stack.activeIndex;
    std::vector<int> rows = host_.selectedLayerRows();
    // A single row, or a selection that leaves out the active layer, doesn't count as a multiple
    // selection: the command then acts on the active layer alone.
    if (rows.size() < 2 || std::find(rows.begin(), rows.end(), a) == rows.end())
        return {a};
    // Highest index first, so deleting one target doesn't shift the ones still to come.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<int> out;
    for (const int i : rows) {
        if (!stack.contains(i))
            continue;
        // A folder's contents lie between its end marker and the folder itself, marker below. With
        // a folder at 5, its marker at 2 and rows 5, 3 and 1 selected, 3 is dropped because the
        // folder already covers it, leaving 5 and 1.
        const bool insideSelectedFolder = std::any_of(rows.begin(), rows.end(), [&](int f) {
            if (f == i || !stack.contains(f) || !stack.layerAt(f)->isGroupFolder())
                return false;
            const int end = stack.groupEndMarkerOf(f);
            return end >= 0 && i >= end && i < f;
        });
        if (!insideSelectedFolder)
            out.push_back(i);
    }
    return out;
}

// Unlike layerCommandTargets, this keeps the panel's order and leaves in rows whose folder is
// selected too.
std::vector<int> LayerCommands::selectedRowTargets() const {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc)
        return {};
    const int a = doc->layers->activeIndex;
    const std::vector<int> rows = host_.selectedLayerRows();
    if (rows.size() >= 2 && std::find(rows.begin(), rows.end(), a) != rows.end())
        return rows;
    return {a};
}

// change runs between the two snapshots, so the step covers only what it does to this layer's
// properties. The step is pushed even if the snapshots are equal.
void LayerCommands::pushLayerPropsStep(int layerIndex, const QString& label, const std::function<void()>& change) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (!layer)
        return;
    const LayerPropsSnapshot before(*layer);
    if (change)
        change();
    const LayerPropsSnapshot after(*layer);
    doc->history->pushLayerProperties(label.toStdString(), layer, layerIndex, before, after);
    doc->modified = true;
}

LayerMenuState LayerCommands::refreshLayerMenuState() const {
    LayerMenuState state;
    const std::shared_ptr<Document> doc = host_.currentDocument();
    const LayerPtr active = doc && doc->layers->contains(doc->layers->activeIndex) ? doc->layers->activeLayer()
                                                                                    : nullptr;
    state.alphaLockChecked = active && active->alphaLock;
    // Checked first: with a selection the entry reads as a cut even on the last ordinary layer.
    if (doc && doc->hasSelection())
        state.deleteText = QStringLiteral("Cut Selection");
    else if (doc && doc->layers->countOrdinaryLayers() <= 1 && layerCommandTargets().size() == 1)
        state.deleteText = QStringLiteral("Clear Layer");
    else
        state.deleteText = QStringLiteral("Delete Layer");
    return state;
}

// --- Slider edits

void LayerCommands::onLayerOpacityChanged(float opacity) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->layers->contains(doc->layers->activeIndex))
        return;
    // A drag begun on another document (the tab changed under it) is that document's step.
    if (opacityEditPending_ && opacityDocument_.lock() != doc)
        flushPendingOpacityStep();
    LayerStack& stack = *doc->layers;
    std::vector<int> targets = host_.selectedLayerRows();
    if (std::find(targets.begin(), targets.end(), stack.activeIndex) == targets.end())
        targets.push_back(stack.activeIndex);
    const float value = std::clamp(opacity, 0.0f, 1.0f);
    if (host_.liquifyActive()) {
        for (const int i : targets)
            if (stack.contains(i))
                stack.layerAt(i)->opacity = value;
        doc->postChange(DocumentChange::Pixels);
        return;
    }
    // Opacities are captured only on the first change of a drag; if later changes overwrote them,
    // undo would return to a mid-drag value.
    if (!opacityEditPending_) {
        pendingOpacityEdits_.clear();
        for (const int i : targets)
            if (stack.contains(i))
                pendingOpacityEdits_.push_back({stack.layerAt(i), i, stack.layerAt(i)->opacity});
        opacityDocument_ = doc;
        opacityEditPending_ = true;
    }
    for (const int i : targets)
        if (stack.contains(i))
            stack.layerAt(i)->opacity = value;
    // The picture follows the drag; the rows and the list follow its one step.
    doc->postChange(DocumentChange::Pixels);
    opacityCoalesceTimer_.start();
}

void LayerCommands::flushPendingOpacityStep() {
    const std::shared_ptr<Document> doc = opacityDocument_.lock();
    if (!doc || !opacityEditPending_) {
        opacityEditPending_ = false;
        pendingOpacityEdits_.clear();
        return;
    }
    opacityCoalesceTimer_.stop();
    // The pending state is cleared before the push, so a flush triggered by the history's change
    // notice finds nothing left to record.
    opacityEditPending_ = false;
    const std::vector<PendingOpacityEdit> edits = std::move(pendingOpacityEdits_);
    pendingOpacityEdits_.clear();
    opacityDocument_.reset();
    // One step for the whole drag, however many layers it moved: one undo puts them all back.
    std::vector<HistoryEntry::LayerPropsChange> changes;
    for (const PendingOpacityEdit& edit : edits) {
        // By identity: layers inserted or deleted since the drag began moved it.
        const LayerPtr layer = edit.layer.lock();
        const int index = layer ? doc->layers->indexOf(layer.get()) : -1;
        if (index < 0)
            continue;
        const LayerPropsSnapshot after(*layer);
        // A drag that ends where it began, such as 0.8 to 0.5 and back, adds no entry.
        if (std::fabs(after.opacity - edit.opacityBefore) <= 0.0001f)
            continue;
        // Only opacity differs between the two snapshots, so the step doesn't record other
        // properties changed during the drag.
        LayerPropsSnapshot before = after;
        before.opacity = edit.opacityBefore;
        changes.push_back(HistoryEntry::LayerPropsChange{layer, index, before, after});
    }
    if (!changes.empty()) {
        doc->history->pushLayerProperties("Opacity", std::move(changes));
        doc->modified = true;
    }
}

void LayerCommands::onLayerHueBlendChanged(float amount) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->layers->contains(doc->layers->activeIndex))
        return;
    LayerStack& stack = *doc->layers;
    const LayerPtr layer = stack.activeLayer();
    // A drag left pending on another layer or document is that layer's step.
    if (hueBlendEditPending_ && (hueBlendDocument_.lock() != doc || pendingHueBlendLayerRef_.lock() != layer))
        flushPendingHueBlendStep();
    if (!hueBlendEditPending_) {
        pendingHueBlendLayer_ = stack.activeIndex;
        pendingHueBlendLayerRef_ = layer;
        hueBlendDocument_ = doc;
        pendingHueBlendBefore_ = LayerPropsSnapshot(*layer);
        hueBlendEditPending_ = true;
    }
    layer->hueBlend = std::clamp(amount, 0.0f, 1.0f);
    doc->postChange(DocumentChange::Pixels);
}

void LayerCommands::flushPendingHueBlendStep() {
    const std::shared_ptr<Document> doc = hueBlendDocument_.lock();
    if (!doc || !hueBlendEditPending_) {
        hueBlendEditPending_ = false;
        return;
    }
    hueBlendEditPending_ = false;
    const LayerPtr layer = pendingHueBlendLayerRef_.lock();
    pendingHueBlendLayer_ = -1;
    pendingHueBlendLayerRef_.reset();
    hueBlendDocument_.reset();
    // Looked up now, by identity: the index stored when the drag began may be out of date.
    const int index = layer ? doc->layers->indexOf(layer.get()) : -1;
    if (index < 0)
        return;
    const LayerPropsSnapshot after(*layer);
    if (std::fabs(after.hueBlend - pendingHueBlendBefore_.hueBlend) <= 0.0001f)
        return;
    doc->history->pushLayerProperties("Hue Blending", layer, index, pendingHueBlendBefore_, after);
    doc->modified = true;
}

void LayerCommands::onLayerOpacityChangeEnd() {
    flushPendingOpacityStep();
    flushPendingHueBlendStep();
}

void LayerCommands::flushPendingEdits() {
    if (opacityEditPending_)
        flushPendingOpacityStep();
    if (hueBlendEditPending_)
        flushPendingHueBlendStep();
}

} // namespace vesk
