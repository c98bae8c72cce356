// ".abr" brushes turned into presets: the parameter mapping, the blend keys, textures from
// patterns, stamp files in a temporary library, and presets equal to their files read back.
#include "abr_test_writer.h"
#include "brush/brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "library/abr_import.h"
#include "library/abr_reader.h"
#include "library/brush_file.h"
#include "library/brush_preset_library.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace vesk;
using namespace abrtest;

namespace {

// Makes a fixed pattern of tight rows from the seed, with values from 40 to 239 so that neither 0
// nor 255 occurs. With seed 1 the first byte is 40 + 7 = 47, and byte 4 is 40 + (212 + 7) % 200 =
// 59, so a shifted, swapped or inverted pixel shows up in a comparison.
Bytes tipBytes(int w, int h, int seed = 0) {
    Bytes b(size_t(w) * size_t(h));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(40 + (i * 53 + size_t(seed) * 7) % 200);
    return b;
}

// Builds a bitmap brush by hand, without the reader. The diameter stays at its default, which is
// why stampFiles expects the default preset size, and missingBitmap breaks single fields of the
// result to reach the refusals.
AbrBrush sampledBrush(const std::string& id, int w, int h, int seed = 0) {
    AbrBrush b;
    b.name = "Tip " + id;
    b.sampledId = id;
    b.width = w;
    b.height = h;
    b.tipData = std::make_shared<const std::vector<uint8_t>>(tipBytes(w, h, seed));
    b.tipUsable = true;
    return b;
}

// One row of the mapping table. Counts and enums are cast to float in get, so a single comparison
// serves the whole table.
struct ParamRow {
    const char* name;
    std::function<void(AbrBrush&)> set;
    std::function<float(const BrushPreset&)> get;
    float expected;
};

const std::vector<ParamRow>& paramRows() {
    // Built once and shared, so the index stored by params_data means the same row in params.
    // Several rows go past the accepted range: a spacing of 25 becomes 0.25, while 1000 would be
    // 10 and is held at 4. A hue jitter of 50 becomes 90, a factor of 1.8.
    static const std::vector<ParamRow> rows{
        {"spacing 0 keeps the default", [](AbrBrush& b) { b.spacing = 0; },
         [](const BrushPreset& p) { return p.spacing; }, 0.02f},
        {"spacing 25", [](AbrBrush& b) { b.spacing = 25; }, [](const BrushPreset& p) { return p.spacing; },
         0.25f},
        {"spacing 1000", [](AbrBrush& b) { b.spacing = 1000; },
         [](const BrushPreset& p) { return p.spacing; }, 4.0f},
        {"roundness 0", [](AbrBrush& b) { b.roundness = 0; },
         [](const BrushPreset& p) { return p.roundness; }, 0.01f},
        {"hue jitter 50", [](AbrBrush& b) { b.hasHueJitter = true, b.hueJitter = 50; },
         [](const BrushPreset& p) { return p.hueJitter; }, 90.0f},
        {"count 20", [](AbrBrush& b) { b.scatterOn = true, b.count = 20; },
         [](const BrushPreset& p) { return float(p.count); }, 16.0f},
        {"scatter 12", [](AbrBrush& b) { b.scatterOn = true, b.scatter = 12; },
         [](const BrushPreset& p) { return p.scatter; }, 10.0f},
        {"scatter off", [](AbrBrush& b) { b.scatter = 3; }, [](const BrushPreset& p) { return p.scatter; },
         0.0f},
        {"opacity jitter", [](AbrBrush& b) { b.hasOpacityJitter = true, b.opacityJitter = 40; },
         [](const BrushPreset& p) { return p.opacityJitter; }, 0.4f},
        {"brightness jitter", [](AbrBrush& b) { b.hasBrightnessJitter = true, b.brightnessJitter = 30; },
         [](const BrushPreset& p) { return p.valueJitter; }, 0.3f},
        {"purity", [](AbrBrush& b) { b.hasPurity = true, b.purity = -150; },
         [](const BrushPreset& p) { return p.purity; }, -1.0f},
        {"minimum roundness", [](AbrBrush& b) { b.hasMinimumRoundness = true, b.minimumRoundness = 0; },
         [](const BrushPreset& p) { return p.roundnessMin; }, 0.01f},
        {"angle control", [](AbrBrush& b) { b.angleControl = 2; },
         [](const BrushPreset& p) { return float(int(p.rotationMode)); }, 2.0f},
        {"angle", [](AbrBrush& b) { b.hasAngleDegrees = true, b.angleDegrees = -30; },
         [](const BrushPreset& p) { return p.rotationOffset; }, -30.0f},
        {"mixer", [](AbrBrush& b) { b.mixer = true; }, [](const BrushPreset& p) { return p.colourInject; },
         0.15f},
        {"foreground NaN",
         [](AbrBrush& b) {
             // The getter below packs three channels into one number: NaN must become 0, 2 is held
             // at 1 and 0.5 stays, so 0 + 10 * 1 + 100 * 0.5 = 60. A NaN let through would make
             // the sum NaN and fail the row.
             b.hasColours = true, b.foreground = {NAN, 2.0f, 0.5f};
         },
         [](const BrushPreset& p) { return p.foreground.r + 10 * p.foreground.g + 100 * p.foreground.b; },
         60.0f},
    };
    return rows;
}

} // namespace

