// The grouped library browser on a real AssetGroupList: where items land, selection by
// clicks, item and header drags driven by real mouse events, the flow area's insertion
// geometry and the drag auto-scroll.
#include "brush/asset_group_list.h"
#include "support/widget_events.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/library_group_section.h"
#include "ui/library/library_swatch_tile.h"
#include "ui/widgets/flow_layout.h"
#include "widgets/widget_render.h"

#include <QCursor>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <tuple>
#include <vector>

using namespace vesk;
using test::sendMouse;

namespace {

std::vector<ThumbRecord> itemsOf(const QStringList& keys) {
    // Keys are neither sorted nor made unique, so a test can pass the same key twice. The image is
    // null and the name is "Item " plus the key.
    std::vector<ThumbRecord> items;
    for (const QString& k : keys)
        items.push_back({k, QStringLiteral("Item ") + k, QImage()});
    return items;
}

// groups: (id, name[, collapsed]); members: key -> (group id, order).
AssetGroupList groupList(std::initializer_list<std::tuple<std::string, std::string, bool>> groups,
                         std::initializer_list<std::tuple<std::string, std::string, int>> members) {
    // The group named by a member is not checked against the groups, which lets a test refer to a
    // group that does not exist. If a key is given twice, the later entry wins.
    AssetGroupList list;
    for (const auto& [id, name, collapsed] : groups)
        list.groups.push_back({id, name, collapsed});
    for (const auto& [key, group, order] : members)
        list.membership[key] = {group, order};
    return list;
}

QStringList keysIn(const LibraryFlowArea* area) {
    // Reads the layout rather than the browser's tile list, so it shows what the area really holds
    // and in what order. The cast result is used unchecked: each layout item must hold a
    // LibraryTile.
    QStringList keys;
    for (int i = 0; i < area->flowLayout()->count(); ++i)
        keys << dynamic_cast<LibraryTile*>(area->flowLayout()->itemAt(i)->widget())->key();
    return keys;
}

LibraryGroupSection* sectionOf(const LibraryGroupBrowser& b, const QString& id) {
    // Gives null for an unknown id, while most callers use the result directly, so the id must
    // belong to a group of the last rebuild. The pointer goes stale with the next rebuild.
    for (LibraryGroupSection* s : b.sections())
        if (s->groupId() == id)
            return s;
    return nullptr;
}

LibrarySwatchTile* tileOf(const LibraryGroupBrowser& b, const QString& key) {
    // With repeated keys this finds the first tile only, in the order of tiles().
    for (LibrarySwatchTile* t : b.tiles())
        if (t->key() == key)
            return t;
    return nullptr;
}

void settle() {
    // processEvents alone does not run deleteLater requests made outside a running event loop, so
    // those are sent explicitly, for all objects. Layout and paint events come first.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A left-button drag of w from `from` (its own coordinates) to a global point: press, a first
// move that starts the drag, then moves to and a release at the target.
void dragTo(QWidget* w, QPoint from, QPoint targetGlobal, std::function<void()> whileOver = {}) {
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The first move goes exactly startDragDistance() to the right, the smallest distance that
    // counts as a drag. It reports no button as its cause but the left one as held, as real move
    // events do.
    sendMouse(w, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance(), 0), Qt::NoButton,
              Qt::LeftButton);
    // Converted to the widget's own coordinates because the events keep going to the source
    // widget, wherever the target lies. The result can be negative or far outside the widget.
    const QPoint local = w->mapFromGlobal(targetGlobal);
    sendMouse(w, QEvent::MouseMove, local, Qt::NoButton, Qt::LeftButton);
    // Runs with the button still down, the only moment at which drop marks can be seen. A QVERIFY
    // failing inside the callback returns from the callback alone, so the release below is still
    // sent.
    if (whileOver)
        whileOver();
    sendMouse(w, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
}

} // namespace

// Each test builds its own widgets, so no slot depends on an earlier one. What outlives a slot is
// application state: the override cursor and the mouse position. A header drag that kept its
// override cursor would carry it into the tests that follow.
class TestLibraryGroupBrowser : public QObject {
    Q_OBJECT

private slots:
    void rebuildPlacesItemsInTheirGroups();
    void equalOrdersKeepInputOrder();
    void clicksSelect_data();
    void clicksSelect();
    void extendSelectionCountsTheLastOfRepeatedKeys();
    void itemDrops_data();
    void itemDrops();
    void dropOntoAnotherBrowserIsIgnored();
    void headerClicks();
    void headerPaint();
    void sectionDeletedMidDragGivesTheCursorBack();
    void emptySpaceMenu();
    void headerDrops_data();
    void headerDrops();
    void scrollValueSurvivesRebuild();
    void insertIndexAndIndicator_data();
    void insertIndexAndIndicator();
    void autoScroll_data();
    void autoScroll();
    void autoScrollTestsTheTopBandFirst();
};

void TestLibraryGroupBrowser::rebuildPlacesItemsInTheirGroups() {
    LibraryGroupBrowser browser;
    const AssetGroupList groups =
        groupList({{"g1", "One", false}, {"g2", "Two", true}, {"g3", "Three", false}},
                  {{"b", "g1", 1}, {"d", "g1", 0}, {"c", "gone", 0}, {"e", "g2", 0}});
    // The input has b before d, but their orders are 1 and 0, so g1 must show d first. Group g3
    // gets no member and still has to appear as a section.
    browser.rebuild(itemsOf({"a", "b", "c", "d", "e"}), groups);

    // No entry (a) and an unknown group (c) both land ungrouped, on top.
    QCOMPARE(keysIn(browser.ungroupedArea()), (QStringList{"a", "c"}));
    QVERIFY(!browser.ungroupedArea()->isHidden());
    QCOMPARE(browser.sections().size(), size_t(3));
    QCOMPARE(keysIn(sectionOf(browser, "g1")->flowArea()), (QStringList{"d", "b"}));
    QCOMPARE(keysIn(sectionOf(browser, "g2")->flowArea()), QStringList{"e"});
    QCOMPARE(sectionOf(browser, "g1")->count(), 2);
    QCOMPARE(sectionOf(browser, "g2")->count(), 1);
    QCOMPARE(sectionOf(browser, "g3")->count(), 0);
    QCOMPARE(sectionOf(browser, "g2")->name(), QStringLiteral("Two"));
    QVERIFY(sectionOf(browser, "g2")->flowArea()->isHidden()); // collapsed
    QVERIFY(!sectionOf(browser, "g1")->flowArea()->isHidden());
    // The flat tile list runs through the ungrouped tiles first and then the sections in group
    // order. The tile e is part of it although its group is collapsed.
    QStringList order;
    for (const LibrarySwatchTile* t : browser.tiles())
        order << t->key();
    QCOMPARE(order, (QStringList{"a", "c", "d", "b", "e"}));
    const LibrarySwatchTile* a = browser.tiles().front();
    QCOMPARE(a->toolTip(), QStringLiteral("Item a"));
    QCOMPARE(a->minimumSize(), QSize(52, 64));

    // Old tiles and sections go later, not at once.
    QPointer<LibrarySwatchTile> oldTile = browser.tiles().front();
    QPointer<LibraryGroupSection> oldSection = browser.sections().front();
    browser.rebuild(itemsOf({"b", "d", "e"}), groups);
    // Right after the rebuild the old widgets are alive but have no parent any more. The delay
    // matters when a rebuild is set off from a tile's or section's own event handler, which must
    // be able to return before its object is deleted.
    QVERIFY(oldTile && oldSection);
    QVERIFY(!oldTile->parent() && !oldSection->parent());
    settle();
    QVERIFY(!oldTile && !oldSection);
    // The items b, d and e all belong to existing groups, so the ungrouped area has no tile and
    // hides.
    QVERIFY(browser.ungroupedArea()->isHidden()); // nothing ungrouped left

    // An empty group list shows everything ungrouped.
    browser.rebuild(itemsOf({"b", "d"}), AssetGroupList());
    QVERIFY(browser.sections().empty());
    QCOMPARE(keysIn(browser.ungroupedArea()), (QStringList{"b", "d"}));
    QVERIFY(!browser.ungroupedArea()->isHidden());
}

void TestLibraryGroupBrowser::equalOrdersKeepInputOrder() {
    // Enough items that an unstable sort would reorder equal ones (small ranges sort stably
    // anyway), plus one below them all.
    QStringList keys;
    AssetGroupList groups = groupList({{"g", "G", false}}, {});
    QStringList evens, odds;
    for (int i = 0; i < 40; ++i) {
        const QString k = QStringLiteral("k%1").arg(i);
        keys << k;
        // k0 gets order 0, k1 order 1, k2 order 0 and so on: twenty items share each value. The
        // expected row is k0, k2 ... k38 and then k1, k3 ... k39.
        groups.membership[k.toStdString()] = {"g", i % 2};
        (i % 2 ? odds : evens) << k;
    }
    // Last in the input but lowest in order, so it must move to the front. This shows that a sort
    // takes place and the input order is not simply kept.
    keys << "first";
    groups.membership["first"] = {"g", -1};
    LibraryGroupBrowser browser;
    browser.rebuild(itemsOf(keys), groups);
    QCOMPARE(keysIn(browser.sections().front()->flowArea()), QStringList{"first"} + evens + odds);
}

// Each click is "key", "ctrl:key", "shift:key" or "ctrlshift:key", sent as a real press and
// release on the tile.
void TestLibraryGroupBrowser::clicksSelect_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("selected");
    // The anchor is the fixed end from which a shift click measures its range. Plain and ctrl
    // clicks move it to the clicked tile; a shift click leaves it where it is, unless there is
    // none yet.
    QTest::addColumn<QString>("anchor");
    QTest::newRow("plain") << QStringList{"t1"} << QStringList{"t1"} << "t1";
    QTest::newRow("shift forward") << QStringList{"t1", "shift:t3"} << QStringList{"t1", "t2", "t3"} << "t1";
    // The expected keys are in display order, not in the order of selection: going from t3 back to
    // t0 still lists t0 first.
    QTest::newRow("shift backward") << QStringList{"t3", "shift:t0"} << QStringList{"t0", "t1", "t2", "t3"}
                                    << "t3";
    // The second shift click measures from t1 again and replaces the earlier range, so t3 drops
    // out instead of staying selected.
    QTest::newRow("shift moves the far end")
        << QStringList{"t1", "shift:t3", "shift:t2"} << QStringList{"t1", "t2"} << "t1";
    QTest::newRow("ctrl adds") << QStringList{"t1", "ctrl:t3"} << QStringList{"t1", "t3"} << "t3";
    // The second click on t1 takes it out of the selection yet makes it the anchor, so the anchor
    // need not be a selected tile.
    QTest::newRow("ctrl removes") << QStringList{"t1", "ctrl:t3", "ctrl:t1"} << QStringList{"t3"} << "t1";
    // The range t2 to t4 starts at the tile last ctrl-clicked and replaces the whole selection,
    // which is why t0 is gone.
    QTest::newRow("shift from the ctrl anchor")
        << QStringList{"t0", "ctrl:t2", "shift:t4"} << QStringList{"t2", "t3", "t4"} << "t2";
    QTest::newRow("ctrl+shift acts as ctrl")
        << QStringList{"t1", "ctrlshift:t3"} << QStringList{"t1", "t3"} << "t3";
    // With no anchor to measure from, the click acts like a plain one and sets the anchor itself.
    QTest::newRow("shift without an anchor") << QStringList{"shift:t2"} << QStringList{"t2"} << "t2";
    QTest::newRow("plain click inside a range")
        << QStringList{"t1", "shift:t3", "t2"} << QStringList{"t2"} << "t2";
}

