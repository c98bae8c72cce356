// Brushes in and out of the brush panel, on the offscreen platform over a brush folder and a
// texture library of the test's own: the refresh an import ends with, the filing of an import's
// tip shapes and textures into groups, the Import button with its file dialog and image dialog,
// the second tip from an image, brush packs imported and groups exported through their dialogs
// (every window answered as a painter would), and the starter pack against its marker.
#include "settings/app_settings.h"
#include "brush/brush_tip.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "brushes_ui/brush_import_fixture.h"
#include "document/document_stats.h"
#include "library/pack_test_util.h"
#include "library/pack_zip.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"
#include "ui/library/library_picker_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <set>

using namespace vesk;

namespace {

// The keys filed under the group of that name, in their order; empty when there is no such
// group.
QStringList membersOf(const AssetGroupList& groups, const std::string& name) {
    std::string id;
    for (const LibraryGroup& g : groups.groups)
        if (g.name == name) {
            // The first group of the name wins, so where two groups share a name the members of
            // the later one are not listed.
            id = g.id;
            break;
        }
    // Without this return an unknown name would go on with an empty id and match every membership
    // entry whose groupId is empty too.
    if (id.empty())
        return {};
    std::vector<std::pair<int32_t, std::string>> members;
    for (const auto& [key, m] : groups.membership)
        if (m.groupId == id)
            members.emplace_back(m.order, key);
    // Pairs compare by order first and by key second, so members with the same order still come
    // out in a fixed sequence. With paper at order 0 and grain at order 1 the result is paper,
    // grain, although the alphabet says otherwise.
    std::sort(members.begin(), members.end());
    QStringList out;
    for (const auto& member : members)
        out << QString::fromStdString(member.second);
    return out;
}

// Group names need not be unique, so the tests count them to tell a reused group from a second one
// of the same name.
int groupsNamed(const AssetGroupList& groups, const std::string& name) {
    return int(std::count_if(groups.groups.begin(), groups.groups.end(),
                             [&](const LibraryGroup& g) { return g.name == name; }));
}

} // namespace

// QtTest runs initTestCase once, and init and cleanup around each test function and each row of
// its data function. A slot ending in _data supplies the rows for the slot of the same name, so
// the two have to be kept in step: every QFETCH names a column that the _data slot added.
class TestBrushImport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importRefreshSeesFilesAddedBehindTheLibrary_data();
    void importRefreshSeesFilesAddedBehindTheLibrary();
    void packAssetsAreFiledUnderTheGroupName();
    void packAssetsWithoutAGroupNameStayWhereTheyAre();
    void importButtonOffersByTheSuffix_data();
    void importButtonOffersByTheSuffix();
    void imageBecomesTheCurrentBrush_data();
    void imageBecomesTheCurrentBrush();
    void imageImportEndsWithoutABrush_data();
    void imageImportEndsWithoutABrush();
    void secondTipFromAnImage_data();
    void secondTipFromAnImage();
    void packInstallsIntoANewGroup();
    void packImportStops_data();
    void packImportStops();
    void groupOfBuiltInsHasNothingToExport();
    void groupExportsAsAPack_data();
    void groupExportsAsAPack();
    void exportAuthorKeptWhenTheFileIsNotChosen();
    void starterPack_data();
    void starterPack();

private:
    // Builds the panel on the first call within a test and returns that same panel until cleanup
    // drops it.
    BrushPanel& panel();
    // Goes through panel(), so asking for the folder also builds the panel if the test has not
    // done so yet.
    QString brushFolder() { return QString::fromStdString(panel().library().folder.string()); }

    // Lives from initTestCase to the end of the run, unlike the members below, which init and
    // cleanup replace for each test.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<QTemporaryDir> textureDir_;
    std::unique_ptr<TextureLibrary> textures_;
    // Declared last so that it is also destroyed first: the panel holds a plain pointer to the
    // texture library above it.
    std::unique_ptr<BrushPanel> panel_;
};

void TestBrushImport::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushImport::init() {
    // The settings store is shared by the whole run. Without clearing it, a value such as the pack
    // author saved by one export test would still be there in the next test.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
    textureDir_ = std::make_unique<QTemporaryDir>();
    const std::filesystem::path folder = textureDir_->path().toStdString();
    // The one texture that exists before any import. The filing tests refer to it by its key
    // "grain", not by its display name.
    test::writeTexture(folder, "grain", "Grain", test::stripes(QColor(40, 40, 40), QColor(220, 220, 220)),
                       false);
    // The library is loaded after the texture file is written, so "grain" is found by load() and
    // the tests need no refresh of their own for it.
    textures_ = std::make_unique<TextureLibrary>(folder);
    textures_->load();
}

void TestBrushImport::cleanup() {
    // The panel goes before the texture library it points to, and the library before the temporary
    // folder its files are in. Resetting the panel also makes the next test's first panel() call
    // build a new one.
    panel_.reset();
    textures_.reset();
    textureDir_.reset();
    home_.reset();
}

BrushPanel& TestBrushImport::panel() {
    if (!panel_) {
        panel_ = std::make_unique<BrushPanel>();
        // The brush folder is known from the panel's own library, so the panel has to exist before
        // the shape can be written. That makes the file a late arrival, which is why refreshStamps
        // follows.
        test::writeTipShape(QString::fromStdString(panel_->library().folder.string()) +
                            QStringLiteral("/a.png"));
        panel_->refreshStamps();
        // The panel gets a borrowed pointer; textures_ stays the owner. Tests that want a panel
        // without textures replace it with null afterwards.
        panel_->setTextureLibrary(textures_.get());
    }
    return *panel_;
}

void TestBrushImport::importRefreshSeesFilesAddedBehindTheLibrary_data() {
    QTest::addColumn<bool>("textures");
    // The flag is passed straight to reloadStampsAndSyncButtons and decides whether the texture
    // picker is expected to catch up.
    QTest::newRow("after a brush set: textures too") << true;
    QTest::newRow("after a pack: tip shapes only") << false;
}

