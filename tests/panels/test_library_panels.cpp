// The texture and tip-shape panels on the offscreen platform, over real libraries in folders of
// the test's own: the "Move to Group" submenu, the clicks that pick or only select, the capture
// button, and the background timers that load colour textures and build tip-shape thumbnails.
#include "../ui/main_window_test_util.h"
#include "brush/stamp_library.h"
#include "brush/stamp_swatch.h"
#include "brush/texture_swatch.h"
#include "library_panels_fixture.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/library/library_group_browser.h"
#include "ui/library/library_swatch_tile.h"
#include "ui/panels/asset_group_menu.h"
#include "ui/panels/stamps_panel.h"
#include "ui/panels/textures_panel.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vesk;
using test::sendMouse;

namespace {

// Gives the first match, or null. Some tests use the result unchecked, so a changed button text
// would crash them instead of failing a check.
QPushButton* buttonNamed(QWidget* panel, const QString& text) {
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Looks the tile up by key on every call. The tests ask again after a change instead of holding on
// to a pointer the browser owns.
LibrarySwatchTile* tileOf(LibraryGroupBrowser* browser, const QString& key) {
    for (LibrarySwatchTile* tile : browser->tiles())
        if (tile->key() == key)
            return tile;
    return nullptr;
}

// A full click needs both events. The last button argument is the set still held down, which is
// empty by the time of the release, as Qt itself reports it.
void clickTile(LibrarySwatchTile* tile, Qt::KeyboardModifiers mods) {
    sendMouse(tile, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, mods);
    sendMouse(tile, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::LeftButton, Qt::NoButton, mods);
}

// A plain search of the entries, independent of the library's own lookup. It gives -1 for an
// unknown id.
int indexOfId(const TextureLibrary& library, const std::string& id) {
    for (size_t i = 0; i < library.entries.size(); ++i)
        if (library.entries[i].id == id)
            return int(i);
    return -1;
}

// The id must exist: -1 turned into size_t would index far outside the list. The reference lasts
// only while the library's entries stay in place.
const TexturePreset& entryOf(const TextureLibrary& library, const std::string& id) {
    return library.entries[size_t(indexOfId(library, id))];
}

// An entry can lack its asset altogether or have one without pixels yet; both count as not loaded.
bool loaded(const TexturePreset& e) {
    return e.asset && e.asset->hasPixels();
}

AssetGroupList twoGroups() {
    AssetGroupList groups;
    // The second name has an ampersand in it because menus read a single one as a shortcut mark,
    // so the label must be escaped.
    groups.groups = {LibraryGroup{"grp-a", "Alpha", false}, LibraryGroup{"grp-s", "Salt & Pepper", true}};
    return groups;
}

const std::string kGood = "good";     // colour, readable
const std::string kBroken = "broken"; // colour, its colour plane cut off
const std::string kGrey = "grey";     // grey only

} // namespace

// Each test and data row gets its own settings and home. The two kinds of library are written only
// by the tests that need them, always before the panel that shows them.
class TestLibraryPanels : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void moveToGroupMenu_data();
    void moveToGroupMenu();

    void texturesPanelFrame();
    void plainClickPicksATexture();
    void modifierClickOnlySelects_data();
    void modifierClickOnlySelects();
    void captureButton_data();
    void captureButton();
    void loadingTimerLoadsEachColourTextureOnce();

    void stampsPanelWithoutLibrary();
    void thumbnailTimerBuildsTheMissingOnes();
    void stampClicks_data();
    void stampClicks();

private:
    // Three textures in the panel's own library folder: see kGood, kBroken and kGrey.
    void writeTextureLibrary();
    // Three tip shapes in a brush folder of the test's own, loaded into stamps_.
    void loadStampLibrary();

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> brushes_;
    // Stays null in the texture tests. Panels are given its address, and as locals of the tests
    // they are destroyed before cleanup frees it.
    std::unique_ptr<StampLibrary> stamps_;
};

// The home must be in place before a library or panel is made, because the texture library's
// default folder is expected to lie under it.
void TestLibraryPanels::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    home_ = std::make_unique<test::ScopedHome>();
}

