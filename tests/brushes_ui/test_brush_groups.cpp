// Brush groups on the offscreen platform, over a library folder of the test's own and a shown
// preset browser: tile drops between and within groups, the drag feedback and auto-scroll, the
// group header menu and its actions, new groups and collapsing. What each step leaves is read
// back through a fresh library.
#include "settings/app_settings.h"
#include "brushes_ui/brush_library_fixture.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace vesk;

namespace {

// The id doubles as the name, so expected strings can quote ids directly. Fields not set here keep
// their defaults; a test that needs a highlight or a preview fills it in afterwards.
BrushPreset makePreset(const std::string& id, const std::string& group, int order) {
    BrushPreset preset;
    preset.id = id;
    preset.name = id;
    preset.groupId = group;
    preset.order = order;
    return preset;
}

// One line per place, "group: ids in order", the ungrouped user presets first.
QStringList placement(const BrushPresetLibrary& lib) {
    // For the standard library this gives ":", "grp-a: a1 a2 a3 a4 a5", "grp-b: b1". A space goes
    // before each id, so an empty place is just its name and a colon, with nothing trailing.
    QStringList lines;
    // The empty string stands for the ungrouped place and comes first; the groups follow in
    // library order, so a comparison also checks the order of the groups.
    std::vector<std::string> places{std::string()};
    for (const LibraryGroup& group : lib.groups)
        places.push_back(group.id);
    for (const std::string& place : places) {
        // Built-in presets are left out, so expectations name only the presets a test made. A
        // preset whose group id matches no listed group lands on no line at all, which makes a
        // comparison fail instead of hiding the stray.
        std::vector<const BrushPreset*> members;
        for (const BrushPreset& preset : lib.presets)
            if (preset.groupId == place && !isBuiltInPresetId(preset.id))
                members.push_back(&preset);
        // Presets are ordered by their order field, not by their position in the library. The
        // stable sort leaves presets with equal order in library order, so the text is the same on
        // each run.
        std::stable_sort(members.begin(), members.end(),
                         [](const BrushPreset* a, const BrushPreset* b) { return a->order < b->order; });
        QString line = QString::fromStdString(place) + QLatin1Char(':');
        for (const BrushPreset* preset : members)
            line += QLatin1Char(' ') + QString::fromStdString(preset->id);
        lines << line;
    }
    return lines;
}

// Loads a second library from the same folder, so it sees only what has reached the disk. A change
// made in memory but not saved shows up as a difference between this and the panel's own library.
BrushPresetLibrary reread(const BrushPanel& panel) {
    BrushPresetLibrary fresh(panel.library().folder);
    fresh.load();
    return fresh;
}

// Null when no tile has that id. The widget belongs to the panel, so look it up again after
// anything that can rebuild the grid instead of keeping the pointer.
BrushPresetWidget* tile(const BrushPanel& panel, const QString& id) {
    for (BrushPresetWidget* t : panel.tiles())
        if (QString::fromStdString(t->uuid) == id)
            return t;
    return nullptr;
}

// Null when the group has no section, which the delete test relies on. As with tiles, a rebuild
// can replace the section, so callers ask again after a change.
LibraryGroupSection* section(const BrushPanel& panel, const QString& id) {
    for (LibraryGroupSection* s : panel.groupSections())
        if (s->groupId() == id)
            return s;
    return nullptr;
}

// Compares without the mnemonic marker, so a button labelled "&Yes" is found as "Yes". The text is
// a copy, so removing the ampersand does not alter the button.
QAbstractButton* buttonWithText(QWidget* dialog, const QString& text) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

// Needs the exact text, dots and counters included: "Rename Group..." matches, "Rename Group" does
// not. Mnemonic markers are not removed here.
QAction* actionWithText(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

using test::withPopupMenu;

// Chooses the entry of that text: the menu closes first, as a click closes it.
void choose(QMenu* menu, const QString& text) {
    // A missing entry fails the test, but the check returns only from this helper; the calling
    // lambda and the test function carry on after it.
    QAction* action = actionWithText(menu, text);
    QVERIFY2(action, qPrintable(text));
    menu->hide();
    // Runs the entry's handler synchronously. When that handler opens a modal dialog, this call
    // does not return until the dialog closes, so such entries are chosen inside whileModalOpen.
    action->trigger();
}

} // namespace

// Qt Test runs the private slots in order of declaration and feeds each test from the slot of the
// same name ending in _data. init and cleanup run around each data row, so every row starts with
// its own home and a new panel.
class TestBrushGroups : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void drops_data();
    void drops();
    void dragFeedbackFollowsTheCursor();
    void autoScroll_data();
    void autoScroll();
    void headerMenuEntries_data();
    void headerMenuEntries();
    void deleteAllBrushesKeepsBuiltInsAndTheGroup();
    void deleteGroupUngroups();
    void renameGroup_data();
    void renameGroup();
    void moveGroupUpAndDown();
    void exportEntryOpensThePackForm();
    void groupHighlights_data();
    void groupHighlights();
    void randomHighlightStaysInItsRanges();
    void newGroupFromTheButton_data();
    void newGroupFromTheButton();
    void toggleGroupFlipsAndSaves();
    void moveSelectedToGroupKeepsDisplayOrder();

private:
    // Builds the panel on first use, so a test that needs no widget never creates one. It must not
    // be called before init has set up the home folder.
    BrushPanel& panel();
    // Groups "grp-a" (a1..a5) and "grp-b" (b1), shown at a known size.
    void standardLibrary();
    // The settings store lasts for the whole run, while the home and the panel are replaced for
    // each row. Members are destroyed in reverse order, so the panel goes first and the store
    // last.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<BrushPanel> panel_;
};