// The brush names a tip shape and a texture that an import is about to write; after the
// refresh every picker shows them, and a picker opened later draws the new shape's thumbnail.
void TestBrushImport::importRefreshSeesFilesAddedBehindTheLibrary() {
    QFETCH(bool, textures);
    BrushPanel& p = panel();
    // Thumbnails are made for the shapes known so far. The shape that arrives later must therefore
    // come in without one and get it from a second call, which the end of the test checks.
    p.ensureStampThumbnails();
    BrushPreset preset;
    preset.name = "Imported";
    preset.tipKind = BrushTip::Stamp;
    // The preset holds the full path of a file that does not exist yet, while the pickers identify
    // the same shape by its bare file name, "late.png".
    preset.stampName = (brushFolder() + QStringLiteral("/late.png")).toStdString();
    preset.dual.enabled = true;
    preset.dual.tipType = DualTipType::Sampled;
    preset.dual.stampName = preset.stampName;
    preset.texture.enabled = true;
    // The texture is named by the path of its file, and the picker is expected to resolve that to
    // the key "late".
    preset.texture.assetId = (textures_->folder / "late.vtex").string();
    // In the library unsaved, so the refresh counts its two uses of the shape.
    p.library().presets.push_back(preset);
    p.applyPresetToControls(preset);
    // The starting point the test needs: with the file still missing the picker has nothing to
    // select, so a key found after the refresh can only have come from the refresh.
    QVERIFY(p.tipControls().stampButton->key().isEmpty());

    // Written straight to the folder, so the stamp library is not told about it.
    test::writeTipShape(brushFolder() + QStringLiteral("/late.png"));
    // This one goes through the texture library itself, so in both rows the library knows the
    // texture; what differs is whether the panel's picker is brought up to date. A negative result
    // would mean it was not added.
    QVERIFY(textures_->addTexture("Late", makeTextureAsset(test::stripes(Qt::black, Qt::white), false),
                                  "late") >= 0);
    p.reloadStampsAndSyncButtons(textures);

    QCOMPARE(p.tipControls().stampButton->key(), QStringLiteral("late.png"));
    QCOMPARE(p.dualControls().picker->key(), QStringLiteral("late.png"));
    // After a pack the picker stays empty even though the texture is in the library by now, which
    // shows that the flag alone brings the texture picker along.
    QCOMPARE(p.textureControls().picker->key(), textures ? QStringLiteral("late") : QString());
    const int32_t late = p.stampLibrary().indexOfFile("late.png");
    QVERIFY(late >= 0);
    // One use as the main tip and one as the second tip of the same preset.
    QCOMPARE(p.stampLibrary().entries[size_t(late)].usage, 2);
    // The refresh lists the shape but leaves its thumbnail empty; drawing it is left to
    // ensureStampThumbnails.
    QVERIFY(p.stampLibrary().entries[size_t(late)].thumbnail.empty());
    p.ensureStampThumbnails();
    QCOMPARE(p.stampLibrary().entries[size_t(late)].thumbnail.size(), StampLibrary::kThumbnailBytes);
}

// Textures join the first group of the name (created when there is none) and tip shapes the
// stamp group of the name, both written to their group files; shapes written by the import
// behind the library's back are found first.
void TestBrushImport::packAssetsAreFiledUnderTheGroupName() {
    BrushPanel& p = panel();
    textures_->groups.createGroup("Inks");
    // The second group of the same name is deliberate: filing has to pick the first one and must
    // not create a third.
    textures_->groups.createGroup("Inks");
    QVERIFY(textures_->addTexture("Paper", makeTextureAsset(test::stripes(Qt::gray, Qt::white), false),
                                  "paper") >= 0);
    // No refreshStamps follows these two writes, so the filing call itself has to discover the
    // files before it can put them in a group.
    test::writeTipShape(brushFolder() + QStringLiteral("/pack_1.png"));
    test::writeTipShape(brushFolder() + QStringLiteral("/pack_2.png"));

    // Both lists are given against alphabetical order, so the checks below can tell a kept order
    // from a sorted one.
    p.filePackAssetsIntoGroups(QStringLiteral("Inks"), {"paper", "grain"}, {"pack_2.png", "pack_1.png"});

    QCOMPARE(groupsNamed(textures_->groups, "Inks"), 2);
    // Looked up after the filing, since anything that adds a group may move the elements of the
    // vector and leave an earlier iterator dangling.
    const auto firstInks = std::find_if(textures_->groups.groups.begin(), textures_->groups.groups.end(),
                                        [](const LibraryGroup& g) { return g.name == "Inks"; });
    QCOMPARE(textures_->groups.groupOf("paper"), firstInks->id);
    // A separate list read back from the file shows that the grouping was saved and not merely
    // changed in memory.
    AssetGroupList texturesOnDisk;
    QVERIFY(texturesOnDisk.load(textures_->groupFilePath()));
    QCOMPARE(membersOf(texturesOnDisk, "Inks"), QStringList({"paper", "grain"}));

    AssetGroupList stampsOnDisk;
    QVERIFY(stampsOnDisk.load(p.stampLibrary().groupFilePath()));
    QCOMPARE(groupsNamed(stampsOnDisk, "Inks"), 1);
    QCOMPARE(membersOf(stampsOnDisk, "Inks"), QStringList({"pack_2.png", "pack_1.png"}));
    QCOMPARE(membersOf(p.stampLibrary().groups, "Inks"), QStringList({"pack_2.png", "pack_1.png"}));

    // A second import under the same name adds to the same groups.
    test::writeTipShape(brushFolder() + QStringLiteral("/pack_3.png"));
    // The empty texture list must leave the texture group as it was, and the new shape has to go
    // behind the two already there: pack_2, pack_1, pack_3.
    p.filePackAssetsIntoGroups(QStringLiteral("Inks"), {}, {"pack_3.png"});
    QCOMPARE(groupsNamed(p.stampLibrary().groups, "Inks"), 1);
    QCOMPARE(membersOf(p.stampLibrary().groups, "Inks"),
             QStringList({"pack_2.png", "pack_1.png", "pack_3.png"}));
    QCOMPARE(membersOf(textures_->groups, "Inks"), QStringList({"paper", "grain"}));
}

