/*
 * Checks how gradient presets are read, written, named and listed as JSON files, and what the
 * built-in gradients contain. A test puts files into the preset folder, either as raw text or
 * through the save functions, then loads the whole folder again and compares. That folder is the
 * state the tests share: it is moved to a test location once at the start and removed before every
 * test, so a test sees only its own files. Tests that expect a refusal also check that the file
 * already there is unchanged.
 */
#include <QtTest>

#include "document/tiles/gradient_stops.h"
#include "io/gradient_presets.h"

#include <sys/resource.h>

#include <csignal>

using namespace vesk;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a caller has to
// compare the result with content it knows.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts bytes straight into the preset folder without going through the save functions, so a test
// can plant text they would not write. The file is closed, and so flushed, on return, before the
// caller loads the folder.
void writeText(const QString& name, const QByteArray& text) {
    QFile f(gradientPresetsDir() + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Positions run evenly from 0 to 1: a count of 3 gives 0, 0.5 and 1. The std::max keeps a count of
// 1 from dividing zero by zero. Only "pos" and "r" are written, so the reader has to fill in the
// other fields.
QByteArray stopsJson(int count) {
    QByteArray out = "[";
    for (int i = 0; i < count; ++i)
        out += (i ? "," : "") + QByteArray("{\"pos\":") +
               QByteArray::number(double(i) / std::max(1, count - 1)) + ",\"r\":1}";
    return out + "]";
}

// Presets made here differ in nothing but their name, so the name read back tells which save a
// file came from.
GradientPreset preset(const char* name) {
    return GradientPreset{name, twoStopGradient(Colour{1, 0, 0, 1}, Colour{0, 0, 1, 1}), false, QString()};
}

} // namespace

// QtTest runs the private slots. A slot ending in _data fills a table for the slot of the same
// name without the ending, which then runs once for each row.
class TestGradientPresets : public QObject {
    Q_OBJECT

private slots:
    // Has to run before the first init(), which deletes the whole preset folder: test mode makes
    // QStandardPaths give locations kept apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each data row too, so an exact count of loaded presets refers to that row's
    // files alone.
    void init() { QDir(gradientPresetsDir()).removeRecursively(); }
    void cleanupTestCase() { QDir(gradientPresetsDir()).removeRecursively(); }

    // The accepted stop counts are tried on both sides of each end: 1 is rejected and 2 read, 4096
    // is read and 4097 rejected.
    void readsFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("stops"); // -1: rejected
        QTest::newRow("two stops") << "{\"kind\":\"vesk.gradient\",\"name\":\"A\",\"anchors\":" +
                                          stopsJson(2) + "}"
                                   << 2;
        QTest::newRow("4096 stops") << "{\"kind\":\"vesk.gradient\",\"name\":\"A\",\"anchors\":" +
                                           stopsJson(4096) + "}"
                                    << 4096;
        QTest::newRow("one stop") << "{\"kind\":\"vesk.gradient\",\"name\":\"A\",\"anchors\":" +
                                         stopsJson(1) + "}"
                                  << -1;
        QTest::newRow("4097 stops") << "{\"kind\":\"vesk.gradient\",\"name\":\"A\",\"anchors\":" +
                                           stopsJson(4097) + "}"
                                    << -1;
        // The two lists differ in length, 3 against 5, so the count that comes back tells which
        // one was read.
        QTest::newRow("anchors over stops")
            << "{\"kind\":\"vesk.gradient\",\"name\":\"A\",\"anchors\":" + stopsJson(3) +
                   ",\"stops\":" + stopsJson(5) + "}"
            << 3;
        QTest::newRow("stops without anchors")
            << "{\"kind\":\"vesk.gradient\",\"name\":\"A\",\"stops\":" + stopsJson(5) + "}" << 5;
        // The kind is the right one plus a final letter, so a reader that compared only the
        // beginning would wrongly accept it.
        QTest::newRow("wrong kind") << "{\"kind\":\"vesk.gradients\",\"name\":\"A\",\"anchors\":" +
                                           stopsJson(2) + "}"
                                    << -1;
        QTest::newRow("empty name") << "{\"kind\":\"vesk.gradient\",\"name\":\"\",\"anchors\":" +
                                           stopsJson(2) + "}"
                                    << -1;
        QTest::newRow("not JSON") << QByteArray("{\"kind\":\"vesk.gradient\",") << -1;
    }
    void readsFiles() {
        QFETCH(QByteArray, text);
        QFETCH(int, stops);
        writeText("p.json", text);
        // The text is the same as in p.json, so a loader that ignored the file ending would return
        // two presets and fail the count below.
        writeText("notes.txt", text); // not a preset file name
        const std::vector<GradientPreset> presets = loadGradientPresets();
        if (stops < 0) {
            QVERIFY(presets.empty());
            return;
        }
        // A failed QCOMPARE leaves the function, so presets[0] is not reached when the list is
        // empty.
        QCOMPARE(presets.size(), size_t(1));
        QCOMPARE(presets[0].stops.size(), size_t(stops));
        QCOMPARE(presets[0].path, gradientPresetsDir() + "/p.json");
        QVERIFY(!presets[0].builtIn);
    }

    // The array is unsorted and holds values out of range. Sorted and clamped, it becomes: -1
    // moved up to 0, the bare 7 at 0, 0.9 unchanged, and 1.5 moved down to 1.
    void readsStopDefaultsAndNormalises() {
        QJsonObject o = QJsonDocument::fromJson(R"({"kind":"vesk.gradient","name":"N","anchors":[
            {"pos":0.9,"r":0.2,"mid":2},{"pos":-1},7,{"pos":1.5,"r":"x","g":1}]})")
                            .object();
        GradientPreset p;
        QVERIFY(gradientFromJson(o, p));
        QCOMPARE(p.name, std::string("N"));
        QCOMPARE(p.stops.size(), size_t(4));
        // The stop with only "pos" and the non-object element read as opaque black at 0.
        QCOMPARE(p.stops[0].colour, (Colour{0, 0, 0, 1}));
        QCOMPARE(p.stops[0].midpoint, 0.5f);
        QCOMPARE(p.stops[1].position, 0.0f);
        // The first element of the text ends up third, because both stops at 0 sort before it.
        QCOMPARE(p.stops[2].position, 0.9f);
        // The "mid" of 2 is brought down to the upper bound for midpoints, 0.95, not to 1.
        QCOMPARE(p.stops[2].midpoint, 0.95f);
        QCOMPARE(p.stops[3].position, 1.0f);
        QCOMPARE(p.stops[3].colour, (Colour{0, 1, 0, 1})); // a non-numeric "r" takes its default
    }

    // ASCII letters, digits, spaces and "-" are kept in a stem, and other bytes become "_". In
    // "My/Ramp: 2.0." the slash, the colon and both dots are replaced. Trailing spaces are
    // dropped. The stem has no ".json" ending.
    void fileNameStems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("punctuation") << QStringLiteral("My/Ramp: 2.0.") << QStringLiteral("My_Ramp_ 2_0_");
        // Trimming leaves nothing here, so a fixed word takes its place and the file still has a
        // name.
        QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("gradient");
        QTest::newRow("trailing spaces") << QStringLiteral("Blue  ") << QStringLiteral("Blue");
        // The replacement goes by UTF-8 byte, not by character: the first character has two bytes
        // and the second three, which makes five underscores.
        QTest::newRow("non-ASCII") << QString::fromUtf8("\xc3\xa9\xe6\x97\xa5") << QStringLiteral("_____");
        QTest::newRow("kept as is") << QStringLiteral("a-Z 09") << QStringLiteral("a-Z 09");
    }
    void fileNameStems() {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(gradientPresetFileName(name.toStdString()), stem);
    }

    // The file is compared byte for byte, so a change to the key order, the indent of four spaces,
    // the number format or the final newline fails here. The builtIn flag and the path are not
    // stored.
    void writesExactText() {
        GradientPreset p{
            "Warm",
            {GradientStop{0.167f, Colour{1, 0.5f, 0, 1}, 0.25f}, GradientStop{1, Colour{}, 0.5f}},
            false,
            QString()};
        const std::string path = saveGradientPreset(p);
        QCOMPARE(QString::fromStdString(path), gradientPresetsDir() + "/Warm.json");
        // 0.167f has no exact binary form; widened to double it prints as 0.16699999570846558. 0.5
        // and 0.25 are exact and stay short.
        const QByteArray expected = "{\n"
                                    "    \"anchors\": [\n"
                                    "        {\n"
                                    "            \"a\": 1,\n"
                                    "            \"b\": 0,\n"
                                    "            \"g\": 0.5,\n"
                                    "            \"mid\": 0.25,\n"
                                    "            \"pos\": 0.16699999570846558,\n"
                                    "            \"r\": 1\n"
                                    "        },\n"
                                    "        {\n"
                                    "            \"a\": 0,\n"
                                    "            \"b\": 0,\n"
                                    "            \"g\": 0,\n"
                                    "            \"mid\": 0.5,\n"
                                    "            \"pos\": 1,\n"
                                    "            \"r\": 0\n"
                                    "        }\n"
                                    "    ],\n"
                                    "    \"kind\": \"vesk.gradient\",\n"
                                    "    \"name\": \"Warm\",\n"
                                    "    \"version\": 1\n"
                                    "}\n";
        QCOMPARE(readAll(QString::fromStdString(path)), expected);
        const std::vector<GradientPreset> back = loadGradientPresets();
        QCOMPARE(back.size(), size_t(1));
        QCOMPARE(back[0].name, p.name);
        QCOMPARE(back[0].stops.size(), size_t(2));
        QCOMPARE(back[0].stops[0].position, 0.167f);
        QCOMPARE(back[0].stops[0].midpoint, 0.25f);
    }

    void builtIns() {
        const std::vector<GradientPreset> b = builtInGradients();
        const QStringList names{"Black to White",
                                "White to Black",
                                "Black to Transparent",
                                "White to Transparent",
                                "Rainbow",
                                "Rainbow (loops)",
                                "Heatmap",
                                "Test"};
        // The sizes have to match before the loop indexes names by i, and the fixed positions used
        // further down, such as 4 for "Rainbow", rest on this order.
        QCOMPARE(int(b.size()), names.size());
        for (size_t i = 0; i < b.size(); ++i) {
            QCOMPARE(QString::fromStdString(b[i].name), names[int(i)]);
            QVERIFY(b[i].builtIn);
            QVERIFY(b[i].path.isEmpty());
            // Only the counts are compared: normalising a built-in gradient must neither add nor
            // drop a stop.
            QCOMPARE(b[i].stops.size(), normaliseGradientStops(b[i].stops).size());
        }
        QCOMPARE(b[4].stops.size(), size_t(7));
        QCOMPARE(b[4].stops[1].position, 0.167f);
        QCOMPARE(b[4].stops[1].colour, (Colour{1, 150 / 255.0f, 0, 1}));
        QCOMPARE(b[5].stops.back().colour, (Colour{1, 0, 0, 1}));
        QCOMPARE(b[3].stops[1].colour, (Colour{1, 1, 1, 0}));
        QCOMPARE(b[7].stops.size(), size_t(16));
        QCOMPARE(b[6].stops[3].colour, (Colour{1, 230 / 255.0f, 90 / 255.0f, 1}));
        // A user preset named like a built-in is listed apart from it.
        QVERIFY(!saveGradientPreset(preset("Rainbow")).empty());
        // The folder holds one file, so entry 0 is the user's preset; built-ins in the loaded list
        // would have put "Black to White" first.
        QCOMPARE(loadGradientPresets().at(0).name, std::string("Rainbow"));
    }

    // The order is by character code, capitals before small letters, whatever the order of saving.
    // It needs a file system that tells A.json from a.json, or two of the four saves would meet on
    // one file.
    void listsInFileNameOrder() {
        for (const char* name : {"b", "B", "a", "A"})
            QVERIFY(!saveGradientPreset(preset(name)).empty());
        std::vector<std::string> names;
        for (const GradientPreset& p : loadGradientPresets())
            names.push_back(p.name);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        QCOMPARE(names, (std::vector<std::string>{"A", "B", "a", "b"}));
    }

    // "My/Ramp" and "My:Ramp" both give the stem "My_Ramp". Whether a save goes ahead depends on
    // the name stored in the file already there, not just on the file being present.
    void stemCollisionIsRefused() {
        const std::string first = saveGradientPreset(preset("My/Ramp"));
        QVERIFY(!first.empty());
        QCOMPARE(QString::fromStdString(first), gradientPresetPath("My:Ramp"));
        // Same name: saved over.
        QCOMPARE(saveGradientPreset(preset("My/Ramp")), first);
        // Another name on the same file: refused, the first kept, unless the caller allows it.
        QVERIFY(saveGradientPreset(preset("My:Ramp")).empty());
        QCOMPARE(loadGradientPresets().at(0).name, std::string("My/Ramp"));
        QCOMPARE(saveGradientPreset(preset("My:Ramp"), true), first);
        QCOMPARE(loadGradientPresets().at(0).name, std::string("My:Ramp"));
    }

    void writesOverAGivenFile() {
        // A preset read from a file not named after it is written back there, whatever the
        // file held, and no file of its own stem appears.
        const QString path = gradientPresetsDir() + "/old.json";
        // The first call creates old.json and the second replaces it although the stored name
        // differs, a case that saveGradientPreset refuses by default.
        QCOMPARE(saveGradientPresetTo(preset("Other"), path), path.toStdString());
        QCOMPARE(saveGradientPresetTo(preset("Sunset"), path), path.toStdString());
        const std::vector<GradientPreset> presets = loadGradientPresets();
        QCOMPARE(presets.size(), size_t(1));
        QCOMPARE(presets[0].name, std::string("Sunset"));
        QCOMPARE(presets[0].path, path);
        // Nothing written without a path, or where a folder stands.
        QVERIFY(saveGradientPresetTo(preset("Sunset"), QString()).empty());
        // A folder with a preset's ending: the path is well formed, but no file can take its
        // place.
        QVERIFY(QDir().mkpath(gradientPresetsDir() + "/dir.json"));
        QVERIFY(saveGradientPresetTo(preset("Sunset"), gradientPresetsDir() + "/dir.json").empty());
    }

    void failedWriteKeepsOldFile() {
        const std::string path = saveGradientPreset(preset("Keep"));
        QVERIFY(!path.empty());
        const QByteArray before = readAll(QString::fromStdString(path));
        // Keeping the name sends this save to the same file and rules out a refusal over a name
        // clash, so the write itself is what fails.
        GradientPreset big = preset("Keep");
        big.stops.clear();
        // 4096 stops are the most the reader accepts, and each takes over 100 bytes of text, so
        // the file would pass 400,000 bytes against a limit of 4096.
        for (int i = 0; i < 4096; ++i)
            big.stops.push_back(GradientStop{i / 4095.0f, Colour{0.1f, 0.2f, 0.3f, 1}, 0.5f});
        // A file-size limit makes the write fail midway, for root too.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // SIGXFSZ ends the process by default. When it is ignored, the write past the limit
        // returns an error that the save can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays, which lets an unprivileged process
        // raise the soft one again afterwards.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::string failed = saveGradientPreset(big);
        // Limit and handler are put back before the result is checked, because a failing QVERIFY
        // returns at once and would leave them in force for the rest of the process, test log
        // included.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(failed.empty());
        QCOMPARE(readAll(QString::fromStdString(path)), before);
        // A single file means that no partly written or temporary file stays behind.
        QCOMPARE(QDir(gradientPresetsDir()).entryList(QDir::Files).size(), 1);
        QVERIFY(!saveGradientPreset(big).empty()); // and it works without the limit
    }
};

// Supplies main(). The .moc file has to be included below it because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_MAIN(TestGradientPresets)
#include "test_gradient_presets.moc"
