// The three action locks (no document, liquify, quick mask) over the Edit, Select, Layer,
// Image and Filter menus, and the small synchronisers that keep entries in step with the
// current document and the canvas.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "canvas/pane_renderer.h"
#include "document/layers/adjustment_data.h"
#include "document/document.h"
#include "document/selection/selection.h"
#include "ui/brushes/brush_panel.h"

#include <QMenu>

#include <algorithm>

namespace vesk {

namespace {

using Lock = ActionLockSet::Lock;

void dropCandidate(std::vector<QAction*>& actions, const QAction* action) {
    if (action)
        actions.erase(std::remove(actions.begin(), actions.end(), action), actions.end());
}

} // namespace

void MainWindow::collectMenuActions(QMenu* menu, std::vector<QAction*>& out, const QMenu* skip) {
    if (!menu)
        return;
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            if (sub != skip)
                collectMenuActions(sub, out, skip);
        } else if (!a->isSeparator()) {
            out.push_back(a);
        }
    }
}

// A command not in this build is never enabled; disabling one is harmless.
void MainWindow::setLockedActionEnabled(QAction* action, bool enabled) {
    if (action && !(enabled && isPendingCommand(action)))
        actionLocks_.setEnabled(action, enabled);
}

void MainWindow::setDocumentActionLock(bool locked) {
    if (locked == actionLocks_.isLocked(Lock::Document))
        return;
    if (!locked) {
        actionLocks_.unlock(Lock::Document);
        applyRestrictionsToBrushPanel();
        syncWrapAroundAction();
        updateTextureSaveActions();
        return;
    }
    const CommandMenuActions& c = commandActions_;
    std::vector<QAction*> candidates;
    for (QMenu* menu : {editMenu_, c.selectMenu, c.layerMenu, c.imageMenu, c.filterMenu})
        collectMenuActions(menu, candidates);
    dropCandidate(candidates, actions_.preferences);
    for (QMenu* menu : {c.selectMenu, c.layerMenu, c.imageMenu, c.filterMenu})
        if (menu)
            candidates.push_back(menu->menuAction());
    candidates.insert(candidates.end(), documentActions_.begin(), documentActions_.end());
    actionLocks_.lock(Lock::Document, candidates);
}

// Liquify keeps Undo and Redo (they step through its strokes) and the visibility toggle.
void MainWindow::setLiquifyLock(bool locked) {
    if (!locked) {
        actionLocks_.unlock(Lock::Liquify);
        // The layer panel's editing lock lifts here once the layer panel exists.
        return;
    }
    const CommandMenuActions& c = commandActions_;
    std::vector<QAction*> candidates;
    for (QMenu* menu : {editMenu_, c.selectMenu, c.layerMenu, c.imageMenu, c.filterMenu})
        collectMenuActions(menu, candidates);
    for (const QAction* exempt : {actions_.undo, actions_.redo, c.toggleLayerVisibility})
        dropCandidate(candidates, exempt);
    actionLocks_.lock(Lock::Liquify, candidates);
    // The layer panel's blend-mode box, buttons and row drags lock here once it exists.
}

// Quick mask keeps the clipboard, Free Transform, the canvas-wide Image entries, the whole of
// Select and Filter but Liquify, and the adjustments (restricted by type elsewhere).
void MainWindow::setQuickMaskLock(bool locked) {
    if (!locked) {
        actionLocks_.unlock(Lock::QuickMask);
        return;
    }
    const CommandMenuActions& c = commandActions_;
    std::vector<QAction*> candidates;
    for (QMenu* menu : {editMenu_, c.layerMenu, c.imageMenu})
        collectMenuActions(menu, candidates, c.adjustmentsMenu);
    for (const QAction* exempt :
         {actions_.undo, actions_.redo, actions_.cut, actions_.copy, actions_.paste, actions_.freeTransform,
          c.canvasSize, c.imageSize, c.flipCanvasHorizontal})
        dropCandidate(candidates, exempt);
    if (c.liquify)
        candidates.push_back(c.liquify);
    actionLocks_.lock(Lock::QuickMask, candidates);
}

