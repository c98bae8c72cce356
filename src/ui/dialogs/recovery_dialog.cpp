/*
 * Lists the entries as checkable rows and turns the pressed button into a choice plus a dialog
 * result. Every button's path sets choice_ before it closes the dialog, and checkedEntries() later
 * combines that choice with the rows' check states. Rows and entries_ are matched by index alone,
 * so the list has to keep the order it was filled in.
 */
#include "ui/dialogs/recovery_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

RecoveryDialog::RecoveryDialog(const QList<RecoveryEntry>& entries, QWidget* parent)
    : QDialog(parent), entries_(entries) {
    setWindowTitle(QStringLiteral("Recovered Documents"));
    setMinimumWidth(460);
    auto* column = new QVBoxLayout(this);

    auto* heading = new QLabel(entries_.size() == 1 ? QStringLiteral("Recovered document found!")
                                                    : QStringLiteral("Recovered documents found!"),
                               this);
    heading->setObjectName(QStringLiteral("heading"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() + 3);
    font.setWeight(QFont::Bold);
    heading->setFont(font);
    column->addWidget(heading);

    auto* intro =
        new QLabel(QStringLiteral("Vesk Paint didn't shut down cleanly last time! These documents had "
                                  "never been saved.. but a recovery copy was kept:"),
                   this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    list_ = new QListWidget(this);
    for (const RecoveryEntry& entry : entries_) {
        // Passing list_ as parent appends the item and gives the list ownership, so row i stands
        // for entries_[i]. Sorting the widget would break that match.
        auto* item = new QListWidgetItem(rowText(entry), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setToolTip(entry.path);
    }
    column->addWidget(list_, 1);

    auto* outro =
        new QLabel(QStringLiteral("Recovered documents will be opened.. Save them this time!"), this);
    outro->setWordWrap(true);
    column->addWidget(outro);

    auto* row = new QHBoxLayout;
    discard_ = new QPushButton(QStringLiteral("Discard All"), this);
    discard_->setToolTip(QStringLiteral("Delete every recovery copy listed above.  This can't be undone."));
    notNow_ = new QPushButton(QStringLiteral("Not Now"), this);
    notNow_->setToolTip(QStringLiteral("Leave the copies alone.  You'll be asked again next launch."));
    recover_ = new QPushButton(QStringLiteral("Recover Selected"), this);
    recover_->setDefault(true);
    row->addWidget(discard_);
    row->addStretch(1);
    row->addWidget(notNow_);
    row->addWidget(recover_);
    column->addLayout(row);

    // Recover and Discard All both end in accept(), so the dialog result cannot tell them apart;
    // choice_ does, and is set first because accept() ends a running exec().
    connect(recover_, &QPushButton::clicked, this, [this] {
        choice_ = RecoveryChoice::Recover;
        accept();
    });
    // Escape reaches reject() without this handler, but choice_ then still holds its initial
    // NotNow, so both ways out mean the same.
    connect(notNow_, &QPushButton::clicked, this, [this] {
        choice_ = RecoveryChoice::NotNow;
        reject();
    });
    connect(discard_, &QPushButton::clicked, this, &RecoveryDialog::confirmDiscard);
}

RecoveryDialog::~RecoveryDialog() = default;

QString RecoveryDialog::rowText(const RecoveryEntry& entry) {
    // The multi-string arg() fills all places in one pass, so a title that itself contains "%2" is
    // not taken for a placeholder. In an English locale 1536 bytes read "1.50 KiB".
    return QStringLiteral("%1   -   %2   (%3)")
        .arg(entry.title, entry.modified.toString(QStringLiteral("d MMM yyyy hh:mm")),
             QLocale().formattedDataSize(entry.size, 2, QLocale::DataSizeIecFormat));
}

void RecoveryDialog::confirmDiscard() {
    const QString title = QStringLiteral("Discard Recovered Documents");
    // Counts every entry, whatever the check marks say, since the choice covers the whole list.
    const qsizetype n = entries_.size();
    const QString text = QStringLiteral("Permanently delete %1 recovery %2?\n\nThis cannot be undone!")
                             .arg(n)
                             .arg(n == 1 ? QStringLiteral("copy") : QStringLiteral("copies"));
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    if (questionHook_) {
        answer = questionHook_(title, text);
    } else {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Discard | QMessageBox::Cancel, this);
        // Enter on the freshly opened box cancels, so deleting takes a deliberate press of
        // Discard.
        box.setDefaultButton(QMessageBox::Cancel);
        answer = QMessageBox::StandardButton(box.exec());
    }
    // Any other answer leaves this dialog open with choice_ untouched.
    if (answer != QMessageBox::Discard)
        return;
    choice_ = RecoveryChoice::DiscardAll;
    accept();
}

QList<RecoveryEntry> RecoveryDialog::checkedEntries() const {
    QList<RecoveryEntry> checked;
    if (choice_ != RecoveryChoice::Recover)
        return checked;
    // The smaller count keeps both item(i) and entries_.at(i) in range. With three rows and the
    // middle one unchecked, the result is entries 0 and 2.
    const int rows = int(std::min<qsizetype>(entries_.size(), list_->count()));
    for (int i = 0; i < rows; ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            checked.append(entries_.at(i));
    return checked;
}

} // namespace vesk