void TestBrushGroups::initTestCase() {
    // Put in place once before any init call, because init already touches the settings singleton.
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushGroups::init() {
    // The settings object outlives a single test, so it is emptied here; otherwise a view mode or
    // similar choice from one row could leak into the next.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushGroups::cleanup() {
    // The panel is destroyed before the home it was created under, so whatever it still does while
    // closing happens with that folder in place.
    panel_.reset();
    home_.reset();
}

BrushPanel& TestBrushGroups::panel() {
    if (!panel_) {
        panel_ = std::make_unique<BrushPanel>();
        // With the editor hidden and the browser given a fixed geometry, tiles and headers are
        // laid out in a known space, which the drop points and the scroll range depend on.
        panel_->settingsEditor()->hide();
        panel_->presetBrowser()->setGeometry(0, 0, 360, 640);
        panel_->resize(360, 640);
        panel_->show();
        // Only a warning, because QVERIFY returns without a value and so cannot be used in a
        // function that returns a reference.
        if (!QTest::qWaitForWindowExposed(panel_.get()))
            qWarning("the panel was not exposed");
    }
    return *panel_;
}

void TestBrushGroups::standardLibrary() {
    BrushPanel& p = panel();
    // Order values start at 0 within each group, so b1 has the same order as a1 without clashing.
    // The groups are listed as grp-a then grp-b, which makes groups[0] grp-a in the tests that
    // index it.
    test::fillBrushLibrary(p,
                           {makePreset("a1", "grp-a", 0), makePreset("a2", "grp-a", 1),
                            makePreset("a3", "grp-a", 2), makePreset("a4", "grp-a", 3),
                            makePreset("a5", "grp-a", 4), makePreset("b1", "grp-b", 0)},
                           {{"grp-a", "Inks", false}, {"grp-b", "Paints", false}});
    // Lets pending layout work finish; without it, positions mapped from tiles and headers could
    // still be those from before the fill.
    QApplication::processEvents();
}

void TestBrushGroups::drops_data() {
    // An empty selection means the dragged tile is not part of a multiple selection. The target is
    // a small text form, "header <group>", "before <tile>", "ungrouped" or "outside", which the
    // test turns into a screen point.
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("expected");
    const QStringList unchanged{":", "grp-a: a1 a2 a3 a4 a5", "grp-b: b1"};
    // A header drop appends, even in the tile's own group: a1 leaves the front and comes back
    // after a5.
    QTest::newRow("own group's header")
        << QStringList{} << "a1"
        << "header grp-a" << QStringList{":", "grp-a: a2 a3 a4 a5 a1", "grp-b: b1"};
    QTest::newRow("other group's header")
        << QStringList{} << "a2"
        << "header grp-b" << QStringList{":", "grp-a: a1 a3 a4 a5", "grp-b: b1 a2"};
    QTest::newRow("ungrouped area") << QStringList{} << "a3"
                                    << "ungrouped" << QStringList{": a3", "grp-a: a1 a2 a4 a5", "grp-b: b1"};
    // Taking the only tile out of grp-b leaves the group in place but empty, hence the bare
    // "grp-b:".
    QTest::newRow("before a tile of another group")
        << QStringList{} << "b1"
        << "before a2" << QStringList{":", "grp-a: a1 b1 a2 a3 a4 a5", "grp-b:"};
    // The tile under the cursor, a3, is itself being moved, so it cannot mark the place. The next
    // tile that stays is a5, and the three go before it in display order: a2, then a1 a3 a4, then
    // a5.
    QTest::newRow("three selected, before the second of them")
        << QStringList{"a1", "a3", "a4"} << "a1"
        << "before a3" << QStringList{":", "grp-a: a2 a1 a3 a4 a5", "grp-b: b1"};
    // Here no tile after a4 stays behind, so the selection goes to the end: a2 a3 remain and a1 a4
    // a5 follow. Dragging by a5 does not change their order.
    QTest::newRow("three selected, nothing after them")
        << QStringList{"a1", "a4", "a5"} << "a5"
        << "before a4" << QStringList{":", "grp-a: a2 a3 a1 a4 a5", "grp-b: b1"};
    // Dragging a tile outside the selection leaves the selected a1 and a2 where they are.
    QTest::newRow("unselected tile moves alone")
        << QStringList{"a1", "a2"} << "a4"
        << "header grp-b" << QStringList{":", "grp-a: a1 a2 a3 a5", "grp-b: b1 a4"};
    QTest::newRow("outside the grid") << QStringList{} << "a1"
                                      << "outside" << unchanged;
}

void TestBrushGroups::drops() {
    QFETCH(QStringList, selection);
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);

    standardLibrary();
    BrushPanel& p = panel();
    if (!selection.isEmpty()) {
        // A plain click starts a new selection and Control adds to it. Clicks take library
        // indexes, so ids are translated each time.
        p.onPresetClicked(p.library().indexOfUuid(selection.first().toStdString()));
        for (qsizetype i = 1; i < selection.size(); ++i)
            p.onPresetClicked(p.library().indexOfUuid(selection[i].toStdString()), Qt::ControlModifier);
    } else {
        // Makes b1 current, so in most rows the later check that the dragged tile became current
        // sees a real change.
        p.onPresetClicked(p.library().indexOfUuid("b1"));
    }
    const QString currentBefore = p.currentUuid();

    // Far beyond the 360 by 640 panel. The "outside" row matches no branch below and keeps this
    // point.
    QPoint at(5000, 5000);
    if (target.startsWith("header ")) {
        // "header " and "before " are both seven characters long, so mid(7) leaves just the id.
        // Half the header height keeps the point on the header and off the tiles under it.
        at = section(p, target.mid(7))->mapToGlobal(QPoint(40, LibraryGroupSection::kHeaderHeight / 2));
    } else if (target.startsWith("before ")) {
        BrushPresetWidget* t = tile(p, target.mid(7));
        // Three pixels from the left edge is well within the left half of the tile, so the drop
        // counts as before it and not after it.
        at = t->mapToGlobal(QPoint(3, t->height() / 2));
    } else if (target == "ungrouped") {
        // The bottom right corner lies past the tiles of the ungrouped area, so the drop has no
        // tile to go before.
        at = p.flowArea()->mapToGlobal(QPoint(p.flowArea()->width() - 3, p.flowArea()->height() - 3));
    }
    // The calls follow a real drag: start, move, drop, finish. The finish comes after the drop
    // too, and the checks at the end expect no drag state to be left over.
    p.onPresetDragStarted();
    p.onPresetDragMovedTo(at);
    p.onPresetDragDroppedAt(dragged, at);
    p.onPresetDragFinished();

    // Checked in memory and then from disk, so a drop that moves tiles but does not save is caught
    // by the second comparison.
    QCOMPARE(placement(p.library()), expected);
    QCOMPARE(placement(reread(p)), expected);
    // A drop that lands makes the dragged tile current; one outside must leave the current preset
    // as it was.
    QCOMPARE(p.currentUuid(), target == "outside" ? currentBefore : dragged);
    QVERIFY(!p.dragScrollTimer()->isActive());
    QVERIFY(!p.dropArea() && !p.dropSection());
}

