// The challenge editor dialog and the unlock sum, as real widgets: the editor over a record,
// "Remove all" keeping the dialog open and the folder text, the sum drawn and shown, and the
// answers taken through the real buttons of the dialog and of its warning box.
#include "support/test_settings.h"
#include "ui/stats/challenge_dialogs.h"
#include "ui/stats/limited_mode_widget.h"

#include "modal_answer.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace vesk;

namespace {

// Tells the spin boxes apart by the unit they show, as they are found by no other name here. The
// suffix must match exactly, leading space included: " minutes", not "minutes". Without a match
// the result is null, and the callers use it at once.
QSpinBox* spinWithSuffix(const QWidget& parent, const QString& suffix) {
    for (QSpinBox* spin : parent.findChildren<QSpinBox*>())
        if (spin->suffix() == suffix)
            return spin;
    return nullptr;
}

// The folder field is known by its placeholder, which stays the same whatever path has been typed,
// so the lookup still works after the record is cleared.
QLineEdit* folderField(const QWidget& parent) {
    for (QLineEdit* edit : parent.findChildren<QLineEdit*>())
        if (edit->placeholderText() == QStringLiteral("Output folder..."))
            return edit;
    return nullptr;
}

// What the warning box showed, copied while it was open so that answers() can check it after
// exec() has returned. A shown of 0 means that no box came up.
struct SeenBox {
    QString title;
    QString text;
    QWidget* parent = nullptr;
    int shown = 0;
};

} // namespace

// Qt Test runs a slot once for each row of its _data twin, with init() and cleanup() around every
// row, so no row sees settings stored by another.
class TestChallengeDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;

private slots:
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { store_.reset(); }

    void editorShowsRecordAndRemovesAll();
    void editorButtons_data();
    void editorButtons();
    void sumIsDrawnFromTheSeed_data();
    void sumIsDrawnFromTheSeed();
    void answers_data();
    void answers();
    void twoPuzzlesDrawDifferentSums();
};

void TestChallengeDialogs::editorShowsRecordAndRemovesAll() {
    const QString folder = QStringLiteral("/tmp/challenge-results");
    LimitedMode mode;
    mode.limitColours = true;
    mode.paletteCount = 3;
    mode.limitTime = true;
    // One second short of a minute: the minutes box must show 1 for it, where a plain integer
    // division, 59 / 60, would give 0.
    mode.timeLimitSeconds = 59;
    mode.limitStrokes = true;
    mode.strokeCap = 40;
    mode.blockUndoRedo = true;
    mode.exportOnDone = true;
    mode.exportDirectory = folder;
    LimitedModeEditDialog dialog(mode);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Restrictions"));
    QCOMPARE(dialog.minimumWidth(), 380);
    QVERIFY(dialog.okButton()->isDefault());
    LimitedModeWidget* widget = dialog.widget();
    QVERIFY(widget->isChecked());
    QCOMPARE(spinWithSuffix(*widget, QStringLiteral(" minutes"))->value(), 1);
    QCOMPARE(spinWithSuffix(*widget, QStringLiteral(" colours"))->value(), 3);
    QCOMPARE(spinWithSuffix(*widget, QStringLiteral(" strokes"))->value(), 40);

    // Shown without exec(), so the click below returns here and isVisible() can tell whether it
    // closed the dialog.
    dialog.show();
    dialog.removeAllButton()->click();
    QVERIFY2(dialog.isVisible(), "Remove all closed the dialog");
    QVERIFY(!widget->isChecked());
    QCOMPARE(folderField(*widget)->text(), folder);
    QVERIFY(!widget->toLimitedMode().hasAnyRestriction());
    // Every control went back to the default record, not only the group's check.
    widget->setChecked(true);
    const LimitedMode cleared = widget->toLimitedMode();
    QVERIFY(!cleared.hasAnyRestriction());
    QVERIFY(!cleared.exportOnDone && !cleared.fillBackground);
    // The record came in with 40 strokes and 59 seconds, so 100 and 1200 show that the controls
    // were reset. The folder alone keeps its value.
    QCOMPARE(cleared.strokeCap, 100);
    QCOMPARE(cleared.timeLimitSeconds, 1200);
    QCOMPARE(cleared.paletteCount, 3);
    QCOMPARE(cleared.exportDirectory, folder);
    // Back to the unchecked state that "Remove all" left, so that OK accepts the dialog as the
    // user would have it.
    widget->setChecked(false);

    dialog.okButton()->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!widget->toLimitedMode().hasAnyRestriction());
}

void TestChallengeDialogs::editorButtons_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK accepts") << true;
    QTest::newRow("Cancel rejects") << false;
}

void TestChallengeDialogs::editorButtons() {
    QFETCH(bool, ok);
    LimitedMode mode;
    mode.blockZoom = true;
    LimitedModeEditDialog dialog(mode);
    // exec() blocks in its own event loop until a button closes the dialog, so the click has to be
    // arranged beforehand. The returned timer must stay in scope until then, as destroying it
    // would stop it.
    std::unique_ptr<QTimer> watch = test::answerModal<LimitedModeEditDialog>(
        [ok](LimitedModeEditDialog* d) { (ok ? d->okButton() : d->cancelButton())->click(); });
    QCOMPARE(dialog.exec(), int(ok ? QDialog::Accepted : QDialog::Rejected));
}