// Resets in the reverse of the order of creation; a pointer that was never set in this test is
// simply left null.
void TestLibraryPanels::cleanup() {
    stamps_.reset();
    brushes_.reset();
    home_.reset();
    store_.reset();
}

void TestLibraryPanels::writeTextureLibrary() {
    // A library is made for a moment just to ask for its default folder, the one the panel will
    // read.
    const std::filesystem::path folder = TextureLibrary().folder;
    // Checked before the first write, so that a wrong home cannot lead the test to write into a
    // real library folder.
    QVERIFY(QString::fromStdString(folder.string()).startsWith(home_->path()));
    test::writeTexture(folder, kGood, "Red and blue", test::stripes(Qt::red, Qt::blue), true);
    test::writeTexture(folder, kBroken, "Cut short", test::stripes(Qt::green, Qt::yellow), true);
    // The same stripes as the good texture, but stored without a colour plane, so the two differ
    // only in what there is to load.
    test::writeTexture(folder, kGrey, "Grey", test::stripes(Qt::red, Qt::blue), false);
    // The file has to be whole before it is cut, so this comes after the writing.
    test::truncateTexture(folder, kBroken);
}

void TestLibraryPanels::loadStampLibrary() {
    brushes_ = std::make_unique<QTemporaryDir>();
    for (const char* name : {"disc.png", "dot.png", "round.png"})
        test::writeTipShape(brushes_->filePath(QString::fromLatin1(name)));
    stamps_ = std::make_unique<StampLibrary>();
    stamps_->load(brushes_->path().toStdString());
    // A failed check returns from this helper alone; the calling test runs on and is still marked
    // as failed.
    QCOMPARE(stamps_->entries.size(), size_t(3));
}

// Lines "label|" as the menu shows them, the disabled entries named apart, and each entry's
// data: "new" for none, "ungroup" for the empty text, else the group id.
void TestLibraryPanels::moveToGroupMenu_data() {
    QTest::addColumn<bool>("withGroups");
    QTest::addColumn<QString>("currentGroup");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<QStringList>("data");

    // A doubled ampersand is how menu text spells a literal one. "-" is a separator, and
    // separators are left out of the data list below, so six lines go with four data values.
    const QStringList grouped = {"Ungrouped|", "-", "Alpha|", "Salt && Pepper|", "-", "New Group...|"};
    const QStringList groupedData = {"ungroup", "grp-a", "grp-s", "new"};
    // The group an item is already in is disabled, since moving there would change nothing; an
    // item in no group has "Ungrouped" disabled.
    QTest::newRow("ungrouped item") << true << "" << grouped << QStringList{"Ungrouped"} << groupedData;
    QTest::newRow("item of the first group")
        << true << "grp-a" << grouped << QStringList{"Alpha"} << groupedData;
    QTest::newRow("item of the second group")
        << true << "grp-s" << grouped << QStringList{"Salt && Pepper"} << groupedData;
    QTest::newRow("no groups") << false << "" << QStringList{"Ungrouped|", "-", "New Group...|"}
                               << QStringList{"Ungrouped"} << QStringList{"ungroup", "new"};
    // A membership whose group has gone: the item may still be taken out.
    QTest::newRow("no groups, stale group id")
        << false << "grp-gone" << QStringList{"Ungrouped|", "-", "New Group...|"} << QStringList{}
        << QStringList{"ungroup", "new"};
}

void TestLibraryPanels::moveToGroupMenu() {
    QFETCH(bool, withGroups);
    QFETCH(QString, currentGroup);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, disabled);
    QFETCH(QStringList, data);

    QMenu menu;
    // An entry added beforehand shows that the submenu is appended to the menu and does not
    // replace its contents.
    menu.addAction(QStringLiteral("Rename..."));
    // The group list is a temporary that is gone after this statement, so the checks below read
    // what the menu holds itself.
    QMenu* sub = buildMoveToGroupMenu(&menu, withGroups ? twoGroups() : AssetGroupList(), currentGroup);
    QVERIFY(sub);
    QCOMPARE(menu.actions().size(), 2);
    QCOMPARE(menu.actions().last()->menu(), sub);
    QCOMPARE(sub->title(), QStringLiteral("Move to Group"));
    QCOMPARE(test::menuLines(sub), lines);

    QStringList off;
    QStringList kinds;
    for (const QAction* a : sub->actions()) {
        if (a->isSeparator())
            continue;
        if (!a->isEnabled())
            off << a->text();
        const QVariant d = a->data();
        // "New Group..." carries no data at all, while "Ungrouped" carries an empty text. Both
        // would read as empty through toString, so validity is tested first.
        if (!d.isValid())
            kinds << QStringLiteral("new");
        else if (d.typeId() == QMetaType::QString && d.toString().isEmpty())
            kinds << QStringLiteral("ungroup");
        else
            kinds << d.toString();
    }
    QCOMPARE(off, disabled);
    QCOMPARE(kinds, data);
}