void TestBrushGroups::dragFeedbackFollowsTheCursor() {
    // Follows one drag through a tile area, a group header, empty space and back, checking that
    // each move clears the feedback of the place before it.
    standardLibrary();
    BrushPanel& p = panel();
    LibraryGroupSection* paints = section(p, "grp-b");
    LibraryFlowArea* inks = section(p, "grp-a")->flowArea();
    p.onPresetDragStarted();
    // The timer starts with the drag itself, before any move, and keeps running while the cursor
    // rests so that scrolling can go on near an edge.
    QVERIFY(p.dragScrollTimer()->isActive());
    QCOMPARE(p.dragScrollTimer()->interval(), 30);

    p.onPresetDragMovedTo(inks->mapToGlobal(QPoint(3, 10)));
    QCOMPARE(p.dropArea(), inks);
    // The indicator can be null, so the pointer is tested before its visibility.
    QVERIFY(inks->dropIndicator() && inks->dropIndicator()->isVisible());

    // A header shows a highlight on its section instead of an insertion mark, so the mark in the
    // other group's area must go at the same moment.
    p.onPresetDragMovedTo(paints->mapToGlobal(QPoint(40, 10)));
    QVERIFY(!inks->dropIndicator()->isVisible());
    QCOMPARE(p.dropSection(), paints);
    QVERIFY(paints->isHighlighted());

    p.onPresetDragMovedTo(QPoint(5000, 5000));
    QVERIFY(!paints->isHighlighted());
    QVERIFY(!p.dropArea() && !p.dropSection());

    // Returns to the header to have a highlight showing, then finishes without a drop, as a
    // cancelled drag does. Finishing alone has to clear the highlight and stop the timer.
    p.onPresetDragMovedTo(paints->mapToGlobal(QPoint(40, 10)));
    p.onPresetDragFinished();
    QVERIFY(!paints->isHighlighted());
    QVERIFY(!p.dragScrollTimer()->isActive());
}

