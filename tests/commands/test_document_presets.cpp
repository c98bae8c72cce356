/*
 * Checks that document presets survive saving and loading, that their file names are derived
 * predictably, and that malformed files are skipped or fall back to defaults. The tests work on
 * actual files in the folder documentPresetsDir() returns, which init() empties beforehand.
 * Loading rules are tested by feeding raw JSON through loadOne(), while the save tests go through
 * saveDocumentPreset() and read the result back. The stem and toJson() tests compare return values
 * alone.
 */
#include "core/preset_file_stem.h"
#include "io/document_presets.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QtTest>

using namespace vesk;

class TestDocumentPresets : public QObject {
    Q_OBJECT

    static void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(QString::fromStdU16String(documentPresetsDir().u16string()) + QLatin1Char('/') + name);
        // On failure QVERIFY returns from this helper alone: the test is marked failed, but its
        // caller carries on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes may still be buffered here; f flushes and closes as it goes out of scope,
        // before loadOne() reads the folder.
        f.write(bytes);
    }

    // The fixed name means a second call within a test replaces the first file, so the result
    // never mixes two inputs. fieldRules() relies on this.
    static std::vector<DocumentPreset> loadOne(const QByteArray& bytes) {
        writeFile(QStringLiteral("one.json"), bytes);
        return loadUserDocumentPresets();
    }

