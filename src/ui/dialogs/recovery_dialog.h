#pragma once

#include "io/recovery_copies.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>

#include <functional>

class QListWidget;
class QPushButton;

namespace vesk {

enum class RecoveryChoice : int { Recover = 0, DiscardAll = 1, NotNow = 2 };

// "Recovered Documents": the recovery copies left by a run that did not end cleanly, one
// checked row each. It only records the choice; the caller opens or deletes the files. Run
// modally once and read. Main thread.
class RecoveryDialog : public QDialog {
    Q_OBJECT

public:
    RecoveryDialog(const QList<RecoveryEntry>& entries, QWidget* parent = nullptr);
    ~RecoveryDialog() override;

    RecoveryChoice choice() const { return choice_; }
    // With the choice Recover, the entries whose rows are checked, in row order; else empty.
    QList<RecoveryEntry> checkedEntries() const;
    // "<title>   -   <d MMM yyyy hh:mm>   (<size in IEC units, 2 decimals>)".
    static QString rowText(const RecoveryEntry& entry);
    // The handler of "Discard All": the question, then DiscardAll and accept, or nothing.
    void confirmDiscard();

    QListWidget* list() const { return list_; }
    QPushButton* discardButton() const { return discard_; }
    QPushButton* notNowButton() const { return notNow_; }
    QPushButton* recoverButton() const { return recover_; }

    // Replaces the discard question's box (tests answer it); empty restores the box.
    using QuestionHook =
        std::function<QMessageBox::StandardButton(const QString& title, const QString& text)>;
    void setQuestionHook(QuestionHook hook) { questionHook_ = std::move(hook); }

private:
    QList<RecoveryEntry> entries_;
    QListWidget* list_ = nullptr;
    QPushButton* discard_ = nullptr;
    QPushButton* notNow_ = nullptr;
    QPushButton* recover_ = nullptr;
    RecoveryChoice choice_ = RecoveryChoice::NotNow;
    QuestionHook questionHook_;
};

} // namespace vesk