void TestBrushGroups::autoScroll_data() {
    // Rows come in pairs around each limit: y 27 still scrolls by -1 and 28 does not, -39 scrolls
    // and -40 does not, x -20 counts and -21 does not. Negative steps scroll up.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("step");
    // The viewport of the browser is measured in the test; y here counts from its edges as
    // marked: "bottom-27" means 27 pixels inside the bottom edge.
    QTest::newRow("10 above the top") << 50 << -10 << -5;
    QTest::newRow("at the top") << 50 << 0 << -5;
    QTest::newRow("27 inside the top") << 50 << 27 << -1;
    QTest::newRow("28 inside the top") << 50 << 28 << 0;
    QTest::newRow("40 above the top") << 50 << -40 << 0;
    QTest::newRow("39 above the top") << 50 << -39 << -5;
    QTest::newRow("middle") << 50 << 150 << 0;
    QTest::newRow("left of the band") << -21 << -10 << 0;
    QTest::newRow("left edge of the band") << -20 << -10 << -5;
}

void TestBrushGroups::autoScroll() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, step);

    const QSize viewport(200, 300);
    // The step depends only on the point and the viewport size, so the limits can be checked
    // without a widget. Mirrored in a height of 300, y 27 becomes 273 and must give +1, and -39
    // becomes 339 and must give +5.
    QCOMPARE(BrushPanel::dragScrollStep(QPoint(x, y), viewport), step);
    // The bottom band mirrors the top one.
    if (x >= 0)
        QCOMPARE(BrushPanel::dragScrollStep(QPoint(x, 300 - y), viewport), -step);

    // One tick of the timer moves the real scroll bar by the step.
    BrushPanel& p = panel();
    // Eighty ungrouped tiles overflow the browser, which gives the scroll bar a range to move in.
    std::vector<BrushPreset> many;
    for (int i = 0; i < 80; ++i)
        many.push_back(makePreset("m" + std::to_string(i), "", i));
    test::fillBrushLibrary(p, many, {});
    QApplication::processEvents();
    QScrollBar* bar = p.presetScroll()->verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    // Starts halfway, so a step of up to 5 in either direction is not cut off at an end of the
    // range; the check above makes sure there is room.
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    // The tick takes no position, so the real cursor is placed at the point, given relative to the
    // viewport of the browser.
    QCursor::setPos(p.presetScroll()->viewport()->mapToGlobal(QPoint(x, y)));
    // Called directly instead of waiting for the timer, so exactly one step is measured.
    p.dragScrollTick();
    QCOMPARE(bar->value() - before, step);
}

void TestBrushGroups::headerMenuEntries_data() {
    // Up and down follow from the group's place in the list; deleteAll is true only when the group
    // holds at least one preset that is not built in.
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("deleteAll");
    QTest::newRow("first, mixed") << "grp-mixed" << false << true << true;
    QTest::newRow("middle, built-ins only") << "grp-builtin" << true << true << false;
    QTest::newRow("last, empty") << "grp-empty" << true << false << false;
    QTest::newRow("the only group") << "grp-alone" << false << false << true;
}