void TestLibraryGroupBrowser::clicksSelect() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, selected);
    QFETCH(QString, anchor);
    LibraryGroupBrowser browser;
    const auto items = itemsOf({"t0", "t1", "t2", "t3", "t4"});
    // t0 to t2 stay ungrouped while t3 and t4 sit in a section, so a range such as t1 to t3
    // crosses from one area into the other. Ranges follow the flat tile order, not a single area.
    const auto groups = groupList({{"g", "G", false}}, {{"t3", "g", 0}, {"t4", "g", 1}});
    browser.rebuild(items, groups);
    QSignalSpy clicked(&browser, &LibraryGroupBrowser::itemClicked);
    for (const QString& click : clicks) {
        // "shift:t3" splits into "shift" and "t3". A click without a colon has no modifier, and
        // section(':', -1) then returns the whole text as the key.
        const QString mod = click.contains(':') ? click.section(':', 0, 0) : QString();
        const QString key = click.section(':', -1);
        Qt::KeyboardModifiers mods;
        // Two separate tests rather than a choice: "ctrlshift" starts with one name and ends with
        // the other, so both modifiers are set.
        if (mod.startsWith("ctrl"))
            mods |= Qt::ControlModifier;
        if (mod.endsWith("shift"))
            mods |= Qt::ShiftModifier;
        LibrarySwatchTile* tile = tileOf(browser, key);
        sendMouse(tile, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, mods);
        sendMouse(tile, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::LeftButton, Qt::NoButton, mods);
        QCOMPARE(clicked.last().at(0).toString(), key);
        QCOMPARE(clicked.last().at(1).value<Qt::KeyboardModifiers>(), mods);
    }
    // One signal per click: press and release together must not report twice.
    QCOMPARE(clicked.count(), clicks.size());
    QCOMPARE(browser.selectedKeys(), selected);
    QCOMPARE(browser.anchorKey(), anchor);
    for (const LibrarySwatchTile* t : browser.tiles())
        QCOMPARE(t->isSelected(), selected.contains(t->key()));

    // The selection and its anchor survive a rebuild.
    browser.rebuild(items, groups);
    // The rebuild makes new tiles, so the browser has to keep the selection by key and mark the
    // new tiles from it, as the loop below checks.
    QCOMPARE(browser.selectedKeys(), selected);
    QCOMPARE(browser.anchorKey(), anchor);
    for (const LibrarySwatchTile* t : browser.tiles())
        QCOMPARE(t->isSelected(), selected.contains(t->key()));
}

