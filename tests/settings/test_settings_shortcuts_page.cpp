// The Preferences dialog's Shortcuts page over a registry of its own and a temporary settings
// store: the table, the search by text and by key, committing a key with its clash question,
// the resets, and the shortcut presets on real files in the test-mode data folder.
#include "settings/app_settings.h"
#include "support/file_size_limit.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_preset.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/single_key_edit.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace vesk;

namespace {

// One question as the dialog asked it. Keeping the icon, buttons and default button lets a test
// check more than the wording.
struct AskedMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

// Portable text always spells its modifiers as in "Ctrl+S", so the keys in the tests do not depend
// on the platform's or the language's own names. An empty text gives an empty sequence, meaning no
// key.
QKeySequence key(const char* portable) {
    return QKeySequence(QString::fromLatin1(portable), QKeySequence::PortableText);
}

// A file that can't be opened reads as empty, just like one without content. Where the difference
// matters, a test first checks that the bytes are not empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content and counts a short write as a failure, so a test does not go on with
// half a file.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Types one combination into an editor as the keyboard would.
void typeKey(SingleKeyEdit* editor, const QKeySequence& k) {
    // A sequence can hold several steps; just the first is typed.
    const QKeyCombination c = k[0];
    QTest::keyClick(editor, c.key(), c.keyboardModifiers());
}

// The clear button of an editor, as a click on it does.
void clickClear(SingleKeyEdit* editor) {
    // Qt gives the clear action of a QLineEdit this internal object name. The search goes through
    // all descendants, so it also finds the action in a line edit nested inside the editor.
    auto* action = editor->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
    // A failed QVERIFY returns from this helper and not from the calling test: the test counts as
    // failed, but its next lines still run.
    QVERIFY(action);
    action->trigger();
}

} // namespace

// The dialog's message and text prompts are replaced by stubs that record each question and take
// the reply from members. A test prepares the bindings, queues its answers, works the controls,
// then compares registry, table, status line and preset files.
class TestSettingsShortcutsPage : public QObject {
    Q_OBJECT

private slots:
    // Run by name by Qt Test: once for initTestCase(), and around every test and every data row
    // for the other two.
    void initTestCase();
    void init();
    void cleanup();

    void pageLayout();
    void tableRows();
    void filter_data();
    void filter();
    void commit_data();
    void commit();
    void editingFinishedDuringQuestionIsIgnored();
    void resetRowTakesItsDefaultFromAnother();
    void resetAll_data();
    void resetAll();
    void numberKeyScope();

    // From here on the tests work with real preset files, which init() and cleanup() remove.
    void builtInFirstAndSaveSelectsTheFile();
    void loadBuiltInResetsAndTouchesNoFile();
    void allDefaultsSaveEmptyBindings();
    void refusedNames_data();
    void refusedNames();
    void userPresetNamedLikeTheBuiltIn();
    void listingKeepsOnlyPresets();
    void deleteBuiltInExplains();
    void failedSaveKeepsTheOldFile();
    void sameStemAsksFirst_data();
    void sameStemAsksFirst();
    void failedDeleteIsReported();
    void cancelAfterLoadReturnsTheBindings();

private:
    // Both prompts capture this object, and the dialog keeps a raw pointer to registry_. The
    // dialog is a local of the test, so it is gone before cleanup() resets the registry.
    std::unique_ptr<SettingsDialog> makeDialog() {
        auto d = std::make_unique<SettingsDialog>(nullptr, registry_.get());
        d->setMessagePrompt([this](QMessageBox::Icon icon, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def) {
            // Recorded before anything else happens, so the question is on the list even if the
            // callback below triggers more work in the dialog.
            asked_ << AskedMessage{icon, title, text, buttons, def};
            // Runs while the dialog is still waiting for its answer, which lets a test act during
            // an open question.
            if (duringQuestion_)
                duringQuestion_();
            // Answers are used up in the order they were queued. With none left the reply is
            // Cancel, so a question the test did not expect is not agreed to by accident.
            return answers_.isEmpty() ? QMessageBox::Cancel : answers_.takeFirst();
        });
        d->setTextPrompt([this](const QString& title, const QString& label, const QString& initial) {
            // The three parts are joined with bars, so a test can compare a whole prompt as one
            // string, as in "Save shortcut preset|Preset name:|My Shortcuts".
            textAsked_ << (title + QLatin1Char('|') + label + QLatin1Char('|') + initial);
            // An unset value means the prompt was cancelled, which is different from accepting an
            // empty name.
            return nameAnswer_;
        });
        return d;
    }
    // Every rebindable command without a key, so that a row's key belongs to the test alone.
    void unbindEverything() {
        // Uses storeBinding(), which writes one command and leaves the others alone; setBinding()
        // would also take the key away from a command that holds it.
        for (const ShortcutAction& a : registry_->actions())
            if (a.kind != ShortcutKind::Fixed)
                registry_->storeBinding(a.id, QKeySequence());
    }
    // Fixed rows are looked up by label because their ids are not spelled out in the tests. An
    // empty string means that no fixed row has this label.
    QString fixedId(const char* label) const {
        for (const ShortcutAction& a : registry_->actions())
            if (a.kind == ShortcutKind::Fixed && a.label == QLatin1String(label))
                return a.id;
        return QString();
    }
    // The first rebindable command of the liquify context, whichever that is; the clash tests need
    // just one command outside the file commands' context.
    QString liquifyId() const {
        for (const ShortcutAction& a : registry_->actions())
            if (a.context == QLatin1String("liquify") && a.kind != ShortcutKind::Fixed)
                return a.id;
        return QString();
    }
    // Collects the ids of the rows a user could see. A child's isHidden() says nothing about its
    // parent, so the category is asked as well. The list is sorted to compare without regard to
    // the table's order.
    QStringList visibleRows(const SettingsDialog& d) const {
        QStringList ids;
        QTreeWidget* tree = d.shortcutsPage().tree;
        for (int c = 0; c < tree->topLevelItemCount(); ++c) {
            QTreeWidgetItem* cat = tree->topLevelItem(c);
            for (int r = 0; r < cat->childCount(); ++r)
                if (!cat->child(r)->isHidden() && !cat->isHidden())
                    ids << cat->child(r)->data(0, Qt::UserRole).toString();
        }
        ids.sort();
        return ids;
    }
    // Ordinary files ending in .json, sorted by name. A folder with such a name is left out, and a
    // missing preset folder gives an empty list.
    QStringList presetFiles() const {
        return QDir(presetDir()).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    }
    static QString presetDir() { return SettingsDialog::shortcutPresetDirectory(); }
    QStringList comboTexts(const SettingsDialog& d) const {
        QStringList texts;
        for (int i = 0; i < d.shortcutsPage().presetCombo->count(); ++i)
            texts << d.shortcutsPage().presetCombo->itemText(i);
        return texts;
    }
    // Needs the full entry text, and takes the first entry if two are spelled alike. The built-in
    // entry carries a suffix, so a user preset of the same name is not confused with it.
    void selectPreset(SettingsDialog& d, const QString& text) {
        const int i = d.shortcutsPage().presetCombo->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        d.shortcutsPage().presetCombo->setCurrentIndex(i);
    }
    // The click opens the name prompt, whose stub returns the name set here. An answer to a
    // possible replace question has to be queued before the call.
    void savePreset(SettingsDialog& d, const QString& name) {
        nameAnswer_ = name;
        d.shortcutsPage().saveButton->click();
    }
    // The titles in the order asked, for tests that check a sequence such as "Delete preset"
    // followed by "Delete failed".
    QStringList titlesAsked() const {
        QStringList titles;
        for (const AskedMessage& m : asked_)
            titles << m.title;
        return titles;
    }

