#pragma once
// Shared by the fuzz targets whose readers take a file or a folder: the input is written to a
// file of the given name in one private folder made for the fuzzing process.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace vesk::fuzz {

inline const QString& scratchFolder() {
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

// Writes the bytes to scratchFolder()/name and returns its path (empty when it could not).
inline QString writeInput(const QString& name, const uint8_t* data, size_t size) {
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    if (size > 0 && file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return QString();
    return path;
}

} // namespace vesk::fuzz
