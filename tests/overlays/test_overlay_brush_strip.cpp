// The on-canvas quick bar on a plain widget standing in for the canvas (offscreen), with a real
// overlay manager and a real brush panel whose library lies in a folder of the test's own: its
// slots and tabs by painted pixels, the favourite drop table through sent mouse drags, its menus,
// the lasso-mode mark, the orientation per edge and the clicks with and without the docked bar.
#include "settings/app_settings.h"
#include "brushes_ui/lasso_presets_fixture.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/brushes/quick_brush_tile.h"
#include "ui/overlays/overlay_brush_strip.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_preset_tile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

// The name equals the id, so one letter identifies a preset wherever it turns up.
BrushPreset makePreset(const std::string& id) {
    BrushPreset preset;
    preset.id = id;
    preset.name = id;
    return preset;
}

// The tiles of the strip in layout order.
std::vector<QuickBrushTile*> tilesOf(const OverlayBrushStrip& strip) {
    std::vector<QuickBrushTile*> tiles;
    // The call is qualified because the overlay panel has a data member called `layout`, which
    // hides QWidget's function of that name.
    QLayout* box = strip.QWidget::layout();
    // Layout items without a quick brush tile are skipped, and a strip without a layout gives an
    // empty list. Empty slots are tiles too and are included.
    for (int i = 0; box && i < box->count(); ++i)
        if (auto* tile = qobject_cast<QuickBrushTile*>(box->itemAt(i)->widget()))
            tiles.push_back(tile);
    return tiles;
}

QStringList favouritesOf(const BrushPanel& panel) {
    QStringList ids;
    for (const std::string& id : panel.library().favourites)
        ids << QString::fromStdString(id);
    return ids;
}

// Separators become "|", so a comparison also checks how the entries are grouped.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Runs `answer` on the menu the next call opens, then closes it if it is still open.
void whenMenuOpens(std::function<void(QMenu*)> answer, bool* seen) {
    // Has to be called before the menu is opened: opening it blocks in a nested event loop, and
    // the zero timer fires inside that loop. `seen` is written through a pointer, so the variable
    // must still exist then.
    QTimer::singleShot(0, [answer, seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        *seen = menu != nullptr;
        if (!menu)
            return;
        answer(menu);
        // Triggering an action from code does not close the menu. Without this the nested loop
        // would go on and the test would hang.
        if (menu->isVisible())
            menu->close();
    });
}

// The recents' tab, rgba(168, 168, 174, 205) over the dark fill: a little bluer than grey, unlike
// the grey label text.
bool isRecentsTab(QColor c) {
    // Blue exceeds red by 6 in the tint, and an alpha of 205 reduces that to 6 * 205 / 255, about
    // 5, which lies in the accepted range of 3 to 8. Neutral grey text has a difference near 0 and
    // is rejected.
    return c.alpha() > 200 && c.red() > 120 && c.red() < 170 && std::abs(c.red() - c.green()) < 3 &&
           c.blue() - c.red() >= 3 && c.blue() - c.red() <= 8;
}

} // namespace

// The panel and the strip are built on first use, so a test first stores its settings and
// favourites and then calls strip(), which builds the tiles from them. Each test gets fresh
// objects, because cleanup() destroys them.
class TestOverlayBrushStrip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void slotsAndTabsFollowTheGroups_data();
    void slotsAndTabsFollowTheGroups();
    void droppingAFavouriteMovesItBeforeTheAnchor_data();
    void droppingAFavouriteMovesItBeforeTheAnchor();
    void emptySlotMenuHasTheSlotsAndHide();
    void hideFromTheMenuStoresTheChoice();
    void moveLeftOnTheFirstChangesNothingButRebuilds();
    void commonMenuStartsWithTheSlotCounts();
    void aBrushSelectionInLassoModeLeavesTheMark();
    void lassoModeShowsLassoPresetsAndFavouritesThem();
    void edgeDecidesOrientationAndTabSide_data();
    void edgeDecidesOrientationAndTabSide();
    void aClickGoesThroughTheDockedBarWhenThereIsOne_data();
    void aClickGoesThroughTheDockedBarWhenThereIsOne();

