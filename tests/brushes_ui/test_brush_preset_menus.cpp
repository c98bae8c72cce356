// The preset list's context menus on the offscreen platform, over a library folder of the
// test's own: one preset's menu, the multi-selection's and the empty list's, their entries as
// text and what choosing them does.
#include "settings/app_settings.h"
#include "brushes_ui/brush_library_fixture.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

// The id doubles as the name, so a duplicate of "u-a" can be looked for as "u-a copy". A highlight
// is packed with alpha in the top byte, then red, green and blue; 0 means the preset has none.
BrushPreset makePreset(const std::string& id, const std::string& group = {}, uint32_t highlight = 0) {
    BrushPreset preset;
    preset.id = id;
    preset.name = id;
    preset.groupId = group;
    preset.highlight = highlight;
    return preset;
}

// A menu as lines: an entry's text, " (off)" when disabled, " [x]" when checked; "-" for a
// separator; a submenu's entries follow it indented.
QStringList lines(const QMenu* menu, const QString& indent = QString()) {
    // Each level of recursion adds two spaces, so a separator inside a submenu reads "  -" and a
    // ticked entry there "  Brush [x]".
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out << indent + QStringLiteral("-");
            continue;
        }
        out << indent + a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")) +
                   (a->isChecked() ? QStringLiteral(" [x]") : QString());
        if (a->menu())
            out << lines(a->menu(), indent + QStringLiteral("  "));
    }
    return out;
}

// Searches depth first in display order, so an entry of a submenu such as "Inks" or "(none)" is
// found without naming its parent. The whole text has to match, dots included, and the first match
// wins; null means no entry has that text.
QAction* find(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = find(a->menu(), text))
                return inner;
    }
    return nullptr;
}

using test::withPopupMenu;

// A failed QVERIFY2 returns from this helper alone, which keeps the null action from being used
// while the caller carries on with its own checks.
void choose(QMenu* menu, const QString& text) {
    QAction* action = find(menu, text);
    QVERIFY2(action, qPrintable(text));
    // The menu is hidden before the action runs, as it is when a user picks an entry. Some actions
    // open a modal dialog and return only once it closes, and the popup should not stay up over
    // it.
    menu->hide();
    action->trigger();
}

// The lines are copied inside the callback, while the menu is open. If the callback does not run
// the list stays empty, and the comparison with the expected entries fails.
QStringList menuOf(BrushPanel& panel, const std::string& id) {
    QStringList out;
    withPopupMenu([&] { panel.onPresetContextMenu(panel.library().indexOfUuid(id), QPoint(50, 50)); },
                  [&](QMenu* menu) { out = lines(menu); });
    return out;
}

} // namespace

class TestBrushPresetMenus : public QObject {
    Q_OBJECT

private slots:
    // QTest calls initTestCase() once, and init() and cleanup() around every test function and
    // every data row, so each row starts with its own home and panel.
    void initTestCase();
    void init();
    void cleanup();

    // QTest pairs a slot with the one of the same name ending in _data and runs it once for each
    // row that one adds.
    void presetMenuEntries_data();
    void presetMenuEntries();
    void presetMenuActions_data();
    void presetMenuActions();
    void highlightColourDialogStartsOnThePresetsColour_data();
    void highlightColourDialogStartsOnThePresetsColour();
    void rightClickChoosesTheMenu();
    void multiSelectionMenu();
    void multiSelectionActions_data();
    void multiSelectionActions();
    void backgroundMenuOnlyAfterADeletion();

private:
    BrushPanel& panel();
    // Kept for the whole run, while the two members below are renewed for each row. Members are
    // destroyed in reverse order, so the panel would go first and this store last.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<BrushPanel> panel_;
};

void TestBrushPresetMenus::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushPresetMenus::init() {
    // The settings object is a singleton that outlives a row, so what an earlier row stored is
    // dropped before a new panel can read it.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushPresetMenus::cleanup() {
    // The panel goes first, while the home it was built under still exists.
    panel_.reset();
    home_.reset();
}

BrushPanel& TestBrushPresetMenus::panel() {
    // The panel is built at the first call and not in init(), so it comes after the cleared
    // settings and the new home. Later calls in the same row return the same object.
    if (!panel_)
        panel_ = std::make_unique<BrushPanel>();
    return *panel_;
}

