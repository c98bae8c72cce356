// The lasso preset panel over a real library in a folder of the test's own: the grid the
// filter builds, choosing and stepping, the buttons' marks against the live settings, the
// drops of tiles, and the tiles' and headings' gestures and painting.
#include "lasso_preset_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>

using namespace vesk;
using namespace vesk::test;

namespace {

// Two folders ("Chalks" collapsed), two loose presets (one naming a folder that is gone).
void seedStandard(LassoHome& home) {
    // By library index: Chalk Wash 0, Ink Flat 1, Stray 2, Chalk Soft 3, Ink Fan 4. The grid shows
    // Chalk Wash, Stray, Ink Flat, Ink Fan instead, with the loose presets first and Chalk Soft
    // hidden in its shut folder. "gone" matches no folder of the list, which makes Stray loose
    // while its file still names one.
    home.seed({{"inks", "Inks", false}, {"chalks", "Chalks", true}}, {{"Chalk Wash", "u-wash", ""},
                                                                      {"Ink Flat", "u-flat", "inks"},
                                                                      {"Stray", "u-stray", "gone"},
                                                                      {"Chalk Soft", "u-soft", "chalks"},
                                                                      {"Ink Fan", "u-fan", "inks"}});
}

// The panel may take up the typed text with a delay, so QTRY_COMPARE runs the event loop until the
// filter has arrived. Grid checks are valid only after that. If it never arrives, the test is
// marked as failed but goes on in the caller.
void applyFilter(LassoPresetPanel& panel, const QString& text) {
    panel.findChild<QLineEdit*>()->setText(text);
    QTRY_COMPARE(panel.filterText(), text);
}

// Gives a text such as "Inks 2, Chalks 1 shut", or an empty one without headings. The state is the
// one the heading shows, which under a filter can differ from the flag stored in the library.
QString headerSummary(const LassoPresetPanel& panel) {
    QStringList parts;
    for (const LassoGroupHeader* h : panel.headers())
        parts
            << QStringLiteral("%1 %2%3").arg(h->name()).arg(h->count()).arg(h->isCollapsed() ? " shut" : "");
    return parts.join(QStringLiteral(", "));
}

// Recognised by how its text starts, and found while hidden too, because findChildren does not
// look at visibility. Null if there is no such label.
QLabel* emptyLabel(const LassoPresetPanel& panel) {
    for (QLabel* l : panel.findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("No ")))
            return l;
    return nullptr;
}

// The columns left and right themselves count as inside: with 2 and 96 on an image 98 wide, only
// columns 0, 1 and 97 are looked at, from row top down. The limit of 100 lies well above the
// tile's background grey of 28.
int brightPixelsOutside(const QImage& image, int left, int right, int top) {
    int count = 0;
    for (int y = top; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((x < left || x > right) && qGray(image.pixel(x, y)) > 100)
                ++count;
    return count;
}

} // namespace

// Tests that ask for visibility or send a drag show the panel first, since isVisible() is true
// only below a shown window and positions need a finished layout. The last three tests work on
// single tiles and headings without any panel or library.
class TestLassoPresetGrid : public QObject {
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void emptyStates();
    void folderToggle();
    void choosingAndStepping_data();
    void choosingAndStepping();
    void buttonsFollowTheLiveSettings();
    void previewsOnlyForWholeBuffers();
    void drops_data();
    void drops();
    void marksDuringADrag();
    void tileGestures();
    void tilePainting();
    void headingPainting();
};

// A heading without a match is left out, so its text is missing from the headers column. "Chalks
// 1" without "shut" means that the filter has opened the folder. Only an active filter puts "of 5"
// into the title.
void TestLassoPresetGrid::filter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QStringList>("tiles");
    QTest::newRow("none") << QString() << "Lasso Paint Presets (5)"
                          << "Inks 2, Chalks 1 shut"
                          << QStringList{"Chalk Wash", "Stray", "Ink Flat", "Ink Fan"};
    QTest::newRow("opens a shut folder") << "chalk"
                                         << "Lasso Paint Presets (2 of 5)"
                                         << "Chalks 1" << QStringList{"Chalk Wash", "Chalk Soft"};
    QTest::newRow("any letter case") << "INK"
                                     << "Lasso Paint Presets (2 of 5)"
                                     << "Inks 2" << QStringList{"Ink Flat", "Ink Fan"};
    QTest::newRow("loose by a lost folder") << "stray"
                                            << "Lasso Paint Presets (1 of 5)"
                                            << "" << QStringList{"Stray"};
    QTest::newRow("no match") << "zzz"
                              << "Lasso Paint Presets (0 of 5)"
                              << "" << QStringList{};
}