    std::unique_ptr<test::ScopedSettingsStore> store_;
    QTemporaryDir keysDir_;
    std::unique_ptr<ShortcutRegistry> registry_;
    QList<AskedMessage> asked_;
    // Replies for the message prompt, first in, first out. Assigning a new list drops whatever an
    // earlier step left unused.
    QList<QMessageBox::StandardButton> answers_;
    std::function<void()> duringQuestion_;
    QStringList textAsked_;
    // Keeps its value across several prompts, unlike the queued answers.
    std::optional<QString> nameAnswer_;
};

void TestSettingsShortcutsPage::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

// Puts settings, preset folder, key file and recorded prompts back to nothing, so every test and
// every data row starts from the default shortcuts.
void TestSettingsShortcutsPage::init() {
    AppSettings::instance().settings.clear();
    QDir(presetDir()).removeRecursively();
    // Must come before the new registry, which would otherwise open the file with the keys of the
    // previous test.
    QFile::remove(keysDir_.filePath(QStringLiteral("keys.ini")));
    registry_ = std::make_unique<ShortcutRegistry>(
        std::make_unique<QSettings>(keysDir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat),
        nullptr);
    asked_.clear();
    answers_.clear();
    duringQuestion_ = nullptr;
    textAsked_.clear();
    nameAnswer_.reset();
}

// Destroying the registry lets its QSettings write out what is pending; the key file that remains
// is removed by the next init().
void TestSettingsShortcutsPage::cleanup() {
    registry_.reset();
    QDir(presetDir()).removeRecursively();
}

// --- The page and its table

void TestSettingsShortcutsPage::pageLayout() {
    auto d = makeDialog();
    QTabWidget* tabs = d->tabWidget();
    // Shortcuts is expected as the last tab, so a tab added after it makes the next check fail.
    const int last = tabs->count() - 1;
    QCOMPARE(tabs->tabText(last), QStringLiteral("Shortcuts"));
    // The table scrolls by itself: the page sits in no scroll area.
    QVERIFY(!qobject_cast<QScrollArea*>(tabs->widget(last)));
    const auto& p = d->shortcutsPage();
    QCOMPARE(p.searchEdit->placeholderText(), QStringLiteral("Filter shortcuts..."));
    QVERIFY(p.searchEdit->isClearButtonEnabled());
    QCOMPARE(p.keyLookupEdit->maximumWidth(), 120);
    QCOMPARE(p.tree->columnCount(), 3);
    QCOMPARE(p.tree->headerItem()->text(0), QStringLiteral("Action"));
    QCOMPARE(p.tree->headerItem()->text(1), QStringLiteral("Shortcut"));
    QHeaderView* header = p.tree->header();
    // With stretching on, the last column would grow to fill the table and could not stay at its
    // 34 pixels. Of the three columns, Action alone can be resized by the user.
    QVERIFY(!header->stretchLastSection());
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    QCOMPARE(header->sectionResizeMode(1), QHeaderView::Fixed);
    QCOMPARE(header->sectionResizeMode(2), QHeaderView::Fixed);
    QCOMPARE(p.tree->columnWidth(0), 240);
    QCOMPARE(p.tree->columnWidth(1), 190);
    QCOMPARE(p.tree->columnWidth(2), 34);
    // An equal minimum and maximum fixes the width, so the three buttons stay the same size
    // whatever their captions.
    for (QPushButton* b : {p.loadButton, p.saveButton, p.deleteButton}) {
        QCOMPARE(b->minimumWidth(), 65);
        QCOMPARE(b->maximumWidth(), 65);
    }
    QCOMPARE(p.resetAllButton->text(), QStringLiteral("Reset All Shortcuts"));
    QVERIFY(p.presetCombo->minimumWidth() >= 180);
    QVERIFY(p.statusLabel->text().isEmpty());
}

