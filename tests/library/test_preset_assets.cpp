/*
 * Checks how a brush preset fetches its tip and texture images on demand, and how the preset
 * library draws missing thumbnails from them. The tests write small PNG files into temporary
 * folders, name them in a preset by path and call ensureStampLoaded, whose result tells whether
 * that call loaded something. The library test goes further: it stores presets, opens the folder
 * with a second library, runs repairPresetStamps and compares the files byte for byte.
 */
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "brush/brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "library/brush_file.h"
#include "library/brush_preset_library.h"

using namespace vesk;
namespace fs = std::filesystem;

namespace {

QByteArray readAll(const fs::path& p) {
    // A file that can't be opened reads as an empty array, the same as an empty file.
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A dark square on white: a tip with coverage in the middle.
std::string saveTip(const QString& path) {
    // Grayscale8 holds one byte per pixel, so scanLine(y)[x] is the pixel itself. The loops
    // blacken rows and columns 12 to 35, a 24 x 24 square.
    QImage img(48, 48, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 12; y < 36; ++y) {
        for (int x = 12; x < 36; ++x) {
            img.scanLine(y)[x] = 0;
        }
    }
    img.save(path);
    return path.toStdString();
}

std::string saveTexture(const QString& path) {
    QImage img(4, 4, QImage::Format_RGB888);
    img.fill(QColor(10, 200, 30));
    img.save(path);
    return path.toStdString();
}

bool anyNonZero(const std::vector<uint8_t>& b) {
    // An empty vector gives false too, so a thumbnail that is missing and one that is all zero
    // both count as blank.
    return std::any_of(b.begin(), b.end(), [](uint8_t v) { return v != 0; });
}

BrushPreset stampPreset(const std::string& id, const std::string& tip, int32_t kind = BrushTip::Stamp) {
    BrushPreset p;
    p.id = id;
    p.name = "Stamp " + id;
    p.tipKind = kind;
    p.stampName = tip;
    return p;
}

} // namespace

class TestPresetAssets : public QObject {
    Q_OBJECT

private slots:
    // Points QStandardPaths at Qt's test locations, so that a run does not touch the user's real
    // data folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadsTipByKind_data();
    void loadsTipByKind();
    void loadedStampIsNotLoadedAgain();
    void dualTipLoadsOnlyWhileOn();
    void failedLoadLeavesEmptyAssetAndRetries();
    void noCacheFileOutsideLibraryFolder();
    void startUpPassDrawsSavesAndFrees();
    void assignNewIdGivesFreshUuid();
};

void TestPresetAssets::loadsTipByKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("tone");
    QTest::newRow("stamp") << int(BrushTip::Stamp) << false;
    QTest::newRow("textured") << int(BrushTip::Textured) << true;
}

void TestPresetAssets::loadsTipByKind() {
    QFETCH(int, kind);
    QFETCH(bool, tone);
    QTemporaryDir dir;
    BrushPreset p = stampPreset("p", saveTip(dir.filePath("tip.png")), kind);
    // The folder passed here also holds the tip, and the cache file checked below appears beside
    // it, with the tip's base name.
    QVERIFY(p.ensureStampLoaded(dir.path().toStdString()));
    QVERIFY(p.stamp && p.stamp->hasLevels());
    QCOMPARE(p.stamp->hasTone, tone);
    QCOMPARE(p.stamp->tone.empty(), !tone);
    QVERIFY(anyNonZero(p.tipThumbnail)); // drawn once the stamp was there
    QVERIFY(QFile::exists(dir.filePath("tip.mipcache")));
    QVERIFY(!p.ensureStampLoaded(dir.path().toStdString())); // nothing left to load
}

void TestPresetAssets::loadedStampIsNotLoadedAgain() {
    QTemporaryDir dir;
    BrushPreset p = stampPreset("p", saveTip(dir.filePath("tip.png")));
    QVERIFY(p.ensureStampLoaded());
    // Kept to tell reuse from a reload: a replaced stamp fails the pointer comparison, one
    // refilled under a new generation fails the other.
    const auto stamp = p.stamp;
    const uint64_t gen = stamp->generation;
    p.texture.enabled = true;
    p.texture.assetId = saveTexture(dir.filePath("grain.png"));
    p.texture.colourAssetId = saveTexture(dir.filePath("tint.png"));
    QVERIFY(p.ensureStampLoaded()); // the textures were loaded, not the tip
    QCOMPARE(p.stamp, stamp);
    QCOMPARE(stamp->generation, gen);
    QVERIFY(p.texture.asset && p.texture.asset->hasPixels());
    QVERIFY(p.texture.colourAsset && p.texture.colourAsset->hasColour());
    // The asset is named after its file without folder or extension: "grain.png" gives "grain".
    QCOMPARE(p.texture.asset->name, std::string("grain"));
    QVERIFY(!p.ensureStampLoaded());
    // With the texture section off its files are left alone.
    BrushPreset q;
    q.texture.assetId = p.texture.assetId;
    QVERIFY(!q.ensureStampLoaded());
    QVERIFY(!q.texture.asset);
}

