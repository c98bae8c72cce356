// The adjustment preset file and library, on real files in the user preset folder.
#include "filters/adjustment_preset_file.h"
#include "filters/adjustment_preset_library.h"
#include "preset_test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <unistd.h>

using namespace vesk;
using namespace vesk::presettest;

// Checks that an adjustment preset keeps its values on the way from record to JSON to file and
// back, and that odd JSON, odd folder contents and failed saves have the outcome expected here.
// The helpers build a filled record or a small JSON object, the code under test converts or stores
// it, and comparePresets holds the result against an expected record block by block. The
// data-driven tests pass whole records through test columns, which is why AdjustmentPreset is
// declared as a metatype. The tests share the test-mode preset folder, which is emptied before
// each of them, so none depends on files another has left.
Q_DECLARE_METATYPE(vesk::AdjustmentPreset)

namespace {

// Fills the table with the fractional part of i * 0.6180339 + seed, so values stay in [0, 1) and
// neighbours differ; a shifted, swapped or dropped value then shows in a comparison. Size 17 gives
// 17 * 17 * 17 * 3 = 14739 floats, size 2 gives 24.
std::shared_ptr<const Lut3D> makeTable(int32_t size, float seed, const char* name) {
    auto lut = std::make_shared<Lut3D>();
    lut->size = size;
    lut->name = name;
    lut->data.resize(size_t(size) * size_t(size) * size_t(size) * 3);
    for (size_t i = 0; i < lut->data.size(); ++i)
        lut->data[i] = std::fmod(float(i) * 0.6180339f + seed, 1.0f);
    return lut;
}

// count floats i * step, little-endian, base64.
QString floatsBase64(size_t count, float step, size_t extraBytes = 0) {
    QByteArray bytes;
    for (size_t i = 0; i < count; ++i) {
        const float f = float(i) * step;
        quint32 bits = 0;
        // Copies the float's bit pattern instead of converting its value; the swap to
        // little-endian below then gives the same text on any host.
        std::memcpy(&bits, &f, 4);
        char b[4];
        qToLittleEndian(bits, b);
        bytes.append(b, 4);
    }
    // The tail lets a row end in the middle of a float. With count 23 and 3 extra bytes the data
    // is 95 bytes, one short of the 96 that 24 floats take.
    bytes.append(QByteArray(qsizetype(extraBytes), '\x7f'));
    return QString::fromLatin1(bytes.toBase64());
}

// Every block away from its defaults, with values that only survive a lossless round trip.
AdjustmentPreset fullPreset() {
    // When a field is added to AdjustmentData, give it a value other than its default here: a
    // writer or reader that skips it would otherwise go unnoticed, because both sides would hold
    // the default.
    AdjustmentPreset p;
    p.name = "Kontrast für Ölbilder – ✓";
    p.blend = BlendMode::Overlay;
    AdjustmentData& d = p.data;
    d.type = AdjustmentType::Curves;
    d.levels = {0.1f, 0.9f, 1.3f, 0.05f, 0.95f};
    d.curves.master.clear();
    // The x values wrap round and so are out of order: 0, 0.37, 0.74, then 1.11 wraps to 0.11. The
    // round trip must keep the points in the order given, without sorting them.
    for (int i = 0; i < 20; ++i)
        d.curves.master.push_back({std::fmod(float(i) * 0.37f, 1.0f), float(i) / 19.0f * 0.77f});
    d.curves.perChannel = true;
    d.curves.red = {{0.0f, 0.1f}, {0.5f, 0.6f}, {1.0f, 0.9f}};
    d.curves.green = {{0.0f, 0.2f}, {1.0f, 0.7f}};
    d.curves.blue = {{0.3f, 0.0f}, {0.0f, 0.3f}, {1.0f, 1.0f}};
    d.brightnessContrast.brightness = 0.15f;
    d.brightnessContrast.contrast = -0.3f;
    d.posteriseLevels = 7;
    // The last value is the colour space; 1 is the one the files call "lab", and 0 reads and
    // writes as HSL.
    d.hueSaturation = {12.5f, -33.3f, 7.1f, 1};
    d.vibrance.vibrance = 41.7f;
    d.vibrance.saturation = -12.2f;
    d.invert = {false, true, false, true, true, true};
    d.threshold = {0.37f, 0.11f, 0.23f};
    d.colourBalance = {12.1f, -7.7f, 3.3f, 25.5f, -4.4f, false};
    // Each cell has its own value, so exchanged rows or columns show. Steps such as i / 3 have no
    // short decimal form and would change if the writer rounded them.
    for (size_t i = 0; i < 9; ++i)
        d.selectiveColour.ranges[i] = {float(i) * 1.1f - 20.0f, float(i) * 0.3f, -float(i) / 3.0f,
                                       99.9f - float(i)};
    d.selectiveColour.absolute = true;
    for (int i = 0; i < 3; ++i) {
        // lab is set on the middle entry alone and enabled is cleared on the last alone, so flags
        // that trade places or slip to a neighbouring entry are noticed.
        SelColourPlusEntry e;
        e.key = {0.1f * float(i), 0.33f, 0.7f, 0.9f};
        e.tolHue = 10.5f + float(i);
        e.tolSat = 0.12f;
        e.tolVal = 0.34f;
        e.feather = 0.77f;
        e.hueShift = -45.25f;
        e.satShift = 13.1f * float(i);
        e.lightShift = -3.3f;
        e.strength = 0.81f;
        e.lab = i == 1;
        e.enabled = i != 2;
        d.selColourPlus.push_back(e);
    }
    d.colourLookup.lut = makeTable(17, 0.123f, "Film ö.cube");
    d.colourLookup.amount = 0.65f;
    // The stops are ascending, inside 0 to 1, with midpoints from 0.05 to 0.95, so the writer's
    // sorting and clamping, tested in writerNormalisesStops, has nothing to change and the
    // comparison can be exact.
    d.gradientMap.stops = {
        {0.0f, {0.1f, 0.2f, 0.3f, 1.0f}, 0.5f},     {0.2f, {0.9f, 0.1f, 0.4f, 0.6f}, 0.3f},
        {0.45f, {0.25f, 0.75f, 0.5f, 1.0f}, 0.7f},  {0.7f, {1.0f, 0.0f, 1.0f, 0.0f}, 0.95f},
        {1.0f, {0.33f, 0.66f, 0.99f, 0.5f}, 0.05f},
    };
    d.gradientMap.reverse = true;
    d.gradientMap.dither = true;
    d.gradientMap.transparency = false;
    d.gradientMap.luma = 1;
    return p;
}

// Stops compare exactly, as the record's own equality does.
QString describeStops(const std::vector<GradientStop>& stops) {
    // Gives QCOMPARE two readable texts to print when stops differ, where COMPARE_BLOCK could name
    // just the block. The numbers are rounded in the text, so equal texts do not prove equal
    // stops; the block comparison that follows in comparePresets settles that.
    QStringList parts;
    for (const GradientStop& s : stops)
        parts << QString("%1 (%2 %3 %4 %5) %6")
                     .arg(s.position)
                     .arg(s.colour.r)
                     .arg(s.colour.g)
                     .arg(s.colour.b)
                     .arg(s.colour.a)
                     .arg(s.midpoint);
    return parts.join(", ");
}

// Needs locals called actual and expected. QVERIFY2 returns from the enclosing function on
// failure, so the macro fits functions returning void.
#define COMPARE_BLOCK(field) QVERIFY2(actual.data.field == expected.data.field, "block " #field " differs")

// A failed check returns from this helper alone: the test is marked as failed, but its caller runs
// on to the next line. filePath and builtIn are left out on purpose of the comparison, since a
// loaded preset has a path its original lacks; tests that care check them separately.
void comparePresets(const AdjustmentPreset& actual, const AdjustmentPreset& expected) {
    QCOMPARE(QString::fromStdString(actual.name), QString::fromStdString(expected.name));
    QCOMPARE(int(actual.blend), int(expected.blend));
    QCOMPARE(int(actual.data.type), int(expected.data.type));
    COMPARE_BLOCK(levels);
    COMPARE_BLOCK(curves);
    COMPARE_BLOCK(brightnessContrast);
    QCOMPARE(actual.data.posteriseLevels, expected.data.posteriseLevels);
    COMPARE_BLOCK(hueSaturation);
    COMPARE_BLOCK(vibrance);
    COMPARE_BLOCK(invert);
    COMPARE_BLOCK(threshold);
    COMPARE_BLOCK(colourBalance);
    COMPARE_BLOCK(selectiveColour);
    COMPARE_BLOCK(selColourPlus);
    QCOMPARE(actual.data.colourLookup.amount, expected.data.colourLookup.amount);
    // Reports a table present on one side and absent on the other under its own message, before
    // the block comparison looks at the tables themselves.
    QCOMPARE(bool(actual.data.colourLookup.lut), bool(expected.data.colourLookup.lut));
    COMPARE_BLOCK(colourLookup);
    QCOMPARE(describeStops(actual.data.gradientMap.stops), describeStops(expected.data.gradientMap.stops));
    COMPARE_BLOCK(gradientMap);
    // Catches a difference in any field that takes part in the record's equality but has no line
    // of its own above.
    QVERIFY(actual.data == expected.data);
}

// dataJson must be valid JSON with an object at the top, as object() asserts that it parses. Name,
// type and blend are left out, so an accepted read sets these to their defaults.
QJsonObject presetWithData(const char* dataJson) {
    QJsonObject o = object(R"({"kind": "vesk_adjustment_preset"})");
    o.insert("data", object(dataJson));
    return o;
}

// For blocks assembled in code, such as base64 tables or thousands of anchors, that would be
// clumsy as literal text.
QJsonObject presetWithBlock(const char* key, const QJsonObject& block) {
    QJsonObject o = object(R"({"kind": "vesk_adjustment_preset"})");
    o.insert("data", QJsonObject{{key, block}});
    return o;
}

// A record whose name, type and blend every accepted read replaces.
AdjustmentPreset named() {
    // None of these three is the default. A rejected read must leave them standing, so rejected
    // rows expect named() again; an accepted read without the keys must replace them, so those
    // rows expect a plain record.
    AdjustmentPreset p;
    p.name = "old";
    p.data.type = AdjustmentType::Levels;
    p.blend = BlendMode::Screen;
    return p;
}

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a slot ending in _data
// first to get the rows for the slot of the same name.
class TestAdjustmentPresets : public QObject {
    Q_OBJECT

private slots:
    // Must come before anything touches the preset folder: clearPresetFolders deletes it
    // recursively, and without test mode that would be the user's own presets. Qt Test runs this
    // slot before the first init().
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before every data row too, so the Keep.json of one failedSaveKeepsThePreviousFile row
    // is gone when the next one starts.
    void init() { clearPresetFolders(); }
    void cleanupTestCase() { clearPresetFolders(); }