void TestSettingsShortcutsPage::tableRows() {
    // Two contexts, a fixed row, and category "A" coming back after "B".
    const auto row = [](const char* id, const char* label, const char* category, const char* def, int kind,
                        const char* context, const char* keysText = "") {
        ShortcutAction a;
        a.id = QString::fromLatin1(id);
        a.label = QString::fromLatin1(label);
        a.category = QString::fromLatin1(category);
        a.defaultKey = key(def);
        a.kind = kind;
        a.context = QString::fromLatin1(context);
        a.keysText = QString::fromLatin1(keysText);
        return a;
    };
    // Category A comes twice, split by B, to show that a heading is made for each run of rows and
    // not for each name. The fixed row has no id of its own here.
    const QList<ShortcutAction> table = {
        row("x.one", "One", "A", "Ctrl+1", ShortcutKind::Menu, "global"),
        row("x.two", "Two", "B", "", ShortcutKind::CanvasKey, "global"),
        row("", "Pan", "B", "", ShortcutKind::Fixed, "global", "Space + Drag"),
        row("x.three", "Three", "A", "Ctrl+2", ShortcutKind::Menu, "other"),
    };
    // Replaces the registry from init() with one over this small table, so rows, groups and keys
    // below are known exactly.
    registry_ = std::make_unique<ShortcutRegistry>(
        std::make_unique<QSettings>(keysDir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat),
        nullptr, table);
    // Set before the dialog is built and different from the default, so the test can tell the
    // current key in the editor from the default key in the reset button's tooltip.
    registry_->setBinding(QStringLiteral("x.three"), key("Ctrl+Alt+3"));
    auto d = makeDialog();
    const auto& p = d->shortcutsPage();

    QStringList titles;
    QList<int> children;
    for (int c = 0; c < p.tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem* cat = p.tree->topLevelItem(c);
        titles << cat->text(0);
        children << cat->childCount();
        QVERIFY(cat->isExpanded());
        // The heading spans all columns and can't be selected, so it does not act as a command
        // row.
        QVERIFY(cat->isFirstColumnSpanned());
        QCOMPARE(cat->font(0).weight(), QFont::Bold);
        QVERIFY(!(cat->flags() & Qt::ItemIsSelectable));
    }
    QCOMPARE(titles, (QStringList{"A", "B", "A"}));
    // Four commands in runs of one, two and one. Merging by name would give two groups of two
    // instead.
    QCOMPARE(children, (QList<int>{1, 2, 1}));

    // The fixed row: its gesture text, grey, not selectable, no editor.
    QTreeWidgetItem* fixed = p.tree->topLevelItem(1)->child(1);
    QCOMPARE(fixed->text(0), QStringLiteral("Pan"));
    // The table uses the id that the registry reports for this row, not the empty one it was
    // given.
    QCOMPARE(fixed->data(0, Qt::UserRole).toString(), registry_->actions()[2].id);
    QCOMPARE(fixed->text(1), QStringLiteral("Space + Drag"));
    QVERIFY(!(fixed->flags() & Qt::ItemIsSelectable));
    QCOMPARE(fixed->foreground(0).color(), QColor(0x99, 0x99, 0x99));
    QCOMPARE(fixed->foreground(1).color(), QColor(0x99, 0x99, 0x99));
    QVERIFY(!p.tree->itemWidget(fixed, 1));
    // Four rows but three editors: a fixed gesture can't be rebound.
    QCOMPARE(p.editors.size(), 3);

    // Rebindable rows: the editor holds the binding, the column-1 text its native form.
    QTreeWidgetItem* three = p.tree->topLevelItem(2)->child(0);
    // The maps are keyed by command id and must point at the very widgets and items in the tree,
    // since the other tests reach the rows through them.
    QCOMPARE(p.items.value(QStringLiteral("x.three")), three);
    QCOMPARE(three->data(0, Qt::UserRole).toString(), QStringLiteral("x.three"));
    QCOMPARE(p.editors.value(QStringLiteral("x.three"))->keySequence(), key("Ctrl+Alt+3"));
    QCOMPARE(p.tree->itemWidget(three, 1), p.editors.value(QStringLiteral("x.three")));
    // The item text lies behind the editor widget and has to be kept equal to its key.
    QCOMPARE(three->text(1), key("Ctrl+Alt+3").toString(QKeySequence::NativeText));
    QToolButton* reset = p.resetButtons.value(QStringLiteral("x.three"));
    QCOMPARE(p.tree->itemWidget(three, 2), reset);
    QVERIFY(reset->autoRaise());
    QCOMPARE(reset->toolTip(),
             QStringLiteral("Reset to default (%1)").arg(key("Ctrl+2").toString(QKeySequence::NativeText)));
    // A command without a default key.
    QCOMPARE(p.resetButtons.value(QStringLiteral("x.two"))->toolTip(), QStringLiteral("Reset to default ()"));
    // The same key in the other context asks nothing.
    typeKey(p.editors.value(QStringLiteral("x.three")), key("Ctrl+1"));
    QVERIFY(asked_.isEmpty());
    // Both commands now hold Ctrl+1. A clash is a matter of one context, so neither binding is
    // cleared.
    QCOMPARE(registry_->binding(QStringLiteral("x.one")), key("Ctrl+1"));
    QCOMPARE(registry_->binding(QStringLiteral("x.three")), key("Ctrl+1"));
}

// Covers the text search, the key lookup and the two together, against the bindings that filter()
// sets up.
void TestSettingsShortcutsPage::filter_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QStringList>("visible"); // ids; "fixed:<label>" for a fixed row
    const QStringList allO = {"file.exportJPG", "file.exportPNG", "file.exportPNGTransparent", "file.open"};
    // "ctrl" appears in no label of these rows: it matches the shown keys of Open and Save and the
    // gesture text of the fixed Zoom row.
    QTest::newRow("ctrl by native text and gesture text")
        << "ctrl"
        << "" << QStringList{"file.open", "file.save", "fixed:Zoom (drag)"};
    QTest::newRow("any case") << "CTRL"
                              << "" << QStringList{"file.open", "file.save", "fixed:Zoom (drag)"};
    QTest::newRow("label") << "export jpg"
                           << "" << QStringList{"file.exportJPG"};
    // A bare letter finds that key with any modifiers, so O, Alt+O, Shift+O and Ctrl+O all match.
    // The chord "O, O" on file.close does not.
    QTest::newRow("lookup O, every modifier") << ""
                                              << "O" << allO;
    // As soon as the lookup has a modifier it must match exactly: the plain O and the Alt and
    // Shift combinations drop out.
    QTest::newRow("lookup Ctrl+O, exact") << ""
                                          << "Ctrl+O" << QStringList{"file.open"};
    // file.exportJPG is not among the matches for "ctrl", so seeing it proves that the search text
    // is ignored during a lookup and not combined with it.
    QTest::newRow("lookup wins over the search text") << "ctrl"
                                                      << "Alt+O" << QStringList{"file.exportJPG"};
    // The lookup compares real bindings. A fixed row has just a description, so a key named in it
    // is not found.
    QTest::newRow("lookup of a gesture's key hides fixed rows") << ""
                                                                << "Space" << QStringList{};
    QTest::newRow("nothing bound") << ""
                                   << "F7" << QStringList{};
}

