#include "ui/mainwindow/main_window_undo.h"

#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_properties.h"
#include "document/layers/layer_stack.h"
#include "document/layers/text_settings.h"
#include "document/tiles/tiled_canvas.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_toast.h"
#include "ui/panels/layer_filter_panel.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QProgressDialog>

namespace vesk {

// --- The window's slots

void MainWindow::onUndo() {
    undo_->onUndo();
    updateWindowTitle();
}

void MainWindow::onRedo() {
    undo_->onRedo();
    updateWindowTitle();
}

void MainWindow::withCanvasRenderer(const std::function<void(PaneRenderer&)>& invalidate) {
    if (!canvas_)
        return;
    if (PaneRenderer* renderer = canvas_->renderer()) {
        const bool gl = canvas_->isGlInitialised();
        if (gl)
            canvas_->makeCurrent();
        invalidate(*renderer);
        if (gl)
            canvas_->doneCurrent();
    }
    canvas_->update();
}

void MainWindow::invalidateCanvasCaches() {
    withCanvasRenderer([](PaneRenderer& r) { r.invalidateAll(); });
}

void MainWindow::refreshWholeCanvas() {
    if (current_)
        refreshAfterCanvasChange(current_->width(), current_->height(), current_->width(), current_->height(),
                                 false);
}

// The old size is not used: everything here reads the document as it now is.
void MainWindow::refreshAfterCanvasChange(int oldWidth, int oldHeight, int newWidth, int newHeight,
                                          bool resampled) {
    Q_UNUSED(oldWidth);
    Q_UNUSED(oldHeight);
    if (!current_)
        return;
    // The canvas's view of the painting takes the new size before the renderer is told.
    if (const auto it = canvasViews_.find(current_.get()); it != canvasViews_.end())
        it->second->syncFromSource();
    withMainRenderer([&](PaneRenderer& r) {
        r.invalidateAllTiles();
        if (resampled)
            r.setCanvasSize(newWidth, newHeight);
    });
    refreshLayerUi();
    // The navigator thumbnail follows here once the navigator exists.
    updateWindowTitle();
    updateCanvasSizeLabel();
    refreshPaintTimeLabel();
    if (canvas_) {
        emit canvas_->selectionChanged();
        // A crop frame of the old size would crop what is no longer there.
        canvas_->resetCropFrameToCanvas();
        canvas_->update();
    }
}

// --- Appliers of moved history entries

int MainWindow::liveLayerIndex(const Layer* layer) const {
    if (!current_ || !layer)
        return -1;
    return current_->layers->indexOf(layer);
}

void MainWindow::withMainRenderer(const std::function<void(PaneRenderer&)>& work) {
    if (!canvas_ || canvas_->paneCount() == 0)
        return;
    PaneRenderer* renderer = canvas_->pane(0).renderer.get();
    if (!renderer)
        return;
    const bool gl = canvas_->isGlInitialised();
    if (gl)
        canvas_->makeCurrent();
    work(*renderer);
    if (gl)
        canvas_->doneCurrent();
}

void MainWindow::restoreLayerPropsStep(const std::shared_ptr<Layer>& layer, const LayerProperties& props) {
    if (liveLayerIndex(layer.get()) < 0)
        return;
    writeLayerProperties(*layer, props);
    current_->modified = true;
    // The renderer composites with the new properties at the next frame.
    refreshLayerUi();
    if (canvas_)
        canvas_->update();
    updateWindowTitle();
}

void MainWindow::restoreAdjustmentStep(const std::shared_ptr<Layer>& layer, const AdjustmentData& data,
                                       BlendMode mode) {
    if (liveLayerIndex(layer.get()) < 0)
        return;
    layer->adjustment = data;
    layer->blendMode = mode;
    current_->modified = true;
    // An adjustment editor of the modifier panel showing this layer reloads here once the
    // panel exists.
    refreshLayerUi();
    if (canvas_)
        canvas_->update();
    updateWindowTitle();
}

void MainWindow::restoreFillStep(const std::shared_ptr<Layer>& layer, const FillData& fill) {
    const int index = liveLayerIndex(layer.get());
    if (index < 0)
        return;
    layer->fill = fill;
    current_->modified = true;
    // Marks every tile written, so each consumer of the change log reads the new pixels.
    layer->refreshFillContent();
    const TiledCanvas* pixels = layer->pixels.get();
    withMainRenderer([&](PaneRenderer& r) {
        r.invalidateLayer(index);
        r.invalidateCanvasRefs(pixels);
        r.invalidateAll();
    });
    refreshLayerUi();
    if (canvas_)
        canvas_->update();
    updateWindowTitle();
}

void MainWindow::restoreTypeLayerStep(const std::shared_ptr<Layer>& layer, const TextSettings& text) {
    const int index = liveLayerIndex(layer.get());
    if (index < 0)
        return;
    layer->text = text;
    layer->isText = true;
    current_->modified = true;
    // The pixels are cleared only when the text renderer can draw them again; without it (no
    // type tool in this build) the layer keeps the rendering it has rather than going blank.
    if (Layer::hasTextRenderer()) {
        layer->pixels->clear();
        layer->rerenderText();
        layer->pixels->touchAllTiles();
    }
    withMainRenderer([&](PaneRenderer& r) { r.invalidateLayer(index); });
    refreshLayerUi();
    if (canvas_)
        canvas_->update();
    updateWindowTitle();
}

// The window title is left as it is: a mask step's title follows from the next refresh.
void MainWindow::restoreLayerMaskStep(const std::shared_ptr<Layer>& layer,
                                      const std::shared_ptr<TiledCanvas>& mask, bool editMask) {
    if (liveLayerIndex(layer.get()) < 0)
        return;
    layer->restoreMask(mask, editMask);
    current_->modified = true;
    const Layer* raw = layer.get();
    withMainRenderer([&](PaneRenderer& r) {
        r.invalidateCanvas(raw);
        r.invalidateAll();
    });
    refreshLayerUi();
    if (canvas_)
        canvas_->update();
}

bool MainWindow::runWithProgress(const QString& title, const QString& label,
                                 const std::function<bool(const ProgressReporter&)>& task) {
    // The events processed below may run the backup tick, which must leave a painting in
    // mid-operation alone.
    struct Busy {
        int& depth;
        explicit Busy(int& d) : depth(d) { ++depth; }
        ~Busy() { --depth; }
    } busy(longOperations_);
    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 100, this);
    dialog.setWindowTitle(title);
    // Application-modal: the events processed below reach only the dialog, so its Cancel
    // button is the one input that can act while the task runs.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(300);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);
    const ProgressReporter reporter = [&dialog](int done, int total) {
        if (total > 0) {
            if (dialog.maximum() != total)
                dialog.setMaximum(total);
            dialog.setValue(std::min(done, total));
            // The end leaves nothing to cancel; a frame drawn now would show the painting
            // before the task's own refresh and be drawn again after it.
            if (done >= total)
                return true;
        }
        // User input included: excluding it would leave the Cancel button unpressable.
        QApplication::processEvents();
        return !dialog.wasCanceled();
    };
    const bool ok = task(reporter);
    dialog.reset();
    return ok;
}

