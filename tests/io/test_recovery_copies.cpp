// Names, locks, listing and pruning of recovery copies, and the backup names and the one-step
// file replace of auto-save, on real files. A second copy of this program (started with
// --hold-lock) stands for another running instance that holds a copy's lock.
#include "io/backup_copies.h"
#include "io/recovery_copies.h"
#include "support/file_size_limit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace vesk;

namespace {

// WriteOnly truncates an existing file. Empty bytes succeed too (0 written equals size 0), which
// is how the tests make empty copies.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so compare the result with non-empty contents to
// prove that the file is there.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ReadWrite opens without truncating, so the contents survive. Call this after writeFile, since a
// later write would set the time to now again.
bool setModified(const QString& path, const QDateTime& when) {
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the
// selection.
QStringList titlesOf(const QList<RecoveryEntry>& entries) {
    QStringList titles;
    for (const RecoveryEntry& e : entries)
        titles << e.title;
    return titles;
}

// Another process holding the lock of copyPath until it is killed.
struct LockHolder {
    QProcess process;
    // Runs this same program in its --hold-lock mode. The child prints its line after taking the
    // lock, so true means that the lock is held already. A child that fails to get it exits
    // without output and the wait returns false.
    bool start(const QString& copyPath) {
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-lock"), copyPath});
        return process.waitForStarted() && process.waitForReadyRead(10000) &&
               process.readLine().trimmed() == "locked";
    }
    // A killed child runs no destructors, so its lock file stays on disk as after a crash.
    void kill() {
        process.kill();
        process.waitForFinished(); // reaped: a zombie's pid still answers
    }
    // A failed QVERIFY returns from the test early, and the child would otherwise wait forever.
    // After an explicit kill() there is nothing left to do.
    ~LockHolder() {
        if (process.state() != QProcess::NotRunning)
            kill();
    }
};

} // namespace

class TestRecoveryCopies : public QObject {
    Q_OBJECT

private slots:
    void copyNames_data();
    void copyNames();
    void titleFromBaseName_data();
    void titleFromBaseName();
    void nameRoundTrip();
    void listingSkipsEmptyAndLockedCopies();
    void anotherProcessHoldsItsCopy();
    void pruningTakesOnlyOldFreeCopies();
    void backupNames_data();
    void backupNames();
    void slotsRotate();
    void replaceWithCopy();
    void failedReplaceKeepsTheTarget();
};

// A name is the title, the stamp, the index and the suffix, joined by underscores. Characters of
// the title other than letters, digits, dash and underscore turn into one underscore each.
void TestRecoveryCopies::copyNames_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Untitled" << 0 << "Untitled_20240102-030405_0.wip";
    QTest::newRow("second document") << "Untitled" << 1 << "Untitled_20240102-030405_1.wip";
    QTest::newRow("accents stay, blank and # go")
        << QStringLiteral("Étude #2") << 3 << QStringLiteral("Étude__2_20240102-030405_3.wip");
    // Dots and slashes are replaced one by one: "../" gives three underscores, "/." gives two,
    // hence ___x__y.
    QTest::newRow("no way out of the folder") << "../x/.y" << 0 << "___x__y_20240102-030405_0.wip";
    QTest::newRow("empty") << "" << 0 << "untitled_20240102-030405_0.wip";
    QTest::newRow("digits and dash kept") << "a-1_b" << 2 << "a-1_b_20240102-030405_2.wip";
    QTest::newRow("long titles are cut")
        << QString(300, QLatin1Char('w')) << 0 << QString(64, QLatin1Char('w')) + "_20240102-030405_0.wip";
}

void TestRecoveryCopies::copyNames() {
    QFETCH(QString, title);
    QFETCH(int, index);
    QFETCH(QString, name);
    // A fixed time with one-digit parts, so the expected stamp 20240102-030405 also proves the
    // zero padding.
    const QDateTime when(QDate(2024, 1, 2), QTime(3, 4, 5));
    QCOMPARE(recovery::recoveryCopyName(title, when, index), name);
}