void TestSettingsShortcutsPage::filter() {
    QFETCH(QString, search);
    QFETCH(QString, lookup);
    QFETCH(QStringList, visible);
    // The default keys would add rows to the results, so they are all removed before the six known
    // ones are set.
    unbindEverything();
    registry_->storeBinding(QStringLiteral("file.open"), key("Ctrl+O"));
    registry_->storeBinding(QStringLiteral("file.save"), key("Ctrl+S"));
    registry_->storeBinding(QStringLiteral("file.exportPNG"), key("O"));
    registry_->storeBinding(QStringLiteral("file.exportJPG"), key("Alt+O"));
    registry_->storeBinding(QStringLiteral("file.exportPNGTransparent"), key("Shift+O"));
    // A two-step chord is never a match for one key.
    registry_->storeBinding(QStringLiteral("file.close"), key("O, O"));
    // Qt Test runs the data function before init() has made a registry, so "fixed:Zoom (drag)" can
    // be turned into an id no earlier than here. The prefix is six characters long.
    for (QString& v : visible)
        if (v.startsWith(QLatin1String("fixed:")))
            v = fixedId(qPrintable(v.mid(6)));
    visible.sort();
    auto d = makeDialog();
    const auto& p = d->shortcutsPage();
    p.searchEdit->setText(search);
    // Remembered before the lookup starts, to compare with what the table shows once the lookup is
    // cleared.
    const QStringList byText = visibleRows(*d);
    if (!lookup.isEmpty()) {
        // Each key pressed into the lookup is a new lookup.
        typeKey(p.keyLookupEdit, key("F11"));
        // Had the editor collected both keys into one chord, nothing would match; the second key
        // has to replace F11.
        typeKey(p.keyLookupEdit, QKeySequence(lookup));
    }
    QCOMPARE(visibleRows(*d), visible);
    // A category without a visible row is hidden with it; one with a row shows.
    QTreeWidget* tree = p.tree;
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem* cat = tree->topLevelItem(c);
        bool anyShown = false;
        // A child's own hidden flag is read here, so the result does not depend on the category's
        // flag that it is checked against.
        for (int r = 0; r < cat->childCount(); ++r)
            anyShown = anyShown || !cat->child(r)->isHidden();
        QCOMPARE(cat->isHidden(), !anyShown);
    }
    if (!lookup.isEmpty()) {
        // Clearing the lookup goes back to the search text.
        clickClear(p.keyLookupEdit);
        QCOMPARE(visibleRows(*d), byText);
        // With neither a search nor a lookup every command is visible, fixed rows included.
        if (search.isEmpty())
            QCOMPARE(byText.size(), registry_->actions().size());
    }
}

// Each row types one key, or clears one, and states the question expected, the bindings afterwards
// and the status text. A status of "earlier" means that the label must not be touched.
void TestSettingsShortcutsPage::commit_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("typed"); // "" clears the row
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");  // empty: none asked
    QTest::addColumn<QStringList>("after"); // "id=key" checks
    QTest::addColumn<QString>("status");
    // Messages show keys in the platform's own spelling, so the expected texts are built with it
    // as well.
    const QString ctrlW = key("Ctrl+W").toString(QKeySequence::NativeText);
    // Typing the key a row already has is no change: no question, no store and no status. The
    // queued Yes stays unused.
    QTest::newRow("the key it has") << "file.open"
                                    << "Ctrl+O" << int(QMessageBox::Yes) << ""
                                    << QStringList{"file.open=Ctrl+O"} << "earlier";
    // Two commands hold the key, yet a single question names both, and one Yes clears both.
    QTest::newRow("clash with two, Yes")
        << "file.save"
        << "Ctrl+W" << int(QMessageBox::Yes)
        << QStringLiteral(
               "%1 is already assigned to New, Close.\n\nReassign it to this action? The other binding "
               "will be cleared.")
               .arg(ctrlW)
        << QStringList{"file.save=Ctrl+W", "file.new=", "file.close="}
        << QStringLiteral("Reassigned %1! - cleared it from New, Close.").arg(ctrlW);
    // The star stands for a question whose wording the previous row has already checked. After No
    // all three commands keep their keys, and the editor must go back to Ctrl+S.
    QTest::newRow("clash with two, No")
        << "file.save"
        << "Ctrl+W" << int(QMessageBox::No) << "*"
        << QStringList{"file.save=Ctrl+S", "file.new=Ctrl+W", "file.close=Ctrl+W"} << "earlier";
    // The holder belongs to the liquify context, so the key is shared without a question. Such a
    // plain commit also empties the status line.
    QTest::newRow("held only in another context")
        << "file.save"
        << "Ctrl+L" << int(QMessageBox::Yes) << "" << QStringList{"file.save=Ctrl+L", "liquify=Ctrl+L"} << "";
    QTest::newRow("cleared") << "file.open"
                             << "" << int(QMessageBox::Yes) << "" << QStringList{"file.open="}
                             << "Unbound Open.";
    QTest::newRow("a free key") << "file.open"
                                << "F7" << int(QMessageBox::Yes) << "" << QStringList{"file.open=F7"} << "";
}

void TestSettingsShortcutsPage::commit() {
    QFETCH(QString, row);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QStringList, after);
    QFETCH(QString, status);
    unbindEverything();
    registry_->storeBinding(QStringLiteral("file.open"), key("Ctrl+O"));
    registry_->storeBinding(QStringLiteral("file.save"), key("Ctrl+S"));
    // Two commands of one context on one key, as a stored file may hold them.
    registry_->storeBinding(QStringLiteral("file.new"), key("Ctrl+W"));
    // storeBinding() leaves file.new on the same key; setBinding() would clear it and the double
    // clash could not be set up.
    registry_->storeBinding(QStringLiteral("file.close"), key("Ctrl+W"));
    registry_->storeBinding(liquifyId(), key("Ctrl+L"));
    auto d = makeDialog();
    const auto& p = d->shortcutsPage();
    // A marker text: if it is still there at the end, the page wrote no status at all.
    p.statusLabel->setText(QStringLiteral("earlier"));
    answers_ = {QMessageBox::StandardButton(answer)};
    // Created after the bindings above are stored, so it counts just the signals caused by the
    // typed key.
    QSignalSpy stored(registry_.get(), &ShortcutRegistry::bindingChanged);
    SingleKeyEdit* editor = p.editors.value(row);
    QVERIFY(editor);
    if (typed.isEmpty())
        clickClear(editor);
    else
        typeKey(editor, QKeySequence(typed));

    if (question.isEmpty()) {
        QVERIFY(asked_.isEmpty());
    } else {
        // Exactly one, even where two commands hold the key.
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].title, QStringLiteral("Shortcut in use"));
        QCOMPARE(asked_[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(asked_[0].defaultButton, QMessageBox::No);
        if (question != QLatin1String("*"))
            QCOMPARE(asked_[0].text, question);
    }
    for (const QString& check : after) {
        QString id = check.section(QLatin1Char('='), 0, 0);
        // The data function has no registry to ask for the real id, so it uses this placeholder.
        if (id == QLatin1String("liquify"))
            id = liquifyId();
        // The part after the equals sign; "file.new=" gives an empty sequence, which means
        // unbound.
        const QKeySequence want(check.section(QLatin1Char('='), 1));
        QCOMPARE(registry_->binding(id), want);
        // Registry, editor and item text must agree, also for the commands that lost their key and
        // were not edited themselves.
        if (p.editors.contains(id)) {
            QCOMPARE(p.editors.value(id)->keySequence(), want);
            QCOMPARE(p.items.value(id)->text(1), want.toString(QKeySequence::NativeText));
        }
    }
    QCOMPARE(p.statusLabel->text(), status);
    // The rows that leave the status alone are those where nothing changes, so the registry must
    // not have sent a single signal.
    if (status == QLatin1String("earlier"))
        QCOMPARE(stored.count(), 0);
}