void TestBrushImport::packAssetsWithoutAGroupNameStayWhereTheyAre() {
    BrushPanel& p = panel();
    test::writeTipShape(brushFolder() + QStringLiteral("/pack_1.png"));
    // Group count and the group of "grain" are both recorded, so neither a new group nor a silent
    // move of the texture would go unnoticed.
    const size_t textureGroups = textures_->groups.groups.size();
    const std::string grainGroup = textures_->groups.groupOf("grain");
    p.filePackAssetsIntoGroups(QString(), {"grain"}, {"pack_1.png"});
    QCOMPARE(textures_->groups.groups.size(), textureGroups);
    QCOMPARE(textures_->groups.groupOf("grain"), grainGroup);
    // With no group name the call does not even rescan the folder: the file written above is on
    // disk, yet the stamp library still does not list it.
    QCOMPARE(p.stampLibrary().indexOfFile("pack_1.png"), -1);

    // Without a texture library only the tip shapes are filed.
    p.setTextureLibrary(nullptr);
    // The same shape is found this time because a group name is given. The texture key is passed
    // along as well and has to be ignored, as the panel no longer has a library to file it in.
    p.filePackAssetsIntoGroups(QStringLiteral("Loose"), {"grain"}, {"pack_1.png"});
    QCOMPARE(groupsNamed(textures_->groups, "Loose"), 0);
    QCOMPARE(membersOf(p.stampLibrary().groups, "Loose"), QStringList({"pack_1.png"}));
}

// The file dialog of the Import button, answered with a path typed into its name field; what
// the next window is, and the name an image is proposed under.
void TestBrushImport::importButtonOffersByTheSuffix_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("pack");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("proposed");
    // The suffix test has to ignore case. The last column stays empty because the proposed name is
    // checked for images alone.
    QTest::newRow("pack suffix in capitals") << "X.VPACK" << true << "Import Brush Pack" << QString();
    QTest::newRow("two dots: the name ends at the first") << "a.b.png" << false << "Import Brush Stamp"
                                                          << "a";
    // A suffix outside the dialog's own filters still leads to the image dialog, so a file whose
    // contents are a valid image is not turned away for its name.
    QTest::newRow("misspelt suffix is offered as an image") << "x.pgn" << false << "Import Brush Stamp"
                                                            << "x";
}

