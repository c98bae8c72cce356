// The stored-selections panel on the offscreen platform, with its real application-wide event
// filter: Load captions that follow Shift and Alt pressed anywhere, the combine mode a double
// click carries, the quick-mask look, which states let Store ask for anything, the list filled
// from a real store, and the name and delete questions answered through the real dialogs.
#include "document/selection/selection_store.h"
#include "support/while_modal_open.h"
#include "support/widget_events.h"
#include "ui/panels/selection_store_panel.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace vesk;

// The macro lets a QVariant hold the mode, which value<SelectionMode>() in
// doubleClickCarriesTheMode relies on. It has to stand at global scope with the qualified name,
// ahead of that first use.
Q_DECLARE_METATYPE(vesk::SelectionMode)

namespace {

// Matching is by prefix because the Load captions change their endings: "Load   " at rest, "Load
// +" with Shift held. "Load" is also the start of "Load Select", so a search for plain "Load"
// skips captions that go on with " S". The result is null when nothing matches.
QPushButton* button(QWidget& panel, const QString& prefix) {
    for (QPushButton* b : panel.findChildren<QPushButton*>())
        if (b->text().startsWith(prefix) &&
            (prefix != QLatin1String("Load") || !b->text().startsWith("Load S")))
            return b;
    return nullptr;
}

// The rectangle covers the whole w x h area, so the selection is never empty for positive sizes.
Selection filled(int w, int h) {
    Selection s(w, h);
    s.combineRect(0, 0, w, h, SelectionMode::Replace);
    return s;
}

// Each press carries the modifiers held so far, its own key included: for Shift+Alt the Shift
// press carries Shift and the Alt press carries Shift|Alt. With no modifiers nothing is sent. Pair
// each call with releaseModifiers for the same widget and modifiers, or the panel is left
// believing a key is down.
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

// The keys go up in the reverse order of pressModifiers, and each event has its own key already
// taken out. For Shift+Alt the Alt release still carries Shift and the Shift release carries
// nothing, so the last event reports no modifier held.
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

Selection ellipse(int w, int h) {
    Selection s(w, h);
    // This leaves a margin of an eighth on each side. For 80 x 40 the ellipse sits at (10, 5) and
    // measures 60 x 30; multiplying by 3 before dividing by 4 keeps the integer division from
    // losing more than it must.
    s.combineEllipse(w / 8, h / 8, w * 3 / 4, h * 3 / 4, SelectionMode::Replace);
    return s;
}

// The search text is the part that "No stored selections", "1 stored selection" and "2 stored
// selections" have in common. Without such a label the result is a null string, which fails the
// comparison in the calling test.
QString caption(QWidget& panel) {
    for (QLabel* label : panel.findChildren<QLabel*>())
        if (label->text().contains("stored selection"))
            return label->text();
    return QString();
}

// Answers the name dialog `command` opens: the title, label and prefilled text it showed, then
// `text` typed with OK, or Cancel when `text` is null.
struct NameAsked {
    QString title, label, prefilled;
};
NameAsked answerName(const std::function<void()>& command, const QString& text) {
    NameAsked asked;
    const bool closed = test::whileModalOpen<QInputDialog>(command, [&](QInputDialog& dialog) {
        // The texts have to be read before the dialog is answered, since setText below replaces
        // the prefilled value with the typed one.
        asked = {dialog.windowTitle(), dialog.labelText(), dialog.textValue()};
        auto* box = dialog.findChild<QDialogButtonBox*>();
        // Null and empty differ here: QString() presses Cancel, while an empty or blank string is
        // typed and accepted with OK. The data rows use a null string as their Cancel case.
        if (text.isNull()) {
            box->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        dialog.findChild<QLineEdit*>()->setText(text);
        box->button(QDialogButtonBox::Ok)->click();
    });
    // If no dialog was answered, this title makes the caller's title check fail with a readable
    // message.
    if (!closed)
        asked.title = QStringLiteral("(no dialog)");
    return asked;
}

// A panel over a real store of `names`, each a real selection, with a selection held.
struct Fixture {
    // The entries go into the store before the panel is given it, and refresh() then fills the
    // list from them. Tests therefore start with a selection held and, if there are any names,
    // with row 0 current. The panel is not shown here; tests that need laid-out rows or mouse
    // positions show it themselves.
    explicit Fixture(const QStringList& names) {
        for (const QString& name : names)
            added += store.add(name.toUtf8(), ellipse(80, 40)) >= 0;
        panel.setStore(&store);
        panel.setHasSelection(true);
        panel.refresh();
        list = panel.findChild<QListWidget*>();
    }
    // The store is declared before the panel, so it is destroyed after it. The panel holds a
    // pointer to the store, and that pointer must not outlive its target.
    SelectionStore store;
    SelectionStorePanel panel;
    QListWidget* list = nullptr;
    int added = 0;
};

} // namespace

class TestSelectionStorePanel : public QObject {
    Q_OBJECT

private slots:
    // This runs once before the tests and registers the mode at run time, so that QSignalSpy can
    // record it as an argument of loadRequested.
    void initTestCase() { qRegisterMetaType<SelectionMode>(); }

