// Filter presets on real files in the user preset folder, and the file-name stem that every
// preset saver shares.
#include "core/preset_file_stem.h"
#include "filter_test_images.h"
#include "filters/filter.h"
#include "filters/filter_param_table.h"
#include "filters/filter_presets.h"
#include "preset_test_files.h"
#include "support/largest_allocation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace vesk;
using namespace vesk::filtertest;
using namespace vesk::presettest;

// QtTest carries column values by meta type, and the table of fileStem has std::string columns, so
// the type is declared to Qt's meta-type system.
Q_DECLARE_METATYPE(std::string)

namespace {

// Takes the first parameter with that label. A missing label gives -1, a value that no test here
// expects, so it shows up as a failed comparison.
float valueOf(const Filter& filter, const QString& label) {
    for (const FilterParam& p : filter.parameters())
        if (p.label == label)
            return p.value;
    return -1.0f;
}

// The median filter's rows in another order, as a later version of the program might list
// them.
constexpr ParamSpec kReordered[] = {
    {"Threshold", 0.0f, 255.0f, 1.0f, 0, 0.0f, ParamStore::Clamp, 0.0f, 255.0f},
    {"Roundness", 0.0f, 1.0f, 0.01f, 2, 1.0f, ParamStore::Clamp, 0.0f, 1.0f},
    {"Radius", 1.0f, 15.0f, 1.0f, 0, 2.0f, ParamStore::Clamp, 1.0f, 50.0f},
};

// Shares its id with the registry's median but has Threshold at index 0 and Radius at index 2, so
// a restore that went by position would be caught. Pixels play no part in the test, hence applyCpu
// hands the source on as it is.
class ReorderedMedian final : public TableFilter {
public:
    ReorderedMedian() : TableFilter(kReordered) {}
    QString name() const override { return QStringLiteral("Median"); }
    QString id() const override { return QStringLiteral("median"); }
    std::unique_ptr<Filter> clone() const override { return std::make_unique<ReorderedMedian>(*this); }
    void applyCpu(const QImage& source, QImage& destination) const override { destination = source; }
};

// Text outside ASCII, a negative value and 0.1f, which has no exact binary form, must all come
// back from a file unchanged. Tests save and load this record but make no filter from it, so its
// id need not be in the registry.
FilterPreset samplePreset() {
    FilterPreset p;
    p.name = "Staub – fein";
    p.filterId = "texturedblur";
    p.params = {{"Radius", 3.25f}, {"Strength", 0.1f}, {"Ä", -7.0f}};
    p.texturePath = "textures/papier ö.png";
    return p;
}

// QCOMPARE leaves the function it stands in: a mismatch is recorded and ends this helper, while
// the calling test goes on. The sizes are compared before the loop because the loop indexes both
// lists by the length of the actual one.
void compareRecords(const FilterPreset& actual, const FilterPreset& expected) {
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.filterId, expected.filterId);
    QCOMPARE(actual.texturePath, expected.texturePath);
    QCOMPARE(actual.params.size(), expected.params.size());
    for (size_t i = 0; i < actual.params.size(); ++i) {
        QCOMPARE(actual.params[i].label, expected.params[i].label);
        QCOMPARE(actual.params[i].value, expected.params[i].value);
    }
}

} // namespace

class TestFilterPresets : public QObject {
    Q_OBJECT

private slots:
    // Test mode moves the standard locations to folders of their own, so that saving and clearing
    // don't touch the presets of whoever runs the tests. It has to be on before the first init.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each test function and each data row, so files saved by one don't reach the
    // next. folderListing depends on it, as it first checks that the folder doesn't exist yet.
    void init() { clearPresetFolders(); }
    void cleanupTestCase() { clearPresetFolders(); }

    void fileStem_data() {
        QTest::addColumn<std::string>("name");
        QTest::addColumn<std::string>("stem");
        QTest::newRow("kept as it is") << std::string("Soft Blur-2") << std::string("Soft Blur-2");
        QTest::newRow("slash") << std::string("a/b") << std::string("a_b");
        QTest::newRow("question mark") << std::string("a?b") << std::string("a_b");
        QTest::newRow("underscore and tab") << std::string("a_b\tc") << std::string("a_b_c");
        // The stem is made byte by byte: ü takes two bytes in UTF-8 and so becomes two
        // underscores.
        QTest::newRow("each byte of a non-ASCII letter") << std::string("Grün") << std::string("Gr__n");
        QTest::newRow("trailing blanks cut") << std::string("Dust  ") << std::string("Dust");
        QTest::newRow("leading blanks kept") << std::string("  Dust") << std::string("  Dust");
        // Cutting comes before the fallback: three blanks leave nothing, and nothing becomes
        // "preset", just as for an empty name.
        QTest::newRow("blanks only") << std::string("   ") << std::string("preset");
        QTest::newRow("empty") << std::string() << std::string("preset");
        QTest::newRow("two dots") << std::string("..") << std::string("__");
        // Dots and slashes both become underscores, three for each "../", so no separator is left
        // that could lead out of the preset folder.
        QTest::newRow("a path") << std::string("../../etc/passwd") << std::string("______etc_passwd");
    }
    void fileStem() {
        QFETCH(std::string, name);
        QFETCH(std::string, stem);
        QCOMPARE(presetFileStem(name), stem);
    }