void TestBrushImport::importButtonOffersByTheSuffix() {
    QFETCH(QString, fileName);
    QFETCH(bool, pack);
    QFETCH(QString, dialog);
    QFETCH(QString, proposed);
    BrushPanel& p = panel();
    // Used in the image rows too, where it merely provides a path to put the file at.
    test::SourcePack source;
    const QString path = source.path(fileName);
    if (pack)
        QVERIFY(source.write(source.addGroup("Inks", 2), {}, path));
    else {
        // Written as a PNG whatever the name says.
        test::writeTipShape(path + QStringLiteral(".png"));
        QVERIFY(QFile::rename(path + QStringLiteral(".png"), path));
    }
    const size_t presets = p.library().presets.size();

    QStringList filters;
    QString name;
    QString tip;
    // The dialogs block inside onImportStamp, so the answers have to be set up before that call.
    // Each function answers one window in the order the windows appear, and works on locals
    // captured by reference that outlive the script.
    test::ModalScript script({[&](QWidget* w) {
                                  filters = qobject_cast<QFileDialog*>(w)->nameFilters();
                                  test::typeFileName(w, path);
                              },
                              [&](QWidget* w) {
                                  // The same function answers the pack dialog and the image
                                  // dialog, so it looks for the name field and the check box
                                  // without relying on either being there.
                                  if (auto* edit = w->findChild<QLineEdit*>())
                                      name = edit->text();
                                  if (auto* box = w->findChild<QCheckBox*>())
                                      tip = box->text() + QLatin1Char('|') + box->toolTip();
                                  // Cancelling is enough here, as the test is about which window
                                  // opens and what it proposes.
                                  test::clickButton(w, QStringLiteral("Cancel"));
                              }});
    p.onImportStamp();
    // The titles prove the route taken: first the file dialog, then the one window chosen by the
    // suffix.
    QCOMPARE(script.titles(), QStringList({QStringLiteral("Import Brush"), dialog}));
    QCOMPARE(filters, QStringList({QStringLiteral("Brushes (*.vpack *.abr *.png *.jpg *.jpeg *.bmp *.tga)"),
                                   QStringLiteral("Vesk Paint brush packs (*.vpack)"),
                                   QStringLiteral("Brush sets (*.abr)"),
                                   QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.tga)")}));
    if (!pack) {
        QCOMPARE(name, proposed);
        QCOMPARE(tip, QStringLiteral("Import as Textured brush|Textured brushes carry luminosity data that "
                                     "modulates\nyour paint colour's brightness.\n\nRegular stamps use the "
                                     "image only as an opacity mask."));
    }
    // Opening and cancelling the second dialog must leave no preset behind, for packs and images
    // alike.
    QCOMPARE(p.library().presets.size(), presets);
}

void TestBrushImport::imageBecomesTheCurrentBrush_data() {
    QTest::addColumn<bool>("textured");
    QTest::newRow("stamp") << false;
    QTest::newRow("textured") << true;
}

// A good image, named with spaces around: a new loose preset with its tile, current, whose tip
// file is a tip shape of the library under the chosen name.
void TestBrushImport::imageBecomesTheCurrentBrush() {
    QFETCH(bool, textured);
    BrushPanel& p = panel();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blot.png"));
    test::writeTipShape(path);
    // The number of presets beforehand is also the index the new one gets: with 5 presets the
    // import becomes number 5, counted from zero.
    const size_t presets = p.library().presets.size();
    QSignalSpy selected(&p, &BrushPanel::presetSelected);
    test::ModalScript script({[&](QWidget* w) { test::typeFileName(w, path); },
                              [&](QWidget* w) {
                                  // The spaces around the name must be gone from both the preset
                                  // and the tip shape, which the comparisons with "Ink Blot"
                                  // check.
                                  w->findChild<QLineEdit*>()->setText(QStringLiteral("  Ink Blot "));
                                  w->findChild<QCheckBox*>()->setChecked(textured);
                                  test::clickButton(w, QStringLiteral("Import"));
                              }});
    p.onImportStamp();
    QCOMPARE(script.answered(), 2);
    QCOMPARE(p.library().presets.size(), presets + 1);
    // A reference into the preset vector, good for as long as nothing adds or removes a preset;
    // the rest of the test only reads.
    const BrushPreset& made = p.library().presets.back();
    QCOMPARE(made.name, std::string("Ink Blot"));
    QCOMPARE(made.tipKind, textured ? int32_t(BrushTip::Textured) : int32_t(BrushTip::Stamp));
    // An empty group id is what makes a preset loose. Its tile then belongs to the panel's own
    // flow area and not to that of a group section.
    QVERIFY(made.groupId.empty());
    QCOMPARE(p.currentIndex(), int(presets));
    QCOMPARE(p.currentUuid(), test::fromStd(made.id));
    // One import must announce the new selection once, not once for adding the preset and again
    // for selecting it.
    QCOMPARE(selected.count(), 1);
    // The preset's tip is looked up in the stamp library, so the test fails if the preset is left
    // pointing at a file the library does not list.
    const int32_t tip = p.stampLibrary().indexOfFile(made.stampName);
    QVERIFY(tip >= 0);
    QCOMPARE(p.stampLibrary().entries[size_t(tip)].displayName, std::string("Ink Blot"));
    QCOMPARE(p.tipControls().stampButton->key(),
             test::fromStd(p.stampLibrary().entries[size_t(tip)].fileName));
    // The tile is matched by the preset's id and not by position, so the check does not depend on
    // where the panel places new tiles.
    const auto tile = std::find_if(p.tiles().begin(), p.tiles().end(),
                                   [&](const BrushPresetWidget* t) { return t->uuid == made.id; });
    QVERIFY(tile != p.tiles().end());
    QCOMPARE((*tile)->parentWidget(), static_cast<QWidget*>(p.flowArea()));
    QVERIFY((*tile)->selected);
}

// Each way an image import ends with no brush: the message it shows, if any.
void TestBrushImport::imageImportEndsWithoutABrush_data() {
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QString>("text");
    // The longest run of windows. Rows that end without a message take the first two titles
    // through mid(0, 2).
    const QStringList boxed{"Import Brush", "Import Brush Stamp", "Import Failed"};
    QTest::newRow("unreadable image") << false << "Blot" << true << boxed << "Could not load the image file.";
    // A name of nothing but spaces counts as empty, and accepting the dialog with it ends the
    // import without a message.
    QTest::newRow("empty name") << true << "   " << true << boxed.mid(0, 2) << QString();
    QTest::newRow("cancelled") << true << "Blot" << false << boxed.mid(0, 2) << QString();
}

void TestBrushImport::imageImportEndsWithoutABrush() {
    QFETCH(bool, readable);
    QFETCH(QString, name);
    QFETCH(bool, accept);
    QFETCH(QStringList, windows);
    QFETCH(QString, text);
    BrushPanel& p = panel();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blot.png"));
    if (readable)
        test::writeTipShape(path);
    else
        QVERIFY(packtest::writeAll(path, QByteArray("not an image at all")));
    const size_t presets = p.library().presets.size();
    const size_t tips = p.stampLibrary().entries.size();
    QString shown;
    // The third function is reached just in the unreadable row; elsewhere no message box opens and
    // shown stays empty, as those rows expect.
    test::ModalScript script({[&](QWidget* w) { test::typeFileName(w, path); },
                              [&](QWidget* w) {
                                  w->findChild<QLineEdit*>()->setText(name);
                                  test::clickButton(w, accept ? QStringLiteral("Import")
                                                              : QStringLiteral("Cancel"));
                              },
                              [&](QWidget* w) {
                                  shown = qobject_cast<QMessageBox*>(w)->text();
                                  qobject_cast<QMessageBox*>(w)->accept();
                              }});
    p.onImportStamp();
    QCOMPARE(script.titles(), windows);
    QCOMPARE(shown, text);
    QCOMPARE(p.library().presets.size(), presets);
    // The tip shapes are counted as well as the presets, so a shape listed for a brush that was
    // then not made would be caught.
    QCOMPARE(p.stampLibrary().entries.size(), tips);
}

void TestBrushImport::secondTipFromAnImage_data() {
    QTest::addColumn<bool>("folderFull");
    QTest::newRow("copied and chosen") << false;
    QTest::newRow("every copy name taken") << true;
}

// "Load..." on a sampled second tip: the image is copied in beside a same-named shape and
// becomes the second tip; with no free name left the copy is refused with a warning.
void TestBrushImport::secondTipFromAnImage() {
    QFETCH(bool, folderFull);
    BrushPanel& p = panel();
    const BrushPanel::DualControls& d = p.dualControls();
    d.on->setChecked(true);
    // Entry 1 is the sampled type. The load button is checked after both switches are set, because
    // a click on a disabled button would open no dialog.
    d.tipType->setCurrentIndex(1);
    QVERIFY(d.load->isEnabled());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blot.png"));
    test::writeTipShape(path, 48);
    // A shape of the same name is already in the brush folder, so the copy cannot keep its name
    // and has to become blot_2.png.
    test::writeTipShape(brushFolder() + QStringLiteral("/blot.png"));
    // Together with blot.png this takes every name from blot_2.png to blot_999.png. The files hold
    // a single letter, since for this row it matters that the names are taken, not what is in the
    // files.
    if (folderFull)
        for (int n = 2; n <= 999; ++n)
            QVERIFY(
                packtest::writeAll(brushFolder() + QStringLiteral("/blot_%1.png").arg(n), QByteArray("x")));
    p.refreshStamps();
    QString shown;
    test::ModalScript script({[&](QWidget* w) { test::typeFileName(w, path); },
                              [&](QWidget* w) {
                                  shown = qobject_cast<QMessageBox*>(w)->text();
                                  qobject_cast<QMessageBox*>(w)->accept();
                              }});
    QTest::mouseClick(d.load, Qt::LeftButton);
    if (folderFull) {
        // The warning carries the same title as the file dialog, so the title appears twice: once
        // for choosing the file and once for the refusal.
        QCOMPARE(script.titles(), QStringList({"Add Second Tip Shape", "Add Second Tip Shape"}));
        QCOMPARE(shown, QStringLiteral("Couldn't copy that image into the brush folder."));
        // The refused copy must not leave the second tip pointing at the original image outside
        // the brush folder.
        QVERIFY(p.dualStampPath().empty());
        return;
    }
    QCOMPARE(script.titles(), QStringList({"Add Second Tip Shape"}));
    QCOMPARE(d.picker->key(), QStringLiteral("blot_2.png"));
    QCOMPARE(QFileInfo(test::fromStd(p.dualStampPath())).fileName(), QStringLiteral("blot_2.png"));
    // Naming the file is not enough: its pixels have to be loaded too, both here and in the
    // settings built from the controls further down.
    QVERIFY(p.dualStamp());
    const int32_t tip = p.stampLibrary().indexOfFile("blot_2.png");
    QVERIFY(tip >= 0);
    // The display name comes from the chosen image and does not carry the number that was added to
    // the file name.
    QCOMPARE(p.stampLibrary().entries[size_t(tip)].displayName, std::string("blot"));
    QVERIFY(p.settingsFromControls().dual.stamp);
    // The picker shows the new tip's shape at once, not a blank swatch until the next start.
    const QImage swatch = d.picker->image();
    QVERIFY(!swatch.isNull());
    // One pixel that differs from the top left corner is enough to prove that something was drawn.
    // Both loops stop as soon as it is found.
    bool shaped = false;
    for (int y = 0; y < swatch.height() && !shaped; ++y)
        for (int x = 0; x < swatch.width() && !shaped; ++x)
            shaped = swatch.pixel(x, y) != swatch.pixel(0, 0);
    QVERIFY2(shaped, "the second tip's swatch is blank");
}

// A pack of three brushes from a second library: the dialog shows what it holds; Import puts
// them in a new group with its section and tiles, the first current, their assets filed under
// the pack's title. A second import makes a second group of copies under new ids, and writes
// no asset twice.
void TestBrushImport::packInstallsIntoANewGroup() {
    BrushPanel& p = panel();
    test::SourcePack source;
    PackInfo info;
    info.title = "Inks";
    info.author = "Ann";
    info.description = "Three wet inks";
    const QString pack = source.path(QStringLiteral("inks.vpack"));
    QVERIFY(source.write(source.addGroup("Inks", 3), info, pack));
    // Counts the signal over both imports, so the second check near the end can tell whether the
    // repeat announced textures again.
    QSignalSpy texturesImported(&p, &BrushPanel::texturesImported);
    // The statistics object is shared by the whole process and may already hold imports from other
    // tests, so the count is compared with this starting value.
    const uint64_t imported = StatsStore::instance().brushesImported;

    QStringList labels;
    QSize size;
    QStringList items;
    // Everything is read before the click, because clicking Import ends the dialog. The lists are
    // cleared first so that they hold the contents of a single window.
    const auto readDialog = [&](QWidget* w) {
        size = w->size();
        labels.clear();
        for (QLabel* label : w->findChildren<QLabel*>())
            labels << label->text();
        items.clear();
        auto* list = w->findChild<QListWidget*>();
        // The test on list comes first in the condition, so a dialog without a list widget gives
        // an empty item list and a failed comparison instead of a crash.
        for (int i = 0; list && i < list->count(); ++i)
            items << list->item(i)->text();
        test::clickButton(w, QStringLiteral("Import"));
    };
    {
        test::ModalScript script({readDialog});
        p.importVpackFile(pack);
        QCOMPARE(script.titles(), QStringList({"Import Brush Pack"}));
    }
    QCOMPARE(size, QSize(460, 480));
    QCOMPARE(labels, QStringList({"Inks", "by Ann", "Three wet inks", "3 brush(es), 1 texture(s)",
                                  "Imports into a new group named 'Inks'. Brushes you already have are "
                                  "imported again as copies."}));
    QCOMPARE(items, QStringList({"Ink 1", "Ink 2", "Ink 3"}));

    // A reference, so the checks after the second import see the library as it is then.
    const BrushPresetLibrary& lib = p.library();
    QCOMPARE(lib.groups.back().name, std::string("Inks"));
    // Copied on purpose: the second import appends a group, which may move the vector's elements
    // and would leave a reference to this id dangling.
    const std::string group = lib.groups.back().id;
    QCOMPARE(p.groupSections().size(), lib.groups.size());
    QCOMPARE(p.groupSections().back()->groupId(), test::fromStd(group));
    QCOMPARE(p.groupSections().back()->count(), 3);
    QStringList tiles;
    // tiles() covers the whole panel, so tiles are picked by the flow area they sit in. This
    // checks that they were placed in the new section, and in the order of the pack.
    for (const BrushPresetWidget* tile : p.tiles())
        if (tile->parentWidget() == p.groupSections().back()->flowArea())
            tiles << tile->name;
    QCOMPARE(tiles, QStringList({"Ink 1", "Ink 2", "Ink 3"}));
    QCOMPARE(lib.presets[size_t(p.currentIndex())].name, std::string("Ink 1"));
    QCOMPARE(lib.presets[size_t(p.currentIndex())].groupId, group);
    QCOMPARE(StatsStore::instance().brushesImported, imported + 3);
    QCOMPARE(texturesImported.count(), 1);
    QVERIFY(textures_->find("pack-grain"));
    QCOMPARE(membersOf(textures_->groups, "Inks"), QStringList({"pack-grain"}));
    const QStringList stamps = membersOf(p.stampLibrary().groups, "Inks");
    QCOMPARE(stamps.size(), 1);
    // The rest of the file name is left open; the test relies on the prefix and on the tip button
    // showing the same file.
    QVERIFY(stamps.front().startsWith(QStringLiteral("pack_")));
    QCOMPARE(p.tipControls().stampButton->key(), stamps.front());

    // The ids of the first set, taken before the second import so that each copy can be checked
    // against them.
    std::set<std::string> firstIds;
    for (const BrushPreset& preset : lib.presets)
        if (preset.groupId == group)
            firstIds.insert(preset.id);
    // A snapshot of the folder before the repeat, from which the files added by it are worked out
    // below.
    const QStringList files = QDir(brushFolder()).entryList(QDir::Files);
    {
        test::ModalScript script({[](QWidget* w) { test::clickButton(w, QStringLiteral("Import")); }});
        p.importVpackFile(pack);
    }
    QCOMPARE(std::count_if(lib.groups.begin(), lib.groups.end(),
                           [](const LibraryGroup& g) { return g.name == "Inks"; }),
             2);
    // The newest group is the last one. Its id must differ from the first, as the two share the
    // name "Inks" and the id is what tells their brushes apart.
    const std::string second = lib.groups.back().id;
    QVERIFY(second != group);
    int copies = 0;
    for (const BrushPreset& preset : lib.presets)
        if (preset.groupId == second) {
            ++copies;
            QVERIFY(!firstIds.count(preset.id));
        }
    QCOMPARE(copies, 3);
    QCOMPARE(p.groupSections().back()->count(), 3);
    // The second set's brush files are new; the tip shape and the texture are not written again.
    QStringList grown = QDir(brushFolder()).entryList(QDir::Files);
    // Taking out each file that was there before leaves the new ones. Any of these that is not a
    // brush file would be an asset written a second time.
    for (const QString& f : files)
        grown.removeOne(f);
    for (const QString& f : grown)
        QVERIFY2(f.endsWith(QStringLiteral(".brush")), qPrintable(f));
    // Still one signal from the first import: the repeat found the texture in the library and had
    // nothing new to announce.
    QCOMPARE(texturesImported.count(), 1);
    // The stamp group has the same single member as before, so the repeat neither listed the shape
    // twice nor filed it under another file name.
    QCOMPARE(membersOf(p.stampLibrary().groups, "Inks"), stamps);
}

// A pack that is not read, holds no brushes or only brushes of a newer format, or whose dialog
// is cancelled: the box it ends with, and nothing installed.
void TestBrushImport::packImportStops_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The message is empty in the damaged row above because the test fills it in itself; here it
    // is fixed text.
    QTest::newRow("damaged") << "damaged"
                             << "Import Failed" << QString();
    QTest::newRow("no brushes") << "empty"
                                << "Nothing to Import"
                                << "This pack contains no brushes.";
    QTest::newRow("brushes of a newer format") << "newer"
                                               << "Nothing to Import"
                                               << "This pack's brushes were written by a newer version of "
                                                  "Vesk Paint - please update to import them.";
    QTest::newRow("cancelled") << "cancel"
                               << "Import Brush Pack" << QString();
}

void TestBrushImport::packImportStops() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    BrushPanel& p = panel();
    test::SourcePack source;
    const QString pack = source.path(QStringLiteral("p.vpack"));
    if (kind == QLatin1String("damaged")) {
        // The first four bytes are the signature a zip entry starts with, but nothing after them
        // forms an archive.
        QVERIFY(packtest::writeAll(pack, QByteArray("PK\3\4 this is no archive")));
        // The expected text is taken from the pack reader itself, so the test checks that its
        // error reaches the message box without depending on the wording.
        text = test::fromStd(PackIO::importPack(pack).error);
        QVERIFY(!text.isEmpty());
    } else if (kind == QLatin1String("cancel")) {
        QVERIFY(source.write(source.addGroup("Inks", 2), {}, pack));
    } else {
        PackInfo info;
        info.packId = "p";
        info.title = "Empty";
        // The one difference between the two rows built here. The manifest lists a brush but the
        // archive holds no file for it, so the pack names brushes and yields none, which is
        // reported as a newer format; with an empty list the pack counts as having no brushes.
        if (kind == QLatin1String("newer"))
            info.brushes.push_back({"gone", "Gone", 0});
        const std::vector<uint8_t> manifest = PackIO::writeManifest(info);
        ZipWriter writer;
        // The manifest is the only entry, written by hand because the source pack helper is given
        // a group of brushes to export.
        QVERIFY(writer.addStoredEntry("manifest.json", manifest.data(), manifest.size()));
        QVERIFY(writer.finish(pack));
    }
    const size_t presets = p.library().presets.size();
    const size_t groups = p.library().groups.size();
    QString shown;
    // One function serves all rows: a message box is read and accepted, and the import dialog is
    // cancelled. Which of them appeared is checked by the title afterwards.
    test::ModalScript script({[&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            shown = box->text();
            box->accept();
        } else {
            test::clickButton(w, QStringLiteral("Cancel"));
        }
    }});
    p.importVpackFile(pack);
    QCOMPARE(script.titles(), QStringList({title}));
    QCOMPARE(shown, text);
    QCOMPARE(p.library().presets.size(), presets);
    // A group made before the import stopped would stay behind empty, so groups are counted along
    // with presets.
    QCOMPARE(p.library().groups.size(), groups);
}

