#include "core/bounded_file_read.h"

#include <QDebug>
#include <QFile>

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
    // read(n) sets n bytes aside before reading: ask for what the file holds plus one, never the
    // limit itself, so a small store costs only its own size.
    QByteArray read = file.read(file.size() + 1);
    if (read.size() > maxBytes)
        return BoundedRead::TooLarge;
    if (file.error() != QFileDevice::NoError)
        return BoundedRead::Unreadable;
    bytes = std::move(read);
    return BoundedRead::Ok;
}

void logOversizedFile(const char* tag, const QString& path, qint64 maxBytes) {
    qWarning().noquote() << tag << path << "is larger than" << (maxBytes >> 20) << "MiB; not read";
}

} // namespace vesk
