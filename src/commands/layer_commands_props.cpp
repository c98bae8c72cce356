// Layer property commands and the choice of the active layer.
#include "commands/layer_commands.h"

#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"

namespace vesk {

// An empty title means that begin asks for no stroke refusal. An unchanged value returns early,
// because pushLayerPropsStep records a step even when nothing differs.
void LayerCommands::onLayerVisibilityChanged(int layerIndex, bool visible) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (layer->visible == visible)
        return;
    // Liquify keeps its own strokes; the eye there is a change without a step.
    if (host_.liquifyActive()) {
        // No history step and no modified mark here, so the change has to be posted directly.
        layer->visible = visible;
        doc->postChange(DocumentChange::LayerProperties | DocumentChange::Pixels);
    } else {
        pushLayerPropsStep(layerIndex, visible ? QStringLiteral("Show Layer") : QStringLiteral("Hide Layer"),
                           [layer, visible] { layer->visible = visible; });
    }
}

// Each target row flips its own state rather than taking a common one: a shown and a hidden row
// swap. Outside liquify every row gets its own history step, so three rows take three undos.
void LayerCommands::onToggleActiveLayerVisibility() {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(doc->layers->activeIndex))
        return;
    const bool liquify = host_.liquifyActive();
    for (const int i : selectedRowTargets()) {
        if (!doc->layers->contains(i))
            continue;
        const LayerPtr layer = doc->layers->layerAt(i);
        if (liquify)
            layer->visible = !layer->visible;
        else
            pushLayerPropsStep(i, layer->visible ? QStringLiteral("Hide Layer") : QStringLiteral("Show Layer"),
                               [layer] { layer->visible = !layer->visible; });
    }
    // Under liquify the rows were changed directly, so one notice after the loop covers them all.
    if (liquify)
        doc->postChange(DocumentChange::LayerProperties | DocumentChange::Pixels);
}

void LayerCommands::onLayerLockChanged(int layerIndex, bool locked) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (layer->locked == locked)
        return;
    // The change is passed as a function so that pushLayerPropsStep can apply it within the step
    // it records. The lambda holds the layer by shared pointer, not by index.
    pushLayerPropsStep(layerIndex, locked ? QStringLiteral("Lock Layer") : QStringLiteral("Unlock Layer"),
                       [layer, locked] { layer->locked = locked; });
}

void LayerCommands::onToggleLockTransparency(int layerIndex, bool alphaLocked) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (layer->alphaLock == alphaLocked)
        return;
    pushLayerPropsStep(layerIndex,
                       alphaLocked ? QStringLiteral("Lock Transparency") : QStringLiteral("Unlock Transparency"),
                       [layer, alphaLocked] { layer->alphaLock = alphaLocked; });
}

// Unlike onToggleLockTransparency, this inverts the current value, so it needs no test for an
// unchanged one. It also has a title, so it can be refused during a stroke.
void LayerCommands::onToggleActiveLayerAlphaLock() {
    Document* doc = begin(QStringLiteral("Can't change the transparency lock"));
    if (!doc || !doc->layers->contains(doc->layers->activeIndex))
        return;
    const int a = doc->layers->activeIndex;
    const LayerPtr layer = doc->layers->layerAt(a);
    const bool locked = !layer->alphaLock;
    pushLayerPropsStep(a, locked ? QStringLiteral("Lock Transparency") : QStringLiteral("Unlock Transparency"),
                       [layer, locked] { layer->alphaLock = locked; });
}

void LayerCommands::onToggleClippingMask() {
    Document* doc = begin(QStringLiteral("Can't change the clipping mask"));
    if (!doc || !doc->layers->contains(doc->layers->activeIndex))
        return;
    const int a = doc->layers->activeIndex;
    // Index 0 is the bottom of the stack, where there is no layer below to clip to; the command
    // does nothing there.
    if (a > 0) {
        const LayerPtr layer = doc->layers->layerAt(a);
        pushLayerPropsStep(a, QStringLiteral("Clipping Mask"), [layer] { layer->clipped = !layer->clipped; });
    }
}

void LayerCommands::onClipToggleRequested(int layerIndex) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    // The bottom layer has nothing to clip to.
    if (layerIndex > 0) {
        const LayerPtr layer = doc->layers->layerAt(layerIndex);
        pushLayerPropsStep(layerIndex, QStringLiteral("Clipping Mask"),
                           [layer] { layer->clipped = !layer->clipped; });
    }
}

void LayerCommands::onRenameLayer(int layerIndex, const QString& newName) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    // The name is compared and stored as UTF-8, the encoding toStdString produces. Confirming a
    // rename without changing the text records nothing.
    const std::string name = newName.toStdString();
    if (layer->name == name)
        return;
    pushLayerPropsStep(layerIndex, QStringLiteral("Rename Layer"), [layer, name] { layer->name = name; });
}

// There is no test for an unchanged colour, so choosing the same one again still records a step.
void LayerCommands::onLayerColourChanged(int layerIndex, const QColor& colour) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    pushLayerPropsStep(layerIndex, QStringLiteral("Layer Colour"), [layer, colour] { layer->colourTag = colour; });
}

// Only a group folder has this setting; on other layers the command does nothing. onSetBlendMode
// also turns pass-through off when a folder is given a mode.
void LayerCommands::onToggleGroupBlending(int layerIndex) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (!layer->isGroupFolder())
        return;
    pushLayerPropsStep(layerIndex, QStringLiteral("Group Blending"),
                       [layer] { layer->passThrough = !layer->passThrough; });
}