// The two rows differ in every conditional entry. A built-in keeps Rename and Delete, but switched
// off; Clear Highlight is listed just for the highlighted preset; and groups bring a second
// separator, so that they stand between (none) and New Group.
void TestBrushPresetMenus::presetMenuEntries_data() {
    QTest::addColumn<QString>("preset");
    QTest::addColumn<bool>("withGroups");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("built-in, no groups") << "builtin-airbrush" << false
                                         << QStringList{"Add to Favourites",
                                                        "Set Brush Mode",
                                                        "  Brush [x]",
                                                        "  Eraser",
                                                        "  Smudge",
                                                        "-",
                                                        "Rename... (off)",
                                                        "Duplicate Brush",
                                                        "Set Highlight Colour...",
                                                        "Set Random Highlight Colour",
                                                        "-",
                                                        "Move to Group",
                                                        "  (none) [x]",
                                                        "  -",
                                                        "  New Group...",
                                                        "-",
                                                        "Delete (off)"};
    // The tick in the group submenu moves from (none) to the preset's own group, and the first
    // entry turns from adding to removing the favourite.
    QTest::newRow("highlighted favourite in a group") << "u-fav" << true
                                                      << QStringList{"Remove from Favourites",
                                                                     "Set Brush Mode",
                                                                     "  Brush",
                                                                     "  Eraser [x]",
                                                                     "  Smudge",
                                                                     "-",
                                                                     "Rename...",
                                                                     "Duplicate Brush",
                                                                     "Set Highlight Colour...",
                                                                     "Set Random Highlight Colour",
                                                                     "Clear Highlight",
                                                                     "-",
                                                                     "Move to Group",
                                                                     "  (none)",
                                                                     "  -",
                                                                     "  Inks [x]",
                                                                     "  Paints",
                                                                     "  -",
                                                                     "  New Group...",
                                                                     "-",
                                                                     "Delete"};
}

void TestBrushPresetMenus::presetMenuEntries() {
    QFETCH(QString, preset);
    QFETCH(bool, withGroups);
    QFETCH(QStringList, expected);

    BrushPanel& p = panel();
    // In the built-in row this preset is only a bystander: its group id is empty, as no group
    // exists there to hold it.
    BrushPreset fav = makePreset("u-fav", withGroups ? "grp-a" : "", 0xFF204060u);
    fav.brushType = BrushType::Eraser;
    test::fillBrushLibrary(
        p, {fav},
        withGroups ? std::vector<LibraryGroup>{{"grp-a", "Inks", false}, {"grp-b", "Paints", false}}
                   : std::vector<LibraryGroup>{});
    // The preset has just been put in the library and is no favourite yet, so one toggle adds it.
    p.toggleFavourite("u-fav");
    p.onPresetClicked(p.library().indexOfUuid(preset.toStdString()));
    QCOMPARE(menuOf(p, preset.toStdString()), expected);
}

// The first column is the text to choose, the second picks the branch of checks in the test.
// Entries of submenus are given by their own text alone.
void TestBrushPresetMenus::presetMenuActions_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("check");
    QTest::newRow("favourite") << "Add to Favourites"
                               << "favourite";
    QTest::newRow("brush mode") << "Smudge"
                                << "smudge";
    QTest::newRow("duplicate") << "Duplicate Brush"
                               << "copy";
    QTest::newRow("random highlight") << "Set Random Highlight Colour"
                                      << "highlight";
    QTest::newRow("clear highlight") << "Clear Highlight"
                                     << "no highlight";
    QTest::newRow("move to a group") << "Paints"
                                     << "group";
    QTest::newRow("move out of groups") << "(none)"
                                        << "ungrouped";
    QTest::newRow("delete") << "Delete"
                            << "deleted";
}

