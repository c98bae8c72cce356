// How the window looks and what it allows while the canvas is in liquify or quick mask: the
// reactions to the canvas's mode reports, the tinted status bar and tabs, and the liquify
// layer memory.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/history/history.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/panels/undo_history_panel.h"

#include <QStatusBar>

#include <algorithm>

namespace vesk {

QString MainWindow::standardTabStyle() {
    return QStringLiteral("QTabBar::tab { background: #2a2a2a; color: #9a9a9a; padding: 4px 12px; border-top: "
                          "2px solid transparent; }QTabBar::tab:hover:!selected { background: #333333; color: "
                          "#c0c0c0; }QTabBar::tab:selected { background: #454545; color: #ffffff; border-top: 2px "
                          "solid #d9a441; }");
}

void MainWindow::connectModeReactions() {
    if (!canvas_)
        return;
    connect(canvas_, &CanvasWidget::liquifyModeChanged, this, &MainWindow::refreshLiquifyHistoryPanel);
    connect(canvas_, &CanvasWidget::liquifyHistoryChanged, this, &MainWindow::refreshLiquifyHistory);
    connect(canvas_, &CanvasWidget::quickMaskChanged, this, &MainWindow::onQuickMaskChanged);
    connect(canvas_, &CanvasWidget::selectionChanged, this, &MainWindow::showSelectionEdgesForTransform);
    connect(canvas_, &CanvasWidget::cropRequested, this, &MainWindow::onCropRequested);
    connect(canvas_, &CanvasWidget::selectAllRequested, this, &MainWindow::onSelectAll);
    connect(canvas_, &CanvasWidget::deselectRequested, this, &MainWindow::onDeselect);
    connect(canvas_, &CanvasWidget::selectInverseRequested, this, &MainWindow::onSelectInverse);
    connect(canvas_, &CanvasWidget::selectionTransformModeChanged, this, [this](bool active) {
        if (active)
            showSelectionEdgesForTransform();
    });
    connect(canvas_, &CanvasWidget::transformRepeatChanged, this, [this](bool available) {
        transformRepeatable_ = available;
        updateTransformAgainActions();
    });
}

// Liquify is tested first: quick mask entered during liquify keeps the liquify tint.
void MainWindow::applyQuickMaskChrome() {
    QString bar;
    QString tabExtra;
    if (canvas_ && canvas_->modalEdits().liquify) {
        bar = QStringLiteral("QStatusBar { background: rgb(26, 40, 58); }QStatusBar QLabel { color: rgb(210, 225, "
                             "245); }");
        tabExtra = QStringLiteral("QTabBar::tab:selected { background: rgb(40, 64, 96); color: rgb(220, 235, 255); }");
    } else if (canvas_ && canvas_->isQuickMaskActive()) {
        bar = QStringLiteral("QStatusBar { background: rgb(122, 44, 44); }QStatusBar QLabel { color: rgb(255, 232, "
                             "232); }");
        tabExtra =
            QStringLiteral("QTabBar::tab:selected { background: rgb(150, 56, 56); color: rgb(255, 236, 236); }");
    }
    statusBar()->setStyleSheet(bar);
    // The later selected-tab rule of the extra wins over the standard one.
    if (tabBar_)
        tabBar_->setStyleSheet(standardTabStyle() + tabExtra);
}

void MainWindow::onQuickMaskChanged(bool active) {
    applyQuickMaskChrome();
    setQuickMaskLock(active);
    refreshAdjustmentsMenuForQuickMask();
    if (UndoHistoryPanel* history = panels_.historyPanel; history && history->isQuickMaskSession() != active) {
        history->setQuickMaskSession(active, active && canvas_ ? std::max(0, canvas_->quickMaskUndoBase()) : 0);
        history->setStyleSheet(active ? QStringLiteral("QListWidget { background: rgb(48, 24, 24); }"
                                                       "QListWidget::item:selected { background: rgb(126, 52, 52); }"
                                                       "QLabel { color: rgb(226, 170, 170); }")
                                      : QString());
    }
    refreshHistoryPanel();
}

// The document's list, or while quick mask runs the session's own steps over its base.
void MainWindow::refreshLiquifyHistory() {
    if (canvas_ && panels_.historyPanel && canvas_->modalEdits().liquify)
        panels_.historyPanel->showLiquifyHistory(canvas_->liquifyHistoryCount(), canvas_->liquifyActiveFlag());
}

void MainWindow::refreshLiquifyHistoryPanel(bool active) {
    setLiquifyLock(active);
    // The history panel shows the session's strokes while liquify runs, the document's after.
    UndoHistoryPanel* history = panels_.historyPanel;
    if (history && history->isLiquifySession() != active) {
        history->setLiquifySession(active);
        history->setLiquifyLook(active);
    }
    if (active) {
        refreshLiquifyHistory();
        liquifyLayerMemory_.clear();
        if (current_)
            for (const LayerPtr& layer : current_->layers->layers)
                liquifyLayerMemory_.push_back({layer->opacity, layer->visible});
    } else {
        if (current_) {
            if (history)
                history->rebuild(*current_->history);
            LayerStack& stack = *current_->layers;
            // A layer added or removed meanwhile leaves no way to pair the memory with the layers.
            if (!liquifyLayerMemory_.empty() && liquifyLayerMemory_.size() == stack.layers.size())
                for (size_t i = 0; i < stack.layers.size(); ++i) {
                    stack.layers[i]->opacity = std::clamp(liquifyLayerMemory_[i].opacity, 0.0f, 1.0f);
                    stack.layers[i]->visible = liquifyLayerMemory_[i].visible;
                }
            refreshLayerUi();
            if (canvas_)
                canvas_->update();
        }
        liquifyLayerMemory_.clear();
    }
    applyQuickMaskChrome();
}

} // namespace vesk
