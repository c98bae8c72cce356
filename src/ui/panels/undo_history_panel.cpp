/*
 * Turns a history's undo and redo labels, or a session's steps, into one list in which row 0 is
 * the starting state and row k the state after k steps. The caller sets the session flags first
 * and then calls the matching fill method: the session fills return at once when their flag is
 * off, and rebuild() returns while a liquify session runs. Each fill empties the list, adds the
 * rows, selects the present one and sets Undo and Redo. A selection change outside a fill leaves
 * as a jump signal; the `rebuilding` flag tells the two apart.
 */
#include "ui/panels/undo_history_panel.h"

#include "document/history/history.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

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
    // The current row also changes by arrow key and by the panel's own setCurrentRow() and
    // clear(), so the slot must be able to ignore changes made during a fill. Clicking the row
    // that is already current emits nothing.
    connect(list_, &QListWidget::currentRowChanged, this, &UndoHistoryPanel::onCurrentRowChanged);
}

// Ending a session drops the base to 0 whatever is passed, so quickMaskBase() reports no offset
// outside one.
void UndoHistoryPanel::setQuickMaskSession(bool on, int base) {
    quickMaskSession = on;
    sessionBase = on ? base : 0;
}

namespace {

// Steps that lie ahead of the present state (redo steps, liquify strokes past the cursor).
const QColor kAheadColour(0xa0, 0xa0, 0xa4);

// Clears the flag however the fill ends.
class RebuildGuard {
public:
    // The destructor writes false rather than the earlier value, so two guards on the same flag
    // must not nest: the inner one would end the protection of the outer.
    explicit RebuildGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~RebuildGuard() { flag_ = false; }
    RebuildGuard(const RebuildGuard&) = delete;
    RebuildGuard& operator=(const RebuildGuard&) = delete;

private:
    bool& flag_;
};

} // namespace

// The unit is chosen before rounding, and `decimals` counts for MB alone: 1536 gives "1.50 GB",
// 512 with 0 decimals gives "512 MB".
QString formatMemory(double megabytes, int decimals) {
    if (megabytes >= 1024.0)
        return QStringLiteral("%1 GB").arg(megabytes / 1024.0, 0, 'f', 2);
    return QStringLiteral("%1 MB").arg(megabytes, 0, 'f', decimals);
}

QListWidgetItem* UndoHistoryPanel::addRow(const QString& text, bool grey) {
    // Giving the list as parent appends the item and hands its ownership to the list, so a later
    // clear() deletes it and returned pointers end there.
    auto* item = new QListWidgetItem(text, list_);
    if (grey)
        item->setForeground(kAheadColour);
    return item;
}

void UndoHistoryPanel::boldLastRow() {
    const int n = list_->count();
    if (n < 2)
        return;
    QListWidgetItem* last = list_->item(n - 1);
    QFont font = last->font();
    font.setWeight(QFont::Bold);
    last->setFont(font);
}

void UndoHistoryPanel::rebuild(const History& history) {
    if (liquifySession)
        return;
    // Declared before clear(), which can already move the current row and would otherwise be sent
    // out as a jump.
    RebuildGuard guard(rebuilding);
    list_->clear();

    const QStringList undo = history.undoLabels();
    const QStringList redo = history.redoLabels();
    addRow(history.earlierDiscarded() ? tr("Earlier History Discarded") : tr("Document Start"), false);
    for (const QString& label : undo)
        addRow(label, false);
    // The step Redo would perform comes first, right after the present state.
    for (qsizetype i = redo.size() - 1; i >= 0; --i)
        addRow(redo.at(i), true);
    boldLastRow();

    // Row 0 is the start row, so the count of undo steps is itself the row of the present state.
    // With 3 undo and 2 redo steps the rows run from 0 to 5, row 3 is selected and rows 4 and 5
    // are grey.
    const int current = int(undo.size());
    list_->setCurrentRow(current);
    if (QListWidgetItem* item = list_->item(current))
        list_->scrollToItem(item, QAbstractItemView::EnsureVisible);

    constexpr double kMiB = 1024.0 * 1024.0;
    memoryLabel_->setText(tr("Memory: %1 / %2")
                              .arg(formatMemory(double(history.bytesInMemory()) / kMiB, 1),
                                   formatMemory(double(history.budget()) / kMiB, 0)));
    undoButton_->setEnabled(!undo.isEmpty());
    redoButton_->setEnabled(!redo.isEmpty());
    // Clearing drops redo steps too, so a history undone back to its start still enables the
    // button.
    clearButton_->setEnabled(!undo.isEmpty() || !redo.isEmpty());
}