void TestLibraryPanels::texturesPanelFrame() {
    // The files must exist before the panel does, because the panel reads its library while it is
    // being constructed.
    writeTextureLibrary();
    TexturesPanel panel;
    QVERIFY(panel.autoFillBackground());
    QCOMPARE(panel.palette().color(QPalette::Window), QColor(Qt::black));

    // The library is loaded with the panel and every texture has its tile, grey until loaded.
    QCOMPARE(panel.library().entries.size(), size_t(3));
    QCOMPARE(panel.browser()->tiles().size(), size_t(3));
    for (const std::string& id : {kGood, kBroken, kGrey}) {
        LibrarySwatchTile* tile = tileOf(panel.browser(), QString::fromStdString(id));
        QVERIFY(tile);
        QCOMPARE(tile->name(), QString::fromStdString(entryOf(panel.library(), id).name));
        // The tile must match the swatch made directly from the entry at 64 pixels. As no asset is
        // loaded yet, this is the grey version.
        QCOMPARE(tile->image(), textureSwatchImage(entryOf(panel.library(), id), 64));
        QVERIFY(!loaded(entryOf(panel.library(), id)));
    }

    const QList<QPair<QString, QString>> buttons = {
        {"Import...", "Import one or more images into the texture library"},
        {"Delete", "Delete the selected texture from the library"},
        {"Edit...", "Open the selected texture in the pattern editor - quick offset, remove seams, rotate, "
                    "adjustments etc"},
        {"Paint...", "Open the selected texture as a full document you can paint on, with every tool.  Save "
                     "writes it back to texture library"},
    };
    for (const auto& [text, tip] : buttons) {
        QPushButton* b = buttonNamed(&panel, text);
        // The message names the button, since a failure inside the loop would not otherwise tell
        // which one was missing.
        QVERIFY2(b, qPrintable(text));
        QCOMPARE(b->toolTip(), tip);
    }
    // Nothing is current yet, so there is nothing to edit or paint.
    QCOMPARE(panel.currentIndex(), -1);
    QVERIFY(!buttonNamed(&panel, "Edit...")->isEnabled());
    QVERIFY(!buttonNamed(&panel, "Paint...")->isEnabled());

    auto* capture = panel.findChild<QToolButton*>();
    QVERIFY(capture);
    QCOMPARE(capture->text(), QStringLiteral("Define Texture from Selection"));
    QCOMPARE(capture->toolButtonStyle(), Qt::ToolButtonTextOnly);
    // In this mode the main part and the arrow act separately: one captures at once, the other
    // opens the menu of sources.
    QCOMPARE(capture->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(capture->toolTip(), QStringLiteral("Capture the selected area as a new texture and open it for "
                                                "editing. With nothing selected you get the whole canvas"));
    QVERIFY(capture->menu());
    QCOMPARE(test::menuLines(capture->menu()),
             (QStringList{"From Current Layer|", "From All Visible Layers|"}));
}

void TestLibraryPanels::plainClickPicksATexture() {
    writeTextureLibrary();
    TexturesPanel panel;
    QSignalSpy picked(&panel, &TexturesPanel::textureSelected);
    // The cut file is among them: a texture can be picked whether or not its colours can be
    // loaded.
    for (const std::string& id : {kGrey, kGood, kBroken}) {
        clickTile(tileOf(panel.browser(), QString::fromStdString(id)), Qt::NoModifier);
        QCOMPARE(picked.size(), 1);
        // Taking the signal out empties the spy, so the count of 1 holds for every pass of the
        // loop. The signal's index must agree with the panel's own.
        QCOMPARE(picked.takeFirst().at(0).toInt(), indexOfId(panel.library(), id));
        QCOMPARE(panel.currentIndex(), indexOfId(panel.library(), id));
        QVERIFY(buttonNamed(&panel, "Edit...")->isEnabled());
        QVERIFY(buttonNamed(&panel, "Paint...")->isEnabled());
    }
}

void TestLibraryPanels::modifierClickOnlySelects_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    // The cast makes the value the exact type of the column, which Qt Test requires. Two modifiers
    // joined with | have that type already.
    QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier);
    QTest::newRow("ctrl+shift") << (Qt::ControlModifier | Qt::ShiftModifier);
}