void TestLibraryGroupBrowser::extendSelectionCountsTheLastOfRepeatedKeys() {
    LibraryGroupBrowser browser;
    // The tiles are x, y, x, z at indices 0 to 3. From z at 3, the range to the last x covers 2
    // and 3; to the first x it would cover everything, y included.
    browser.rebuild(itemsOf({"x", "y", "x", "z"}), AssetGroupList());
    browser.setCurrentKey("z");
    browser.extendSelectionTo("x"); // the second x, index 2: y stays out
    QCOMPARE(browser.selection(), (QSet<QString>{"x", "z"}));
    // Checked on the tile at index 1 itself, because a set of keys cannot tell the two x tiles
    // apart.
    QVERIFY(!browser.tiles()[1]->isSelected());
    // A key that no tile has changes neither the selection nor the anchor.
    browser.extendSelectionTo("nothing");
    QCOMPARE(browser.selection(), (QSet<QString>{"x", "z"}));
    QCOMPARE(browser.anchorKey(), QStringLiteral("z"));
}

// Ungrouped u0; group g1 holds b1..b5, g2 holds c1, c2. The target is "tile:<key>" (the left
// part of that tile), "header:<group>", "loose-end" (the free space after u0), "gap" (the
// spacing between the two sections), "below" (under the last section) or "outside".
void TestLibraryGroupBrowser::itemDrops_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("keys"); // empty: nothing emitted
    QTest::addColumn<QString>("group");
    // The key in front of which the items are to be inserted; empty means at the end of the group.
    // An empty group stands for the ungrouped items. In rows without keys both columns are unused.
    QTest::addColumn<QString>("before");
    const QStringList three{"b1", "b2", "b3"};
    // The drop point is in front of b3, but b3 is being moved itself and cannot serve as a
    // reference. The next tile that stays behind is b4.
    QTest::newRow("selection onto its own member") << three << "b2"
                                                   << "tile:b3" << three << "g1"
                                                   << "b4";
    // Here b5 is moved too and no tile follows it, so nothing is left to insert before and the
    // items go to the end.
    QTest::newRow("selection onto its own last member") << QStringList{"b3", "b4", "b5"} << "b3"
                                                        << "tile:b5" << QStringList{"b3", "b4", "b5"} << "g1"
                                                        << "";
    QTest::newRow("selection onto another group's tile") << QStringList{"b1", "b2"} << "b1"
                                                         << "tile:c2" << QStringList{"b1", "b2"} << "g2"
                                                         << "c2";
    // Dragging a tile that is not selected moves that tile only; the selected b1 and b2 stay where
    // they are.
    QTest::newRow("tile outside the selection drags alone") << QStringList{"b1", "b2"} << "b4"
                                                            << "tile:c1" << QStringList{"b4"} << "g2"
                                                            << "c1";
    QTest::newRow("onto a header appends") << QStringList{} << "b1"
                                           << "header:g2" << QStringList{"b1"} << "g2"
                                           << "";
    QTest::newRow("after the last ungrouped tile") << QStringList{} << "c1"
                                                   << "loose-end" << QStringList{"c1"} << ""
                                                   << "";
    // The spacing belongs to neither section, so a release there emits nothing instead of picking
    // the nearer group.
    QTest::newRow("gap between groups") << three << "b2"
                                        << "gap" << QStringList{} << ""
                                        << "";
    QTest::newRow("below the last group") << three << "b2"
                                          << "below" << QStringList{} << ""
                                          << "";
    QTest::newRow("outside the browser") << QStringList{} << "b2"
                                         << "outside" << QStringList{} << ""
                                         << "";
}