// A question runs while a commit is half done. This test checks that an edit finishing in the
// meantime starts no second commit.
void TestSettingsShortcutsPage::editingFinishedDuringQuestionIsIgnored() {
    unbindEverything();
    registry_->storeBinding(QStringLiteral("file.open"), key("Ctrl+O"));
    auto d = makeDialog();
    const auto& p = d->shortcutsPage();
    answers_ = {QMessageBox::Yes, QMessageBox::Yes};
    // While the clash question is open, another row finishes its edit.
    duringQuestion_ = [&] {
        duringQuestion_ = nullptr;
        typeKey(p.editors.value(QStringLiteral("file.close")), key("F8"));
    };
    // file.open holds Ctrl+O, so this raises the clash question, and from inside it the prompt
    // stub types F8 into file.close. The outer commit must still finish with the Yes.
    typeKey(p.editors.value(QStringLiteral("file.save")), key("Ctrl+O"));
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(registry_->binding(QStringLiteral("file.save")), key("Ctrl+O"));
    // The inner edit is dropped, not kept for later: file.close has no key when the outer commit
    // is done.
    QVERIFY(registry_->binding(QStringLiteral("file.close")).isEmpty());
    // The refresh after the commit shows the registry's key, not the ignored one.
    QVERIFY(p.editors.value(QStringLiteral("file.close"))->keySequence().isEmpty());
    // Once the commit is over, a new edit of that row commits.
    QTest::mouseClick(p.editors.value(QStringLiteral("file.close"))->findChild<QLineEdit*>(), Qt::LeftButton);
    typeKey(p.editors.value(QStringLiteral("file.close")), key("F8"));
    // Shows that the block on commits is lifted again and does not outlast the question.
    QCOMPARE(registry_->binding(QStringLiteral("file.close")), key("F8"));
}

void TestSettingsShortcutsPage::resetRowTakesItsDefaultFromAnother() {
    registry_->setBinding(QStringLiteral("file.new"), key("Ctrl+S")); // clears "file.save"
    QVERIFY(registry_->binding(QStringLiteral("file.save")).isEmpty());
    auto d = makeDialog();
    // Resetting one row takes its default key back from whichever command holds it, and does so
    // without a question, unlike typing the key.
    d->shortcutsPage().resetButtons.value(QStringLiteral("file.save"))->click();
    QVERIFY(asked_.isEmpty());
    QCOMPARE(registry_->binding(QStringLiteral("file.save")), key("Ctrl+S"));
    // The other command is left without a key and does not fall back to its own default. Its row
    // in the table must show that too.
    QVERIFY(registry_->binding(QStringLiteral("file.new")).isEmpty());
    QVERIFY(d->shortcutsPage().editors.value(QStringLiteral("file.new"))->keySequence().isEmpty());
    QCOMPARE(d->shortcutsPage().statusLabel->text(), QStringLiteral("Reset Save to default."));
}

void TestSettingsShortcutsPage::resetAll_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("reset");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
}

void TestSettingsShortcutsPage::resetAll() {
    QFETCH(int, answer);
    QFETCH(bool, reset);
    // One command gets another key and one loses its key, so the reset has to undo both kinds of
    // change.
    registry_->setBinding(QStringLiteral("file.save"), key("Ctrl+Alt+S"));
    registry_->setBinding(QStringLiteral("edit.undo"), QKeySequence());
    // A copy taken before the dialog is opened, for the Cancel row, where not one binding may
    // differ.
    const QHash<QString, QKeySequence> before = registry_->bindings();
    auto d = makeDialog();
    answers_ = {QMessageBox::StandardButton(answer)};
    d->shortcutsPage().resetAllButton->click();
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(asked_[0].icon, QMessageBox::Warning);
    QCOMPARE(asked_[0].title, QStringLiteral("Reset all shortcuts?"));
    // Cancel is the default, so pressing Enter without reading does not discard the user's keys.
    QCOMPARE(asked_[0].defaultButton, QMessageBox::Cancel);
    if (!reset) {
        QCOMPARE(registry_->bindings(), before);
        QVERIFY(d->shortcutsPage().statusLabel->text().isEmpty());
        return;
    }
    for (const ShortcutAction& a : registry_->actions()) {
        // Fixed rows have no editor; looking one up would give a null pointer.
        if (a.kind == ShortcutKind::Fixed)
            continue;
        QCOMPARE(registry_->binding(a.id), a.defaultKey);
        QCOMPARE(d->shortcutsPage().editors.value(a.id)->keySequence(), a.defaultKey);
    }
    QCOMPARE(d->shortcutsPage().statusLabel->text(), QStringLiteral("All shortcuts reset to defaults."));
}

