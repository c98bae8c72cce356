// One road from a change of the current painting to every view: the painting posts its change
// notice, the window folds a burst of notices into one refresh on the event loop and brings
// the panels, the titles and the menus in step. Main thread only.
#include "ui/mainwindow/main_window.h"

#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/history/history.h"
#include "document/history/undo_controller.h"
#include "document/layers/layer_stack.h"
#include "tools/transform_session.h"
#include "ui/panels/layer_filter_panel.h"
#include "ui/panels/layer_panel.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/undo_history_panel.h"

#include <QDockWidget>
#include <QMetaObject>
#include <QTimer>

namespace vesk {

namespace {

constexpr DocumentChanges kLayerViewChanges =
    DocumentChange::Pixels | DocumentChange::LayerProperties | DocumentChange::LayerStructure;
constexpr DocumentChanges kHistoryViewChanges =
    DocumentChange::History | DocumentChange::Selection | DocumentChange::QuickMask;
// What changes the rows themselves, not only what their thumbnails show.
constexpr DocumentChanges kLayerRowChanges = DocumentChange::LayerProperties | DocumentChange::LayerStructure;

// The layer thumbnails' own rate: a burst of changes is followed once, this long after the
// canvas has drawn the first of them.
constexpr int kLayerThumbnailWaitMs = 100;
// How many waits the thumbnails give the canvas to draw a frame before they render anyway
// (a hidden or not yet shown canvas draws none).
constexpr int kLayerThumbnailFrameWaits = 10;
// Dropped steps are freed after the canvas's next frame, or after this long when it draws none
// (hidden, no GL).
constexpr int kDroppedStepsWaitMs = 500;

} // namespace

void MainWindow::watchCurrentDocument() {
    const std::shared_ptr<Document> watched = watchedDocument_.lock();
    if (watched == current_ && (watchedListener_ != 0 || !current_))
        return;
    if (watched && watchedListener_ != 0)
        watched->removeChangeListener(watchedListener_);
    watchedListener_ = 0;
    watchedDocument_ = current_;
    if (current_)
        watchedListener_ = current_->addChangeListener(
            [this](Document& document, DocumentChanges changes) { onDocumentChanged(document, changes); });
}

// A drag or a command of several steps posts many notices; the views follow once, after the
// event that caused them. Nothing here runs per frame of a stroke: a stroke posts once, when
// it is committed.
void MainWindow::onDocumentChanged(Document& document, DocumentChanges changes) {
    if (&document != current_.get())
        return;
    queuedDocumentChanges_ |= changes;
    if (documentRefreshQueued_)
        return;
    documentRefreshQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { runQueuedDocumentChanges(); }, Qt::QueuedConnection);
}

void MainWindow::runQueuedDocumentChanges() {
    documentRefreshQueued_ = false;
    const DocumentChanges changes = queuedDocumentChanges_;
    if (changes)
        refreshDocumentViews(changes);
}

void MainWindow::refreshDocumentViews(DocumentChanges changes) {
    watchCurrentDocument();
    changes |= queuedDocumentChanges_;
    queuedDocumentChanges_ = {};
    const bool jumping = undo_ && undo_->jumpingHistory();
    if (changes == DocumentChanges(DocumentChange::Pixels)) {
        // A live edit without a step (a drag, a preview): the picture follows now, the rows
        // and the list when its step is pushed.
        if (!jumping && panels_.navigatorPanel && panels_.navigatorDock && panels_.navigatorDock->isVisible())
            requestNavigatorThumbnail();
        if (canvas_)
            canvas_->update();
    } else if (changes & kLayerViewChanges) {
        refreshLayerViews(bool(changes & kLayerRowChanges));
    } else if (changes & kHistoryViewChanges) {
        if (!jumping)
            refreshHistoryList();
        syncSelectionStorePanel();
        if (canvas_)
            canvas_->update();
    }
    // The canvas's own selection signal drives the marching ants' neighbours (the transform
    // edges, the stored-selection buttons).
    if ((changes & DocumentChange::Selection) && canvas_)
        emit canvas_->selectionChanged();
    if ((changes & DocumentChange::History) && current_ && current_->history->hasDroppedSteps())
        releaseDroppedStepsAfterFrame();
    refreshTitles();
    if (layerCommands_)
        refreshLayerMenuState();
}

// The redo steps a new step replaces can hold a resize's or a filter's tiles: freeing them
// took 30-60 ms, ahead of the new step's first frame. They go once the canvas has shown it.
void MainWindow::releaseDroppedStepsAfterFrame() {
    if (!droppedStepsTimer_) {
        droppedStepsTimer_ = new QTimer(this);
        droppedStepsTimer_->setSingleShot(true);
        connect(droppedStepsTimer_, &QTimer::timeout, this, [this] {
            if (const std::shared_ptr<Document> doc = droppedStepsDocument_.lock())
                doc->history->releaseDroppedSteps();
            droppedStepsDocument_.reset();
        });
        // A frame swapped after the ask shows the new step: the steps go in the next turn of
        // the event loop, after the swap.
        if (canvas_)
            connect(canvas_, &CanvasWidget::frameSwapped, this, [this] {
                if (droppedStepsTimer_->isActive())
                    droppedStepsTimer_->start(0);
            });
    }
    const std::shared_ptr<Document> earlier = droppedStepsDocument_.lock();
    if (earlier && earlier != current_)
        earlier->history->releaseDroppedSteps();
    droppedStepsDocument_ = current_;
    droppedStepsTimer_->start(kDroppedStepsWaitMs);
}

