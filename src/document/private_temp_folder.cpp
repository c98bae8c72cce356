#include "document/private_temp_folder.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vesk {

QString privateTempFolder() {
#ifdef Q_OS_UNIX
    const QString dir = QDir::tempPath() + QStringLiteral("/vesk-paint-%1").arg(uint(::getuid()));
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // The checks and the mode change work on one open descriptor that was not reached through
    // a link, so the folder cannot be swapped for something else between them.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok ? dir : QString();
#else
    const QString dir = QDir::tempPath() + QStringLiteral("/vesk-paint");
    if (!QDir().mkpath(dir))
        return QString();
    return dir;
#endif
}

} // namespace vesk
