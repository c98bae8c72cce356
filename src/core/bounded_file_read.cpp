/*
 * Loads a whole file or the rest of an open device into memory under a byte limit, with the file
 * path screened for existence, opening and size before the shared device reader does the work.
 */
#include "core/bounded_file_read.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

namespace vesk {

BoundedRead readBoundedFile(const QString& path, qint64 maxBytes, QByteArray& bytes) {
    bytes.clear();
    QFile file(path);
    if (!file.exists())
        return BoundedRead::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return BoundedRead::Unreadable;
    if (file.size() > maxBytes)
        return BoundedRead::TooLarge;
    QByteArray read;
    if (!readBoundedDevice(file, maxBytes, read))
        return BoundedRead::TooLarge;
    // A failed read can come back empty or short and still pass the size test, so only the file's
    // error state tells it from a small file.
    if (file.error() != QFileDevice::NoError)
        return BoundedRead::Unreadable;
    bytes = std::move(read);
    return BoundedRead::Ok;
}

bool readBoundedDevice(QIODevice& in, qint64 maxBytes, QByteArray& bytes) {
    bytes.clear();
    // With a limit of 100, 30 bytes left ask for 31, while 500 left ask for 101 and are refused
    // below.
    const qint64 left = in.isSequential() ? maxBytes : std::clamp<qint64>(in.size() - in.pos(), 0, maxBytes);
    QByteArray read = in.read(left + 1);
    if (read.size() > maxBytes)
        return false;
    bytes = std::move(read);
    return true;
}

void logOversizedFile(const char* tag, const QString& path, qint64 maxBytes) {
    qWarning().noquote() << tag << path << "is larger than" << (maxBytes >> 20) << "MiB; not read";
}

} // namespace vesk