void MainWindow::refreshLayerUi() {
    refreshDocumentViews(kLayerViewChanges | DocumentChange::History);
}

void MainWindow::refreshHistoryPanel() {
    refreshDocumentViews(DocumentChange::History);
}

void MainWindow::updateWindowTitle() {
    refreshDocumentViews(DocumentChange::FileState);
}

// Cheap but for the pictures: the navigator's waits for 250 ms of quiet, and is skipped while
// its dock is hidden or a history jump replays its steps one by one; the rows' thumbnails of a
// change of pixels alone follow after the canvas's frame (a filter's OK would otherwise sample
// every layer before the result is shown).
void MainWindow::refreshLayerViews(bool rowsChanged) {
    // An editor in the modifier panel whose layer went (or belongs to another painting) lets go first.
    syncModifierPanel();
    if (!current_) {
        if (panels_.layerFilterPanel) {
            panels_.layerFilterPanel->setDocument(current_);
            syncLayerFilterPanel();
        }
        if (panels_.historyPanel)
            panels_.historyPanel->showNoDocument();
        if (canvas_)
            canvas_->update();
        return;
    }
    if (panels_.layerPanel) {
        if (rowsChanged)
            panels_.layerPanel->rebuild(current_->layers.get());
        else
            requestLayerThumbnails();
    }
    const bool jumping = undo_ && undo_->jumpingHistory();
    if (!jumping)
        refreshHistoryList();
    if (panels_.layerFilterPanel) {
        panels_.layerFilterPanel->setDocument(current_);
        syncLayerFilterPanel();
    }
    if (!jumping && panels_.navigatorPanel && panels_.navigatorDock && panels_.navigatorDock->isVisible())
        requestNavigatorThumbnail();
    updateTransformAgainActions();
    syncSelectionStorePanel();
    if (canvas_)
        canvas_->update();
}

void MainWindow::requestLayerThumbnails() {
    if (!layerThumbnailTimer_) {
        layerThumbnailTimer_ = new QTimer(this);
        layerThumbnailTimer_->setSingleShot(true);
        layerThumbnailTimer_->setInterval(kLayerThumbnailWaitMs);
        if (canvas_)
            connect(canvas_, &CanvasWidget::frameSwapped, this,
                    [this] { canvasDrewSinceThumbnailAsk_ = true; });
        connect(layerThumbnailTimer_, &QTimer::timeout, this, [this] {
            // A stroke's frames come first; the frame of the change itself too, unless the
            // canvas draws none.
            const bool awaitingFrame = !canvasDrewSinceThumbnailAsk_ && canvas_ && canvas_->isVisible() &&
                                       layerThumbnailWaits_ < kLayerThumbnailFrameWaits;
            if ((canvas_ && canvas_->isStroking()) || awaitingFrame) {
                ++layerThumbnailWaits_;
                layerThumbnailTimer_->start();
                return;
            }
            if (current_ && panels_.layerPanel)
                panels_.layerPanel->refreshThumbnails(current_->layers.get());
        });
    }
    if (layerThumbnailTimer_->isActive())
        return;
    canvasDrewSinceThumbnailAsk_ = false;
    layerThumbnailWaits_ = 0;
    layerThumbnailTimer_->start();
}

void MainWindow::refreshHistoryList() {
    UndoHistoryPanel* history = panels_.historyPanel;
    if (!history)
        return;
    if (!current_) {
        history->showNoDocument();
        return;
    }
    const History& h = *current_->history;
    if (canvas_ && canvas_->isQuickMaskActive()) {
        history->showQuickMaskHistory(std::max(0, canvas_->quickMaskUndoBase()), h.undoLabels(),
                                      h.redoLabels());
        return;
    }
    history->rebuild(h);
    if (history->isLiquifySession())
        return;
    // The buttons do what Ctrl+Z and Ctrl+Y would: nothing while challenge mode blocks undo,
    // and Undo cancels an open transform even before the first step.
    const bool blocked = current_->undoTarget().undoRedoBlocked();
    const bool transformOpen = canvas_ && (canvas_->transformState().isOpen() ||
                                           canvas_->transformState().isSelectionTransformOpen());
    history->setButtonsEnabled(!blocked && (h.undoCount() > 0 || transformOpen),
                               !blocked && h.redoCount() > 0,
                               !blocked && (h.undoCount() > 0 || h.redoCount() > 0));
}

} // namespace vesk
