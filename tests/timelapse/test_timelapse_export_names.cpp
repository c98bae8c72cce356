// The names an export proposes: the file name made safe, the folder the save dialog starts in,
// and the byte sizes the recordings list shows.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "timelapse/timelapse_export_names.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vesk;

// Checks three helpers against tables of rows: making a file name usable, choosing the folder an
// export starts in, and writing a byte count as text. Each _data method fills the table and the
// method of the same name runs once per row. The settings store lives from initTestCase to
// cleanupTestCase, so rows share it and defaultFolder has to clear its key first.
class TestTimelapseExportNames : public QObject {
    Q_OBJECT

private slots:
    // One store for the run: the settings object reads the store it first opened.
    void initTestCase() { store_.emplace(); }
    void cleanupTestCase() { store_.reset(); }

    void sanitise_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("slash and colon") << "a/b:c"
                                         << "a_b_c";
        QTest::newRow("clean title") << "Portrait.final - v2 (café)"
                                     << "Portrait.final - v2 (café)";
        // The nine characters replaced, each between two digits so that a lost or doubled one
        // would show.
        QTest::newRow("all nine") << "1\\2/3:4*5?6\"7<8>9|0"
                                  << "1_2_3_4_5_6_7_8_9_0";
        // Two bad characters give two underscores, not one, which is why the length must stay the
        // same in every row.
        QTest::newRow("runs stay one for one") << "??"
                                               << "__";
        QTest::newRow("empty") << ""
                               << "";
    }
    void sanitise() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString out = sanitiseFileName(name);
        QCOMPARE(out, expected);
        QCOMPARE(out.size(), name.size());
    }

    // The order of choice is the painting's folder, then the last folder used, then the movies
    // folder, and a folder that doesn't exist is passed over. The painting files are never
    // created, so only their folders count.
    void defaultFolder_data() {
        QTest::addColumn<QString>("painting"); // under the temporary folder; "" for none
        QTest::addColumn<QString>("lastDir");  // under the temporary folder; "" for unset
        QTest::addColumn<QString>("expected"); // "movies" for the movies folder
        QTest::newRow("the painting's folder") << "art/cat.wip"
                                               << "exports"
                                               << "art";
        QTest::newRow("a painting not saved yet: its folder still counts") << "art/gone.wip"
                                                                           << ""
                                                                           << "art";
        QTest::newRow("painting folder gone: the last folder") << "missing/cat.wip"
                                                               << "exports"
                                                               << "exports";
        QTest::newRow("no painting: the last folder") << ""
                                                      << "exports"
                                                      << "exports";
        QTest::newRow("the last folder gone") << ""
                                              << "vanished"
                                              << "movies";
        QTest::newRow("nothing known") << ""
                                       << ""
                                       << "movies";
    }
    void defaultFolder() {
        QFETCH(QString, painting);
        QFETCH(QString, lastDir);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // An earlier row may have stored a folder, which would break the rows where none is set.
        AppSettings::instance().settings.remove("ui/lastDir");
        QVERIFY(QDir(dir.path()).mkpath("art"));
        QVERIFY(QDir(dir.path()).mkpath("exports"));
        if (!lastDir.isEmpty())
            AppSettings::instance().settings.setValue("ui/lastDir", dir.filePath(lastDir));
        const QString paintingPath = painting.isEmpty() ? QString() : dir.filePath(painting);
        const QString want = expected == "movies"
                                 ? QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)
                                 : dir.filePath(expected);
        QCOMPARE(defaultExportFolder(paintingPath), want);
        // Only read: asking never stores a folder.
        QCOMPARE(AppSettings::instance().settings.contains("ui/lastDir"), !lastDir.isEmpty());
    }

    // Units step by 1024, and the unit is picked before rounding: one byte under 1 MiB is still
    // shown in KB and rounds up to 1024. KB have no decimals, MB one and GB two.
    void byteSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("5 bytes") << qint64(5) << "0 KB";
        QTest::newRow("1023 bytes") << qint64(1023) << "1 KB";
        QTest::newRow("just below 1 MiB") << (qint64(1) << 20) - 1 << "1024 KB";
        QTest::newRow("1 MiB") << (qint64(1) << 20) << "1.0 MB";
        QTest::newRow("12.3 MiB") << (qint64(123) << 20) / 10 << "12.3 MB";
        QTest::newRow("1 GiB") << (qint64(1) << 30) << "1.00 GB";
        QTest::newRow("1.5 GiB") << qint64(1536) * (qint64(1) << 20) << "1.50 GB";
        // 5 * 2^32 bytes is 20 GiB. The cast comes before the shift, as a 32-bit int could not
        // hold the result.
        QTest::newRow("past 32 bits") << (qint64(5) << 32) << "20.00 GB";
    }
    void byteSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatByteSize(bytes), text);
    }

private:
    std::optional<test::ScopedSettingsStore> store_;
};

QTEST_GUILESS_MAIN(TestTimelapseExportNames)
#include "test_timelapse_export_names.moc"
