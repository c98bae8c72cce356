// The layer panel's requests to the window: one connection per panel signal, most of them
// straight to a layer command, a few small reactions of the window's own. Main thread only;
// every reaction that needs a document, the canvas or a layer at an index does nothing
// without it.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "commands/layer_commands.h"
#include "document/layers/adjustment_data.h"
#include "document/document.h"
#include "document/layers/fill_data.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "ui/panels/layer_panel.h"

namespace vesk {

namespace {

// Copies the elements in the order the panel sent them, duplicates included; an empty list gives
// an empty vector.
std::vector<int> toVector(const QList<int>& list) {
    return std::vector<int>(list.begin(), list.end());
}

} // namespace

// Sets the index and nothing else: unlike onActiveLayerChanged it commits no lasso shape,
// refreshes no rows and leaves the filter panel alone. An index outside the stack, or no document,
// leaves the active layer as it was and reports nothing, so a caller that must not go on in that
// case checks the index itself first, as the two edit reactions below do.
void MainWindow::makeLayerActive(int index) {
    if (current_ && current_->layers->contains(index))
        current_->layers->activeIndex = index;
}

// Meant to run once, after the panel and the canvas are made: a second call would connect
// everything again and each request would then be carried out twice. The reactions capture the
// window and look up the document when a signal arrives, so they stay right when another document
// becomes current.
void MainWindow::connectLayerPanel() {
    LayerPanel* panel = panels_.layerPanel;
    if (!panel)
        return;
    using P = LayerPanel;
    // The canvas's own mask commands change what the rows show.
    connect(canvas_, &CanvasWidget::maskChanged, this, [this] {
        // Tested at every signal, since the document can be gone by the time a mask changes.
        if (current_ && panels_.layerPanel)
            panels_.layerPanel->rebuild(current_->layers.get());
    });

    connect(panel, &P::activeLayerChanged, this, &MainWindow::onActiveLayerChanged);
    connect(panel, &P::addLayerRequested, this, &MainWindow::onAddLayer);
    connect(panel, &P::removeLayerRequested, this, &MainWindow::onRemoveLayer);
    connect(panel, &P::mergeDownRequested, this, &MainWindow::onMergeDown);
    connect(panel, &P::duplicateLayerRequested, this, &MainWindow::onDuplicateLayer);
    // The handler takes a std::vector, which a QList does not turn into by itself, so the three
    // multi-layer requests go through a lambda.
    connect(panel, &P::layerMultiReorderRequested, this,
            [this](const QList<int>& tops, int below) { onLayerMultiReorder(toVector(tops), below); });
    connect(panel, &P::layerMultiDuplicateRequested, this,
            [this](const QList<int>& tops, int below) { onLayerMultiDuplicate(toVector(tops), below); });
    connect(panel, &P::reverseLayerOrderRequested, this,
            [this](const QList<int>& tops, int scope) { onLayerReverseOrder(toVector(tops), scope); });
    connect(panel, &P::alphaSelectRequested, this, &MainWindow::onSelectLayerAlpha);
    connect(panel, &P::maskSelectRequested, this, &MainWindow::onSelectLayerMask);
    connect(panel, &P::groupLayersRequested, this, &MainWindow::onGroupLayers);
    connect(panel, &P::layerVisibilityChanged, this, &MainWindow::onLayerVisibilityChanged);
    connect(panel, &P::layerLockChanged, this, &MainWindow::onLayerLockChanged);

    connect(panel, &P::clipToggleRequested, this,
            [this](int index) { layerCommands_->onClipToggleRequested(index); });
    // Folding a group is a view of the panel kept with the painting: no step, no modified mark.
    connect(panel, &P::groupOpenToggled, this, [this](int index) {
        if (!current_ || !current_->layers->contains(index))
            return;
        // Valid only after the index check above, as the layer is dereferenced at once.
        Layer& folder = *current_->layers->layerAt(index);
        if (!folder.isGroupFolder())
            return;
        // The signal carries no state, so the new one comes from the layer: an open folder closes,
        // and the next signal opens it again. The refresh has to follow the flip to show it.
        folder.groupOpen = !folder.groupOpen;
        refreshLayerUi();
    });
    connect(panel, &P::ungroupRequested, this, [this](int index) {
        // The ungroup command takes no index and works from the active layer, so the clicked row
        // must become active first.
        makeLayerActive(index);
        onUngroupLayers();
    });
    connect(panel, &P::passThroughToggleRequested, this, &MainWindow::onToggleGroupBlending);
    connect(panel, &P::layerAlphaLockChanged, this, &MainWindow::onToggleLockTransparency);
    connect(panel, &P::layerNameChanged, this, &MainWindow::onRenameLayer);
    // The panel sends the type as a plain int and the cast checks nothing, so the number must be a
    // value of AdjustmentType; the fill kind below follows the same rule.
    connect(panel, &P::newAdjustmentRequested, this,
            [this](int type) { onNewAdjustmentLayer(AdjustmentType(type)); });
    connect(panel, &P::adjustmentEditRequested, this, [this](int index) {
        // Checked here although makeLayerActive checks too: with index 5 in a stack of 3 layers,
        // that call would change nothing and the editor would open on whichever layer was active
        // before.
        if (!current_ || !current_->layers->contains(index))
            return;
        makeLayerActive(index);
        editActiveAdjustment();
    });
    connect(panel, &P::newFillLayerRequested, this, [this](int kind) { onNewFillLayer(FillKind(kind)); });
    connect(panel, &P::fillEditRequested, this, [this](int index) {
        if (!current_ || !current_->layers->contains(index))
            return;
        makeLayerActive(index);
        editActiveFill();
    });
    connect(panel, &P::layerColourChanged, this,
            [this](int index, const QColor& colour) { layerCommands_->onLayerColourChanged(index, colour); });

    // The live edits: applied at once, one step per gesture; layerOpacityChangeBegin stays
    // unconnected, the first movement opens the gesture.
    connect(panel, &P::layerOpacityChanged, this, &MainWindow::onLayerOpacityChanged);
    connect(panel, &P::layerPerceptualMixChanged, this, &MainWindow::onLayerHueBlendChanged);
    connect(panel, &P::layerOpacityChangeEnd, this, [this] { layerCommands_->onLayerOpacityChangeEnd(); });
    connect(panel, &P::layerBlendModeChanged, this, &MainWindow::onSetBlendMode);
    connect(panel, &P::layerBlendModePreview, this,
            [this](BlendMode mode) { layerCommands_->onLayerBlendModePreview(mode); });
    connect(panel, &P::layerBlendModePreviewEnd, this,
            [this] { layerCommands_->onLayerBlendModePreviewEnd(); });
    connect(panel, &P::layerPropertiesRequested, this, &MainWindow::applyLayerProperties);

    // Masks: the canvas's commands act on the active layer and announce maskChanged.
    auto onActiveMask = [this](auto command) {
        // The returned reaction holds its own copy of the command, because it runs long after this
        // function and its locals are gone.
        return [this, command](int index) {
            makeLayerActive(index);
            if (canvas_)
                command(*canvas_);
        };
    };
    connect(panel, &P::addMaskRequested, this,
            onActiveMask([](CanvasWidget& c) { c.addMaskFromSelection(); }));
    // Removal goes through the layer commands instead of the canvas, so it needs no canvas check
    // and does not use onActiveMask.
    connect(panel, &P::removeMaskRequested, this, [this](int index) {
        makeLayerActive(index);
        layerCommands_->deleteLayerMask();
    });
    connect(panel, &P::maskTargetChanged, this, [this](int index, bool editMask) {
        makeLayerActive(index);
        if (canvas_)
            canvas_->setMaskEditing(editMask);
    });
    connect(panel, &P::maskPreviewToggleRequested, this, [this](int index) {
        // The preview takes the index itself, so looking at a mask does not change the active
        // layer.
        if (canvas_)
            canvas_->previewLayerMask(index);
        refreshLayerUi();
    });
    connect(panel, &P::invertMaskRequested, this, onActiveMask([](CanvasWidget& c) { c.invertMask(); }));
    // Written out because the reaction made by onActiveMask takes an index alone and could not
    // pass on the colour flag.
    connect(panel, &P::fillMaskRequested, this, [this](int index, bool white) {
        makeLayerActive(index);
        if (canvas_)
            canvas_->fillMask(white);
    });
    connect(panel, &P::applyMaskRequested, this, onActiveMask([](CanvasWidget& c) { c.applyLayerMask(); }));
    // Queued: the move runs once the panel's drag handling has returned.
    connect(
        panel, &P::maskMoveRequested, this,
        [this](int from, int to) {
            // Both indices are copies taken when the signal was sent, while the canvas is looked
            // up when the queued call runs.
            if (canvas_)
                canvas_->moveMaskToLayer(from, to);
            // Inside the queued call, so the rows are refreshed after the mask has moved and not
            // before.
            refreshLayerUi();
        },
        Qt::QueuedConnection);
    connect(panel, &P::maskEnableToggleRequested, this, &MainWindow::onToggleLayerMaskEnabled);

    connect(panel, &P::eraseLayerRequested, this, &MainWindow::onEraseLayer);
    // One handler serves both flips: true is horizontal, false vertical.
    connect(panel, &P::flipLayerHRequested, this, [this](int index) { onFlipLayer(index, true); });
    connect(panel, &P::flipLayerVRequested, this, [this](int index) { onFlipLayer(index, false); });
}

} // namespace vesk