void TestLibraryGroupBrowser::itemDrops() {
    QFETCH(QStringList, selection);
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(QStringList, keys);
    QFETCH(QString, group);
    QFETCH(QString, before);

    LibraryGroupBrowser browser;
    browser.rebuild(itemsOf({"u0", "b1", "b2", "b3", "b4", "b5", "c1", "c2"}),
                    groupList({{"g1", "One", false}, {"g2", "Two", false}}, {{"b1", "g1", 0},
                                                                             {"b2", "g1", 1},
                                                                             {"b3", "g1", 2},
                                                                             {"b4", "g1", 3},
                                                                             {"b5", "g1", 4},
                                                                             {"c1", "g2", 0},
                                                                             {"c2", "g2", 1}}));
    browser.resize(320, 600);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    // Tiles and sections have their final positions only once the window is exposed and pending
    // layout events have run. The target points below are computed from those positions.
    settle();
    if (!selection.isEmpty()) {
        // Selects through the browser's own calls: the first key becomes the anchor and the range
        // runs to the last. This works only because the selections in the table are unbroken runs.
        browser.setCurrentKey(selection.first());
        browser.extendSelectionTo(selection.last());
        QCOMPARE(browser.selectedKeys(), selection);
    }

    QWidget* content = browser.content();
    LibraryGroupSection* g1 = sectionOf(browser, "g1");
    LibraryGroupSection* g2 = sectionOf(browser, "g2");
    QPoint at;
    QWidget* marked = nullptr; // the area or section that should show the mark while over it
    if (target.startsWith("tile:")) {
        LibrarySwatchTile* t = tileOf(browser, target.mid(5));
        // x = 5 is well left of the middle of a 52-pixel tile, so the insertion point is in front
        // of this tile and not after it.
        at = t->mapToGlobal(QPoint(5, 20));
        marked = t->parentWidget();
    } else if (target.startsWith("header:")) {
        at = sectionOf(browser, target.mid(7))->mapToGlobal(QPoint(60, 10));
        marked = sectionOf(browser, target.mid(7));
    } else if (target == "loose-end") {
        // The area holds the one tile u0 at its left, so x = 250 is free space to the right of it,
        // within the browser's width of 320.
        at = browser.ungroupedArea()->mapToGlobal(QPoint(250, 20));
        marked = browser.ungroupedArea();
    } else if (target == "gap") {
        // QRect::bottom() is the last row inside the rectangle, so two free rows give a difference
        // of 3: with bottom 99 the rows 100 and 101 are free and the next top is 102. The target,
        // bottom + 1, is the first free row.
        QCOMPARE(g2->geometry().top() - g1->geometry().bottom(), 3); // two pixels of spacing
        at = content->mapToGlobal(QPoint(60, g1->geometry().bottom() + 1));
    } else if (target == "below") {
        at = content->mapToGlobal(QPoint(60, g2->geometry().bottom() + 30));
    } else {
        at = browser.mapToGlobal(QPoint(-200, -200));
    }

    QSignalSpy dropped(&browser, &LibraryGroupBrowser::itemsDropped);
    LibrarySwatchTile* source = tileOf(browser, dragged);
    dragTo(source, QPoint(25, 25), at, [&] {
        // For the gap, below and outside targets marked stays null. qobject_cast then gives null
        // in both branches, and only the timer is checked.
        if (auto* area = qobject_cast<LibraryFlowArea*>(marked)) {
            QVERIFY(area->dropIndicator() && area->dropIndicator()->isVisible());
            QCOMPARE(area->dropIndicator()->geometry(), area->dropIndicatorRect(area->mapFromGlobal(at)));
        } else if (auto* section = qobject_cast<LibraryGroupSection*>(marked)) {
            QVERIFY(section->isHighlighted());
        }
        // The auto-scroll timer runs for the whole drag, even over places that take no drop and
        // outside the browser.
        QVERIFY(browser.autoScrollTimer() && browser.autoScrollTimer()->isActive());
    });
    if (keys.isEmpty()) {
        QCOMPARE(dropped.count(), 0);
    } else {
        // One signal carries all dragged keys, so the receiver can move them in a single step.
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.at(0).at(0).toStringList(), keys);
        QCOMPARE(dropped.at(0).at(1).toString(), group);
        QCOMPARE(dropped.at(0).at(2).toString(), before);
    }
    // The marks and the timer are gone once the drag has ended.
    if (auto* area = qobject_cast<LibraryFlowArea*>(marked))
        QVERIFY(!area->dropIndicator()->isVisible());
    if (auto* section = qobject_cast<LibraryGroupSection*>(marked))
        QVERIFY(!section->isHighlighted());
    // The timer must stop after a refused drop as well; otherwise the grid would go on scrolling
    // with no button held.
    QVERIFY(!browser.autoScrollTimer()->isActive());
}

