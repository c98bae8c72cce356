/*
 * Holds the path of a file that failed to load until the first save, which moves it aside or
 * blocks writing.
 */
#include "core/unreadable_file_guard.h"

#include <QDebug>
#include <QFile>

namespace vesk {

void UnreadableFileGuard::markUnreadable(const QString& path) {
    pending_ = path;
    blocked_ = false;
}

void UnreadableFileGuard::markReadable() {
    pending_.clear();
    blocked_ = false;
}

bool UnreadableFileGuard::beforeWrite(const char* areaTag) {
    // Stays refused until one of the mark calls clears the flag, so a failed rename is not retried
    // and is logged once.
    if (blocked_)
        return false;
    if (pending_.isEmpty())
        return true;
    if (!QFile::exists(pending_)) {
        // Gone since the load (the user moved it): nothing left to protect.
        pending_.clear();
        return true;
    }
    QString target;
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = pending_ + QStringLiteral(".unreadable-%1").arg(n);
        if (!QFile::exists(candidate)) {
            target = candidate;
            break;
        }
    }
    // An empty target means all 9999 names were taken, which counts as a failed rename.
    if (target.isEmpty() || !QFile::rename(pending_, target)) {
        qWarning().noquote() << areaTag << "Could not move the unreadable file" << pending_
                             << "aside; it will not be overwritten in this run";
        blocked_ = true;
        return false;
    }
    qWarning().noquote() << areaTag << "The unreadable file" << pending_ << "was kept as" << target;
    setAside_ = target;
    // Forgetting the path lets later saves pass at once, without renaming the file just written.
    pending_.clear();
    return true;
}

} // namespace vesk