    void captionsFollowModifiersAnywhere_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        QTest::addColumn<QString>("mark");
        // The value must have exactly the column's type. A single Qt::ShiftModifier is a plain
        // enumerator and needs the conversion, while two of them joined with | already give
        // Qt::KeyboardModifiers.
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
        // Both buttons are looked up once, while the captions are at rest. The pointers stay good
        // when the text changes, and the same two buttons are checked before, during and after the
        // key presses.
        QPushButton* load = button(panel, "Load");
        QPushButton* loadSelect = button(panel, "Load Select");
        QCOMPARE(load->text(), QStringLiteral("Load   "));
        QCOMPARE(loadSelect->text(), QStringLiteral("Load Select   "));
        pressModifiers(&elsewhere, mods);
        QCOMPARE(load->text(), QStringLiteral("Load") + mark);
        QCOMPARE(loadSelect->text(), QStringLiteral("Load Select") + mark);
        // With Shift+Alt this sends two releases, and the captions are compared only after both,
        // when no modifier is left.
        releaseModifiers(&elsewhere, mods);
        QCOMPARE(load->text(), QStringLiteral("Load   "));
        QCOMPARE(loadSelect->text(), QStringLiteral("Load Select   "));
    }

    void doubleClickCarriesTheMode_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("mods");
        // The mode travels as an int and follows the numeric order of SelectionMode: 0 Replace, 1
        // add, 2 subtract, 3 intersect. Reordering the enum breaks these rows.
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
        // The rows are put straight into the list widget and no store is set, so this test covers
        // only the way from a double click to the signal.
        for (const char* name : {"Selection 1", "Selection 2", "Selection 3"})
            list->addItem(QString::fromLatin1(name));
        QSignalSpy spy(&panel, &SelectionStorePanel::loadRequested);
        // The keys are pressed first and the same modifiers are repeated in the mouse events, so
        // the tracked key state and the events agree.
        pressModifiers(list, mods);
        QTest::qWait(50); // the list lays its rows out on the next pass of the event loop
        const QPoint at = list->visualItemRect(list->item(1)).center();
        // This guards the click position: if the rows had not been laid out yet, the point would
        // not fall on row 1 and the later checks would mislead. Both the rectangle and the point
        // are in viewport coordinates, which is why the clicks go to the viewport.
        QCOMPARE(list->indexAt(at).row(), 1);
        // The first click makes the row the pressed one; the view takes a double click only there.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, mods, at);
        releaseModifiers(list, mods);
        // One signal in all means that the single click sent before the double click asks for no
        // load by itself.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(int(spy.at(0).at(1).value<SelectionMode>()), mode);
    }

    void loadSelectOnlyInQuickMask() {
        SelectionStorePanel panel;
        QPushButton* load = button(panel, "Load");
        QPushButton* loadSelect = button(panel, "Load Select");
        // isHidden() tells whether the button itself was hidden. The panel is never shown here, so
        // isVisible() would be false in every state and prove nothing.
        QVERIFY(loadSelect->isHidden());
        QVERIFY(load->styleSheet().startsWith("QPushButton { background: #333;"));
        panel.setQuickMaskStyle(true);
        QVERIFY(!loadSelect->isHidden());
        for (QPushButton* b : {load, loadSelect})
            QVERIFY(
                b->styleSheet().startsWith("QPushButton { background: rgb(122, 44, 44); color: rgb(255, 232, "
                                           "232); border: 1px solid rgb(150, 56, 56);"));
        // Turning the style off again has to undo both effects, the extra button and the red look,
        // not just one.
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
        // The store already holds "Selection 1", so the next automatic name is "Selection 2".
        QTest::newRow("both") << true << true << QStringLiteral("Selection 2");
    }
    void storeNeedsAStoreAndASelection() {
        QFETCH(bool, withStore);
        QFETCH(bool, withSelection);
        QFETCH(QString, name);
        SelectionStore store;
        // The store is filled in every row, also where the panel does not get it. A return value
        // of 0 is the index of the first entry.
        QVERIFY(store.add("Selection 1", filled(8, 8)) == 0);
        SelectionStorePanel panel;
        panel.setStore(withStore ? &store : nullptr);
        panel.setHasSelection(withSelection);
        panel.updateButtons();
        QSignalSpy spy(&panel, &SelectionStorePanel::storeRequested);
        // The slot is called directly because a click on a disabled button does nothing. This way
        // the test reaches the condition inside onStore() as well as the enabled state checked
        // below.
        panel.onStore();
        QCOMPARE(spy.size(), name.isEmpty() ? 0 : 1);
        if (!name.isEmpty())
            QCOMPARE(spy.at(0).at(0).toString(), name);
        QCOMPARE(button(panel, "Store")->isEnabled(), !name.isEmpty());
        // The extra tool tip line depends on the selection alone: in the "no store" row the button
        // is disabled but the line is absent.
        QCOMPARE(button(panel, "Store")->toolTip().endsWith("\n(nothing is selected atm)"), !withSelection);
    }

    void refreshFillsTheListFromTheStore_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("caption");
        QTest::newRow("empty") << QStringList() << "No stored selections";
        QTest::newRow("one") << QStringList{"Sky"} << "1 stored selection";
        // The accented name checks that text outside ASCII survives the way into the store as
        // UTF-8 and back into the list.
        QTest::newRow("two") << QStringList{"Sky", QString::fromUtf8("Haar \u00e9")} << "2 stored selections";
    }
    void refreshFillsTheListFromTheStore() {
        QFETCH(QStringList, names);
        QFETCH(QString, caption);
        Fixture f(names);
        QCOMPARE(f.added, names.size());
        QCOMPARE(f.list->count(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QListWidgetItem* item = f.list->item(i);
            QCOMPARE(item->text(), names.at(i));
            // The size comes from the 80 x 40 ellipse that Fixture stores under each name.
            QCOMPARE(item->toolTip(), names.at(i) + QStringLiteral("\nStored at 80 x 40"));
            QVERIFY(!item->icon().isNull());
            // The store's 48 x 24 thumbnail, as it was made.
            QCOMPARE(item->icon().availableSizes().value(0), QSize(48, 24));
        }
        // After a refresh the first row is current, or no row at all (-1) when the store is empty.
        QCOMPARE(f.list->currentRow(), names.isEmpty() ? -1 : 0);
        // The local variable `caption` hides the helper of the same name, so the call needs the
        // leading :: to reach the function.
        QCOMPARE(::caption(f.panel), caption);
        // The panel remembers which revision of the store its list shows, and a refresh must bring
        // the two level.
        QCOMPARE(f.panel.shownRevision(), f.store.revision());
    }

    void refreshWithoutAStore() {
        SelectionStorePanel fresh;
        // The caption is already right on a new panel, before any store is set or refresh() is
        // called.
        QCOMPARE(caption(fresh), QStringLiteral("No stored selections"));
        Fixture f({"Sky"});
        f.panel.setStore(nullptr);
        f.panel.refresh();
        QCOMPARE(f.list->count(), 0);
        QCOMPARE(caption(f.panel), QStringLiteral("No stored selections"));
        for (const char* b : {"Store", "Store As", "Load", "Update", "Rename", "Delete"})
            QVERIFY2(!button(f.panel, b)->isEnabled(), b);
    }

    void refreshKeepsTheRowItCan() {
        Fixture f({"a", "b", "c"});
        f.list->setCurrentRow(1);
        // The rename goes to the store behind the panel's back, so the list shows the old name
        // until refresh() runs. The row is then kept by its index, and its text is the new one.
        QVERIFY(f.store.rename(1, "b2"));
        f.panel.refresh();
        QCOMPARE(f.list->currentRow(), 1);
        QCOMPARE(f.list->currentItem()->text(), QStringLiteral("b2"));
        // The last entry deleted while its row is current: the first row takes over.
        f.list->setCurrentRow(2);
        QVERIFY(f.store.remove(2));
        f.panel.refresh();
        QCOMPARE(f.list->count(), 2);
        // Row 2 no longer exists in a list of two. The refresh goes back to row 0, not to the
        // nearest remaining row 1.
        QCOMPARE(f.list->currentRow(), 0);
        QVERIFY(button(f.panel, "Rename")->isEnabled());
    }

    // The rows spell out three conditions: Store and Store As need a store and a selection, Load,
    // Rename and Delete need a current row, and Update needs a selection and a row.
    void buttonsFollowTheState_data() {
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<bool>("withSelection");
        QTest::addColumn<int>("row");         // -1: no current row
        QTest::addColumn<QString>("enabled"); // S store, A store as, U update, L load, R rename, D delete
        QTest::newRow("no store, a selection") << false << true << -1 << "";
        QTest::newRow("empty store, no selection") << true << false << -1 << "";
        QTest::newRow("empty store, a selection") << true << true << -1 << "SA";
        QTest::newRow("a row, no selection") << true << false << 0 << "LRD";
        QTest::newRow("a row and a selection") << true << true << 1 << "SAULRD";
    }
    void buttonsFollowTheState() {
        QFETCH(bool, withStore);
        QFETCH(bool, withSelection);
        QFETCH(int, row);
        QFETCH(QString, enabled);
        // A row of -1 goes with an empty store. Otherwise there are two entries, so that rows 0
        // and 1 both exist.
        Fixture f(row < 0 ? QStringList() : QStringList{"a", "b"});
        f.panel.setQuickMaskStyle(true);
        f.panel.setStore(withStore ? &f.store : nullptr);
        f.panel.setHasSelection(withSelection);
        f.list->setCurrentRow(row);
        // The state is set piece by piece above, without a refresh(), so the buttons are brought
        // up to date explicitly before they are checked.
        f.panel.updateButtons();
        // Load and Load Select share the letter L, because they must be enabled and disabled
        // together.
        const QList<QPair<QChar, QString>> buttons{{'S', "Store"}, {'A', "Store As"},    {'U', "Update"},
                                                   {'L', "Load"},  {'L', "Load Select"}, {'R', "Rename"},
                                                   {'D', "Delete"}};
        for (const auto& [letter, text] : buttons) {
            // "Store" is looked up by its exact text, since a prefix search could just as well
            // return "Store As".
            QPushButton* b = text == "Store" ? nullptr : button(f.panel, text);
            if (text == "Store")
                for (QPushButton* candidate : f.panel.findChildren<QPushButton*>())
                    if (candidate->text() == "Store")
                        b = candidate;
            QVERIFY2(b, qPrintable(text));
            QVERIFY2(b->isEnabled() == enabled.contains(letter), qPrintable(text));
        }
        const QString nothing = withSelection ? QString() : QStringLiteral("\n(nothing is selected atm)");
        QCOMPARE(button(f.panel, "Store As")->toolTip(),
                 QStringLiteral("Store the current selection under a name you choose") + nothing);
        QCOMPARE(button(f.panel, "Update")->toolTip(),
                 QStringLiteral("REPLACE the highlighted entry with the current selection") + nothing);
        for (QPushButton* candidate : f.panel.findChildren<QPushButton*>())
            if (candidate->text() == "Store")
                QCOMPARE(candidate->toolTip(),
                         QStringLiteral("Store the current selection (auto-named Selection N)") + nothing);
    }

    void storeAsAsksForAName_data() {
        QTest::addColumn<QString>("typed");  // null: Cancel
        QTest::addColumn<QString>("stored"); // empty: nothing requested
        // A blank name is not refused here: it stands for the automatic name. Renaming has no such
        // fallback and drops a blank name.
        QTest::newRow("blank takes the next automatic name") << "   "
                                                             << "Selection 2";
        QTest::newRow("trimmed") << " Sky "
                                 << "Sky";
        QTest::newRow("cancel") << QString() << QString();
    }
    void storeAsAsksForAName() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Fixture f({"Selection 1"});
        QSignalSpy spy(&f.panel, &SelectionStorePanel::storeRequested);
        // storeAs() does not return until its dialog is closed, so answerName has to run it and
        // answer from inside.
        const NameAsked asked = answerName([&] { f.panel.storeAs(); }, typed);
        QCOMPARE(asked.title, QStringLiteral("Store Selection"));
        QCOMPARE(asked.label, QStringLiteral("Name:"));
        QCOMPARE(asked.prefilled, QStringLiteral("Selection 2"));
        // Cancelling must send no signal at all, rather than one with an empty name.
        QCOMPARE(spy.size(), stored.isEmpty() ? 0 : 1);
        if (!stored.isEmpty())
            QCOMPARE(spy.at(0).at(0).toString(), stored);
    }

    void renameAsksForAName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("blank is refused") << "  " << QString();
        QTest::newRow("cancel") << QString() << QString();
        QTest::newRow("trimmed") << " New "
                                 << "New";
    }
    void renameAsksForAName() {
        QFETCH(QString, typed);
        QFETCH(QString, renamed);
        Fixture f({"Sky", QString::fromUtf8("Haar \u00e9")});
        QSignalSpy spy(&f.panel, &SelectionStorePanel::renameRequested);
        // Entry 1 is renamed while row 0 is current, so the prefilled name and the index in the
        // signal show that the argument decides, not the highlighted row.
        const NameAsked asked = answerName([&] { f.panel.renameSelected(1); }, typed);
        QCOMPARE(asked.title, QStringLiteral("Rename Selection"));
        QCOMPARE(asked.label, QStringLiteral("Name:"));
        QCOMPARE(asked.prefilled, QString::fromUtf8("Haar \u00e9"));
        QCOMPARE(spy.size(), renamed.isEmpty() ? 0 : 1);
        if (!renamed.isEmpty()) {
            QCOMPARE(spy.at(0).at(0).toInt(), 1);
            QCOMPARE(spy.at(0).at(1).toString(), renamed);
        }
    }

    void noQuestionWithoutAnEntry() {
        Fixture f({"Sky"});
        QSignalSpy renames(&f.panel, &SelectionStorePanel::renameRequested);
        QSignalSpy deletes(&f.panel, &SelectionStorePanel::deleteRequested);
        // Nothing opens, so each returns at once (a dialog here would wait for ever).
        f.panel.renameSelected(1);
        f.panel.renameSelected(-1);
        f.panel.deleteSelected(1);
        f.panel.deleteSelected(-1);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(renames.size(), 0);
        QCOMPARE(deletes.size(), 0);
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("enter takes the default, No") << false;
        QTest::newRow("yes") << true;
    }
    void deleteAsksFirst() {
        QFETCH(bool, yes);
        Fixture f({"Sky", "Hair"});
        QSignalSpy spy(&f.panel, &SelectionStorePanel::deleteRequested);
        QString title, text;
        // The question runs its own event loop inside deleteSelected(), so title and text are
        // collected by the second lambda while the box is still open.
        const bool closed = test::whileModalOpen<QMessageBox>([&] { f.panel.deleteSelected(1); },
                                                              [&](QMessageBox& box) {
                                                                  title = box.windowTitle();
                                                                  text = box.text();
                                                                  if (yes)
                                                                      box.button(QMessageBox::Yes)->click();
                                                                  else
                                                                      QTest::keyClick(&box, Qt::Key_Return);
                                                              });
        QVERIFY(closed);
        QCOMPARE(title, QStringLiteral("Delete Selection"));
        QCOMPARE(text, QStringLiteral("Delete the stored selection \"Hair\"?"));
        // Only Yes leads to a signal. Return takes the default button, No, so a hasty Enter
        // deletes nothing.
        QCOMPARE(spy.size(), yes ? 1 : 0);
        if (yes)
            QCOMPARE(spy.at(0).at(0).toInt(), 1);
    }

    void rightClickMenu_data() {
        QTest::addColumn<bool>("withSelection");
        QTest::newRow("a selection held") << true;
        QTest::newRow("nothing selected") << false;
    }
    void rightClickMenu() {
        QFETCH(bool, withSelection);
        Fixture f({"Sky", "Hair", "Sea"});
        f.panel.setHasSelection(withSelection);
        f.panel.resize(260, 360);
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTest::qWait(50); // the list lays its rows out on the next pass of the event loop
        QSignalSpy updates(&f.panel, &SelectionStorePanel::updateRequested);
        QStringList texts;
        QList<bool> enabled;
        // showMenu() does not return until the menu is closed, so the answer must come from a
        // timer that fires in the menu's own event loop. Until a popup is up, each tick returns
        // and the next comes 30 ms later.
        QTimer poll;
        poll.setInterval(30);
        connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // The timer stops before the menu is touched, so a further tick cannot record the
            // actions twice.
            poll.stop();
            for (QAction* a : menu->actions()) {
                texts << a->text();
                enabled << a->isEnabled();
            }
            // Update chosen with the keyboard where it can be, else the menu closed.
            if (withSelection) {
                // The first action is Update. It has to be made the active one before Return can
                // trigger it.
                menu->setActiveAction(menu->actions().at(0));
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                QTest::keyClick(menu, Qt::Key_Escape);
            }
        });
        poll.start();
        const QPoint at = f.list->visualItemRect(f.list->item(1)).center();
        f.panel.showMenu(at);
        // The fixture leaves row 0 current, so this shows that opening the menu over row 1 moves
        // the current row there first.
        QCOMPARE(f.list->currentRow(), 1);
        QCOMPARE(texts, (QStringList{"Update", "Rename", "Delete"}));
        // Only Update depends on a selection being held; Rename and Delete need just the row.
        QCOMPARE(enabled, (QList<bool>{withSelection, true, true}));
        QCOMPARE(updates.size(), withSelection ? 1 : 0);
        if (withSelection)
            QCOMPARE(updates.at(0).at(0).toInt(), 1);
    }
};

QTEST_MAIN(TestSelectionStorePanel)
#include "test_selection_store_panel.moc"
