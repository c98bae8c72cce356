// The undo history panel on the offscreen platform: the buttons as built, the three fills over
// real histories and session labels (rows, grey and bold rows, the current row, the buttons and
// the memory line), and which request a change of the current row makes in each view.
#include "document/history/history_test_helpers.h"
#include "ui/panels/undo_history_panel.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

namespace {

// Fills an UndoHistoryPanel from histories and label lists, then reads the result back through its
// child widgets. The helpers here find those children by type or button text and turn the list
// into plain row numbers, which the data tables can state directly. makeHistory() builds the
// document histories by name; liquify and quick mask contents are passed to the panel as counts or
// labels and take effect once their session is switched on. Signal spies are attached after the
// setup, so they record what the step under test emits. The later tests change rows and click to
// see which request comes out, with which number.
QPushButton* button(QWidget& panel, const QString& text) {
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QListWidget* listOf(QWidget& panel) {
    return panel.findChild<QListWidget*>();
}

// Takes the first label found in the panel. The liquify test writes its session text through the
// same lookup, so both address one label.
QString memoryLine(QWidget& panel) {
    return panel.findChild<QLabel*>()->text();
}

QStringList rowTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The same colour as Qt::gray. Rows are matched by exact equality, so another shade of grey would
// count as not grey.
const QColor kGrey(0xa0, 0xa0, 0xa4);

// Returns the row numbers in ascending order, so they can be compared with a literal list such as
// {4, 5}.
QList<int> greyRows(QListWidget* list) {
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->foreground().color() == kGrey)
            out << i;
    return out;
}

// Compares the weight for equality with Bold, so a merely heavier font does not count.
QList<int> boldRows(QListWidget* list) {
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->font().weight() == QFont::Bold)
            out << i;
    return out;
}

// Moves the newest `count` steps to the redo list with their charge, as an undo leaves them.
void undoSteps(History& h, int count) {
    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but the
    // caller goes on with fewer steps undone.
    for (int i = 0; i < count; ++i)
        QVERIFY(h.moveNewest(true));
}

// The histories the panel is shown: labelled tile steps, pushed and undone as the commands do.
std::unique_ptr<History> makeHistory(const QString& kind) {
    // Stays null for a kind that no branch knows, and the tests dereference the result, so a new
    // data row needs its branch here first.
    std::unique_ptr<History> h;
    if (kind == "three done, two undone") {
        // The budget is 2048 MiB in bytes, which is 2^31. The cast comes before the shift because
        // that value no longer fits a 32-bit int. The panel shows it as "2.00 GB".
        h = std::make_unique<History>(uint64_t(2048) << 20);
        // Without compression the steps keep the sizes they were pushed with, which makes the
        // memory line predictable: 5 x 300 KiB is 1500 KiB, or 1.46 MiB, shown as "1.5 MB".
        h->setCompressionEnabled(false);
        // 5 x 300 KiB held, kept by the redo entries too.
        for (const char* label : {"Brush Stroke", "New Layer", "Fill", "Brush Stroke", "Opacity"})
            h->push(test::tileStep(label, {300 * 1024}));
        undoSteps(*h, 2);
    } else if (kind == "all undone") {
        // Built with the default budget, which the expected memory line gives as 512 MB.
        h = std::make_unique<History>();
        h->setCompressionEnabled(false);
        for (const char* label : {"a", "b", "c"})
            h->push(test::tileStep(label, {10}));
        // As many undone as were pushed, so nothing is left to undo and the current row is the
        // start row.
        undoSteps(*h, 3);
    } else if (kind == "empty") {
        h = std::make_unique<History>();
    } else if (kind == "trimmed by the budget") {
        // A budget of 100 bytes holds one step of 60. The second push would bring the total to
        // 120, so "one" is dropped, and the third drops "two" in the same way; only "three"
        // remains.
        h = std::make_unique<History>(100);
        h->setCompressionEnabled(false);
        for (const char* label : {"one", "two", "three"})
            h->push(test::tileStep(label, {60}));
    }
    return h;
}

} // namespace

