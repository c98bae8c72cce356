// The lasso preset panel's packs and previews, with real brush and texture libraries in
// folders of the test's own and real ".vpack" files made by the program's exporters.
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "lasso_preset_fixture.h"
#include "library/brush_preset_library.h"
#include "library/pack_io.h"
#include "library/pack_zip.h"
#include "tools/lasso_paint_renderer.h"

#include <QSignalSpy>

using namespace vesk;
using namespace vesk::test;

namespace {

// Pixel comparisons in this file expect these exact values for presets that keep no colours of
// their own. They have to match the colours the panel itself uses, since a slight change to one
// component can alter the rendered bytes.
constexpr Colour kFixedForeground{0.729f, 0.451f, 0.224f, 1.0f};
constexpr Colour kFixedBackground{0.957f, 0.925f, 0.886f, 1.0f};

// A brush library holding one brush of its own in a group, and a texture library with one
// striped texture, each in its own folder.
struct Libraries {
    // Declared before the two libraries because members are initialised in order and destroyed in
    // reverse: both library paths are built from it, and the folder is removed only after the
    // libraries are gone.
    QTemporaryDir dir;
    BrushPresetLibrary brushes{std::filesystem::path(dir.filePath(QStringLiteral("brushes")).toStdString())};
    TextureLibrary textures{std::filesystem::path(dir.filePath(QStringLiteral("textures")).toStdString())};
    std::string brushGroup;
    std::string textureId;