void TestBrushGroups::headerMenuEntries() {
    QFETCH(QString, group);
    QFETCH(bool, up);
    QFETCH(bool, down);
    QFETCH(bool, deleteAll);

    BrushPanel& p = panel();
    if (group == "grp-alone") {
        test::fillBrushLibrary(p, {makePreset("u1", "grp-alone", 0)}, {{"grp-alone", "Alone", false}});
    } else {
        // Only u1 is made here. The built-in presets are already in the library and are moved into
        // their groups next, giving one mixed group, one with built-ins only and one empty.
        test::fillBrushLibrary(
            p, {makePreset("u1", "grp-mixed", 1)},
            {{"grp-mixed", "Mixed", false}, {"grp-builtin", "Built", false}, {"grp-empty", "Empty", false}});
        // These moves go straight to the library, past the panel, so the grid has to be rebuilt
        // afterwards to show them.
        p.library().movePreset("builtin-square", "grp-mixed", std::string());
        p.library().movePreset("builtin-airbrush", "grp-builtin", std::string());
        p.rebuildPresetGrid();
    }

    // Entries are collected while the menu is open and compared after it has closed, since the
    // menu and its actions need not outlive the call.
    QStringList lines;
    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu(group, QPoint(100, 100)); },
                          [&](QMenu* menu) {
                              for (QAction* a : menu->actions())
                                  lines << (a->isSeparator() ? QStringLiteral("-")
                                                             : a->text() + (a->isEnabled() ? "" : " (off)"));
                              QCOMPARE(actionWithText(menu, "Delete All Brushes in Group")->toolTip(),
                                       "Removes every non-built-in brush in this group; the group stays");
                              QCOMPARE(actionWithText(menu, "Delete Group")->toolTip(),
                                       "Removes the group; its brushes become ungrouped");
                          }));
    const QString off = QStringLiteral(" (off)");
    // The full list is compared, so an extra, missing or misplaced entry fails too. There is no
    // undo entry, because nothing has been deleted on this new panel.
    QCOMPARE(lines, (QStringList{"Rename Group...", "-", "Set Group Highlight Colour...",
                                 "Random Group Highlight Colour", "Clear Group Highlights", "-",
                                 "Move Group Up" + (up ? "" : off), "Move Group Down" + (down ? "" : off),
                                 "-", "Export Group as Pack...", "-",
                                 "Delete All Brushes in Group" + (deleteAll ? "" : off), "Delete Group"}));

    // An unknown group opens no menu.
    QVERIFY(!withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-none", QPoint(100, 100)); }, [](QMenu*) {}));
}

void TestBrushGroups::deleteAllBrushesKeepsBuiltInsAndTheGroup() {
    BrushPanel& p = panel();
    test::fillBrushLibrary(
        p, {makePreset("u1", "grp-mixed", 0), makePreset("u2", "grp-mixed", 2), makePreset("x", "", 0)},
        {{"grp-mixed", "Mixed", false}});
    // Puts the built-in among the user presets, so the deletion has to pick out its targets and
    // not just empty the group.
    p.library().movePreset("builtin-square", "grp-mixed", "u2");
    p.rebuildPresetGrid();
    // A QPointer turns null if the section is destroyed, so the later checks can tell a section
    // that was kept from one that was rebuilt.
    QPointer<LibraryGroupSection> before = section(p, "grp-mixed");

    QString question;
    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-mixed", QPoint(100, 100)); },
                          [&](QMenu* menu) {
                              // The message box runs inside the menu callback: choosing the entry
                              // blocks until the box is answered, and only then does the callback
                              // end.
                              test::whileModalOpen<QMessageBox>(
                                  [&] { choose(menu, "Delete All Brushes in Group"); },
                                  [&](QMessageBox& box) {
                                      QCOMPARE(box.windowTitle(), "Delete All Brushes in Group");
                                      question = box.text();
                                      buttonWithText(&box, "Yes")->click();
                                  });
                          }));
    // The group has three members but the question says 2, as the built-in is not counted.
    QCOMPARE(question, QStringLiteral("Delete 2 brush(es) from group 'Mixed'? Built-in brushes in the group "
                                      "(if any) will be kept."));
    QCOMPARE(p.library().indexOfUuid("u1"), -1);
    QCOMPARE(p.library().indexOfUuid("u2"), -1);
    QCOMPARE(p.library().findByUuid("builtin-square")->groupId, std::string("grp-mixed"));
    // Still at index 0: emptying a group of its user presets does not remove the group.
    QCOMPARE(p.library().indexOfGroup("grp-mixed"), 0);
    QVERIFY(before);
    // The same section object is still in use, now with only the built-in in it.
    QCOMPARE(section(p, "grp-mixed"), before.data());
    QCOMPARE(before->count(), 1);
    // Both brushes form one undo entry, so a single undo brings back the pair; the "(1)" in the
    // menu text below goes with this one entry.
    QCOMPARE(p.deletedStack().size(), size_t(1));
    QCOMPARE(p.deletedStack().back().label, QStringLiteral("2 brushes from \"Mixed\""));
    const BrushPresetLibrary fresh = reread(p);
    QCOMPARE(fresh.indexOfUuid("u1"), -1);
    QCOMPARE(fresh.findByUuid("builtin-square")->groupId, std::string("grp-mixed"));

    // The group's menu offers the way back.
    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-mixed", QPoint(100, 100)); },
                          [&](QMenu* menu) { choose(menu, "Undo Deleted Brushes (1)"); }));
    QVERIFY(p.library().indexOfUuid("u1") >= 0 && p.library().indexOfUuid("u2") >= 0);
}