// --- The adapter

UndoDocument* MainWindowUndo::currentDocument() {
    const auto& doc = window_.currentDocument();
    return doc ? &doc->undoTarget() : nullptr;
}

bool MainWindowUndo::refuseWhileStroking(const QString& text) {
    return window_.refuseWhileStroking(text);
}

void MainWindowUndo::showMessage(const QString& text, int ms) {
    window_.showStatus(text, ms, QString());
}

// The toast alone: the status bar already carries the same text.
void MainWindowUndo::showToast(const QString& text, int ms) {
    if (OverlayToast* toast = window_.toast())
        toast->showMessage(text, ms);
}

std::unique_ptr<QMessageBox> clearHistoryBox(int steps, const QString& megabytes, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Clear History"),
                                             UndoController::clearHistoryQuestion(steps),
                                             QMessageBox::Yes | QMessageBox::Cancel, parent);
    box->setInformativeText(UndoController::clearHistoryDetail(megabytes));
    box->setDefaultButton(QMessageBox::Cancel);
    // The box sizes itself to its text; the spacer keeps the two lines of detail from wrapping.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(300, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                      0, 1, grid->columnCount());
    return box;
}

bool MainWindowUndo::confirmClearHistory(int steps, const QString& megabytes) {
    const std::unique_ptr<QMessageBox> box = clearHistoryBox(steps, megabytes, &window_);
    return box->exec() == QMessageBox::Yes;
}