void TestLibraryPanels::modifierClickOnlySelects() {
    QFETCH(Qt::KeyboardModifiers, mods);
    writeTextureLibrary();
    TexturesPanel panel;
    QSignalSpy picked(&panel, &TexturesPanel::textureSelected);
    // Fetched before the click, so the checks afterwards are on the same buttons changing state.
    QPushButton* edit = buttonNamed(&panel, "Edit...");
    QPushButton* paint = buttonNamed(&panel, "Paint...");
    QVERIFY(!edit->isEnabled());

    // The click makes a texture current: the buttons follow at once, the brush is not told.
    clickTile(tileOf(panel.browser(), QString::fromStdString(kGood)), mods);
    QCOMPARE(panel.currentIndex(), indexOfId(panel.library(), kGood));
    QVERIFY(edit->isEnabled());
    QVERIFY(paint->isEnabled());
    QVERIFY(picked.isEmpty());
}

void TestLibraryPanels::captureButton_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("merged");
    // Clicking the button itself captures from all visible layers, the same as the menu's second
    // entry; just the current-layer entry asks for unmerged pixels.
    QTest::newRow("main part") << "" << true;
    QTest::newRow("from all visible layers") << "From All Visible Layers" << true;
    QTest::newRow("from current layer") << "From Current Layer" << false;
}

void TestLibraryPanels::captureButton() {
    QFETCH(QString, source);
    QFETCH(bool, merged);
    TexturesPanel panel;
    QSignalSpy asked(&panel, &TexturesPanel::captureFromSelectionRequested);
    auto* capture = panel.findChild<QToolButton*>();
    if (source.isEmpty()) {
        // This sets off the main part alone and does not open the menu, so nothing blocks.
        capture->click();
    } else {
        QAction* entry = nullptr;
        for (QAction* a : capture->menu()->actions())
            if (a->text() == source)
                entry = a;
        QVERIFY(entry);
        // The entry is triggered directly, without showing the menu, which would start an event
        // loop of its own.
        entry->trigger();
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toBool(), merged);
}