// Row i stands for the state after i strokes, so `cursor` serves as the row number as it is. With
// 5 strokes and cursor 3, row 3 is selected, strokes 4 and 5 are grey, and both Undo and Redo are
// on.
void UndoHistoryPanel::showLiquifyHistory(int strokeCount, int cursor) {
    if (!liquifySession)
        return;
    RebuildGuard guard(rebuilding);
    list_->clear();
    addRow(tr("Liquify Begin"), false);
    for (int i = 1; i <= strokeCount; ++i)
        addRow(tr("Liquify Stroke %1").arg(i), i > cursor);
    boldLastRow();
    list_->setCurrentRow(cursor);
    // The memory line and Clear belong to the session as the main window set them up.
    undoButton_->setEnabled(cursor > 0);
    redoButton_->setEnabled(cursor < strokeCount);
}

void UndoHistoryPanel::showQuickMaskHistory(int baseDepth, const QStringList& undoLabels,
                                            const QStringList& redoLabels) {
    if (!quickMaskSession)
        return;
    const int n = int(undoLabels.size());
    // A base past the undo list (steps dropped since the session began) shows the start row
    // alone; a negative one would read labels before the list.
    const int base = std::clamp(baseDepth, 0, n);
    // Keeps the clamped value, so a later row click adds the same base this list was built from.
    sessionBase = base;
    RebuildGuard guard(rebuilding);
    list_->clear();
    addRow(tr("Quick Mask Begin"), false);
    for (int i = base; i < n; ++i)
        addRow(undoLabels.at(i), false);
    for (qsizetype i = redoLabels.size() - 1; i >= 0; --i)
        addRow(redoLabels.at(i), true);
    // With 6 undo labels and base 4 the list holds the start row and labels 4 and 5, and the
    // present state is row 2.
    const int current = n - base;
    list_->setCurrentRow(current);
    if (QListWidgetItem* item = list_->item(current))
        list_->scrollToItem(item, QAbstractItemView::EnsureVisible);
    memoryLabel_->setText(tr("QUICK MASK - session history"));
    clearButton_->setEnabled(false);
    // Undo stops at the session's start, even when the document has older steps below the base.
    undoButton_->setEnabled(base < n);
    redoButton_->setEnabled(!redoLabels.isEmpty());
}

void UndoHistoryPanel::showNoDocument() {
    rebuilding = true;
    list_->clear();
    rebuilding = false;
    memoryLabel_->setText(QStringLiteral("Memory: 0 MB / 0 MB"));
    for (QPushButton* b : {undoButton_, redoButton_, clearButton_})
        b->setEnabled(false);
}

void UndoHistoryPanel::setButtonsEnabled(bool undo, bool redo, bool clear) {
    undoButton_->setEnabled(undo);
    redoButton_->setEnabled(redo);
    clearButton_->setEnabled(clear);
}

// Changes the look alone; the session flag is set separately. Switching on keeps the rows for
// showLiquifyHistory() to replace, while switching off empties the list, so a normal fill has to
// follow.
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
    // Tested before quick mask, so a liquify session wins if both flags are set. Its rows go out
    // unshifted, as stroke positions rather than document steps.
    if (liquifySession) {
        emit liquifyJumpRequested(row);
        return;
    }
    // Quick-mask rows count from the session's start; the main window counts from the first
    // step of the whole history.
    emit jumpToState(quickMaskSession ? row + sessionBase : row);
}

} // namespace vesk