// Most checks read a library loaded afresh from the folder, so a change that was made in memory
// but not written to disk fails.
void TestBrushPresetMenus::presetMenuActions() {
    QFETCH(QString, entry);
    QFETCH(QString, check);

    BrushPanel& p = panel();
    // The preset starts in a group and with a highlight; without them Clear Highlight would not be
    // offered and (none) would change nothing.
    BrushPreset preset = makePreset("u-a", "grp-a", 0xFF204060u);
    // A 2 by 2 picture at four bytes a pixel takes 2 * 2 * 4 = 16 bytes. Filling them all with 255
    // makes the old preview easy to recognise if it survives.
    preset.preview.assign(16, 255);
    preset.previewWidth = 2;
    preset.previewHeight = 2;
    test::fillBrushLibrary(p, {preset, makePreset("u-b", "grp-b")},
                           {{"grp-a", "Inks", false}, {"grp-b", "Paints", false}});
    p.onPresetClicked(p.library().indexOfUuid("u-a"));
    // The count includes the built-ins, so the checks compare with one more or one less than this
    // and not with a fixed number.
    const size_t count = p.library().presets.size();

    QVERIFY(withPopupMenu([&] { p.onPresetContextMenu(p.library().indexOfUuid("u-a"), QPoint(50, 50)); },
                          [&](QMenu* menu) {
                              // Delete asks first, and the question blocks inside trigger(). The
                              // choice therefore has to run within whileModalOpen, whose callback
                              // answers the box; the other entries return at once.
                              if (check == "deleted")
                                  test::whileModalOpen<QDialog>([&] { choose(menu, entry); },
                                                                [](QDialog& box) {
                                                                    // A button's text can carry an ampersand for its
                                                                    // shortcut key, so "&Yes" is compared as "Yes".
                                                                    for (QAbstractButton* b :
                                                                         box.findChildren<QAbstractButton*>())
                                                                        if (b->text().remove('&') == "Yes")
                                                                            b->click();
                                                                });
                              else
                                  choose(menu, entry);
                          }));

    BrushPresetLibrary fresh(p.library().folder);
    fresh.load();
    const BrushPreset* a = fresh.findByUuid("u-a");
    // A deleted preset is expected to be missing, so this case has to leave before the check below
    // that requires the pointer.
    if (check == "deleted") {
        QVERIFY(!a);
        QCOMPARE(p.library().presets.size(), count - 1);
        return;
    }
    QVERIFY(a);
    if (check == "favourite")
        QCOMPARE(fresh.favourites, std::vector<std::string>{"u-a"});
    else if (check == "smudge")
        QCOMPARE(a->brushType, BrushType::Smudge);
    else if (check == "copy") {
        // The copy is counted on disk but named from memory, where a new preset stands last in the
        // list.
        QCOMPARE(fresh.presets.size(), count + 1);
        QCOMPARE(p.library().presets.back().name, std::string("u-a copy"));
        QCOMPARE(p.library().presets.back().groupId, std::string("grp-a"));
    } else if (check == "highlight") {
        // Shifting right by 24 leaves the alpha byte: a random colour must differ from the old one
        // and still be opaque, 0xFF.
        QVERIFY(a->highlight != 0xFF204060u && (a->highlight >> 24) == 0xFFu);
        // The stroke drawn for the old colour is gone (a Stroke view draws a new one).
        QVERIFY(a->preview != std::vector<uint8_t>(16, 255));
    } else if (check == "no highlight") {
        QCOMPARE(a->highlight, 0u);
        QVERIFY(a->preview != std::vector<uint8_t>(16, 255));
    } else if (check == "group") {
        // Moving between groups changes the group id alone; the preset stays the current one.
        QCOMPARE(a->groupId, std::string("grp-b"));
        QCOMPARE(p.currentUuid(), QStringLiteral("u-a"));
    } else if (check == "ungrouped") {
        QCOMPARE(a->groupId, std::string());
    }
}

// The packed 0xFF204060 opens the dialog on red 0x20, green 0x40 and blue 0x60. A preset without a
// highlight opens it on a fixed colour and not on black, which the bare 0 would give.
void TestBrushPresetMenus::highlightColourDialogStartsOnThePresetsColour_data() {
    QTest::addColumn<quint32>("highlight");
    QTest::addColumn<QColor>("initial");
    QTest::newRow("with a highlight") << quint32(0xFF204060u) << QColor(0x20, 0x40, 0x60);
    QTest::newRow("without one") << quint32(0) << QColor(80, 70, 50);
}

void TestBrushPresetMenus::highlightColourDialogStartsOnThePresetsColour() {
    QFETCH(quint32, highlight);
    QFETCH(QColor, initial);

    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-a", "", highlight)}, {});
    p.onPresetClicked(p.library().indexOfUuid("u-a"));
    QVERIFY(withPopupMenu([&] { p.onPresetContextMenu(p.library().indexOfUuid("u-a"), QPoint(50, 50)); },
                          [&](QMenu* menu) {
                              // Two nested waits: the outer callback has the popup, and choosing
                              // the entry from it opens the colour dialog, which the inner
                              // callback answers before choose() returns.
                              test::whileModalOpen<QColorDialog>(
                                  [&] { choose(menu, "Set Highlight Colour..."); },
                                  [&](QColorDialog& dialog) {
                                      QCOMPARE(dialog.windowTitle(), "Highlight Colour");
                                      QCOMPARE(dialog.currentColor(), initial);
                                      dialog.setCurrentColor(QColor(1, 2, 3));
                                      dialog.accept();
                                  });
                          }));
    // The accepted colour 1, 2, 3 is packed with full alpha, giving 0xFF010203.
    QCOMPARE(p.library().findByUuid("u-a")->highlight, 0xFF010203u);
    for (const BrushPresetWidget* tile : p.tiles())
        if (tile->uuid == "u-a")
            QCOMPARE(tile->highlight, QColor(1, 2, 3));
}