void TestBrushImport::groupOfBuiltInsHasNothingToExport() {
    BrushPanel& p = panel();
    const std::string group = p.library().createGroup("Basics");
    // The fresh panel's own presets are all built in, so moving every one of them into the group
    // leaves it with nothing to export.
    for (BrushPreset& preset : p.library().presets)
        preset.groupId = group;
    QString text;
    test::ModalScript script({[&](QWidget* w) {
        text = qobject_cast<QMessageBox*>(w)->text();
        qobject_cast<QMessageBox*>(w)->accept();
    }});
    p.onExportGroupPack(group);
    // A single title means the export stopped before it asked for a title, an author or a file.
    QCOMPARE(script.titles(), QStringList({"Nothing to Export"}));
    QCOMPARE(text, QStringLiteral("This group has no exportable brushes (built-in brushes are skipped)."));
}

// A group of four custom and two built-in brushes: the form, then the file, then the box; the
// pack read back holds the four with what the form said.
void TestBrushImport::groupExportsAsAPack_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("missingTip");
    QTest::newRow("suffix appended") << "out"
                                     << "out.vpack" << false;
    // A suffix in capitals is recognised and must not gain a second one, as in Out.VPACK.vpack.
    QTest::newRow("suffix in capitals kept") << "Out.VPACK"
                                             << "Out.VPACK" << false;
    QTest::newRow("a tip file gone") << "out" << QString() << true;
}