void TestLassoPresetGrid::filter() {
    QFETCH(QString, filter);
    QFETCH(QString, title);
    QFETCH(QString, headers);
    QFETCH(QStringList, tiles);
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    // A size and a shown window are needed before isVisible() says anything about the label and
    // the scroll area.
    panel.resize(240, 400);
    panel.show();
    if (!filter.isEmpty())
        applyFilter(panel, filter);
    QCOMPARE(panel.findChild<QGroupBox*>()->title(), title);
    QCOMPARE(headerSummary(panel), headers);
    QCOMPARE(tileNames(panel), tiles);
    QLabel* empty = emptyLabel(panel);
    QVERIFY(empty);
    // The label and the scroll area take turns: exactly one of them is visible, depending on
    // whether any tile is left. The label exists all the time, which is why it is found even in
    // the rows with matches.
    QCOMPARE(empty->isVisible(), tiles.isEmpty());
    QCOMPARE(panel.findChild<QScrollArea*>()->isVisible(), !tiles.isEmpty());
    if (tiles.isEmpty())
        QCOMPARE(empty->text(), QStringLiteral("No preset matches \"%1\".").arg(filter));
    // The filter only hides: the stored folder flag is untouched.
    QVERIFY(panel.library().groups[1].collapsed);
}

// Two cases that look alike but differ: a library with nothing in it shows the hint and a title
// without a count, while a single empty folder is enough to show the grid with its heading.
void TestLassoPresetGrid::emptyStates() {
    LassoHome home;
    {
        LassoPresetPanel panel;
        panel.show();
        QVERIFY(emptyLabel(panel)->isVisible());
        QVERIFY(emptyLabel(panel)->text().startsWith(QStringLiteral("No Lasso Paint presets yet.")));
        QCOMPARE(panel.findChild<QGroupBox*>()->title(), QStringLiteral("Lasso Paint Presets"));
    }
    // Seeded between the two panels, so it takes a new panel to show the folder.
    home.seed({{"empty", "Empty", false}}, {});
    LassoPresetPanel panel;
    panel.show();
    QVERIFY(!emptyLabel(panel)->isVisible());
    QCOMPARE(headerSummary(panel), QStringLiteral("Empty 0"));
}

// A press on the heading toggles the folder without waiting for the release, and the new state is
// saved at once. Chalks is shut from the start, so folding Inks leaves only the loose tiles.
void TestLassoPresetGrid::folderToggle() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    panel.resize(240, 400);
    panel.show();
    QSignalSpy changed(&panel, &LassoPresetPanel::libraryChanged);
    LassoGroupHeader* inks = headerWithId(panel, QStringLiteral("inks"));
    sendMouse(inks, QEvent::MouseButtonPress, QPoint(30, 10), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(tileNames(panel), (QStringList{"Chalk Wash", "Stray"}));
    QCOMPARE(changed.count(), 1);
    // The middle field is the collapsed flag, now 1.
    QVERIFY(home.fileBytes(QStringLiteral("groups.txt")).contains("inks\t1\tInks"));
    // Folded while filtering: the flag flips, the heading stays open until the search ends.
    applyFilter(panel, QStringLiteral("ink"));
    QCOMPARE(headerSummary(panel), QStringLiteral("Inks 2"));
    // The heading is looked up again, because the pointer taken before the filter may no longer be
    // the one on show.
    sendMouse(headerWithId(panel, QStringLiteral("inks")), QEvent::MouseButtonPress, QPoint(30, 10),
              Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(tileNames(panel), (QStringList{"Ink Flat", "Ink Fan"}));
    // The first press had stored 1, and this one turns it back to 0, although the filtered heading
    // looked open both before and after it.
    QVERIFY(!panel.library().groups[0].collapsed);
}

// The four visible tiles form a ring. From Ink Fan at place 3, one step on leads to 4, which wraps
// to place 0; from Chalk Wash at 0, one back leads to place 3. Without a current preset, a step
// forward starts at the first tile and a step back at the last. An empty expectation means that
// nothing is chosen.
void TestLassoPresetGrid::choosingAndStepping_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("expected");
    // Tile order: Chalk Wash, Stray, Ink Flat, Ink Fan (Chalks is shut).
    QTest::newRow("forward") << "Stray" << 1 << "Ink Flat";
    QTest::newRow("wraps past the end") << "Ink Fan" << 1 << "Chalk Wash";
    QTest::newRow("wraps before the start") << "Chalk Wash" << -1 << "Ink Fan";
    QTest::newRow("two back") << "Ink Flat" << -2 << "Chalk Wash";
    QTest::newRow("none, forward") << "" << 1 << "Chalk Wash";
    QTest::newRow("none, back") << "" << -1 << "Ink Fan";
    QTest::newRow("no step") << "Stray" << 0 << "";
}