// The stamp and index are removed when both are well formed; otherwise the base name comes back
// whole. Titles may hold underscores themselves, as My_sketch does, so the parts count from the
// right.
void TestRecoveryCopies::titleFromBaseName_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("title");
    QTest::newRow("copy") << "My_sketch_20240102-030405_1"
                          << "My_sketch";
    QTest::newRow("accents") << QStringLiteral("Étude__2_20240102-030405_0") << QStringLiteral("Étude__2");
    // The leading underscore marks an empty title, so the result is empty. Without it, as in "two
    // parts" below, there is no title part and the base stays whole.
    QTest::newRow("empty stem") << "_20240102-030405_1"
                                << "";
    QTest::newRow("index not a number") << "a_20240102-030405_x"
                                        << "a_20240102-030405_x";
    QTest::newRow("stamp too short") << "a_2024010-030405_1"
                                     << "a_2024010-030405_1";
    // Nine digits, a dash and five digits make 15 characters, as many as a valid stamp, so a check
    // of the length alone would accept it.
    QTest::newRow("dash misplaced") << "a_202401020-30405_1"
                                    << "a_202401020-30405_1";
    QTest::newRow("two parts") << "20240102-030405_1"
                               << "20240102-030405_1";
    QTest::newRow("no underscores") << "painting"
                                    << "painting";
}

void TestRecoveryCopies::titleFromBaseName() {
    QFETCH(QString, base);
    QFETCH(QString, title);
    QCOMPARE(recovery::recoveryTitleFromBaseName(base), title);
}

// The trip does not restore the title itself: the blank and the # have become underscores for
// good. What must hold is that the cleaned title comes back unchanged.
void TestRecoveryCopies::nameRoundTrip() {
    const QString name =
        recovery::recoveryCopyName(QStringLiteral("Étude #2"), QDateTime::currentDateTime(), 0);
    QVERIFY(name.startsWith(QStringLiteral("Étude__2_")));
    QCOMPARE(recovery::recoveryTitleFromBaseName(QFileInfo(name).completeBaseName()),
             QStringLiteral("Étude__2"));
}

void TestRecoveryCopies::listingSkipsEmptyAndLockedCopies() {
    QTemporaryDir dir;
    // A folder that does not exist gives an empty list.
    QCOMPARE(recovery::listRecoverableCopies(dir.filePath("missing")).size(), 0);
    const QString older = dir.filePath("a_20240101-000000_0.wip");
    const QString newer = dir.filePath("b_20240102-000000_0.wip");
    const QString empty = dir.filePath("c_20240103-000000_0.wip");
    const QString held = dir.filePath("d_20240104-000000_0.wip");
    QVERIFY(writeFile(older, "older copy"));
    QVERIFY(writeFile(newer, "newer"));
    QVERIFY(writeFile(empty, ""));
    QVERIFY(writeFile(held, "held here"));
    QVERIFY(writeFile(dir.filePath("notes.txt"), "not a copy"));
    const QDateTime now = QDateTime::currentDateTime();
    QVERIFY(setModified(older, now.addSecs(-600)));
    QVERIFY(setModified(newer, now.addSecs(-60)));

    // This process holds one lock, as it does for every painting it has open.
    QLockFile mine(recovery::lockPathFor(held));
    // Zero turns off expiry by age, so a lock counts as held for as long as its process lives,
    // however old the lock file is.
    mine.setStaleLockTime(0);
    QVERIFY(mine.tryLock(0));
    // A lock held by this very process must count as taken too, or the program would offer its own
    // open paintings for recovery.
    QVERIFY(!recovery::isRecoveryLockFree(held));

    const QList<RecoveryEntry> entries = recovery::listRecoverableCopies(dir.path());
    // Newest first. The empty copy, the held one and notes.txt are left out.
    QCOMPARE(titlesOf(entries), (QStringList{"b", "a"}));
    QCOMPARE(entries[0].path, QFileInfo(newer).absoluteFilePath());
    QCOMPARE(entries[0].size, qint64(5));
    QCOMPARE(entries[1].modified, QFileInfo(older).lastModified());
    // Testing a lock leaves no lock file behind.
    QVERIFY(!QFile::exists(recovery::lockPathFor(newer)));
}