void TestLibraryPanels::loadingTimerLoadsEachColourTextureOnce() {
    writeTextureLibrary();
    TexturesPanel panel;
    QTimer* timer = panel.loadTimer();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 50);
    QVERIFY(timer->isActive());
    // With the timer stopped, each call below is exactly one tick, and the steps do not depend on
    // timing.
    timer->stop(); // ticked by hand from here

    const QString good = QString::fromStdString(kGood);
    // An image kept from before the loading, to show later that the tile was really redrawn.
    const QImage greyTile = tileOf(panel.browser(), good)->image();

    // One texture a tick, the two with a colour plane in library order.
    const QString first = indexOfId(panel.library(), kGood) < indexOfId(panel.library(), kBroken)
                              ? good
                              : QString::fromStdString(kBroken);
    // Which of the two colour textures comes first is worked out from the library, so the test
    // does not assume an order of the files.
    panel.loadNextTexture();
    QCOMPARE(panel.attemptedIds(), QSet<QString>{first});
    panel.loadNextTexture();
    // The cut texture counts as attempted although it could not be loaded, and that is what keeps
    // it from being tried again.
    QCOMPARE(panel.attemptedIds(), (QSet<QString>{good, QString::fromStdString(kBroken)}));
    QVERIFY(loaded(entryOf(panel.library(), kGood)));
    QVERIFY(!loaded(entryOf(panel.library(), kBroken)));
    QVERIFY(!loaded(entryOf(panel.library(), kGrey)));

    // The good texture's tile now shows its colours; the pixel at (2, 2) lies in a red stripe.
    const QImage colourTile = tileOf(panel.browser(), good)->image();
    // Different from the old image and equal to a fresh swatch: loading alone is not enough, the
    // tile has to be updated too.
    QVERIFY(colourTile != greyTile);
    QCOMPARE(colourTile, textureSwatchImage(entryOf(panel.library(), kGood), 64));
    QCOMPARE(colourTile.pixelColor(2, 2), QColor(Qt::red));

    // Nothing is left: the next tick stops the timer and loads nothing.
    timer->start();
    // The timer was started again by hand just before, so that this tick has something to stop.
    panel.loadNextTexture();
    QVERIFY(!timer->isActive());

    // The cut file is mended on disk, but a texture is tried once for the panel's life: the
    // ticks of a later rebuild do not read it again, and the grey-only texture is never loaded.
    QTemporaryDir elsewhere;
    // A whole copy of the file is written in a separate folder first, leaving the library's other
    // files untouched.
    const std::filesystem::path mendedFolder = elsewhere.path().toStdString();
    test::writeTexture(mendedFolder, kBroken, "Cut short", test::stripes(Qt::green, Qt::yellow), true);
    const QString brokenFile =
        QString::fromStdString((panel.library().folder / (kBroken + ".vtex")).string());
    // QFile::copy refuses to overwrite, so the cut file must be removed before the whole one is
    // put in its place.
    QVERIFY(QFile::remove(brokenFile));
    QVERIFY(QFile::copy(QString::fromStdString((mendedFolder / (kBroken + ".vtex")).string()), brokenFile));
    panel.rebuild();
    // A rebuild starts the timer even though both colour textures have been tried; it is the next
    // tick that finds nothing to do.
    QVERIFY(timer->isActive());
    panel.loadNextTexture();
    panel.loadNextTexture();
    QVERIFY(!timer->isActive());
    // The file could be read now, so this holds only because the attempted ids outlast the
    // rebuild.
    QVERIFY(!loaded(entryOf(panel.library(), kBroken)));
    QVERIFY(!loaded(entryOf(panel.library(), kGrey)));
    // The good and the cut texture. The grey one has no colour plane to fetch and is never
    // entered.
    QCOMPARE(panel.attemptedIds().size(), 2);
}

void TestLibraryPanels::stampsPanelWithoutLibrary() {
    StampsPanel panel;
    QVERIFY(panel.autoFillBackground());
    QCOMPARE(panel.palette().color(QPalette::Window), QColor(Qt::black));
    // The panel has to work with a null library, as it exists for a while before setLibrary is
    // called.
    QVERIFY(!panel.library());
    QVERIFY(panel.browser()->tiles().empty());
    QVERIFY(!panel.thumbnailTimer()->isActive());
    QCOMPARE(panel.thumbnailTimer()->interval(), 30);

    // The first label in the panel is the usage line, which is empty as long as no shape is
    // current.
    auto* info = panel.findChild<QLabel*>();
    QVERIFY(info);
    QVERIFY(info->text().isEmpty());
    QVERIFY(info->wordWrap());
    QCOMPARE(info->styleSheet(), QStringLiteral("color: #909090; font-size: 10px;"));

    QPushButton* import = buttonNamed(&panel, "Import...");
    QPushButton* remove = buttonNamed(&panel, "Delete");
    QVERIFY(import && remove);
    QCOMPARE(import->toolTip(), QStringLiteral("Add one or more images to the tip shape library"));
    QCOMPARE(remove->toolTip(), QStringLiteral("Remove the selected shape from the brush folder"));
    QVERIFY(!remove->isEnabled());

    // A rebuild or a tick without a library does nothing.
    panel.rebuild();
    // Called directly, as a late tick might; it must neither touch the null library nor start the
    // timer.
    panel.buildNextThumbnail();
    QVERIFY(panel.browser()->tiles().empty());
    QVERIFY(!panel.thumbnailTimer()->isActive());
}