// A right click inside the selection keeps it and opens the menu for several presets. A right
// click on an unselected tile first makes that tile the whole selection, then opens the menu for
// one.
void TestBrushPresetMenus::rightClickChoosesTheMenu() {
    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-a"), makePreset("u-b"), makePreset("u-c"), makePreset("u-d")},
                           {});
    p.onPresetClicked(p.library().indexOfUuid("u-a"));
    p.onPresetClicked(p.library().indexOfUuid("u-b"), Qt::ControlModifier);
    p.onPresetClicked(p.library().indexOfUuid("u-c"), Qt::ControlModifier);
    // The event is sent straight to the tile and handled before sendEvent returns. It carries the
    // point both in the tile's coordinates and on the screen.
    const auto rightClick = [&p](const std::string& id) {
        for (BrushPresetWidget* tile : p.tiles())
            if (tile->uuid == id) {
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                        tile->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(tile, &event);
                return;
            }
    };

    QString first;
    QVERIFY(withPopupMenu([&] { rightClick("u-b"); },
                          [&](QMenu* menu) { first = menu->actions().front()->text(); }));
    QCOMPARE(first, QStringLiteral("3 brushes selected"));
    QCOMPARE(p.selectedUuids().size(), size_t(3));

    QVERIFY(withPopupMenu([&] { rightClick("u-d"); },
                          [&](QMenu* menu) { first = menu->actions().front()->text(); }));
    // The first entry tells the menus apart: a favourite entry here, a count of brushes above.
    QCOMPARE(first, QStringLiteral("Add to Favourites"));
    QCOMPARE(p.selectedUuids(), (std::set<std::string>{"u-d"}));
    QCOMPARE(p.currentUuid(), QStringLiteral("u-d"));
}

void TestBrushPresetMenus::multiSelectionMenu() {
    BrushPanel& p = panel();
    // A deletion first, so the restore item shows; a built-in counts among the selected.
    test::fillBrushLibrary(p, {makePreset("u-a"), makePreset("u-b"), makePreset("u-x")},
                           {{"grp-a", "Inks", false}});
    // Passing false deletes without a question, so no box needs answering here.
    p.onPresetClicked(p.library().indexOfUuid("u-x"));
    p.deleteCurrentPreset(false);
    p.onPresetClicked(p.library().indexOfUuid("u-a"));
    p.onPresetClicked(p.library().indexOfUuid("u-b"), Qt::ControlModifier);
    // Index 0 is a built-in, as those stand first in the library. It makes the selection three,
    // and the header and the Delete entry both count it.
    p.onPresetClicked(0, Qt::ControlModifier);

    QStringList seen;
    QVERIFY(withPopupMenu([&] { p.multiPresetContextMenu(QPoint(50, 50)); },
                          [&](QMenu* menu) { seen = lines(menu); }));
    // Unlike the menu for one preset, (none) carries no tick, and Clear Highlights is offered
    // although "u-a" and "u-b" have no highlight.
    QCOMPARE(seen, (QStringList{"3 brushes selected (off)", "-", "Move to Group", "  (none)", "  -", "  Inks",
                                "  -", "  New Group...", "-", "Set Highlight Colour...",
                                "Set Random Highlight Colours", "Clear Highlights", "-", "Delete 3 Brushes",
                                "-", "Undo Deleted Brush (1)", "-", "Deselect All"}));
}

void TestBrushPresetMenus::multiSelectionActions_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("deselect all") << "Deselect All";
    QTest::newRow("move to a group") << "Inks";
    QTest::newRow("random colours") << "Set Random Highlight Colours";
    QTest::newRow("clear highlights") << "Clear Highlights";
}

