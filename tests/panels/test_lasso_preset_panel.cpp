// The lasso preset panel's frame on the offscreen platform, over a library folder of the
// test's own: the debounced search, Escape in the search field, the restore menu and its
// bookkeeping, the buttons without a current preset, the tiles and the layout clearing.
#include "library/lasso_library.h"
#include "support/test_settings.h"
#include "ui/panels/lasso_group_header.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_preset_tile.h"
#include "ui/widgets/flow_layout.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Matches the whole button text and gives the first hit, or null if there is none. Tests that
// click the result directly rely on the button being there.
QPushButton* buttonNamed(QWidget* panel, const QString& text) {
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Only the name is filled in; everything else keeps its default, which is enough for tests that
// look at names, counts and order.
LassoPaintPreset presetNamed(const QString& name) {
    LassoPaintPreset p;
    p.name = name.toStdString();
    return p;
}

// Opens the panel's menu with a right click and reads its entries before closing it; empty
// when no menu opened.
struct MenuEntry {
    QString text;
    QString toolTip;
    bool separator = false;
};

// Works whether or not a menu opens. If the panel runs a menu, the timer fires inside the menu's
// own event loop; if not, it fires in processEvents() below and finds no popup. accepted tells
// whether the panel took the event.
QList<MenuEntry> rightClickMenu(LassoPresetPanel& panel, bool* accepted) {
    QList<MenuEntry> entries;
    bool opened = false;
    // Queued before the event is sent, because a menu that runs its own loop would block
    // sendEvent() until something closes it.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = true;
            // Texts are copied out as values, since the menu and its actions may be gone once it
            // is closed.
            for (QAction* a : menu->actions())
                entries.append({a->text(), a->toolTip(), a->isSeparator()});
            // Closing the menu lets the panel's handler return, and with it the sendEvent() call
            // below.
            menu->close();
        }
    });
    const QPoint pos(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, panel.mapToGlobal(pos));
    QApplication::sendEvent(&panel, &event);
    *accepted = event.isAccepted();
    // Gives the timer its chance when no menu opened. It has to run before this function returns,
    // as its lambda refers to locals of this call.
    QApplication::processEvents();
    if (!opened)
        entries.clear();
    return entries;
}

} // namespace

class TestLassoPresetPanel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and around every data
    // row, so no test sees presets or settings left by another.
    void init();
    void cleanup();
    void construction();
    void searchWaitsForThePause();
    void escapeInTheSearchField_data();
    void escapeInTheSearchField();
    void restoreMenu();
    void restoreActionInOtherMenus();
    void buttonsWithoutCurrentPreset();
    void tiles();
    void clearingALayout();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QTemporaryDir> home_;
    // The value of HOME from before the test, put back by cleanup().
    QByteArray savedHome_;
};

// A home of the test's own: the library folder lies under it, never under the user's.
void TestLassoPresetPanel::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    home_ = std::make_unique<QTemporaryDir>();
    // Saved before HOME is overwritten. The new value must be in place before a test asks for
    // lassoPresetFolder() or builds a panel, as the library folder is found through it.
    savedHome_ = qgetenv("HOME");
    qputenv("HOME", home_->path().toLocal8Bit());
}

void TestLassoPresetPanel::cleanup() {
    // HOME is put back before the temporary folder is deleted, so it does not point at a removed
    // folder in between.
    qputenv("HOME", savedHome_);
    home_.reset();
    store_.reset();
}