// Two libraries side by side (tip shapes and textures): a tile of one dropped on the other's
// grid would hand its owner a group of the wrong library.
void TestLibraryGroupBrowser::dropOntoAnotherBrowserIsIgnored() {
    QWidget window;
    auto* left = new LibraryGroupBrowser(&window);
    auto* right = new LibraryGroupBrowser(&window);
    // Both browsers get the same keys and the same group id. A browser that looked up its target
    // by key or id alone would take the other's tile for its own; only the widget itself tells
    // them apart.
    const auto groups = groupList({{"g", "G", false}}, {{"a", "g", 0}, {"b", "g", 1}});
    left->rebuild(itemsOf({"a", "b"}), groups);
    right->rebuild(itemsOf({"a", "b"}), groups);
    left->setGeometry(0, 0, 200, 300);
    right->setGeometry(210, 0, 200, 300);
    window.resize(420, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    settle();
    QSignalSpy dropped(left, &LibraryGroupBrowser::itemsDropped);
    LibrarySwatchTile* target = tileOf(*right, "b");
    // The drag starts in the left browser and ends on a tile of the right one. The point (5, 20)
    // would be a valid drop in front of b if the tile were its own.
    dragTo(tileOf(*left, "a"), QPoint(20, 20), target->mapToGlobal(QPoint(5, 20)), [&] {
        auto* area = qobject_cast<LibraryFlowArea*>(target->parentWidget());
        // Not hidden but null: an area creates its indicator when it first has to show one, so
        // this area was never asked to.
        QVERIFY(!area->dropIndicator());
    });
    QCOMPARE(dropped.count(), 0);
    // The same kind of drag within the left browser does emit. This proves that the count of 0
    // above comes from the foreign target and not from a drag that never started.
    dragTo(tileOf(*left, "a"), QPoint(20, 20), tileOf(*left, "b")->mapToGlobal(QPoint(5, 20)));
    QCOMPARE(dropped.count(), 1);
}

void TestLibraryGroupBrowser::headerClicks() {
    LibraryGroupBrowser browser;
    browser.rebuild(itemsOf({"a", "b"}), groupList({{"g1", "One", false}}, {{"a", "g1", 0}}));
    // The browser is not shown here: the mouse events go straight to the section, which needs no
    // exposed window for them.
    browser.resize(300, 300);
    LibraryGroupSection* g1 = browser.sections().front();
    QSignalSpy toggled(&browser, &LibraryGroupBrowser::groupToggled);
    QSignalSpy menu(&browser, &LibraryGroupBrowser::groupContextMenu);
    QSignalSpy empty(&browser, &LibraryGroupBrowser::emptyContextMenu);
    sendMouse(g1, QEvent::MouseButtonPress, QPointF(40, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(g1, QEvent::MouseButtonRelease, QPointF(40, 10), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.at(0).at(0).toString(), QStringLiteral("g1"));
    // A press in the header released below it toggles nothing.
    sendMouse(g1, QEvent::MouseButtonPress, QPointF(40, 10), Qt::LeftButton, Qt::LeftButton);
    // y = 30 is below the header but still over the section. A toggle needs both press and release
    // in the header, so the count stays at 1.
    sendMouse(g1, QEvent::MouseButtonRelease, QPointF(40, 30), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(toggled.count(), 1);

    sendMouse(g1, QEvent::MouseButtonPress, QPointF(40, 10), Qt::RightButton, Qt::RightButton);
    // The menu signal comes with the right press, before any release. Its second argument is a
    // global position, ready for placing a menu.
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.at(0).at(1).toPoint(), g1->mapToGlobal(QPoint(40, 10)));
    sendMouse(g1, QEvent::MouseButtonRelease, QPointF(40, 10), Qt::RightButton, Qt::NoButton);
    // A keyboard menu request below the header is swallowed, not the grid's empty space.
    QContextMenuEvent below(QContextMenuEvent::Keyboard, QPoint(40, 30), g1->mapToGlobal(QPoint(40, 30)));
    // QApplication passes a context menu event that a widget ignores on to its parent, so the
    // section has to accept this one. Otherwise the parent could take it for a click on empty
    // space and emit emptyContextMenu.
    QApplication::sendEvent(g1, &below);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(empty.count(), 0);
    // Still 1 after the right click too: only the left button toggles.
    QCOMPARE(toggled.count(), 1);
}

void TestLibraryGroupBrowser::headerPaint() {
    // Allows 8 steps per channel, so a triangle channel may be anything from 192 to 208.
    // Background pixels are compared exactly instead.
    auto near = [](const QColor& c, const QColor& want) {
        return std::abs(c.red() - want.red()) <= 8 && std::abs(c.green() - want.green()) <= 8 &&
               std::abs(c.blue() - want.blue()) <= 8;
    };
    const QColor triangle(200, 200, 200);
    LibraryGroupSection open("g", "Open", false, nullptr);
    open.resize(200, 60);
    QImage image = test::renderOf(open);
    // The point (150, 3) lies near the top of the header, far right of the triangle, and shows the
    // plain header colour.
    QCOMPARE(image.pixelColor(150, 3), QColor(44, 44, 48));
    QVERIFY(near(image.pixelColor(8, 7), triangle)); // pointing down
    // The two points form a pair: (8, 7) is covered only when the triangle points down, (6, 12)
    // only when it points right. Each state checks one as filled and the other as empty, so a
    // triangle drawn the wrong way fails.
    QVERIFY(!near(image.pixelColor(6, 12), triangle));
    open.setHighlighted(true);
    QCOMPARE(test::renderOf(open).pixelColor(150, 3), QColor(58, 58, 64));

    LibraryGroupSection shut("g", "Shut", true, nullptr);
    shut.resize(200, 60);
    image = test::renderOf(shut);
    QVERIFY(near(image.pixelColor(6, 12), triangle)); // pointing right
    QVERIFY(!near(image.pixelColor(8, 7), triangle));
    QVERIFY(shut.flowArea()->isHidden());
}

void TestLibraryGroupBrowser::sectionDeletedMidDragGivesTheCursorBack() {
    // Has no parent and is owned by the pointer alone, so reset() below destroys it at once, in
    // the middle of the drag.
    auto section = std::make_unique<LibraryGroupSection>("g", "G", false, nullptr);
    section->resize(200, 60);
    QSignalSpy started(section.get(), &LibraryGroupSection::headerDragStarted);
    // Press and move without a release: the drag is left open on purpose, with the closed hand set
    // as override cursor.
    sendMouse(section.get(), QEvent::MouseButtonPress, QPointF(40, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(section.get(), QEvent::MouseMove, QPointF(40 + QApplication::startDragDistance(), 10),
              Qt::NoButton, Qt::LeftButton);
    QCOMPARE(started.count(), 1);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    section.reset();
    // Override cursors belong to the application, not to a widget. With the section gone no
    // release can reach it, so its destruction has to restore the cursor, or the closed hand would
    // stay over every window.
    QVERIFY(!QApplication::overrideCursor());
}

// The grid's own menu belongs to the free space of the ungrouped area and the space below the
// last section; a section's area swallows the request.
void TestLibraryGroupBrowser::emptySpaceMenu() {
    LibraryGroupBrowser browser;
    browser.rebuild(itemsOf({"a", "b"}), groupList({{"g1", "One", false}}, {{"b", "g1", 0}}));
    browser.resize(300, 400);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    settle();
    QSignalSpy empty(&browser, &LibraryGroupBrowser::emptyContextMenu);
    auto request = [](QWidget* w, QPoint p) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, w->mapToGlobal(p));
        // Sent through QApplication so that an event the widget ignores travels up to its parents,
        // as it would for a real click. The counts below depend on where it stops.
        QApplication::sendEvent(w, &e);
    };
    // The ungrouped area holds only the tile a at its left; x = 200 is free space beside it.
    request(browser.ungroupedArea(), QPoint(200, 20));
    QCOMPARE(empty.count(), 1);
    QCOMPARE(empty.at(0).at(0).toPoint(), browser.ungroupedArea()->mapToGlobal(QPoint(200, 20)));
    const QRect g1 = browser.sections().front()->geometry();
    request(browser.content(), QPoint(30, g1.bottom() + 40));
    QCOMPARE(empty.count(), 2);
    QCOMPARE(empty.at(1).at(0).toPoint(), browser.content()->mapToGlobal(QPoint(30, g1.bottom() + 40)));
    // The point is free space here as well, but inside a section. Its area must stop the request,
    // or it would climb to the content widget and count as empty space.
    request(browser.sections().front()->flowArea(), QPoint(200, 20));
    QCOMPARE(empty.count(), 2);
}

// Groups g1, g2, g3 of two items each; the header of g2 is dragged. The target is a section and
// a row in it: "top" two pixels below its top, "mid+" two pixels below its vertical middle.
void TestLibraryGroupBrowser::headerDrops_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("row");
    // A position among the sections counted with the dragged one still in place: 0 is before g1, 3
    // is after g3.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("emits");
    QTest::addColumn<QString>("before");
    // Index 1 is the place in front of g2 itself, the dragged group, so nothing is emitted.
    QTest::newRow("just above itself") << "g2"
                                       << "top" << 1 << false << "";
    // Index 2 is in front of g3. It is reported with g3 as the reference even though g2 already
    // stands there; only the dragged group's own index stays silent.
    QTest::newRow("just below itself") << "g2"
                                       << "mid+" << 2 << true << "g3";
    QTest::newRow("onto the first") << "g1"
                                    << "top" << 0 << true << "g1";
    // Index 3 has no section after it, so the reference is empty, meaning the end of the list.
    QTest::newRow("past the end") << "g3"
                                  << "mid+" << 3 << true << "";
}

void TestLibraryGroupBrowser::headerDrops() {
    QFETCH(QString, section);
    QFETCH(QString, row);
    QFETCH(int, index);
    QFETCH(bool, emits);
    QFETCH(QString, before);

    LibraryGroupBrowser browser;
    browser.rebuild(
        itemsOf({"a1", "a2", "b1", "b2", "c1", "c2"}),
        groupList({{"g1", "One", false}, {"g2", "Two", false}, {"g3", "Three", false}}, {{"a1", "g1", 0},
                                                                                         {"a2", "g1", 1},
                                                                                         {"b1", "g2", 0},
                                                                                         {"b2", "g2", 1},
                                                                                         {"c1", "g3", 0},
                                                                                         {"c2", "g3", 1}}));
    browser.resize(300, 700);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    settle();

    const QRect g = sectionOf(browser, section)->geometry();
    // The middle of a section, header and tiles together, decides: above it the group goes in
    // front of that section, below it behind. The two pixels keep the point clear of the exact
    // border.
    const int y = row == "top" ? g.top() + 2 : (g.top() + g.bottom()) / 2 + 2;
    const QPoint at = browser.content()->mapToGlobal(QPoint(40, y));
    // Asked before any drag starts, so the index depends on the position alone and not on drag
    // state.
    QCOMPARE(browser.groupDropIndex(at), index);

    QSignalSpy moved(&browser, &LibraryGroupBrowser::groupMoved);
    LibraryGroupSection* dragged = sectionOf(browser, "g2");
    dragTo(dragged, QPoint(40, 10), at, [&] {
        QWidget* line = browser.groupDropIndicator();
        QVERIFY(line && line->isVisible());
        // The line lies under the cursor during the drag; if it took mouse events it would hide
        // the sections beneath it from them.
        QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));
        const auto& sections = browser.sections();
        // The line sits one row above the section it would insert before. At index 3 there is no
        // such section, so it goes right below the last one.
        const int lineY = index < int(sections.size()) ? sections[size_t(index)]->geometry().top() - 1
                                                       : sections.back()->geometry().bottom() + 1;
        QCOMPARE(line->geometry(), QRect(0, lineY, browser.content()->width(), 2));
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    });
    QCOMPARE(moved.count(), emits ? 1 : 0);
    if (emits) {
        QCOMPARE(moved.at(0).at(0).toString(), QStringLiteral("g2"));
        QCOMPARE(moved.at(0).at(1).toString(), before);
    }
    // The line still exists after the drag and is merely hidden, so it can be used again. Cursor
    // and timer must be reset even when no move was emitted.
    QVERIFY(!browser.groupDropIndicator()->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!browser.autoScrollTimer()->isActive());
}