void LayerCommands::onToggleLayerMaskEnabled(int layerIndex) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(layerIndex))
        return;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (!layer->mask)
        return;
    pushLayerPropsStep(layerIndex,
                       layer->maskEnabled ? QStringLiteral("Disable Layer Mask") : QStringLiteral("Enable Layer Mask"),
                       [layer] { layer->maskEnabled = !layer->maskEnabled; });
    // Turning a mask on or off changes how the layer is drawn, so its renderer cache is
    // invalidated as well as its properties recorded.
    host_.invalidateLayer(layer.get());
    host_.invalidateAll();
}

// Shows a mode on the active layer without flushing edits, recording a step or marking the
// document modified. onLayerBlendModePreviewEnd takes it back; onSetBlendMode makes a choice
// permanent.
void LayerCommands::onLayerBlendModePreview(BlendMode mode) {
    const std::shared_ptr<Document> doc = host_.currentDocument();
    if (!doc || !doc->layers->contains(doc->layers->activeIndex))
        return;
    const LayerPtr layer = doc->layers->activeLayer();
    // Only the first preview on a layer saves its mode. Going from Normal through two other modes
    // keeps Normal saved; saving each time would store a previewed mode as the one to restore.
    if (!blendPreviewActive_ || blendPreviewLayer_.lock() != layer) {
        blendModeBeforePreview_ = layer->blendMode;
        blendPreviewLayer_ = layer;
        blendPreviewActive_ = true;
    }
    layer->blendMode = mode;
    // A preview changes only the picture; the rows follow the mode once it is chosen.
    doc->postChange(DocumentChange::Pixels);
}

void LayerCommands::onLayerBlendModePreviewEnd() {
    // Without a preview, or when the layer is gone, only the preview state is reset. The mode is
    // restored through the layer reference, so it does not depend on which document is current.
    if (blendPreviewActive_)
        if (const LayerPtr layer = blendPreviewLayer_.lock()) {
            layer->blendMode = blendModeBeforePreview_;
            if (const std::shared_ptr<Document> doc = host_.currentDocument())
                doc->postChange(DocumentChange::Pixels);
        }
    blendPreviewActive_ = false;
    blendPreviewLayer_.reset();
}

void LayerCommands::onSetBlendMode(BlendMode mode) {
    Document* doc = begin(QString());
    if (!doc || !doc->layers->contains(doc->layers->activeIndex))
        return;
    const int a = doc->layers->activeIndex;
    const LayerPtr layer = doc->layers->layerAt(a);
    // During a preview the layer already carries the previewed mode, so comparing with it would
    // miss the change. If Normal was previewed as Multiply and Multiply is chosen, the saved
    // Normal makes the difference visible and a step is recorded.
    const bool previewed = blendPreviewActive_ && blendPreviewLayer_.lock() == layer;
    const BlendMode c = previewed ? blendModeBeforePreview_ : layer->blendMode;
    // Cleared once the saved mode has been read. Otherwise a later onLayerBlendModePreviewEnd
    // would put the old mode back over the chosen one.
    blendPreviewActive_ = false;
    blendPreviewLayer_.reset();
    // A pass-through folder needs a step even when the mode stays the same, because choosing one
    // turns pass-through off.
    const bool g = layer->isGroupFolder() && layer->passThrough;
    if (mode != c || g) {
        LayerPropsSnapshot before(*layer);
        // The snapshot was taken with a previewed mode possibly still on the layer, so the true
        // earlier mode is put in for undo.
        before.blendMode = c;
        layer->blendMode = mode;
        // A group given a blend mode is composited on its own.
        if (g)
            layer->passThrough = false;
        const LayerPropsSnapshot after(*layer);
        doc->history->pushLayerProperties("Blend Mode", layer, a, before, after);
        doc->modified = true;
    } else {
        // The original mode was chosen again. A preview may have left another mode on the layer,
        // so it is written back, without a step.
        layer->blendMode = mode;
        doc->postChange(DocumentChange::LayerProperties | DocumentChange::Pixels);
    }
}

void LayerCommands::onSelectLayerAbove() {
    Document* doc = begin(QStringLiteral("Can't change layer"));
    if (!doc)
        return;
    LayerStack& stack = *doc->layers;
    // The search starts just above the active layer, or at the bottom when the active index is
    // invalid. Group end rows can't be chosen here and are skipped: from 2, with a group end at 3,
    // it lands on 4. Running past the top changes nothing.
    int i = stack.contains(stack.activeIndex) ? stack.activeIndex + 1 : 0;
    while (stack.contains(i) && stack.layerAt(i)->isGroupEnd())
        ++i;
    if (!stack.contains(i) || i == stack.activeIndex)
        return;
    stack.setActiveIndex(i);
    doc->postChange(DocumentChange::LayerStructure);
}

void LayerCommands::onSelectLayerBelow() {
    Document* doc = begin(QStringLiteral("Can't change layer"));
    if (!doc)
        return;
    LayerStack& stack = *doc->layers;
    // Mirrors onSelectLayerAbove downwards: from 4, with a group end at 3, it lands on 2. From
    // index 0 the search starts at -1 and the command returns. Choosing a layer records no history
    // step and does not mark the document modified.
    int i = stack.activeIndex - 1;
    while (i >= 0 && stack.contains(i) && stack.layerAt(i)->isGroupEnd())
        --i;
    if (i < 0 || !stack.contains(i))
        return;
    stack.setActiveIndex(i);
    doc->postChange(DocumentChange::LayerStructure);
}

} // namespace vesk
