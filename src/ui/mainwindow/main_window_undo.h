#pragma once

#include "document/undo_controller.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace vesk {

class MainWindow;

// The "Clear History" question: a warning with Yes and Cancel, Cancel the default, widened by
// a 300-pixel spacer below its last row. Built apart from showing it so its form can be read.
std::unique_ptr<QMessageBox> clearHistoryBox(int steps, const QString& megabytes, QWidget* parent);

// The main window as the undo commands see it: the current document, the command guard,
// messages, the progress dialog and the canvas refreshes. The appliers of moved entries
// (layer properties, adjustments, fills, type, masks), the temporary canvas modes (liquify,
// transforms, crop, lasso paint) and the panels join here as their parts arrive; until then
// the defaults of UndoWindow stand. Owned by the window; GUI thread only.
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
    // The crop tool's frame edits, stepped before the painting's history.
    bool cropUndo() override;
    bool cropRedo() override;

private:
    MainWindow& window_;
};

} // namespace vesk