void TestBrushImport::groupExportsAsAPack() {
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(bool, missingTip);
    BrushPanel& p = panel();
    BrushPresetLibrary& lib = p.library();
    const std::string group = lib.createGroup("Wet Inks");
    // The first two presets are built-in ones. They make up the "2 built-in skipped" in the form's
    // count.
    lib.presets[0].groupId = group;
    lib.presets[1].groupId = group;
    const QString tip = brushFolder() + QStringLiteral("/tip.png");
    test::writeTipShape(tip);
    for (int i = 0; i < 4; ++i) {
        BrushPreset preset;
        preset.id = "custom-" + std::to_string(i);
        preset.name = "Custom " + std::to_string(i);
        preset.groupId = group;
        preset.order = i;
        // One of the four uses a tip file, which gives the pack its single blob and the missing
        // file row its culprit, "Custom 2".
        if (i == 2) {
            preset.tipKind = BrushTip::Stamp;
            preset.stampName = tip.toStdString();
        }
        lib.presets.push_back(preset);
    }
    // Removed after the preset has been given the path, so the preset is intact and the loss shows
    // when the pack is written.
    if (missingTip)
        QFile::remove(tip);
    // Stored beforehand so that the form can be seen to start with the remembered author.
    AppSettings::instance().settings.setValue(QStringLiteral("sharing/packAuthor"),
                                              QStringLiteral("Old Hand"));
    QTemporaryDir dir;

    QStringList form;
    QString suggested;
    QString boxText;
    test::ModalScript script(
        {[&](QWidget* w) {
             // The fields are found by their row in the form: title, author, description, then the
             // count label across both columns. Moving a row in the dialog means changing these
             // numbers.
             auto* layout = qobject_cast<QFormLayout*>(w->layout());
             QVERIFY(layout);
             auto* title = qobject_cast<QLineEdit*>(layout->itemAt(0, QFormLayout::FieldRole)->widget());
             auto* author = qobject_cast<QLineEdit*>(layout->itemAt(1, QFormLayout::FieldRole)->widget());
             auto* description =
                 qobject_cast<QPlainTextEdit*>(layout->itemAt(2, QFormLayout::FieldRole)->widget());
             auto* count = qobject_cast<QLabel*>(layout->itemAt(3, QFormLayout::SpanningRole)->widget());
             QVERIFY(title && author && description && count);
             // The form is recorded before it is filled in, so the comparison below sees the
             // values the dialog opened with.
             form << title->text() << author->text() << description->placeholderText()
                  << QString::number(description->maximumHeight()) << count->text() << count->styleSheet();
             // A title of spaces counts as none and the group's name takes its place, both in the
             // suggested file name and in the title read back from the pack.
             title->setText(QStringLiteral("   "));
             author->setText(QStringLiteral("  Ann Ink "));
             description->setPlainText(QStringLiteral("  Four inks \n"));
             test::clickButton(w, QStringLiteral("Export..."));
         },
         [&](QWidget* w) {
             // Reads the name field of Qt's own file dialog by its object name, before typing over
             // the suggestion.
             suggested = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
             test::typeFileName(w, dir.filePath(typed));
         },
         [&](QWidget* w) {
             boxText = qobject_cast<QMessageBox*>(w)->text();
             qobject_cast<QMessageBox*>(w)->accept();
         }});
    p.onExportGroupPack(group);
    QCOMPARE(form, QStringList({"Wet Inks", "Old Hand", "Optional description", "64",
                                "4 brush(es) will be exported (2 built-in skipped)", "color: #999999;"}));
    QCOMPARE(suggested, QStringLiteral("Wet Inks.vpack"));
    // The author is stored trimmed, and this is checked before the rows part, so it holds for the
    // failed export as well.
    QCOMPARE(AppSettings::instance().settings.value(QStringLiteral("sharing/packAuthor")).toString(),
             QStringLiteral("Ann Ink"));
    if (missingTip) {
        // The missing tip is reported after the file has been chosen, not when the form opens.
        QCOMPARE(script.titles(),
                 QStringList({"Export Group as Pack", "Export Brush Pack", "Export Failed"}));
        QCOMPARE(boxText, QStringLiteral("Brush 'Custom 2' references a missing file:\n") + tip);
        // A failed export must not leave a partial pack under the chosen name.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out.vpack"))));
        return;
    }
    const QString path = dir.filePath(written);
    QCOMPARE(script.titles(), QStringList({"Export Group as Pack", "Export Brush Pack", "Pack Exported"}));
    QCOMPARE(boxText, QStringLiteral("Exported 4 brush(es) to:\n") + path);
    // Reading the pack back through the importer checks what was written and not just what the
    // message box claimed.
    const PackContents back = PackIO::importPack(path);
    QVERIFY2(back.ok, back.error.c_str());
    QStringList names;
    for (const BrushPreset& preset : back.brushes)
        names << test::fromStd(preset.name);
    // The brushes come back in the order they have in the group, and the two built-in ones are
    // absent.
    QCOMPARE(names, QStringList({"Custom 0", "Custom 1", "Custom 2", "Custom 3"}));
    QCOMPARE(back.info.title, std::string("Wet Inks"));
    QCOMPARE(back.info.author, std::string("Ann Ink"));
    QCOMPARE(back.info.description, std::string("Four inks"));
    QCOMPARE(back.blobs.size(), size_t(1));
}

