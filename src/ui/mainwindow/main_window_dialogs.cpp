// Layer > Layer Properties and the fill layer commands: the modal editors that preview in the
// layer while they are open and record one step when they close with a change.

#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "commands/fill_layer_commands.h"
#include "commands/layer_commands.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "ui/dialogs/layer_properties_dialog.h"
#include "ui/dialogs/solid_colour_fill_dialog.h"
#include "ui/gradient/gradient_fill_editor.h"
#include "ui/overlays/overlay_modifier_panel.h"

namespace vesk {

int MainWindow::runDialog(QDialog& dialog) {
    if (dialogPrompt_)
        return dialogPrompt_(dialog);
    return dialog.exec();
}

void MainWindow::applyLayerProperties() {
    if (!current_)
        return;
    LayerStack& stack = *current_->layers;
    const int index = stack.activeIndex;
    if (!stack.contains(index))
        return;
    const LayerPtr layer = stack.layerAt(index);
    // The dialog previews into the layer; this is what Cancel puts back.
    struct Revert {
        std::string name;
        BlendMode blendMode;
        bool locked;
        BlendIfData blendIf;
        QColor colourTag;
    } const revert{layer->name, layer->blendMode, layer->locked, layer->blendIf, layer->colourTag};
    auto putBack = [&layer, &revert] {
        layer->name = revert.name;
        layer->blendMode = revert.blendMode;
        layer->locked = revert.locked;
        layer->blendIf = revert.blendIf;
        layer->colourTag = revert.colourTag;
    };

    LayerPropertiesDialog dialog(layer, this);
    connect(&dialog, &LayerPropertiesDialog::previewChanged, this, [this] {
        if (canvas_)
            canvas_->update();
    });
    const bool accepted = runDialog(dialog) == QDialog::Accepted;
    // The step's "before" is the layer as it was before the preview touched it.
    putBack();
    if (!accepted || !current_ || current_->layers->indexOf(layer.get()) < 0) {
        if (canvas_)
            canvas_->update();
        return;
    }
    layerCommands_->pushLayerPropsStep(current_->layers->indexOf(layer.get()),
                                       QStringLiteral("Layer Properties"),
                                       [&dialog, &layer] { dialog.applyTo(*layer); });
    current_->modified = true;
    refreshLayerUi();
    updateWindowTitle();
    if (canvas_)
        canvas_->update();
}

void MainWindow::onNewFillLayer(FillKind kind) {
    if (!current_)
        return;
    if (refuseWhileStroking(QStringLiteral("Can't add a fill layer")))
        return;
    // A challenge that blocks new layers blocks fill layers too, silently like the others.
    if (current_->limits.blockNewLayers || current_->limits.isTimeUp())
        return;
    const FillData fd = FillLayerCommands(layerCommands_->host()).newFill(kind);
    if (insertFillLayer(fd))
        editActiveFill();
}

std::shared_ptr<Layer> MainWindow::insertFillLayer(const FillData& fd) {
    return FillLayerCommands(layerCommands_->host()).insertFillLayer(fd);
}

void MainWindow::editActiveFill() {
    if (!current_)
        return;
    LayerStack& stack = *current_->layers;
    const int index = stack.activeIndex;
    const LayerPtr layer = stack.contains(index) ? stack.layerAt(index) : nullptr;
    if (!layer || layer->fill.kind == FillKind::None) {
        showMessageBox(QMessageBox::Information, QStringLiteral("Fill Layer"),
                       QStringLiteral("Select a fill layer first, then choose Edit Fill Layer."));
        return;
    }
    if (layer->fill.kind == FillKind::Gradient) {
        showGradientFillPanel(index);
        return;
    }
    SolidColourFillDialog dialog(layer.get(), canvas_, current_.get(), this);
    const bool accepted = runDialog(dialog) == QDialog::Accepted;
    if (accepted)
        FillLayerCommands(layerCommands_->host())
            .recordFillEdit(layer, index, dialog.initial(), dialog.working());
    refreshLayerUi();
    if (canvas_)
        canvas_->update();
    updateWindowTitle();
}

// The editor is live: it writes the layer as the painter works and records its own steps.
void MainWindow::showGradientFillPanel(int layerIndex) {
    if (!current_ || !modifierPanel_)
        return;
    LayerStack& stack = *current_->layers;
    if (!stack.contains(layerIndex))
        return;
    const LayerPtr layer = stack.layerAt(layerIndex);
    if (!layer || layer->fill.kind != FillKind::Gradient)
        return;
    const Colour foreground = canvas_ ? canvas_->engine().foregroundColour : Colour{0.0f, 0.0f, 0.0f, 1.0f};
    const Colour background = canvas_ ? canvas_->engine().backgroundColour : Colour{1.0f, 1.0f, 1.0f, 1.0f};
    auto* editor = new GradientFillEditor(layer, layerIndex, canvas_, current_, foreground, background);
    connect(editor, &GradientFillEditor::historyChanged, this, &MainWindow::onEditorHistoryChanged);
    connect(editor, &GradientFillEditor::layoutChanged, modifierPanel_,
            &OverlayModifierPanel::resizeToContent);
    modifierPanel_->setContent(editor, QStringLiteral("Gradient Fill"));
}

void MainWindow::onGradientPathFillLayer() {
    // Needs the gradient tool's path session and its options panel; neither exists yet.
}

void MainWindow::onRasteriseFill() {
    FillLayerCommands(layerCommands_->host()).rasteriseFill();
}

} // namespace vesk