void TestLibraryPanels::thumbnailTimerBuildsTheMissingOnes() {
    loadStampLibrary();
    // The middle shape has its thumbnail already (a pattern no image gives); the last has one of
    // the older, smaller size, which counts as missing.
    const std::vector<uint8_t> kept(StampLibrary::kThumbnailBytes, 7);
    // Every byte is 7, so a rebuilt thumbnail could not be mistaken for this one.
    stamps_->entries[1].thumbnail = kept;
    // 32 x 32 is 1024 bytes, not the current thumbnail size. It is the size that marks it as
    // missing, as the vector is not empty.
    stamps_->entries[2].thumbnail.assign(32 * 32, 200);

    StampsPanel panel;
    // The thumbnails are altered before this call, because it makes the tiles from them and starts
    // the timer.
    panel.setLibrary(stamps_.get());
    QCOMPARE(panel.browser()->tiles().size(), size_t(3));
    QVERIFY(panel.thumbnailTimer()->isActive());
    QCOMPARE(panel.thumbnailCursor(), 0);
    // Finds the tile anew on each call, so it gives the present image and not one from before a
    // tick.
    const auto tileImage = [&](size_t i) {
        return tileOf(panel.browser(), QString::fromStdString(stamps_->entries[i].fileName))->image();
    };
    QCOMPARE(tileImage(0).pixelColor(32, 32), QColor(50, 50, 50)); // no thumbnail yet
    // The stored byte is the grey shown, so 7 becomes (7, 7, 7), clearly apart from the
    // placeholder's 50.
    QCOMPARE(tileImage(1).pixelColor(32, 32), QColor(7, 7, 7));

    // Two ticks cover three shapes: the first builds shape 0, the second passes over shape 1
    // within the same tick and builds shape 2.
    for (size_t built : {size_t(0), size_t(2)}) {
        panel.buildNextThumbnail();
        QCOMPARE(stamps_->entries[built].thumbnail.size(), StampLibrary::kThumbnailBytes);
        QCOMPARE(tileImage(built), stampSwatchImage(stamps_->entries[built]));
        // The disc's full cover shows white in the middle of its tile.
        QVERIFY(qGray(tileImage(built).pixel(32, 32)) > 240);
        // The timer still runs after the last build. It stops on a tick that finds nothing more to
        // build, which is the extra call after the loop.
        QVERIFY(panel.thumbnailTimer()->isActive());
    }
    QVERIFY(stamps_->entries[1].thumbnail == kept);

    panel.buildNextThumbnail();
    QVERIFY(!panel.thumbnailTimer()->isActive());
    QVERIFY(stamps_->entries[1].thumbnail == kept);

    // A rebuild starts over from the first shape, and finds nothing missing.
    panel.rebuild();
    // The cursor goes back to 0 so that shapes changed since the last pass are looked at again;
    // with all three thumbnails present, one tick is enough to stop.
    QCOMPARE(panel.thumbnailCursor(), 0);
    QVERIFY(panel.thumbnailTimer()->isActive());
    panel.buildNextThumbnail();
    QVERIFY(!panel.thumbnailTimer()->isActive());
}

void TestLibraryPanels::stampClicks_data() {
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<bool>("chosen");
    // Only the plain click is expected to hand the shape to the brush; with Ctrl or Shift the
    // click just works on the selection.
    QTest::newRow("plain") << Qt::KeyboardModifiers(Qt::NoModifier) << true;
    QTest::newRow("ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
}

void TestLibraryPanels::stampClicks() {
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(bool, chosen);
    loadStampLibrary();
    StampsPanel panel;
    panel.setLibrary(stamps_.get());
    QSignalSpy spy(&panel, &StampsPanel::stampChosen);
    const QString key = QString::fromStdString(stamps_->entries[1].fileName);
    clickTile(tileOf(panel.browser(), key), mods);
    // The anchor moves to the clicked tile with every modifier, so the click did arrive even in
    // the rows that expect no signal.
    QCOMPARE(panel.browser()->anchorKey(), key);
    // Checking for exactly 0 or 1 also catches a click that is reported twice, once for the press
    // and once for the release.
    QCOMPARE(spy.size(), chosen ? 1 : 0);
    if (chosen)
        QCOMPARE(spy.at(0).at(0).toString(), key);
}

QTEST_MAIN(TestLibraryPanels)
#include "test_library_panels.moc"
