/*
 * Names, lists and deletes the .wip copies in the recovery folder. A lock file beside each copy
 * shows whether it is in use, and both listing and pruning pass over copies whose lock cannot be
 * taken. The title travels in the file name, so recoveryCopyName and recoveryTitleFromBaseName
 * must agree on the format.
 */
#include "io/recovery_copies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>

namespace vesk::recovery {

namespace {

// A name of at most this many UTF-16 units takes at most three bytes each in UTF-8, which
// with the time stamp, index and ".wip.lock" stays below the 255-byte limit of file names.
constexpr qsizetype kMaxStemLength = 64;

// Separators, dots and spaces are refused. Surrogate halves are not letters either, so an emoji
// becomes two underscores and truncating the stem cannot split a pair.
bool keptInName(QChar c) {
    const ushort u = c.unicode();
    if (u < 0x80)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
               u == '_';
    return c.isLetterOrNumber();
}

// Newest first; the pattern leaves out the .wip.lock files.
QFileInfoList copiesOf(const QString& folder) {
    return QDir(folder).entryInfoList({QStringLiteral("*.wip")}, QDir::Files | QDir::Hidden, QDir::Time);
}

} // namespace

QString recoveryFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/recovery");
}

QString recoveryCopyName(const QString& title, const QDateTime& when, int index) {
    QString stem = title;
    for (QChar& c : stem)
        if (!keptInName(c))
            c = QLatin1Char('_');
    if (stem.isEmpty())
        stem = QStringLiteral("untitled");
    stem.truncate(kMaxStemLength);
    return QStringLiteral("%1_%2_%3.wip")
        .arg(stem, when.toString(QStringLiteral("yyyyMMdd-hhmmss")))
        .arg(index);
}

// Reads from the end because titles may hold underscores themselves: "My_art", a stamp and "2"
// split into four parts, and the first two are joined again. The stamp is 8 digits, a hyphen and 6
// digits, hence 15 characters. Other names come back whole.
QString recoveryTitleFromBaseName(const QString& baseName) {
    const QStringList parts = baseName.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    if (parts.size() > 2) {
        bool isNumber = false;
        parts.last().toInt(&isNumber);
        const QString& stamp = parts.at(parts.size() - 2);
        if (isNumber && stamp.size() == 15 && stamp.at(8) == QLatin1Char('-'))
            return parts.mid(0, parts.size() - 2).join(QLatin1Char('_'));
    }
    return baseName;
}

QString lockPathFor(const QString& copyPath) {
    return copyPath + QStringLiteral(".lock");
}

bool isRecoveryLockFree(const QString& copyPath) {
    QLockFile lock(lockPathFor(copyPath));
    // Zero turns off expiry by age, so a long-held lock still counts; a lock whose process has
    // died can still be taken over.
    lock.setStaleLockTime(0);
    // Does not wait. Failing to create the lock file also reads as in use, which keeps the copy
    // from being listed or pruned.
    if (!lock.tryLock(0))
        return false;
    lock.unlock();
    return true;
}

QList<RecoveryEntry> listRecoverableCopies(const QString& folder) {
    QList<RecoveryEntry> entries;
    if (!QDir(folder).exists())
        return entries;
    for (const QFileInfo& info : copiesOf(folder)) {
        if (info.size() <= 0)
            continue;
        const QString path = info.absoluteFilePath();
        if (!isRecoveryLockFree(path))
            continue;
        entries.append(RecoveryEntry{path, recoveryTitleFromBaseName(info.completeBaseName()),
                                     info.lastModified(), info.size()});
    }
    return entries;
}

void removeRecoveryCopy(const QString& copyPath) {
    QFile::remove(copyPath);
    QFile::remove(lockPathFor(copyPath));
}

int pruneRecoveryFolder(const QString& folder, const QDateTime& cutoff) {
    if (!QDir(folder).exists())
        return 0;
    int removed = 0;
    for (const QFileInfo& info : copiesOf(folder)) {
        // A copy modified exactly at the cutoff stays. Empty copies, which the listing skips, are
        // pruned like the others.
        if (info.lastModified() >= cutoff)
            continue;
        const QString path = info.absoluteFilePath();
        if (!isRecoveryLockFree(path))
            continue;
        removeRecoveryCopy(path);
        ++removed;
    }
    return removed;
}

} // namespace vesk::recovery