void TestLassoPresetPanel::construction() {
    {
        // The seeding library lives in its own block and is finished before the panel is built, so
        // the panel finds "Chalk" when it loads the folder.
        LassoLibrary seed(lassoPresetFolder());
        seed.load();
        seed.appendPreset(presetNamed(QStringLiteral("Chalk")));
    }
    LassoPresetPanel panel;
    QVERIFY(panel.libraryFolder().startsWith(home_->path()));
    QVERIFY(panel.libraryFolder().endsWith(QStringLiteral("/lassopresets")));
    QCOMPARE(panel.library().presets.size(), size_t(1));
    QCOMPARE(panel.library().presets[0].name, std::string("Chalk"));
    // Loading a library selects nothing, even when it holds just one preset.
    QCOMPARE(panel.currentIndex(), -1);
    QVERIFY(panel.autoFillBackground());
    QCOMPARE(panel.palette().color(QPalette::Window), QColor(Qt::black));

    auto* search = panel.findChild<QLineEdit*>();
    QVERIFY(search);
    QCOMPARE(search->placeholderText(), QStringLiteral("Search"));
    QCOMPARE(search->toolTip(), QStringLiteral("Filter presets by name"));
    QCOMPARE(search->minimumWidth(), 40);

    // The two tool buttons have no names to search by, so they are told apart by their text.
    QToolButton* clear = nullptr;
    QToolButton* group = nullptr;
    for (QToolButton* b : panel.findChildren<QToolButton*>()) {
        if (b->text() == QStringLiteral("x"))
            clear = b;
        else if (b->text() == QStringLiteral("+ Group"))
            group = b;
    }
    QVERIFY(clear && group);
    QVERIFY(clear->autoRaise());
    QCOMPARE(clear->size(), QSize(18, 18));
    QCOMPARE(clear->toolTip(), QStringLiteral("Clear search"));
    QCOMPARE(group->toolTip(), QStringLiteral("Make a folder. Drag presets onto its heading to file them."));
    QCOMPARE(group->iconSize(), QSize(16, 16));
    QCOMPARE(group->focusPolicy(), Qt::NoFocus);
    QVERIFY(!group->icon().isNull());
    // setText() fills the field in code; one click on the clear button has to empty it again.
    search->setText(QStringLiteral("chalk"));
    clear->click();
    QVERIFY(search->text().isEmpty());

    auto* box = panel.findChild<QGroupBox*>();
    QVERIFY(box);
    // The number in the title is the preset count, here the one seeded preset.
    QCOMPARE(box->title(), QStringLiteral("Lasso Paint Presets (1)"));
    QCOMPARE(box->layout()->contentsMargins(), QMargins(0, 7, 0, 0));
    QCOMPARE(box->layout()->spacing(), 1);
    auto* scroll = panel.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QVERIFY(scroll->widgetResizable());
    QCOMPARE(scroll->minimumHeight(), 90);
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The hint exists as a widget although the library holds a preset, so the test looks it up by
    // its opening words and checks its text and layout, not whether it is shown.
    QLabel* empty = nullptr;
    for (QLabel* l : panel.findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("No Lasso Paint presets yet.")))
            empty = l;
    QVERIFY(empty);
    QCOMPARE(
        empty->text(),
        QStringLiteral("No Lasso Paint presets yet.\n\nSet up things how you like it,\nthen press Save As!"));
    QVERIFY(empty->wordWrap());
    QCOMPARE(empty->alignment(), Qt::AlignCenter);

    const struct {
        const char* text;
        const char* toolTip;
        // False for "Save As", whose icon this test therefore leaves unchecked.
        bool ownIcon;
    } buttons[] = {
        {"Import", "Import Lasso Paint presets from a Vesk Paint .vpack", true},
        {"Update", "Update the selected preset with the current settings", true},
        {"Save As", "Save the current settings as a new preset", false},
        {"Delete", "Delete the selected preset", true},
    };
    for (const auto& b : buttons) {
        QPushButton* button = buttonNamed(&panel, QString::fromLatin1(b.text));
        QVERIFY2(button, b.text);
        QCOMPARE(button->toolTip(), QString::fromLatin1(b.toolTip));
        QCOMPARE(button->iconSize(), QSize(16, 16));
        QCOMPARE(button->minimumWidth(), 0);
        // Ignored, together with a minimum width of 0, lets the row of buttons shrink below the
        // width of their labels, so the texts do not force a wide panel.
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        if (b.ownIcon)
            QVERIFY2(!button->icon().isNull(), b.text);
    }
    // Asks the resource system directly, so an icon left out of the compiled resources is reported
    // by name.
    for (const char* name : {"newgroup", "import", "save", "delete"})
        QVERIFY2(QFile::exists(QStringLiteral(":/resources/icons/panel/%1.svg").arg(QLatin1String(name))),
                 name);
}

// The filter follows the search text only after a pause, trimmed; every firing of the timer
// records the filter the panel then holds.
void TestLassoPresetPanel::searchWaitsForThePause() {
    LassoPresetPanel panel;
    auto* search = panel.findChild<QLineEdit*>();
    auto* timer = panel.findChild<QTimer*>();
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 150);
    QStringList filters;
    // Slots on one signal run in the order they were connected. The panel connected its own in its
    // constructor, so this one runs after it and records the filter already updated.
    connect(timer, &QTimer::timeout, &panel, [&] { filters << panel.filterText(); });

    QTest::keyClicks(search, QStringLiteral("ch"));
    // Right after typing, the 150 ms have not passed, so the filter still has its old, empty
    // value.
    QCOMPARE(panel.filterText(), QString());
    // Two key presses lead to one firing: the second restarts the single-shot timer, so the list
    // holds "ch" once and never "c".
    QTRY_COMPARE(filters, QStringList({QStringLiteral("ch")}));

    // The field now reads "ch " with a trailing space. The timer fires again, but trimming leaves
    // the filter at "ch".
    QTest::keyClicks(search, QStringLiteral(" "));
    QTRY_COMPARE(filters.size(), 2);
    QCOMPARE(panel.filterText(), QStringLiteral("ch"));

    search->clear();
    // Clearing the field also goes through the pause, so the third firing is awaited before the
    // filter is checked.
    QTRY_COMPARE(filters.size(), 3);
    QCOMPARE(panel.filterText(), QString());
}