void TestBrushGroups::deleteGroupUngroups() {
    standardLibrary();
    BrushPanel& p = panel();
    QString question;
    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-b", QPoint(100, 100)); },
                          [&](QMenu* menu) {
                              test::whileModalOpen<QMessageBox>([&] { choose(menu, "Delete Group"); },
                                                                [&](QMessageBox& box) {
                                                                    question = box.text();
                                                                    buttonWithText(&box, "Yes")->click();
                                                                });
                          }));
    QCOMPARE(question, QStringLiteral("Delete group 'Paints'? Its brushes will become ungrouped."));
    // There is no grp-b line because the group is gone. Had b1 kept its old group id it would be
    // missing from every line, so this also proves that the id was cleared.
    const QStringList expected{": b1", "grp-a: a1 a2 a3 a4 a5"};
    QCOMPARE(placement(p.library()), expected);
    QCOMPARE(placement(reread(p)), expected);
    QVERIFY(!section(p, "grp-b"));
    // The tile has to move as well: its parent is now the flow area of the ungrouped presets.
    QCOMPARE(tile(p, "b1")->parentWidget(), p.flowArea());
}

void TestBrushGroups::renameGroup_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    // Outer spaces are dropped but the one between the words stays. A name of spaces only counts
    // as no name, so it leaves the old one, just as cancelling does.
    QTest::newRow("trimmed") << true << "  Wet Inks "
                             << "Wet Inks";
    QTest::newRow("blank") << true << "   "
                           << "Inks";
    QTest::newRow("cancelled") << false << "Other"
                               << "Inks";
}

void TestBrushGroups::renameGroup() {
    QFETCH(bool, accept);
    QFETCH(QString, typed);
    QFETCH(QString, name);

    standardLibrary();
    BrushPanel& p = panel();
    // Becomes null if the old section is deleted, so the comparison at the end never handles a
    // dangling pointer.
    QPointer<LibraryGroupSection> old = section(p, "grp-a");
    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-a", QPoint(100, 100)); },
                          [&](QMenu* menu) {
                              test::whileModalOpen<QInputDialog>(
                                  [&] { choose(menu, "Rename Group..."); },
                                  [&](QInputDialog& dialog) {
                                      QCOMPARE(dialog.windowTitle(), "Rename Group");
                                      QCOMPARE(dialog.labelText(), "Group name:");
                                      QCOMPARE(dialog.textValue(), "Inks");
                                      // Typed before the dialog is rejected as well, so the
                                      // cancelled row shows that the text is really thrown away.
                                      dialog.setTextValue(typed);
                                      if (accept)
                                          dialog.accept();
                                      else
                                          dialog.reject();
                                  });
                          }));
    QCOMPARE(QString::fromStdString(p.library().groups[0].name), name);
    QCOMPARE(QString::fromStdString(reread(p).groups[0].name), name);
    // Rebuilt in every case: the old section is on its way out.
    QVERIFY(section(p, "grp-a") != old.data());
    QCOMPARE(section(p, "grp-a")->name(), name);
}

void TestBrushGroups::moveGroupUpAndDown() {
    standardLibrary();
    BrushPanel& p = panel();
    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-b", QPoint(100, 100)); },
                          [&](QMenu* menu) { choose(menu, "Move Group Up"); }));
    // Group order is read from disk, and the next line checks that the sections on screen follow
    // the same order.
    QCOMPARE(reread(p).groups[0].id, std::string("grp-b"));
    QCOMPARE(p.groupSections().front()->groupId(), QStringLiteral("grp-b"));
    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-b", QPoint(100, 100)); },
                          [&](QMenu* menu) { choose(menu, "Move Group Down"); }));
    QCOMPARE(reread(p).groups[0].id, std::string("grp-a"));
}

void TestBrushGroups::exportEntryOpensThePackForm() {
    standardLibrary();
    BrushPanel& p = panel();
    QString title;
    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-b", QPoint(100, 100)); },
                          [&](QMenu* menu) {
                              test::whileModalOpen<QDialog>([&] { choose(menu, "Export Group as Pack..."); },
                                                            [&](QDialog& form) {
                                                                // The title is copied out because the form is gone
                                                                // by the time it is compared. Rejecting the form
                                                                // ends the export before anything is written.
                                                                title = form.windowTitle();
                                                                form.reject();
                                                            });
                          }));
    QCOMPARE(title, QStringLiteral("Export Group as Pack"));
    // Opening and cancelling the form must leave the saved library in step with the one in memory.
    QCOMPARE(placement(reread(p)), placement(p.library()));
}

void TestBrushGroups::groupHighlights_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("random");
    QTest::addColumn<quint32>("expected");
    // Colours are 0xAARRGGBB, so this is the opaque form of the red 0x20, green 0x80, blue 0xC0
    // picked in the dialog. Zero means no highlight.
    QTest::newRow("chosen colour") << "Set Group Highlight Colour..." << false << quint32(0xFF2080C0u);
    // The result cannot be known beforehand, so the expected value of this row is not used; the
    // random flag selects looser checks.
    QTest::newRow("random colour") << "Random Group Highlight Colour" << true << quint32(0);
    QTest::newRow("cleared") << "Clear Group Highlights" << false << quint32(0);
}