// The tests that import share one shape: make brushes by hand or through the reader, import them
// into a library in folder(), then check the presets and, in the larger tests, their files.
// Results are found by the returned index or from the preset count taken after load(), so whatever
// load() itself puts in the list doesn't shift them.
class TestAbrImport : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::filesystem::path folder() const { return dir_->filePath("brushes").toStdString(); }
    std::filesystem::path textureFolder() const { return dir_->filePath("textures").toStdString(); }

    QStringList filesIn(const std::filesystem::path& f) const {
        return QDir(QString::fromStdString(f.string())).entryList(QDir::Files, QDir::Name);
    }

    // Every preset the library added equals the one its own file gives back.
    void compareWithFiles(const BrushPresetLibrary& library, size_t from) {
        // A second library on the same folder sees only what reached the disk. Presets are matched
        // by id, since the load order need not be the order of import, and compared in their
        // written form, which covers what the file stores. The argument from skips the presets
        // that were there before the import.
        BrushPresetLibrary reread(library.folder);
        reread.load();
        for (size_t i = from; i < library.presets.size(); ++i) {
            const BrushPreset& made = library.presets[i];
            const BrushPreset* back = reread.findByUuid(made.id);
            QVERIFY2(back, made.name.c_str());
            QCOMPARE(writeBrushFile(*back), writeBrushFile(made));
        }
    }

    AbrBrushSet writeSet(const Bytes& bytes, const QString& name = QStringLiteral("set.abr")) {
        const QString path = dir_->filePath(name);
        // QVERIFY leaves a function by a plain return, which this one can't use because it has a
        // result, so a failed write ends the program instead.
        if (!writeFile(path, bytes))
            qFatal("could not write the test set");
        return AbrReader::open(path.toStdString());
    }