void MainWindowUndo::refreshLayerUi() {
    window_.refreshLayerUi();
}

bool MainWindowUndo::clearModifierPanelContent() {
    // A layer filter editor is let go through its panel, which forgets it at once; the
    // panel's closing then clears the modifier panel.
    if (closeFilterEditor())
        return true;
    OverlayModifierPanel* panel = window_.modifierPanel();
    if (!panel || !panel->content())
        return false;
    panel->clearContent();
    emit panel->closed();
    return true;
}

bool MainWindowUndo::closeFilterEditor() {
    LayerFilterPanel* panel = window_.dockPanels().layerFilterPanel;
    return panel && panel->closeEditor();
}

void MainWindowUndo::rebuildFilterPanel() {
    if (LayerFilterPanel* panel = window_.dockPanels().layerFilterPanel)
        panel->rebuild();
}

void MainWindowUndo::pointFilterPanelAtActiveLayer() {
    window_.syncLayerFilterPanel();
}

bool MainWindowUndo::cropUndo() {
    CanvasWidget* canvas = window_.canvasWidget();
    return canvas && canvas->cropUndo();
}

void MainWindowUndo::flushPendingOpacityStep() { window_.flushPendingOpacityStep(); }

bool MainWindowUndo::hasPendingSelectionTransform() const {
    const CanvasWidget* canvas = window_.canvasWidget();
    return canvas && canvas->transformState().isSelectionTransformOpen();
}

bool MainWindowUndo::hasPendingFreeTransform() const {
    const CanvasWidget* canvas = window_.canvasWidget();
    return canvas && canvas->transformState().isOpen();
}

void MainWindowUndo::cancelSelectionTransform() {
    if (CanvasWidget* canvas = window_.canvasWidget())
        canvas->cancelTransforms();
}

void MainWindowUndo::cancelFreeTransform() {
    if (CanvasWidget* canvas = window_.canvasWidget())
        canvas->cancelTransforms();
}

bool MainWindowUndo::liquifyActive() const {
    const CanvasWidget* canvas = window_.canvasWidget();
    return canvas && canvas->isLiquifyActive();
}

void MainWindowUndo::undoLiquifyStroke() {
    if (CanvasWidget* canvas = window_.canvasWidget())
        canvas->undoLiquifyStroke();
}

void MainWindowUndo::redoLiquifyStroke() {
    if (CanvasWidget* canvas = window_.canvasWidget())
        canvas->redoLiquifyStroke();
}

void MainWindowUndo::finishPendingEdits() {
    if (CanvasWidget* canvas = window_.canvasWidget())
        canvas->finishOpenEdits(true);
}

void MainWindowUndo::settleOpenEdits() {
    window_.settleOpenEdits();
}

bool MainWindowUndo::cropRedo() {
    CanvasWidget* canvas = window_.canvasWidget();
    return canvas && canvas->cropRedo();
}

void MainWindowUndo::repaintCanvas() {
    if (CanvasWidget* canvas = window_.canvasWidget())
        canvas->update();
}