void TestBrushImport::exportAuthorKeptWhenTheFileIsNotChosen() {
    BrushPanel& p = panel();
    const std::string group = p.library().createGroup("Mine");
    BrushPreset preset;
    // No tip file is set, so nothing but the closing of the file dialog can end this export.
    preset.id = "mine-1";
    preset.groupId = group;
    p.library().presets.push_back(preset);
    test::ModalScript script({[](QWidget* w) {
                                  // The second line edit is the author, after the title. The
                                  // spaces show that the name is trimmed before it is stored.
                                  w->findChildren<QLineEdit*>().at(1)->setText(QStringLiteral(" Bea "));
                                  test::clickButton(w, QStringLiteral("Export..."));
                              },
                              [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }});
    // The author is saved once the form is accepted, so rejecting the file dialog that follows
    // does not lose it.
    p.onExportGroupPack(group);
    QCOMPARE(script.titles(), QStringList({"Export Group as Pack", "Export Brush Pack"}));
    QCOMPARE(AppSettings::instance().settings.value(QStringLiteral("sharing/packAuthor")).toString(),
             QStringLiteral("Bea"));
}

namespace {

// A Qt message handler is a plain function that cannot capture anything, so the lines it collects
// live in this static list. It outlasts a row and has to be cleared before each use.
QStringList& starterLines() {
    static QStringList lines;
    return lines;
}

void captureStarterLines(QtMsgType type, const QMessageLogContext&, const QString& text) {
    // Other messages are dropped while the handler is installed. The prefix tells warnings (W)
    // from every other type (D), so a comparison of the lines also checks how they were logged.
    if (text.startsWith(QStringLiteral("starter pack:")))
        starterLines() << (type == QtWarningMsg ? QStringLiteral("W ") : QStringLiteral("D ")) + text;
}

} // namespace