private:
    BrushPanel& panel();
    // The arguments count on the first call of a test. Later calls return the existing strip and
    // ignore them.
    OverlayBrushStrip& strip(QuickBrushBar* bar = nullptr, LassoPresetPanel* lasso = nullptr);
    // Lives for the whole run, unlike the members below, which cleanup() resets after each test.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<BrushPanel> panel_;
    std::unique_ptr<QWidget> canvas_;
    std::unique_ptr<OverlayManager> manager_;
    // Not an owning pointer: the strip is a child of the canvas, which deletes it.
    OverlayBrushStrip* strip_ = nullptr;
};

void TestOverlayBrushStrip::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestOverlayBrushStrip::init() {
    // The store is shared by the tests of this class, so leftover recents or a stored overlay
    // position from one test would change the next.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestOverlayBrushStrip::cleanup() {
    // The manager goes first, so nothing is removed from the store; the canvas deletes the strip.
    manager_.reset();
    canvas_.reset();
    // Without this, strip() would take the deleted strip for a live one in the next test.
    strip_ = nullptr;
    panel_.reset();
    // Goes after the panel, so the folder is still there while the panel is being destroyed.
    home_.reset();
}

BrushPanel& TestOverlayBrushStrip::panel() {
    if (!panel_) {
        panel_ = std::make_unique<BrushPanel>();
        BrushPresetLibrary& lib = panel_->library();
        // Whatever the new panel brought along is thrown away, so the tests start from six known
        // presets without favourites or groups.
        lib.presets.clear();
        lib.favourites.clear();
        lib.groups.clear();
        for (const char* id : {"a", "b", "c", "d", "e", "f"})
            lib.presets.push_back(makePreset(id));
        // The lists were changed directly, behind the panel's back, so its grid has to be rebuilt
        // by hand to match them.
        panel_->rebuildPresetGrid();
    }
    return *panel_;
}

// Registered and connected as the main window does it.
OverlayBrushStrip& TestOverlayBrushStrip::strip(QuickBrushBar* bar, LassoPresetPanel* lasso) {
    if (!strip_) {
        canvas_ = std::make_unique<QWidget>();
        canvas_->resize(900, 600);
        // The program's dark look, so the recents' light tint stands apart from the body.
        QPalette dark = canvas_->palette();
        dark.setColor(QPalette::Window, QColor(45, 45, 48));
        dark.setColor(QPalette::WindowText, QColor(225, 225, 225));
        canvas_->setPalette(dark);
        manager_ = std::make_unique<OverlayManager>(canvas_.get());
        // This builds the panel too if the test has not done so yet. The canvas is the parent and
        // therefore the owner.
        strip_ = new OverlayBrushStrip(&panel(), lasso, bar, canvas_.get());
        OverlayPanel::OverlayLayout l;
        // At the bottom edge the strip lies horizontally, which is the starting point the geometry
        // checks in the tests count on.
        l.edge = OverlayPanel::Bottom;
        l.along = 0.35f;
        manager_->add(strip_, l);
        // These connections keep the strip current: a selection moves the mark, while changed
        // favourites or a changed library rebuild the tiles. Tile pointers taken before such a
        // change must not be used after it.
        connect(&panel(), &BrushPanel::presetSelected, strip_, &OverlayBrushStrip::onPresetSelected);
        connect(&panel(), &BrushPanel::favouritesChanged, strip_, &OverlayBrushStrip::rebuild);
        connect(&panel(), &BrushPanel::libraryChanged, strip_, &OverlayBrushStrip::rebuild);
        // A child widget counts as visible only when its parent is shown, so the canvas has to
        // come first.
        canvas_->show();
        strip_->updateVisibleForMode();
    }
    return *strip_;
}

void TestOverlayBrushStrip::slotsAndTabsFollowTheGroups_data() {
    QTest::addColumn<bool>("withRecents");
    QTest::newRow("no recents") << false;
    QTest::newRow("with recents") << true;
}