void TestRecoveryCopies::anotherProcessHoldsItsCopy() {
    QTemporaryDir dir;
    const QString copy = dir.filePath("other_20240101-000000_0.wip");
    QVERIFY(writeFile(copy, "painting of another instance"));
    // Old enough to be pruned, were it free.
    QVERIFY(setModified(copy, QDateTime::currentDateTime().addDays(-8)));

    LockHolder holder;
    QVERIFY(holder.start(copy));
    QVERIFY(!recovery::isRecoveryLockFree(copy));
    QCOMPARE(recovery::listRecoverableCopies(dir.path()).size(), 0);
    // The copy is eight days old and the limit is seven, so the lock alone keeps it from being
    // removed.
    QCOMPARE(recovery::pruneRecoveryFolder(dir.path(), QDateTime::currentDateTime().addDays(-7)), 0);
    QVERIFY(QFile::exists(copy));

    // Killed, it leaves its lock file behind, which nobody holds any more.
    holder.kill();
    QVERIFY(QFile::exists(recovery::lockPathFor(copy)));
    // The leftover lock file names a dead process, so it must not hide the copy: this is the state
    // after a crash, when recovery is needed.
    QCOMPARE(titlesOf(recovery::listRecoverableCopies(dir.path())), QStringList{"other"});
}

void TestRecoveryCopies::pruningTakesOnlyOldFreeCopies() {
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTime();
    const QString eight = dir.filePath("eight_20240101-000000_0.wip");
    const QString six = dir.filePath("six_20240101-000000_0.wip");
    const QString emptyOld = dir.filePath("empty_20240101-000000_0.wip");
    const QString heldOld = dir.filePath("held_20240101-000000_0.wip");
    QVERIFY(writeFile(eight, "x"));
    QVERIFY(writeFile(six, "x"));
    QVERIFY(writeFile(emptyOld, ""));
    QVERIFY(writeFile(heldOld, "x"));
    // The lock of a crashed run: its process is gone.
    QVERIFY(
        writeFile(recovery::lockPathFor(eight),
                  QStringLiteral("99999999\nvesk-paint\n%1\n").arg(QSysInfo::machineHostName()).toUtf8()));
    for (const QString& p : {eight, emptyOld, heldOld})
        QVERIFY(setModified(p, now.addDays(-8)));
    QVERIFY(setModified(six, now.addDays(-6)));
    QLockFile held(recovery::lockPathFor(heldOld));
    held.setStaleLockTime(0);
    QVERIFY(held.tryLock(0));

    // The two are eight and emptyOld. An empty copy is never listed but is still pruned by age;
    // heldOld is as old but locked, and six lies after the limit.
    QCOMPARE(recovery::pruneRecoveryFolder(dir.path(), now.addDays(-7)), 2);
    QVERIFY(!QFile::exists(eight));
    // The stale lock file goes together with its copy.
    QVERIFY(!QFile::exists(recovery::lockPathFor(eight)));
    QVERIFY(!QFile::exists(emptyOld));
    QVERIFY(QFile::exists(heldOld));
    QCOMPARE(titlesOf(recovery::listRecoverableCopies(dir.path())), QStringList{"six"});
}

// The folder is the document's name without its last suffix plus _backups. The slot has two
// digits, and a copy ends in .wip even when the document is a .psd.
void TestRecoveryCopies::backupNames_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("overrideFolder");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("copy");
    QTest::newRow("beside the file") << "/art/cat.wip"
                                     << ""
                                     << "/art/cat_backups"
                                     << "cat_backup_03.wip";
    // The override replaces the parent folder only; each document name still gets its own folder
    // inside it.
    QTest::newRow("override") << "/art/cat.wip"
                              << "/backups"
                              << "/backups/cat_backups"
                              << "cat_backup_03.wip";
    QTest::newRow("last suffix only") << "/art/a.b.wip"
                                      << ""
                                      << "/art/a.b_backups"
                                      << "a.b_backup_03.wip";
    QTest::newRow("psd") << "/art/scan.psd"
                         << ""
                         << "/art/scan_backups"
                         << "scan_backup_03.wip";
    QTest::newRow("relative override") << "/art/cat.wip"
                                       << "rel"
                                       << "rel/cat_backups"
                                       << "cat_backup_03.wip";
}

