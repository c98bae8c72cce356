#pragma once

#include "document/document_stats.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class QSpinBox;

namespace vesk {

class LimitedModeWidget;

// The restrictions of a painting shown again for a change: the challenge group filled from the
// record, "Remove all" to clear it while the dialog stays open. The caller reads the result from
// widget()->toLimitedMode() after OK. Main thread only.
class LimitedModeEditDialog : public QDialog {
    Q_OBJECT

public:
    explicit LimitedModeEditDialog(const LimitedMode& mode, QWidget* parent = nullptr);

    LimitedModeWidget* widget() const { return widget_; }
    QPushButton* removeAllButton() const { return removeAll_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    LimitedModeWidget* widget_ = nullptr;
    QPushButton* removeAll_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The small sum a painter solves before restrictions can change. A wrong answer names the right
// one and closes the dialog as rejected; the next attempt is a new dialog with new numbers.
// Main thread only.
class UnlockTaskDialog : public QDialog {
    Q_OBJECT

public:
    // Seeded from the steady clock, so two dialogs in a row ask different sums.
    explicit UnlockTaskDialog(QWidget* parent = nullptr);
    // A fixed seed gives a known sum.
    UnlockTaskDialog(uint32_t seed, QWidget* parent);

    int first() const { return a_; }
    int second() const { return b_; }
    int third() const { return c_; }
    int total() const { return total_; }
    QLabel* sumLabel() const { return sumLabel_; }
    QSpinBox* answerBox() const { return answer_; }

    // OK: accepts on the total; otherwise tells the answer, then rejects.
    void checkAnswer();

private:
    int a_ = 0;
    int b_ = 0;
    int c_ = 0;
    int total_ = 0;
    QLabel* sumLabel_ = nullptr;
    QSpinBox* answer_ = nullptr;
};

} // namespace vesk
