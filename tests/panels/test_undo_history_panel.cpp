// The undo history panel on the offscreen platform: the buttons as built, and which request a
// change of the current row makes in each of the three views.
#include "ui/panels/undo_history_panel.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

namespace {

QPushButton* button(QWidget& panel, const QString& text) {
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestUndoHistoryPanel : public QObject {
    Q_OBJECT

private slots:
    void freshPanel() {
        UndoHistoryPanel panel;
        QVERIFY(button(panel, "Undo") && button(panel, "Redo") && button(panel, "Clear"));
        QVERIFY(button(panel, "Undo")->isEnabled());
        QVERIFY(button(panel, "Redo")->isEnabled());
        QVERIFY(!button(panel, "Clear")->isEnabled());
        QCOMPARE(
            button(panel, "Clear")->toolTip(),
            QStringLiteral("Clear history - discards every undo and redo step and frees their memory. The "
                           "image itself is untouched, but this can't be undone!"));
        QVERIFY(panel.findChild<QLabel*>());
        QCOMPARE(panel.findChild<QLabel*>()->text(), QStringLiteral("Memory: 0 MB / 512 MB"));
        QCOMPARE(panel.layout()->contentsMargins(), QMargins(4, 4, 4, 4));
    }

    void buttonsPassStraightThrough() {
        UndoHistoryPanel panel;
        QSignalSpy undo(&panel, &UndoHistoryPanel::undoRequested);
        QSignalSpy redo(&panel, &UndoHistoryPanel::redoRequested);
        QSignalSpy clear(&panel, &UndoHistoryPanel::clearHistoryRequested);
        QTest::mouseClick(button(panel, "Undo"), Qt::LeftButton);
        QTest::mouseClick(button(panel, "Redo"), Qt::LeftButton);
        button(panel, "Clear")->setEnabled(true);
        QTest::mouseClick(button(panel, "Clear"), Qt::LeftButton);
        QCOMPARE(undo.size(), 1);
        QCOMPARE(redo.size(), 1);
        QCOMPARE(clear.size(), 1);
    }

    void rowChangeRequests_data() {
        QTest::addColumn<int>("view"); // 0 document, 1 quick mask, 2 liquify
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("jump");    // -1: no jumpToState
        QTest::addColumn<int>("liquify"); // -1: no liquifyJumpRequested
        QTest::newRow("document, first row") << 0 << 0 << 0 << 0 << -1;
        QTest::newRow("document, later row") << 0 << 0 << 3 << 3 << -1;
        QTest::newRow("quick mask adds the base") << 1 << 5 << 2 << 7 << -1;
        QTest::newRow("quick mask session start") << 1 << 5 << 0 << 5 << -1;
        QTest::newRow("liquify cursor") << 2 << 0 << 4 << -1 << 4;
        QTest::newRow("liquify ignores a base") << 2 << 0 << 1 << -1 << 1;
    }
    void rowChangeRequests() {
        QFETCH(int, view);
        QFETCH(int, base);
        QFETCH(int, row);
        QFETCH(int, jump);
        QFETCH(int, liquify);
        UndoHistoryPanel panel;
        auto* list = panel.findChild<QListWidget*>();
        QVERIFY(list);
        for (int i = 0; i < 6; ++i)
            list->addItem(QStringLiteral("Step %1").arg(i));
        list->setCurrentRow(5);
        if (view == 1)
            panel.setQuickMaskSession(true, base);
        if (view == 2)
            panel.setLiquifySession(true);
        QSignalSpy jumps(&panel, &UndoHistoryPanel::jumpToState);
        QSignalSpy liquifyJumps(&panel, &UndoHistoryPanel::liquifyJumpRequested);
        list->setCurrentRow(row);
        QCOMPARE(jumps.size(), jump < 0 ? 0 : 1);
        QCOMPARE(liquifyJumps.size(), liquify < 0 ? 0 : 1);
        if (jump >= 0)
            QCOMPARE(jumps.at(0).at(0).toInt(), jump);
        if (liquify >= 0)
            QCOMPARE(liquifyJumps.at(0).at(0).toInt(), liquify);
    }

    void clickingTheCurrentRowEmitsNothing() {
        UndoHistoryPanel panel;
        panel.resize(240, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* list = panel.findChild<QListWidget*>();
        for (int i = 0; i < 4; ++i)
            list->addItem(QStringLiteral("Step %1").arg(i));
        list->setCurrentRow(2);
        QSignalSpy jumps(&panel, &UndoHistoryPanel::jumpToState);
        const QPoint current = list->visualItemRect(list->item(2)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, current);
        QCOMPARE(jumps.size(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.at(0).at(0).toInt(), 1);
    }
};

QTEST_MAIN(TestUndoHistoryPanel)
#include "test_undo_history_panel.moc"
