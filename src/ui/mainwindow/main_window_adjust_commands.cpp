// The adjustment, filter, selection and last-stroke commands in the window: the slots forward
// to the engine commands, which run over the layer commands' host; the dialogs they ask for
// are run here.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "commands/adjustment_commands.h"
#include "commands/filter_commands.h"
#include "commands/last_stroke_commands.h"
#include "commands/layer_commands.h"
#include "commands/selection_commands.h"
#include "document/document.h"
#include "filters/filter.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/adjust/quick_mask_adjust_dialog.h"
#include "ui/dialogs/fade_dialog.h"
#include "ui/filters/filter_dialog.h"

#include <QCheckBox>
#include <QPushButton>

namespace vesk {

void MainWindow::createAdjustCommands() {
    if (selectionCommands_)
        return;
    LayerCommandHost& host = layerCommandHost();
    selectionCommands_ = std::make_shared<SelectionCommands>(host);
    lastStrokeCommands_ = std::make_shared<LastStrokeCommands>(host);
    adjustmentCommands_ = std::make_shared<AdjustmentCommands>(host);
    filterCommands_ = std::make_shared<FilterCommands>(host);
}

SelectionCommands& MainWindow::selectionCommands() {
    createAdjustCommands();
    return *selectionCommands_;
}

LastStrokeCommands& MainWindow::lastStrokeCommands() {
    createAdjustCommands();
    return *lastStrokeCommands_;
}

AdjustmentCommands& MainWindow::adjustmentCommands() {
    createAdjustCommands();
    return *adjustmentCommands_;
}

FilterCommands& MainWindow::filterCommands() {
    createAdjustCommands();
    return *filterCommands_;
}

// --- Dialogs

bool MainWindow::runAdjustmentDialog(Layer* layer, CanvasWidget* canvas, Document* document, QWidget* parent,
                                     int mode, bool* addAsLayer) {
    if (addAsLayer)
        *addAsLayer = false;
    if (!layer)
        return false;
    // The engine commands' flow tests answer here.
    if (adjustmentDialogHook_)
        return adjustmentDialogHook_(layer, mode, addAsLayer);
    // Mode 1 edits an adjustment layer with its undo step; mode 0 edits the temporary layer of
    // a destructive adjustment, whose pixel step the command records itself.
    AdjustmentDialog dialog(layer, canvas, document, parent ? parent : this, mode == 1);
    dialog.setFileChooser([this](const QString& caption, const QString& filter) {
        return askForFile(FileDialog::Open, caption, QString(), filter);
    });
    if (mode == 0) {
        if (addAsLayer)
            dialog.addAsLayerButton()->show();
        // The target shows OK's bake while the dialog is open; the temporary layer stays hidden.
        dialog.setPreviewCallback([this, &dialog] {
            adjustmentCommands().refreshDestructivePreview(dialog.previewCheck()->isChecked());
        });
        dialog.refreshPreview();
    }
    const bool accepted = runDialog(dialog) == QDialog::Accepted;
    if (addAsLayer)
        *addAsLayer = accepted && dialog.addAsLayerRequested();
    return accepted;
}

void MainWindow::runQuickMaskAdjustDialog(AdjustmentType type) {
    if (!current_ || !current_->quickMaskCanvas)
        return;
    QuickMaskAdjustDialog dialog(type, canvas_, current_.get(), this);
    dialog.setFileChooser([this](const QString& caption, const QString& filter) {
        return askForFile(FileDialog::Open, caption, QString(), filter);
    });
    runDialog(dialog);
    refreshLayerUi();
    updateWindowTitle();
}

FilterDialogOutcome MainWindow::runFilterDialogWindow(FilterDialogRequest request) {
    if (filterDialogHook_)
        return filterDialogHook_(std::move(request));
    // No texture library lives in the window yet: textured filters open without one.
    FilterDialog dialog(request.document, canvas_, std::move(request.filter), this, nullptr);
    if (request.offerLayerFilter && dialog.addAsLayerButton())
        dialog.addAsLayerButton()->show();
    FilterDialogOutcome outcome;
    outcome.accepted = runDialog(dialog) == QDialog::Accepted;
    outcome.addAsLayerFilter = dialog.addAsLayerRequested();
    outcome.preserveTransparency = dialog.preservesTransparency();
    outcome.filter = dialog.takeFilter();
    return outcome;
}

bool MainWindow::runFadeDialog(const std::function<void(int percent)>& preview, int& percent) {
    FadeDialog dialog(this);
    connect(&dialog, &FadeDialog::valueChanged, this, [&preview](int p) {
        if (preview)
            preview(p);
    });
    const int result = fadeDialogHook_ ? fadeDialogHook_(dialog) : dialog.exec();
    percent = dialog.value();
    return result == QDialog::Accepted;
}

void MainWindow::runFilterDialog(std::unique_ptr<Filter> filter) {
    filterCommands().runFilterDialog(std::move(filter));
}

// --- Slots. Each first turns a pending layer-panel slider drag into its step, as the layer
// commands do, so that the steps keep the order the user made them in.

void MainWindow::onSelectAll() {
    flushPendingLayerEdits();
    selectionCommands().onSelectAll();
}
void MainWindow::onDeselect() {
    flushPendingLayerEdits();
    selectionCommands().onDeselect();
}
void MainWindow::onSelectInverse() {
    flushPendingLayerEdits();
    selectionCommands().onSelectInverse();
}
void MainWindow::applyStoredSelection(int index, SelectionMode mode) {
    flushPendingLayerEdits();
    selectionCommands().applyStoredSelection(index, mode);
}
void MainWindow::onSelectLayerAlpha(int layerIndex, SelectionMode mode) {
    flushPendingLayerEdits();
    selectionCommands().onSelectLayerAlpha(layerIndex, mode);
}
void MainWindow::onSelectLayerMask(int layerIndex, SelectionMode mode) {
    flushPendingLayerEdits();
    selectionCommands().onSelectLayerMask(layerIndex, mode);
}
void MainWindow::onFadeLastStroke() {
    flushPendingLayerEdits();
    lastStrokeCommands().onFadeLastStroke();
}
void MainWindow::onExtractLastStroke() {
    flushPendingLayerEdits();
    lastStrokeCommands().onExtractLastStroke();
}
void MainWindow::onNewAdjustmentLayer(AdjustmentType type) {
    flushPendingLayerEdits();
    adjustmentCommands().onNewAdjustmentLayer(type);
}
void MainWindow::editActiveAdjustment() {
    flushPendingLayerEdits();
    adjustmentCommands().editActiveAdjustment();
}
void MainWindow::onAdjustmentMenuItem(AdjustmentType type) {
    flushPendingLayerEdits();
    adjustmentCommands().onAdjustmentMenuItem(type);
}
void MainWindow::onLastFilterRedo() {
    flushPendingLayerEdits();
    filterCommands().onLastFilterRedo();
}
void MainWindow::addQuantiseAsLayerFilter(const QuantiseSettings& settings) {
    filterCommands().addQuantiseAsLayerFilter(settings);
}
void MainWindow::onLastFilterWithSettings() {
    flushPendingLayerEdits();
    filterCommands().onLastFilterWithSettings();
}

} // namespace vesk
