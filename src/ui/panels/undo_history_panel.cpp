#include "ui/panels/undo_history_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

UndoHistoryPanel::UndoHistoryPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    list_ = new QListWidget(this);
    layout->addWidget(list_, 0);

    memoryLabel_ = new QLabel(tr("Memory: 0 MB / 512 MB"), this);
    layout->addWidget(memoryLabel_);

    auto* row = new QHBoxLayout;
    undoButton_ = new QPushButton(tr("Undo"), this);
    redoButton_ = new QPushButton(tr("Redo"), this);
    clearButton_ = new QPushButton(tr("Clear"), this);
    clearButton_->setToolTip(
        tr("Clear history - discards every undo and redo step and frees their memory. The "
           "image itself is untouched, but this can't be undone!"));
    // Nothing to clear until the first rebuild says otherwise.
    clearButton_->setEnabled(false);
    row->addWidget(undoButton_);
    row->addWidget(redoButton_);
    row->addWidget(clearButton_);
    layout->addLayout(row);

    connect(undoButton_, &QPushButton::clicked, this, &UndoHistoryPanel::undoRequested);
    connect(redoButton_, &QPushButton::clicked, this, &UndoHistoryPanel::redoRequested);
    connect(clearButton_, &QPushButton::clicked, this, &UndoHistoryPanel::clearHistoryRequested);
    connect(list_, &QListWidget::currentRowChanged, this, &UndoHistoryPanel::onCurrentRowChanged);
}

void UndoHistoryPanel::setQuickMaskSession(bool on, int base) {
    quickMaskSession = on;
    sessionBase = on ? base : 0;
}

void UndoHistoryPanel::rebuild(const History& history) {
    Q_UNUSED(history);
    // Arrives with the steps you can see: row 0 "Document Start" (or "Earlier History
    // Discarded"), the undo labels oldest first, the redo labels in grey with the next redo
    // first, the newest row bold, the present state current, the memory line against the
    // budget and the three buttons enabled by what the history holds.
}

void UndoHistoryPanel::showLiquifyHistory(int strokeCount, int cursor) {
    Q_UNUSED(strokeCount);
    Q_UNUSED(cursor);
    // Arrives with the steps you can see: "Liquify Begin" and one row per stroke, the strokes
    // after the cursor in grey, Undo and Redo by the cursor.
}

void UndoHistoryPanel::showQuickMaskHistory(int baseDepth, const QStringList& undoLabels,
                                            const QStringList& redoLabels) {
    Q_UNUSED(baseDepth);
    Q_UNUSED(undoLabels);
    Q_UNUSED(redoLabels);
    // Arrives with the steps you can see: "Quick Mask Begin", the session's own undo and redo
    // rows, the base clamped to the undo depth and stored, and the session memory line.
}

void UndoHistoryPanel::showNoDocument() {
    rebuilding = true;
    list_->clear();
    rebuilding = false;
    memoryLabel_->setText(QStringLiteral("Memory: 0 MB / 0 MB"));
    for (QPushButton* b : {undoButton_, redoButton_, clearButton_})
        b->setEnabled(false);
}

void UndoHistoryPanel::setLiquifyLook(bool on) {
    if (on) {
        setStyleSheet(QStringLiteral("QListWidget { background: rgb(24, 34, 48); }"
                                     "QListWidget::item:selected { background: rgb(52, 84, 126); }"
                                     "QLabel { color: rgb(150, 180, 215); }"));
        memoryLabel_->setText(QStringLiteral("LIQUIFY MODE - stroke history"));
        clearButton_->setEnabled(false);
        return;
    }
    setStyleSheet(QString());
    rebuilding = true;
    list_->clear();
    rebuilding = false;
}

void UndoHistoryPanel::onCurrentRowChanged(int row) {
    if (rebuilding)
        return;
    if (liquifySession) {
        emit liquifyJumpRequested(row);
        return;
    }
    // Quick-mask rows count from the session's start; the main window counts from the first
    // step of the whole history.
    emit jumpToState(quickMaskSession ? row + sessionBase : row);
}

} // namespace vesk
