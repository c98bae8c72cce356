// The lifetime statistics store over a file of the test's own.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "document/document_stats.h"

#include <csignal>
#include <sys/resource.h>

using namespace vesk;

namespace {

// Drives StatsStore through real files: a test writes global_stats.json into a temporary folder,
// constructs a store on that path, then compares the loaded fields with what is on disk. Loading
// and any repair happen in the constructor, so the file has to be in place before the store
// exists. Writing is checked through save(), clear() and countSave(), by reading the file back raw
// or as JSON. The rename and brush-switch tests stay in memory and look at the public fields. The
// file helpers report failure by their return value and leave the verdict to the calling test.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Gives an empty array both for an empty file and for one that cannot be opened, so a match with
// non-empty bytes also proves that the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Text that is not a JSON object comes back as an empty object, where toInt() reads 0; a check for
// a non-zero number therefore also proves that the file parsed.
QJsonObject readObject(const QString& path) {
    return QJsonDocument::fromJson(readAll(path)).object();
}

} // namespace

class TestStatsStore : public QObject {
    Q_OBJECT

private slots:
    // Test mode moves the QStandardPaths locations away from the user's real ones; it has to be on
    // before the default path is asked for.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void noFileGivesAnEmptyStoreAndWritesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("global_stats.json");
        StatsStore store(path);
        // Comparing the serialised bytes covers the whole written record at once, without a
        // field-by-field list here.
        QCOMPARE(store.aggregate.toJsonBytes(), PaintStats().toJsonBytes());
        QCOMPARE(store.paintingCount, uint64_t(0));
        QCOMPARE(store.currentBrush, QStringLiteral("(unknown brush)"));
        QVERIFY(store.currentLassoPreset.isEmpty());
        // Constructing a store on a missing path must not create the file; the save() below does.
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(store.save());
        const QJsonObject o = readObject(path);
        QCOMPARE(o.value("repairGeneration").toInt(), 2);
        QVERIFY(o.value("aggregate").isObject());
        QVERIFY(o.contains("pageTurns") && o.contains("ratioBaseMsPainting"));
    }

    void defaultPathIsInTheAppDataFolder() {
        const QString path = StatsStore::defaultFilePath();
        QVERIFY(path.endsWith("/global_stats.json"));
        QVERIFY(QFileInfo(QFileInfo(path).path()).isDir());
    }

    void bareRecordIsRepairedAndRewritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath("global_stats.json");
        // The record's fields stand at the top level, with neither an "aggregate" object nor a
        // "repairGeneration", and the store has to accept them as its aggregate.
        QVERIFY(writeAll(path, R"({"strokes":10,"msPainting":5000,"msOnScreen":9,"pixelPeepMs":8,
                                  "longestUndoChain":7,"colourUses":{"1":2},"colourWeight":{"1":2},
                                  "brushStrokes":{"Ink":3}})"));
        StatsStore store(path);
        QCOMPARE(store.aggregate.strokes, uint64_t(10));
        QCOMPARE(store.aggregate.msOnScreen, uint64_t(0));
        QCOMPARE(store.aggregate.pixelPeepMs, uint64_t(0));
        QCOMPARE(store.aggregate.longestUndoChain, uint64_t(0));
        // The painting time found in the record, 5000, becomes the base, while the screen time
        // beside it restarts from 0.
        QCOMPARE(store.ratioBaseMsPainting, uint64_t(5000));
        QVERIFY(store.aggregate.colourUses.empty() && store.aggregate.colourWeight.empty());
        QCOMPARE(store.aggregate.brushStrokes.at("Ink"), uint64_t(3));
        QCOMPARE(store.paintingCount, uint64_t(0));
        // No save() has been called: the repaired form is written by the constructor itself.
        const QJsonObject o = readObject(path);
        QCOMPARE(o.value("repairGeneration").toInt(), 2);
        QCOMPARE(o.value("aggregate").toObject().value("strokes").toInt(), 10);
        QCOMPARE(o.value("ratioBaseMsPainting").toInt(), 5000);
    }

    void repairGenerations_data() {
        QTest::addColumn<int>("generation");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }

    void repairGenerations() {
        QFETCH(int, generation);
        QTemporaryDir dir;
        const QString path = dir.filePath("global_stats.json");
        // 1e300 is far beyond what a uint64_t can hold; such a count is read as 0 and the rest of
        // the file is still used.
        const QByteArray text = QStringLiteral(R"({"aggregate":{"msOnScreen":9,"colourUses":{"1":2}},
            "paintingCount":4,"pageTurns":1e300,"repairGeneration":%1})")
                                    .arg(generation)
                                    .toUtf8();
        QVERIFY(writeAll(path, text));
        // The file is dated an hour back so that a rewrite shows in its modification time even if
        // the bytes came out the same.
        const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-3600);
        {
            // setFileTime() needs an open file, and the block closes it again before the store
            // reads the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        StatsStore store(path);
        QCOMPARE(store.paintingCount, uint64_t(4));
        QCOMPARE(store.pageTurns, uint64_t(0));
        QCOMPARE(store.aggregate.msOnScreen, uint64_t(9)); // generation 1 keeps the screen time
        if (generation == 1) {
            QVERIFY(store.aggregate.colourUses.empty());
            QCOMPARE(readObject(path).value("repairGeneration").toInt(), 2);
        } else {
            // Generation 3 is above the 2 that the store writes, yet it is neither repaired nor
            // lowered: bytes and time stay as they were.
            QCOMPARE(store.aggregate.colourUses.at(1), uint64_t(2));
            QCOMPARE(readAll(path), text);
            QCOMPARE(QFileInfo(path).lastModified().toUTC(), old);
        }
    }

    void clearKeepsTheNames() {
        QTemporaryDir dir;
        const QString path = dir.filePath("global_stats.json");
        StatsStore store(path);
        store.currentBrush = QStringLiteral("Pencil");
        store.currentLassoPreset = QStringLiteral("Flat");
        store.aggregate.strokes = 5;
        store.keysRebound = 3;
        store.clear();
        QCOMPARE(store.aggregate.strokes, uint64_t(0));
        QCOMPARE(store.keysRebound, uint64_t(0));
        QCOMPARE(store.currentBrush, QStringLiteral("Pencil"));
        QCOMPARE(store.currentLassoPreset, QStringLiteral("Flat"));
        // The file exists here without a call to save(), so clear() writes the emptied store
        // itself.
        QCOMPARE(readObject(path).value("keysRebound").toInt(), 0);
        // Counts into the aggregate and writes at once, which is why the file already holds 1.
        store.countSave();
        QCOMPARE(readObject(path).value("aggregate").toObject().value("saves").toInt(), 1);
    }

    void renamesFoldIntoTheNewName() {
        StatsStore store{QString()};
        store.aggregate.brushStrokes[QStringLiteral("Ink")] = 3;
        store.aggregate.brushStrokes[QStringLiteral("Ink 2")] = 5;
        store.aggregate.brushMs[QStringLiteral("Ink")] = 30;
        store.currentBrush = QStringLiteral("Ink");
        // Both names have strokes, so they add up: 3 + 5 = 8. The time exists under the old name
        // alone and moves over as 30.
        store.brushRenamed(QStringLiteral("Ink"), QStringLiteral("Ink 2"));
        QCOMPARE(store.aggregate.brushStrokes.at("Ink 2"), uint64_t(8));
        QCOMPARE(store.aggregate.brushStrokes.count("Ink"), size_t(0));
        QCOMPARE(store.aggregate.brushMs.at("Ink 2"), uint64_t(30));
        QCOMPARE(store.currentBrush, QStringLiteral("Ink 2"));

        store.aggregate.lassoPresetShapes[QStringLiteral("A")] = 2;
        store.lassoPresetChosen(QStringLiteral("A"));
        store.lassoPresetRenamed(QStringLiteral("A"), QStringLiteral("B"));
        QCOMPARE(store.aggregate.lassoPresetShapes.at("B"), uint64_t(2));
        QCOMPARE(store.currentLassoPreset, QStringLiteral("B"));
        // Edited settings no longer match the chosen preset, so its name is dropped.
        store.lassoSettingsEdited();
        QVERIFY(store.currentLassoPreset.isEmpty());
    }

    void brushSwitchesCountOnlyUserChangesWithADocument() {
        StatsStore store{QString()};
        PaintStats doc;
        store.brushActivated(QStringLiteral("Ink"), false, &doc); // the program's own choice
        QCOMPARE(doc.brushSwitches, uint64_t(0));
        QCOMPARE(store.currentBrush, QStringLiteral("Ink"));
        store.brushActivated(QStringLiteral("Ink"), true, &doc);    // the same name
        store.brushActivated(QStringLiteral("Pen"), true, nullptr); // no document
        QCOMPARE(store.aggregate.brushSwitches, uint64_t(0));
        // Counts because "Pen" became the current brush above, even though that change was not
        // counted; had "Ink" stayed current, this would be the same name again.
        store.brushActivated(QStringLiteral("Ink"), true, &doc);
        QCOMPARE(doc.brushSwitches, uint64_t(1));
        QCOMPARE(store.aggregate.brushSwitches, uint64_t(1));
        store.brushActivated(QString(), true, &doc); // no name: counted, the name stays
        QCOMPARE(store.currentBrush, QStringLiteral("Ink"));
    }

    void damagedFileIsKeptBesideTheNewOne() {
        QTemporaryDir dir;
        const QString path = dir.filePath("global_stats.json");
        const QByteArray damaged = R"({"aggregate":{"strokes":99)"; // cut short
        QVERIFY(writeAll(path, damaged));
        StatsStore store(path);
        QCOMPARE(store.aggregate.strokes, uint64_t(0));
        QCOMPARE(readAll(path), damaged); // nothing written on load
        store.aggregate.strokes = 1;
        QVERIFY(store.save());
        // The first save moves the unreadable file aside under a numbered suffix before the new
        // one takes its name.
        QCOMPARE(readAll(path + ".unreadable-1"), damaged);
        QCOMPARE(readObject(path).value("aggregate").toObject().value("strokes").toInt(), 1);
        QVERIFY(store.save()); // later saves just replace the new file
        // Two files, the store and the one kept copy: the second save set nothing further aside.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    // A file past the size limit is not read at all (one log line) and, like a damaged one, is
    // kept whole beside the next save; one at the limit is an ordinary store.
    void sizeLimit_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the limit") << StatsStore::kMaxStatsFileBytes << true;
        QTest::newRow("one byte past the limit") << StatsStore::kMaxStatsFileBytes + 1 << false;
    }
    void sizeLimit() {
        QFETCH(qint64, bytes);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath("global_stats.json");
        QByteArray text = R"({"aggregate": {"strokes": 5}, "repairGeneration": 2})";
        // Pads by the difference, so the file is exactly the row's number of bytes long.
        text.append(QByteArray(bytes - text.size(), ' ')); // white space: still the same object
        QVERIFY(writeAll(path, text));
        // ignoreMessage() also fails the test if the warning does not come, so it is set up before
        // the constructor that logs it.
        if (!read)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("global_stats.json is larger than 4 MiB; not read"));
        StatsStore store(path);
        QCOMPARE(store.aggregate.strokes, uint64_t(read ? 5 : 0));
        QCOMPARE(readAll(path), text); // nothing written on load
        QVERIFY(store.save());
        QCOMPARE(QFile::exists(path + ".unreadable-1"), !read);
        if (!read)
            QCOMPARE(readAll(path + ".unreadable-1"), text);
    }

    void nonObjectFileIsProtectedToo() {
        QTemporaryDir dir;
        const QString path = dir.filePath("global_stats.json");
        // Valid JSON, but an array: parsing succeeds and the store still has to treat the file as
        // not its own.
        QVERIFY(writeAll(path, "[1,2,3]"));
        StatsStore store(path);
        QVERIFY(store.save());
        QCOMPARE(readAll(path + ".unreadable-1"), QByteArray("[1,2,3]"));
    }

    void failedSaveLeavesThePreviousFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("global_stats.json");
        StatsStore store(path);
        QVERIFY(store.save());
        const QByteArray before = readAll(path);
        // The names have at least 14 characters, so 4000 of them take over 56,000 bytes, well past
        // the 16,384 allowed below.
        for (int i = 0; i < 4000; ++i)
            store.aggregate.brushStrokes[QStringLiteral("Brush number %1").arg(i)] = uint64_t(i);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Passing the file size limit raises SIGXFSZ, which ends the process by default; when it
        // is ignored, the write fails with an error instead.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old;
        // Lowers the soft limit alone. The hard limit stays, so the process may raise the soft one
        // again afterwards.
        tight.rlim_cur = 16 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
        const bool saved = store.save();
        // The limit and the signal handler belong to the whole process, so both go back before the
        // checks: a failing check leaves the function at once.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!saved);
        QCOMPARE(readAll(path), before);
        // The failed attempt leaves no partial or temporary file in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"global_stats.json"});
    }
};

QTEST_GUILESS_MAIN(TestStatsStore)
#include "test_stats_store.moc"
