// The name a new sketchbook page gets beside the book's pages, in a real temporary folder:
// the base name while it is free, the first free numbered name after it, and no name at all
// once every numbered name is taken, so that no page is ever written over; and the base name a
// painting's name gives.
#include "gallery/page_file_name.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

bool touch(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

class TestPageFileName : public QObject {
    Q_OBJECT

private slots:
    void takenNamesAreSkipped_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free base") << QStringList{} << "Sketch_2026-12-19-11-30.wip";
        QTest::newRow("base taken") << QStringList{"Sketch_2026-12-19-11-30.wip"}
                                    << "Sketch_2026-12-19-11-30_2.wip";
        QTest::newRow("base and 2 taken")
            << QStringList{"Sketch_2026-12-19-11-30.wip", "Sketch_2026-12-19-11-30_2.wip"}
            << "Sketch_2026-12-19-11-30_3.wip";
        // A gap is used before later numbers: the first free name wins.
        QTest::newRow("gap at 2") << QStringList{"Sketch_2026-12-19-11-30.wip",
                                                 "Sketch_2026-12-19-11-30_3.wip"}
                                  << "Sketch_2026-12-19-11-30_2.wip";
        // Only the exact names count: another ending or a folder of another name is no clash.
        QTest::newRow("other ending")
            << QStringList{"Sketch_2026-12-19-11-30.png"} << "Sketch_2026-12-19-11-30.wip";
    }
    void takenNamesAreSkipped() {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString& name : existing)
            QVERIFY(touch(dir.filePath(name)));
        QCOMPARE(freePagePath(dir.path(), "Sketch_2026-12-19-11-30"), QDir(dir.path()).filePath(expected));
    }

    void aFolderOfThatNameIsTaken() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("page.wip"));
        QCOMPARE(freePagePath(dir.path(), "page"), QDir(dir.path()).filePath("page_2.wip"));
    }

    void everyNameTakenGivesNone() {
        QTemporaryDir dir;
        QVERIFY(touch(dir.filePath("page.wip")));
        for (int n = 2; n <= 999; ++n)
            QVERIFY(touch(dir.filePath(QString("page_%1.wip").arg(n))));
        QCOMPARE(freePagePath(dir.path(), "page"), QString());
        // One name freed is found again.
        QVERIFY(QFile::remove(dir.filePath("page_999.wip")));
        QCOMPARE(freePagePath(dir.path(), "page"), QDir(dir.path()).filePath("page_999.wip"));
    }

    void baseNameFromAPaintingName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Cat"
                               << "Cat";
        QTest::newRow("blanks around") << "  Cat sleeping  "
                                       << "Cat sleeping";
        QTest::newRow("each removed character") << "a\\b/c:d*e?f\"g<h>i|j"
                                                << "abcdefghij";
        QTest::newRow("blanks left by removal are trimmed") << ": Cat |"
                                                            << "Cat";
        QTest::newRow("only removed characters and blanks") << " \\/:*?\"<>| "
                                                            << "";
        // Dots, dashes and letters of any script stay.
        QTest::newRow("kept characters") << "Katze.v2 - Schön"
                                         << "Katze.v2 - Schön";
    }
    void baseNameFromAPaintingName() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(pageBaseName(name), expected);
    }
};

QTEST_GUILESS_MAIN(TestPageFileName)
#include "test_page_file_name.moc"
