// The Recovered Documents dialog: its texts, rows and the three ways out; the discard question
// is answered through the dialog's hook.
#include "ui/dialogs/recovery_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace vesk;

namespace {

// Builds numbered recovery entries, opens a RecoveryDialog on them and checks its texts and the
// outcome of each way out. The tests work through the dialog's own buttons, list items and Escape
// key, then read result(), choice() and checkedEntries() together, since Recover and Discard both
// end as Accepted and only the choice tells them apart. The question before a discard goes to a
// hook, which has to be set before the button is clicked. Entry i differs from its neighbours in
// name, minute and size, so a row that shows the wrong entry fails the comparison.
QList<RecoveryEntry> entries(int n) {
    QList<RecoveryEntry> list;
    for (int i = 0; i < n; ++i)
        list.append(RecoveryEntry{QStringLiteral("/data/recovery/p%1_20240102-030405_%1.wip").arg(i),
                                  QStringLiteral("p%1").arg(i), QDateTime(QDate(2024, 1, 2), QTime(3, 4 + i)),
                                  qint64(1536) << (10 * i)});
    return list;
}

QString heading(const RecoveryDialog& dialog) {
    return dialog.findChild<QLabel*>(QStringLiteral("heading"))->text();
}

} // namespace

class TestRecoveryDialog : public QObject {
    Q_OBJECT

private slots:
    // Fixed once, before a dialog is built, so that dates and sizes formatted through the default
    // locale match the literal texts below whatever the machine's own language is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void oneEntry() {
        RecoveryDialog dialog(entries(1));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Recovered Documents"));
        QCOMPARE(heading(dialog), QStringLiteral("Recovered document found!"));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("heading"))->font().bold());
        QCOMPARE(dialog.list()->item(0)->text(), QStringLiteral("p0   -   2 Jan 2024 03:04   (1.50 KiB)"));
        QCOMPARE(dialog.list()->item(0)->toolTip(),
                 QStringLiteral("/data/recovery/p0_20240102-030405_0.wip"));
        QVERIFY(dialog.recoverButton()->isDefault());
        QStringList asked;
        // The hook records title and text and answers Cancel, so the click below asks its question
        // without a message box waiting for input.
        dialog.setQuestionHook([&](const QString& title, const QString& text) {
            asked << title << text;
            return QMessageBox::Cancel;
        });
        dialog.discardButton()->click();
        QCOMPARE(asked, (QStringList{"Discard Recovered Documents",
                                     "Permanently delete 1 recovery copy?\n\nThis cannot be undone!"}));
    }

    void rowsAndSizes() {
        RecoveryDialog dialog(entries(3));
        QCOMPARE(heading(dialog), QStringLiteral("Recovered documents found!"));
        QCOMPARE(dialog.list()->count(), 3);
        // Entry 1 has 1536 << 10 = 1572864 bytes, which is 1.50 MiB, and minute 4 + 1 = 5.
        QCOMPARE(dialog.list()->item(1)->text(), QStringLiteral("p1   -   2 Jan 2024 03:05   (1.50 MiB)"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(dialog.list()->item(i)->checkState(), Qt::Checked);
        // Below one KiB the size is a plain byte count with no decimals.
        QCOMPARE(RecoveryDialog::rowText(RecoveryEntry{QString(), QStringLiteral("t"),
                                                       QDateTime(QDate(2023, 12, 31), QTime(23, 59)), 100}),
                 QStringLiteral("t   -   31 Dec 2023 23:59   (100 bytes)"));
    }

    void recoverTakesTheCheckedRows() {
        RecoveryDialog dialog(entries(3));
        QVERIFY(dialog.checkedEntries().isEmpty()); // no choice yet
        dialog.list()->item(1)->setCheckState(Qt::Unchecked);
        dialog.recoverButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), RecoveryChoice::Recover);
        const QList<RecoveryEntry> checked = dialog.checkedEntries();
        QCOMPARE(checked.size(), 2);
        QCOMPARE(checked[0].title, QStringLiteral("p0"));
        QCOMPARE(checked[1].title, QStringLiteral("p2"));
    }

    void discardCancelledKeepsTheDialogOpen() {
        RecoveryDialog dialog(entries(2));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QString question;
        // The hook captures this by reference, so changing it later makes the same hook agree to
        // the second click.
        QMessageBox::StandardButton answer = QMessageBox::Cancel;
        dialog.setQuestionHook([&](const QString&, const QString& text) {
            question = text;
            return answer;
        });
        dialog.discardButton()->click();
        QCOMPARE(question, QStringLiteral("Permanently delete 2 recovery copies?\n\nThis cannot be undone!"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.choice(), RecoveryChoice::NotNow);
        answer = QMessageBox::Discard;
        dialog.discardButton()->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), RecoveryChoice::DiscardAll);
        // No row was unchecked here, yet the list is empty: entries are handed out for the Recover
        // choice, not for the check marks alone.
        QVERIFY(dialog.checkedEntries().isEmpty());
    }

    void escapeAndNotNow_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("Not Now") << false;
    }

    void escapeAndNotNow() {
        // Both rows of the data table must end alike, as Rejected with NotNow, so a caller needs
        // no separate case for Escape.
        QFETCH(bool, escape);
        RecoveryDialog dialog(entries(2));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.notNowButton()->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.choice(), RecoveryChoice::NotNow);
        QVERIFY(dialog.checkedEntries().isEmpty());
    }
};

QTEST_MAIN(TestRecoveryDialog)
#include "test_recovery_dialog.moc"