void TestLassoPresetPanel::escapeInTheSearchField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("consumed");
    // With text in the field Escape clears it and stops there; with an empty field it has nothing
    // to clear and must travel on.
    QTest::newRow("holding text") << QStringLiteral("ink") << true;
    QTest::newRow("empty") << QString() << false;
}

// Escape that the search field does not take goes on to the panel, as any unused key does.
void TestLassoPresetPanel::escapeInTheSearchField() {
    QFETCH(QString, text);
    QFETCH(bool, consumed);
    LassoPresetPanel panel;
    auto* search = panel.findChild<QLineEdit*>();
    search->setText(text);
    int escapesPastTheField = 0;
    // Counts Escape presses that reach the panel. Returning false lets the event carry on, so
    // watching does not change the outcome.
    struct Watcher : QObject {
        int* count;
        explicit Watcher(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++*count;
            return false;
        }
    } watcher(&escapesPastTheField);
    // Qt offers a key event that a child ignored to its parent, and the parent's event filters see
    // it first. An Escape the field accepted never gets here.
    panel.installEventFilter(&watcher);
    QTest::keyClick(search, Qt::Key_Escape);
    QVERIFY(search->text().isEmpty());
    QCOMPARE(escapesPastTheField, consumed ? 0 : 1);
}

void TestLassoPresetPanel::restoreMenu() {
    LassoPresetPanel panel;
    bool accepted = true;
    QCOMPARE(rightClickMenu(panel, &accepted).size(), 0);
    // With nothing to restore the event is left unaccepted, so a parent widget could still handle
    // the right click.
    QVERIFY(!accepted);

    for (const char* name : {"First", "Second", "Third"})
        panel.rememberDeletedPreset(presetNamed(QString::fromLatin1(name)), 0);
    // The number counts all remembered presets, while the tooltip names the latest, which is the
    // one to be restored first.
    QList<MenuEntry> entries = rightClickMenu(panel, &accepted);
    QVERIFY(accepted);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].text, QStringLiteral("Undo Deleted Preset (3)"));
    QCOMPARE(entries[0].toolTip, QStringLiteral("Restore Third"));

    // Seven more on top of three make ten, but only eight are kept, so "First" and "Second" drop
    // out and "Third" becomes the oldest.
    for (int i = 4; i <= 10; ++i)
        panel.rememberDeletedPreset(presetNamed(QStringLiteral("Preset %1").arg(i)), i);
    entries = rightClickMenu(panel, &accepted);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].text, QStringLiteral("Undo Deleted Preset (8)"));
    QCOMPARE(entries[0].toolTip, QStringLiteral("Restore Preset 10"));
    // The two oldest went; the rest keep their order and places.
    const auto& kept = panel.deletedPresets();
    QCOMPARE(kept.size(), size_t(8));
    QCOMPARE(kept.front().preset.name, std::string("Third"));
    QCOMPARE(kept.back().preset.name, std::string("Preset 10"));
    // The position is kept as it was given, 10, and is not cut down to the shortened list or to
    // the library's size.
    QCOMPARE(kept.back().position, 10);
}

void TestLassoPresetPanel::restoreActionInOtherMenus() {
    LassoPresetPanel panel;
    QMenu none;
    // With nothing remembered the call gives null and leaves the menu alone, without even a
    // separator.
    QVERIFY(!panel.addRestoreAction(&none));
    QVERIFY(none.actions().isEmpty());

    panel.rememberDeletedPreset(presetNamed(QStringLiteral("Wash")), 2);
    QMenu empty;
    QAction* first = panel.addRestoreAction(&empty);
    // A menu that was empty gets the action alone, since a separator would have nothing to divide.
    QCOMPARE(empty.actions(), QList<QAction*>({first}));

    QMenu withEntries;
    withEntries.addAction(QStringLiteral("Rename..."));
    QAction* restore = panel.addRestoreAction(&withEntries);
    // Three actions: "Rename...", the separator, then the restore action. The separator is added
    // only because the menu already had an entry.
    QCOMPARE(withEntries.actions().size(), 3);
    QVERIFY(withEntries.actions()[1]->isSeparator());
    QCOMPARE(withEntries.actions()[2], restore);
    // Still 1 after two calls: adding the action to a menu does not take the preset off the list,
    // only using it may.
    QCOMPARE(restore->text(), QStringLiteral("Undo Deleted Preset (1)"));
    QCOMPARE(restore->toolTip(), QStringLiteral("Restore Wash"));
}