// The starter pack in a stand-in program folder, against the marker in the brush folder: the
// log lines (compared whole), what is installed and the marker left behind.
void TestBrushImport::starterPack_data() {
    QTest::addColumn<QString>("pack");   // none, garbage or good (pack "starter-test" v2)
    QTest::addColumn<QString>("marker"); // the marker's text; %G the id of a group "Mine"
    QTest::addColumn<bool>("textures");
    QTest::addColumn<QStringList>("lines"); // %P the pack's path
    QTest::addColumn<QString>("group");     // where the brushes went: new, mine, or none
    QTest::addColumn<QString>("markerAfter");

    const QStringList installed{"D starter pack: 3 brushes, 1 textures imported"};
    const QStringList already{"D starter pack: already installed (pack starter-test v2)"};
    // A marker has three lines: the pack's id, its version and the id of the group the brushes
    // went into. %N stands for the group the import creates, whose id is not known until then.
    QTest::newRow("first run") << "good" << QString() << true << installed << "new"
                               << "starter-test\n2\n%N\n";
    // Nothing was installed, so no marker may be written; otherwise a later start would take the
    // pack for installed.
    QTest::newRow("missing pack") << "none" << QString() << true
                                  << QStringList{"W starter pack: not found at %P"} << "none" << QString();
    QTest::newRow("unreadable manifest")
        << "garbage" << QString() << true
        << QStringList{"W starter pack: manifest unreadable at %P - no starter brushes will be installed"}
        << "none" << QString();
    QTest::newRow("same version installed") << "good"
                                            << "starter-test\n2\n%G\n"
                                            << true << already << "none"
                                            << "starter-test\n2\n%G\n";
    // Version 3 in the marker against 2 in the pack: an older pack installs nothing and must not
    // lower the recorded version.
    QTest::newRow("higher version installed") << "good"
                                              << "starter-test\n3\n%G\n"
                                              << true << already << "none"
                                              << "starter-test\n3\n%G\n";
    // Version 1 against 2 installs again, but into the group the marker names and not into a new
    // one.
    QTest::newRow("lower version: into the recorded group") << "good"
                                                            << "starter-test\n1\n%G\n"
                                                            << true << installed << "mine"
                                                            << "starter-test\n2\n%G\n";
    // The versions are compared just within the same pack. The recorded 9 is above the pack's 2,
    // yet the brushes are installed because the ids differ; the recorded group is still used.
    QTest::newRow("another pack id") << "good"
                                     << "other-pack\n9\n%G\n"
                                     << true << installed << "mine"
                                     << "starter-test\n2\n%G\n";
    // Without a texture library the call ends without a log line and writes no marker, so a later
    // call with one can still install the pack.
    QTest::newRow("no texture library")
        << "good" << QString() << false << QStringList() << "none" << QString();
}

void TestBrushImport::starterPack() {
    QFETCH(QString, pack);
    QFETCH(QString, marker);
    QFETCH(bool, textures);
    QFETCH(QStringList, lines);
    QFETCH(QString, group);
    QFETCH(QString, markerAfter);
    BrushPanel& p = panel();
    if (!textures)
        p.setTextureLibrary(nullptr);
    QTemporaryDir program;
    const QString path = program.filePath(QStringLiteral("assets/starter_brushes.vpack"));
    // The folder has to exist before a pack can be written into it. It is made in every row, so
    // "missing pack" means a missing file and not a missing folder.
    QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("assets"))));
    test::SourcePack source;
    if (pack == QLatin1String("good")) {
        PackInfo info;
        info.packId = "starter-test";
        info.packVersion = 2;
        info.title = "Starter";
        QVERIFY(source.write(source.addGroup("Starter", 3, "Start"), info, path));
    } else if (pack == QLatin1String("garbage")) {
        QVERIFY(packtest::writeAll(path, QByteArray("no archive here")));
    }
    BrushPresetLibrary& lib = p.library();
    // Created before the groups are counted and in every row, so the count below rises by one just
    // when the import makes a group of its own.
    const std::string mine = lib.createGroup("Mine");
    const QString markerPath = brushFolder() + QStringLiteral("/starter_pack.dat");
    // Rows with an empty text get no file at all, as on a first run.
    if (!marker.isEmpty())
        QVERIFY(packtest::writeAll(markerPath,
                                   marker.replace(QStringLiteral("%G"), test::fromStd(mine)).toUtf8()));
    const size_t groups = lib.groups.size();
    const size_t presets = lib.presets.size();
    QSignalSpy texturesImported(&p, &BrushPanel::texturesImported);

    // Lines left by the previous row would otherwise be compared with this one's.
    starterLines().clear();
    // Installed around the one call and put back before the comparisons, so that messages from the
    // test itself are not swallowed.
    const QtMessageHandler previous = qInstallMessageHandler(captureStarterLines);
    const bool ran = p.installStarterPackFrom(program.path());
    qInstallMessageHandler(previous);

    // The pack's path lies in a temporary folder, so it can be filled in only now.
    for (QString& line : lines)
        line.replace(QStringLiteral("%P"), path);
    QCOMPARE(starterLines(), lines);
    // The call returns true just where brushes are installed; being up to date already counts as
    // false, like a missing pack.
    QCOMPARE(ran, group != QLatin1String("none"));
    // Stays empty when nothing is to be installed, and the checks below use that to choose what
    // they expect.
    std::string target;
    if (group == QLatin1String("new")) {
        QCOMPARE(lib.groups.size(), groups + 1);
        QCOMPARE(lib.groups.back().name, std::string("Starter"));
        target = lib.groups.back().id;
    } else {
        QCOMPARE(lib.groups.size(), groups);
        if (group == QLatin1String("mine"))
            target = mine;
    }
    QCOMPARE(lib.presets.size(), presets + (target.empty() ? 0 : 3));
    QCOMPARE(texturesImported.count(), target.empty() ? 0 : 1);
    if (!target.empty()) {
        QStringList names;
        // A tile's index is its preset's place in the library, which gives the group the tile's
        // brush belongs to.
        for (const BrushPresetWidget* tile : p.tiles())
            if (lib.presets[size_t(tile->index)].groupId == target)
                names << tile->name;
        QCOMPARE(names, QStringList({"Start 1", "Start 2", "Start 3"}));
        QVERIFY(textures_->find("pack-grain"));
        // The tip shape the pack brought is one of the library's.
        const auto start = std::find_if(lib.presets.begin(), lib.presets.end(),
                                        [](const BrushPreset& b) { return b.name == "Start 1"; });
        QVERIFY(!start->stampName.empty());
        QVERIFY(p.stampLibrary().indexOfFile(start->stampName) >= 0);
    }
    // In rows that install nothing the target is empty, but their texts contain no %N, so nothing
    // is lost from them.
    markerAfter.replace(QStringLiteral("%G"), test::fromStd(mine))
        .replace(QStringLiteral("%N"), test::fromStd(target));
    // Also covers the rows that expect no marker: reading the absent file has to give an empty
    // text.
    QCOMPARE(QString::fromUtf8(packtest::readAll(markerPath)), markerAfter);
}

// Supplies main() with the application object that widgets need before the first of them is built.
QTEST_MAIN(TestBrushImport)
#include "test_brush_import.moc"
