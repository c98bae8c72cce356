// The quick brush bar over a real brush panel whose library lies in a folder of the test's own,
// wired as the main window wires it: the two layouts, the recents list, the slot keys, the
// favourite drags through sent mouse events, and the menus answered while they run.
#include "settings/app_settings.h"
#include "brushes_ui/lasso_presets_fixture.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/brushes/quick_brush_tile.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_preset_tile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLayout>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

// The id doubles as the name, so the tests can name presets by single letters.
BrushPreset makePreset(const std::string& id) {
    BrushPreset preset;
    preset.id = id;
    preset.name = id;
    return preset;
}

// The tiles of each row in display order: row 0 the favourites, row 1 the recents.
std::vector<std::vector<QuickBrushTile*>> rows(const QuickBrushBar& bar) {
    std::vector<std::vector<QuickBrushTile*>> out;
    QLayout* top = bar.layout();
    // Only nested layouts count as rows. Spacers and plain widgets in the top layout are skipped
    // and do not shift the row numbers, and a row without tiles still adds an empty vector, so an
    // empty recents row can be told from a missing one. The result describes the bar at the time
    // of the call, so the tests ask again after a change.
    for (int i = 0; top && i < top->count(); ++i) {
        QLayout* row = top->itemAt(i)->layout();
        if (!row)
            continue;
        out.emplace_back();
        for (int j = 0; j < row->count(); ++j)
            if (auto* tile = qobject_cast<QuickBrushTile*>(row->itemAt(j)->widget()))
                out.back().push_back(tile);
    }
    return out;
}

// Empty slots appear as "-", so one comparison checks the order of the tiles and the number of
// slots together.
QStringList uuidsOf(const std::vector<QuickBrushTile*>& row) {
    QStringList ids;
    for (const QuickBrushTile* tile : row)
        ids << (tile->emptySlot ? QStringLiteral("-") : tile->uuid);
    return ids;
}

// Reads the library itself, not the bar, so a test can tell a stored change from one that is only
// displayed.
QStringList favouritesOf(const BrushPanel& panel) {
    QStringList ids;
    for (const std::string& id : panel.library().favourites)
        ids << QString::fromStdString(id);
    return ids;
}

// Runs `answer` on the menu the next call opens, then closes it if it is still open.
void whenMenuOpens(std::function<void(QMenu*)> answer, bool* seen) {
    // A running menu blocks its caller in an event loop of its own, so the answer must be queued
    // before the call that opens it. The zero timer fires inside that loop, and the flag is set by
    // the time the call returns. The flag is held by pointer and must still exist when the timer
    // fires.
    QTimer::singleShot(0, [answer, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        *seen = menu != nullptr;
        if (!menu)
            return;
        // Triggering an action from code does not close the menu. Without the close below, the
        // menu's loop would keep running and the call that opened it would not return.
        answer(menu);
        if (menu->isVisible())
            menu->close();
    });
}

// Separators are listed as "|", so the expected lists also fix how the entries are grouped.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

QStringList barEntries() {
    return {"Favourite Slots", "Recent Slots", "Favourites Position", "|", "Hide Quick Bar"};
}

// Follows a path of entry texts through submenus. For "Set Brush Mode/Eraser" the first part moves
// the search into that entry's submenu, and the second is looked up there and returned. The first
// match wins, a missing last part gives null, and an entry whose own text contains a slash cannot
// be reached.
QAction* actionIn(const QMenu* menu, const QString& path) {
    const QStringList parts = path.split('/');
    const QMenu* at = menu;
    for (int i = 0; at && i < parts.size(); ++i)
        for (QAction* action : at->actions())
            if (action->text() == parts[i]) {
                if (i == parts.size() - 1)
                    return action;
                // An entry without a submenu makes this null, which ends the outer loop and gives
                // a null result.
                at = action->menu();
                break;
            }
    return nullptr;
}

} // namespace