bool MainWindow::quickMaskAdjustmentApplies(AdjustmentType type) {
    switch (type) {
    case AdjustmentType::Levels:
    case AdjustmentType::Curves:
    case AdjustmentType::BrightnessContrast:
    case AdjustmentType::Invert:
    case AdjustmentType::Posterise:
    case AdjustmentType::Threshold:
        return true;
    default:
        return false;
    }
}

void MainWindow::refreshAdjustmentsMenuForQuickMask() {
    QMenu* menu = commandActions_.adjustmentsMenu;
    if (!menu)
        return;
    const bool quick = canvas_ && canvas_->isQuickMaskActive();
    menu->setTitle(quick ? QStringLiteral("Quickmask Ad&justments") : QStringLiteral("Ad&justments"));
    menu->setStyleSheet(quick ? QStringLiteral("QMenu { background: rgb(74, 34, 34); color: rgb(255, 226, 226); "
                                               "border: 1px solid rgb(120, 56, 56); }QMenu::item:selected { "
                                               "background: rgb(126, 52, 52); }QMenu::item:disabled { color: "
                                               "rgb(150, 110, 110); }")
                              : QString());
    // Through the locks: an entry another lock holds (liquify) takes the value at its release.
    for (const auto& [action, type] : adjustmentEntries_)
        setLockedActionEnabled(action, !quick || quickMaskAdjustmentApplies(type));
    // An entry the quick mask had taken away was not there for a lock that began meanwhile
    // (liquify inside the quick mask); now enabled, that lock takes it as well.
    std::vector<QAction*> entries;
    for (const auto& [action, type] : adjustmentEntries_)
        entries.push_back(action);
    for (Lock lock : {Lock::Liquify, Lock::Document})
        if (actionLocks_.isLocked(lock))
            actionLocks_.lock(lock, entries);
}

void MainWindow::toggleGreyscaleProof() {
    if (!canvas_)
        return;
    bool on = false;
    withMainRenderer([&on](PaneRenderer& r) {
        on = !r.greyscaleProof();
        r.setGreyscaleProof(on);
    });
    if (QAction* proof = commandActions_.greyscaleProof)
        proof->setChecked(on);
    syncOverlayButtonStates();
    canvas_->update();
}

// The canvas reports whether a transform can be repeated through transformRepeatChanged; the
// window keeps the last report.
void MainWindow::updateTransformAgainActions() {
    if (!canvas_)
        return;
    const bool selection = current_ && current_->selection && !current_->selection->isEmpty();
    const bool on = transformRepeatable_ && !selection;
    setLockedActionEnabled(actions_.transformAgain, on);
    setLockedActionEnabled(actions_.transformAgainCopy, on);
    refreshTransformRepeatState();
}

void MainWindow::showSelectionEdgesForTransform() {
    if (QAction* hide = commandActions_.hideSelectionEdges)
        hide->setChecked(false);
    if (canvas_)
        canvas_->setSelectionOutlineShown(true);
}

// The layer panel's selected rows become the canvas's targets; empty until the layer panel
// exists, which leaves Free Transform and liquify on the active layer.
void MainWindow::attachMultiTargets() {
    if (!canvas_)
        return;
    canvas_->setMultiLayerTargets({});
}

// The challenge mode's share of the brush panel, the colour panel's palette and the menus.
void MainWindow::applyRestrictionsToBrushPanel() {
    if (!current_)
        return;
    const LimitedMode& limits = current_->limits;
    if (panels_.brushPanel)
        panels_.brushPanel->setRestrictions(limits.blockBrushChange, limits.blockFlowBelow100,
                                            limits.blockBrushResize);
    applyPaletteRestriction();
    const bool allowed = !galleryOverDocuments_;
    setLockedActionEnabled(actions_.undo, allowed && !limits.blockUndoRedo);
    setLockedActionEnabled(actions_.redo, allowed && !limits.blockUndoRedo);
    for (QAction* a : {commandActions_.newLayer, commandActions_.duplicateLayer, commandActions_.extractStroke})
        setLockedActionEnabled(a, allowed && !limits.blockNewLayers);
    setLockedActionEnabled(commandActions_.mirrorView, allowed && !limits.blockFlipView);
    setLockedActionEnabled(actions_.unlockRestrictions, limits.hasAnyRestriction());
}

} // namespace vesk
