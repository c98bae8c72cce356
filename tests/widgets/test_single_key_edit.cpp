// The one-combination key editor: the first complete key press ends the edit, and the clear
// button ends it with the empty key.
#include "ui/widgets/single_key_edit.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

class TestSingleKeyEdit : public QObject {
    Q_OBJECT

private slots:
    void firstCombinationEndsTheEdit_data();
    void firstCombinationEndsTheEdit();
    void clearButtonEndsWithTheEmptyKey();
    void clickStartsANewEdit();
    void lookupTakesEachNewKey();
};

void TestSingleKeyEdit::firstCombinationEndsTheEdit_data() {
    QTest::addColumn<QString>("start");
    QTest::newRow("empty editor") << "";
    QTest::newRow("editor holding a key") << "F5";
}

void TestSingleKeyEdit::firstCombinationEndsTheEdit() {
    QFETCH(QString, start);
    SingleKeyEdit edit(QKeySequence(start, QKeySequence::PortableText));
    QSignalSpy finished(&edit, &QKeySequenceEdit::editingFinished);
    QSignalSpy changed(&edit, &QKeySequenceEdit::keySequenceChanged);
    // A modifier alone is not yet a combination.
    QTest::keyPress(&edit, Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(finished.count(), 0);
    QTest::keyClick(&edit, Qt::Key_O, Qt::ControlModifier);
    QTest::keyRelease(&edit, Qt::Key_Control);
    QTest::keyClick(&edit, Qt::Key_K);
    QCOMPARE(edit.keySequence(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(finished.count(), 1);
    // The key lookup follows the recorded key through the change signal.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).value<QKeySequence>(), QKeySequence(QStringLiteral("Ctrl+O")));
    // No chord timer is left to finish the edit a second time.
    QTest::qWait(1300);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(edit.keySequence(), QKeySequence(QStringLiteral("Ctrl+O")));
}

void TestSingleKeyEdit::clearButtonEndsWithTheEmptyKey() {
    SingleKeyEdit edit(QKeySequence(QStringLiteral("Ctrl+O")));
    QVERIFY(edit.isClearButtonEnabled());
    QSignalSpy finished(&edit, &QKeySequenceEdit::editingFinished);
    auto* clear = edit.findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    QVERIFY(clear);
    clear->trigger();
    QVERIFY(edit.keySequence().isEmpty());
    QCOMPARE(finished.count(), 1);
    // The next key after a clear is recorded at once.
    QTest::keyClick(&edit, Qt::Key_F3);
    QCOMPARE(edit.keySequence(), QKeySequence(Qt::Key_F3));
    QCOMPARE(finished.count(), 2);
}

void TestSingleKeyEdit::clickStartsANewEdit() {
    SingleKeyEdit edit;
    QTest::keyClick(&edit, Qt::Key_A);
    QCOMPARE(edit.keySequence(), QKeySequence(Qt::Key_A));
    QTest::keyClick(&edit, Qt::Key_C);
    QCOMPARE(edit.keySequence(), QKeySequence(Qt::Key_A));
    auto* line = edit.findChild<QLineEdit*>();
    QVERIFY(line);
    QTest::mouseClick(line, Qt::LeftButton);
    QTest::keyClick(&edit, Qt::Key_B, Qt::AltModifier);
    QCOMPARE(edit.keySequence(), QKeySequence(Qt::AltModifier | Qt::Key_B));
}

void TestSingleKeyEdit::lookupTakesEachNewKey() {
    SingleKeyEdit edit;
    edit.setNextKeyStartsNewEdit(true);
    QSignalSpy finished(&edit, &QKeySequenceEdit::editingFinished);
    QTest::keyClick(&edit, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_P);
    QCOMPARE(edit.keySequence(), QKeySequence(Qt::Key_P));
    QCOMPARE(finished.count(), 2);
}

QTEST_MAIN(TestSingleKeyEdit)
#include "test_single_key_edit.moc"