    // Leaves exactly one brush in one group and one texture in the library. The import messages
    // checked below count on those numbers ("1 brush(es)", "1 texture(s)").
    Libraries() {
        brushes.load();
        brushGroup = brushes.createGroup("Pack Brushes");
        BrushPreset brush;
        brush.id = "b7c1d2e3";
        brush.name = "Pack Round";
        brushes.addPreset(brush);
        // The group is set on the library's own entry, looked up again by id, rather than on the
        // local brush, so that exporting the group has a brush to write.
        brushes.findByUuid("b7c1d2e3")->groupId = brushGroup;
        textures.load();
        // One byte per pixel. Bands are four pixels wide: x = 0..3 gives 0 / 4 = 0 and so 0, x =
        // 4..7 gives 1 and so 255, then 0 and 255 again. The pattern makes a textured fill easy to
        // tell from a flat one.
        std::vector<uint8_t> stripes(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                stripes[size_t(y * 16 + x)] = (x / 4) % 2 ? 255 : 0;
        auto asset = std::make_shared<TextureAsset>();
        asset->setFromPixels(stripes.data(), 16, 16, 1);
        // addTexture() gives back a position in entries, not an id, so the id is read from the
        // entry at that position.
        textureId = textures.entries[size_t(textures.addTexture("Stripes", asset))].id;
    }
    size_t brushCount() const { return brushes.presets.size(); }
};

// A failed export only prints a warning and the path is returned all the same; the test that
// called it then fails on its own checks.
QString exportBrushesOnly(Libraries& libs, const QString& path) {
    PackInfo info;
    info.title = "Brushes Only";
    std::string error;
    if (!PackIO::exportBrushGroup(libs.brushes, libs.brushGroup, info, path, &error))
        qWarning() << QString::fromStdString(error);
    return path;
}

// The exporters write one kind each; a pack of both is their two archives joined under one
// manifest.
QString exportMixed(Libraries& libs, const LassoLibrary& lasso, const std::string& folder,
                    const QString& path) {
    // The two part archives are written beside the final one, so they land in the same temporary
    // folder and go away with it.
    const QString brushesPath = path + QStringLiteral(".b");
    const QString lassoPath = path + QStringLiteral(".l");
    exportBrushesOnly(libs, brushesPath);
    PackInfo info;
    info.title = "Mixed";
    std::string error;
    if (!PackIO::exportLassoFolder(lasso, &libs.textures, folder, info, lassoPath, &error))
        qWarning() << QString::fromStdString(error);
    std::map<std::string, std::vector<uint8_t>> entries, more;
    std::vector<uint8_t> a, b;
    PackIO::readFileCapped(brushesPath, a, PackIO::kPackCap);
    PackIO::readFileCapped(lassoPath, b, PackIO::kPackCap);
    ZipReader::readAllEntries(a, entries, error);
    ZipReader::readAllEntries(b, more, error);
    PackInfo brushInfo, lassoInfo;
    // Both manifests are parsed before the merge, while each is still in the map it was read into.
    PackIO::parseManifest(entries["manifest.json"], brushInfo, error);
    PackIO::parseManifest(more["manifest.json"], lassoInfo, error);
    // Only the lasso preset list is carried over; the rest of the joined manifest stays as the
    // brush archive had it.
    brushInfo.lassoPresets = lassoInfo.lassoPresets;
    // merge() moves just the names that entries lacks. Both maps hold "manifest.json", so the
    // brush archive's copy stays in place, and the next line replaces it with the joined one.
    entries.merge(more);
    entries["manifest.json"] = PackIO::writeManifest(brushInfo);
    ZipWriter zip;
    for (const auto& [name, bytes] : entries)
        zip.addStoredEntry(name, bytes.data(), bytes.size());
    zip.finish(path);
    return path;
}

// A fill of 1 makes the preset paint with the texture named by textureId. An empty id leaves a
// preset that asks for a texture but names none.
LassoPaintPreset texturedPreset(const std::string& name, const std::string& uuid,
                                const std::string& textureId) {
    LassoPaintPreset p;
    p.name = name;
    p.uuid = uuid;
    p.settings.fill = 1;
    p.settings.textureUuid = textureId;
    return p;
}

} // namespace

// A slot ending in _data supplies the rows for the test of the same name, which Qt Test then runs
// once per row. The exporters and the panel work on real files, so each run builds its own home
// and libraries.
class TestLassoPresetPacks : public QObject {
    Q_OBJECT

private slots:
    void importRefusals_data();
    void importRefusals();
    void importInstallsOnlyPresets();
    void previewsRenderedWhenStale_data();
    void previewsRenderedWhenStale();
    void previewColours_data();
    void previewColours();
    void textureLookUp();
    void exportFolder_data();
    void exportFolder();
};

void TestLassoPresetPacks::importRefusals_data() {
    QTest::addColumn<QString>("pack"); // "brushes", "garbage", "cancel" or "no library"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The count in the text is the one brush made by Libraries, and no lasso preset is in the
    // pack, so the user is sent to the other panel.
    QTest::newRow("only brushes")
        << "brushes"
        << "Nothing to Import"
        << "That pack holds 1 brush(es) and no Lasso Paint presets.\n\nImport it from "
           "the Brushes panel instead!";
    // An empty text means the wording is not pinned: the test then only requires that the box says
    // something.
    QTest::newRow("no pack") << "garbage"
                             << "Import Failed"
                             << "";
    QTest::newRow("no brush library")
        << "no library"
        << "Import Presets"
        << "The brush library isn't available, so packs cannot be read just now.";
    // An empty title means that no dialog at all may open, which is how a cancelled file prompt
    // has to behave.
    QTest::newRow("cancelled") << "cancel"
                               << ""
                               << "";
}

void TestLassoPresetPacks::importRefusals() {
    QFETCH(QString, pack);
    QFETCH(QString, title);
    QFETCH(QString, text);
    LassoHome home;
    Libraries libs;
    LassoPresetPanel panel;
    // The texture library is given in each case, so the brush library is the only thing missing in
    // the "no library" row.
    panel.setTextureLibrary(&libs.textures);
    if (pack != QStringLiteral("no library"))
        panel.setBrushLibrary(&libs.brushes);
    QString path = libs.dir.filePath(QStringLiteral("in.vpack"));
    if (pack == QStringLiteral("brushes"))
        exportBrushesOnly(libs, path);
    // The file object is local to this block, so its destructor closes the file and flushes the
    // bytes before the panel tries to read them.
    if (pack == QStringLiteral("garbage")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a zip archive at all");
    }
    // An empty path is what the prompt hands back when the user cancels.
    if (pack == QStringLiteral("cancel"))
        path.clear();
    QString askedTitle, askedFilter;
    // Stands in for the file dialog and records what the panel asked for. It captures locals by
    // reference, which works because the prompt is called during the click below.
    panel.setOpenFilePrompt([&](QWidget*, const QString& t, const QString&, const QString& filter) {
        askedTitle = t;
        askedFilter = filter;
        return path;
    });
    const size_t brushesBefore = libs.brushCount();
    QSignalSpy changed(&panel, &LassoPresetPanel::libraryChanged);
    QPushButton* import = panelButton(&panel, QStringLiteral("Import"));
    if (title.isEmpty()) {
        QVERIFY(!opensDialog([&] { import->click(); }));
    } else {
        // The answer has to be armed before the click, since the title and text are compared as
        // soon as click() returns.
        BoxAnswer box;
        box.arm(QMessageBox::Ok);
        import->click();
        QCOMPARE(box.title, title);
        if (!text.isEmpty())
            QCOMPARE(box.text, text);
        else
            QVERIFY(!box.text.isEmpty());
    }
    // The prompt's wording is checked only in the rows that have a brush library; without one the
    // user is told that packs cannot be read.
    if (pack != QStringLiteral("no library")) {
        QCOMPARE(askedTitle, QStringLiteral("Import Lasso Paint Presets"));
        QCOMPARE(askedFilter, QStringLiteral("Vesk Paint packs (*.vpack)"));
    }
    // Whatever the reason for the refusal, nothing may change: no preset, no group, no added brush
    // and no change signal.
    QVERIFY(panel.library().presets.empty());
    QVERIFY(panel.library().groups.empty());
    QCOMPARE(libs.brushCount(), brushesBefore);
    QCOMPARE(changed.count(), 0);
}

void TestLassoPresetPacks::importInstallsOnlyPresets() {
    LassoHome home;
    Libraries libs;
    // The source presets live in a library of their own, exported from a folder.
    LassoLibrary source(libs.dir.filePath(QStringLiteral("source")));
    const std::string folder = source.createFolder("Washes");
    for (const char* name : {"Wash A", "Wash B"}) {
        // name[5] is the last letter, so "Wash A" gets the uuid "s-A" and "Wash B" gets "s-B".
        // Both use the same texture, which the pack must bring in only once.
        LassoPaintPreset p = texturedPreset(name, std::string("s-") + name[5], libs.textureId);
        p.groupId = folder;
        source.appendPreset(p);
    }
    const QString path = exportMixed(libs, source, folder, libs.dir.filePath(QStringLiteral("mixed.vpack")));

    // Installed into an empty texture library, so the pack's texture is new there.
    TextureLibrary freshTextures(
        std::filesystem::path(libs.dir.filePath(QStringLiteral("fresh")).toStdString()));
    freshTextures.load();
    LassoPresetPanel panel;
    panel.setBrushLibrary(&libs.brushes);
    panel.setTextureLibrary(&freshTextures);
    panel.setOpenFilePrompt([&](QWidget*, const QString&, const QString&, const QString&) { return path; });
    {
        // The panel was constructed before this preset was written, so its library is loaded again
        // by hand and its tiles are rebuilt afterwards.
        LassoLibrary own(home.folder());
        own.appendPreset(texturedPreset("Mine", "m-1", ""));
    }
    panel.library().load();
    panel.rebuild();
    // Makes "Mine" current so that the import has a selection to clear; the checks for -1 and for
    // the disabled buttons would prove nothing otherwise.
    panel.choosePreset(0);
    const size_t brushesBefore = libs.brushCount();
    BoxAnswer box;
    box.arm(QMessageBox::Ok);
    panel.importPacks();
    QCOMPARE(box.title, QStringLiteral("Import Complete"));
    QCOMPARE(box.text,
             QStringLiteral(
                 "Imported 2 preset(s) and 1 texture(s). The pack's 1 brush(es) are in the Brushes panel."));
    // The pack's brush is reported in the message but not installed from this panel, so the count
    // stays as it was.
    QCOMPARE(libs.brushCount(), brushesBefore);
    QCOMPARE(libraryNames(panel.library()), (QStringList{"Mine", "Wash A", "Wash B"}));
    QCOMPARE(panel.currentIndex(), -1);
    QVERIFY(!panelButton(&panel, QStringLiteral("Update"))->isEnabled());
    QVERIFY(!panelButton(&panel, QStringLiteral("Delete"))->isEnabled());
    QCOMPARE(freshTextures.entries.size(), size_t(1));
    // Imported presets come with current previews, painted with the texture they brought.
    for (const LassoPaintPreset& p : panel.library().presets) {
        QVERIFY(p.hasPreview());
        QCOMPARE(p.previewVersion, 9);
    }
    // "Mine" holds place 0, as imported presets are added after those already there, so "Wash A"
    // is at 1.
    const LassoPaintPreset& washA = panel.library().presets[1];
    LassoTextures textures;
    // Uses the texture from the fresh library, not the source one, so equal pixels show that the
    // texture survived the trip through the pack.
    textures.fill = freshTextures.entries[0].asset.get();
    QVERIFY(textures.fill);
    QCOMPARE(washA.previewPixels,
             renderLassoPaint(washA.settings, textures, kFixedForeground, kFixedBackground, 208, 124));
}

void TestLassoPresetPacks::previewsRenderedWhenStale_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("rendered");
    // Version 8 is redrawn while 9 and 12 are kept, so a preview counts as current from version 9
    // upwards, not only at exactly 9.
    QTest::newRow("version 8") << 208 << 208 * 124 * 4 << 8 << true;
    // A full preview takes 208 * 124 * 4 = 103168 bytes. With 103167 it is redrawn even though its
    // size and version look right.
    QTest::newRow("buffer short by one") << 208 << 208 * 124 * 4 - 1 << 9 << true;
    QTest::newRow("none") << 0 << 0 << 0 << true;
    QTest::newRow("current") << 208 << 208 * 124 * 4 << 9 << false;
    QTest::newRow("current, newer") << 208 << 208 * 124 * 4 << 12 << false;
}