// Steps follow the tiles as shown and not the library: after Stray, index 2, the library has Chalk
// Soft, but that one is hidden in a shut folder, so the step goes to Ink Flat. The name returned,
// the signal, the current uuid and the selected tile must all agree.
void TestLassoPresetGrid::choosingAndStepping() {
    QFETCH(QString, current);
    QFETCH(int, step);
    QFETCH(QString, expected);
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    panel.resize(240, 400);
    panel.show();
    // A tile's index() is its index in the library, the number choosePreset takes, and not its
    // place in the grid.
    if (!current.isEmpty())
        panel.choosePreset(tileNamed(panel, current)->index());
    // Created after the starting choice, so that it counts the step alone.
    QSignalSpy chosen(&panel, &LassoPresetPanel::presetChosen);
    QCOMPARE(panel.stepPreset(step), expected);
    if (expected.isEmpty()) {
        QCOMPARE(chosen.count(), 0);
        return;
    }
    QCOMPARE(chosen.count(), 1);
    const auto preset = chosen.at(0).at(0).value<LassoPaintPreset>();
    QCOMPARE(QString::fromStdString(preset.name), expected);
    QCOMPARE(panel.currentPresetUuid(), QString::fromStdString(preset.uuid));
    // Checks all tiles, so the one selected before must have lost its mark.
    for (const LassoPresetTile* tile : panel.tiles())
        QCOMPARE(tile->isSelected(), tile->name() == expected);
}

// Update and Delete need a current preset. The marks on Update and Save As are told apart from the
// plain look by the style sheet: it is empty as long as the live settings match, and both buttons
// get the same one when they do not.
void TestLassoPresetGrid::buttonsFollowTheLiveSettings() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    QPushButton* update = panelButton(&panel, QStringLiteral("Update"));
    QPushButton* saveAs = panelButton(&panel, QStringLiteral("Save As"));
    QPushButton* remove = panelButton(&panel, QStringLiteral("Delete"));
    QVERIFY(!update->isEnabled() && !remove->isEnabled());

    QSignalSpy chosen(&panel, &LassoPresetPanel::presetChosen);
    // Indices just outside 0 to 4 are ignored: no signal is sent and no preset becomes current.
    panel.choosePreset(-1);
    panel.choosePreset(5);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(panel.currentPresetUuid(), QString());

    const int flat = panel.library().indexOfUuid("u-flat");
    panel.choosePreset(flat);
    QVERIFY(update->isEnabled() && remove->isEnabled());
    // A copy, so that the change of bevel below alters the live settings only and not the stored
    // preset.
    LassoPaintSettings live = panel.library().presets[size_t(flat)].settings;
    panel.setLiveSettings(live);
    QVERIFY(update->styleSheet().isEmpty());
    QVERIFY(saveAs->styleSheet().isEmpty());
    live.bevel = 0.25f;
    panel.setLiveSettings(live);
    QVERIFY(!update->styleSheet().isEmpty());
    QCOMPARE(saveAs->styleSheet(), update->styleSheet());
    // Another preset with those settings is plain again.
    panel.setLiveSettings(panel.library().presets[0].settings);
    QVERIFY(update->styleSheet().isEmpty());
}

