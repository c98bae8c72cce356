#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vesk {

class History;

// A memory amount for the history's memory line: "%1 GB" with two decimals from 1024 MB up,
// else "%1 MB" with `decimals` decimals, both in fixed notation.
QString formatMemory(double megabytes, int decimals);

// The history dock's content: the steps of the current document's undo history (or of a running
// liquify or quick-mask session), the memory line and the Undo, Redo and Clear buttons. It changes
// nothing itself: buttons and row clicks leave as signals for the main window, which refills the
// list after every history change. Main thread only.
class UndoHistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit UndoHistoryPanel(QWidget* parent = nullptr);

    // Which list the panel shows; the main window switches them as sessions begin and end.
    // `base` is the undo depth when the quick-mask session began: the session's first row
    // stands for that document step.
    void setLiquifySession(bool on) { liquifySession = on; }
    void setQuickMaskSession(bool on, int base = 0);
    bool isLiquifySession() const { return liquifySession; }
    bool isQuickMaskSession() const { return quickMaskSession; }
    int quickMaskBase() const { return sessionBase; }

    void rebuild(const History& history);
    void showLiquifyHistory(int strokeCount, int cursor);
    void showQuickMaskHistory(int baseDepth, const QStringList& undoLabels, const QStringList& redoLabels);
    // Marks the newest step (the last row) once there is more than the start row.
    void boldLastRow();
    // No painting open: an empty list, "Memory: 0 MB / 0 MB" and the three buttons off.
    void showNoDocument();
    // After a rebuild: what the window's Undo, Redo and Clear can do now, which the list alone
    // does not tell (challenge mode, an open transform).
    void setButtonsEnabled(bool undo, bool redo, bool clear);
    // The blue look of a liquify session, its caption in place of the memory line and Clear
    // off; off again, the plain look and an empty list until the next rebuild.
    void setLiquifyLook(bool on);

signals:
    void undoRequested();
    void redoRequested();
    void clearHistoryRequested();
    // A position in the whole document history (quick-mask rows already carry the base).
    void jumpToState(int index);
    void liquifyJumpRequested(int cursor);

private:
    void onCurrentRowChanged(int row);
    QListWidgetItem* addRow(const QString& text, bool grey);

    QListWidget* list_ = nullptr;
    QLabel* memoryLabel_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* redoButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;

    // Set while the list is refilled, so the rows it moves through are not taken as clicks.
    bool rebuilding = false;
    bool liquifySession = false;
    bool quickMaskSession = false;
    int sessionBase = 0;
};

} // namespace vesk
