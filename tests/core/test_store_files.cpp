/*
 * Checks on real temporary folders that a save replaces a file whole, and that a store which could
 * not be read is moved aside before anything overwrites it. The guard is first told how the load
 * went, then asked before each write; a refusal lasts for the life of that guard.
 */
#include "core/durable_save_file.h"
#include "core/unreadable_file_guard.h"
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {
// A file that cannot be opened reads as empty, the same as an empty one, so callers compare with
// known content or check existence too.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestStoreFiles : public QObject {
    Q_OBJECT
private slots:
    void saveFileDurablyWritesWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.json");
        QVERIFY(saveFileDurably(path, "one"));
        QVERIFY(saveFileDurably(path, "two"));
        QCOMPARE(readAll(path), QByteArray("two"));
        // A single entry shows that neither save left a helper file beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    void saveIntoMissingFolderFailsWithReason() {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!saveFileDurably(dir.filePath("no/such/a.json"), "x", &error));
        QVERIFY(!error.isEmpty());
    }

    // Each unreadable file is kept under a new name; the next save writes freely.
    void unreadableFileIsSetAsideOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        QFile::copy(QFINDTESTDATA("test_store_files.cpp"), path); // any bytes that are not the store
        // With number 1 already taken, the guard has to go on to number 2.
        QFile(dir.filePath("store.json.unreadable-1")).open(QIODevice::WriteOnly); // an older one stays
        const QByteArray old = readAll(path);

        UnreadableFileGuard guard;
        guard.markUnreadable(path);
        QVERIFY(guard.beforeWrite("[Test]"));
        QCOMPARE(guard.setAsidePath(), path + ".unreadable-2");
        QCOMPARE(readAll(path + ".unreadable-2"), old);
        QVERIFY(!QFile::exists(path));
        QVERIFY(saveFileDurably(path, "{}"));
        // The mark is used up by the first move: a second call allows the write and leaves the new
        // file alone.
        QVERIFY(guard.beforeWrite("[Test]"));
        QCOMPARE(readAll(path + ".unreadable-2"), old);
    }

    void fileThatCannotBeMovedBlocksWrites() {
        if (geteuid() == 0)
            QSKIP("root can rename in a read-only folder");
        QTemporaryDir dir;
        const QString sub = dir.filePath("ro");
        QDir().mkpath(sub);
        const QString path = sub + "/store.json";
        QVERIFY(saveFileDurably(path, "garbage"));
        // Renaming needs write permission on the folder, not on the file, so this makes the move
        // fail.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
        UnreadableFileGuard guard;
        guard.markUnreadable(path);
        QVERIFY(!guard.beforeWrite("[Test]"));
        QVERIFY(guard.writeBlocked());
        // The folder is writable again, so the refusal below comes from the guard's own state; the
        // temporary folder can then be removed as well.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!guard.beforeWrite("[Test]")); // blocked for the rest of the run
        QCOMPARE(readAll(path), QByteArray("garbage"));
    }

    void readableLoadNeverMovesAnything() {
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        QVERIFY(saveFileDurably(path, "{}"));
        UnreadableFileGuard guard;
        guard.markReadable();
        QVERIFY(guard.beforeWrite("[Test]"));
        QVERIFY(QFile::exists(path));
        QVERIFY(guard.setAsidePath().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreFiles)
#include "test_store_files.moc"