    void fileRoundTrip() {
        const AdjustmentPreset original = fullPreset();
        const std::string path = saveUserAdjustmentPreset(original);
        // The file name takes one underscore per UTF-8 byte outside ASCII, not per character: ü
        // and Ö become two, the dash and the tick three each. The preset's real name is kept
        // inside the file, as the comparison below shows.
        QCOMPARE(QString::fromStdString(path),
                 adjustmentPresetsDir() + "/Kontrast f__r __lbilder ___ ___.json");
        const std::vector<AdjustmentPreset> loaded = loadUserAdjustmentPresets();
        QCOMPARE(loaded.size(), size_t(1));
        comparePresets(loaded[0], original);
        QCOMPARE(loaded[0].data.colourLookup.lut->name, std::string("Film ö.cube"));
        // The loader supplies the origin of the preset, which comparePresets does not look at.
        QVERIFY(!loaded[0].builtIn);
        QCOMPARE(loaded[0].filePath, QString::fromStdString(path));
        QVERIFY(QFileInfo(loaded[0].filePath).isAbsolute());
    }

    // A file as the format describes it, written by hand: pins every key the reader knows.
    void readsEveryKey() {
        const QJsonObject o = object(R"({
            "kind": "vesk_adjustment_preset", "version": 1, "name": "Hand", "type": "gradient_map",
            "blend": "vivid_light",
            "data": {
                "levels": {"in_black": 0.1, "in_white": 0.8, "gamma": 2, "out_black": 0.2, "out_white": 0.7},
                "curves": {"points": [{"x": 0, "y": 0.1}, {"x": 1, "y": 0.9}], "per_channel": true,
                           "red": [{"x": 0, "y": 1}, {"x": 1, "y": 0}], "green": [{"x": 0.5, "y": 0.5}, {"x": 1, "y": 1}],
                           "blue": [{"x": 0, "y": 0.25}, {"x": 1, "y": 0.75}]},
                "brightness_contrast": {"brightness": 0.5, "contrast": -0.25},
                "hue_saturation": {"hue": 30, "sat": -50, "light": 10, "space": "lab"},
                "vibrance": {"vibrance": 20, "saturation": -10},
                "invert": {"r": false, "g": false, "b": false, "lab_a": true, "lab_b": true, "swap_ab": true},
                "threshold": {"level": 0.25, "black_falloff": 0.125, "white_falloff": 0.0625},
                "colour_balance": {"red_cyan": 1, "green_magenta": 2, "blue_yellow": 3, "temperature": 4,
                                   "tint": 5, "preserve_luminosity": false},
                "selective_colour": {"absolute": true, "ranges": [[1, 2, 3, 4]]},
                "selective_colour_plus": {"entries": [{"key": [0.5, 0.25, 0.125, 1], "tol_hue": 10, "tol_sat": 0.5,
                    "tol_val": 0.75, "feather": 0.25, "hue_shift": 15, "sat_shift": -5, "light_shift": 2.5,
                    "strength": 1, "lab": true, "enabled": false}]},
                "colour_lookup": {"amount": 0.5},
                "gradient_map": {"reverse": true, "dither": true, "transparency": false, "luma": 1,
                    "anchors": [{"pos": 0, "r": 1, "g": 0, "b": 0, "a": 1, "mid": 0.25},
                                {"pos": 1, "r": 0, "g": 0, "b": 1, "a": 0.5, "mid": 0.5}]},
                "posterise": {"levels": 9}
            }})");
        // Starts from the defaults, so whatever the JSON leaves out must still be default after
        // the read: selective colour ranges 1 to 8, and the table, as the colour_lookup block
        // carries just an amount.
        AdjustmentPreset expected;
        expected.name = "Hand";
        expected.blend = BlendMode::VividLight;
        AdjustmentData& d = expected.data;
        d.type = AdjustmentType::GradientMap;
        d.levels = {0.1f, 0.8f, 2.0f, 0.2f, 0.7f};
        d.curves.master = {{0.0f, 0.1f}, {1.0f, 0.9f}};
        d.curves.perChannel = true;
        d.curves.red = {{0.0f, 1.0f}, {1.0f, 0.0f}};
        d.curves.green = {{0.5f, 0.5f}, {1.0f, 1.0f}};
        d.curves.blue = {{0.0f, 0.25f}, {1.0f, 0.75f}};
        d.brightnessContrast.brightness = 0.5f;
        d.brightnessContrast.contrast = -0.25f;
        d.hueSaturation = {30.0f, -50.0f, 10.0f, 1};
        d.vibrance.vibrance = 20.0f;
        d.vibrance.saturation = -10.0f;
        d.invert = {false, false, false, true, true, true};
        d.threshold = {0.25f, 0.125f, 0.0625f};
        d.colourBalance = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, false};
        d.selectiveColour.absolute = true;
        d.selectiveColour.ranges[0] = {1.0f, 2.0f, 3.0f, 4.0f};
        d.selColourPlus = {SelColourPlusEntry{
            {0.5f, 0.25f, 0.125f, 1.0f}, 10.0f, 0.5f, 0.75f, 0.25f, 15.0f, -5.0f, 2.5f, 1.0f, true, false}};
        d.colourLookup.amount = 0.5f;
        d.gradientMap.stops = {{0.0f, {1.0f, 0.0f, 0.0f, 1.0f}, 0.25f},
                               {1.0f, {0.0f, 0.0f, 1.0f, 0.5f}, 0.5f}};
        d.gradientMap.reverse = true;
        d.gradientMap.dither = true;
        d.gradientMap.transparency = false;
        d.gradientMap.luma = 1;
        d.posteriseLevels = 9;