void TestLassoPresetPacks::previewsRenderedWhenStale() {
    QFETCH(int, width);
    QFETCH(int, bytes);
    QFETCH(int, version);
    QFETCH(bool, rendered);
    LassoHome home;
    {
        LassoLibrary seed(home.folder());
        LassoPaintPreset p;
        p.name = "Old";
        p.uuid = "old-1";
        p.previewWidth = width;
        p.previewHeight = width ? 124 : 0;
        // A constant filler stands in for old pixels, so a preview that was merely relabelled as
        // version 9 would fail the pixel comparison below.
        p.previewPixels.assign(size_t(bytes), 7);
        p.previewVersion = version;
        seed.appendPreset(p);
    }
    // Read before the panel exists, so that a write made by its constructor would show up as a
    // difference too.
    const QByteArray before = home.fileBytes(QStringLiteral("old-1.lassoset"));
    LassoPresetPanel panel;
    QSignalSpy changed(&panel, &LassoPresetPanel::libraryChanged);
    panel.regeneratePreviews();
    // A redraw announces itself once and a current preview causes no signal, just as its file must
    // stay byte for byte the same.
    QCOMPARE(changed.count(), rendered ? 1 : 0);
    QCOMPARE(home.fileBytes(QStringLiteral("old-1.lassoset")) != before, rendered);
    if (!rendered)
        return;
    // Read again from disk through a separate library, so the checks cover what was saved and not
    // just what the panel holds in memory.
    LassoLibrary reread(home.folder());
    reread.load();
    const LassoPaintPreset& p = reread.presets[0];
    QCOMPARE(p.previewWidth, 208);
    QCOMPARE(p.previewHeight, 124);
    QCOMPARE(p.previewVersion, 9);
    QCOMPARE(p.previewPixels, renderLassoPaint(p.settings, {}, kFixedForeground, kFixedBackground, 208, 124));
    QVERIFY(!tileNamed(panel, QStringLiteral("Old"))->preview().isNull());
}