void TestPresetAssets::dualTipLoadsOnlyWhileOn() {
    QTemporaryDir dir;
    BrushPreset p;
    p.dual.tipType = DualTipType::Sampled;
    p.dual.stampName = saveTip(dir.filePath("second.png"));
    // The dual section starts switched off, so a tip type and a file name alone load nothing.
    QVERIFY(!p.ensureStampLoaded());
    QVERIFY(!p.dual.stamp);
    p.dual.enabled = true;
    QVERIFY(p.ensureStampLoaded());
    QVERIFY(p.dual.stamp && p.dual.stamp->hasLevels());
    QVERIFY(!p.dual.stamp->hasTone);
}

void TestPresetAssets::failedLoadLeavesEmptyAssetAndRetries() {
    QTemporaryDir dir;
    BrushPreset p = stampPreset("p", dir.filePath("later.png").toStdString());
    QVERIFY(!p.ensureStampLoaded());
    // A failed load still leaves a stamp object, only without levels. Code that wants pixels
    // therefore has to ask hasLevels(), as a non-null pointer is not enough.
    QVERIFY(p.stamp);
    QVERIFY(!p.stamp->hasLevels());
    QVERIFY(p.tipThumbnail.empty());
    saveTip(dir.filePath("later.png"));
    // The empty stamp does not count as loaded, so the same call succeeds once the file exists.
    QVERIFY(p.ensureStampLoaded());
    QVERIFY(p.stamp->hasLevels());
}

void TestPresetAssets::noCacheFileOutsideLibraryFolder() {
    QTemporaryDir library, elsewhere;
    BrushPreset p = stampPreset("p", saveTip(elsewhere.filePath("tip.png")));
    p.dual.enabled = true;
    p.dual.tipType = DualTipType::Sampled;
    p.dual.stampName = saveTip(elsewhere.filePath("dual.png"));
    QVERIFY(p.ensureStampLoaded(library.path().toStdString()));
    // Halving 48 pixels down to 1 gives 48, 24, 12, 6, 3 and 1, six sizes. The levels are complete
    // even though no cache file is written.
    QCOMPARE(p.stamp->levels.size(), size_t(6));
    QVERIFY(!QFile::exists(elsewhere.filePath("tip.mipcache")));
    QVERIFY(!QFile::exists(elsewhere.filePath("dual.mipcache")));
}

void TestPresetAssets::startUpPassDrawsSavesAndFrees() {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    {
        // The block ends this library's life before the files are read and a second one opens the
        // folder.
        BrushPresetLibrary lib(folder);
        lib.load();
        lib.addPreset(stampPreset("blank", saveTip(dir.filePath("a.png"))));
        BrushPreset drawn = stampPreset("drawn", saveTip(dir.filePath("b.png")));
        drawn.tipThumbnail.assign(BrushPreset::kTipThumbnailBytes, 0);
        drawn.tipThumbnail[100] = 1; // drawn before: must not be touched
        lib.addPreset(drawn);
        BrushPreset round;
        round.id = "round";
        lib.addPreset(round);
    }
    const QByteArray blankBefore = readAll(folder / "blank.brush");
    const QByteArray drawnBefore = readAll(folder / "drawn.brush");
    BrushPresetLibrary lib(folder);
    lib.load();
    BrushPreset* blank = lib.findByUuid("blank");
    QVERIFY(blank && !anyNonZero(blank->tipThumbnail));
    lib.repairPresetStamps();
    // Looked up again after the repair, so the test does not rely on the earlier pointer staying
    // valid.
    blank = lib.findByUuid("blank");
    QVERIFY(anyNonZero(blank->tipThumbnail));
    QVERIFY(blank->stamp && !blank->stamp->hasLevels()); // the pixels were freed again
    QVERIFY(readAll(folder / "blank.brush") != blankBefore);
    QCOMPARE(readAll(folder / "drawn.brush"), drawnBefore);
    // No stamp object at all, unlike "blank" with its emptied one: a preset that already has a
    // thumbnail is not loaded.
    QVERIFY(!lib.findByUuid("drawn")->stamp);
    // The rewritten file carries the thumbnail.
    BrushPresetLibrary again(folder);
    again.load();
    QCOMPARE(again.findByUuid("blank")->tipThumbnail, blank->tipThumbnail);
}

void TestPresetAssets::assignNewIdGivesFreshUuid() {
    BrushPreset p;
    p.id = "imported";
    p.assignNewId();
    QCOMPARE(p.id.size(), size_t(36));
    // In the 8-4-4-4-12 text form of a UUID, index 14 opens the third block (8 + 1 + 4 + 1) and
    // holds the version digit, 4 for a random one. The length of 36 means no braces.
    QCOMPARE(p.id[14], '4');
    QVERIFY(isValidPresetId(p.id));
    const std::string first = p.id;
    p.assignNewId();
    QVERIFY(p.id != first);
}

// Runs without a GUI application; QImage needs none.
QTEST_GUILESS_MAIN(TestPresetAssets)
#include "test_preset_assets.moc"