void TestLassoPresetPanel::buttonsWithoutCurrentPreset() {
    {
        LassoLibrary seed(lassoPresetFolder());
        seed.load();
        seed.appendPreset(presetNamed(QStringLiteral("Chalk")));
    }
    LassoPresetPanel panel;
    QCOMPARE(panel.currentIndex(), -1);
    QSignalSpy overwrite(&panel, &LassoPresetPanel::overwriteRequested);
    QSignalSpy save(&panel, &LassoPresetPanel::saveRequested);
    // Without a current preset neither click may have an effect, whether the button is disabled or
    // its handler gives up. Update must not fall back to saving a new preset either.
    buttonNamed(&panel, QStringLiteral("Update"))->click();
    buttonNamed(&panel, QStringLiteral("Delete"))->click();
    QCOMPARE(overwrite.count(), 0);
    QCOMPARE(save.count(), 0);
    QCOMPARE(panel.library().presets.size(), size_t(1));
    QVERIFY(panel.deletedPresets().empty());
    // Save As needs no current preset and sends its own signal, not the one for overwriting.
    buttonNamed(&panel, QStringLiteral("Save As"))->click();
    QCOMPARE(save.count(), 1);
    QCOMPARE(overwrite.count(), 0);
}

void TestLassoPresetPanel::tiles() {
    LassoPresetTile tile;
    // A new tile belongs to no preset until it is given an index.
    QCOMPARE(tile.index(), -1);
    QCOMPARE(tile.minimumSize(), QSize(98, 62));
    QCOMPARE(tile.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(tile.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(tile.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(tile.contextMenuPolicy(), Qt::CustomContextMenu);

    // A flow narrower than a tile still gives each its whole minimum.
    QWidget area;
    auto* flow = new FlowLayout(&area, 0, 0, 0);
    flow->mode = 1;
    flow->minCellWidth = 98;
    flow->rowHeight = 62;
    QList<LassoPresetTile*> tiles;
    for (int i = 0; i < 3; ++i) {
        tiles << new LassoPresetTile;
        flow->addWidget(tiles.last());
    }
    // 60 pixels is less than the 98 of one tile. The tiles' horizontal policy ignores their size
    // hint, so the minimum is what keeps them from being squeezed.
    area.resize(60, 300);
    // The layout places its tiles once the window is shown, so the sizes are read only after it is
    // exposed.
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    for (LassoPresetTile* t : tiles) {
        QVERIFY2(t->width() >= 98, qPrintable(QString::number(t->width())));
        QVERIFY2(t->height() >= 62, qPrintable(QString::number(t->height())));
    }

    LassoGroupHeader header;
    header.setId(QStringLiteral("g1"));
    QSignalSpy toggled(&header, &LassoGroupHeader::toggled);
    // Signals are public in Qt, so the test can emit this one itself. It checks that the header's
    // id travels as the first argument.
    emit header.toggled(header.id());
    QCOMPARE(toggled.at(0).at(0).toString(), QStringLiteral("g1"));
}

void TestLassoPresetPanel::clearingALayout() {
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    // QPointer turns null when its object is deleted, which lets the test tell a hidden widget
    // from a deleted one.
    QPointer<QWidget> first = new QLabel(QStringLiteral("one"));
    QPointer<QWidget> nestedWidget = new QLabel(QStringLiteral("two"));
    QPointer<QWidget> last = new QLabel(QStringLiteral("three"));
    outer->addWidget(first);
    auto* inner = new QHBoxLayout;
    inner->addWidget(nestedWidget);
    QPointer<QLayout> innerGuard = inner;
    outer->addLayout(inner);
    // Adds an item that is neither a widget nor a layout, so clearing has to cope with all three
    // kinds.
    outer->addStretch(1);
    outer->addWidget(last);
    // Showing the host also shows its children. Widgets that were never shown count as hidden, so
    // the isHidden() checks below would pass without any clearing.
    host.show();

    LassoPresetPanel::clearLayout(outer);
    QCOMPARE(outer->count(), 0);
    // The nested layout is gone at once, unlike the widgets it held, which wait for the event
    // loop.
    QVERIFY(innerGuard.isNull());
    // Hidden at once, deleted only by the event loop.
    for (const QPointer<QWidget>& w : {first, nestedWidget, last}) {
        QVERIFY(!w.isNull());
        QVERIFY(w->isHidden());
    }
    // Delivers the pending deleteLater() requests directly, as no event loop is running here that
    // would get to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget>& w : {first, nestedWidget, last})
        QVERIFY(w.isNull());
}

QTEST_MAIN(TestLassoPresetPanel)
#include "test_lasso_preset_panel.moc"