void TestLassoPresetPacks::previewColours_data() {
    QTest::addColumn<bool>("captures");
    QTest::newRow("own colours") << true;
    QTest::newRow("fixed colours") << false;
}

void TestLassoPresetPacks::previewColours() {
    QFETCH(bool, captures);
    LassoHome home;
    LassoPresetPanel panel;
    LassoPaintPreset p;
    p.captureColours = captures;
    p.foreground = Colour{0.1f, 0.2f, 0.9f, 1.0f};
    p.background = Colour{0.9f, 0.9f, 0.1f, 1.0f};
    p.settings.pressure = 1;
    panel.renderPresetPreview(p);
    const Colour fg = captures ? p.foreground : kFixedForeground;
    const Colour bg = captures ? p.background : kFixedBackground;
    QCOMPARE(p.previewPixels, renderLassoPaint(p.settings, {}, fg, bg, 208, 124));
    // The same render with the other pair of colours must differ. Without this the comparison
    // above could pass even if the colours had no effect on the pixels.
    QVERIFY(p.previewPixels != renderLassoPaint(p.settings, {}, captures ? kFixedForeground : p.foreground,
                                                captures ? kFixedBackground : p.background, 208, 124));
}

void TestLassoPresetPacks::textureLookUp() {
    LassoHome home;
    Libraries libs;
    LassoPresetPanel panel;
    // Asked before a texture library is set: the look-up has to give null instead of failing, and
    // the same goes for empty and unknown ids.
    QVERIFY(!panel.textureById(libs.textureId));
    panel.setTextureLibrary(&libs.textures);
    QVERIFY(!panel.textureById(""));
    QVERIFY(!panel.textureById("no-such-texture"));
    const auto asset = panel.textureById(libs.textureId);
    QVERIFY(asset && asset->hasPixels());

    // The mask texture is read only for the two mask choices of the texture alpha (a mask cuts
    // a texture fill, so the fill is textured too).
    LassoPaintPreset p;
    p.settings.fill = 1;
    p.settings.textureUuid = libs.textureId;
    // Fill and mask name the same texture, so the texture is available in each case and only
    // textureAlpha decides whether the mask is used.
    p.settings.alphaTextureUuid = libs.textureId;
    LassoTextures fillOnly;
    // LassoTextures takes plain pointers; the local asset has to outlive the renders that use
    // them.
    fillOnly.fill = asset.get();
    LassoTextures withMask = fillOnly;
    withMask.alpha = asset.get();
    // 3 and 4 are the mask choices; 0 and 1 must ignore the mask even though alphaTextureUuid is
    // set.
    for (uint8_t alpha : {uint8_t(0), uint8_t(1), uint8_t(3), uint8_t(4)}) {
        p.settings.textureAlpha = alpha;
        panel.renderPresetPreview(p);
        const bool masked = alpha == 3 || alpha == 4;
        QCOMPARE(p.previewPixels, renderLassoPaint(p.settings, masked ? withMask : fillOnly, kFixedForeground,
                                                   kFixedBackground, 208, 124));
        // Shows that the mask really changes the picture, so the comparison above can tell the two
        // cases apart.
        if (masked)
            QVERIFY(p.previewPixels !=
                    renderLassoPaint(p.settings, fillOnly, kFixedForeground, kFixedBackground, 208, 124));
    }
}