void TestRecoveryCopies::backupNames() {
    QFETCH(QString, document);
    QFETCH(QString, overrideFolder);
    QFETCH(QString, folder);
    QFETCH(QString, copy);
    QCOMPARE(backup::backupFolderFor(document, overrideFolder), folder);
    QCOMPARE(backup::backupCopyName(document, 3), copy);
    // Without a document path there is no backup folder, whatever the override says.
    QCOMPARE(backup::backupFolderFor(QString(), overrideFolder), QString());
}

// Slots run from 1 to the maximum and then start again; 0 stands for no backup yet. The expected
// values fit slot % maximum + 1.
void TestRecoveryCopies::slotsRotate() {
    int slot = 0;
    QList<int> seen;
    for (int i = 0; i < 4; ++i)
        seen << (slot = backup::nextBackupSlot(slot, 3));
    QCOMPARE(seen, (QList<int>{1, 2, 3, 1}));
    // A lowered maximum brings the next number back into range.
    QCOMPARE(backup::nextBackupSlot(7, 3), 2);
    QCOMPARE(backup::nextBackupSlot(50, 50), 1);
}

void TestRecoveryCopies::replaceWithCopy() {
    QTemporaryDir dir;
    const QString source = dir.filePath("copy.wip");
    const QString target = dir.filePath("cat.wip");
    QByteArray bytes(5 << 20, '\0'); // over one chunk
    // A changing pattern, so lost or zeroed stretches show up in the comparison.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    QVERIFY(writeFile(source, bytes));
    QVERIFY(writeFile(target, "previous"));
    QVERIFY(backup::replaceWithCopy(source, target));
    QCOMPARE(fileBytes(target), bytes);
    // Hidden files are listed too, so a temporary file left behind would show even with a leading
    // dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"cat.wip", "copy.wip"}));
}

void TestRecoveryCopies::failedReplaceKeepsTheTarget() {
    QTemporaryDir dir;
    const QString source = dir.filePath("copy.wip");
    const QString target = dir.filePath("cat.wip");
    // 64 KiB against the 16 KiB limit below, so the copy fails partway through writing and not at
    // opening.
    QVERIFY(writeFile(source, QByteArray(64 << 10, 'n')));
    QVERIFY(writeFile(target, "previous"));
    QString error;
    // Starts as true, so the check below passes only if the call really ran and returned false.
    bool replaced = true;
    QVERIFY(test::underFileSizeLimit(16 << 10,
                                     [&] { replaced = backup::replaceWithCopy(source, target, &error); }));
    QVERIFY(!replaced);
    QVERIFY(!error.isEmpty());
    QCOMPARE(fileBytes(target), QByteArray("previous"));
    // A missing source must fail before the target is touched.
    QVERIFY(!backup::replaceWithCopy(dir.filePath("gone.wip"), target, &error));
    QCOMPARE(fileBytes(target), QByteArray("previous"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"cat.wip", "copy.wip"}));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Handled before Qt Test sees the arguments. Exit code 2 means that the lock was already
    // taken.
    if (argc == 3 && qstrcmp(argv[1], "--hold-lock") == 0) {
        // Must give the same path as recovery::lockPathFor, or the parent would find the copy
        // free.
        QLockFile lock(QString::fromLocal8Bit(argv[2]) + QStringLiteral(".lock"));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            return 2;
        std::puts("locked");
        // Output to a pipe is buffered, so without the flush the parent would wait out its ten
        // seconds.
        std::fflush(stdout);
        // pause() returns after a handled signal, hence the loop. Staying here keeps the lock
        // object alive until the process is killed.
        for (;;)
            ::pause();
    }
    TestRecoveryCopies test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_recovery_copies.moc"