private slots:
    // Runs once, before the first init(), so the switch to test locations is in place before any
    // folder is deleted.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Qt Test calls this before every test function and again for every data row, so no row sees
    // files from an earlier one.
    void init() {
        QDir(QString::fromStdU16String(documentPresetsDir().u16string())).removeRecursively();
        // QFile creates files but not parent folders, so the folder must exist again before a test
        // writes to it.
        documentPresetsDir();
    }

    void stem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("kept") << "Big Canvas-2"
                              << "Big Canvas-2";
        QTest::newRow("colon and slash") << "Ocean: deep/blue"
                                         << "Ocean_ deep_blue";
        QTest::newRow("trailing blanks") << "notes   "
                                         << "notes";
        // Trailing dots are not trimmed as trailing blanks are; each turns into an underscore.
        QTest::newRow("dots become underscores") << "notes..."
                                                 << "notes___";
        QTest::newRow("empty") << ""
                               << "preset";
        // Trimming leaves nothing, so the fallback for an empty name applies. Asterisks are
        // replaced rather than removed, so the next row does not reach it.
        QTest::newRow("blanks only") << "   "
                                     << "preset";
        QTest::newRow("asterisks") << "***"
                                   << "___";
        // The replacement works on UTF-8 bytes: the last letter is two bytes, C3 A9, and gives two
        // underscores.
        QTest::newRow("accented letter") << QString::fromUtf8("caf\xc3\xa9") << "caf__";
    }
    void stem() {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(QString::fromStdString(presetFileStem(name.toStdString())), stem);
    }

    void roundTripsEveryField() {
        DocumentPreset p;
        p.name = "Ocean: deep";
        p.width = 1234;
        p.height = 567;
        p.shape = 1;
        p.hasBackground = true;
        p.background = QColor(0x12, 0x34, 0x56);
        p.hasLimitedMode = true;
        p.recordTimelapse = true;
        p.limitedMode.limitStrokes = true;
        p.limitedMode.strokeCap = 42;
        const std::string path = saveDocumentPreset(p);
        QVERIFY(!path.empty());
        QVERIFY(QString::fromStdString(path).endsWith(QStringLiteral("/Ocean_ deep.json")));
        const auto loaded = loadUserDocumentPresets();
        QCOMPARE(int(loaded.size()), 1);
        const DocumentPreset& q = loaded[0];
        // The name comes back with its colon, although the file stem has an underscore there, so
        // it is read from the JSON and not from the file name.
        QCOMPARE(q.name, p.name);
        QCOMPARE(q.width, 1234);
        QCOMPARE(q.height, 567);
        QCOMPARE(q.shape, 1);
        QVERIFY(q.hasBackground);
        QCOMPARE(q.background, p.background);
        QVERIFY(q.hasLimitedMode && q.recordTimelapse);
        QVERIFY(q.limitedMode.limitStrokes);
        QCOMPARE(q.limitedMode.strokeCap, 42);
        QVERIFY(!q.builtIn);
        QCOMPARE(QString::fromStdU16String(q.path.u16string()), QString::fromStdString(path));
    }

    // The kind is the one key a file needs; the others may be missing.
    void kindOnlyLoadsDefaults() {
        const auto loaded = loadOne("{\"kind\":\"vesk_document_preset\"}");
        QCOMPARE(int(loaded.size()), 1);
        QVERIFY(loaded[0].name.empty());
        QCOMPARE(loaded[0].width, 3000);
        QCOMPARE(loaded[0].height, 4000);
        QCOMPARE(loaded[0].shape, 0);
        QVERIFY(!loaded[0].hasBackground);
        QVERIFY(!loaded[0].hasLimitedMode);
    }

    void skipped_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("kind in other case") << QByteArray("{\"kind\":\"Vesk_Document_Preset\"}");
        QTest::newRow("no kind") << QByteArray("{\"name\":\"x\"}");
        QTest::newRow("not an object") << QByteArray("[\"vesk_document_preset\"]");
        QTest::newRow("broken json") << QByteArray("{\"kind\":\"vesk_document_preset\"");
        QByteArray big = "{\"kind\":\"vesk_document_preset\",\"name\":\"";
        // The filler alone is as long as the limit, so the surrounding JSON pushes the file over
        // it. The JSON is well formed, leaving size as the reason for the skip.
        big += QByteArray(int(kMaxDocumentPresetFileBytes), 'a');
        big += "\"}";
        QTest::newRow("over 1 MiB") << big;
    }
    void skipped() {
        QFETCH(QByteArray, bytes);
        QVERIFY(loadOne(bytes).empty());
    }

    void fieldRules() {
        // A bad value costs its own field, not the whole preset: 12.5 is not a whole number and
        // "9" is text, so both sizes stay at their defaults.
        auto loaded =
            loadOne("{\"kind\":\"vesk_document_preset\",\"width\":12.5,\"height\":\"9\",\"shape\":\"Round\","
                    "\"background\":\"nonsense\",\"record_timelapse\":true}");
        QCOMPARE(int(loaded.size()), 1);
        QCOMPARE(loaded[0].width, 3000);
        QCOMPARE(loaded[0].height, 4000);
        QCOMPARE(loaded[0].shape, 0);
        QVERIFY(!loaded[0].hasBackground);
        // The timelapse choice belongs to the restrictions and is not read without them.
        QVERIFY(!loaded[0].hasLimitedMode);
        QVERIFY(!loaded[0].recordTimelapse);
        // An empty limited_mode object is enough to switch the restrictions on, and the background
        // may be a colour name.
        loaded = loadOne("{\"kind\":\"vesk_document_preset\",\"background\":\"red\",\"limited_mode\":{}}");
        QVERIFY(loaded[0].hasBackground);
        QCOMPARE(loaded[0].background, QColor(Qt::red));
        QVERIFY(loaded[0].hasLimitedMode);
        QVERIFY(!loaded[0].recordTimelapse);
    }

    // Inputs the fuzzer found: sizes far outside 32 bits were converted before they were
    // checked (undefined behaviour); they must keep the defaults.
    void fuzzFoundSizesKeepDefaults() {
        QFile f(QStringLiteral(VESK_FUZZ_CASES "/fuzz_document_preset/huge_sizes.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto loaded = loadOne(f.readAll());
        QCOMPARE(int(loaded.size()), 1);
        // Shows that the file was really parsed, so the default sizes below come from rejecting
        // its values.
        QCOMPARE(loaded[0].name, std::string("far"));
        QCOMPARE(loaded[0].width, 3000);
        QCOMPARE(loaded[0].height, 4000);
    }

    // "a/b" and "a_b" both give the stem a_b, so the second save overwrites the first and width 20
    // remains.
    void sharedStemReplacesFile() {
        DocumentPreset a;
        a.name = "a/b";
        a.width = 10;
        DocumentPreset b;
        b.name = "a_b";
        b.width = 20;
        const std::string first = saveDocumentPreset(a);
        QCOMPARE(saveDocumentPreset(b), first);
        const auto loaded = loadUserDocumentPresets();
        QCOMPARE(int(loaded.size()), 1);
        QCOMPARE(loaded[0].width, 20);
    }

    void builtInsComeFirst() {
        DocumentPreset a;
        a.name = "Mine";
        saveDocumentPreset(a);
        const auto all = allDocumentPresets();
        // Twelve built-ins fill indexes 0 to 11 and the saved preset lands at 12; adding a
        // built-in shifts these numbers.
        QCOMPARE(int(all.size()), 13);
        QCOMPARE(QString::fromStdString(all[0].name), QStringLiteral("Classic Portrait"));
        QCOMPARE(QString::fromStdString(all[11].name), QStringLiteral("Texture"));
        QVERIFY(all[5].builtIn && all[5].shape == 1 && all[5].width == 6000 && all[5].height == 2597);
        QVERIFY(!all[12].builtIn);
    }

    void writtenJsonShape() {
        DocumentPreset p;
        p.name = "x";
        const QJsonObject o = DocumentPreset::toJson(p);
        // QJsonObject returns its keys sorted, so the insertion order does not matter. There is no
        // background key until hasBackground is set.
        QCOMPARE(o.keys(), QStringList({"height", "kind", "name", "shape", "version", "width"}));
        p.hasBackground = true;
        // The alpha of 10 is left out of the written colour.
        p.background = QColor(0xAB, 0xCD, 0xEF, 10);
        QCOMPARE(DocumentPreset::toJson(p).value("background").toString(), QStringLiteral("#abcdef"));
    }
};

// QColor needs no GUI application, so the test can run without a display.
QTEST_GUILESS_MAIN(TestDocumentPresets)
#include "test_document_presets.moc"