void TestBrushGroups::groupHighlights() {
    QFETCH(QString, entry);
    QFETCH(bool, random);
    QFETCH(quint32, expected);

    BrushPanel& p = panel();
    // Thumbnails: no view draws a stroke meanwhile, so what the files hold is what the change left.
    p.viewModeCombo()->setCurrentIndex(0);
    // Eight by four pixels at four bytes each, 128 bytes, matching the width and height set on the
    // presets below.
    const std::vector<uint8_t> oldPreview(size_t(8 * 4 * 4), 200);
    std::vector<BrushPreset> presets;
    for (const char* id : {"a1", "a2"}) {
        BrushPreset preset = makePreset(id, "grp-a", 0);
        preset.highlight = 0xFF102030u;
        preset.preview = oldPreview;
        preset.previewWidth = 8;
        preset.previewHeight = 4;
        presets.push_back(preset);
    }
    // A copy with the same highlight and preview but in the other group, to show that the change
    // stays within grp-a.
    BrushPreset other = presets.front();
    other.id = "b1";
    other.groupId = "grp-b";
    presets.push_back(other);
    test::fillBrushLibrary(p, presets, {{"grp-a", "Inks", false}, {"grp-b", "Paints", false}});

    QVERIFY(withPopupMenu([&] { p.onGroupHeaderContextMenu("grp-a", QPoint(100, 100)); },
                          [&](QMenu* menu) {
                              // Only the "Set" entry asks for a colour; the random and clear
                              // entries act at once, and waiting for a dialog there would be
                              // wrong.
                              if (entry.startsWith("Set")) {
                                  test::whileModalOpen<QColorDialog>(
                                      [&] { choose(menu, entry); },
                                      [](QColorDialog& dialog) {
                                          QCOMPARE(dialog.windowTitle(), "Group Highlight Colour");
                                          // The dialog starts from a fixed colour, not from the
                                          // group's present highlight, which is red 16, green 32,
                                          // blue 48.
                                          QCOMPARE(dialog.currentColor(), QColor(80, 70, 50));
                                          dialog.setCurrentColor(QColor(0x20, 0x80, 0xC0));
                                          dialog.accept();
                                      });
                              } else {
                                  choose(menu, entry);
                              }
                          }));

    const BrushPresetLibrary fresh = reread(p);
    // The cast gives both pointers the same type, which the braced list needs in order to compile.
    // The checks then run once on the library in memory and once on the one read from disk.
    for (const BrushPresetLibrary* lib : {static_cast<const BrushPresetLibrary*>(&p.library()), &fresh}) {
        const BrushPreset* a1 = lib->findByUuid("a1");
        const BrushPreset* a2 = lib->findByUuid("a2");
        if (random) {
            QVERIFY(a1->highlight != 0 && a1->highlight != 0xFF102030u);
            // The top byte is alpha, so the random colour has to be fully opaque.
            QCOMPARE(a1->highlight >> 24, 0xFFu);
            // One colour is drawn for the whole group, not one for each preset.
            QCOMPARE(a2->highlight, a1->highlight);
        } else {
            QCOMPARE(a1->highlight, expected);
            QCOMPARE(a2->highlight, expected);
        }
        // The strokes drawn for the old colour are gone; the other group keeps its own.
        QVERIFY(a1->preview.empty() && a1->previewWidth == 0);
        QVERIFY(a2->preview.empty() && a2->previewWidth == 0);
        QCOMPARE(lib->findByUuid("b1")->highlight, 0xFF102030u);
        QCOMPARE(lib->findByUuid("b1")->previewWidth, 8);
    }
    const QColor shown = tile(p, "a1")->highlight;
    // An invalid colour on the tile means no highlight and is mapped to 0, so the cleared row
    // compares equal with the stored value.
    QCOMPARE(shown.isValid() ? uint32_t(shown.rgba()) : 0u, fresh.findByUuid("a1")->highlight);
}

