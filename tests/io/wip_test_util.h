/*
 * Shared helpers that paint test content, move whole files to and from disk and read a document
 * straight from memory.
 */
#pragma once

#include "document/document.h"
#include "document/document_test_util.h"
#include "io/document_io.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace vesk::test {

// Paints a rectangle with a smooth pattern (compressible, but not empty) seeded by `seed`.
inline void paintPattern(TiledCanvas& canvas, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t seed) {
    // Alpha stays between 128 and 255, so no painted pixel is fully transparent.
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x)
            setPacked(canvas, x, y,
                      packed((uint32_t(x) * 3 + seed) & 255, (uint32_t(y) * 5 + seed * 7) & 255,
                             (uint32_t(x + y) + seed * 13) & 255, 128 + ((uint32_t(x) ^ seed) & 127)));
}

// A file that cannot be opened gives the same empty result as an empty file.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A short write counts as failure. The file is closed on return, so it can be read back at once.
inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline WipReadResult readBytes(const QByteArray& bytes) {
    return DocumentIO::readWipBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                                    "memory.wip");
}

} // namespace vesk::test
