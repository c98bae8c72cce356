// The layer commands in the window: the host they run over and the window's slots, each a
// plain forward to LayerCommands.
#include "ui/mainwindow/main_window.h"

#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "commands/layer_commands.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "filters/filter.h"
#include "filters/layer_filter_stacks.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/layer_panel.h"
#include "ui/widgets/run_on_worker.h"

#include <QAction>

namespace vesk {

// The window as the layer commands see it. GUI thread only.
class MainWindowLayerHost final : public LayerCommandHost {
public:
    // Keeps a plain reference to the window and owns nothing, so the host must not be used after
    // the window is gone.
    explicit MainWindowLayerHost(MainWindow& window) : w_(window) {}

    // Returns a shared pointer, so a command that keeps it holds the document alive even if the
    // window moves to another. It is null when no document is open.
    std::shared_ptr<Document> currentDocument() const override { return w_.current_; }
    // Without a layer panel the list is empty, the same answer as for a panel with nothing
    // selected.
    std::vector<int> selectedLayerRows() const override {
        return w_.panels_.layerPanel ? w_.panels_.layerPanel->selectedLayerIndices() : std::vector<int>();
    }
    bool refuseWhileStroking(const QString& refusal) override { return w_.refuseWhileStroking(refusal); }
    void showStatus(const QString& text, int holdMs) override { w_.showStatus(text, holdMs, QString()); }
    QString withShortcutHint(const QString& text, const QString& actionId) const override {
        return ShortcutRegistry::withShortcutHint(text, actionId);
    }
    bool newLayersHueBlending() const override { return AppSettings::instance().newLayersHueBlending(); }
    // A borrowed pointer, null while the window has no filter stacks; the window keeps ownership,
    // so callers must not delete it.
    LayerFilterStacks* filterStacks() override { return w_.filterStacks_.get(); }
    // The work runs in every case; an initialised canvas only adds a current GL context around it.
    // Work that touches GL must therefore allow for there being none.
    void withGlContext(const std::function<void()>& work) override {
        CanvasWidget* canvas = w_.canvas_;
        // Canvas and flag are read once, before the work, so that doneCurrent is paired with
        // makeCurrent on the same canvas even if the work changes the window's state.
        const bool gl = canvas && canvas->isGlInitialised();
        if (gl)
            canvas->makeCurrent();
        work();
        if (gl)
            canvas->doneCurrent();
    }
    void runOnWorker(const QString& label, const std::function<void()>& work) override {
        // The ui:: prefix is needed: inside this class the bare name finds this member function
        // and hides the free one.
        ui::runOnWorker(&w_, label, work);
    }
    bool liquifyActive() const override { return w_.canvas_ && w_.canvas_->modalEdits().liquify; }
    void finishActiveEdits() override {
        if (w_.canvas_)
            w_.canvas_->finishActiveEdits();
    }
    // Lasso paint: Clear takes the last corner of an open click-mode outline.
    bool trimLassoPaintShape() override {
        // False means that there was no canvas or nothing to trim, and no repaint is asked for.
        if (!w_.canvas_ || !w_.canvas_->trimLassoPaintShape())
            return false;
        // The outline is the canvas's own, not the painting's.
        w_.canvas_->update();
        return true;
    }
    Colour foregroundColour() const override {
        // Without a canvas the base class supplies the colour. Naming the class calls its version
        // directly; an unqualified call would come back to this override without end.
        return w_.canvas_ ? w_.canvas_->engine().foregroundColour : LayerCommandHost::foregroundColour();
    }
    Colour backgroundColour() const override {
        return w_.canvas_ ? w_.canvas_->engine().backgroundColour : LayerCommandHost::backgroundColour();
    }
    // The canvas's fill: through the selection when there is one, into the edit target.
    void fillWithColour(Colour colour, bool preserveTransparency) override {
        if (w_.canvas_)
            w_.canvas_->fillWithColour(colour, preserveTransparency);
    }

    // Finds the layer that owns the tiles by comparing addresses, since callers have just the tile
    // canvas in hand. A match on either the pixels or the mask counts, so painting on a mask
    // refreshes its layer too. If no layer of the current document matches, nothing is
    // invalidated.
    void invalidateCanvas(const TiledCanvas* canvas) override {
        const Layer* owner = nullptr;
        if (w_.current_)
            for (const LayerPtr& layer : w_.current_->layers->layers)
                if (layer->pixels.get() == canvas || layer->mask.get() == canvas)
                    owner = layer.get();
        if (owner)
            invalidateLayer(owner);
    }
    void invalidateLayer(const Layer* layer) override {
        // Captures the layer as a bare pointer, so the layer must still exist when the renderer
        // callback runs.
        w_.withCanvasRenderer([layer](PaneRenderer& r) { r.invalidateCanvas(layer); });
    }
    void invalidateAll() override { w_.invalidateCanvasCaches(); }

