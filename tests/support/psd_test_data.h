#pragma once

#include <QString>
#include <QStringList>

namespace vesk::test {

// The PSD and PSB files the project keeps (tests/data/psd): a test that opens a file by name
// opens it from here, so a clone passes its tests with nothing beside it.
QString psdDataDir();

// The folder a test walks when it reads real files one after another: the whole outside
// collection when VESK_PSD_TESTDATA names it, else the project's own files. The first time a
// process falls back it says so in one line and leaves "psd-subset-only.txt" in the test's
// artefact folder, so the test script can name the tests that read the small set only.
struct PsdWalk {
    QString dir;
    bool wholeCollection = false;
    // A walk that finds fewer files than this has lost some (a wrong folder, a wrong filter).
    int minimumFiles = 0;
    // Set when VESK_PSD_TESTDATA names a folder that does not exist: the test fails with it.
    QString error;
};
PsdWalk psdWalk();

// Every .psd and .psb file under dir, sorted.
QStringList psdFilesUnder(const QString& dir);

} // namespace vesk::test
