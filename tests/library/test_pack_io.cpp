// Brush packs on temporary libraries: the manifest, export, import and installation, and the
// starter pack marker.
#include "brush/texture_library.h"
#include "library/brush_file.h"
#include "library/brush_preset_library.h"
#include "library/lasso_library.h"
#include "library/pack_io.h"
#include "library/pack_zip.h"
#include "pack_test_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <set>
#include <sys/resource.h>

using namespace vesk;
using namespace packtest;

namespace {

QString qs(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}
// The terminating zero is left out, so the result compares equal to a file's contents.
std::vector<uint8_t> str(const char* s) {
    return {s, s + std::strlen(s)};
}

// Writes the magic, a version of 2, the id's length and the id, followed by 64 filler bytes. It
// does not validate the id, which lets installCraftedPack() use one that is a path. The length
// goes into a single byte, so an id has to be shorter than 256 characters.
std::vector<uint8_t> vtex(const std::string& id, uint8_t fill) {
    // The explicit 8 is needed because the literal contains zero bytes; without it the array would
    // end after the fifth byte.
    QByteArray b("VTEX\x02\0\0\0", 8);
    b.append(char(id.size())).append(QByteArray(3, 0)).append(id.c_str()).append(QByteArray(64, char(fill)));
    return bytesOf(b);
}

// The bytes of a real ".vtex" file with that id, as the texture library writes it.
std::vector<uint8_t> realVtex(const std::string& id, uint8_t fill) {
    QTemporaryDir dir;
    TextureLibrary lib(std::filesystem::path(dir.path().toStdString()));
    lib.load();
    auto asset = std::make_shared<TextureAsset>();
    std::vector<uint8_t> pixels(16 * 16, fill);
    pixels[0] = uint8_t(fill + 1);
    asset->setFromPixels(pixels.data(), 16, 16, 1);
    const int32_t index = lib.addTexture("T", asset, id);
    // Stays empty if the texture could not be added. The file is read before dir goes out of scope
    // and deletes it.
    std::vector<uint8_t> bytes;
    if (index >= 0)
        PackIO::readFileCapped(QString::fromStdString(lib.pathFor(lib.entries[size_t(index)])), bytes,
                               1 << 24);
    return bytes;
}

// A texture library whose folder starts empty.
struct FolderTextures : TextureLibrary {
    // The folder is made before load() because the base class is only given a path here.
    explicit FolderTextures(const QString& f) : TextureLibrary(std::filesystem::path(f.toStdString())) {
        QDir().mkpath(f);
        load();
    }
    bool hasTexture(const std::string& id) { return find(id) != nullptr; }
    QString texturePath(const std::string& id) const { return PackIO::texturePath(*this, id); }
};

// Every file under root, relative, with its size.
QStringList tree(const QString& root) {
    // Lists paths only, so a file rewritten in place does not show up; tests that care compare
    // contents or times as well. Hidden files are included so that leftover temporary ones are
    // seen.
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << QDir(root).relativeFilePath(it.filePath());
    }
    // Sorted, because QDirIterator promises no order.
    out.sort();
    return out;
}

// order decides the place in an exported pack, regardless of the order in which presets were
// added.
BrushPreset preset(const std::string& id, const std::string& name, int32_t order) {
    BrushPreset p;
    p.id = id;
    p.name = name;
    p.order = order;
    return p;
}

} // namespace