    // --- Adjustment, filter, selection and last-stroke commands
    void showInformation(const QString& title, const QString& text) override {
        w_.showMessageBox(QMessageBox::Information, title, text);
    }
    bool quickMaskActive() const override { return w_.canvas_ && w_.canvas_->isQuickMaskActive(); }
    void invalidateTiles(int slot, const std::vector<TileKey>& keys) override {
        // The keys are captured by reference, so the callback has to run before this call returns.
        w_.withCanvasRenderer([slot, &keys](PaneRenderer& r) { r.invalidateTiles(slot, keys); });
    }
    bool runAdjustmentDialog(Layer* layer, int mode, bool* addAsLayer) override {
        // The window fills in the canvas, the document and itself as parent, so a command only
        // names the layer and the mode. The addAsLayer pointer goes through untouched and carries
        // the second answer next to the returned bool.
        return w_.runAdjustmentDialog(layer, w_.canvas_, w_.current_.get(), &w_, mode, addAsLayer);
    }
    void runQuickMaskAdjustDialog(AdjustmentType type) override { w_.runQuickMaskAdjustDialog(type); }
    FilterDialogOutcome runFilterDialog(FilterDialogRequest request) override {
        // The request is taken by value and moved on, which avoids a second copy; it must not be
        // read here afterwards.
        return w_.runFilterDialogWindow(std::move(request));
    }
    void lastFilterChanged(const std::shared_ptr<const Filter>& filter) override { w_.setLastFilter(filter); }
    bool runFadeDialog(const std::function<void(int percent)>& preview, int& percent) override {
        // percent goes through by reference, so a value set by the dialog reaches the command.
        return w_.runFadeDialog(preview, percent);
    }

private:
    MainWindow& w_;
};

// Builds host and commands once; the test at the top makes repeated calls harmless and keeps
// references already handed out valid.
void MainWindow::createLayerCommands() {
    if (layerCommands_)
        return;
    // The host comes first because LayerCommands is constructed on a reference to it. For the same
    // reason it must live as long as the commands do.
    layerHost_ = std::make_shared<MainWindowLayerHost>(*this);
    layerCommands_ = std::make_shared<LayerCommands>(*layerHost_);
}

// The adjustment, filter, selection and last-stroke commands run over the same host.
LayerCommandHost& MainWindow::layerCommandHost() {
    // Creates the pair on demand, so the reference is valid even if this is the first call to need
    // the host.
    createLayerCommands();
    return *layerHost_;
}

std::vector<int> MainWindow::layerCommandTargets() const {
    // Uses layerCommands_ without a test, as the slots below do, so createLayerCommands must have
    // run before.
    return layerCommands_->layerCommandTargets();
}

// The change arrives as a function that has not been run; LayerCommands decides when to call it,
// so whatever it captures must be valid until then.
void MainWindow::pushLayerPropsStep(int layerIndex, const QString& label, const std::function<void()>& change) {
    layerCommands_->pushLayerPropsStep(layerIndex, label, change);
}

// LayerCommands works out the state and the window only writes it into the menu. Each action is
// tested on its own, so a missing one does not hold back the other.
void MainWindow::refreshLayerMenuState() {
    const LayerMenuState state = layerCommands_->refreshLayerMenuState();
    // setChecked emits toggled but not triggered, so a handler connected to triggered does not run
    // from this refresh.
    if (QAction* lock = commandActions_.lockTransparency)
        lock->setChecked(state.alphaLockChecked);
    if (QAction* del = commandActions_.deleteLayer)
        del->setText(state.deleteText);
}

void MainWindow::flushPendingLayerEdits() {
    // Unlike the slots this tests the pointer, so it may be called before the commands exist, when
    // they can have no edits pending.
    if (layerCommands_)
        layerCommands_->flushPendingEdits();
}

// --- Slots

void MainWindow::onAddLayer() { layerCommands_->onAddLayer(); }
// The slots from here on keep no state and check no arguments: indices and lists go through as
// received, so range checks belong in LayerCommands.
void MainWindow::onRemoveLayer() { layerCommands_->onRemoveLayer(); }
void MainWindow::removeLayerAt(int index) { layerCommands_->removeLayerAt(index); }
void MainWindow::onDuplicateLayer() { layerCommands_->onDuplicateLayer(); }
void MainWindow::duplicateLayerAt(int index) { layerCommands_->duplicateLayerAt(index); }
void MainWindow::onLayerMultiDuplicate(const std::vector<int>& blockTops, int belowLayer) {
    layerCommands_->onLayerMultiDuplicate(blockTops, belowLayer);
}
void MainWindow::onGroupLayers() { layerCommands_->onGroupLayers(); }
void MainWindow::onUngroupLayers() { layerCommands_->onUngroupLayers(); }
// Besides forwarding, this hands the result back, so callers can tell from it how the request
// went.
bool MainWindow::dissolveGroupAt(int headerIdx, const char* desc) {
    return layerCommands_->dissolveGroupAt(headerIdx, desc);
}
void MainWindow::onMergeDown() { layerCommands_->onMergeDown(); }
void MainWindow::onMergeSelectedOrToBottom() { layerCommands_->onMergeSelectedOrToBottom(); }
void MainWindow::mergeSelectedLayers(const std::vector<int>& indices, const QString& desc) {
    layerCommands_->mergeSelectedLayers(indices, desc);
}
void MainWindow::onMergeAllToNewLayer() { layerCommands_->onMergeAllToNewLayer(); }
void MainWindow::onLayerMultiReorder(const std::vector<int>& blockTops, int belowLayer) {
    layerCommands_->onLayerMultiReorder(blockTops, belowLayer);
}
void MainWindow::onLayerReverseOrder(const std::vector<int>& layerTops, int scopeHeader) {
    layerCommands_->onLayerReverseOrder(layerTops, scopeHeader);
}
void MainWindow::onLayerVisibilityChanged(int layerIndex, bool visible) {
    layerCommands_->onLayerVisibilityChanged(layerIndex, visible);
}
void MainWindow::onToggleActiveLayerVisibility() { layerCommands_->onToggleActiveLayerVisibility(); }
void MainWindow::onLayerLockChanged(int layerIndex, bool locked) {
    layerCommands_->onLayerLockChanged(layerIndex, locked);
}
void MainWindow::onToggleLockTransparency(int layerIndex, bool alphaLocked) {
    layerCommands_->onToggleLockTransparency(layerIndex, alphaLocked);
}
void MainWindow::onToggleActiveLayerAlphaLock() { layerCommands_->onToggleActiveLayerAlphaLock(); }
void MainWindow::onToggleClippingMask() { layerCommands_->onToggleClippingMask(); }
void MainWindow::onRenameLayer(int layerIndex, const QString& newName) {
    layerCommands_->onRenameLayer(layerIndex, newName);
}
void MainWindow::onToggleGroupBlending(int layerIndex) { layerCommands_->onToggleGroupBlending(layerIndex); }
void MainWindow::onToggleLayerMaskEnabled(int layerIndex) { layerCommands_->onToggleLayerMaskEnabled(layerIndex); }
void MainWindow::onSetBlendMode(BlendMode mode) { layerCommands_->onSetBlendMode(mode); }
void MainWindow::onSelectLayerAbove() { layerCommands_->onSelectLayerAbove(); }
void MainWindow::onSelectLayerBelow() { layerCommands_->onSelectLayerBelow(); }
void MainWindow::onLayerOpacityChanged(float opacity) { layerCommands_->onLayerOpacityChanged(opacity); }
void MainWindow::onLayerHueBlendChanged(float amount) { layerCommands_->onLayerHueBlendChanged(amount); }
// This and the next forward have no null test, so a caller that may run before the commands are
// built should use flushPendingLayerEdits.
void MainWindow::flushPendingOpacityStep() { layerCommands_->flushPendingOpacityStep(); }
void MainWindow::flushPendingHueBlendStep() { layerCommands_->flushPendingHueBlendStep(); }
// No colour is passed along; LayerCommands can read the current one through the host's
// foregroundColour and paint it with fillWithColour.
void MainWindow::onFillForeground() { layerCommands_->onFillForeground(); }
void MainWindow::onFillBackground() { layerCommands_->onFillBackground(); }
void MainWindow::onFillForegroundPreserve() { layerCommands_->onFillForegroundPreserve(); }
// Clear can also take the last corner of an open lasso outline, which the host offers through
// trimLassoPaintShape.
void MainWindow::onClearLayer() { layerCommands_->onClearLayer(); }
void MainWindow::clearActiveEditTarget() { layerCommands_->clearActiveEditTarget(); }
void MainWindow::onEraseLayer(int layerIndex) { layerCommands_->onEraseLayer(layerIndex); }
void MainWindow::onFlipLayer(int layerIndex, bool horizontal) { layerCommands_->onFlipLayer(layerIndex, horizontal); }

} // namespace vesk
