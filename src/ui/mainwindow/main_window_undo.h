#pragma once

#include "document/history/undo_controller.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace vesk {

class MainWindow;

// The "Clear History" question: a warning with Yes and Cancel, Cancel the default, widened by
// a 300-pixel spacer below its last row. Built apart from showing it so its form can be read.
std::unique_ptr<QMessageBox> clearHistoryBox(int steps, const QString& megabytes, QWidget* parent);

// The main window as the undo commands see it: the current document, the command guard,
// messages, the progress dialog, the canvas refreshes and the appliers of moved entries
// (layer properties, adjustments, fills, type, masks), which the window itself implements.
// The temporary canvas modes (liquify, transforms, crop, lasso paint) and the panels join
// here as their parts arrive; until then the defaults of UndoWindow stand. Owned by the
// window; GUI thread only.
class MainWindowUndo final : public UndoWindow {
public:
    explicit MainWindowUndo(MainWindow& window) : window_(window) {}

    UndoDocument* currentDocument() override;
    bool refuseWhileStroking(const QString& text) override;
    void showMessage(const QString& text, int ms) override;
    void showToast(const QString& text, int ms) override;
    bool confirmClearHistory(int steps, const QString& megabytes) override;
    void refreshLayerUi() override;
    void repaintCanvas() override;
    void dropCachedTiles(int32_t target, const std::vector<TileKey>& keys) override;
    void invalidateCanvas(int32_t target) override;
    void invalidateAllTiles() override;
    void invalidateLayer(const Layer* layer) override;
    void refreshWholeCanvas() override;
    void refreshAfterCanvasChange(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight,
                                  bool resampled) override;
    bool runWithProgress(const QString& title, const QString& label,
                         const std::function<bool(const ProgressReporter&)>& task) override;
    void updateWindowTitle() override;
    // Quick mask: undo stops at the count the canvas noted when the session began.
    bool quickMaskActive() const override;
    int quickMaskUndoBase() const override;
    void emitSelectionChanged() override;
    void restoreLayerPropsStep(const std::shared_ptr<Layer>& layer, const LayerProperties& props) override;
    void restoreAdjustmentStep(const std::shared_ptr<Layer>& layer, const AdjustmentData& data,
                               BlendMode mode) override;
    void restoreTypeLayerStep(const std::shared_ptr<Layer>& layer, const TextSettings& text) override;
    void restoreFillStep(const std::shared_ptr<Layer>& layer, const FillData& fill) override;
    void restoreLayerMaskStep(const std::shared_ptr<Layer>& layer, const std::shared_ptr<TiledCanvas>& mask,
                              bool editMask) override;
    // An editor on the canvas is closed by undo (its edits stand) before any step is undone.
    bool clearModifierPanelContent() override;
    // The layer filter panel's editor: closing it is all an undo or redo press does then.
    bool closeFilterEditor() override;
    void rebuildFilterPanel() override;
    void pointFilterPanelAtActiveLayer() override;
    // The crop tool's frame edits, stepped before the painting's history.
    bool cropUndo() override;
    bool cropRedo() override;
    // A slider drag still waiting for its step is recorded before undo and redo move.
    void flushPendingOpacityStep() override;
    // An open transform is put back before undo goes further.
    bool hasPendingSelectionTransform() const override;
    bool hasPendingFreeTransform() const override;
    void cancelSelectionTransform() override;
    void cancelFreeTransform() override;
    // Liquify: undo and redo step through the session's strokes while it is open.
    bool liquifyActive() const override;
    void undoLiquifyStroke() override;
    void redoLiquifyStroke() override;
    // Lasso paint: a commit still running lands before undo or redo moves.
    void finishPendingEdits() override;
    void settleOpenEdits() override;

private:
    MainWindow& window_;
};

} // namespace vesk