// A preview is used only if its buffer has exactly width * height * 4 bytes. For 4 x 3 that is 48:
// 47 is one byte short and 52 one pixel too long. "No Width" has the matching length, 0 * 3 * 4 =
// 0, but still makes no image.
void TestLassoPresetGrid::previewsOnlyForWholeBuffers() {
    LassoHome home;
    LassoLibrary library(home.folder());
    // No seed runs here, so the test sees to it that the folder exists before presets are written;
    // mkpath also succeeds if it is already there.
    QVERIFY(QDir().mkpath(home.folder()));
    const struct {
        const char* name;
        int width, height;
        size_t bytes;
    } rows[] = {{"Whole", 4, 3, 48}, {"Short", 4, 3, 47}, {"Long", 4, 3, 52}, {"No Width", 0, 3, 0}};
    for (const auto& row : rows) {
        LassoPaintPreset p;
        p.name = row.name;
        p.previewWidth = row.width;
        p.previewHeight = row.height;
        p.previewPixels.assign(row.bytes, 200);
        p.previewVersion = 9;
        library.appendPreset(p);
    }
    LassoPresetPanel panel;
    // A bad buffer costs a preset its picture but not its tile.
    QCOMPARE(tileNames(panel).size(), 4);
    const QImage whole = tileNamed(panel, QStringLiteral("Whole"))->preview();
    QCOMPARE(whole.size(), QSize(4, 3));
    // The last pixel of the image, so the buffer was read to its end. All four channels are 200
    // because each byte is.
    QCOMPARE(whole.pixelColor(3, 2), QColor(200, 200, 200, 200));
    for (const char* name : {"Short", "Long", "No Width"})
        QVERIFY2(tileNamed(panel, QString::fromLatin1(name))->preview().isNull(), name);
}

// A drop on a tile places the preset before or after it and gives it that tile's folder; a drop on
// a heading changes the folder alone. The order column is the library's, not the grid's. refiled
// tells whether the preset's own file must change, which is so exactly when its folder does.
void TestLassoPresetGrid::drops_data() {
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target"); // a tile's name, "#id" for a heading, "" for nothing
    QTest::addColumn<int>("side");       // 0 left half, 1 right half
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("refiled");
    const QStringList seeded{"Chalk Wash", "Ink Flat", "Stray", "Chalk Soft", "Ink Fan"};
    QTest::newRow("left half: before")
        << "Ink Fan"
        << "Chalk Wash" << 0 << QStringList{"Ink Fan", "Chalk Wash", "Ink Flat", "Stray", "Chalk Soft"} << ""
        << true;
    // The target's place shifts once the dragged preset is taken out: without Chalk Wash, Stray
    // moves from 2 to 1, and the place after it is 2. Both are loose, so only the order changes.
    QTest::newRow("right half: after")
        << "Chalk Wash"
        << "Stray" << 1 << QStringList{"Ink Flat", "Stray", "Chalk Wash", "Chalk Soft", "Ink Fan"} << ""
        << false;
    // Taking out Chalk Wash moves Ink Fan from 4 to 3, and the preset is put in at 3, just before
    // it.
    QTest::newRow("into another folder's tiles")
        << "Chalk Wash"
        << "Ink Fan" << 0 << QStringList{"Ink Flat", "Stray", "Chalk Soft", "Chalk Wash", "Ink Fan"} << "inks"
        << true;
    // Stray already follows Ink Flat in the library, so the order stays and only the folder
    // becomes "inks".
    QTest::newRow("same place, refiled") << "Stray"
                                         << "Ink Flat" << 1 << seeded << "inks" << true;
    QTest::newRow("on a heading") << "Chalk Wash"
                                  << "#chalks" << 0 << seeded << "chalks" << true;
    QTest::newRow("on its own folder's heading") << "Ink Flat"
                                                 << "#inks" << 0 << seeded << "inks" << false;
    QTest::newRow("on itself") << "Ink Flat"
                               << "Ink Flat" << 0 << seeded << "inks" << false;
    QTest::newRow("on nothing") << "Ink Flat"
                                << "" << 0 << seeded << "inks" << false;
}

