/*
 * Marks a name as in use by holding a shared lock on a file named after it. The constructor makes
 * the folder, opens the file and locks it, and the descriptor then stays open until the
 * destructor. Any failure on the way leaves fd_ at -1.
 */
#include "platform/named_mutex.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesk::platform {

QString NamedMutex::fileNameFor(const QString& name) {
    QString base = name;
    QString prefix;
    // The prefixes go first, as their backslash would otherwise turn into "_": "Local\A/B" gives
    // "A_B.lock".
    if (base.startsWith(QLatin1String("Global\\"))) {
        prefix = QStringLiteral("global-");
        base = base.mid(7);
    } else if (base.startsWith(QLatin1String("Local\\"))) {
        base = base.mid(6);
    }
    for (QChar& c : base)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32)
            c = QLatin1Char('_');
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("_");
    return prefix + base + QStringLiteral(".lock");
}

NamedMutex::NamedMutex(const QString& name, const QString& folder) {
    QString dir =
        folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder;
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    path_ = dir + QLatin1Char('/') + fileNameFor(name);
    // O_NOFOLLOW: the marker is never written through a link someone else planted.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0)
        return;
    // Shared holders do not block each other; LOCK_NB makes the call fail at once, instead of
    // waiting, when another holder has an exclusive lock.
    if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

NamedMutex::~NamedMutex() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vesk::platform