// Panel and bar are built on first use, not in init(), so that a test can store settings and fill
// the library's favourites before the bar first lays out its rows.
class TestQuickBrushBar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, so rows
    // do not inherit one another's panel or bar.
    void init();
    void cleanup();

    void emptyBarHasTheSlotsOfItsLayout_data();
    void emptyBarHasTheSlotsOfItsLayout();
    void recentsHoldEachPresetOnceNewestFirst();
    void aClickReordersTheRecentsOnlyOutsideThem_data();
    void aClickReordersTheRecentsOnlyOutsideThem();
    void favouritesAreNotRepeatedAmongTheRecents();
    void recentsAreCutAt120();
    void draggingAFavouriteReordersThem_data();
    void draggingAFavouriteReordersThem();
    void slotsSelectByNumber_data();
    void slotsSelectByNumber();
    void tileMenusListTheirEntries_data();
    void tileMenusListTheirEntries();
    void moveRightSwapsAndHideStoresFalse();
    void brushFavouritesAndModeFromTheMenu();
    void slotMenusChangeTheCounts();
    void customCountsComeFromADialog();
    void lassoModeShowsTheLassoRowsAndBack();
    void lassoFavouritesChangeThroughTheMenuAndDrag();

private:
    BrushPanel& panel();
    QuickBrushBar& bar();
    // Lives for the whole run, while the home folder, panel and bar below last for one test.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<BrushPanel> panel_;
    // Declared after the panel it points to, so it is also destroyed first.
    std::unique_ptr<QuickBrushBar> bar_;
};

void TestQuickBrushBar::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestQuickBrushBar::init() {
    // Settings outlive a bar, and the tests count on the defaults of 5 favourite and 8 recent
    // slots, so whatever the previous test stored is dropped here.
    AppSettings::instance().settings.clear();
    // The home must be in place before panel() is first called, because the panel finds its
    // library folder when it is built.
    home_ = std::make_unique<test::ScopedHome>();
}

// Also runs after a failed check, which returns early from the test. The order matters: the bar
// points to the panel, and the panel's library lies in the home folder.
void TestQuickBrushBar::cleanup() {
    bar_.reset();
    panel_.reset();
    home_.reset();
}

BrushPanel& TestQuickBrushBar::panel() {
    if (!panel_) {
        panel_ = std::make_unique<BrushPanel>();
        BrushPresetLibrary& lib = panel_->library();
        // Whatever the new panel loaded is replaced, so the exact lists the tests expect involve
        // only presets a to f, with no favourites and no groups.
        lib.presets.clear();
        lib.favourites.clear();
        lib.groups.clear();
        for (const char* id : {"a", "b", "c", "d", "e", "f"})
            lib.presets.push_back(makePreset(id));
        // The library was changed directly, so the panel has to be told to show the new presets.
        panel_->rebuildPresetGrid();
    }
    return *panel_;
}

// Connected as the main window connects it.
QuickBrushBar& TestQuickBrushBar::bar() {
    // Favourites written straight into the library send no signal, so they must be set before the
    // first call here or be followed by rebuild().
    if (!bar_) {
        bar_ = std::make_unique<QuickBrushBar>(&panel(), nullptr);
        QuickBrushBar* b = bar_.get();
        // This connection is what turns a selection in the panel into a recent. A preset selected
        // before the bar exists therefore leaves no trace in the recents.
        connect(&panel(), &BrushPanel::presetSelected, b, &QuickBrushBar::onPresetSelected);
        connect(&panel(), &BrushPanel::favouritesChanged, b, &QuickBrushBar::rebuild);
        connect(&panel(), &BrushPanel::libraryChanged, b, &QuickBrushBar::rebuild);
    }
    return *bar_;
}

void TestQuickBrushBar::emptyBarHasTheSlotsOfItsLayout_data() {
    QTest::addColumn<bool>("above");
    QTest::addColumn<int>("height");
    QTest::newRow("left of recents") << false << 48;
    QTest::newRow("row above recents") << true << 91;
}

void TestQuickBrushBar::emptyBarHasTheSlotsOfItsLayout() {
    QFETCH(bool, above);
    QFETCH(int, height);
    // Stored before bar() builds the bar, so this checks the layout chosen at construction.
    // Switching it on a live bar is covered by the slots menu test.
    AppSettings::instance().setQuickBrushFavouritesAbove(above);
    QuickBrushBar& b = bar();
    QCOMPARE(b.height(), height);
    const auto r = rows(b);
    QCOMPARE(r.size(), size_t(2));
    // The favourites row is padded with empty slots up to the stored count, while the recents row
    // has no placeholders.
    QCOMPARE(uuidsOf(r[0]), (QStringList{"-", "-", "-", "-", "-"}));
    QVERIFY(r[1].empty());
    QCOMPARE(r[0][0]->toolTip(),
             QStringLiteral("Empty favourite slot - right-click a brush to favourite it"));
}