void TestBrushGroups::randomHighlightStaysInItsRanges() {
    // Each low starts above and each high below any possible value, so the first colour replaces
    // them all.
    int lowHue = 360, highHue = -1, lowSat = 256, highSat = -1, lowVal = 256, highVal = -1;
    for (int i = 0; i < 5000; ++i) {
        const QColor c = BrushPanel::randomHighlightColour();
        QCOMPARE(c.alpha(), 255);
        lowHue = std::min(lowHue, c.hue());
        highHue = std::max(highHue, c.hue());
        lowSat = std::min(lowSat, c.saturation());
        highSat = std::max(highSat, c.saturation());
        lowVal = std::min(lowVal, c.value());
        highVal = std::max(highVal, c.value());
    }
    // Qt reports a hue of -1 for greys, so the lower limit also rules out colours without a hue.
    QVERIFY(lowHue >= 0 && highHue <= 359);
    // Saturation and value share the range 110 to 229. That is 119 wide, so the spread of more
    // than 100 asked for below is within reach of 5000 draws.
    QVERIFY(lowSat >= 110 && highSat <= 229);
    QVERIFY(lowVal >= 110 && highVal <= 229);
    // Spread over the whole range, not stuck at one end.
    QVERIFY(highHue - lowHue > 300 && highSat - lowSat > 100 && highVal - lowVal > 100);
}

void TestBrushGroups::newGroupFromTheButton_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("created");
    // An empty created name means that no group may appear, which holds for blank input and for
    // cancelling.
    QTest::newRow("trimmed") << "  Chalks  " << true << "Chalks";
    QTest::newRow("blank") << "  " << true << "";
    QTest::newRow("cancelled") << "Chalks" << false << "";
}

void TestBrushGroups::newGroupFromTheButton() {
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, created);

    standardLibrary();
    BrushPanel& p = panel();
    QVERIFY(p.newGroupButton()->isEnabled());
    // The button click blocks in the dialog, and the result is true only if the dialog really
    // opened, so a dead button fails here.
    QVERIFY(test::whileModalOpen<QInputDialog>([&] { p.newGroupButton()->click(); },
                                               [&](QInputDialog& dialog) {
                                                   QCOMPARE(dialog.windowTitle(), "New Brush Group");
                                                   QCOMPARE(dialog.labelText(), "Group name:");
                                                   QCOMPARE(dialog.textValue(), "Group");
                                                   dialog.setTextValue(typed);
                                                   if (accept)
                                                       dialog.accept();
                                                   else
                                                       dialog.reject();
                                               }));
    const BrushPresetLibrary fresh = reread(p);
    if (created.isEmpty()) {
        // The two groups of the standard library are all there is, both on disk and on screen.
        QCOMPARE(fresh.groups.size(), size_t(2));
        QCOMPARE(p.groupSections().size(), size_t(2));
        return;
    }
    QCOMPARE(fresh.groups.size(), size_t(3));
    // A new group goes to the end of the list and starts expanded; its section is likewise the
    // last one.
    QCOMPARE(QString::fromStdString(fresh.groups.back().name), created);
    QVERIFY(!fresh.groups.back().collapsed);
    QCOMPARE(p.groupSections().back()->name(), created);
}

void TestBrushGroups::toggleGroupFlipsAndSaves() {
    standardLibrary();
    BrushPanel& p = panel();
    // Sends the section's own signal, which also checks that the panel is connected to it. The
    // second toggle calls the handler directly.
    emit section(p, "grp-a")->toggleCollapsed(QStringLiteral("grp-a"));
    // The section is looked up again, because the toggle may have replaced it.
    QVERIFY(section(p, "grp-a")->isCollapsed());
    QVERIFY(reread(p).groups[0].collapsed);
    p.onToggleGroup(QStringLiteral("grp-a"));
    QVERIFY(!reread(p).groups[0].collapsed);
    const QPointer<LibraryGroupSection> kept = section(p, "grp-a");
    p.onToggleGroup(QStringLiteral("grp-none"));
    // An unknown id must change nothing: the same section object is still there, so no rebuild
    // took place.
    QCOMPARE(section(p, "grp-a"), kept.data());
}

void TestBrushGroups::moveSelectedToGroupKeepsDisplayOrder() {
    standardLibrary();
    BrushPanel& p = panel();
    // Clicked out of order on purpose: a4, then a2, then b1.
    p.onPresetClicked(p.library().indexOfUuid("a4"));
    p.onPresetClicked(p.library().indexOfUuid("a2"), Qt::ControlModifier);
    p.onPresetClicked(p.library().indexOfUuid("b1"), Qt::ControlModifier);
    p.moveSelectedToGroup("grp-b");
    // The result follows the order on screen, a2 before a4, and not the order of the clicks. b1 is
    // already in the target group but is selected too, so it is placed with the others and comes
    // last.
    const QStringList expected{":", "grp-a: a1 a3 a5", "grp-b: a2 a4 b1"};
    QCOMPARE(placement(p.library()), expected);
    QCOMPARE(placement(reread(p)), expected);
}

// Supplies main with an application object for the widgets and runs the class. The moc file is
// included after it because a class with Q_OBJECT defined in a source file needs its generated
// code in the same unit.
QTEST_MAIN(TestBrushGroups)
#include "test_brush_groups.moc"