void TestSettingsShortcutsPage::numberKeyScope() {
    AppSettings& s = AppSettings::instance();
    // Starts at 1 so that the opening value, the later choice 3 and the restored 2 are all
    // different, and each check below can tell them apart.
    s.setNumberKeyScope(1);
    auto d = makeDialog();
    QComboBox* combo = nullptr;
    // The combo is recognised by its content: four entries, the last one being "Neither". A
    // changed entry list would make the check below fail.
    for (QComboBox* c : d->findChildren<QComboBox*>())
        if (c->count() == 4 && c->itemText(3) == QLatin1String("Neither"))
            combo = c;
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 1);
    combo->setCurrentIndex(3);
    // The choice is stored right away, before the dialog is closed.
    QCOMPARE(s.numberKeyScope(), 3);
    // Restore All shows "Both"; Cancel puts the opening value back into store and combo.
    answers_ = {QMessageBox::Yes};
    d->confirmRestoreAll();
    QCOMPARE(combo->currentIndex(), 2);
    d->reject();
    // Cancel returns to the 1 from before the dialog opened, not to the 3 chosen in between or the
    // 2 from Restore All.
    QCOMPARE(s.numberKeyScope(), 1);
    QCOMPARE(combo->currentIndex(), 1);
}

// --- Presets

void TestSettingsShortcutsPage::builtInFirstAndSaveSelectsTheFile() {
    // A changed key before saving, so the preset has something to hold.
    registry_->setBinding(QStringLiteral("file.save"), key("Ctrl+Alt+S"));
    auto d = makeDialog();
    QCOMPARE(comboTexts(*d), QStringList{QStringLiteral("Vesk Paint Default  (built-in)")});
    // The blanks around the name are cut off, in the file name as well as in the list and the
    // status text.
    savePreset(*d, QStringLiteral("  Mine "));
    QCOMPARE(textAsked_, QStringList{QStringLiteral("Save shortcut preset|Preset name:|My Shortcuts")});
    QCOMPARE(presetFiles(), QStringList{QStringLiteral("Mine.json")});
    QCOMPARE(comboTexts(*d), (QStringList{QStringLiteral("Vesk Paint Default  (built-in)"), "Mine"}));
    QCOMPARE(d->shortcutsPage().presetCombo->currentText(), QStringLiteral("Mine"));
    QCOMPARE(d->shortcutsPage().statusLabel->text(), QStringLiteral("Saved preset \"Mine\"."));
    const ShortcutPreset* selected = d->selectedShortcutPreset();
    // The saved preset must be the selected one, with its path and keys, because Load and Delete
    // act on the selection.
    QVERIFY(selected && !selected->builtIn);
    QCOMPARE(selected->path, QDir(presetDir()).absoluteFilePath(QStringLiteral("Mine.json")));
    QCOMPARE(selected->bindings.value(QStringLiteral("file.save")), key("Ctrl+Alt+S"));
    // A refill puts the built-in entry first and current again.
    d->refreshShortcutPresetCombo();
    // A refill does not keep the selection, so a test that wants its own preset afterwards has to
    // select it again.
    QCOMPARE(d->shortcutsPage().presetCombo->currentIndex(), 0);
    QVERIFY(d->selectedShortcutPreset()->builtIn);

    // Loading the file puts its keys back after a change.
    registry_->setBinding(QStringLiteral("file.save"), key("F9"));
    selectPreset(*d, QStringLiteral("Mine"));
    answers_ = {QMessageBox::Yes};
    d->shortcutsPage().loadButton->click();
    QCOMPARE(asked_.last().title, QStringLiteral("Load shortcut preset"));
    QCOMPARE(asked_.last().text,
             QStringLiteral("Replace your current shortcuts with \"Mine\"?\n\nAnything the "
                            "preset doesn't specify goes back to defaults"));
    QCOMPARE(asked_.last().defaultButton, QMessageBox::Cancel);
    // The load has to reach the registry and the open table: the next line checks the editor of
    // the same command.
    QCOMPARE(registry_->binding(QStringLiteral("file.save")), key("Ctrl+Alt+S"));
    QCOMPARE(d->shortcutsPage().editors.value(QStringLiteral("file.save"))->keySequence(), key("Ctrl+Alt+S"));
    QCOMPARE(d->shortcutsPage().statusLabel->text(), QStringLiteral("Loaded preset \"Mine\"."));
}

void TestSettingsShortcutsPage::loadBuiltInResetsAndTouchesNoFile() {
    auto d = makeDialog();
    savePreset(*d, QStringLiteral("Kept"));
    // The exact bytes, to prove at the end that loading the built-in preset did not rewrite the
    // user's file.
    const QByteArray kept = readAll(QDir(presetDir()).filePath(QStringLiteral("Kept.json")));
    registry_->setBinding(QStringLiteral("file.save"), key("Ctrl+Alt+S"));
    registry_->setBinding(QStringLiteral("edit.undo"), QKeySequence());
    // Saving had selected "Kept"; the refill makes the built-in entry current, so the load below
    // uses that one.
    d->refreshShortcutPresetCombo();
    // Cancel first: nothing changes.
    answers_ = {QMessageBox::Cancel};
    d->shortcutsPage().loadButton->click();
    QCOMPARE(registry_->binding(QStringLiteral("file.save")), key("Ctrl+Alt+S"));
    answers_ = {QMessageBox::Yes};
    d->shortcutsPage().loadButton->click();
    // The built-in preset stands for the defaults, so the changed key and the emptied one both
    // have to come back.
    for (const ShortcutAction& a : registry_->actions())
        if (a.kind != ShortcutKind::Fixed)
            QCOMPARE(registry_->binding(a.id), a.defaultKey);
    QCOMPARE(d->shortcutsPage().editors.value(QStringLiteral("edit.undo"))->keySequence(),
             registry_->findAction(QStringLiteral("edit.undo"))->defaultKey);
    QCOMPARE(presetFiles(), QStringList{QStringLiteral("Kept.json")});
    QCOMPARE(readAll(QDir(presetDir()).filePath(QStringLiteral("Kept.json"))), kept);
}

// A preset lists the commands that differ from their defaults. With nothing changed the list is
// empty, and the file is still a complete preset.
void TestSettingsShortcutsPage::allDefaultsSaveEmptyBindings() {
    auto d = makeDialog();
    savePreset(*d, QStringLiteral("Plain"));
    const QJsonObject json =
        QJsonDocument::fromJson(readAll(QDir(presetDir()).filePath(QStringLiteral("Plain.json")))).object();
    QCOMPARE(json.value(QStringLiteral("kind")).toString(), QStringLiteral("vesk.shortcuts"));
    // Checked on its own because toObject() also returns an empty object for a missing entry, so
    // the next line could not tell the two apart.
    QVERIFY(json.value(QStringLiteral("bindings")).isObject());
    QVERIFY(json.value(QStringLiteral("bindings")).toObject().isEmpty());
    // Loading it resets a changed key.
    registry_->setBinding(QStringLiteral("file.open"), key("F9"));
    selectPreset(*d, QStringLiteral("Plain"));
    answers_ = {QMessageBox::Yes};
    d->loadShortcutPreset();
    // The preset does not mention file.open, and a command that is not mentioned goes back to its
    // default, here Ctrl+O.
    QCOMPARE(registry_->binding(QStringLiteral("file.open")), key("Ctrl+O"));
}