void TestLassoPresetPacks::exportFolder_data() {
    QTest::addColumn<bool>("empty");
    QTest::newRow("a folder of presets") << false;
    QTest::newRow("an empty folder") << true;
}

void TestLassoPresetPacks::exportFolder() {
    QFETCH(bool, empty);
    LassoHome home;
    Libraries libs;
    // In the empty case the preset still exists but lies outside the folder, so the export has to
    // look at the folder's contents and not at whether the library holds presets.
    home.seed({{"inks", "Inks", false}}, {{"Ink Flat", "u-flat", empty ? "" : "inks"}});
    LassoPresetPanel panel;
    panel.setTextureLibrary(&libs.textures);
    const QString path = libs.dir.filePath(QStringLiteral("out.vpack"));
    QString suggested, askedTitle;
    panel.setSaveFilePrompt([&](QWidget*, const QString& t, const QString& s, const QString&) {
        askedTitle = t;
        suggested = s;
        return path;
    });
    BoxAnswer box;
    // Both answers are armed before the menu opens, as the menu choice, the prompt and the message
    // box all happen within the one showFolderMenu() call.
    box.arm(QMessageBox::Ok);
    MenuAnswer menu;
    menu.arm(QStringLiteral("Export Folder as Pack..."));
    panel.showFolderMenu(QStringLiteral("inks"), QPoint(10, 10));
    QCOMPARE(askedTitle, QStringLiteral("Export Folder as Pack"));
    QCOMPARE(suggested, QStringLiteral("Inks.vpack"));
    // The folder's emptiness must leave no file behind at the chosen path, not even a pack without
    // presets.
    if (empty) {
        QCOMPARE(box.title, QStringLiteral("Export Failed"));
        QCOMPARE(box.text, QStringLiteral("That folder has no presets in it."));
        QVERIFY(!QFile::exists(path));
        return;
    }
    QCOMPARE(box.title, QStringLiteral("Export Complete"));
    QCOMPARE(box.text, QStringLiteral("Saved \"Inks\" to:\n%1").arg(path));
    // The saved pack is read back through the importer, which checks the file itself and not just
    // the success message.
    const PackContents contents = PackIO::importPack(path);
    QVERIFY(contents.ok);
    QCOMPARE(contents.info.title, std::string("Inks"));
    QCOMPARE(contents.info.packVersion, 1);
    QCOMPARE(contents.lassoPresets.size(), size_t(1));
    QCOMPARE(contents.lassoPresets[0].name, std::string("Ink Flat"));
}

// The test class is defined in this .cpp file and uses Q_OBJECT, so its moc file has to be
// included here, after the class.
QTEST_MAIN(TestLassoPresetPacks)
#include "test_lasso_preset_packs.moc"
