/*
 * Saves the installer bytes under a fixed name and hashes such a file back from disk, with POSIX
 * calls on Unix and QFile elsewhere. Both variants of writeInstallerFile() remove the old file,
 * create a new one exclusively and delete it again when writing fails. Failure is reported as an
 * empty string throughout, which is why installerMatchesDigest() has to rule out empty values
 * before it compares.
 */
#include "ui/update/installer_file.h"

#include <QCryptographicHash>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vesk {

QString installerFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("vesk-paint-setup.exe");
#else
    return QStringLiteral("vesk-paint-setup");
#endif
}

#ifdef Q_OS_UNIX

namespace {

// One write() may take fewer bytes than asked, so the loop moves data on by what was accepted. A
// call interrupted by a signal is repeated; a result of 0 counts as failure, or the loop might
// never end. Empty input succeeds without a write.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

QString writeInstallerFile(const QString& folder, const QByteArray& bytes) {
    if (folder.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + installerFileName();
    const QByteArray native = QFile::encodeName(path);
    // Removing a link removes the link, never what it points at; O_EXCL then refuses
    // anything that appeared in between instead of writing through it.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return QString();
    // The mode includes the execute bit because the file is started later. O_CLOEXEC keeps the
    // descriptor out of programs launched meanwhile.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0)
        return QString();
    bool ok = writeAll(fd, bytes);
    // close() stands first so that it runs even after a failed write; it can also report a write
    // error that came late.
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(native.constData());
        return QString();
    }
    return path;
}

QString fileSha256Hex(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the very file that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // Zero is the end of the file and leaves ok true; after a read error the partial hash is
        // dropped.
        if (n <= 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    ::close(fd);
    return ok ? QString::fromLatin1(hash.result().toHex()) : QString();
}

#else

QString writeInstallerFile(const QString& folder, const QByteArray& bytes) {
    if (folder.isEmpty())
        return QString();
    const QString path = folder + QLatin1Char('/') + installerFileName();
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    // flush() pushes out what QFile still buffers, so a full disk shows up here and not unnoticed
    // in close().
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!ok) {
        QFile::remove(path);
        return QString();
    }
    return path;
}

QString fileSha256Hex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

#endif

bool installerMatchesDigest(const QString& path, const QString& expected) {
    if (expected.isEmpty())
        return false;
    const QString actual = fileSha256Hex(path);
    return !actual.isEmpty() && actual.compare(expected, Qt::CaseInsensitive) == 0;
}

} // namespace vesk