void TestQuickBrushBar::recentsHoldEachPresetOnceNewestFirst() {
    // The bar must exist before the selections, or it would not hear them.
    QuickBrushBar& b = bar();
    for (const char* id : {"a", "b", "a"})
        QVERIFY(panel().selectPresetByUuid(id));
    // The list goes from a, to b, a, and then to a, b: choosing "a" again moves it to the front
    // instead of adding it twice.
    QCOMPARE(QuickBrushBar::recentUuids(false), (QStringList{"a", "b"}));
    // Brush and lasso recents are separate lists, chosen by this flag.
    QCOMPARE(QuickBrushBar::recentUuids(true), QStringList());
    const auto r = rows(b);
    QCOMPARE(uuidsOf(r[1]), (QStringList{"a", "b"}));
    QVERIFY(r[1][0]->current);
    QVERIFY(!r[1][1]->current);
    QCOMPARE(b.currentUuid(), QStringLiteral("a"));
}

void TestQuickBrushBar::aClickReordersTheRecentsOnlyOutsideThem_data() {
    QTest::addColumn<bool>("onRecent");
    QTest::addColumn<QStringList>("recents");
    QTest::newRow("recents tile") << true << QStringList{"a", "b", "c"};
    QTest::newRow("favourite tile") << false << QStringList{"d", "a", "b", "c"};
}