void TestLibraryGroupBrowser::scrollValueSurvivesRebuild() {
    LibraryGroupBrowser browser;
    QStringList keys;
    for (int i = 0; i < 60; ++i)
        keys << QStringLiteral("k%1").arg(i);
    // The group has no members, so all 60 items stay ungrouped and the section below them is
    // empty.
    const auto groups = groupList({{"g", "G", false}}, {});
    browser.rebuild(itemsOf(keys), groups);
    browser.resize(200, 160);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    settle();
    QScrollBar* bar = browser.scrollArea()->verticalScrollBar();
    // Makes sure 250 can be reached at all. At most three 52-pixel tiles fit in a width of 200, so
    // there are at least 20 rows of 64, 1280 pixels against a height of 160.
    QVERIFY(bar->maximum() > 300);
    bar->setValue(250);
    browser.rebuild(itemsOf(keys), groups);
    // Replacing the content can shorten the scroll range for a moment and clamp the bar. The value
    // counts once the layout has settled and the range is back.
    settle();
    QCOMPARE(bar->value(), 250);
}

// Five tiles in a 156-pixel area: three 52 x 64 cells in the first row, two in the second.
void TestLibraryGroupBrowser::insertIndexAndIndicator_data() {
    QTest::addColumn<int>("tiles");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("bar");
    // Built from two corner points, both inside the rectangle: columns -1 and 0, rows 0 to 63, so
    // 2 wide and 64 high. The bar straddles the tile's left edge; in the first column one half
    // falls outside the area.
    const QRect before0(QPoint(-1, 0), QPoint(0, 63));
    const QRect before1(QPoint(51, 0), QPoint(52, 63));
    const QRect before3(QPoint(-1, 64), QPoint(0, 127));
    const QRect before4(QPoint(51, 64), QPoint(52, 127));
    // The last tile covers columns 52 to 103, so this bar starts in the first column after it,
    // instead of straddling an edge.
    const QRect afterLast(QPoint(104, 64), QPoint(105, 127));
    QTest::newRow("top left") << 5 << QPoint(0, 0) << 0 << before0;
    QTest::newRow("left of the middle") << 5 << QPoint(24, 10) << 0 << before0;
    // A 52-pixel tile from column 0 has its middle at (0 + 51) / 2 = 25, rounded down. x = 24
    // still means in front of it, x = 25 already after it.
    QTest::newRow("on the middle") << 5 << QPoint(25, 10) << 1 << before1;
    QTest::newRow("last row of the first line") << 5 << QPoint(10, 63) << 0 << before0;
    // Past the middle of the third tile the index is 3, the first tile of the next row. The bar is
    // drawn there, not at the end of the row under the cursor.
    QTest::newRow("right half of a line's end") << 5 << QPoint(150, 10) << 3 << before3;
    QTest::newRow("second line") << 5 << QPoint(10, 70) << 3 << before3;
    QTest::newRow("left half of the last") << 5 << QPoint(76, 100) << 4 << before4;
    // The last tile's middle is (52 + 103) / 2 = 77, so 76 in the row above gives index 4 and 77
    // gives 5.
    QTest::newRow("right half of the last") << 5 << QPoint(77, 100) << 5 << afterLast;
    QTest::newRow("empty cell after the last") << 5 << QPoint(130, 100) << 5 << afterLast;
    QTest::newRow("below everything") << 5 << QPoint(10, 300) << 5 << afterLast;
    // With no tile to take a position from, the bar has a fixed place: 2 wide and 40 high, at (2,
    // 2).
    QTest::newRow("empty area") << 0 << QPoint(30, 30) << 0 << QRect(QPoint(2, 2), QPoint(3, 41));
}