void TestChallengeDialogs::sumIsDrawnFromTheSeed_data() {
    QTest::addColumn<uint32_t>("seed");
    QTest::newRow("0") << 0u;
    QTest::newRow("5489") << 5489u;
    QTest::newRow("all ones") << 0xffffffffu;
}

// Builds two dialogs from one seed: the same seed must give the same three numbers in the same
// order, and the label must spell out those very numbers.
void TestChallengeDialogs::sumIsDrawnFromTheSeed() {
    QFETCH(uint32_t, seed);
    UnlockTaskDialog dialog(seed, nullptr);
    UnlockTaskDialog again(seed, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Unlock Challenge Mode"));
    QCOMPARE(dialog.minimumWidth(), 320);
    // Three two-digit numbers add up to between 30 and 297, well inside the answer box's range of
    // 0 to 9999 checked below.
    for (int n : {dialog.first(), dialog.second(), dialog.third()})
        QVERIFY2(n >= 10 && n <= 99, qPrintable(QString::number(n)));
    QCOMPARE(dialog.total(), dialog.first() + dialog.second() + dialog.third());
    // The outer parentheses keep the commas inside the braces from being read as separators of the
    // macro's arguments.
    QCOMPARE((std::array{again.first(), again.second(), again.third()}),
             (std::array{dialog.first(), dialog.second(), dialog.third()}));

    const QLabel* sum = dialog.sumLabel();
    QCOMPARE(sum->text(),
             QStringLiteral("%1 + %2 + %3 = ?").arg(dialog.first()).arg(dialog.second()).arg(dialog.third()));
    QCOMPARE(sum->font().pointSize(), 22);
    QCOMPARE(sum->font().weight(), QFont::Bold);
    QCOMPARE(sum->alignment(), Qt::AlignCenter);
    QCOMPARE(sum->styleSheet(), QStringLiteral("padding: 12px; color: #ddd;"));
    const QSpinBox* answer = dialog.answerBox();
    QCOMPARE(answer->minimum(), 0);
    QCOMPARE(answer->maximum(), 9999);
    QCOMPARE(answer->value(), 0);
}

void TestChallengeDialogs::answers_data() {
    QTest::addColumn<int>("offset"); // from the total; INT_MIN leaves the spin box at 0
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("result");
    QTest::newRow("the total accepts") << 0 << false << int(QDialog::Accepted);
    QTest::newRow("one too few rejects after the box") << -1 << false << int(QDialog::Rejected);
    QTest::newRow("one too many rejects after the box") << 1 << false << int(QDialog::Rejected);
    // 0 can't be right by luck, since the smallest possible total is 10 + 10 + 10 = 30.
    QTest::newRow("untouched 0 rejects after the box") << INT_MIN << false << int(QDialog::Rejected);
    // The right total is entered here, so the rejection can come from the Cancel button alone.
    QTest::newRow("Cancel rejects without a box") << 0 << true << int(QDialog::Rejected);
}

// Runs two modal windows, one inside the other: the first watcher fills in and presses the
// puzzle's buttons, the second closes the warning box that a wrong answer brings up.
void TestChallengeDialogs::answers() {
    QFETCH(int, offset);
    QFETCH(bool, cancel);
    QFETCH(int, result);
    UnlockTaskDialog dialog(42u, nullptr);
    SeenBox seen;
    // Declared outside the handler that fills it, so the second watcher is not destroyed when that
    // handler returns.
    std::unique_ptr<QTimer> boxWatch;
    std::unique_ptr<QTimer> watch = test::answerModal<UnlockTaskDialog>([&](UnlockTaskDialog* d) {
        if (offset != INT_MIN)
            d->answerBox()->setValue(d->total() + offset);
        // Has to be armed before the button is pressed below, because that press is what brings up
        // the box. It is armed in the right-answer and Cancel rows too, where shown must stay 0.
        boxWatch = test::answerModal<QMessageBox>([&seen](QMessageBox* box) {
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.parent = box->parentWidget();
            ++seen.shown;
            box->button(QMessageBox::Ok)->click();
        });
        auto* buttons = d->findChild<QDialogButtonBox*>();
        buttons->button(cancel ? QDialogButtonBox::Cancel : QDialogButtonBox::Ok)->click();
    });
    QCOMPARE(dialog.exec(), result);
    // INT_MIN counts as wrong too, since it is not 0: the untouched box then answers 0.
    const bool wrong = !cancel && offset != 0;
    QCOMPARE(seen.shown, wrong ? 1 : 0);
    if (wrong) {
        QCOMPARE(seen.title, QStringLiteral("Wrong answer"));
        QCOMPARE(seen.text, QStringLiteral("Nope - try again. The answer was %1.").arg(dialog.total()));
        QCOMPARE(seen.parent, &dialog);
    }
}

// Neither dialog is given a seed, so each has to find its own. There are 90 x 90 x 90 = 729,000
// ordered triples, so an equal pair points to a repeated seed far more than to chance.
void TestChallengeDialogs::twoPuzzlesDrawDifferentSums() {
    UnlockTaskDialog first;
    UnlockTaskDialog second;
    QVERIFY2((std::array{first.first(), first.second(), first.third()}) !=
                 (std::array{second.first(), second.second(), second.third()}),
             "two puzzles in a row asked the same sum");
}

QTEST_MAIN(TestChallengeDialogs)
#include "test_challenge_dialogs.moc"
