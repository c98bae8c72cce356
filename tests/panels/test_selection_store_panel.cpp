// The stored-selections panel on the offscreen platform, with its real application-wide event
// filter: Load captions that follow Shift and Alt pressed anywhere, the combine mode a double
// click carries, the quick-mask look, and which states let Store ask for anything.
#include "document/selection_store.h"
#include "support/widget_events.h"
#include "ui/panels/selection_store_panel.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

Q_DECLARE_METATYPE(vesk::SelectionMode)

namespace {

QPushButton* button(QWidget& panel, const QString& prefix) {
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text().startsWith(prefix) &&
            (prefix != QLatin1String("Load") || !b->text().startsWith("Load S")))
            return b;
    return nullptr;
}

Selection filled(int w, int h) {
    Selection s(w, h);
    s.combineRect(0, 0, w, h, SelectionMode::Replace);
    return s;
}

void pressModifiers(QWidget* w, Qt::KeyboardModifiers mods) {
    Qt::KeyboardModifiers held;
    if (mods & Qt::ShiftModifier) {
        held |= Qt::ShiftModifier;
        QTest::keyPress(w, Qt::Key_Shift, held);
    }
    if (mods & Qt::AltModifier) {
        held |= Qt::AltModifier;
        QTest::keyPress(w, Qt::Key_Alt, held);
    }
}

void releaseModifiers(QWidget* w, Qt::KeyboardModifiers mods) {
    Qt::KeyboardModifiers held = mods;
    if (mods & Qt::AltModifier) {
        held &= ~Qt::AltModifier;
        QTest::keyRelease(w, Qt::Key_Alt, held);
    }
    if (mods & Qt::ShiftModifier) {
        held &= ~Qt::ShiftModifier;
        QTest::keyRelease(w, Qt::Key_Shift, held);
    }
}

} // namespace

class TestSelectionStorePanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<SelectionMode>(); }

    void captionsFollowModifiersAnywhere_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<QString>("mark");
        QTest::newRow("shift adds") << Qt::KeyboardModifiers(Qt::ShiftModifier) << " +";
        QTest::newRow("alt subtracts") << Qt::KeyboardModifiers(Qt::AltModifier) << " -";
        QTest::newRow("both intersect") << (Qt::ShiftModifier | Qt::AltModifier) << " x";
    }
    void captionsFollowModifiersAnywhere() {
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(QString, mark);
        SelectionStorePanel panel;
        panel.setQuickMaskStyle(true);
        // Another window entirely: the keys never reach the panel itself.
        QLineEdit elsewhere;
        QPushButton* load = button(panel, "Load");
        QPushButton* loadSelect = button(panel, "Load Select");
        QCOMPARE(load->text(), QStringLiteral("Load   "));
        QCOMPARE(loadSelect->text(), QStringLiteral("Load Select   "));
        pressModifiers(&elsewhere, mods);
        QCOMPARE(load->text(), QStringLiteral("Load") + mark);
        QCOMPARE(loadSelect->text(), QStringLiteral("Load Select") + mark);
        releaseModifiers(&elsewhere, mods);
        QCOMPARE(load->text(), QStringLiteral("Load   "));
        QCOMPARE(loadSelect->text(), QStringLiteral("Load Select   "));
    }

    void doubleClickCarriesTheMode_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<int>("mode");
        QTest::newRow("none replaces") << Qt::KeyboardModifiers() << 0;
        QTest::newRow("shift adds") << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1;
        QTest::newRow("alt subtracts") << Qt::KeyboardModifiers(Qt::AltModifier) << 2;
        QTest::newRow("shift+alt intersects") << (Qt::ShiftModifier | Qt::AltModifier) << 3;
    }
    void doubleClickCarriesTheMode() {
        QFETCH(Qt::KeyboardModifiers, mods);
        QFETCH(int, mode);
        SelectionStorePanel panel;
        panel.resize(260, 360);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* list = panel.findChild<QListWidget*>();
        for (const char* name : {"Selection 1", "Selection 2", "Selection 3"})
            list->addItem(QString::fromLatin1(name));
        QSignalSpy spy(&panel, &SelectionStorePanel::loadRequested);
        pressModifiers(list, mods);
        QTest::qWait(50); // the list lays its rows out on the next pass of the event loop
        const QPoint at = list->visualItemRect(list->item(1)).center();
        QCOMPARE(list->indexAt(at).row(), 1);
        // The first click makes the row the pressed one; the view takes a double click only there.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, mods, at);
        releaseModifiers(list, mods);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(int(spy.at(0).at(1).value<SelectionMode>()), mode);
    }

    void loadSelectOnlyInQuickMask() {
        SelectionStorePanel panel;
        QPushButton* load = button(panel, "Load");
        QPushButton* loadSelect = button(panel, "Load Select");
        QVERIFY(loadSelect->isHidden());
        QVERIFY(load->styleSheet().startsWith("QPushButton { background: #333;"));
        panel.setQuickMaskStyle(true);
        QVERIFY(!loadSelect->isHidden());
        for (QPushButton* b : {load, loadSelect})
            QVERIFY(
                b->styleSheet().startsWith("QPushButton { background: rgb(122, 44, 44); color: rgb(255, 232, "
                                           "232); border: 1px solid rgb(150, 56, 56);"));
        panel.setQuickMaskStyle(false);
        QVERIFY(loadSelect->isHidden());
        QVERIFY(load->styleSheet().startsWith("QPushButton { background: #333;"));
    }

    void storeNeedsAStoreAndASelection_data() {
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<bool>("withSelection");
        QTest::addColumn<QString>("name"); // empty: nothing asked
        QTest::newRow("neither") << false << false << QString();
        QTest::newRow("no store") << false << true << QString();
        QTest::newRow("no selection") << true << false << QString();
        QTest::newRow("both") << true << true << QStringLiteral("Selection 2");
    }
    void storeNeedsAStoreAndASelection() {
        QFETCH(bool, withStore);
        QFETCH(bool, withSelection);
        QFETCH(QString, name);
        SelectionStore store;
        QVERIFY(store.add("Selection 1", filled(8, 8)) == 0);
        SelectionStorePanel panel;
        panel.setStore(withStore ? &store : nullptr);
        panel.setHasSelection(withSelection);
        panel.updateButtons();
        QSignalSpy spy(&panel, &SelectionStorePanel::storeRequested);
        panel.onStore();
        QCOMPARE(spy.size(), name.isEmpty() ? 0 : 1);
        if (!name.isEmpty())
            QCOMPARE(spy.at(0).at(0).toString(), name);
        QCOMPARE(button(panel, "Store")->isEnabled(), !name.isEmpty());
        QCOMPARE(button(panel, "Store")->toolTip().endsWith("\n(nothing is selected atm)"), !withSelection);
    }
};

QTEST_MAIN(TestSelectionStorePanel)
#include "test_selection_store_panel.moc"
