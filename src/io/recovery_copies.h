#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace vesk {

// One recovery copy left behind by a run that did not end cleanly.
struct RecoveryEntry {
    QString path;  // absolute path of the copy
    QString title; // the document title rebuilt from the file name
    QDateTime modified;
    qint64 size = 0;
};

// The recovery copies of never-saved paintings: their folder and names, their lock files and
// the listing and pruning of the copies no running process holds. A copy "<stem>_<yyyyMMdd-
// hhmmss>_<index>.wip" is guarded by "<copy>.lock", a QLockFile that never goes stale by age;
// a lock left by a process that no longer runs counts as free. Main thread.
namespace recovery {

// The writable application-local data folder (the system temporary folder when there is
// none) + "/recovery". Not created here.
QString recoveryFolder();
// The file name of a copy: the title with every UTF-16 unit that is no ASCII letter or
// digit, "-", "_" or non-ASCII letter or number turned into "_" ("untitled" when empty, cut
// to a length every file system takes), the time as "yyyyMMdd-hhmmss" and the index.
QString recoveryCopyName(const QString& title, const QDateTime& when, int index);
// The title a copy's complete base name stands for: the base name without its time stamp and
// index when it has both, else the base name unchanged.
QString recoveryTitleFromBaseName(const QString& baseName);
QString lockPathFor(const QString& copyPath);
// True when no running process holds the copy's lock (tried once, without waiting, and
// released at once).
bool isRecoveryLockFree(const QString& copyPath);
// The copies of the folder that are not empty and whose locks are free, newest first.
QList<RecoveryEntry> listRecoverableCopies(const QString& folder);
// Deletes the copy and its lock file.
void removeRecoveryCopy(const QString& copyPath);
// Deletes every copy of the folder last modified before cutoff whose lock is free, with its
// lock file. Returns how many went.
int pruneRecoveryFolder(const QString& folder, const QDateTime& cutoff);

} // namespace recovery
} // namespace vesk