        AdjustmentPreset read;
        QVERIFY(adjustmentPresetFromJson(o, read));
        comparePresets(read, expected);
    }

    // Objects the writer never makes: each row breaks one rule in an otherwise plain object
    // and reads into `start`.
    void malformedObjects_data() {
        // start is the record before the read and expected the one after it. Where a row's start
        // differs from the defaults, the expected record shows which values are kept and which are
        // reset.
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<AdjustmentPreset>("start");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<AdjustmentPreset>("expected");
        const AdjustmentPreset plain;

        QTest::newRow("kind alone") << object(R"({"kind": "vesk_adjustment_preset"})") << named() << true
                                    << plain;
        // Without the exact kind text the read is refused and must not have changed the record,
        // not even by the name or type that stand beside it.
        QTest::newRow("no kind") << object(R"({"name": "x", "type": "curves"})") << named() << false
                                 << named();
        QTest::newRow("kind in capitals")
            << object(R"({"kind": "Vesk_adjustment_preset", "name": "x"})") << named() << false << named();
        QTest::newRow("kind not text")
            << object(R"({"kind": ["vesk_adjustment_preset"], "name": "x"})") << named() << false << named();

        // The version does not decide anything on reading: a higher number or a text is accepted,
        // and name, type and blend are read as usual.
        AdjustmentPreset versioned;
        versioned.name = "v";
        versioned.data.type = AdjustmentType::Threshold;
        versioned.blend = BlendMode::ColorDodge;
        for (const char* version : {R"("version": 2,)", R"("version": "1",)", ""}) {
            const QByteArray json = QByteArray("{") + version +
                                    R"( "kind": "vesk_adjustment_preset", "name": "v", "type": "threshold",
                                        "blend": "colour_dodge"})";
            QTest::addRow("version [%s]", version)
                << QJsonDocument::fromJson(json).object() << plain << true << versioned;
        }
        // Keys are case-sensitive. "Levels" and "Normal" are unknown and fall back to no type and
        // to the normal blend, and a name that is a number reads as the default name; the object
        // is still accepted.
        QTest::newRow("Levels and Normal in capitals")
            << object(R"({"kind": "vesk_adjustment_preset", "name": 5, "type": "Levels", "blend": "Normal"})")
            << named() << true << plain;
        QTest::newRow("type none and an empty blend")
            << object(R"({"kind": "vesk_adjustment_preset", "type": "none", "blend": ""})") << named() << true
            << plain;

        {
            // A channel needs two points to replace its curve, so points and red stay at their
            // defaults. Elements that cannot be read still count: in blue the text "1" gives y = 0
            // and the 7 gives the point (0, 0), which makes two. A per_channel that is no boolean
            // reads as its default.
            AdjustmentPreset e;
            e.data.curves.green = {{0.0f, 1.0f}, {1.0f, 0.0f}};
            e.data.curves.blue = {{0.5f, 0.0f}, {0.0f, 0.0f}};
            QTest::newRow("curves of one point and of none stay identity")
                << presetWithData(R"({"curves": {"points": [{"x": 0.5, "y": 0.2}], "red": [],
                                     "per_channel": "yes", "green": [{"x": 0, "y": 1}, {"x": 1, "y": 0}],
                                     "blue": [{"x": 0.5, "y": "1"}, 7]}})")
                << plain << true << e;
        }
        // 4 is the default, taken when the value is a text, has a fraction or lies outside int32,
        // as 2147483648 does by one. Whole numbers inside int32 pass unclamped, even -3 and the
        // lowest int32, so code using posteriseLevels cannot rely on the reader for a sensible
        // range.
        for (const auto& [levels, result] :
             std::initializer_list<std::pair<const char*, int32_t>>{{"4.5", 4},
                                                                    {"\"8\"", 4},
                                                                    {"8.0", 8},
                                                                    {"2147483648", 4},
                                                                    {"-2147483648", INT32_MIN},
                                                                    {"-3", -3}}) {
            AdjustmentPreset e;
            e.data.posteriseLevels = result;
            const QByteArray json =
                QByteArray(R"({"kind": "vesk_adjustment_preset", "data": {"posterise": {"levels": )") +
                levels + "}}}";
            QTest::addRow("posterise %s", levels)
                << QJsonDocument::fromJson(json).object() << plain << true << e;
        }
        {
            // Both rows start with space 1 and must end with 0. The space is reset when its text
            // is unknown and also when the block is absent, so it cannot linger from the record
            // that was read into.
            AdjustmentPreset lab;
            lab.data.hueSaturation.space = 1;
            AdjustmentPreset e;
            e.data.hueSaturation.hue = 5.0f;
            QTest::newRow("space LAB reads as HSL")
                << presetWithData(R"({"hue_saturation": {"space": "LAB", "hue": 5}})") << lab << true << e;
            QTest::newRow("no hue_saturation block reads as HSL")
                << presetWithData("{}") << lab << true << plain;
        }
        {
            // The start holds 50 in every cell, so a cell the JSON does not reach is easy to tell
            // from one that was read. Short rows and short lists change the cells they name and
            // keep the others.
            AdjustmentPreset start;
            for (SelectiveColourRow& r : start.data.selectiveColour.ranges)
                r = {50.0f, 50.0f, 50.0f, 50.0f};
            AdjustmentPreset e = start;
            e.data.selectiveColour.ranges[0] = {1.0f, 2.0f, 50.0f, 50.0f};
            e.data.selectiveColour.ranges[1] = {3.0f, 4.0f, 50.0f, 50.0f};
            e.data.selectiveColour.ranges[2] = {5.0f, 6.0f, 50.0f, 50.0f};
            QTest::newRow("ranges of 3 x 2")
                << presetWithData(R"({"selective_colour": {"ranges": [[1, 2], [3, 4], [5, 6]]}})") << start
                << true << e;
            // Values beyond the nine rows and four columns are ignored: the tenth row and the 99
            // at the end of each row must leave no trace.
            AdjustmentPreset ten = start;
            QJsonArray rows;
            for (int i = 0; i < 10; ++i) {
                rows.append(QJsonArray{i, i, i, i, 99});
                if (i < 9)
                    ten.data.selectiveColour.ranges[size_t(i)] = {float(i), float(i), float(i), float(i)};
            }
            QTest::newRow("ranges of 10 rows of 5")
                << presetWithBlock("selective_colour", QJsonObject{{"ranges", rows}}) << start << true << ten;
            // A text inside a row keeps that cell at 50, and a 5 in place of a row keeps the whole
            // row, while later cells and rows are still read at their own index. The number given
            // for absolute does not switch it on.
            AdjustmentPreset holes = start;
            holes.data.selectiveColour.ranges[0] = {1.0f, 50.0f, 3.0f, 50.0f};
            holes.data.selectiveColour.ranges[2] = {7.0f, 50.0f, 50.0f, 50.0f};
            QTest::newRow("ranges with holes")
                << presetWithData(R"({"selective_colour": {"ranges": [[1, "x", 3], 5, [7]], "absolute": 1}})")
                << start << true << holes;
        }
        {
            // Unlike the ranges above, the entries are replaced as a whole: a block without a
            // usable list still clears the rows the record had.
            AdjustmentPreset rows;
            rows.data.selColourPlus.resize(2);
            rows.data.selColourPlus[0].strength = 0.1f;
            QTest::newRow("entries {} empties the rows")
                << presetWithData(R"({"selective_colour_plus": {}})") << rows << true << plain;
            QTest::newRow("entries not a list empties the rows")
                << presetWithData(R"({"selective_colour_plus": {"entries": {"key": [1, 1, 1, 1]}}})") << rows
                << true << plain;
            // An element that is no object still makes an entry, so three elements give three
            // entries. A key needs at least four values or it is passed over whole, while tol_hue
            // beside it is still read. In the second key the "x" leaves the default 0.2 in its
            // place, and the fifth value is ignored.
            AdjustmentPreset e;
            e.data.selColourPlus.resize(3);
            e.data.selColourPlus[0].tolHue = 10.0f;
            e.data.selColourPlus[1].key = {0.1f, 0.2f, 0.3f, 0.4f};
            QTest::newRow("a three-value key keeps the default key")
                << presetWithData(R"({"selective_colour_plus": {"entries": [
                                     {"key": [0.1, 0.2, 0.3], "tol_hue": 10},
                                     {"key": [0.1, "x", 0.3, 0.4, 0.9]}, 3]}})")
                << rows << true << e;
        }
        {
            AdjustmentPreset start;
            start.data.colourLookup.lut = makeTable(2, 0.5f, "before");
            start.data.colourLookup.amount = 0.3f;
            // A block with some key but no usable amount sets the amount to 1, so the rows below
            // expect 1.0 and not the 0.3 of the start. The table itself must survive whenever the
            // new one is refused.
            AdjustmentPreset kept = start;
            kept.data.colourLookup.amount = 1.0f;
            const size_t two = 2 * 2 * 2 * 3;
            // The data holds exactly the 3 floats that size 1 asks for, so the size alone is the
            // reason for refusing it.
            QTest::newRow("table size 1")
                << presetWithBlock("colour_lookup", {{"size", 1}, {"data", floatsBase64(3, 0.25f)}}) << start
                << true << kept;
            QTest::newRow("table size 300")
                << presetWithBlock("colour_lookup", {{"size", 300}}) << start << true << kept;
            QTest::newRow("table size 2.5")
                << presetWithBlock("colour_lookup", {{"size", 2.5}, {"data", floatsBase64(two, 0.25f)}})
                << start << true << kept;
            QTest::newRow("short data keeps the table")
                << presetWithBlock(
                       "colour_lookup",
                       {{"size", 2}, {"name", "short"}, {"data", floatsBase64(two - 1, 0.25f, 3)}})
                << start << true << kept;
            QTest::newRow("no data keeps the table")
                << presetWithBlock("colour_lookup", {{"size", 2}, {"name", "none"}}) << start << true << kept;
            // Size 256 would need 256 * 256 * 256 * 3 floats, about 201 million bytes, while the
            // text decodes to three. The reader has to refuse this and keep the old table.
            QTest::newRow("huge size with a few bytes of data")
                << presetWithBlock("colour_lookup", {{"size", 256}, {"data", "AAAA"}}) << start << true
                << kept;

            // 29 floats and 7 loose bytes are offered where size 2 takes 24 floats. The surplus is
            // dropped and the table accepted, in contrast to the row with too little data.
            AdjustmentPreset longer = kept;
            auto lut = std::make_shared<Lut3D>();
            lut->size = 2;
            lut->name = "long";
            for (size_t i = 0; i < two; ++i)
                lut->data.push_back(float(i) * 0.25f);
            longer.data.colourLookup.lut = lut;
            longer.data.colourLookup.amount = 0.75f;
            QTest::newRow("long data: the first values are taken")
                << presetWithBlock("colour_lookup", {{"size", 2},
                                                     {"name", "long"},
                                                     {"amount", 0.75},
                                                     {"data", floatsBase64(two + 5, 0.25f, 7)}})
                << start << true << longer;
            QTest::newRow("size 0 sets the amount")
                << presetWithBlock("colour_lookup", {{"size", 0}}) << start << true << kept;
            QTest::newRow("a mistyped amount reads as 1")
                << presetWithBlock("colour_lookup", {{"amount", "0.5"}}) << start << true << kept;
            // With no key in the block even the amount stays at 0.3, while any key, such as the
            // size 0 two rows up, resets it to 1.
            QTest::newRow("an empty block changes nothing")
                << presetWithBlock("colour_lookup", {}) << start << true << start;
        }
        {
            AdjustmentPreset start;
            GradientMapData& g = start.data.gradientMap;
            g.stops = {{0.0f, {1.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
                       {0.5f, {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f},
                       {1.0f, {0.0f, 0.0f, 1.0f, 1.0f}, 0.5f}};
            g.reverse = true;
            g.dither = true;
            g.transparency = false;
            g.luma = 1;
            AdjustmentPreset reset = start; // a block with keys sets the three flags and luma
            // These are the values an absent key stands for. The three stops of the start stay in
            // reset, since the rows that use it carry no acceptable anchor list.
            reset.data.gradientMap.reverse = false;
            reset.data.gradientMap.dither = false;
            reset.data.gradientMap.transparency = true;
            reset.data.gradientMap.luma = 0;

            // Pins the upper limit from both sides: 4097 anchors are refused as a whole and not
            // cut down, and after removeLast the remaining 4096 are accepted.
            QJsonArray many;
            for (int i = 0; i < 4097; ++i)
                many.append(QJsonObject{{"pos", double(i) / 4096.0}});
            QTest::newRow("one anchor") << presetWithData(R"({"gradient_map": {"anchors": [{"pos": 0.5}]}})")
                                        << start << true << reset;
            QTest::newRow("4097 anchors")
                << presetWithBlock("gradient_map", {{"anchors", many}}) << start << true << reset;
            many.removeLast();
            AdjustmentPreset most = reset;
            most.data.gradientMap.stops.clear();
            // i / 4096 is exact in a float, so the positions can be compared for equality. Anchors
            // that give just a position come out opaque black with midpoint 0.5.
            for (int i = 0; i < 4096; ++i)
                most.data.gradientMap.stops.push_back(
                    {float(double(i) / 4096.0), Colour{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f});
            QTest::newRow("4096 anchors")
                << presetWithBlock("gradient_map", {{"anchors", many}}) << start << true << most;

            // 1.5 becomes 1 and -0.2 becomes 0, and the two then change places because stops are
            // ordered by position. The next row reaches the same record another way: its 3 reads
            // as an anchor with no keys.
            AdjustmentPreset clamped = reset;
            clamped.data.gradientMap.stops = {{0.0f, {0.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
                                              {1.0f, {1.0f, 1.0f, 1.0f, 0.25f}, 0.5f}};
            QTest::newRow("positions -0.2 and 1.5 clamped and sorted")
                << presetWithData(R"({"gradient_map": {"anchors": [
                                     {"pos": 1.5, "r": 1, "g": 1, "b": 1, "a": 0.25}, {"pos": -0.2}]}})")
                << start << true << clamped;
            QTest::newRow("an anchor that is no object is opaque black at 0")
                << presetWithData(R"({"gradient_map": {"anchors": [
                                     3, {"pos": 1, "r": 1, "g": 1, "b": 1, "a": 0.25}]}})")
                << start << true << clamped;

            // A number that is no known choice leaves luma as it was, at 1, while the flags are
            // still reset. A text instead counts as an absent key and gives 0, which is why the
            // next row expects reset.
            AdjustmentPreset keepsLuma = reset;
            keepsLuma.data.gradientMap.luma = 1;
            QTest::newRow("luma 2 keeps the choice")
                << presetWithData(R"({"gradient_map": {"luma": 2}})") << start << true << keepsLuma;
            QTest::newRow("luma as text reads as missing")
                << presetWithData(R"({"gradient_map": {"luma": "1", "reverse": "yes"}})") << start << true
                << reset;
            QTest::newRow("an empty gradient block changes nothing")
                << presetWithData(R"({"gradient_map": {}})") << start << true << start;
        }
        {
            // Shows what happens when blocks cannot be read: gamma 2.0 is kept, but the colour
            // space returns to HSL and the plus entries are cleared. An array for data and
            // mistyped single blocks must act alike.
            AdjustmentPreset start;
            start.data.levels.gamma = 2.0f;
            start.data.hueSaturation.space = 1;
            start.data.selColourPlus.resize(2);
            AdjustmentPreset e;
            e.data.levels.gamma = 2.0f;
            QTest::newRow("data not an object")
                << object(R"({"kind": "vesk_adjustment_preset", "data": [1, 2]})") << start << true << e;
            QTest::newRow("blocks not objects")
                << presetWithData(R"({"levels": 3, "hue_saturation": [], "selective_colour_plus": "x"})")
                << start << true << e;
        }
    }
    void malformedObjects() {
        QFETCH(QJsonObject, json);
        QFETCH(AdjustmentPreset, start);
        QFETCH(bool, accepted);
        QFETCH(AdjustmentPreset, expected);
        // Path and origin belong to whoever loads the file, so the reader must leave both alone
        // whether it accepts the object or not. They are set to values other than the defaults
        // here, as otherwise a reset would pass unseen.
        start.filePath = QStringLiteral("/kept.json");
        start.builtIn = true;
        QCOMPARE(adjustmentPresetFromJson(json, start), accepted);
        comparePresets(start, expected);
        QCOMPARE(start.filePath, QStringLiteral("/kept.json"));
        QVERIFY(start.builtIn);
    }

    void keyTables() {
        // Goes past both ends of the types that have a key, 1 to 13. Types 0, 14 and 15 are
        // written as "none", which reads back as 0.
        for (int t = 0; t <= 15; ++t) {
            const QString key = adjustmentTypeKey(AdjustmentType(t));
            QCOMPARE(int(adjustmentTypeFromKey(key)), t >= 1 && t <= 13 ? t : 0);
            if (t == 0 || t > 13)
                QCOMPARE(key, QStringLiteral("none"));
        }
        // The loop above would pass with any set of distinct keys. Existing files depend on the
        // spelling, so a few keys are pinned as text.
        QCOMPARE(adjustmentTypeKey(AdjustmentType::SelectiveColourPlus),
                 QStringLiteral("selective_colour_plus"));
        // Blend modes above 20 have no key. They are written as "normal" and so come back as mode
        // 0.
        for (int m = 0; m < kBlendModeCount; ++m) {
            const QString key = blendModeKey(BlendMode(m));
            QCOMPARE(int(blendModeFromKey(key)), m <= 20 ? m : 0);
            if (m > 20)
                QCOMPARE(key, QStringLiteral("normal"));
        }
        QCOMPARE(blendModeKey(BlendMode::LinearDodge), QStringLiteral("linear_dodge"));
        QCOMPARE(blendModeKey(BlendMode::Luminosity), QStringLiteral("luminosity"));
    }

    void writtenTypeAndBlend_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("blend");
        QTest::addColumn<QString>("typeKey");
        QTest::addColumn<QString>("blendKey");
        QTest::newRow("blend 22 has no key") << 2 << 22 << "curves"
                                             << "normal";
        QTest::newRow("blend 20 is the last key") << 13 << 20 << "gradient_map"
                                                  << "luminosity";
        QTest::newRow("type 0") << 0 << 3 << "none"
                                << "colour_burn";
        QTest::newRow("type 14") << 14 << 0 << "none"
                                 << "normal";
    }
    void writtenTypeAndBlend() {
        QFETCH(int, type);
        QFETCH(int, blend);
        QFETCH(QString, typeKey);
        QFETCH(QString, blendKey);
        AdjustmentPreset p;
        p.data.type = AdjustmentType(type);
        p.blend = BlendMode(blend);
        const QJsonObject o = adjustmentPresetToJson(p);
        QCOMPARE(o.value("kind").toString(), QStringLiteral("vesk_adjustment_preset"));
        QCOMPARE(o.value("version").toInt(), 1);
        QCOMPARE(o.value("type").toString(), typeKey);
        QCOMPARE(o.value("blend").toString(), blendKey);
        // The thirteen blocks are written whatever the type, even for type 0 or 14, so settings of
        // the types not in use are stored as well.
        QCOMPARE(o.value("data").toObject().keys().size(), 13);
        AdjustmentPreset back;
        QVERIFY(adjustmentPresetFromJson(o, back));
        QCOMPARE(int(back.data.type), type >= 1 && type <= 13 ? type : 0);
        QCOMPARE(int(back.blend), blend <= 20 ? blend : 0);
    }

    // Only a table that could be applied is written; any other is written as none.
    void invalidTablesWrittenAsNone_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("values");
        // Three values are the right count for size 1, and no values at all for size 300; the last
        // row has a usable size but 191 values where 4 * 4 * 4 * 3 = 192 are due.
        QTest::newRow("size 1") << 1 << 3;
        QTest::newRow("size 300 without values") << 300 << 0;
        QTest::newRow("value count off by one") << 4 << 4 * 4 * 4 * 3 - 1;
    }
    void invalidTablesWrittenAsNone() {
        QFETCH(int, size);
        QFETCH(int, values);
        auto lut = std::make_shared<Lut3D>();
        lut->size = size;
        lut->name = "bad";
        lut->data.assign(size_t(values), 0.5f);
        AdjustmentPreset p;
        p.data.colourLookup.lut = lut;
        p.data.colourLookup.amount = 0.5f;
        const QJsonObject block =
            adjustmentPresetToJson(p).value("data").toObject().value("colour_lookup").toObject();
        // Compares the whole block, so a name or data written beside size 0 would fail. 0.5 is
        // exact in both float and double, which lets the amount be compared directly.
        QCOMPARE(block, (QJsonObject{{"amount", 0.5}, {"size", 0}}));
        AdjustmentPreset back;
        QVERIFY(adjustmentPresetFromJson(adjustmentPresetToJson(p), back));
        // No table here because back started without one; reading size 0 into a record that has a
        // table keeps it, as the malformedObjects rows show.
        QVERIFY(!back.data.colourLookup.lut);
        QCOMPARE(back.data.colourLookup.amount, 0.5f);
    }

    void writerNormalisesStops() {
        AdjustmentPreset p;
        // The stops are in falling order and out of range: -1 must be written as 0 and come first,
        // and its midpoint of 2 must be cut to 0.95.
        p.data.gradientMap.stops = {{0.8f, {1.0f, 1.0f, 1.0f, 1.0f}, 0.5f},
                                    {-1.0f, {0.0f, 0.0f, 0.0f, 1.0f}, 2.0f}};
        const QJsonArray anchors = adjustmentPresetToJson(p)
                                       .value("data")
                                       .toObject()
                                       .value("gradient_map")
                                       .toObject()
                                       .value("anchors")
                                       .toArray();
        QCOMPARE(anchors.size(), 2);
        QCOMPARE(anchors[0].toObject().value("pos").toDouble(), 0.0);
        // The writer widens the float, which gives a double slightly off 0.95, so the expected
        // value has to be widened the same way.
        QCOMPARE(anchors[0].toObject().value("mid").toDouble(), double(0.95f));
        QCOMPARE(anchors[1].toObject().value("pos").toDouble(), double(0.8f));
    }

    void builtIns() {
        // Pins the number, the name and the curve, so adding or changing a built-in preset means
        // changing this test too.
        const std::vector<AdjustmentPreset> presets = builtInAdjustmentPresets();
        QCOMPARE(presets.size(), size_t(1));
        AdjustmentPreset expected;
        expected.name = "Punch Contrast (S-curve)";
        expected.data.type = AdjustmentType::Curves;
        expected.data.curves.master = {{0.0f, 0.0f}, {0.25f, 0.18f}, {0.75f, 0.82f}, {1.0f, 1.0f}};
        comparePresets(presets[0], expected);
        QVERIFY(presets[0].builtIn);
        QVERIFY(presets[0].filePath.isEmpty());
    }

    void folderAndListing() {
        const QString root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // Has to run before the first load, which is expected to create the folder. The path is
        // spelt out here so that the folder's place is checked as well.
        QVERIFY(!QFileInfo::exists(root + "/presets/adjustments"));
        QVERIFY(loadUserAdjustmentPresets().empty());
        QVERIFY(QFileInfo(root + "/presets/adjustments").isDir());

        const QString dir = adjustmentPresetsDir();
        AdjustmentPreset p = fullPreset();
        p.name = "Same";
        const QByteArray same = QJsonDocument(adjustmentPresetToJson(p)).toJson();
        // b is written before a, so the order expected below comes from the file names and not
        // from the time of writing. Both hold a preset named "Same", and both must be listed.
        QVERIFY(writeAll(dir + "/b.json", same));
        QVERIFY(writeAll(dir + "/a.json", same));
        // From here on nothing may be listed: another kind, an array, a file cut after 40 bytes, a
        // wrong extension, a folder named like a preset file, and a good preset one folder down.
        QVERIFY(writeAll(dir + "/filter.json", R"({"kind": "vesk_filter_preset", "filter_id": "blur"})"));
        QVERIFY(writeAll(dir + "/array.json", R"(["vesk_adjustment_preset"])"));
        QVERIFY(writeAll(dir + "/broken.json", same.left(40)));
        QVERIFY(writeAll(dir + "/preset.txt", same));
        QVERIFY(QDir().mkpath(dir + "/x.json"));
        QVERIFY(QDir().mkpath(dir + "/sub"));
        QVERIFY(writeAll(dir + "/sub/c.json", same));

        const std::vector<AdjustmentPreset> loaded = loadUserAdjustmentPresets();
        QCOMPARE(loaded.size(), size_t(2));
        QCOMPARE(loaded[0].filePath, dir + "/a.json");
        QCOMPARE(loaded[1].filePath, dir + "/b.json");
        comparePresets(loaded[1], p);
    }

    void namesSharingAStem() {
        AdjustmentPreset first;
        first.name = "Warm/Cool";
        first.data.type = AdjustmentType::Levels;
        AdjustmentPreset second;
        // The slash and the colon both turn into an underscore and the trailing spaces are dropped
        // from the file name, so both presets get Warm_Cool.json and the second save replaces the
        // first. The name stored in the file keeps its spaces.
        second.name = "Warm:Cool  ";
        second.data.type = AdjustmentType::Invert;
        const std::string a = saveUserAdjustmentPreset(first);
        QCOMPARE(QString::fromStdString(a), adjustmentPresetsDir() + "/Warm_Cool.json");
        QCOMPARE(saveUserAdjustmentPreset(second), a);
        const std::vector<AdjustmentPreset> loaded = loadUserAdjustmentPresets();
        QCOMPARE(loaded.size(), size_t(1));
        QCOMPARE(loaded[0].name, std::string("Warm:Cool  "));
        QCOMPARE(int(loaded[0].data.type), int(AdjustmentType::Invert));
    }

    void failedSaveKeepsThePreviousFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("file-size limit") << "limit";
        QTest::newRow("a folder in the way") << "folder";
    }
    void failedSaveKeepsThePreviousFile() {
        QFETCH(QString, how);
        // Root may write to a read-only folder, so the save would succeed and the test would fail
        // for no fault of the code.
        if (how == "readonly" && ::geteuid() == 0)
            QSKIP("permissions do not bind root");
        AdjustmentPreset small;
        small.name = "Keep";
        const QString dir = adjustmentPresetsDir();
        const QString path = dir + "/Keep.json";
        QByteArray before;
        if (how == "folder") {
            // No first file is saved in this case: a folder takes the target's name, so the new
            // file cannot be put in its place.
            QVERIFY(QDir().mkpath(path));
        } else {
            QCOMPARE(QString::fromStdString(saveUserAdjustmentPreset(small)), path);
            before = readAll(path);
        }

        AdjustmentPreset big = fullPreset(); // the table makes it far larger than the first file
        big.name = "Keep";
        std::string result;
        if (how == "readonly") {
            // Removes write permission from the folder, so no file can be created or renamed in
            // it. Execute permission stays, as the path could not be reached without it.
            QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            result = saveUserAdjustmentPreset(big);
            // Restored before any check, because a failing QVERIFY returns at once and would leave
            // a folder that the next init() cannot empty.
            QFile::setPermissions(dir,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else if (how == "limit") {
            // The limit lies 64 bytes above the first file. The new one needs far more, as its
            // table alone is 14739 floats or 78608 base64 characters, so writing stops partway.
            result =
                withFileSizeLimit(rlim_t(before.size() + 64), [&] { return saveUserAdjustmentPreset(big); });
        } else {
            result = saveUserAdjustmentPreset(big);
        }
        // An empty path is how a save reports failure.
        QVERIFY(result.empty());
        if (how == "folder") {
            QVERIFY(QFileInfo(path).isDir());
            // Hidden files are listed too, so a temporary file left behind by the failed save
            // would be found.
            QVERIFY(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
        } else {
            // The old file must be the same byte for byte and stand alone in the folder, so a
            // failed save neither truncates it nor leaves remains beside it.
            QCOMPARE(readAll(path), before);
            QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Keep.json"});
        }
    }
};

QTEST_MAIN(TestAdjustmentPresets)
#include "test_adjustment_presets.moc"