void TestSettingsShortcutsPage::refusedNames_data() {
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("name");
    // The name in this row is not used: the prompt is cancelled and returns nothing.
    QTest::newRow("cancelled") << true << "Mine";
    QTest::newRow("blanks only") << false << "   \t ";
    QTest::newRow("empty") << false << "";
}

void TestSettingsShortcutsPage::refusedNames() {
    QFETCH(bool, cancelled);
    QFETCH(QString, name);
    auto d = makeDialog();
    // Set so that the last check can tell an untouched status line from one that was written to.
    d->shortcutsPage().statusLabel->setText(QStringLiteral("earlier"));
    if (cancelled)
        nameAnswer_.reset();
    else
        nameAnswer_ = name;
    d->saveShortcutPreset();
    QCOMPARE(textAsked_.size(), 1);
    // A refused name ends the save quietly: no file, no message and no status.
    QVERIFY(presetFiles().isEmpty());
    QVERIFY(asked_.isEmpty());
    QCOMPARE(d->shortcutsPage().statusLabel->text(), QStringLiteral("earlier"));
}

void TestSettingsShortcutsPage::userPresetNamedLikeTheBuiltIn() {
    auto d = makeDialog();
    savePreset(*d, QStringLiteral("Vesk Paint Default"));
    QCOMPARE(comboTexts(*d), (QStringList{QStringLiteral("Vesk Paint Default  (built-in)"),
                                          QStringLiteral("Vesk Paint Default")}));
    // Both entries carry the same name, and the new file is told from the built-in one by its
    // position and the missing suffix.
    QCOMPARE(d->shortcutsPage().presetCombo->currentIndex(), 1);
    answers_ = {QMessageBox::Yes};
    // Delete must go by the selected entry and not by its name, or it would stop with the message
    // for built-in presets.
    d->shortcutsPage().deleteButton->click();
    QCOMPARE(asked_.last().title, QStringLiteral("Delete preset"));
    QCOMPARE(asked_.last().text,
             QStringLiteral("Delete the preset \"Vesk Paint Default\"? This can't be undone!"));
    QCOMPARE(asked_.last().defaultButton, QMessageBox::Cancel);
    QVERIFY(presetFiles().isEmpty());
    QCOMPARE(comboTexts(*d), QStringList{QStringLiteral("Vesk Paint Default  (built-in)")});
    QCOMPARE(d->shortcutsPage().statusLabel->text(),
             QStringLiteral("Deleted preset \"Vesk Paint Default\"."));
}

void TestSettingsShortcutsPage::listingKeepsOnlyPresets() {
    // init() removed the folder, so the writes below rely on shortcutPresetDirectory() having made
    // it again.
    const QDir dir(presetDir());
    // Written before a.json, and with the same preset name, so the order checked below can come
    // neither from the time of writing nor from the name.
    QVERIFY(writeAll(dir.filePath("b.json"),
                     R"({"kind":"vesk.shortcuts","version":1,"name":"Same","bindings":{}})"));
    QVERIFY(writeAll(dir.filePath("a.json"),
                     R"({"kind":"vesk.shortcuts","version":1,"name":"Same","bindings":{"file.save":"F9"}})"));
    // Three files that must be left out: one of another kind, one with JSON that breaks off, and
    // one with the right content but the wrong extension.
    QVERIFY(writeAll(dir.filePath("foreign.json"), R"({"kind":"vesk.brush","name":"Brush"})"));
    QVERIFY(writeAll(dir.filePath("broken.json"), R"({"kind":"vesk.shortcuts","name":)"));
    QVERIFY(writeAll(dir.filePath("notes.txt"), R"({"kind":"vesk.shortcuts","name":"Text"})"));
    auto d = makeDialog();
    QCOMPARE(comboTexts(*d), (QStringList{QStringLiteral("Vesk Paint Default  (built-in)"), "Same", "Same"}));
    const auto& list = d->shortcutPresets();
    // The built-in preset counts as the first entry, followed by a.json and b.json.
    QCOMPARE(int(list.size()), 3);
    QCOMPARE(list[1].path, dir.absoluteFilePath("a.json"));
    QCOMPARE(list[1].bindings.value(QStringLiteral("file.save")), key("F9"));
    QCOMPARE(list[2].path, dir.absoluteFilePath("b.json"));
    // Each combo entry carries its index into the preset list. Two entries read "Same", so their
    // text could not tell which file is meant.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(d->shortcutsPage().presetCombo->itemData(i).toInt(), i);
}

void TestSettingsShortcutsPage::deleteBuiltInExplains() {
    auto d = makeDialog();
    savePreset(*d, QStringLiteral("Mine"));
    // Saving selected "Mine"; the refill goes back to the built-in entry, which is the one to be
    // refused.
    d->refreshShortcutPresetCombo();
    answers_ = {QMessageBox::Yes};
    d->shortcutsPage().deleteButton->click();
    // The message is information, not a question: even with a Yes waiting nothing is deleted, and
    // the user's file stays.
    QCOMPARE(asked_.size(), 1);
    QCOMPARE(asked_[0].icon, QMessageBox::Information);
    QCOMPARE(asked_[0].title, QStringLiteral("Built-in preset"));
    QCOMPARE(asked_[0].text, QStringLiteral("Built-in presets can't be deleted!"));
    QCOMPARE(presetFiles(), QStringList{QStringLiteral("Mine.json")});
}

