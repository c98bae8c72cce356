/*
 * Builds two modal-style dialogs around a painting's restrictions: one edits them, the other asks
 * for a sum first. The editor copies the given record into a LimitedModeWidget and leaves that
 * record alone, so a cancelled edit has nothing to undo. The sum is drawn once in the constructor,
 * and checkAnswer turns the typed number into accept or reject. Neither dialog opens the other;
 * the caller decides on the order.
 */
#include "ui/stats/challenge_dialogs.h"

#include "ui/stats/limited_mode_widget.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <chrono>
#include <random>

namespace vesk {

namespace {

// The cast keeps the low 32 bits of the nanosecond count, the part that changes fastest. They wrap
// around about every 4.3 seconds, which does no harm to a seed.
uint32_t steadyClockSeed() {
    using namespace std::chrono;
    return uint32_t(uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()));
}

} // namespace

LimitedModeEditDialog::LimitedModeEditDialog(const LimitedMode& mode, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit Restrictions"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    widget_ = new LimitedModeWidget(this);
    widget_->setRestrictions(mode);
    layout->addWidget(widget_);

    auto* buttons = new QHBoxLayout;
    removeAll_ = new QPushButton(QStringLiteral("Remove all"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    // Makes Enter press OK.
    ok_->setDefault(true);
    buttons->addWidget(removeAll_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    layout->addLayout(buttons);

    // The default record clears every flag; its empty folder leaves the folder text alone.
    connect(removeAll_, &QPushButton::clicked, this, [this] { widget_->setRestrictions(LimitedMode{}); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

UnlockTaskDialog::UnlockTaskDialog(QWidget* parent) : UnlockTaskDialog(steadyClockSeed(), parent) {}

UnlockTaskDialog::UnlockTaskDialog(uint32_t seed, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Unlock Challenge Mode"));
    setMinimumWidth(320);

    // The bounds are inclusive, so the total lies between 30 and 297, well inside the 0 to 9999 of
    // the answer box. Three separate statements fix the order of the draws, which keeps a given
    // seed tied to the same a_, b_ and c_.
    std::mt19937 twister(seed);
    std::uniform_int_distribution<int> draw(10, 99);
    a_ = draw(twister);
    b_ = draw(twister);
    c_ = draw(twister);
    total_ = a_ + b_ + c_;

    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(
        QStringLiteral(
            "Solve to change/remove restrictions on this painting.\nWhat's the sum of these numbers?"),
        this);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    sumLabel_ = new QLabel(QStringLiteral("%1 + %2 + %3 = ?").arg(a_).arg(b_).arg(c_), this);
    QFont font = sumLabel_->font();
    font.setPointSize(22);
    font.setWeight(QFont::Bold);
    sumLabel_->setFont(font);
    sumLabel_->setAlignment(Qt::AlignCenter);
    sumLabel_->setStyleSheet(QStringLiteral("padding: 12px; color: #ddd;"));
    layout->addWidget(sumLabel_);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Answer:"), this));
    answer_ = new QSpinBox(this);
    answer_->setRange(0, 9999);
    answer_->setValue(0);
    row->addWidget(answer_, 1);
    layout->addLayout(row);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &UnlockTaskDialog::checkAnswer);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void UnlockTaskDialog::checkAnswer() {
    if (answer_->value() == total_) {
        accept();
        return;
    }
    // The message box blocks until it is dismissed, so the dialog stays behind it and is rejected
    // afterwards.
    QMessageBox::warning(this, QStringLiteral("Wrong answer"),
                         QStringLiteral("Nope - try again. The answer was %1.").arg(total_));
    reject();
}

} // namespace vesk