// Tests work on libraries in named subfolders of one temporary directory, which init() replaces
// before every test and data row. Most follow the same path: sourceLibrary() builds a group, an
// export writes it as a pack, importPack() reads the pack into PackContents and installPack() puts
// that into a second library. tree() listings taken before and after show where files were
// written.
class TestPackIO : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QString root() const { return dir_->path(); }
    QString at(const QString& name) const { return dir_->filePath(name); }

    // Asking twice for the same name gives a second, independent object on the same folder. Tests
    // use that to check what reached the disk.
    std::unique_ptr<BrushPresetLibrary> library(const QString& name) {
        auto lib = std::make_unique<BrushPresetLibrary>(std::filesystem::path(at(name).toStdString()));
        lib->load();
        return lib;
    }

    // A source library with a group "Inks": stamp tips (two sharing one file, one an equal copy
    // under another name, one ".PNG", one without extension), a textured preset with a ".vtex"
    // texture, a dual-tip preset, highlights.
    std::unique_ptr<BrushPresetLibrary> sourceLibrary(std::string* groupOut) {
        auto lib = library("source");
        QDir().mkpath(at("assets"));
        const QByteArray tip(300, 't');
        writeAll(at("assets/tip.png"), tip);
        // Same bytes under another name: the export has to recognise them by content and store
        // them once.
        writeAll(at("assets/tip_copy.png"), tip);
        writeAll(at("assets/UPPER.PNG"), QByteArray(200, 'u'));
        writeAll(at("assets/noext"), QByteArray(100, 'n'));
        const auto tex = realVtex("tex-1", 9);
        writeAll(at("assets/tex-1.vtex"),
                 QByteArray(reinterpret_cast<const char*>(tex.data()), int(tex.size())));
        const std::string group = lib->createGroup("Inks");
        // Each preset goes into the list and into its own file. It is saved with the group already
        // set, so the file and the list agree.
        auto add = [&](BrushPreset p) {
            p.groupId = group;
            lib->presets.push_back(p);
            lib->savePreset(p);
        };
        const std::string assets = at("assets/").toStdString();
        BrushPreset a = preset("aaaa-1", "Stamp A", 2);
        a.tipKind = 2;
        a.stampName = assets + "tip.png";
        a.highlight = 0xFF112233;
        // Two by two pixels at four bytes each. exportBrushGroup() checks that this preview is
        // absent from the packed brush.
        a.preview.assign(16, 1);
        a.previewWidth = 2;
        a.previewHeight = 2;
        add(a);
        // Order 0, although it is added second, so it has to come first in the manifest.
        BrushPreset b = preset("bbbb-2", "Stamp B", 0);
        b.tipKind = 2;
        b.stampName = assets + "tip.png";
        add(b);
        BrushPreset c = preset("cccc-3", "Stamp C", 1);
        c.tipKind = 3;
        c.stampName = assets + "tip_copy.png";
        c.texture.enabled = true;
        c.texture.assetId = assets + "tex-1.vtex";
        add(c);
        BrushPreset d = preset("dddd-4", "Dual", 3);
        d.stampName = assets + "UPPER.PNG";
        d.dual.enabled = true;
        // A sampled second tip has a stamp file of its own, so this preset refers to two files.
        d.dual.tipType = DualTipType::Sampled;
        d.dual.stampName = assets + "noext";
        add(d);
        lib->saveLayout();
        *groupOut = group;
        return lib;
    }

    // The source library's group exported as "inks.vpack", titled "Inks".
    void exportInks() {
        // A failed check in here returns from this helper only; the calling test carries on
        // without a pack.
        std::string group;
        auto source = sourceLibrary(&group);
        PackInfo info;
        info.title = "Inks";
        std::string error;
        QVERIFY2(PackIO::exportBrushGroup(*source, group, info, at("inks.vpack"), &error), error.c_str());
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // Rows that expect an error leave the other columns at zero, since parseManifest() returns
    // before comparing them. In the accepted rows an unusable version reads as 1.
    void parseManifest_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("formatVersion");
        QTest::addColumn<int>("brushes");
        QTest::addColumn<uint>("firstBg");
        // Ends after a comma, so each row that uses it adds at least one more member and the
        // closing brace.
        const QByteArray head = R"({"format": "vesk-pack", )";
        QTest::newRow("not json") << QByteArray("{") << "bad manifest.json" << 0 << 0 << 0 << 0u;
        QTest::newRow("array") << QByteArray("[]") << "bad manifest.json" << 0 << 0 << 0 << 0u;
        // The format name is matched case-sensitively.
        QTest::newRow("format case") << QByteArray(R"({"format": "Vesk-pack"})") << "not a Vesk pack manifest"
                                     << 0 << 0 << 0 << 0u;
        QTest::newRow("no format") << QByteArray(R"({"packId": "x"})") << "not a Vesk pack manifest" << 0 << 0
                                   << 0 << 0u;
        QTest::newRow("version 2.5") << head + R"("packVersion": 2.5})"
                                     << "" << 1 << 0 << 0 << 0u;
        QTest::newRow("version string") << head + R"("packVersion": "3"})"
                                        << "" << 1 << 0 << 0 << 0u;
        // JSON has a single number type, so 3.0 counts as the whole number 3, while 2.5 above is
        // not accepted as a version.
        QTest::newRow("version 3.0") << head + R"("packVersion": 3.0, "brushFormatVersion": 27})"
                                     << "" << 3 << 27 << 0 << 0u;
        // This is 2 to the power of 32. Cutting it to 32 bits would give 0, whereas the expected
        // result is the fallback, 1.
        QTest::newRow("version past 32 bits") << head + R"("packVersion": 4294967296})"
                                              << "" << 1 << 0 << 0 << 0u;
        // The element without a uuid and the bare number are dropped without failing the manifest,
        // which leaves one brush out of three.
        QTest::newRow("element without uuid")
            << head + R"("brushes": [{"name": "a"}, 5, {"uuid": "u", "bg": "ff112233"}]})"
            << "" << 1 << 0 << 1 << 0xff112233u;
        QTest::newRow("bad bg") << head + R"("brushes": [{"uuid": "u", "bg": "zz"}]})"
                                << "" << 1 << 0 << 1 << 0u;
        // Nine hex digits exceed 32 bits. The colour becomes 0 instead of the low eight digits,
        // and the brush is kept.
        QTest::newRow("bg past 32 bits") << head + R"("brushes": [{"uuid": "u", "bg": "1ffffffff"}]})"
                                         << "" << 1 << 0 << 1 << 0u;
        // Builds a list of n elements with the uuids u0, u1 and so on, to reach the limit exactly
        // and then pass it by one.
        auto refs = [&](const char* key, int n) {
            QByteArray j = head + "\"" + key + "\": [";
            for (int i = 0; i < n; ++i)
                j += (i ? "," : "") + QByteArray(R"({"uuid": "u)") + QByteArray::number(i) + "\"}";
            return j + "]}";
        };
        QTest::newRow("4096 brushes") << refs("brushes", 4096) << "" << 1 << 0 << 4096 << 0u;
        // 4096 is the most a list may hold. One more refuses the whole manifest; the list is not
        // shortened.
        QTest::newRow("4097 brushes")
            << refs("brushes", 4097) << "manifest lists too many brushes" << 0 << 0 << 0 << 0u;
        QTest::newRow("4097 presets")
            << refs("lassoPresets", 4097) << "manifest lists too many presets" << 0 << 0 << 0 << 0u;
    }
    void parseManifest() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        PackInfo info;
        std::string message;
        const bool ok = PackIO::parseManifest(bytesOf(json), info, message);
        // On success an empty string stands in for the message, so whatever message holds then is
        // not tested.
        QCOMPARE(QString::fromStdString(ok ? std::string() : message), error);
        if (!ok)
            return;
        QTEST(info.packVersion, "version");
        QTEST(info.brushFormatVersion, "formatVersion");
        QTEST(int(info.brushes.size()), "brushes");
        // The first colour is compared only if there is a brush; the list is empty in many rows.
        if (!info.brushes.empty())
            QTEST(uint(info.brushes[0].bg), "firstBg");
    }

    void manifestRoundTrip() {
        PackInfo info;
        info.packId = "p-1";
        info.title = "T";
        std::vector<uint8_t> bytes = PackIO::writeManifest(info);
        const QJsonObject o = QJsonDocument::fromJson(
                                  QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())))
                                  .object();
        // Empty optional members are left out of the JSON, but the brush list is written even when
        // it has no elements.
        QVERIFY(!o.contains("description"));
        QVERIFY(!o.contains("lassoPresets"));
        QVERIFY(o.value("brushes").isArray());
        QCOMPARE(o.value("app").toString(), QString("Vesk Paint"));

        info.packVersion = 7;
        info.author = "A";
        info.description = "D";
        info.brushFormatVersion = 27;
        info.created = "2026-01-02";
        info.brushes = {{"b1", "One", 0xFFABCDEF}, {"b2", "Two", 0}};
        info.lassoPresets = {{"l1", "Lasso"}};
        bytes = PackIO::writeManifest(info);
        // Colours are stored as eight lower-case hex digits, not as JSON numbers.
        QVERIFY(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()))
                    .contains("\"ffabcdef\""));
        PackInfo back;
        std::string error;
        QVERIFY(PackIO::parseManifest(bytes, back, error));
        QCOMPARE(back.packId, info.packId);
        QCOMPARE(back.packVersion, 7);
        QCOMPARE(back.author, info.author);
        QCOMPARE(back.description, info.description);
        QCOMPARE(back.brushFormatVersion, 27);
        QCOMPARE(back.created, info.created);
        QCOMPARE(back.brushes.size(), size_t(2));
        QCOMPARE(back.brushes[0].bg, 0xFFABCDEFu);
        QCOMPARE(back.brushes[1].name, std::string("Two"));
        QCOMPARE(back.lassoPresets.size(), size_t(1));
        QCOMPARE(back.lassoPresets[0].uuid, std::string("l1"));
    }

    void helpers() {
        // A path without an extension, or ending in a bare dot, counts as ".png"; other extensions
        // are turned to lower case.
        QCOMPARE(PackIO::blobExtension("/a/b/noext"), std::string(".png"));
        QCOMPARE(PackIO::blobExtension("/a.b/PIC.JPG"), std::string(".jpg"));
        QCOMPARE(PackIO::blobExtension("dot."), std::string(".png"));
        QCOMPARE(PackIO::vtexId(vtex("abc", 0)), std::string("abc"));
        auto bad = vtex("abc", 0);
        // Byte 4 is the lowest byte of the version, right after the magic. A version of 3 gives no
        // id.
        bad[4] = 3;
        QCOMPARE(PackIO::vtexId(bad), std::string());
        // The id claims nine bytes and only one follows, so the result is empty and nothing is
        // read past the end.
        QCOMPARE(PackIO::vtexId({'V', 'T', 'E', 'X', 1, 0, 0, 0, 9, 0, 0, 0, 'a'}), std::string());
        const QString p = at("capped");
        QVERIFY(writeAll(p, "12345"));
        std::vector<uint8_t> out = {9};
        // The cap is inclusive: five bytes are refused at 4 and accepted at 5. A refused read
        // leaves out as it was.
        QVERIFY(!PackIO::readFileCapped(p, out, 4));
        QCOMPARE(out, std::vector<uint8_t>{9});
        QVERIFY(PackIO::readFileCapped(p, out, 5));
        QCOMPARE(out, str("12345"));
    }

    // Our exported pack passes the outside readers entry for entry, shares blobs, and
    // carries what the importer needs.
    void exportBrushGroup() {
        std::string group;
        auto lib = sourceLibrary(&group);
        PackInfo info;
        info.title = "Inks";
        // A version of 0 is written as 1, which the manifest check further down confirms.
        info.packVersion = 0;
        const QString pack = at("inks.vpack");
        std::string error;
        QVERIFY2(PackIO::exportBrushGroup(*lib, group, info, pack, &error), error.c_str());
        // unzip, python3 and bsdtar have to be installed for this test. They check the archive
        // independently of ZipReader, which could share a misreading with ZipWriter.
        QCOMPARE(run(QStandardPaths::findExecutable("unzip"), {"-t", pack}), 0);
        QCOMPARE(run("/usr/bin/python3", {"-m", "zipfile", "-t", pack}), 0);
        QByteArray listing;
        QCOMPARE(run(QStandardPaths::findExecutable("bsdtar"), {"-tf", pack}, &listing), 0);
        std::map<std::string, std::vector<uint8_t>> entries;
        QVERIFY(ZipReader::readAllEntries(bytesOf(readAll(pack)), entries, error));
        // bsdtar prints one line per entry, so the newlines give the entry count.
        QCOMPARE(listing.count('\n'), int(entries.size()));
        for (const auto& [name, bytes] : entries) {
            QByteArray out;
            QCOMPARE(run(QStandardPaths::findExecutable("unzip"), {"-p", pack, QString::fromStdString(name)},
                         &out),
                     0);
            QCOMPARE(bytesOf(out), bytes);
            QCOMPARE(run(QStandardPaths::findExecutable("bsdtar"),
                         {"-xOf", pack, QString::fromStdString(name)}, &out),
                     0);
            QCOMPARE(bytesOf(out), bytes);
        }
        // Blobs: tip.png and its equal copy share one; UPPER.PNG and noext become ".png"; one ".vtex".
        QStringList blobs;
        for (const auto& [name, bytes] : entries)
            if (name.rfind("blobs/", 0) == 0)
                blobs << QString::fromStdString(name);
        // Five asset files become four blobs: three ".png" and one ".vtex".
        QCOMPARE(blobs.size(), 4);
        QCOMPARE(blobs.filter(QRegularExpression("^blobs/[0-9a-f]{32}\\.png$")).size(), 3);
        QCOMPARE(blobs.filter(QRegularExpression("^blobs/[0-9a-f]{32}\\.vtex$")).size(), 1);

        PackInfo read;
        QVERIFY(PackIO::peekManifest(pack, read));
        QCOMPARE(read.brushFormatVersion, 27);
        QCOMPARE(read.packVersion, 1);
        QVERIFY(!read.packId.empty());
        QCOMPARE(read.title, std::string("Inks"));
        QCOMPARE(read.brushes.size(), size_t(4));
        QCOMPARE(read.brushes[0].uuid, std::string("bbbb-2")); // sorted by order
        // Index 2 is "aaaa-1", whose order is 2. Its highlight travels in the manifest as bg.
        QCOMPARE(read.brushes[2].bg, 0xFF112233u);
        BrushPreset a;
        const auto& aBytes = entries.at("brushes/aaaa-1.brush");
        QVERIFY(readBrushBytes(aBytes.data(), aBytes.size(), a));
        // Previews are stripped from packed brushes.
        QCOMPARE(a.previewWidth, 0);
        QVERIFY(a.preview.empty());
        // In a packed brush, stampName holds the blob's entry name in place of the path on disk.
        QVERIFY(entries.count(a.stampName));

        // Exporting again: the same blob names, another pack id.
        QVERIFY(PackIO::exportBrushGroup(*lib, group, info, at("again.vpack"), &error));
        std::map<std::string, std::vector<uint8_t>> again;
        QVERIFY(ZipReader::readAllEntries(bytesOf(readAll(at("again.vpack"))), again, error));
        // Blob names stay the same from one export to the next. info.packId is empty, so each
        // export makes up a new pack id.
        for (const QString& b : blobs)
            QVERIFY(again.count(b.toStdString()));
        PackInfo second;
        QVERIFY(PackIO::peekManifest(at("again.vpack"), second));
        QVERIFY(second.packId != read.packId);
    }

    void exportFailures() {
        std::string group;
        auto lib = sourceLibrary(&group);
        std::string error;
        const std::string builtIns = lib->createGroup("Only built-ins");
        // This preset was in the list before sourceLibrary() added its own, and as a built-in it
        // is skipped. That leaves the new group with nothing to export.
        lib->presets[0].groupId = builtIns;
        QVERIFY(!PackIO::exportBrushGroup(*lib, builtIns, {}, at("none.vpack"), &error));
        QCOMPARE(error,
                 std::string("The group has no exportable brushes (built-in brushes are skipped - they exist "
                             "on every install already)."));

        // A disabled texture section naming a deleted file exports with that reference emptied.
        BrushPreset* c = lib->findByUuid("cccc-3");
        // With the texture switched off, its missing file does not matter, while the stamp of the
        // same preset is still required below.
        c->texture.enabled = false;
        c->texture.assetId = at("assets/deleted.vtex").toStdString();
        QVERIFY2(PackIO::exportBrushGroup(*lib, group, {}, at("ok.vpack"), &error), error.c_str());

        // A textured preset whose stamp is gone fails, naming the file, and writes nothing.
        QVERIFY(QFile::remove(at("assets/tip_copy.png")));
        QVERIFY(!PackIO::exportBrushGroup(*lib, group, {}, at("missing.vpack"), &error));
        QCOMPARE(QString::fromStdString(error),
                 "Brush 'Stamp C' references a missing file:\n" + at("assets/tip_copy.png"));
        QVERIFY(!QFile::exists(at("missing.vpack")));
        // Puts the file back, so that the next cases cannot fail because of it.
        QVERIFY(QFile::copy(at("assets/tip.png"), at("assets/tip_copy.png")));

        // A pack the importer would refuse is not written, and the earlier pack stays.
        const QByteArray earlier = readAll(at("ok.vpack"));
        {
            QFile big(at("assets/big.png"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            // Makes a file one byte over the limit by setting its length, without writing 512 MB
            // of data.
            QVERIFY(big.resize(PackIO::kPackCap + 1));
        }
        lib->findByUuid("bbbb-2")->stampName = at("assets/big.png").toStdString();
        QVERIFY(!PackIO::exportBrushGroup(*lib, group, {}, at("ok.vpack"), &error));
        QCOMPARE(error,
                 std::string("The pack would be too large to import (over the 512 MB pack size limit)."));
        QCOMPARE(readAll(at("ok.vpack")), earlier);
        QFile::remove(at("assets/big.png"));

        // A write cut off halfway by a file-size limit leaves the older pack whole.
        QVERIFY(writeAll(at("assets/big.png"), QByteArray(512 * 1024, 'b')));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails
        // with an error that the export can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        // The limit leaves 4,096 bytes more than the earlier pack took, while the new one takes in
        // the 524,288 bytes of big.png, so writing starts and then fails.
        limited.rlim_cur = rlim_t(earlier.size() + 4096);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool wrote = PackIO::exportBrushGroup(*lib, group, {}, at("ok.vpack"), &error);
        // The limit and the signal handler are restored before anything is checked: a failing
        // QVERIFY returns at once and would leave the rest of the process limited.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!wrote);
        QCOMPARE(QString::fromStdString(error), "Could not write the pack file:\n" + at("ok.vpack"));
        QCOMPARE(readAll(at("ok.vpack")), earlier);
    }

    // Copy mode twice: two groups of one name, the second set under new ids, assets written once.
    void installCopyModeTwice() {
        exportInks();
        // Taken after the export, so the assets, the source library and the pack do not count as
        // files added by the installs.
        const QStringList before = tree(root());

        auto lib = library("target");
        FolderTextures textures(at("textures"));
        const PackContents contents = PackIO::importPack(at("inks.vpack"));
        QVERIFY2(contents.ok, contents.error.c_str());
        QCOMPARE(contents.brushes.size(), size_t(4));
        // Copy mode is the false, the empty braces mean that no target group is suggested, and the
        // last argument means that there is no lasso library.
        PackInstallResult first = PackIO::installPack(*lib, &textures, contents, false, {}, nullptr);
        QVERIFY(first.ok);
        QCOMPARE(first.brushesInstalled, 4);
        QCOMPARE(first.texturesInstalled, 1);
        // Four stamp references but three files, because the tips of A, B and C have the same
        // content.
        QCOMPARE(first.stampFiles.size(), size_t(3));
        QVERIFY(first.groupId.rfind("grp-", 0) == 0);
        const BrushPreset* a = lib->findByUuid("aaaa-1");
        QVERIFY(a);
        // The colour comes back as the preset's highlight after its trip through the manifest and
        // the brush file.
        QCOMPARE(a->highlight, 0xFF112233u);
        QCOMPARE(a->groupId, first.groupId);
        QVERIFY(QFileInfo(QString::fromStdString(a->stampName)).fileName().startsWith("pack_"));
        QCOMPARE(readAll(QString::fromStdString(a->stampName)), QByteArray(300, 't'));
        const BrushPreset* c = lib->findByUuid("cccc-3");
        // The blob name in the packed brush has been replaced by the texture's path in the target
        // library.
        QCOMPARE(QString::fromStdString(c->texture.assetId), textures.texturePath("tex-1"));

        // With the stamp files dated back to 2001, a second install that wrote them again would
        // show up as a newer time.
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
        for (const std::string& f : first.stampFiles) {
            QFile file(qs(lib->folder / f));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        PackInstallResult second = PackIO::installPack(*lib, &textures, contents, false, {}, nullptr);
        QVERIFY(second.ok);
        QCOMPARE(second.brushesInstalled, 4);
        QCOMPARE(second.texturesReused, 1);
        QVERIFY(second.groupId != first.groupId);
        QCOMPARE(lib->groups[size_t(lib->indexOfGroup(second.groupId))].name, std::string("Inks"));
        for (const std::string& f : second.stampFiles)
            QCOMPARE(QFileInfo(qs(lib->folder / f)).lastModified(), old);
        // The original ids are taken by the first install, so each copy needs a new one; sharing
        // an id would mean sharing a preset file.
        for (int32_t index : second.installedPresets) {
            const std::string& id = lib->presets[size_t(index)].id;
            QVERIFY(id != "aaaa-1" && id != "bbbb-2" && id != "cccc-3" && id != "dddd-4");
        }
        // The library reads back what was installed.
        auto reread = library("target");
        QCOMPARE(reread->presets.size(), lib->presets.size());

        // Nothing was written outside the library folders.
        QStringList added;
        for (const QString& f : tree(root()))
            if (!before.contains(f))
                added << f;
        for (const QString& f : added)
            QVERIFY2(f.startsWith("target/") || f.startsWith("textures/"), qPrintable(f));
    }

    // A pack built by hand, for what our exporter never writes.
    void installCraftedPack() {
        BrushPreset newer = preset("newer-1", "Newer", 0);
        QByteArray newerBytes = writeBrushFile(newer);
        // Byte 4 holds the format version, so this brush claims to be one version newer than the
        // reader knows.
        newerBytes[4] = char(brushfile::kVersion + 1);
        // The entry name comes to 135 characters. The blob is in the pack, yet "lost-1" is
        // installed with an empty stamp name.
        const std::string longBlob = "blobs/" + std::string(129, 'x');
        BrushPreset builtin = preset("builtin-x", "Builtin", 0);
        BrushPreset odd = preset("a/b", "Odd", 0);
        BrushPreset lost = preset("lost-1", "Lost", 0);
        lost.tipKind = 2;
        lost.stampName = longBlob;
        BrushPreset nested = preset("nest-1", "Nested", 0);
        nested.tipKind = 2;
        // A blob in a subfolder has to end up directly in the library folder, not in a "sub"
        // folder below it.
        nested.stampName = "blobs/sub/tip.png";
        BrushPreset vt = preset("vt-1", "Known", 0);
        vt.texture.enabled = true;
        vt.texture.assetId = "blobs/known.vtex";
        vt.texture.colourAssetId = "blobs/bad.vtex";
        PackInfo info;
        info.title = "Crafted";
        for (const BrushPreset* p : {&builtin, &odd, &lost, &nested, &vt, &newer})
            info.brushes.push_back({p->id, p->name, 0});
        // Listed in the manifest without a brush file in the pack.
        info.brushes.push_back({"absent", "Absent", 0});
        ZipWriter w;
        const auto manifest = PackIO::writeManifest(info);
        w.addStoredEntry("manifest.json", manifest.data(), manifest.size());
        // Empty bytes mean "write the preset normally"; a caller can pass altered bytes instead,
        // as is done for the newer version.
        auto addBrush = [&](const BrushPreset& p, QByteArray bytes = {}) {
            if (bytes.isEmpty())
                bytes = writeBrushFile(p);
            w.addStoredEntry("brushes/" + p.id + ".brush",
                             reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        };
        for (const BrushPreset* p : {&builtin, &odd, &lost, &nested, &vt})
            addBrush(*p);
        addBrush(newer, newerBytes);
        const auto tip = str("nested tip bytes");
        w.addStoredEntry(longBlob, tip.data(), tip.size());
        w.addStoredEntry("blobs/sub/tip.png", tip.data(), tip.size());
        const auto known = realVtex("known", 1);
        w.addStoredEntry("blobs/known.vtex", known.data(), known.size());
        // The texture's id is a path leading upwards. The texture is not installed, and the
        // brush's reference to it is cleared.
        const auto bad = vtex("../up", 2);
        w.addStoredEntry("blobs/bad.vtex", bad.data(), bad.size());
        QVERIFY(w.finish(at("crafted.vpack")));

        auto lib = library("target");
        FolderTextures textures(at("textures"));
        {
            auto asset = std::make_shared<TextureAsset>();
            std::vector<uint8_t> pixels(16 * 16, 3);
            asset->setFromPixels(pixels.data(), 16, 16, 1);
            // Registered before the install under the same id as the pack's blob, so the pack's
            // copy is reused and texturesInstalled stays 0.
            QCOMPARE(textures.addTexture("Known", asset, "known"), 0);
        }
        const PackContents contents = PackIO::importPack(at("crafted.vpack"));
        QVERIFY2(contents.ok, contents.error.c_str());
        // The newer file, the absent entry, and "a/b", which the preset reader refuses as an id.
        QCOMPARE(contents.skipped, 3);
        // Seven brushes are listed and three skipped, which leaves builtin-x, lost-1, nest-1 and
        // vt-1.
        QCOMPARE(contents.brushes.size(), size_t(4));
        const QStringList before = tree(root());
        const PackInstallResult r = PackIO::installPack(*lib, &textures, contents, false, {}, nullptr);
        QVERIFY(r.ok);
        QCOMPARE(r.brushesInstalled, 4);
        QCOMPARE(r.texturesReused, 1);
        QCOMPARE(r.texturesInstalled, 0);
        // The brush itself is installed, but under a new id: "builtin-x" is not kept for an
        // installed preset.
        QVERIFY(!lib->findByUuid("builtin-x"));
        QVERIFY(!lib->findByUuid("a/b"));
        const std::string name = lib->presets[size_t(r.installedPresets[0])].name;
        QCOMPARE(name, std::string("Builtin"));
        QVERIFY(isValidPresetId(lib->presets[size_t(r.installedPresets[0])].id));
        QVERIFY(lib->findByUuid("lost-1")->stampName.empty());
        const QString nestedPath = QString::fromStdString(lib->findByUuid("nest-1")->stampName);
        QCOMPARE(QFileInfo(nestedPath).absolutePath(), qs(lib->folder));
        QCOMPARE(readAll(nestedPath), QByteArray("nested tip bytes"));
        QCOMPARE(QString::fromStdString(lib->findByUuid("vt-1")->texture.assetId),
                 textures.texturePath("known"));
        QVERIFY(lib->findByUuid("vt-1")->texture.colourAssetId.empty());
        for (const QString& f : tree(root()))
            if (!before.contains(f))
                QVERIFY2(f.startsWith("target/"), qPrintable(f));

        // A file under the blob's install name with other bytes of the same size is replaced.
        QVERIFY(writeAll(nestedPath, QByteArray("NESTED TIP BYTES")));
        PackIO::installPack(*lib, &textures, contents, false, {}, nullptr);
        QCOMPARE(readAll(nestedPath), QByteArray("nested tip bytes"));
    }

    // Covers the refusals in turn: contents that were never parsed, contents with nothing in them,
    // a missing file, an archive without a manifest, and a file too short to be an archive. A
    // default PackContents has ok unset, and that is checked before its lists.
    void installErrors() {
        auto lib = library("target");
        PackContents none;
        QCOMPARE(PackIO::installPack(*lib, nullptr, none, false, {}, nullptr).error,
                 std::string("pack not parsed"));
        none.ok = true;
        QCOMPARE(PackIO::installPack(*lib, nullptr, none, false, {}, nullptr).error,
                 std::string("The pack contains no readable brushes or presets."));
        QCOMPARE(PackIO::importPack(at("nothing.vpack")).error,
                 std::string("Could not read the file (missing, or over the 512 MB pack size limit)."));
        ZipWriter w;
        w.addStoredEntry("other", nullptr, 0);
        QVERIFY(w.finish(at("nomanifest.vpack")));
        QCOMPARE(PackIO::importPack(at("nomanifest.vpack")).error,
                 std::string("No manifest.json - this doesn't look like a Vesk Paint pack."));
        QVERIFY(writeAll(at("short.vpack"), "short"));
        QCOMPARE(PackIO::importPack(at("short.vpack")).error, std::string("file too small to be a pack"));
    }

    // Update mode: present brushes skipped; the target group found by hint, by the most present
    // brushes, by name; same-named groups merged.
    void installUpdateMode() {
        // The cases below build on each other: each starts from the groups and brushes that the
        // one before it left in the target library.
        exportInks();
        const PackContents contents = PackIO::importPack(at("inks.vpack"));
        auto lib = library("target");
        // The true selects update mode. Nothing is present yet, so all four brushes are installed
        // as in a first install.
        const PackInstallResult first = PackIO::installPack(*lib, nullptr, contents, true, {}, nullptr);
        QCOMPARE(first.brushesInstalled, 4);

        // The group deleted by the user: the brushes it held are loose; one moved to another group.
        lib->removeGroup(first.groupId);
        const std::string other = lib->createGroup("Mine");
        // The other installed brushes stay ungrouped, so "Mine" is the only group holding a brush
        // of this pack.
        lib->findByUuid("aaaa-1")->groupId = other;
        const std::string sameName = lib->createGroup("Inks");
        // The second "Inks" group holds only a brush that is not from the pack. It matches by name
        // but has no brush that counts towards it.
        lib->presets.push_back(preset("keep-1", "Keep", 5));
        lib->presets.back().groupId = sameName;
        // Drop one installed brush so the update has something to install.
        for (size_t i = 0; i < lib->presets.size(); ++i)
            if (lib->presets[i].id == "bbbb-2")
                lib->removePreset(int32_t(i));
        // The hint names no existing group, so the present brushes decide: "Mine" has one and
        // "Inks" none. The name would be tried only after that, so the missing brush goes to
        // "Mine".
        const PackInstallResult r = PackIO::installPack(*lib, nullptr, contents, true, "grp-gone", nullptr);
        QVERIFY(r.ok);
        QCOMPARE(r.brushesSkipped, 3);
        QCOMPARE(r.brushesInstalled, 1);
        QCOMPARE(r.groupId, other); // holds the most of the present brushes
        QCOMPARE(lib->findByUuid("bbbb-2")->groupId, other);

        // Hint names a live group of the pack's name with a twin: the twin is merged into it.
        const std::string target = lib->createGroup("Inks");
        for (size_t i = 0; i < lib->presets.size(); ++i)
            if (lib->presets[i].id == "bbbb-2")
                lib->removePreset(int32_t(i));
        const PackInstallResult merged = PackIO::installPack(*lib, nullptr, contents, true, target, nullptr);
        QCOMPARE(merged.groupId, target);
        QCOMPARE(merged.groupsMerged, 1);
        QCOMPARE(lib->indexOfGroup(sameName), -1);
        QCOMPARE(lib->findByUuid("keep-1")->groupId, target);
        // Brushes from the merged group are placed after those of the pack.
        QVERIFY(lib->findByUuid("keep-1")->order > lib->findByUuid("bbbb-2")->order);

        // Nothing to go by: a new group named like the pack.
        auto fresh = library("fresh");
        // The existing group has neither the pack's name nor any of its brushes, so it is not used
        // as the target.
        fresh->createGroup("Other");
        const PackInstallResult created = PackIO::installPack(*fresh, nullptr, contents, true, {}, nullptr);
        QCOMPARE(fresh->groups.back().id, created.groupId);
        QCOMPARE(fresh->groups.back().name, std::string("Inks"));
    }

    void lassoFolderRoundTrip() {
        LassoLibrary source(at("lasso-src"));
        source.load();
        const std::string folder = source.createFolder("Fills");
        FolderTextures textures(at("src-textures"));
        QDir().mkpath(at("src-textures"));
        const auto tex = realVtex("abcd", 4);
        // Written after the library was loaded, so the texture is not among its entries; the
        // export finds it through its path.
        QVERIFY(writeAll(textures.texturePath("abcd"),
                         QByteArray(reinterpret_cast<const char*>(tex.data()), int(tex.size()))));
        for (int i = 0; i < 3; ++i) {
            LassoPaintPreset p;
            p.name = "Fill " + std::to_string(i);
            p.groupId = folder;
            // Two of the three presets share a texture and the third has none, so the pack should
            // contain exactly one blob.
            if (i < 2)
                p.settings.textureUuid = "abcd";
            source.appendPreset(p);
        }
        std::string error;
        QVERIFY(!PackIO::exportLassoFolder(source, &textures, "nope", {}, at("l.vpack"), &error));
        QCOMPARE(error, std::string("That folder has no presets in it."));
        PackInfo info;
        info.title = "Fills";
        QVERIFY2(PackIO::exportLassoFolder(source, &textures, folder, info, at("l.vpack"), &error),
                 error.c_str());
        QCOMPARE(run(QStandardPaths::findExecutable("unzip"), {"-t", at("l.vpack")}), 0);
        std::map<std::string, std::vector<uint8_t>> entries;
        QVERIFY(ZipReader::readAllEntries(bytesOf(readAll(at("l.vpack"))), entries, error));
        int blobs = 0;
        for (const auto& [name, bytes] : entries)
            blobs += name.rfind("blobs/", 0) == 0;
        QCOMPARE(blobs, 1);
        PackInfo read;
        QVERIFY(PackIO::peekManifest(at("l.vpack"), read));
        // 0 means that no brush files are in the pack, so there is no brush format to state.
        QCOMPARE(read.brushFormatVersion, 0);
        QCOMPARE(read.lassoPresets.size(), size_t(3));

        LassoLibrary target(at("lasso-dst"));
        target.load();
        auto lib = library("brushes");
        FolderTextures dst(at("dst-textures"));
        const PackContents contents = PackIO::importPack(at("l.vpack"));
        QCOMPARE(contents.lassoPresets.size(), size_t(3));
        // installPack() takes the brush library even for a pack that has only lasso presets; these
        // go to target, and their textures to dst.
        const PackInstallResult r = PackIO::installPack(*lib, &dst, contents, false, {}, &target);
        QVERIFY(r.ok);
        QCOMPARE(r.lassoInstalled, 3);
        QCOMPARE(r.texturesInstalled, 1);
        QVERIFY(dst.hasTexture("abcd"));
        QCOMPARE(target.groups[size_t(target.indexOfGroup(r.lassoFolderId))].name, std::string("Fills"));
        // An id that is still free in the target library is kept.
        QCOMPARE(target.presets[0].uuid, source.presets[0].uuid);
        QCOMPARE(target.presets[1].settings.textureUuid, std::string("abcd"));
        // In update mode the three presets are recognised by their ids, and the result still names
        // the folder they are in.
        const PackInstallResult again = PackIO::installPack(*lib, &dst, contents, true, {}, &target);
        QCOMPARE(again.lassoSkipped, 3);
        QCOMPARE(again.lassoFolderId, r.lassoFolderId);
        // Copy mode adds all three again, under new ids since the old ones are taken.
        const PackInstallResult copies = PackIO::installPack(*lib, &dst, contents, false, {}, &target);
        QCOMPARE(copies.lassoInstalled, 3);
        QCOMPARE(target.presets.size(), size_t(6));
        QVERIFY(target.presets[3].uuid != target.presets[0].uuid);
    }

    void starterMarker() {
        auto lib = library("target");
        PackInfo shipped;
        shipped.packId = "starter";
        shipped.packVersion = 2;
        QVERIFY(PackIO::starterPackNeedsInstall(*lib, shipped));
        QCOMPARE(PackIO::readStarterPackMarker(*lib), std::string());
        PackIO::writeStarterPackMarker(*lib, shipped, "grp-1");
        // The marker is plain text with one value per line: pack id, version, and the group it was
        // installed into.
        QCOMPARE(readAll(qs(lib->folder / "starter_pack.dat")), QByteArray("starter\n2\ngrp-1\n"));
        QCOMPARE(PackIO::readStarterPackMarker(*lib), std::string("grp-1"));
        QVERIFY(!PackIO::starterPackNeedsInstall(*lib, shipped));
        shipped.packVersion = 3;
        QVERIFY(PackIO::starterPackNeedsInstall(*lib, shipped));
        // An older version of the recorded pack is not installed over a newer one, but a different
        // pack id is, whatever its version.
        shipped.packVersion = 1;
        QVERIFY(!PackIO::starterPackNeedsInstall(*lib, shipped));
        shipped.packId = "other";
        QVERIFY(PackIO::starterPackNeedsInstall(*lib, shipped));
        // The version line is not a number, so the marker counts as absent. Version 1 therefore
        // needs installing again, although it did not against the valid marker for version 2.
        QVERIFY(writeAll(qs(lib->folder / "starter_pack.dat"), "starter\nx\n"));
        QCOMPARE(PackIO::readStarterPackMarker(*lib), std::string());
        shipped.packId = "starter";
        QVERIFY(PackIO::starterPackNeedsInstall(*lib, shipped));
    }

    void starterSequence() {
        std::string group;
        auto source = sourceLibrary(&group);
        PackInfo info;
        // A fixed pack id is kept by the export, unlike the empty one in exportBrushGroup(). The
        // marker can only match a later export because of that.
        info.packId = "starter";
        info.packVersion = 1;
        info.title = "Starter";
        std::string error;
        QVERIFY(PackIO::exportBrushGroup(*source, group, info, at("starter.vpack"), &error));
        auto lib = library("target");
        PackInstallResult r;
        QVERIFY(PackIO::installStarterPack(*lib, nullptr, at("starter.vpack"), &r));
        QCOMPARE(r.brushesInstalled, 4);
        QCOMPARE(PackIO::readStarterPackMarker(*lib), r.groupId);
        const size_t count = lib->presets.size();
        // The marker already records this pack and version, so nothing is installed and the result
        // is false.
        QVERIFY(!PackIO::installStarterPack(*lib, nullptr, at("starter.vpack"), &r));
        QCOMPARE(lib->presets.size(), count);

        // A newer version whose brushes are all present installs nothing and records the version.
        info.packVersion = 2;
        QVERIFY(PackIO::exportBrushGroup(*source, group, info, at("starter.vpack"), &error));
        // True although no brush is added: the update ran and skipped all four. The marker still
        // has to move on to version 2, or the same pack would be tried again at the next call, as
        // the last check shows.
        QVERIFY(PackIO::installStarterPack(*lib, nullptr, at("starter.vpack"), &r));
        QCOMPARE(r.brushesInstalled, 0);
        QCOMPARE(r.brushesSkipped, 4);
        QCOMPARE(lib->presets.size(), count);
        QVERIFY(readAll(qs(lib->folder / "starter_pack.dat")).startsWith("starter\n2\n"));
        QVERIFY(!PackIO::installStarterPack(*lib, nullptr, at("starter.vpack"), &r));
    }
};

QTEST_GUILESS_MAIN(TestPackIO)
#include "test_pack_io.moc"