void TestLassoPresetGrid::drops() {
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(int, side);
    QFETCH(QStringList, order);
    QFETCH(QString, folder);
    QFETCH(bool, refiled);
    LassoHome home;
    // Not seedStandard(): here Chalks is open, so that all five presets have a tile to drag or to
    // aim at, and Stray has no lost folder, so that an empty id in the folder column can be
    // compared as it is.
    home.seed({{"inks", "Inks", false}, {"chalks", "Chalks", false}}, {{"Chalk Wash", "u-wash", ""},
                                                                       {"Ink Flat", "u-flat", "inks"},
                                                                       {"Stray", "u-stray", ""},
                                                                       {"Chalk Soft", "u-soft", "chalks"},
                                                                       {"Ink Fan", "u-fan", "inks"}});
    LassoPresetPanel panel;
    panel.resize(240, 500);
    panel.show();
    // The drop positions are worked out in screen coordinates, which are reliable only once the
    // window is up and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QByteArray orderBefore = home.fileBytes(QStringLiteral("order.txt"));
    LassoPresetTile* source = tileNamed(panel, dragged);
    // Copied before the drag, since the panel may replace its tiles after a drop and source must
    // not be used then.
    const std::string uuid = source->uuid().toStdString();
    const QByteArray fileBefore = home.fileBytes(QString::fromStdString(uuid) + ".lassoset");

    QPoint globalTarget;
    if (target.startsWith('#')) {
        LassoGroupHeader* header = headerWithId(panel, target.mid(1));
        globalTarget = header->mapToGlobal(QPoint(40, 10));
    } else if (!target.isEmpty()) {
        LassoPresetTile* t = tileNamed(panel, target);
        // Five pixels in from the left or right edge, clearly within one half of the tile.
        globalTarget = t->mapToGlobal(QPoint(side ? t->width() - 5 : 5, 30));
    } else {
        // The bottom right corner of the panel, away from tiles and headings.
        globalTarget = panel.mapToGlobal(QPoint(panel.width() - 4, panel.height() - 4));
    }
    QSignalSpy chosen(&panel, &LassoPresetPanel::presetChosen);
    dragTileTo(source, globalTarget);
    QCOMPARE(chosen.count(), 1); // the press only

    QCOMPARE(libraryNames(panel.library()), order);
    // Looked up anew, because the drop may have moved the preset. The current mark has to move
    // along with it.
    const int at = panel.library().indexOfUuid(uuid);
    QCOMPARE(QString::fromStdString(panel.library().presets[size_t(at)].groupId), folder);
    QCOMPARE(panel.currentIndex(), at);
    QCOMPARE(panel.currentPresetUuid(), QString::fromStdString(uuid));
    const bool moved = order != QStringList{"Chalk Wash", "Ink Flat", "Stray", "Chalk Soft", "Ink Fan"};
    // The order file must change if the order did and stay byte for byte the same if not. The line
    // below asks the same of the preset's own file and its folder.
    QCOMPARE(home.fileBytes(QStringLiteral("order.txt")) != orderBefore, moved);
    QCOMPARE(home.fileBytes(QString::fromStdString(uuid) + ".lassoset") != fileBefore, refiled);
    // What the panel holds is what a fresh load reads.
    LassoLibrary reread(home.folder());
    reread.load();
    QCOMPARE(libraryNames(reread), order);
    // -1 means no mark: the drag must not leave one behind on any tile, wherever it ended.
    for (const LassoPresetTile* tile : panel.tiles())
        QCOMPARE(tile->dropSide(), -1);
}