void TestSettingsShortcutsPage::failedSaveKeepsTheOldFile() {
    auto d = makeDialog();
    savePreset(*d, QStringLiteral("Mine"));
    const QString path = QDir(presetDir()).filePath(QStringLiteral("Mine.json"));
    // Read while every key is still at its default, so this first file is a small one.
    const QByteArray before = readAll(path);
    QVERIFY(!before.isEmpty());
    d->shortcutsPage().statusLabel->setText(QStringLiteral("earlier"));
    // Enough changed keys that the new file is larger than the limit.
    for (const char* id : {"file.save", "file.open", "file.new", "edit.undo"})
        registry_->setBinding(QString::fromLatin1(id), QKeySequence());
    // Set directly rather than through savePreset(), so that just the save itself runs under the
    // size limit. The name is the same as before, so no replace question comes first.
    nameAnswer_ = QStringLiteral("Mine");
    QVERIFY(test::underFileSizeLimit(64, [&] { d->saveShortcutPreset(); }));
    QCOMPARE(titlesAsked(), QStringList{QStringLiteral("Save failed")});
    QCOMPARE(asked_[0].text, QStringLiteral("Couldn't write the preset file."));
    // The old preset survives byte for byte, so a save must not empty the existing file before the
    // new content is completely written.
    QCOMPARE(readAll(path), before);
    QCOMPARE(d->shortcutsPage().statusLabel->text(), QStringLiteral("earlier"));
}

// "a/b" can't be a file name as it stands and is stored as a_b.json, the same file that a preset
// named "a_b" uses.
void TestSettingsShortcutsPage::sameStemAsksFirst_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("stored"); // the name the file holds afterwards
    QTest::newRow("other name, Cancel") << "a/b" << int(QMessageBox::Cancel) << true << "a_b";
    QTest::newRow("other name, Yes") << "a/b" << int(QMessageBox::Yes) << true << "a/b";
    // Saving again under the same name is an ordinary update and asks nothing; the queued Cancel
    // stays unused.
    QTest::newRow("same name replaces silently") << "a_b" << int(QMessageBox::Cancel) << false << "a_b";
}

void TestSettingsShortcutsPage::sameStemAsksFirst() {
    QFETCH(QString, second);
    QFETCH(int, answer);
    QFETCH(bool, asks);
    QFETCH(QString, stored);
    auto d = makeDialog();
    savePreset(*d, QStringLiteral("a_b"));
    const QString path = QDir(presetDir()).filePath(QStringLiteral("a_b.json"));
    const QByteArray first = readAll(path);
    // Changed between the two saves, so the first and the second file differ in their keys as well
    // as in their names.
    registry_->setBinding(QStringLiteral("file.save"), key("F9"));
    // Queued after the first save, which asks no question, so the reply belongs to the second one.
    answers_ = {QMessageBox::StandardButton(answer)};
    savePreset(*d, second);
    if (asks) {
        QCOMPARE(asked_.size(), 1);
        QCOMPARE(asked_[0].title, QStringLiteral("Save shortcut preset"));
        QCOMPARE(asked_[0].text,
                 QStringLiteral(
                     "\"a_b\" is stored under the same file name and would be replaced.\n\nReplace it?"));
        QCOMPARE(asked_[0].buttons, QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(asked_[0].defaultButton, QMessageBox::Cancel);
    } else {
        QVERIFY(asked_.isEmpty());
    }
    // One file in every case: the second save either replaces the first or does not happen.
    QCOMPARE(presetFiles(), QStringList{QStringLiteral("a_b.json")});
    const QJsonObject json = QJsonDocument::fromJson(readAll(path)).object();
    // The name inside the file keeps its slash after Yes; just the file name is changed.
    QCOMPARE(json.value(QStringLiteral("name")).toString(), stored);
    // After Cancel the file is unchanged to the byte. In the other two rows it holds the new key,
    // which shows that its content was replaced and not merely its name.
    if (answer == QMessageBox::Cancel && asks)
        QCOMPARE(readAll(path), first);
    else
        QCOMPARE(
            json.value(QStringLiteral("bindings")).toObject().value(QStringLiteral("file.save")).toString(),
            QStringLiteral("F9"));
}

void TestSettingsShortcutsPage::failedDeleteIsReported() {
    auto d = makeDialog();
    savePreset(*d, QStringLiteral("Mine"));
    const QString path = QDir(presetDir()).filePath(QStringLiteral("Mine.json"));
    // After the listing the file becomes a folder that is not empty: removing it fails.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    d->shortcutsPage().statusLabel->setText(QStringLiteral("earlier"));
    // The first reply confirms the deletion, the second closes the message about its failure.
    answers_ = {QMessageBox::Yes, QMessageBox::Ok};
    d->shortcutsPage().deleteButton->click();
    QCOMPARE(titlesAsked(), (QStringList{QStringLiteral("Delete preset"), QStringLiteral("Delete failed")}));
    QCOMPARE(asked_[1].icon, QMessageBox::Warning);
    QCOMPARE(asked_[1].text, QStringLiteral("Couldn't delete the preset file."));
    // The failure is reported by the message box alone; the status line must not claim a deletion.
    QCOMPARE(d->shortcutsPage().statusLabel->text(), QStringLiteral("earlier"));
    QVERIFY(QFileInfo(path).isDir());
    // The combo ends on the built-in entry although the deletion failed: what is now at that path
    // is a folder and no longer a preset.
    QCOMPARE(d->shortcutsPage().presetCombo->currentIndex(), 0);
}

void TestSettingsShortcutsPage::cancelAfterLoadReturnsTheBindings() {
    registry_->setBinding(QStringLiteral("file.save"), key("Ctrl+Alt+S"));
    // A copy from before the dialog opens, which is the state that Cancel has to bring back.
    const QHash<QString, QKeySequence> opening = registry_->bindings();
    auto d = makeDialog();
    answers_ = {QMessageBox::Yes};
    d->loadShortcutPreset(); // the built-in one
    // Confirms that the load really changed the registry, so the comparison after Cancel means
    // something.
    QCOMPARE(registry_->binding(QStringLiteral("file.save")), key("Ctrl+S"));
    d->reject();
    // Loading a preset writes to the registry at once, so Cancel has to put every binding back,
    // not just close the window.
    QCOMPARE(registry_->bindings(), opening);
    // The dialog object outlives reject(), and its table must follow the restored keys in the
    // editor as well as in the item text.
    QCOMPARE(d->shortcutsPage().editors.value(QStringLiteral("file.save"))->keySequence(), key("Ctrl+Alt+S"));
    QCOMPARE(d->shortcutsPage().items.value(QStringLiteral("file.save"))->text(1),
             key("Ctrl+Alt+S").toString(QKeySequence::NativeText));
}

// Creates the QApplication that the widgets need and runs all slots of the class. The moc output
// follows because the class is declared in this source file.
QTEST_MAIN(TestSettingsShortcutsPage)
#include "test_settings_shortcuts_page.moc"