// A recents tile clicks at the press, a favourite at the release.
void TestQuickBrushBar::aClickReordersTheRecentsOnlyOutsideThem() {
    QFETCH(bool, onRecent);
    QFETCH(QStringList, recents);
    panel().library().favourites = {"d"};
    QuickBrushBar& b = bar();
    // The newest goes in front, so noting c, b, a yields the list a, b, c.
    for (const char* id : {"c", "b", "a"})
        b.noteRecent(id, false);
    b.rebuild();
    const auto r = rows(b);
    // The recents tile is the last one, "c". Clicking it selects it but leaves a, b, c in place,
    // so tiles do not move under the pointer, whereas the favourite "d" is put in front.
    QuickBrushTile* tile = onRecent ? r[1][2] : r[0][0];
    // Copied before the click, so the comparison below does not have to read the tile after the
    // bar has reacted.
    const QString uuid = tile->uuid;
    test::sendMouse(tile, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    if (!onRecent)
        test::sendMouse(tile, QEvent::MouseButtonRelease, QPointF(20, 20), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(panel().currentUuid(), uuid);
    QCOMPARE(QuickBrushBar::recentUuids(false), recents);
}

void TestQuickBrushBar::favouritesAreNotRepeatedAmongTheRecents() {
    AppSettings::instance().setQuickBrushFavouriteCount(1);
    panel().library().favourites = {"a", "c"};
    QuickBrushBar& b = bar();
    // Leaves the stored list as ghost, a, c, b. Dropping the unknown "ghost" and "a", which
    // already fills the only favourite slot, leaves c, b to show.
    for (const char* id : {"b", "c", "a", "ghost"})
        b.noteRecent(id, false);
    b.rebuild();
    const auto r = rows(b);
    QCOMPARE(uuidsOf(r[0]), QStringList{"a"});
    // "c" is a favourite past the one slot, so it may be a recent; "ghost" names no preset.
    QCOMPARE(uuidsOf(r[1]), (QStringList{"c", "b"}));
    QVERIFY(r[0][0]->favourite);
    // The favourite mark follows the library's list, not the row, so "c" wears it among the
    // recents.
    QVERIFY(r[1][0]->favourite);
    QVERIFY(!r[1][1]->favourite);
    // The stale entries show that collectSlotUuids replaces what the vectors hold instead of
    // appending to it.
    std::vector<std::string> favourites{"stale"};
    std::vector<std::string> recentIds{"stale"};
    QuickBrushBar::collectSlotUuids(b.source(), favourites, recentIds);
    QCOMPARE(favourites, std::vector<std::string>{"a"});
    QCOMPARE(recentIds, (std::vector<std::string>{"c", "b"}));
}

void TestQuickBrushBar::recentsAreCutAt120() {
    QuickBrushBar& b = bar();
    // Runs from 0 to 120, which is 121 ids, one over the limit, so the oldest, id0, falls out.
    // None of them names a preset: unknown ids are filtered when the row is built, not when they
    // are noted.
    for (int i = 0; i <= 120; ++i)
        b.noteRecent(QStringLiteral("id%1").arg(i), false);
    const QStringList list = QuickBrushBar::recentUuids(false);
    QCOMPARE(list.size(), 120);
    QCOMPARE(list.first(), QStringLiteral("id120"));
    QCOMPARE(list.last(), QStringLiteral("id1"));
}

void TestQuickBrushBar::draggingAFavouriteReordersThem_data() {
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("overTile"); // the tile the pointer ends over
    QTest::addColumn<int>("dx");       // from that tile's left edge
    // The index counts the gaps between tiles with the dragged one still in place, from 0 before
    // the first to 3 after the last. Moving A to gap 3 takes it out of position 0 and so lands it
    // at position 2, giving b, c, a. Gap 1 for B is where it already stands, so the order stays
    // the same.
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("A after C") << 0 << 2 << 45 << 3 << QStringList{"b", "c", "a"};
    QTest::newRow("C before A") << 2 << 0 << 5 << 0 << QStringList{"c", "a", "b"};
    QTest::newRow("B between A and C") << 1 << 1 << -1 << 1 << QStringList{"a", "b", "c"};
}

void TestQuickBrushBar::draggingAFavouriteReordersThem() {
    QFETCH(int, dragged);
    QFETCH(int, overTile);
    QFETCH(int, dx);
    QFETCH(int, index);
    QFETCH(QStringList, order);
    panel().library().favourites = {"a", "b", "c"};
    QuickBrushBar& b = bar();
    // The bar is shown at a fixed size because the test needs real tile geometry, and the drop
    // indicator can only be visible inside a visible parent.
    b.resize(600, 48);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // Holds the three real favourites only, without the two empty slots that follow them.
    const auto tiles = b.favouriteTiles();
    QCOMPARE(tiles.size(), size_t(3));
    QuickBrushTile* tile = tiles[size_t(dragged)];
    const QRect over = tiles[size_t(overTile)]->geometry();
    // A pressed widget keeps receiving the mouse until the release, so the end point is given in
    // the dragged tile's own coordinates even where it lies over another tile.
    const QPoint end = tile->mapFrom(&b, QPoint(over.left() + dx, over.center().y()));

    test::sendMouse(tile, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    // The first move covers just the drag distance, which turns the press into a drag. The second
    // carries it to its target.
    test::sendMouse(tile, QEvent::MouseMove, QPointF(20 + QApplication::startDragDistance(), 20),
                    Qt::NoButton, Qt::LeftButton);
    test::sendMouse(tile, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    QVERIFY(b.dropIndicator() && b.dropIndicator()->isVisible());
    QCOMPARE(b.insertionIndexAt(tile->mapToGlobal(end)), index);
    // Two columns: left of the first tile, across a tile's left edge inside, right of the last.
    QRect expected;
    // The indicator covers left - 2 and left - 1 for gap 0, and left - 1 and left for an inner
    // gap. After the last tile it starts at right() + 1, because right() is the last pixel inside.
    if (index == 0)
        expected = QRect(tiles[0]->geometry().left() - 2, tiles[0]->geometry().top(), 2, 40);
    else if (index >= 3)
        expected = QRect(tiles[2]->geometry().right() + 1, tiles[2]->geometry().top(), 2, 40);
    else
        expected = QRect(tiles[size_t(index)]->geometry().left() - 1, tiles[0]->geometry().top(), 2, 40);
    QCOMPARE(b.dropIndicator()->geometry(), expected);
    // The indicator sits at the pointer, so it must let mouse events through.
    QVERIFY(b.dropIndicator()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Created just before the release, so it counts the drop alone. Even dropping B where it was
    // is expected to signal once.
    QSignalSpy changed(&panel(), &BrushPanel::favouritesChanged);
    test::sendMouse(tile, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);

    QCOMPARE(favouritesOf(panel()), order);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(uuidsOf(rows(b)[0]).mid(0, 3), order);
    QVERIFY(!b.dropIndicator()->isVisible());
    // A drag is no click: nothing was selected.
    QVERIFY(QuickBrushBar::recentUuids(false).isEmpty());
}

void TestQuickBrushBar::slotsSelectByNumber_data() {
    // Slots are numbered from 0, so key 2 is slot 1, and key 0 stands for the tenth, slot 9.
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("recents");
    QTest::addColumn<QString>("selected"); // empty: nothing
    QTest::newRow("first favourite") << 0 << false << "e";
    QTest::newRow("Shift+2: second recent") << 1 << true << "b";
    QTest::newRow("empty favourite slot") << 2 << false << "";
    QTest::newRow("0: tenth slot of five") << 9 << false << "";
    QTest::newRow("past the recents") << 3 << true << "";
    QTest::newRow("negative") << -1 << false << "";
}

void TestQuickBrushBar::slotsSelectByNumber() {
    QFETCH(int, slot);
    QFETCH(bool, recents);
    QFETCH(QString, selected);
    panel().library().favourites = {"e", "f"};
    // Chosen before the bar listens, so the recents stay a, b, c.
    QVERIFY(panel().selectPresetByUuid("d"));
    QuickBrushBar& b = bar();
    for (const char* id : {"c", "b", "a"})
        b.noteRecent(id, false);
    // This is "d", which is neither a favourite nor a recent here, so a slot that selects nothing
    // is seen by "d" staying current.
    const QString before = panel().currentUuid();
    const QStringList recentsBefore = QuickBrushBar::recentUuids(false);
    b.selectSlot(slot, recents);
    QCOMPARE(panel().currentUuid(), selected.isEmpty() ? before : selected);
    // Picking a recent by key keeps the order, as a click on its tile does, so the same key goes
    // on meaning the same brush.
    if (recents && !selected.isEmpty())
        QCOMPARE(QuickBrushBar::recentUuids(false), recentsBefore);
}

void TestQuickBrushBar::tileMenusListTheirEntries_data() {
    QTest::addColumn<int>("tile"); // in the favourites row; past the favourites an empty slot
    QTest::addColumn<QStringList>("entries");
    // This local list hides the member function bar() within this function.
    const QStringList bar = barEntries();
    QTest::newRow("empty slot") << 1 << bar;
    QTest::newRow("favourite")
        << 0
        << (QStringList{"Remove from Favourites", "Move Left", "Move Right", "Set Brush Mode", "|"} + bar);
}

void TestQuickBrushBar::tileMenusListTheirEntries() {
    QFETCH(int, tile);
    QFETCH(QStringList, entries);
    panel().library().favourites = {"a"};
    QuickBrushBar& b = bar();
    // With "a" as the only favourite, tile 0 is "a" and tile 1 is the first empty slot.
    QuickBrushTile* target = rows(b)[0][size_t(tile)];
    QStringList seenEntries;
    bool seen = false;
    whenMenuOpens([&seenEntries](QMenu* menu) { seenEntries = actionTexts(menu); }, &seen);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
    // sendEvent returns only after the menu has closed, so the entries and the flag can be checked
    // straight away.
    QApplication::sendEvent(target, &event);
    QVERIFY(seen);
    QCOMPARE(seenEntries, entries);

    // The bar's own background offers the bar entries alone.
    whenMenuOpens([&seenEntries](QMenu* menu) { seenEntries = actionTexts(menu); }, &seen);
    QContextMenuEvent onBar(QContextMenuEvent::Mouse, QPoint(1, 1), b.mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(&b, &onBar);
    QVERIFY(seen);
    QCOMPARE(seenEntries, barEntries());
}

void TestQuickBrushBar::moveRightSwapsAndHideStoresFalse() {
    panel().library().favourites = {"a", "b", "c"};
    // Switched on before the spy exists, so that hiding the bar later is a real change and the
    // only one counted.
    AppSettings::instance().setQuickBrushBarVisible(true);
    QuickBrushBar& b = bar();
    QSignalSpy visible(&AppSettings::instance(), &AppSettings::quickBrushBarVisibleChanged);
    // The tile is looked up by position at each call because the previous entry may have reordered
    // the row. The result only says that a menu opened, so the comparisons after each call have to
    // show what the entry did.
    const auto menuOn = [&b](int tile, const QString& entry) {
        bool seen = false;
        whenMenuOpens(
            [entry](QMenu* menu) {
                if (QAction* action = actionIn(menu, entry))
                    action->trigger();
            },
            &seen);
        b.onTileContextMenu(rows(b)[0][size_t(tile)]->uuid, QPoint(10, 10));
        return seen;
    };
    QVERIFY(menuOn(0, "Move Right"));
    QCOMPARE(favouritesOf(panel()), (QStringList{"b", "a", "c"}));
    QCOMPARE(uuidsOf(rows(b)[0]).mid(0, 3), (QStringList{"b", "a", "c"}));
    // Past either end nothing moves.
    QVERIFY(menuOn(0, "Move Left"));
    // Triggering a disabled action does nothing, so this holds whether the entry is greyed out at
    // the ends or simply has no effect there.
    QVERIFY(menuOn(2, "Move Right"));
    QCOMPARE(favouritesOf(panel()), (QStringList{"b", "a", "c"}));
    QVERIFY(menuOn(1, "Hide Quick Bar"));
    QVERIFY(!AppSettings::instance().quickBrushBarVisible());
    QCOMPARE(visible.count(), 1);
}

void TestQuickBrushBar::brushFavouritesAndModeFromTheMenu() {
    QuickBrushBar& b = bar();
    b.noteRecent("c", false);
    b.rebuild();
    // Takes a uuid instead of a position, since "c" moves between the two rows during this test.
    // The entry texts are copied only when a list is passed.
    const auto choose = [&b](const QString& uuid, const QString& entry, QStringList* entries = nullptr) {
        bool seen = false;
        whenMenuOpens(
            [entry, entries](QMenu* menu) {
                if (entries)
                    *entries = actionTexts(menu);
                if (QAction* action = actionIn(menu, entry))
                    action->trigger();
            },
            &seen);
        b.onTileContextMenu(uuid, QPoint(10, 10));
        return seen;
    };
    QStringList entries;
    QVERIFY(choose("c", "Add to Favourites", &entries));
    // A brush that is not a favourite has no place in the favourites order, so Move Left and Move
    // Right are absent.
    QCOMPARE(entries.mid(0, 3), (QStringList{"Add to Favourites", "Set Brush Mode", "|"}));
    QCOMPARE(favouritesOf(panel()), QStringList{"c"});
    // Rebuilt through favouritesChanged: "c" left the recents for the first slot.
    QCOMPARE(uuidsOf(rows(b)[0]).first(), QStringLiteral("c"));
    QVERIFY(rows(b)[1].empty());
    QVERIFY(choose("c", "Set Brush Mode/Eraser"));
    QCOMPARE(panel().library().findByUuid("c")->brushType, BrushType::Eraser);
    QVERIFY(choose("c", "Remove from Favourites"));
    QVERIFY(panel().library().favourites.empty());
    // Its place in the recents was only hidden while it filled a favourite slot, so it shows up
    // again without being chosen anew.
    QCOMPARE(uuidsOf(rows(b)[1]), QStringList{"c"});
}

// Each count entry shows the stored value checked and rebuilds the bar at once.
void TestQuickBrushBar::slotMenusChangeTheCounts() {
    panel().library().favourites = {"a"};
    QuickBrushBar& b = bar();
    for (const char* id : {"f", "e", "d", "c", "b"})
        b.noteRecent(id, false);
    b.rebuild();
    QCOMPARE(rows(b)[1].size(), size_t(5));

    // The menu is filled but never run, so its actions can be triggered directly, without a queued
    // answer.
    QMenu menu;
    QuickBrushBar::populateSlotsMenu(&menu, &b, true);
    QCOMPARE(actionTexts(&menu), (QStringList{"Favourite Slots", "Recent Slots", "Favourites Position"}));
    QCOMPARE(actionTexts(actionIn(&menu, "Favourite Slots")->menu()),
             (QStringList{"3", "5", "7", "10", "15", "20", "|", "Custom..."}));
    QVERIFY(actionIn(&menu, "Favourite Slots/5")->isChecked());
    QVERIFY(!actionIn(&menu, "Favourite Slots/7")->isChecked());
    QVERIFY(actionIn(&menu, "Favourites Position/Left of Recents")->isChecked());
    // Seven slots are then "a" and six empty ones.
    actionIn(&menu, "Favourite Slots/7")->trigger();
    QCOMPARE(rows(b)[0].size(), size_t(7));
    // The stored recents b, c, d, e, f are cut to the three newest.
    actionIn(&menu, "Recent Slots/3")->trigger();
    QCOMPARE(uuidsOf(rows(b)[1]), (QStringList{"b", "c", "d"}));
    actionIn(&menu, "Favourites Position/Row Above Recents")->trigger();
    QCOMPARE(b.height(), 91);

    // A second menu, filled after the changes, shows that the check marks follow the stored
    // counts. Passing false leaves out the position entry.
    QMenu again;
    QuickBrushBar::populateSlotsMenu(&again, &b, false);
    QCOMPARE(actionTexts(&again), (QStringList{"Favourite Slots", "Recent Slots"}));
    QVERIFY(actionIn(&again, "Favourite Slots/7")->isChecked());
    QVERIFY(actionIn(&again, "Recent Slots/3")->isChecked());
    // actionIn gives null for a missing entry, so this says that no entry offers 8, the count in
    // force by default.
    QVERIFY(!actionIn(&again, "Recent Slots/8"));
}

void TestQuickBrushBar::customCountsComeFromADialog() {
    QuickBrushBar& b = bar();
    QMenu menu;
    QuickBrushBar::populateSlotsMenu(&menu, &b, true);
    QString title;
    QString label;
    int shown = 0;
    // The dialog blocks trigger() in the same way a menu does, so its answer is queued first.
    // Capturing locals by reference works because they are still in scope while trigger() waits.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        label = dialog->labelText();
        shown = dialog->intValue();
        QCOMPARE(dialog->intMaximum(), 100);
        QCOMPARE(dialog->intMinimum(), 1);
        // 42 is not among the fixed entries, so it can only have come from the dialog.
        dialog->setIntValue(42);
        dialog->accept();
    });
    actionIn(&menu, "Favourite Slots/Custom...")->trigger();
    QCOMPARE(title, QStringLiteral("Favourite Slots"));
    QCOMPARE(label, QStringLiteral("Number of favourite slots:"));
    // The dialog opens with the stored count. Had no dialog appeared, this would still be 0 and
    // the title empty.
    QCOMPARE(shown, 5);
    QCOMPARE(AppSettings::instance().quickBrushFavouriteCount(), 42);
    QCOMPARE(rows(b)[0].size(), size_t(42));

    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            label = dialog->labelText();
            // Cancelling must leave the recents count at its default of 8, which is checked below.
            dialog->reject();
        }
    });
    actionIn(&menu, "Recent Slots/Custom...")->trigger();
    QCOMPARE(title, QStringLiteral("Recent Slots"));
    QCOMPARE(label, QStringLiteral("Number of recent slots:"));
    QCOMPARE(AppSettings::instance().quickBrushRecentCount(), 8);
}

void TestQuickBrushBar::lassoModeShowsTheLassoRowsAndBack() {
    // Written before the lasso panel is built, so that its library finds them. The first of the
    // three is already a favourite.
    const QStringList lasso = test::writeLassoPresets();
    panel().library().favourites = {"a"};
    LassoPresetPanel lassoPanel;
    QCOMPARE(int(lassoPanel.library().presets.size()), 3);
    // A local bar is used because bar() passes no lasso panel. It is declared after lassoPanel and
    // so goes first at the end of the test.
    QuickBrushBar b(&panel(), &lassoPanel);
    connect(&lassoPanel, &LassoPresetPanel::presetChosen, &b, &QuickBrushBar::onLassoPresetChosen);
    connect(&panel(), &BrushPanel::presetSelected, &b, &QuickBrushBar::onPresetSelected);
    // Noted as a lasso recent while the bar is in brush mode, so the brush rows must not change.
    b.noteRecent(lasso[2], true);
    QCOMPARE(uuidsOf(rows(b)[0]), (QStringList{"a", "-", "-", "-", "-"}));

    // Only the effective mode counts: without a lasso panel nothing changes.
    QuickBrushBar alone(&panel(), nullptr);
    alone.setLassoMode(true);
    QVERIFY(!alone.source().inLassoMode());
    QCOMPARE(uuidsOf(rows(alone)[0]).first(), QStringLiteral("a"));

    // Both rows switch at once: the favourites to the stored lasso favourite, and the recents to
    // the preset noted above.
    b.setLassoMode(true);
    auto r = rows(b);
    QCOMPARE(uuidsOf(r[0]), (QStringList{lasso[0], "-", "-", "-", "-"}));
    QCOMPARE(uuidsOf(r[1]), QStringList{lasso[2]});
    QVERIFY(r[0][0]->lasso);
    QVERIFY(r[0][0]->favourite);
    QVERIFY(!r[0][0]->preview.isNull());
    QCOMPARE(r[0][1]->toolTip(),
             QStringLiteral("Empty favourite slot - right-click a lasso preset to favourite it"));

    // A lasso pick goes through the lasso panel and into the lasso recents only.
    QSignalSpy chosen(&lassoPanel, &LassoPresetPanel::presetChosen);
    test::sendMouse(r[1][0], QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(lassoPanel.currentPresetUuid(), lasso[2]);
    QCOMPARE(b.currentUuid(), lasso[2]);
    // The rows are read again, because the selection may have replaced the tiles held in r.
    QVERIFY(rows(b)[1][0]->current);
    // A pick from the favourites does reorder the recents, so lasso[0] goes in front of lasso[2].
    b.selectSlot(0, false);
    QCOMPARE(lassoPanel.currentPresetUuid(), lasso[0]);
    QCOMPARE(QuickBrushBar::recentUuids(true), (QStringList{lasso[0], lasso[2]}));
    QCOMPARE(QuickBrushBar::recentUuids(false), QStringList());
    // A brush chosen meanwhile is remembered but leaves the lasso rows and their mark alone.
    QVERIFY(panel().selectPresetByUuid("b"));
    QCOMPARE(QuickBrushBar::recentUuids(false), QStringList{"b"});
    QCOMPARE(b.currentUuid(), lasso[0]);

    b.setLassoMode(false);
    r = rows(b);
    QCOMPARE(uuidsOf(r[0]), (QStringList{"a", "-", "-", "-", "-"}));
    QCOMPARE(uuidsOf(r[1]), QStringList{"b"});
    // The brush chosen during lasso mode becomes the marked one as soon as the brush rows return.
    QCOMPARE(b.currentUuid(), QStringLiteral("b"));
    QVERIFY(!r[0][0]->lasso);
}

void TestQuickBrushBar::lassoFavouritesChangeThroughTheMenuAndDrag() {
    const QStringList lasso = test::writeLassoPresets();
    LassoPresetPanel lassoPanel;
    QuickBrushBar b(&panel(), &lassoPanel);
    // The bar is connected only to the lasso favourites, so the changed rows below come through
    // this signal.
    connect(&lassoPanel, &LassoPresetPanel::favouritesChanged, &b, &QuickBrushBar::rebuild);
    // Puts a tile for lasso[1] among the recents, as a preset that is not yet a favourite.
    b.noteRecent(lasso[1], true);
    b.setLassoMode(true);
    QSignalSpy changed(&lassoPanel, &LassoPresetPanel::favouritesChanged);
    const auto choose = [&b](const QString& uuid, const QString& entry) {
        bool seen = false;
        whenMenuOpens(
            [entry](QMenu* menu) {
                if (QAction* action = actionIn(menu, entry))
                    action->trigger();
            },
            &seen);
        b.onTileContextMenu(uuid, QPoint(10, 10));
        return seen;
    };
    QVERIFY(choose(lasso[1], "Add to Favourites"));
    QCOMPARE(changed.count(), 1);
    // Reads the favourites back from the library folder, so these checks cover what was saved and
    // not just what the panel holds in memory.
    const auto stored = [&lassoPanel] { return test::storedLassoFavourites(lassoPanel.libraryFolder()); };
    QCOMPARE(stored(), (QStringList{lasso[0], lasso[1]}));
    QCOMPARE(uuidsOf(rows(b)[0]).mid(0, 2), (QStringList{lasso[0], lasso[1]}));
    // The lasso panel's own tile wears the star.
    bool starred = false;
    // A tile knows its preset by position in the library, so the uuid is turned into an index to
    // find the right tile.
    for (const LassoPresetTile* tile : lassoPanel.tiles())
        starred |=
            tile->isFavourite() && tile->index() == lassoPanel.library().indexOfUuid(lasso[1].toStdString());
    QVERIFY(starred);

    QVERIFY(choose(lasso[1], "Move Left"));
    QCOMPARE(stored(), (QStringList{lasso[1], lasso[0]}));
    QCOMPARE(uuidsOf(rows(b)[0]).mid(0, 2), (QStringList{lasso[1], lasso[0]}));

    // Dragging the first past the second.
    b.resize(600, 48);
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    // The tile and both points are taken before the first event, since the drop rebuilds the row.
    QuickBrushTile* dragged = b.favouriteTiles()[0];
    const QRect last = b.favouriteTiles()[1]->geometry();
    // Just past the second tile is gap 2. Once lasso[1] is taken out of position 0 it lands at
    // position 1, which restores the order from before Move Left.
    const QPoint end = dragged->mapFrom(&b, QPoint(last.right() + 2, last.center().y()));
    test::sendMouse(dragged, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(dragged, QEvent::MouseMove, QPointF(20 + QApplication::startDragDistance(), 20),
                    Qt::NoButton, Qt::LeftButton);
    test::sendMouse(dragged, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    test::sendMouse(dragged, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(stored(), (QStringList{lasso[0], lasso[1]}));

    QVERIFY(choose(lasso[0], "Remove from Favourites"));
    QCOMPARE(stored(), QStringList{lasso[1]});
}

QTEST_MAIN(TestQuickBrushBar)
#include "test_quick_brush_bar.moc"
