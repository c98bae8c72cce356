// The stored-selections dock's requests carried out on the current document, and the canvas
// reports the dock follows. Editing the list marks the document changed but is no undo step;
// only loading goes through the selection commands and their history.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/selection/selection_store.h"
#include "document/history/undo_controller.h"
#include "ui/panels/selection_store_panel.h"

namespace vesk {

namespace {

bool quickMaskOn(const CanvasWidget* canvas) {
    return canvas && canvas->isQuickMaskActive();
}

} // namespace

void MainWindow::finishStoredSelectionEdit() {
    if (!current_)
        return;
    current_->modified = true;
    updateTabText(documents_.indexOf(current_.get()));
    syncSelectionStorePanel();
}

void MainWindow::storeSelection(const QString& name) {
    if (!current_)
        return;
    const QByteArray utf8 = name.toUtf8();
    if (quickMaskOn(canvas_)) {
        if (current_->namedSelections.add(utf8, current_->quickMaskToSelection()) < 0)
            return;
    } else {
        if (!current_->hasSelection())
            return;
        current_->namedSelections.add(utf8, *current_->selection);
    }
    finishStoredSelectionEdit();
}

void MainWindow::updateStoredSelection(int index) {
    if (!current_)
        return;
    bool replaced = false;
    if (quickMaskOn(canvas_))
        replaced = current_->namedSelections.overwrite(index, current_->quickMaskToSelection());
    else if (current_->hasSelection())
        replaced = current_->namedSelections.overwrite(index, *current_->selection);
    if (replaced)
        finishStoredSelectionEdit();
}

// A load changes the selection that clips a stroke in flight and would land in the history
// ahead of the stroke's own step, so it waits for the stroke like every other selection command.
bool MainWindow::beginStoredSelectionLoad() {
    if (!current_ || refuseWhileStroking(QStringLiteral("Can't load a selection")))
        return false;
    if (canvas_) {
        // Liquify ends through the canvas's one path for open edits (its own end is private).
        if (canvas_->modalEdits().liquify)
            canvas_->finishActiveEdits();
        canvas_->commitFreeTransform();
        canvas_->commitSelectionTransform();
    }
    return true;
}

void MainWindow::loadStoredSelection(int index, SelectionMode mode) {
    if (!beginStoredSelectionLoad())
        return;
    if (quickMaskOn(canvas_))
        canvas_->loadSelectionIntoQuickMask(index, mode);
    else
        applyStoredSelection(index, mode);
}

void MainWindow::loadStoredSelectionAsSelection(int index, SelectionMode mode) {
    if (!beginStoredSelectionLoad())
        return;
    applyStoredSelection(index, mode);
}

void MainWindow::renameStoredSelection(int index, const QString& name) {
    if (!current_ || index < 0 || size_t(index) >= current_->namedSelections.size() || name.isEmpty())
        return;
    if (current_->namedSelections.rename(index, name.toUtf8()))
        finishStoredSelectionEdit();
}

void MainWindow::deleteStoredSelection(int index) {
    if (!current_ || index < 0 || size_t(index) >= current_->namedSelections.size())
        return;
    if (current_->namedSelections.remove(index))
        finishStoredSelectionEdit();
}

void MainWindow::refreshSelectionStoreCanStore() {
    SelectionStorePanel* panel = panels_.selectionStorePanel;
    if (!panel)
        return;
    const bool can = current_ && (current_->hasSelection() || quickMaskOn(canvas_));
    if (can != panel->hasSelection()) {
        panel->setHasSelection(can);
        panel->updateButtons();
    }
}

// Made after the canvas's own receivers of the two reports, so the dock reads the state they
// have already settled.
void MainWindow::connectStoredSelections() {
    SelectionStorePanel* panel = panels_.selectionStorePanel;
    if (!panel || !canvas_)
        return;
    connect(panel, &SelectionStorePanel::storeRequested, this, &MainWindow::storeSelection);
    connect(panel, &SelectionStorePanel::updateRequested, this, &MainWindow::updateStoredSelection);
    connect(panel, &SelectionStorePanel::loadRequested, this, &MainWindow::loadStoredSelection);
    connect(panel, &SelectionStorePanel::loadAsSelectionRequested, this,
            &MainWindow::loadStoredSelectionAsSelection);
    connect(panel, &SelectionStorePanel::renameRequested, this, &MainWindow::renameStoredSelection);
    connect(panel, &SelectionStorePanel::deleteRequested, this, &MainWindow::deleteStoredSelection);
    connect(canvas_, &CanvasWidget::quickMaskChanged, this, [this](bool active) {
        if (panels_.selectionStorePanel)
            panels_.selectionStorePanel->setQuickMaskStyle(active);
        refreshSelectionStoreCanStore();
    });
    connect(canvas_, &CanvasWidget::selectionChanged, this, [this] {
        refreshSelectionStoreCanStore();
        if (!(undo_ && undo_->jumpingHistory()))
            refreshHistoryPanel();
    });
}

} // namespace vesk