    // Objects the saver never writes; the record starts with values that a refusal keeps.
    void readingAnObject_data() {
        // A refusal leaves one of two states. With a wrong kind nothing is written, so "keep",
        // "keepid" and both parameters stay; with the right kind but no filter id, the name and
        // the parameter list have already been replaced when reading fails.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filterId");
        QTest::addColumn<int>("paramCount");

        QTest::newRow("whole") << QByteArray(
                                      R"({"kind": "vesk_filter_preset", "name": "N", "filter_id": "blur",
                                                 "params": [{"label": "Radius", "value": 4}]})")
                               << true << "N"
                               << "blur" << 1;
        QTest::newRow("kind differs in case")
            << QByteArray(R"({"kind": "Vesk_Filter_Preset", "name": "N", "filter_id": "blur"})") << false
            << "keep"
            << "keepid" << 2;
        QTest::newRow("kind not text")
            << QByteArray(R"({"kind": 1, "name": "N", "filter_id": "blur"})") << false << "keep"
            << "keepid" << 2;
        QTest::newRow("no filter id")
            << QByteArray(R"({"kind": "vesk_filter_preset", "name": "N"})") << false << "N"
            << "" << 0;
        QTest::newRow("empty filter id")
            << QByteArray(R"({"kind": "vesk_filter_preset", "name": "N", "filter_id": ""})") << false << "N"
            << "" << 0;
        QTest::newRow("no name") << QByteArray(R"({"kind": "vesk_filter_preset", "filter_id": "blur"})")
                                 << true << ""
                                 << "blur" << 0;
        // The saver writes the number 1 as version; here it is the text "7", and the record is
        // accepted all the same.
        QTest::newRow("no version needed, another one read alike")
            << QByteArray(R"({"kind": "vesk_filter_preset", "version": "7", "filter_id": "blur"})") << true
            << ""
            << "blur" << 0;
        // A params value of the wrong type counts as an empty list, so the two parameters held
        // before are cleared and the record is still accepted.
        QTest::newRow("params not an array")
            << QByteArray(R"({"kind": "vesk_filter_preset", "filter_id": "blur", "params": {"label": "x"}})")
            << true << ""
            << "blur" << 0;
    }
    void readingAnObject() {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        QFETCH(QString, filterId);
        QFETCH(int, paramCount);
        FilterPreset p;
        p.name = "keep";
        p.filterId = "keepid";
        p.params = {{"a", 1.0f}, {"b", 2.0f}};
        p.filePath = QStringLiteral("/kept/path.json");
        p.builtIn = true;
        QCOMPARE(filterPresetFromJson(QJsonDocument::fromJson(json).object(), p), accepted);
        QCOMPARE(QString::fromStdString(p.name), name);
        QCOMPARE(QString::fromStdString(p.filterId), filterId);
        QCOMPARE(int(p.params.size()), paramCount);
        // The reader leaves path and built-in flag alone whether it accepts or refuses, since
        // neither comes from the JSON.
        QCOMPARE(p.filePath, QStringLiteral("/kept/path.json"));
        QVERIFY(p.builtIn);
    }

    // Unusable parts turn into an empty label or 0, and the entry itself stays, so the count
    // remains 4; the text "9" is not converted to a number. Dropping an entry would shift those
    // after it, and restoring falls back on position when a label matches nothing.
    void malformedParameterEntries() {
        FilterPreset p;
        QVERIFY(filterPresetFromJson(object(R"({"kind": "vesk_filter_preset", "filter_id": "blur", "params": [
            3, {"value": 2.5}, {"label": "Radius", "value": "9"}, {"label": 4, "value": 1}]})"),
                                     p));
        QCOMPARE(p.params.size(), size_t(4));
        const std::pair<std::string, float> expected[] = {
            {"", 0.0f}, {"", 2.5f}, {"Radius", 0.0f}, {"", 1.0f}};
        for (size_t i = 0; i < 4; ++i) {
            QCOMPARE(p.params[i].label, expected[i].first);
            QCOMPARE(p.params[i].value, expected[i].second);
        }
    }

    void fileRoundTrip() {
        const FilterPreset original = samplePreset();
        const std::string written = saveUserFilterPreset(original);
        // The en dash is three bytes in UTF-8, hence three underscores. The name still comes back
        // whole below, because it is read from the JSON and not from the file name.
        QCOMPARE(QString::fromStdString(written), filterPresetsDir() + "/Staub ___ fein.json");

        const QJsonObject stored = QJsonDocument::fromJson(readAll(QString::fromStdString(written))).object();
        QCOMPARE(stored.value("kind").toString(), QStringLiteral("vesk_filter_preset"));
        QCOMPARE(stored.value("version").toInt(), 1);
        QVERIFY(!stored.contains("builtIn") && !stored.contains("filePath") && !stored.contains("file_path"));

        const std::vector<FilterPreset> loaded = loadUserFilterPresets();
        QCOMPARE(loaded.size(), size_t(1));
        compareRecords(loaded[0], original);
        QVERIFY(!loaded[0].builtIn);
        QVERIFY(QFileInfo(loaded[0].filePath).isAbsolute());
        QCOMPARE(loaded[0].filePath, QString::fromStdString(written));
    }

    // Values are matched by label, so a preset saved from the median filter restores into a
    // filter that lists the same rows in another order.
    void valuesFollowTheirLabels() {
        std::unique_ptr<Filter> median = makeFilter("median");
        QVERIFY(median);
        // Indexes 0, 1 and 2 are Radius, Roundness and Threshold here. Restored by position, 5
        // would land on Threshold and 40 on Radius.
        median->setParameter(0, 5.0f);
        median->setParameter(1, 0.3f);
        median->setParameter(2, 40.0f);
        FilterPreset p;
        p.name = "Dust";
        p.filterId = median->id().toStdString();
        for (const FilterParam& param : median->parameters())
            p.params.push_back({param.label.toStdString(), param.value});
        QVERIFY(!saveUserFilterPreset(p).empty());

        const std::vector<FilterPreset> loaded = loadUserFilterPresets();
        QCOMPARE(loaded.size(), size_t(1));
        ReorderedMedian later;
        later.restoreParameters(loaded[0]);
        QCOMPARE(valueOf(later, "Radius"), 5.0f);
        QCOMPARE(valueOf(later, "Roundness"), 0.3f);
        QCOMPARE(valueOf(later, "Threshold"), 40.0f);
    }

    // Both names give the stem "a_b", so the second save replaces the first and returns the same
    // path, and the preset left is the later one.
    void namesSharingAStemShareAFile() {
        FilterPreset first = samplePreset();
        first.name = "a/b";
        FilterPreset second = samplePreset();
        second.name = "a?b";
        const std::string a = saveUserFilterPreset(first);
        const std::string b = saveUserFilterPreset(second);
        QVERIFY(!a.empty());
        QCOMPARE(b, a);
        const std::vector<FilterPreset> loaded = loadUserFilterPresets();
        QCOMPARE(loaded.size(), size_t(1));
        QCOMPARE(loaded[0].name, std::string("a?b"));

        FilterPreset blank = samplePreset();
        blank.name = "   ";
        QCOMPARE(QString::fromStdString(saveUserFilterPreset(blank)), filterPresetsDir() + "/preset.json");
        QCOMPARE(loadUserFilterPresets().size(), size_t(2));
    }

    void folderListing() {
        const QString root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // Loading from a folder that isn't there gives an empty list and creates the folder, which
        // the files written below need.
        QVERIFY(!QFileInfo::exists(root + "/presets/filters"));
        QVERIFY(loadUserFilterPresets().empty());
        QVERIFY(QFileInfo(root + "/presets/filters").isDir());

        const QString dir = filterPresetsDir();
        const QByteArray good =
            QJsonDocument(filterPresetToJson(samplePreset())).toJson(QJsonDocument::Indented);
        auto named = [&](const char* name) {
            FilterPreset p = samplePreset();
            p.name = name;
            return QJsonDocument(filterPresetToJson(p)).toJson();
        };
        QVERIFY(writeAll(dir + "/b.json", named("second")));
        QVERIFY(writeAll(dir + "/a.json", named("first")));
        QVERIFY(writeAll(dir + "/c.json", named("first"))); // equal names are both listed
        QVERIFY(writeAll(dir + "/other.txt", good));
        QVERIFY(writeAll(dir + "/broken.json", good.left(good.size() / 2)));
        QVERIFY(writeAll(dir + "/array.json", "[1, 2]"));
        // Valid JSON with a filter id, so the kind is what keeps it out of the list.
        QVERIFY(
            writeAll(dir + "/adjustment.json", R"({"kind": "vesk_adjustment_preset", "filter_id": "x"})"));
        // A folder can also end in .json and must not be taken for a preset; the good file inside
        // "sub" shows that the listing doesn't descend.
        QVERIFY(QDir().mkpath(dir + "/x.json"));
        QVERIFY(QDir().mkpath(dir + "/sub"));
        QVERIFY(writeAll(dir + "/sub/inner.json", good));

        const std::vector<FilterPreset> loaded = loadUserFilterPresets();
        QStringList names, files;
        for (const FilterPreset& p : loaded) {
            names << QString::fromStdString(p.name);
            files << QFileInfo(p.filePath).fileName();
        }
        // The order follows the file names. The order of writing would give b, a, c, and sorting
        // by preset name would put the two "first" entries side by side.
        QCOMPARE(files, (QStringList{"a.json", "b.json", "c.json"}));
        QCOMPARE(names, (QStringList{"first", "second", "first"}));
    }

    // The preset limit leaves room for the largest lookup table; a small preset must not have
    // that much set aside to be read into.
    void smallPresetAsksOnlyForItsBytes() {
        if (!test::largestAllocationCounted())
            QSKIP("the sanitizer owns the allocator: allocations are not counted");
        FilterPreset p = samplePreset();
        p.name = "small";
        QVERIFY(writeAll(filterPresetsDir() + "/small.json", QJsonDocument(filterPresetToJson(p)).toJson()));
        // Reset after the file is written and read before the checks, so the figure covers the
        // loading alone.
        test::resetLargestAllocation();
        const std::vector<FilterPreset> loaded = loadUserFilterPresets();
        const size_t largest = test::largestAllocation();
        QCOMPARE(loaded.size(), size_t(1));
        QVERIFY2(largest < (16u << 20), qPrintable(QStringLiteral("largest request: %1 bytes").arg(largest)));
    }

    void builtIns() {
        const std::vector<FilterPreset> presets = builtInFilterPresets();
        QCOMPARE(presets.size(), size_t(1));
        const FilterPreset& dust = presets[0];
        QCOMPARE(dust.name, std::string("Dust & Scratches"));
        QCOMPARE(dust.filterId, std::string("median"));
        QVERIFY(dust.builtIn);
        QVERIFY(dust.filePath.isEmpty());
        std::unique_ptr<Filter> median = makeFilter(QString::fromStdString(dust.filterId));
        QVERIFY(median);
        // Radius 2 and roundness 1 are also the median's defaults, so both are moved away first;
        // otherwise the checks would pass even if the restore skipped them. Threshold needs no
        // such step: its default is 0 and the preset holds 24.
        median->setParameter(0, 9.0f);
        median->setParameter(1, 0.0f);
        median->restoreParameters(dust);
        QCOMPARE(valueOf(*median, "Radius"), 2.0f);
        QCOMPARE(valueOf(*median, "Roundness"), 1.0f);
        QCOMPARE(valueOf(*median, "Threshold"), 24.0f);
    }

    void failedSaveKeepsThePreviousFile_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("file-size limit") << "limit";
    }
    void failedSaveKeepsThePreviousFile() {
        QFETCH(QString, how);
        // Root can write into a folder that lacks write permission, so the save would succeed and
        // the row would show nothing.
        if (how == "readonly" && ::geteuid() == 0)
            QSKIP("permissions do not bind root");
        FilterPreset p = samplePreset();
        const QString path = QString::fromStdString(saveUserFilterPreset(p));
        QVERIFY(!path.isEmpty());
        const QByteArray before = readAll(path);

        // The new file is larger than the old one, so the size limit stops it halfway.
        for (int i = 0; i < 200; ++i)
            p.params.push_back({"Extra " + std::to_string(i), float(i) + 0.5f});
        const QString dir = filterPresetsDir();
        std::string result;
        if (how == "readonly") {
            QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            result = saveUserFilterPreset(p);
            // Write permission comes back before the checks, because a failing check leaves the
            // function and the folder would stay read-only for the next clearing.
            QFile::setPermissions(dir,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else {
            // The limit is 64 bytes above the size of the old file, while 200 more parameters need
            // far more than that, so writing starts and then breaks off.
            result = withFileSizeLimit(rlim_t(before.size() + 64), [&] { return saveUserFilterPreset(p); });
        }
        QVERIFY(result.empty());
        QCOMPARE(readAll(path), before);
        // Listing hidden files too makes a leftover temporary file with a leading dot show up
        // here.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    }
};

QTEST_MAIN(TestFilterPresets)
#include "test_filter_presets.moc"