// Five empty slots under a "Favs" tab; the "Last" tab and its tint only with recents.
void TestOverlayBrushStrip::slotsAndTabsFollowTheGroups() {
    QFETCH(bool, withRecents);
    // Stored before the first strip() call, so the tiles are built with the recents already known.
    if (withRecents)
        AppSettings::instance().settings.setValue("quickBrushes/recentUuids", QStringList{"c", "d"});
    OverlayBrushStrip& s = strip();
    const auto tiles = tilesOf(s);
    // Five empty favourite slots, plus one tile for each of the two recents: 7.
    QCOMPARE(int(tiles.size()), withRecents ? 7 : 5);
    for (int i = 0; i < 5; ++i) {
        QVERIFY(tiles[size_t(i)]->emptySlot);
        QCOMPARE(tiles[size_t(i)]->toolTip(),
                 QStringLiteral("Empty favourite slot - right-click a brush to favourite it"));
    }
    // Empty slots are not favourites, so this list is empty, yet the group still has an area to
    // draw its tab over.
    QVERIFY(s.favouriteTiles().empty());
    QVERIFY(!s.favouritesRect().isNull());
    // Without recents the group is absent altogether, not merely empty, so it has no rectangle.
    QCOMPARE(s.recentsRect().isNull(), !withRecents);
    // The strip takes exactly the size its layout asks for, so nothing is cut off and no gap is
    // left.
    QCOMPARE(s.size(), s.QWidget::layout()->sizeHint());

    // Without the window background, so what the strip leaves unpainted stays transparent.
    QImage image(s.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    s.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect favs = s.favouritesRect();
    const int favCentre = (favs.left() + favs.right()) / 2;
    // The tab stands above the body's band over the group's centre and nowhere else there.
    QVERIFY(image.pixelColor(favCentre, 6).alpha() > 200);
    // At the same height but near the left end nothing is painted, which shows that the tab does
    // not run along the entire strip.
    QCOMPARE(image.pixelColor(3, 6).alpha(), 0);
    // "Favs" in the palette's text colour on the tab's fill.
    const int fill = qGray(image.pixel(favCentre, 3));
    int label = 0;
    // Counts pixels that differ clearly from the fill. The limit of 10 asks for some readable text
    // without depending on the font.
    for (int y = 1; y < 15; ++y)
        for (int x = favCentre - 25; x < favCentre + 25; ++x)
            label += std::abs(qGray(image.pixel(x, y)) - fill) > 60;
    QVERIFY2(label > 10, qPrintable(QString::number(label)));
    int tint = 0;
    // The full width is searched, so the test needs no position for the tab and also notices a
    // tint that appears without recents.
    for (int y = 1; y < 14; ++y)
        for (int x = 0; x < image.width(); ++x)
            tint += isRecentsTab(image.pixelColor(x, y));
    // Both directions are checked in one comparison: more than 20 tinted pixels with recents, at
    // most 20 without. The margin allows for a few stray matches at text edges.
    QCOMPARE(tint > 20, withRecents);
}

void TestOverlayBrushStrip::droppingAFavouriteMovesItBeforeTheAnchor_data() {
    QTest::addColumn<int>("overTile"); // pointer ends over this favourite, 3 px from its left
    QTest::addColumn<bool>("pastTheEnd");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QStringList>("order");
    // The dragged favourite is "b" in all rows. The index counts the tiles as shown, with "b"
    // still among them: index 3 is "d", and "b" goes in front of it.
    QTest::newRow("into the gap before the fourth")
        << 3 << false << 3 << "d" << QStringList{"a", "c", "b", "d", "e"};
    // Index 1 is "b" itself, which cannot be its own anchor. The next favourite "c" is used
    // instead, and the order stays as it was.
    QTest::newRow("onto its own place") << 1 << false << 1 << "c" << QStringList{"a", "b", "c", "d", "e"};
    // Index 5 is behind the last of five tiles. No favourite follows, so the anchor is empty and
    // "b" goes to the end.
    QTest::newRow("past the last") << 4 << true << 5 << "" << QStringList{"a", "c", "d", "e", "b"};
}

void TestOverlayBrushStrip::droppingAFavouriteMovesItBeforeTheAnchor() {
    QFETCH(int, overTile);
    QFETCH(bool, pastTheEnd);
    QFETCH(int, index);
    QFETCH(QString, anchor);
    QFETCH(QStringList, order);
    panel().library().favourites = {"a", "b", "c", "d", "e"};
    OverlayBrushStrip& s = strip();
    const auto tiles = s.favouriteTiles();
    QCOMPARE(tiles.size(), size_t(5));
    QuickBrushTile* dragged = tiles[1];
    const QRect over = tiles[size_t(overTile)]->geometry();
    // Three pixels from the left edge is in the front half of the tile, so the drop goes before
    // it. Past the end the pointer is just right of the last tile.
    const QPoint inStrip(pastTheEnd ? over.right() + 2 : over.left() + 3, over.center().y());
    // The two lookups are checked on their own first, so a failure here points at the calculation
    // and not at the mouse handling.
    QCOMPARE(s.dropIndexAt(inStrip), index);
    QCOMPARE(s.dropTargetUuid(index, "b"), anchor);

    // Mouse events go to the tile that was pressed, even when the pointer has left it, so the end
    // point is converted to that tile's coordinates and may lie outside it.
    const QPoint end = dragged->mapFrom(&s, inStrip);
    test::sendMouse(dragged, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    // The first move travels exactly the drag distance to start the drag; the second then takes
    // the pointer to its goal.
    test::sendMouse(dragged, QEvent::MouseMove, QPointF(20 + QApplication::startDragDistance(), 20),
                    Qt::NoButton, Qt::LeftButton);
    test::sendMouse(dragged, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    QVERIFY(s.dropIndicator() && s.dropIndicator()->isVisible());
    // The bar lies under the pointer during a drag, so it must let mouse events through.
    QVERIFY(s.dropIndicator()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QRect bar;
    // QRect::right() is the last column inside the tile, so the bar starts one further, directly
    // behind it. In front of a tile it begins one pixel earlier and covers the tile's first column
    // as well.
    if (pastTheEnd)
        bar = QRect(tiles[4]->geometry().right() + 1, over.top(), 2, over.height());
    else
        bar = QRect(over.left() - 1, over.top(), 2, over.height());
    QCOMPARE(s.dropIndicator()->geometry(), bar);
    test::sendMouse(dragged, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);

    // The favourites are checked in the panel's library and then as shown in the strip, since the
    // strip has to follow the change through its rebuild.
    QCOMPARE(favouritesOf(panel()), order);
    QStringList shown;
    // The tiles are fetched again because the drop can rebuild the strip, which leaves `tiles` and
    // `dragged` out of date.
    for (const QuickBrushTile* tile : s.favouriteTiles())
        shown << tile->uuid;
    QCOMPARE(shown, order);
    QVERIFY(!s.dropIndicator()->isVisible());
}

void TestOverlayBrushStrip::emptySlotMenuHasTheSlotsAndHide() {
    OverlayBrushStrip& s = strip();
    QuickBrushTile* empty = tilesOf(s).front();
    QStringList entries;
    bool seen = false;
    // Armed before the event is sent, because sending it does not return until the menu is closed.
    whenMenuOpens([&entries](QMenu* menu) { entries = actionTexts(menu); }, &seen);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), empty->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(empty, &event);
    QVERIFY(seen);
    // An empty slot has no preset, so the entries for favourites, moving and brush mode are
    // absent.
    QCOMPARE(entries, (QStringList{"Favourite Slots", "Recent Slots", "|", "Hide Quick Bar"}));
}

void TestOverlayBrushStrip::hideFromTheMenuStoresTheChoice() {
    OverlayBrushStrip& s = strip();
    QVERIFY(s.isVisible());
    // Hiding has to be announced as a layout edit, as that is how others learn that there is
    // something to store.
    QSignalSpy edited(&s, &OverlayPanel::layoutEdited);
    bool seen = false;
    whenMenuOpens(
        [](QMenu* menu) {
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Hide Quick Bar"))
                    action->trigger();
        },
        &seen);
    // An empty id stands for no preset, so the menu holds the general entries, including the one
    // for hiding.
    s.onTileContextMenu(QString(), QPoint(10, 10));
    QVERIFY(seen);
    QVERIFY(!s.isVisible());
    // The choice is kept in the layout as well as in the widget's visibility, and it is reported
    // once, not once for each.
    QVERIFY(!s.layout.visible);
    QCOMPARE(edited.count(), 1);
    // The manager stored it: a new strip on the same store starts hidden.
    QSettings store(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint"));
    QCOMPARE(store.value("overlay/brushStrip/visible").toBool(), false);
}

void TestOverlayBrushStrip::moveLeftOnTheFirstChangesNothingButRebuilds() {
    panel().library().favourites = {"a", "b", "c"};
    OverlayBrushStrip& s = strip();
    // Kept for comparing addresses and not for reading, because the rebuild may delete this tile.
    const QuickBrushTile* before = s.favouriteTiles()[0];
    const auto entriesOf = [&s](const QString& uuid) {
        QStringList entries;
        bool seen = false;
        whenMenuOpens(
            [&entries](QMenu* menu) {
                // The entries are recorded before the action is triggered, since its effect may
                // change or close the menu.
                entries = actionTexts(menu);
                for (QAction* action : menu->actions())
                    if (action->text() == QStringLiteral("Move Left"))
                        action->trigger();
            },
            &seen);
        s.onTileContextMenu(uuid, QPoint(10, 10));
        return entries;
    };
    const QStringList entries = entriesOf("a");
    // "Move Left" is offered for the first favourite too, although it has nowhere to go.
    QCOMPARE(entries.mid(0, 5),
             (QStringList{"Remove from Favourites", "Move Left", "Move Right", "Set Brush Mode", "|"}));
    // The tail is compared from the end, so the number of entries in between does not matter here.
    QCOMPARE(entries.mid(entries.size() - 4),
             (QStringList{"Favourite Slots", "Recent Slots", "|", "Hide Quick Bar"}));
    QCOMPARE(favouritesOf(panel()), (QStringList{"a", "b", "c"}));
    // The order is unchanged but the tile is a new object, which shows that the strip was rebuilt
    // all the same.
    QVERIFY(s.favouriteTiles()[0] != before);
    QCOMPARE(s.favouriteTiles()[0]->uuid, QStringLiteral("a"));
}

void TestOverlayBrushStrip::commonMenuStartsWithTheSlotCounts() {
    OverlayBrushStrip& s = strip();
    // The caller owns the returned menu. It is examined without being opened, so no timer is
    // needed.
    std::unique_ptr<QMenu> menu(s.buildContextMenu(QPoint(5, 5)));
    const QStringList entries = actionTexts(menu.get());
    QCOMPARE(entries.mid(0, 3), (QStringList{"Favourite Slots", "Recent Slots", "|"}));
    QVERIFY(!entries.contains("Favourites Position"));
}

void TestOverlayBrushStrip::aBrushSelectionInLassoModeLeavesTheMark() {
    panel().library().favourites = {"a", "b"};
    // Selected before the strip exists, so no signal can tell the strip about it. It has to ask
    // the panel for the current preset when it is built.
    QVERIFY(panel().selectPresetByUuid("a"));
    LassoPresetPanel lasso;
    OverlayBrushStrip& s = strip(nullptr, &lasso);
    QCOMPARE(s.currentUuid(), QStringLiteral("a"));
    QVERIFY(s.favouriteTiles()[0]->current);
    s.setLassoMode(true);
    QVERIFY(s.source().inLassoMode());
    // The lasso library has no presets: its empty slots with the lasso tooltip.
    QCOMPARE(tilesOf(s).front()->toolTip(),
             QStringLiteral("Empty favourite slot - right-click a lasso preset to favourite it"));
    // The mark is remembered instead of being written out, since what matters is that it does not
    // move.
    const QString mark = s.currentUuid();
    // The panel still emits presetSelected and the strip is connected to it, so it is the strip
    // that must disregard a brush while it shows lasso presets.
    QVERIFY(panel().selectPresetByUuid("b"));
    QCOMPARE(s.currentUuid(), mark);
    s.setLassoMode(false);
    // On leaving lasso mode the mark is read from the panel again, so the selection of "b" that
    // was passed over before now shows.
    QCOMPARE(s.currentUuid(), QStringLiteral("b"));
    QVERIFY(s.favouriteTiles()[1]->current);
    QVERIFY(!s.favouriteTiles()[0]->current);
}

void TestOverlayBrushStrip::lassoModeShowsLassoPresetsAndFavouritesThem() {
    // Written before the lasso panel is created, so the panel finds them when it loads its
    // library.
    const QStringList lasso = test::writeLassoPresets();
    // Lasso recents have a key of their own, so they do not mix with the brush recents.
    AppSettings::instance().settings.setValue("quickBrushes/lassoRecentUuids", QStringList{lasso[1]});
    LassoPresetPanel lassoPanel;
    OverlayBrushStrip& s = strip(nullptr, &lassoPanel);
    connect(&lassoPanel, &LassoPresetPanel::favouritesChanged, &s, &OverlayBrushStrip::rebuild);
    connect(&lassoPanel, &LassoPresetPanel::presetChosen, &s, &OverlayBrushStrip::onLassoPresetChosen);
    s.setLassoMode(true);
    auto tiles = tilesOf(s);
    // The favourites come first and the recents last, so the front tile is the stored favourite
    // and the back tile the recent one.
    QCOMPARE(tiles.front()->uuid, lasso[0]);
    QVERIFY(tiles.front()->lasso);
    QVERIFY(!tiles.front()->preview.isNull());
    QCOMPARE(tiles.back()->uuid, lasso[1]);
    QVERIFY(!s.recentsRect().isNull());

    QStringList entries;
    bool seen = false;
    whenMenuOpens(
        [&entries](QMenu* menu) {
            entries = actionTexts(menu);
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Add to Favourites"))
                    action->trigger();
        },
        &seen);
    s.onTileContextMenu(lasso[1], QPoint(10, 10));
    QVERIFY(seen);
    // No brush mode for a lasso preset.
    QCOMPARE(entries, (QStringList{"Add to Favourites", "|", "Favourite Slots", "Recent Slots", "|",
                                   "Hide Quick Bar"}));
    // Read back from the library folder, which shows that the new favourite was written to disk
    // and appended after the existing one.
    QCOMPARE(test::storedLassoFavourites(lassoPanel.libraryFolder()), (QStringList{lasso[0], lasso[1]}));
    QStringList starred;
    // The lasso panel's own tiles must show the star too. A tile knows just its index, so the id
    // is looked up in the library.
    for (const LassoPresetTile* tile : lassoPanel.tiles())
        if (tile->isFavourite())
            starred << QString::fromStdString(lassoPanel.library().presets[size_t(tile->index())].uuid);
    QCOMPARE(starred.size(), 2);
    QVERIFY(starred.contains(lasso[1]));
    QCOMPARE(s.favouriteTiles().size(), size_t(2));

    // The lasso panel's choice marks its tile; a brush choice does not.
    lassoPanel.choosePreset(lassoPanel.library().indexOfUuid(lasso[0].toStdString()));
    // Choosing in the lasso panel reaches the strip through the presetChosen connection, and here
    // the mark does follow.
    QCOMPARE(s.currentUuid(), lasso[0]);
    QVERIFY(s.favouriteTiles()[0]->current);
}

void TestOverlayBrushStrip::edgeDecidesOrientationAndTabSide_data() {
    QTest::addColumn<int>("edge");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("tabsRight");
    QTest::addColumn<QMargins>("margins");
    // The margins are left, top, right, bottom. The 22 is on the side of the tabs and the 7
    // opposite; 18 leaves room for the grip at the start and 10 closes the end. Each row turns the
    // same four values.
    QTest::newRow("left") << int(OverlayPanel::Left) << true << true << QMargins(7, 18, 22, 10);
    QTest::newRow("right") << int(OverlayPanel::Right) << true << false << QMargins(22, 18, 7, 10);
    QTest::newRow("top") << int(OverlayPanel::Top) << false << false << QMargins(18, 22, 10, 7);
}

void TestOverlayBrushStrip::edgeDecidesOrientationAndTabSide() {
    QFETCH(int, edge);
    QFETCH(bool, vertical);
    QFETCH(bool, tabsRight);
    QFETCH(QMargins, margins);
    panel().library().favourites = {"a", "b"};
    OverlayBrushStrip& s = strip();
    const QSize horizontal = s.size();
    // The size is asked for before the strip moves, so it must be predicted for an edge the strip
    // is not on: a vertical strip is the horizontal one with width and height swapped.
    QCOMPARE(s.sizeForEdge(OverlayPanel::Left), horizontal.transposed());
    QCOMPARE(s.sizeForEdge(OverlayPanel::Top), horizontal);
    s.snapToEdge(edge);
    QCOMPARE(s.isVertical(), vertical);
    QCOMPARE(s.tabsRight(), tabsRight);
    QCOMPARE(s.QWidget::layout()->contentsMargins(), margins);
    // With two favourites among the slots the strip is clearly longer than wide, so the longer
    // side tells its direction.
    QCOMPARE(s.size().height() > s.size().width(), vertical);
    // The grip band runs across the strip's start.
    QVERIFY(s.isDragHandle(vertical ? QPoint(20, 15) : QPoint(15, 20)));
    // The grip covers the first 16 pixels, 0 to 15, so position 16 no longer starts a drag of the
    // strip.
    QVERIFY(!s.isDragHandle(vertical ? QPoint(20, 16) : QPoint(16, 20)));
    QSettings store(QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint"));
    QCOMPARE(store.value("overlay/brushStrip/vertical").toBool(), vertical);
    QCOMPARE(store.value("overlay/brushStrip/tabsRight").toBool(), tabsRight);
    if (vertical) {
        // Along the strip now: the drop bar lies across the column.
        const QRect first = s.favouriteTiles()[0]->geometry();
        s.showDropIndicator(0);
        // In a column the bar takes the tile's width and lies in the 2 pixels directly above it,
        // without covering the tile.
        QCOMPARE(s.dropIndicator()->geometry(), QRect(first.left(), first.top() - 2, first.width(), 2));
        // One pixel below the first tile is past it, so the drop goes before the second, index 1.
        QCOMPARE(s.dropIndexAt(QPoint(first.center().x(), first.bottom() + 1)), 1);
    }
}

void TestOverlayBrushStrip::aClickGoesThroughTheDockedBarWhenThereIsOne_data() {
    QTest::addColumn<bool>("withBar");
    QTest::addColumn<QStringList>("recents");
    // Both rows expect the stored order. Clicking "d", which is already among the recents, must
    // not move it to the front, or the tile would jump away under the pointer.
    QTest::newRow("docked bar keeps the recents") << true << QStringList{"b", "c", "d"};
    QTest::newRow("panel alone") << false << QStringList{"b", "c", "d"};
}

void TestOverlayBrushStrip::aClickGoesThroughTheDockedBarWhenThereIsOne() {
    QFETCH(bool, withBar);
    QFETCH(QStringList, recents);
    AppSettings::instance().settings.setValue("quickBrushes/recentUuids", QStringList{"b", "c", "d"});
    std::unique_ptr<QuickBrushBar> bar;
    if (withBar) {
        // Created before the strip, which takes the pointer in its constructor. It is connected to
        // the panel as well, so a selection reaches the bar and the strip.
        bar = std::make_unique<QuickBrushBar>(&panel(), nullptr);
        connect(&panel(), &BrushPanel::presetSelected, bar.get(), &QuickBrushBar::onPresetSelected);
    }
    OverlayBrushStrip& s = strip(bar.get());
    QSignalSpy activated(&s, &OverlayBrushStrip::tileActivated);
    // The recents follow the favourite slots, so the last tile is the last recent.
    QuickBrushTile* recent = tilesOf(s).back();
    QCOMPARE(recent->uuid, QStringLiteral("d"));
    // The press alone is enough to select; no release is sent.
    test::sendMouse(recent, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(panel().currentUuid(), QStringLiteral("d"));
    // The strip reports the click once, no matter which of the two ways the selection took.
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("d"));
    QCOMPARE(QuickBrushBar::recentUuids(false), recents);
    QCOMPARE(s.currentUuid(), QStringLiteral("d"));
    // The tile is looked up again in case the click rebuilt the strip and `recent` is gone.
    QVERIFY(tilesOf(s).back()->current);
    // The docked bar goes before the canvas deletes the strip that holds its pointer.
    manager_.reset();
    // The bar is a local variable and dies at the end of this function, before cleanup() runs, so
    // the strip is destroyed here first. The resets in cleanup() then find null pointers and do
    // nothing.
    canvas_.reset();
    strip_ = nullptr;
}

QTEST_MAIN(TestOverlayBrushStrip)
#include "test_overlay_brush_strip.moc"