void TestBrushPresetMenus::multiSelectionActions() {
    QFETCH(QString, entry);

    BrushPanel& p = panel();
    test::fillBrushLibrary(
        p, {makePreset("u-a", "", 0xFF112233u), makePreset("u-b", "", 0xFF112233u), makePreset("u-c")},
        {{"grp-a", "Inks", false}});
    // The presets are clicked in the reverse of their display order. That lets the group check
    // tell display order from click order, and makes "u-b", the plain click, the current preset.
    p.onPresetClicked(p.library().indexOfUuid("u-b"));
    p.onPresetClicked(p.library().indexOfUuid("u-a"), Qt::ControlModifier);
    QVERIFY(withPopupMenu([&] { p.multiPresetContextMenu(QPoint(50, 50)); },
                          [&](QMenu* menu) { choose(menu, entry); }));

    BrushPresetLibrary fresh(p.library().folder);
    fresh.load();
    const BrushPreset* a = fresh.findByUuid("u-a");
    const BrushPreset* b = fresh.findByUuid("u-b");
    // "u-c" is never selected, so its highlight must still be 0 after whichever entry was chosen.
    QCOMPARE(fresh.findByUuid("u-c")->highlight, 0u);
    if (entry == "Deselect All") {
        // Deselecting does not empty the selection: it shrinks to the current preset.
        QCOMPARE(p.selectedUuids(), (std::set<std::string>{"u-b"}));
        QCOMPARE(p.currentUuid(), QStringLiteral("u-b"));
    } else if (entry == "Inks") {
        QCOMPARE(a->groupId, std::string("grp-a"));
        QCOMPARE(b->groupId, std::string("grp-a"));
        // In display order: "u-a" came first.
        QVERIFY(a->order < b->order);
    } else if (entry.startsWith("Set Random")) {
        QVERIFY(a->highlight != 0xFF112233u && b->highlight != 0xFF112233u);
        QVERIFY((a->highlight >> 24) == 0xFFu && (b->highlight >> 24) == 0xFFu);
    } else {
        QCOMPARE(a->highlight, 0u);
        QCOMPARE(b->highlight, 0u);
    }
}

void TestBrushPresetMenus::backgroundMenuOnlyAfterADeletion() {
    BrushPanel& p = panel();
    test::fillBrushLibrary(p, {makePreset("u-a"), makePreset("u-b")}, {});
    // The browser on screen as its dock shows it.
    QWidget* browser = p.presetBrowser();
    // Without a parent the browser becomes a window of its own, which can be shown and given real
    // mouse events.
    if (browser->parentWidget())
        browser->setParent(nullptr);
    // The guard runs on every way out, a failed check's early return included, so the panel is the
    // browser's parent again by the time cleanup() destroys it.
    const auto unparent = qScopeGuard([&p, browser] { browser->setParent(&p); });
    browser->resize(320, 480);
    browser->show();
    QWidget* viewport = p.presetScroll()->viewport();
    // Mouse events go to the native window, so the test waits until it is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(viewport->window()));
    QVERIFY(viewport->isVisible());
    // A right click on the list's background, below the tiles, through the window as the
    // platform delivers it (which is where the context menu event comes from).
    QWindow* window = viewport->window()->windowHandle();
    // The point is half way across and 6 pixels above the viewport's lower edge, then mapped to
    // the window, because the mouse events below use window coordinates.
    const QPoint background =
        viewport->mapTo(viewport->window(), QPoint(viewport->width() / 2, viewport->height() - 6));
    const auto rightClick = [&] {
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, background);
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, background);
    };
    // With nothing deleted the background has no entry to offer, so no menu may open at all.
    QVERIFY(!withPopupMenu(rightClick, [](QMenu*) {}));

    p.onPresetClicked(p.library().indexOfUuid("u-a"));
    p.deleteCurrentPreset(false);
    QStringList seen;
    // The entries are read before the choice, since choosing restores the preset and empties the
    // stack of deletions.
    QVERIFY(withPopupMenu(rightClick, [&](QMenu* menu) {
        seen = lines(menu);
        choose(menu, "Undo Deleted Brush (1)");
    }));
    QCOMPARE(seen, QStringList{"Undo Deleted Brush (1)"});
    QVERIFY(p.library().indexOfUuid("u-a") >= 0);
    QVERIFY(p.deletedStack().empty());
}

// Supplies main() with an application object and runs the slots. The generated file included below
// is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestBrushPresetMenus)
#include "test_brush_preset_menus.moc"
