/*
 * Picks the folder of PSD files to walk and the least number of files to expect there.
 * VESK_PSD_TESTDATA names an outside collection; without it psdWalk() falls back to the kept files
 * and notes that in the log and, if VESK_TEST_ARTIFACTS is set, in a marker file. psdFilesUnder()
 * lists the files below a folder.
 */
#include "support/psd_test_data.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>
#include <QtTest>

namespace vesk::test {

namespace {

// The files tests/data/psd holds; its README lists them.
constexpr int kKeptFiles = 18;
// The outside collection holds 181; a walk that finds a hundred or fewer is not the whole of it.
constexpr int kCollectionFiles = 101;

void noteSubsetOnly(const QString& why) {
    // Static, so the note appears once per test program however often psdWalk() is called.
    static bool noted = false;
    if (noted)
        return;
    noted = true;
    const QString line =
        QStringLiteral("%1 did not read the collection of real PSD files (%2): it read the %3 "
                       "files of tests/data/psd instead")
            .arg(QFileInfo(QString::fromLocal8Bit(QTest::currentAppName())).fileName(), why)
            .arg(kKeptFiles);
    qInfo("%s", qPrintable(line));
    const QString artefacts = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (artefacts.isEmpty())
        return;
    QDir().mkpath(artefacts);
    QFile marker(artefacts + QStringLiteral("/psd-subset-only.txt"));
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.write(line.toUtf8() + '\n');
}

} // namespace

QString psdDataDir() {
    return QStringLiteral(VESK_TEST_DATA_DIR "/psd");
}

PsdWalk psdWalk() {
    PsdWalk walk;
    const QString named = qEnvironmentVariable("VESK_PSD_TESTDATA");
    if (named.isEmpty()) {
        noteSubsetOnly(QStringLiteral("VESK_PSD_TESTDATA is not set"));
        walk.dir = psdDataDir();
        walk.minimumFiles = kKeptFiles;
        return walk;
    }
    walk.dir = named;
    walk.wholeCollection = true;
    walk.minimumFiles = kCollectionFiles;
    // A path that is no folder sets an error instead of falling back to the kept files, so a
    // mistyped name can't pass for the collection.
    if (!QFileInfo(named).isDir())
        walk.error = QStringLiteral("VESK_PSD_TESTDATA names no folder: ") + named;
    return walk;
}

QStringList psdFilesUnder(const QString& dir) {
    QStringList files;
    QDirIterator it(dir, {QStringLiteral("*.psd"), QStringLiteral("*.psb")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // QDirIterator promises no order; sorting gives the same list on each run.
    files.sort();
    return files;
}

} // namespace vesk::test