// While a tile is dragged, the tile under the pointer shows the side it would land on and a
// heading under it lights up; the dragged tile never marks itself.
void TestLassoPresetGrid::marksDuringADrag() {
    LassoHome home;
    seedStandard(home);
    LassoPresetPanel panel;
    panel.resize(240, 500);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    LassoPresetTile* dragged = tileNamed(panel, QStringLiteral("Chalk Wash"));
    LassoPresetTile* target = tileNamed(panel, QStringLiteral("Ink Flat"));
    LassoGroupHeader* chalks = headerWithId(panel, QStringLiteral("chalks"));
    const QPoint start(20, 20);
    // During a drag the moves go on arriving at the tile that was pressed, wherever the pointer
    // is. A point on another widget is therefore turned into screen coordinates and then into the
    // dragged tile's own, where it may well lie outside its bounds.
    const auto moveTo = [&](QWidget* over, QPoint at) {
        sendMouse(dragged, QEvent::MouseMove, dragged->mapFromGlobal(over->mapToGlobal(at)), Qt::NoButton,
                  Qt::LeftButton);
    };
    sendMouse(dragged, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    moveTo(target, QPoint(target->width() - 4, 30));
    // 1 is the right half and 0 the left, as in the rows of drops_data().
    QCOMPARE(target->dropSide(), 1);
    QCOMPARE(dragged->dropSide(), -1);
    moveTo(target, QPoint(3, 30));
    QCOMPARE(target->dropSide(), 0);
    moveTo(dragged, QPoint(dragged->width() - 4, 30));
    QCOMPARE(dragged->dropSide(), -1);
    // Moving on to the dragged tile also has to clear the mark the last target had.
    QCOMPARE(target->dropSide(), -1);
    moveTo(chalks, QPoint(50, 10));
    QVERIFY(chalks->dropHighlight());
    QVERIFY(!headerWithId(panel, QStringLiteral("inks"))->dropHighlight());
    moveTo(target, QPoint(30, 30));
    QVERIFY(!chalks->dropHighlight());
    // Released near the panel's corner. All marks must be gone afterwards, whatever the drag had
    // lit up before.
    sendMouse(dragged, QEvent::MouseButtonRelease, dragged->mapFromGlobal(panel.mapToGlobal(QPoint(2, 2))),
              Qt::LeftButton, Qt::NoButton);
    for (const LassoPresetTile* tile : panel.tiles())
        QCOMPARE(tile->dropSide(), -1);
    QVERIFY(!chalks->dropHighlight());
}

// The signals write into one list, so their order is checked along with their number. A left press
// reports the click at once, before it is known whether a drag follows; a drag thus begins with a
// click on the same tile. The 3 is the index given to the tile.
void TestLassoPresetGrid::tileGestures() {
    LassoPresetTile tile;
    tile.setIndex(3);
    tile.resize(98, 62);
    tile.show();
    QStringList events;
    connect(&tile, &LassoPresetTile::clicked, this,
            [&](int i) { events << QStringLiteral("clicked %1").arg(i); });
    connect(&tile, &LassoPresetTile::dragBegan, this,
            [&](int i) { events << QStringLiteral("began %1").arg(i); });
    connect(&tile, &LassoPresetTile::dragMoved, this, [&](QPoint) { events << QStringLiteral("moved"); });
    connect(&tile, &LassoPresetTile::dragEnded, this, [&](QPoint) { events << QStringLiteral("ended"); });

    const QPoint start(40, 30);
    sendMouse(&tile, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&tile, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(events, QStringList{"clicked 3"});

    events.clear();
    const int distance = QApplication::startDragDistance();
    sendMouse(&tile, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Short of the distance, measured as |dx| + |dy|: a diagonal that a straight length would pass.
    const int dx = (distance - 1) / 2, dy = distance - 1 - dx;
    sendMouse(&tile, QEvent::MouseMove, start + QPoint(dx, dy), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(events, QStringList{"clicked 3"});
    // With a start distance of 10, the move above went 4 + 5 = 9 and did nothing, and this one
    // makes it 10. The move that reaches the distance sends both the start and a first position.
    sendMouse(&tile, QEvent::MouseMove, start + QPoint(dx + 1, dy), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(events, (QStringList{"clicked 3", "began 3", "moved"}));
    sendMouse(&tile, QEvent::MouseMove, start + QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(&tile, QEvent::MouseButtonRelease, start + QPoint(20, 0), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(events, (QStringList{"clicked 3", "began 3", "moved", "moved", "ended"}));

    events.clear();
    // The right button neither chooses nor drags.
    sendMouse(&tile, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
    sendMouse(&tile, QEvent::MouseButtonRelease, start, Qt::RightButton, Qt::NoButton);
    QCOMPARE(events, QStringList{});
}

// Samples single pixels of a tile of 98 x 62, so the numbers below hold only for this size.
void TestLassoPresetGrid::tilePainting() {
    LassoPresetTile tile;
    tile.resize(98, 62);
    tile.setName(QStringLiteral("A very long preset name that cannot fit on one small tile"));
    QCOMPARE(tile.toolTip(), tile.name());
    tile.show();
    QImage image = tile.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The name is elided to the width less four, in a row that starts two pixels in (its shadow
    // one further); unelided and centred, it would spill out on both sides.
    QVERIFY(brightPixelsOutside(image, 2, 96, 62 - 12) == 0);
    // The counterpart of the check above: there is bright text beside the middle, so the zero
    // there does not come from a name that was never drawn.
    QVERIFY(brightPixelsOutside(image, 40, 56, 62 - 12) > 0);
    QCOMPARE(QColor(image.pixel(50, 20)), QColor(28, 28, 28));

    // Hovered but not selected: both frames at 60 %; selected: at full strength.
    const auto blend = [](int c, int over) { return qRound(over * 0.6 + c * 0.4); };
    // Set by hand, because no real pointer rests on the tile during the test.
    tile.setAttribute(Qt::WA_UnderMouse, true);
    image = tile.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The outer frame is white over the background: 255 * 0.6 + 28 * 0.4 = 164.2, so 164. The
    // inner one gives 152 for red and 100 for green. One step of difference is allowed for
    // rounding.
    QVERIFY(qAbs(qRed(image.pixel(0, 20)) - blend(28, 255)) <= 1);
    QVERIFY(qAbs(qRed(image.pixel(97, 20)) - blend(28, 255)) <= 1);
    QVERIFY(qAbs(qRed(image.pixel(1, 20)) - blend(28, 234)) <= 1);
    QVERIFY(qAbs(qGreen(image.pixel(1, 20)) - blend(28, 148)) <= 1);
    tile.setSelected(true);
    image = tile.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QColor(image.pixel(0, 20)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(1, 20)), QColor(234, 148, 40));
    // Both frames are one pixel wide, so the third column shows the background again.
    QCOMPARE(QColor(image.pixel(2, 20)), QColor(28, 28, 28));

    // A drop mark on the right edge, a preview stretched over all but the bottom four rows.
    tile.setSelected(false);
    // Without hover and selection no frame is drawn that could cover the mark at the edge.
    tile.setAttribute(Qt::WA_UnderMouse, false);
    tile.setDropSide(1);
    QImage preview(8, 8, QImage::Format_RGBA8888);
    preview.fill(QColor(0, 200, 0));
    tile.setPreview(preview);
    // The name is drawn over the lowest rows, where the preview's end is sampled next, so it has
    // to be empty.
    tile.setName(QString());
    image = tile.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QColor(image.pixel(96, 30)), QColor(120, 170, 255));
    // 62 - 4 = 58 rows belong to the preview, 0 to 57. This is the last of them; row 59 below lies
    // outside and shows the background.
    QCOMPARE(QColor(image.pixel(50, 57)), QColor(0, 200, 0));
    QCOMPARE(QColor(image.pixel(50, 59)), QColor(28, 28, 28));
}

void TestLassoPresetGrid::headingPainting() {
    // Finds the last column with bright text, or -1 if there is none. It starts at column 18 to
    // leave out the arrow at the left, which is bright as well.
    const auto rightmostText = [](LassoGroupHeader& header) {
        const QImage image = header.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 18; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 150)
                    right = std::max(right, x);
        return right;
    };
    LassoGroupHeader counted, uncounted;
    for (LassoGroupHeader* h : {&counted, &uncounted}) {
        h->setName(QStringLiteral("Inks"));
        h->resize(200, 20);
        h->show();
    }
    // A count of 0 is still written out, while a heading whose count was never set shows its name
    // alone. With the same name on both, the counted text must therefore reach further right.
    counted.setCount(0);
    QVERIFY(rightmostText(counted) > rightmostText(uncounted) + 10);

    QImage image = counted.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QColor(image.pixel(190, 2)), QColor(44, 44, 48));
    // Open, the arrow points down; shut, it points right and fills the lower left corner.
    QCOMPARE(QColor(image.pixel(9, 9)), QColor(200, 200, 200));
    // This point lies in the arrow's lower left corner: background while the arrow points down,
    // and the arrow's colour once the folder is shut.
    QCOMPARE(QColor(image.pixel(6, 12)), QColor(44, 44, 48));
    counted.setCollapsed(true);
    counted.setDropHighlight(true);
    image = counted.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Taken near the right end, past the short text, so it shows the heading's plain background,
    // which changes under a dragged tile.
    QCOMPARE(QColor(image.pixel(190, 2)), QColor(70, 90, 120));
    QCOMPARE(QColor(image.pixel(6, 12)), QColor(200, 200, 200));
}

// As in the other test program, main() comes from this macro, and the moc include after it belongs
// to the class defined above.
QTEST_MAIN(TestLassoPresetGrid)
#include "test_lasso_preset_grid.moc"