private slots:
    // QTest calls this before each test function and again for each data row. The new directory
    // replaces the old one, whose destructor removes its files, so no stamp or preset passes from
    // one row to the next.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void params_data() {
        QTest::addColumn<int>("row");
        // Only the index travels through the data table, as a QTest column needs a type known to
        // the Qt meta-type system and ParamRow is not registered.
        for (size_t i = 0; i < paramRows().size(); ++i)
            QTest::newRow(paramRows()[i].name) << int(i);
    }

    void params() {
        QFETCH(int, row);
        const ParamRow& r = paramRows()[size_t(row)];
        // Both sides start from their defaults, so a row that leaves a flag off, like "scatter
        // off", shows that the number alone has no effect, and "spacing 0" shows the preset's own
        // 0.02 left in place.
        AbrBrush brush;
        r.set(brush);
        BrushPreset preset;
        abrBrushToPresetParams(brush, preset);
        QCOMPARE(r.get(preset), r.expected);
    }

    void blendKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("mode");
        // Short and long keys can lead to the same mode, as "CDdg" and "colorDodge" do, and the
        // match is by case: "Hght" is 9 but "HGHT" is unknown. Unknown and empty keys fall back to
        // 0, the number "Mltp" has.
        const std::pair<const char*, int> rows[] = {
            {"Mltp", 0},         {"Sbtr", 1}, {"blendSubtraction", 1}, {"Drkn", 2},
            {"Ovrl", 3},         {"CDdg", 4}, {"colorDodge", 4},       {"CBrn", 5},
            {"colorBurn", 5},    {"lbrn", 6}, {"linearBurn", 6},       {"hardMix", 7},
            {"linearHeight", 8}, {"Hght", 9}, {"height", 9},           {"", 0},
            {"HGHT", 0},         {"Scrn", 0}};
        for (const auto& [key, mode] : rows)
            QTest::newRow(*key ? key : "(empty)") << QString(key) << mode;
    }

    void blendKeys() {
        QFETCH(QString, key);
        QFETCH(int, mode);
        QCOMPARE(int(blendModeFromAbrKey(key.toStdString())), mode);
    }

    // A pattern whose colourful pixels are a tenth of the image (rounded down) stays grey; one
    // more makes it a colour texture. Both go into the texture library once, under their ids.
    void patternTextures() {
        // Gives three 10 x 10 planes at 128, which is grey because the channels agree, then lifts
        // the first plane to 200 in the chosen number of pixels. With 100 pixels the limit is 10:
        // ten colourful pixels stay grey and eleven do not.
        const auto rgb = [](int colourful) {
            std::vector<Bytes> planes(3, Bytes(100, 128));
            for (int i = 0; i < colourful; ++i)
                planes[0][size_t(99 - i)] = 200; // counted from the end: the early stop must not miss them
            return planes;
        };
        Bytes patt = cat({pattern("ten", u"Ten", 3, 10, 10, rgb(10), true),
                          pattern("eleven", u"", 3, 10, 10, rgb(11), false)});
        // The first brush sets the texture values that are checked later: brightness 100 becomes
        // 100 / 255, depth 50 becomes 0.5, and scale 2000 would be 20 but is held at 10. The
        // second names its pattern by id alone, and that pattern's own name is empty, so its
        // texture ends up called "Pattern".
        const Bytes desc = descData(brushList({
            object("b",
                   {text("Nm  ", u"Grey"), objItem("Brsh", object("computedBrush", {doub("Dmtr", 10)})),
                    doub("useTexture", 1), doub("textureBrightness", 100), doub("textureScale", 2000),
                    doub("textureDepth", 50), text("textureBlendMode", u"height"),
                    objItem("Txtr", object("Ptrn", {text("Idnt", u"ten"), text("Nm  ", u"Ten Pattern")}))}),
            object("b",
                   {text("Nm  ", u"Colour"), objItem("Brsh", object("computedBrush", {doub("Dmtr", 10)})),
                    doub("useTexture", 1), objItem("Txtr", object("Ptrn", {text("Idnt", u"eleven")}))}),
            object("b", {text("Nm  ", u"Again"), objItem("Brsh", object("computedBrush", {doub("Dmtr", 10)})),
                         doub("useTexture", 1), objItem("Txtr", object("Ptrn", {text("Idnt", u"ten")}))}),
        }));
        // The empty "samp" block has to be there, because a version 6 file without that section is
        // refused as a whole.
        const AbrBrushSet set =
            writeSet(cat({header(6, 2), block("samp", {}), block("patt", patt), block("desc", desc)}));
        QVERIFY(set.ok);
        QCOMPARE(set.brushes.size(), size_t(3));
        BrushPresetLibrary library(folder());
        library.load();
        const size_t before = library.presets.size();
        TextureLibrary textures(textureFolder());
        for (const AbrBrush& b : set.brushes)
            QVERIFY(importAbrBrushes(library, b, "", &set, &textures) >= 0);
        QCOMPARE(textures.entries.size(), size_t(2));
        const TexturePreset* ten = textures.find("ten");
        const TexturePreset* eleven = textures.find("eleven");
        QVERIFY(ten && eleven);
        QVERIFY(!ten->asset->hasColour());
        QVERIFY(eleven->asset->hasColour());
        QCOMPARE(ten->name, std::string("Ten Pattern"));
        QCOMPARE(eleven->name, std::string("Pattern"));
        // A copy and not a reference, since later imports add to library.presets and grey is still
        // read after them.
        const BrushPreset grey = library.presets[before];
        QVERIFY(grey.texture.enabled);
        QCOMPARE(grey.texture.assetId, textures.pathFor(*ten));
        // A saved preset points at its texture by path and carries no pixels; the preview further
        // down holds the asset itself.
        QVERIFY(!grey.texture.asset);
        QCOMPARE(grey.texture.brightness, 100.0f / 255.0f);
        QCOMPARE(grey.texture.scale, 10.0f);
        QCOMPARE(grey.texture.depth, 0.5f);
        QCOMPARE(int(grey.texture.mode), int(TextureMode::Height));
        QCOMPARE(int(grey.texture.start), int(TextureStart::Canvas));
        QCOMPARE(library.presets[before + 2].texture.assetId, grey.texture.assetId);
        compareWithFiles(library, before);

        // Importing the set again finds its textures by pattern id and adds none.
        for (const AbrBrush& b : set.brushes)
            QVERIFY(importAbrBrushes(library, b, "", &set, &textures) >= 0);
        QCOMPARE(textures.entries.size(), size_t(2));
        // The last preset is "Again" from the second pass, which uses "ten" just like the first
        // brush.
        QCOMPARE(library.presets.back().texture.assetId, grey.texture.assetId);

        // The preview keeps its texture in memory and adds nothing.
        BrushPreset preview;
        QVERIFY(abrBrushToPreset(set.brushes[1], &set, preview));
        QVERIFY(preview.texture.enabled && preview.texture.asset && preview.texture.asset->hasColour());
        QCOMPARE(textures.entries.size(), size_t(2));
    }

    // Stamps are the tip inverted in a one-channel PNG, named by the bitmap id and shared.
    void stampFiles() {
        BrushPresetLibrary library(folder());
        library.load();
        const size_t before = library.presets.size();
        const AbrBrush a = sampledBrush("tip-1", 7, 5, 1);
        const AbrBrush again = sampledBrush("tip-1", 7, 5, 1);
        AbrBrush loose = sampledBrush("", 6, 6, 2);
        const int32_t ia = importAbrBrushes(library, a, "", nullptr, nullptr);
        QCOMPARE(ia, int32_t(library.presets.size()) - 1);
        QVERIFY(importAbrBrushes(library, again, "Renamed", nullptr, nullptr) >= 0);
        const int32_t il = importAbrBrushes(library, loose, "", nullptr, nullptr);
        QVERIFY(il >= 0);
        const BrushPreset pa = library.presets[size_t(ia)];
        QCOMPARE(pa.tipKind, int32_t(BrushTip::Stamp));
        QCOMPARE(pa.hardness, 1.0f);
        QCOMPARE(pa.size, 20.0f); // no descriptor diameter: the default size
        QCOMPARE(library.presets[size_t(ia) + 1].name, std::string("Renamed"));
        QCOMPARE(library.presets[size_t(ia) + 1].stampName, pa.stampName);
        const std::string stamp = (folder() / "abr_tip-1_stamp.png").string();
        QCOMPARE(pa.stampName, stamp);
        // With no bitmap id the stamp takes the preset's own id, so two brushes without ids don't
        // end up on one file.
        QCOMPARE(library.presets[size_t(il)].stampName,
                 (folder() / (library.presets[size_t(il)].id + "_stamp.png")).string());
        QImage png(QString::fromStdString(stamp));
        QCOMPARE(png.format(), QImage::Format_Grayscale8);
        QCOMPARE(png.size(), QSize(7, 5));
        const Bytes& tip = a.tipBitmap();
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes, here 7
        // to 8, while the tip is tight at y * 7 + x. The first tip byte is 47, so the first stamp
        // pixel must be 208.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                QCOMPARE(int(png.constScanLine(y)[x]), 255 - tip[size_t(y * 7 + x)]);
        compareWithFiles(library, before);

        // A second import reuses the file as it is.
        QImage marker(7, 5, QImage::Format_Grayscale8);
        // Replaces the stamp with a flat 9 so that a rewrite would be seen. Pixel (3, 3) is tip
        // byte 3 * 7 + 3 = 24, which holds 119, so a stamp written anew would show 136 there
        // instead of 9.
        marker.fill(9);
        QVERIFY(marker.save(QString::fromStdString(stamp)));
        QVERIFY(importAbrBrushes(library, a, "", nullptr, nullptr) >= 0);
        QCOMPARE(QImage(QString::fromStdString(stamp)).pixelColor(3, 3).red(), 9);
    }

    void missingBitmap() {
        BrushPresetLibrary library(folder());
        library.load();
        const size_t before = library.presets.size();
        const QStringList files = filesIn(folder());
        AbrBrush noTip = sampledBrush("none", 4, 4);
        // Width, height and tipUsable still claim a 4 x 4 bitmap here; the missing pixels alone
        // must be enough for a refusal. The next brush is the other way round, with its pixels
        // there and a width of 0.
        noTip.tipData.reset();
        QCOMPARE(importAbrBrushes(library, noTip, "", nullptr, nullptr), -1);
        AbrBrush zero = sampledBrush("zero", 4, 4);
        zero.width = 0;
        QCOMPARE(importAbrBrushes(library, zero, "", nullptr, nullptr), -1);
        QCOMPARE(library.presets.size(), before);
        QCOMPARE(filesIn(folder()), files);
        BrushPreset preview;
        QVERIFY(!abrBrushToPreset(noTip, nullptr, preview));
    }

    // Ids from the file name files only as one plain component; others by their bytes in hex.
    void idsAsFileNames_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Ab-9_z"
                               << "abr_Ab-9_z_stamp.png";
        // After an "x" each byte becomes two hex digits: '.' is 2e, '/' is 2f and 'x' is 78, so no
        // separator is left in the name.
        QTest::newRow("parent") << "../../x"
                                << "abr_x2e2e2f2e2e2f78_stamp.png";
        QTest::newRow("backslash") << "a\\b"
                                   << "abr_x615c62_stamp.png";
        QTest::newRow("dollar") << "$1.2"
                                << "abr_x24312e32_stamp.png";
    }

    void idsAsFileNames() {
        QFETCH(QString, id);
        QFETCH(QString, file);
        QCOMPARE(QString::fromStdString(abrStampFileName(id.toStdString(), "fallback")), file);
        BrushPresetLibrary library(folder());
        library.load();
        const int32_t index =
            importAbrBrushes(library, sampledBrush(id.toStdString(), 3, 3), "", nullptr, nullptr);
        QVERIFY(index >= 0);
        QCOMPARE(library.presets[size_t(index)].stampName, (folder() / file.toStdString()).string());
        QVERIFY(QFile::exists(QString::fromStdString((folder() / file.toStdString()).string())));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{}); // nothing beside the folder
    }

    // Sizes any 32-bit number can ask for are kept to the preset file's ranges.
    void sizes_data() {
        QTest::addColumn<int>("diameter");
        QTest::addColumn<int>("dualDiameter");
        QTest::addColumn<float>("size");
        QTest::addColumn<float>("dualSize");
        QTest::newRow("ordinary") << 40 << 12 << 40.0f << 12.0f;
        // The main size is held at 3000 and the dual size at 500; 0 in the next row counts as no
        // diameter and gives 20 for both.
        QTest::newRow("two billion") << INT32_MAX << INT32_MAX << 3000.0f << 500.0f;
        QTest::newRow("absent") << 0 << 0 << 20.0f << 20.0f;
    }

    void sizes() {
        QFETCH(int, diameter);
        QFETCH(int, dualDiameter);
        QFETCH(float, size);
        QFETCH(float, dualSize);
        AbrBrush b;
        // A round tip without pixels: with sampled at 0, tipUsable is enough for the import.
        // Hardness, minimum diameter and dual spacing lie past their ranges and must come out as
        // 1.0, 100 and 4.0.
        b.sampled = 0;
        b.tipUsable = true;
        b.diameter = diameter;
        b.hardness = 150;
        b.hasMinimumDiameter = true;
        b.minimumDiameter = 250;
        b.dualOn = true;
        b.dualDiameter = dualDiameter;
        b.dualSpacing = 500;
        // Already a fraction, unlike hardness above, which is in percent: 0.3 must come through
        // unchanged.
        b.dualHardness = 0.3f;
        BrushPresetLibrary library(folder());
        library.load();
        const size_t before = library.presets.size();
        const int32_t index = importAbrBrushes(library, b, "Round", nullptr, nullptr);
        QVERIFY(index >= 0);
        const BrushPreset& p = library.presets[size_t(index)];
        QCOMPARE(p.tipKind, int32_t(BrushTip::Round));
        QCOMPARE(p.hardness, 1.0f);
        QCOMPARE(p.size, size);
        // Without a diameter the minimum of 250 set above isn't used and the result is 1.
        QCOMPARE(p.minSizePercent, diameter > 0 ? 100.0f : 1.0f);
        QVERIFY(p.dual.enabled);
        QCOMPARE(int(p.dual.tipType), int(DualTipType::Round));
        QCOMPARE(p.dual.size, dualSize);
        QCOMPARE(p.dual.spacing, 4.0f);
        QCOMPARE(p.dual.hardness, 0.3f);
        QVERIFY(p.dual.randomAngle);
        BrushPreset preview;
        QVERIFY(abrBrushToPreset(b, nullptr, preview));
        QCOMPARE(preview.size, size);
        QCOMPARE(preview.dual.size, dualSize);
        compareWithFiles(library, before);
    }

    // A whole written set through the reader and the import: tied stamps, a second tip, a
    // bristle tip, and a repeat import that writes nothing new.
    void wholeSet() {
        const Bytes tip = tipBytes(8, 6, 3);
        const Bytes second = tipBytes(5, 5, 4);
        const std::vector<Bytes> samp{sampBrush(2, "main", 8, 6, 8, tip, true),
                                      sampBrush(2, "dual", 5, 5, 8, second, false)};
        const auto dyn = [](double control, double jitter) {
            return object("brVr", {longItem("bVTy", int32_t(control)), doub("jitter", jitter)});
        };
        // The first two brushes name the "main" bitmap and the dual tip names "dual", so three
        // brushes need two stamp files; the bristle brush has no bitmap.
        const Bytes desc = descData(brushList({
            object("b",
                   {text("Nm  ", u"Ink ✒"),
                    objItem("Brsh", object("sampledBrush", {doub("Dmtr", 64), doub("Spcn", 10),
                                                            text("sampledData", u"main")})),
                    doub("minimumDiameter", 30), doub("useTipDynamics", 1), objItem("szVr", dyn(2, 20)),
                    objItem("dualBrush",
                            object("dual", {doub("useDualBrush", 1), text("BlnM", u"CDdg"),
                                            objItem("Brsh", object("s", {text("sampledData", u"dual")}))}))}),
            object("b", {text("Nm  ", u"Same Tip"),
                         objItem("Brsh", object("sampledBrush", {text("sampledData", u"main")}))}),
            object("b", {text("Nm  ", u"Bristles"),
                         objItem("Brsh", object("dBrush", {doub("Dmtr", 33), doub("Brst", 40)}))}),
        }));
        const AbrBrushSet set =
            writeSet(cat({header(6, 2), block("samp", sampData(samp)), block("desc", desc)}));
        QVERIFY(set.ok);
        QCOMPARE(set.brushes.size(), size_t(3));
        BrushPresetLibrary library(folder());
        library.load();
        const size_t before = library.presets.size();
        for (const AbrBrush& b : set.brushes)
            QVERIFY(importAbrBrushes(library, b, "", &set, nullptr) >= 0);
        const BrushPreset& ink = library.presets[before];
        QCOMPARE(ink.name, std::string("Ink ✒"));
        QCOMPARE(ink.size, 64.0f);
        QCOMPARE(ink.minSizePercent, 30.0f);
        QCOMPARE(ink.spacing, 0.1f);
        QVERIFY(ink.pressureSize && !ink.pressureFlow);
        QCOMPARE(ink.sizeJitter, 0.2f);
        QCOMPARE(ink.stampName, (folder() / "abr_main_stamp.png").string());
        QVERIFY(ink.dual.enabled);
        QCOMPARE(int(ink.dual.tipType), int(DualTipType::Sampled));
        QCOMPARE(ink.dual.stampName, (folder() / "abr_dual_stamp.png").string());
        // Without a "Dmtr" the dual tip takes its size from its 5 x 5 bitmap, while referenceSize
        // holds the main tip's diameter of 64.
        QCOMPARE(ink.dual.size, 5.0f);
        QCOMPARE(int(ink.dual.mode), int(TextureMode::ColourDodge));
        QCOMPARE(ink.dual.referenceSize, 64.0f);
        QCOMPARE(library.presets[before + 1].stampName, ink.stampName);
        const BrushPreset& bristles = library.presets[before + 2];
        QCOMPARE(bristles.tipKind, int32_t(BrushTip::Round));
        QCOMPARE(bristles.simulatedTip, 1u);
        QCOMPARE(bristles.simulatedTipClass, std::string("dBrush"));
        // Sorted by key and not in file order: "Dmtr" was written first but "Brst" comes out ahead
        // of it.
        QCOMPARE(bristles.simulatedTipParams, std::string("Brst=40;Dmtr=33"));
        QCOMPARE(bristles.size, 33.0f);
        compareWithFiles(library, before);

        const QStringList files = filesIn(folder());
        QCOMPARE(files.filter(QStringLiteral("_stamp.png")).size(), 2);
        for (const AbrBrush& b : set.brushes)
            QVERIFY(importAbrBrushes(library, b, "", &set, nullptr) >= 0);
        QCOMPARE(filesIn(folder()).filter(QStringLiteral("_stamp.png")).size(), 2);
    }
};

QTEST_MAIN(TestAbrImport)
#include "test_abr_import.moc"