// Each test that needs a panel builds its own, so no rows, session flags or signals carry over
// from one test to the next.
class TestUndoHistoryPanel : public QObject {
    Q_OBJECT

private slots:
    void formatsMemory_data() {
        QTest::addColumn<double>("mb");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("held, one decimal") << 300.0 << 1 << "300.0 MB";
        QTest::newRow("budget, no decimals") << 512.0 << 0 << "512 MB";
        // From 1024 MB on the value is divided by 1024 and takes two decimals whatever the caller
        // asked for: the row passes 1 and still expects "1.00 GB".
        QTest::newRow("a gigabyte takes two decimals") << 1024.0 << 1 << "1.00 GB";
        QTest::newRow("two gigabytes") << 2048.0 << 0 << "2.00 GB";
        // The unit is chosen before rounding. 1023.96 lies below 1024, so it stays in MB although
        // one decimal rounds it to 1024.0.
        QTest::newRow("just under a gigabyte") << 1023.96 << 1 << "1024.0 MB";
    }
    void formatsMemory() {
        QFETCH(double, mb);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(formatMemory(mb, decimals), text);
    }

    void rebuildShowsTheHistory_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("grey");
        QTest::addColumn<QList<int>>("bold");
        // Row n is the state after n held steps, and row 0 the state before the first of them.
        // With three of five steps done the current row is 3, and the undone steps are the grey
        // rows 4 and 5.
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("redo");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("memory");
        // The redo rows run from the next step to redo to the newest, which is bold.
        QTest::newRow("three done, two undone")
            << "three done, two undone"
            << QStringList{"Document Start", "Brush Stroke", "New Layer", "Fill", "Brush Stroke", "Opacity"}
            << QList<int>{4, 5} << QList<int>{5} << 3 << true << true << true << "Memory: 1.5 MB / 2.00 GB";
        // At row 0 there is nothing to undo, yet Clear stays enabled because the redo steps can
        // still be discarded.
        QTest::newRow("all undone") << "all undone" << QStringList{"Document Start", "a", "b", "c"}
                                    << QList<int>{1, 2, 3} << QList<int>{3} << 0 << false << true << true
                                    << "Memory: 0.0 MB / 512 MB";
        QTest::newRow("empty") << "empty" << QStringList{"Document Start"} << QList<int>{} << QList<int>{}
                               << 0 << false << false << false << "Memory: 0.0 MB / 512 MB";
        // Once old steps have been dropped, the first row no longer stands for the start of the
        // document and gets another text. The 60 bytes held and the budget of 100 bytes both round
        // to zero megabytes.
        QTest::newRow("trimmed by the budget")
            << "trimmed by the budget" << QStringList{"Earlier History Discarded", "three"} << QList<int>{}
            << QList<int>{1} << 1 << true << false << true << "Memory: 0.0 MB / 0 MB";
    }
    void rebuildShowsTheHistory() {
        QFETCH(QString, kind);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, grey);
        QFETCH(QList<int>, bold);
        QFETCH(int, current);
        QFETCH(bool, undo);
        QFETCH(bool, redo);
        QFETCH(bool, clear);
        QFETCH(QString, memory);
        const std::unique_ptr<History> history = makeHistory(kind);
        UndoHistoryPanel panel;
        QListWidget* list = listOf(panel);
        // A refill over an older list, from a current row the new one lacks.
        for (int i = 0; i < 9; ++i)
            list->addItem(QStringLiteral("old %1").arg(i));
        list->setCurrentRow(8);
        // Attached after the setup, because making row 8 current is itself a row change and would
        // be counted as a request.
        QSignalSpy jumps(&panel, &UndoHistoryPanel::jumpToState);
        QSignalSpy liquifyJumps(&panel, &UndoHistoryPanel::liquifyJumpRequested);
        panel.rebuild(*history);
        QCOMPARE(rowTexts(list), rows);
        QCOMPARE(greyRows(list), grey);
        QCOMPARE(boldRows(list), bold);
        QCOMPARE(list->currentRow(), current);
        QCOMPARE(button(panel, "Undo")->isEnabled(), undo);
        QCOMPARE(button(panel, "Redo")->isEnabled(), redo);
        QCOMPARE(button(panel, "Clear")->isEnabled(), clear);
        QCOMPARE(memoryLine(panel), memory);
        // Twice, as the window refreshes after every change: still no jump.
        panel.rebuild(*history);
        QCOMPARE(rowTexts(list), rows);
        // A jump emitted during a refill would change the history that is just being displayed, so
        // both signals have to stay silent while the rows and the current row are replaced.
        QCOMPARE(jumps.size(), 0);
        QCOMPARE(liquifyJumps.size(), 0);
    }

    // With 30 of 60 steps undone the current row is 30 of 61, too far down for a panel 300 pixels
    // high, so the fill has to scroll to it. The panel is shown first to give the viewport its
    // real size.
    void rebuildKeepsTheCurrentRowInView() {
        History history;
        history.setCompressionEnabled(false);
        for (int i = 0; i < 60; ++i)
            history.push(test::tileStep("Brush Stroke " + std::to_string(i), {10}));
        undoSteps(history, 30);
        UndoHistoryPanel panel;
        panel.resize(240, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.rebuild(history);
        QListWidget* list = listOf(panel);
        QCOMPARE(list->currentRow(), 30);
        const QRect row = list->visualItemRect(list->item(30));
        // The whole row must lie inside the viewport; a row cut off at the edge fails.
        QVERIFY(list->viewport()->rect().contains(row));
    }

    // The history holds one step, so row 1 is current and a click on row 0 is a real change. The
    // state requested is 0 although two older steps were dropped: states are counted from the
    // oldest one still held.
    void choosingTheOldestHeldState() {
        const std::unique_ptr<History> history = makeHistory("trimmed by the budget");
        UndoHistoryPanel panel;
        panel.resize(240, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.rebuild(*history);
        QListWidget* list = listOf(panel);
        QSignalSpy jumps(&panel, &UndoHistoryPanel::jumpToState);
        // The click goes to the viewport, since that is the widget that receives the list's mouse
        // events and whose coordinates visualItemRect() uses.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.at(0).at(0).toInt(), 0);
    }

    void liquifyView_data() {
        QTest::addColumn<int>("count");
        // The cursor is the number of strokes in effect and also the current row. With 3 strokes
        // and cursor 1, row 1 is current, rows 2 and 3 are grey, and both Undo and Redo have work.
        // The newest stroke is bold whether it is undone or not.
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("grey");
        QTest::addColumn<QList<int>>("bold");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("redo");
        const QStringList three{"Liquify Begin", "Liquify Stroke 1", "Liquify Stroke 2", "Liquify Stroke 3"};
        QTest::newRow("two strokes undone")
            << 3 << 1 << three << QList<int>{2, 3} << QList<int>{3} << true << true;
        QTest::newRow("at the newest stroke")
            << 3 << 3 << three << QList<int>{} << QList<int>{3} << true << false;
        // Without strokes just the start row is left. It is never bold, and both buttons are off.
        QTest::newRow("no strokes yet")
            << 0 << 0 << QStringList{"Liquify Begin"} << QList<int>{} << QList<int>{} << false << false;
    }
    void liquifyView() {
        QFETCH(int, count);
        QFETCH(int, cursor);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, grey);
        QFETCH(QList<int>, bold);
        QFETCH(bool, undo);
        QFETCH(bool, redo);
        const std::unique_ptr<History> history = makeHistory("three done, two undone");
        UndoHistoryPanel panel;
        // The document is shown first, so that there are known rows to compare with when a liquify
        // fill is ignored and something to replace when it is not.
        panel.rebuild(*history);
        QListWidget* list = listOf(panel);
        const QStringList documentRows = rowTexts(list);
        QSignalSpy jumps(&panel, &UndoHistoryPanel::jumpToState);
        QSignalSpy liquifyJumps(&panel, &UndoHistoryPanel::liquifyJumpRequested);

        // Outside the liquify view the document's list stays.
        panel.showLiquifyHistory(count, cursor);
        QCOMPARE(rowTexts(list), documentRows);

        // The window enters the session: its label and a disabled Clear, which the fill keeps.
        panel.setLiquifySession(true);
        panel.findChild<QLabel*>()->setText(QStringLiteral("LIQUIFY MODE - stroke history"));
        button(panel, "Clear")->setEnabled(false);
        panel.showLiquifyHistory(count, cursor);
        QCOMPARE(rowTexts(list), rows);
        QCOMPARE(greyRows(list), grey);
        QCOMPARE(boldRows(list), bold);
        QCOMPARE(list->currentRow(), cursor);
        QCOMPARE(button(panel, "Undo")->isEnabled(), undo);
        QCOMPARE(button(panel, "Redo")->isEnabled(), redo);
        QVERIFY(!button(panel, "Clear")->isEnabled());
        QCOMPARE(memoryLine(panel), QStringLiteral("LIQUIFY MODE - stroke history"));
        // A document refresh during the session leaves the strokes alone.
        panel.rebuild(*history);
        QCOMPARE(rowTexts(list), rows);
        // Covers all the fills since the spies were attached, the ignored ones included.
        QCOMPARE(jumps.size(), 0);
        QCOMPARE(liquifyJumps.size(), 0);
    }

    void quickMaskView_data() {
        // The base is the number of undo steps that were there before the session. Those steps get
        // no row, and the current row is the undo count less the base.
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("undoCount");
        QTest::addColumn<int>("redoCount");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("grey");
        QTest::addColumn<int>("storedBase");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("redo");
        // Labels u0.. oldest first; redo labels r0.. with the next redo last.
        QTest::newRow("session of three steps, one undone")
            << 2 << 5 << 1 << QStringList{"Quick Mask Begin", "u2", "u3", "u4", "r0"} << QList<int>{4} << 2
            << 3 << true << true;
        // A base beyond the list is cut to its length: 9 becomes 3, so no undo step belongs to the
        // session. Undo is off although three labels were passed. The redo labels are listed in
        // reverse, which puts r1, the next to redo, directly below the start row.
        QTest::newRow("base past the undo list") << 9 << 3 << 2 << QStringList{"Quick Mask Begin", "r1", "r0"}
                                                 << QList<int>{1, 2} << 3 << 0 << false << true;
        // A base of -4 is raised to 0, so both undo steps belong to the session and row 2 is
        // current.
        QTest::newRow("negative base counts from the start")
            << -4 << 2 << 0 << QStringList{"Quick Mask Begin", "u0", "u1"} << QList<int>{} << 0 << 2 << true
            << false;
    }
    void quickMaskView() {
        QFETCH(int, base);
        QFETCH(int, undoCount);
        QFETCH(int, redoCount);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, grey);
        QFETCH(int, storedBase);
        QFETCH(int, current);
        QFETCH(bool, undo);
        QFETCH(bool, redo);
        QStringList undoLabels, redoLabels;
        for (int i = 0; i < undoCount; ++i)
            undoLabels << QStringLiteral("u%1").arg(i);
        for (int i = 0; i < redoCount; ++i)
            redoLabels << QStringLiteral("r%1").arg(i);
        const std::unique_ptr<History> history = makeHistory("three done, two undone");
        UndoHistoryPanel panel;
        panel.rebuild(*history);
        QListWidget* list = listOf(panel);
        const QStringList documentRows = rowTexts(list);
        QSignalSpy jumps(&panel, &UndoHistoryPanel::jumpToState);

        // No session is on yet, so the call must leave the document's rows in place.
        panel.showQuickMaskHistory(base, undoLabels, redoLabels);
        QCOMPARE(rowTexts(list), documentRows);

        // The session starts with base 0; the base checked below is the one the next call brings,
        // after it has been limited to the undo list.
        panel.setQuickMaskSession(true, 0);
        panel.showQuickMaskHistory(base, undoLabels, redoLabels);
        QCOMPARE(rowTexts(list), rows);
        QCOMPARE(greyRows(list), grey);
        // Unlike the other two views, this one has no bold row.
        QCOMPARE(boldRows(list), QList<int>{});
        QCOMPARE(panel.quickMaskBase(), storedBase);
        QCOMPARE(list->currentRow(), current);
        QCOMPARE(button(panel, "Undo")->isEnabled(), undo);
        QCOMPARE(button(panel, "Redo")->isEnabled(), redo);
        // The document fill had enabled Clear, and the test touches neither the button nor the
        // label here: the panel itself switches both over for a quick mask session.
        QVERIFY(!button(panel, "Clear")->isEnabled());
        QCOMPARE(memoryLine(panel), QStringLiteral("QUICK MASK - session history"));
        QCOMPARE(jumps.size(), 0);
    }

    // Base 2 hides u0 and u1, so row 1 is u2. The request carries 2 + 1 = 3, the state of the
    // whole history after u0, u1 and u2, and not the row that was clicked.
    void quickMaskRowsJumpInTheWholeHistory() {
        UndoHistoryPanel panel;
        panel.resize(240, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setQuickMaskSession(true, 0);
        panel.showQuickMaskHistory(2, {"u0", "u1", "u2", "u3", "u4"}, {"r0"});
        QListWidget* list = listOf(panel);
        // The fill has made row 3 current (5 undo steps less base 2), so a click on row 1 is a
        // change.
        QSignalSpy jumps(&panel, &UndoHistoryPanel::jumpToState);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.at(0).at(0).toInt(), 3);
    }

    // The state before any fill. Undo and Redo start enabled and the memory text has no decimal;
    // the first rebuild() sets the buttons by the history and writes "0.0 MB" for an empty one.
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

    // Each button emits its request once without the panel having seen a history, so deciding
    // whether there is anything to do is left to the receiver.
    void buttonsPassStraightThrough() {
        UndoHistoryPanel panel;
        QSignalSpy undo(&panel, &UndoHistoryPanel::undoRequested);
        QSignalSpy redo(&panel, &UndoHistoryPanel::redoRequested);
        QSignalSpy clear(&panel, &UndoHistoryPanel::clearHistoryRequested);
        QTest::mouseClick(button(panel, "Undo"), Qt::LeftButton);
        QTest::mouseClick(button(panel, "Redo"), Qt::LeftButton);
        // A fresh panel has Clear disabled, and a disabled button ignores the click.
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
        // The base is added to the row: 5 + 2 = 7. Row 0 gives 5, the state in which the session
        // began.
        QTest::newRow("quick mask adds the base") << 1 << 5 << 2 << 7 << -1;
        QTest::newRow("quick mask session start") << 1 << 5 << 0 << 5 << -1;
        QTest::newRow("liquify cursor") << 2 << 0 << 4 << -1 << 4;
        // Stroke cursors are local to the liquify session, so the row is passed on unchanged and
        // through the other signal.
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
        // Each tested row is below 5, so going there from row 5 is a change. Setting the row that
        // is already current would emit nothing.
        list->setCurrentRow(5);
        if (view == 1)
            panel.setQuickMaskSession(true, base);
        if (view == 2)
            panel.setLiquifySession(true);
        QSignalSpy jumps(&panel, &UndoHistoryPanel::jumpToState);
        QSignalSpy liquifyJumps(&panel, &UndoHistoryPanel::liquifyJumpRequested);
        // A row set from code requests a jump just as a click does. That is why the fills have to
        // keep the list quiet while they set the current row.
        list->setCurrentRow(row);
        QCOMPARE(jumps.size(), jump < 0 ? 0 : 1);
        QCOMPARE(liquifyJumps.size(), liquify < 0 ? 0 : 1);
        // The argument is read only when a signal is expected, as the spy is empty otherwise.
        if (jump >= 0)
            QCOMPARE(jumps.at(0).at(0).toInt(), jump);
        if (liquify >= 0)
            QCOMPARE(liquifyJumps.at(0).at(0).toInt(), liquify);
    }

    // The request hangs on the change of row and not on the click. The second click, on another
    // row, shows that clicks do reach the list, so the silence after the first one means
    // something.
    void clickingTheCurrentRowEmitsNothing() {
        UndoHistoryPanel panel;
        panel.resize(240, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* list = panel.findChild<QListWidget*>();
        for (int i = 0; i < 4; ++i)
            list->addItem(QStringLiteral("Step %1").arg(i));
        // Done before the spy is attached, so this change is not counted.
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