namespace {

// The layer an edit-target code names in the current painting (null for the quick mask or
// a code that no longer resolves), whose proxy follows its tiles.
const Layer* layerOfTarget(const Document* doc, int32_t target) {
    if (!doc || target < 0 || target == kEditTargetQuickMask)
        return nullptr;
    const int32_t index = target & ~kEditTargetMaskBit;
    return doc->layers->contains(index) ? doc->layers->layerAt(index).get() : nullptr;
}

} // namespace

// An edit-target code is the renderer's slot of that canvas (index, 0x8000 for a mask,
// 0x4000 for the quick mask), so an entry's tiles are dropped by their keys alone.
void MainWindowUndo::dropCachedTiles(int32_t target, const std::vector<TileKey>& keys) {
    const Layer* layer = layerOfTarget(window_.currentDocument().get(), target);
    window_.withCanvasRenderer([&](PaneRenderer& r) {
        r.invalidateTiles(int(target), keys);
        r.invalidateCanvas(layer);
    });
}

// The content moved as a whole: every cached tile of the canvas goes.
void MainWindowUndo::invalidateCanvas(int32_t target) {
    const Layer* layer = layerOfTarget(window_.currentDocument().get(), target);
    window_.withCanvasRenderer([&](PaneRenderer& r) {
        r.invalidateLayer(int(target));
        r.invalidateCanvas(layer);
    });
}

void MainWindowUndo::invalidateAllTiles() {
    window_.invalidateCanvasCaches();
}

void MainWindowUndo::invalidateLayer(const Layer* layer) {
    window_.withCanvasRenderer([layer](PaneRenderer& r) { r.invalidateCanvas(layer); });
}

void MainWindowUndo::refreshWholeCanvas() {
    window_.refreshWholeCanvas();
}

void MainWindowUndo::refreshAfterCanvasChange(int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                                              int32_t newHeight, bool resampled) {
    window_.refreshAfterCanvasChange(oldWidth, oldHeight, newWidth, newHeight, resampled);
}

bool MainWindowUndo::runWithProgress(const QString& title, const QString& label,
                                     const std::function<bool(const ProgressReporter&)>& task) {
    return window_.runWithProgress(title, label, task);
}

void MainWindowUndo::updateWindowTitle() {
    window_.updateWindowTitle();
}

bool MainWindowUndo::quickMaskActive() const {
    const CanvasWidget* canvas = window_.canvasWidget();
    return canvas && canvas->isQuickMaskActive();
}

int MainWindowUndo::quickMaskUndoBase() const {
    const CanvasWidget* canvas = window_.canvasWidget();
    return canvas ? canvas->quickMaskUndoBase() : -1;
}

void MainWindowUndo::restoreLayerPropsStep(const std::shared_ptr<Layer>& layer, const LayerProperties& props) {
    window_.restoreLayerPropsStep(layer, props);
}

void MainWindowUndo::restoreAdjustmentStep(const std::shared_ptr<Layer>& layer, const AdjustmentData& data,
                                           BlendMode mode) {
    window_.restoreAdjustmentStep(layer, data, mode);
}

void MainWindowUndo::restoreTypeLayerStep(const std::shared_ptr<Layer>& layer, const TextSettings& text) {
    window_.restoreTypeLayerStep(layer, text);
}

void MainWindowUndo::restoreFillStep(const std::shared_ptr<Layer>& layer, const FillData& fill) {
    window_.restoreFillStep(layer, fill);
}

void MainWindowUndo::restoreLayerMaskStep(const std::shared_ptr<Layer>& layer,
                                          const std::shared_ptr<TiledCanvas>& mask, bool editMask) {
    window_.restoreLayerMaskStep(layer, mask, editMask);
}

void MainWindowUndo::emitSelectionChanged() {
    if (CanvasWidget* canvas = window_.canvasWidget())
        emit canvas->selectionChanged();
}

} // namespace vesk