void TestLibraryGroupBrowser::insertIndexAndIndicator() {
    QFETCH(int, tiles);
    QFETCH(QPoint, point);
    QFETCH(int, index);
    QFETCH(QRect, bar);
    LibraryFlowArea area(QStringLiteral("g"), nullptr);
    area.useLibraryGrid();
    for (int i = 0; i < tiles; ++i) {
        auto* tile = new LibrarySwatchTile(QStringLiteral("t%1").arg(i), QString(), QImage());
        tile->setMinimumSize(52, 64);
        // Adding the tile to the layout hands it to the area, which deletes it together with its
        // other children.
        area.flowLayout()->addWidget(tile);
    }
    // 156 is exactly three times 52, so the third tile just fits and the fourth starts the second
    // row.
    area.resize(156, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Runs the layout now, so the geometry read below does not depend on a pending event.
    area.flowLayout()->activate();
    if (tiles)
        QCOMPARE(area.flowLayout()->itemAt(4)->widget()->geometry(), QRect(52, 64, 52, 64));

    QCOMPARE(area.insertIndexAt(point), index);
    // keyAt gives the key of the tile that would follow the insertion point, and an empty string
    // when the index is past the last tile.
    QCOMPARE(area.keyAt(point), index < tiles ? QStringLiteral("t%1").arg(index) : QString());
    QVERIFY(!area.dropIndicator());
    area.showDropIndicator(point);
    QWidget* indicator = area.dropIndicator();
    // The same pointer is checked again after hiding, so hideDropIndicator must keep the widget
    // alive.
    QVERIFY(indicator && indicator->isVisible());
    QCOMPARE(indicator->geometry(), bar);
    QVERIFY(indicator->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(indicator->styleSheet(), QStringLiteral("background-color: #78aaff;"));
    area.hideDropIndicator();
    QVERIFY(!indicator->isVisible());
}

// The cursor at (x, y) of the viewport, each given from the near edge ("top"/"left") or the
// far one ("bottom"/"right"); the change of the scroll value after one step.
void TestLibraryGroupBrowser::autoScroll_data() {
    QTest::addColumn<bool>("fromRight");
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("fromBottom");
    QTest::addColumn<int>("y");
    // Scrolling speeds up towards the edge: 1 + (28 - d) / 6 in whole numbers, where d is the
    // distance from the edge into the viewport, and never more than 5. d = 27 gives 1, d = 22
    // gives 2, d = 0 gives 5.
    QTest::addColumn<int>("delta");
    QTest::newRow("top edge") << false << 50 << false << 0 << -5;
    QTest::newRow("band's inner row") << false << 50 << false << 27 << -1;
    QTest::newRow("two a step") << false << 50 << false << 22 << -2;
    QTest::newRow("just inside the top band") << false << 50 << false << 28 << 0;
    // Outside the viewport the band goes on for another 39 pixels. The formula would give 1 + 67 /
    // 6 = 12 here, so this row checks the limit of 5.
    QTest::newRow("far above") << false << 50 << false << -39 << -5;
    QTest::newRow("too far above") << false << 50 << false << -40 << 0;
    QTest::newRow("left of the band") << false << -21 << false << 0 << 0;
    // Sideways the band reaches 20 pixels beyond either edge, the limit included; at 21 there is
    // no scrolling.
    QTest::newRow("left limit") << false << -20 << false << 0 << -5;
    QTest::newRow("right limit") << true << 20 << false << 0 << -5;
    QTest::newRow("right of the band") << true << 21 << false << 0 << 0;
    QTest::newRow("bottom edge") << false << 50 << true << 0 << 5;
    QTest::newRow("bottom band's inner row") << false << 50 << true << -27 << 1;
    QTest::newRow("bottom two a step") << false << 50 << true << -22 << 2;
    QTest::newRow("above the bottom band") << false << 50 << true << -28 << 0;
    // Mirrors the upper side: 39 pixels past the bottom still scrolls, 40 no longer does.
    QTest::newRow("far below") << false << 50 << true << 39 << 5;
    QTest::newRow("too far below") << false << 50 << true << 40 << 0;
}

void TestLibraryGroupBrowser::autoScroll() {
    QFETCH(bool, fromRight);
    QFETCH(int, x);
    QFETCH(bool, fromBottom);
    QFETCH(int, y);
    QFETCH(int, delta);
    LibraryGroupBrowser browser;
    QStringList keys;
    for (int i = 0; i < 80; ++i)
        keys << QStringLiteral("k%1").arg(i);
    browser.rebuild(itemsOf(keys), AssetGroupList());
    browser.resize(220, 300);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    settle();
    QWidget* viewport = browser.scrollArea()->viewport();
    QScrollBar* bar = browser.scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 400);
    // Far enough from both ends of the range that a step of 5 either way is not cut off.
    bar->setValue(200);
    const QPoint p(fromRight ? viewport->width() + x : x, fromBottom ? viewport->height() + y : y);
    QCursor::setPos(viewport->mapToGlobal(p));
    // Some platforms do not let a program move the mouse pointer. Checking the position first
    // makes such a run fail here and not as a wrong scroll step.
    QCOMPARE(viewport->mapFromGlobal(QCursor::pos()), p);
    // Calls a single step directly instead of waiting for the timer, so the change is exactly one
    // step.
    browser.autoScrollStep();
    QCOMPARE(bar->value() - 200, delta);
}

void TestLibraryGroupBrowser::autoScrollTestsTheTopBandFirst() {
    LibraryGroupBrowser browser;
    QStringList keys;
    for (int i = 0; i < 40; ++i)
        keys << QStringLiteral("k%1").arg(i);
    browser.rebuild(itemsOf(keys), AssetGroupList());
    // Without this the scroll area's own minimum size could keep the window from shrinking to 40
    // pixels.
    browser.scrollArea()->setMinimumSize(1, 1);
    browser.resize(220, 40); // both bands cover every row of a 40-pixel viewport
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    settle();
    QWidget* viewport = browser.scrollArea()->viewport();
    // The test means something only if the two 28-pixel bands overlap, which needs this small
    // height.
    QCOMPARE(viewport->height(), 40);
    QScrollBar* bar = browser.scrollArea()->verticalScrollBar();
    bar->setValue(100);
    // Row 20 is 20 pixels from the top and 20 from the bottom, so both bands would give the same
    // speed and only the direction shows which one won.
    QCursor::setPos(viewport->mapToGlobal(QPoint(50, 20)));
    browser.autoScrollStep();
    // 1 + 8 / 6 = 2 in whole numbers, so the value becomes 98. With the bottom band first it would
    // be 102.
    QCOMPARE(bar->value(), 100 - (1 + (28 - 20) / 6));
}

// Creates a full QApplication, which widgets, cursors and windows need.
QTEST_MAIN(TestLibraryGroupBrowser)
#include "test_library_group_browser.moc"
