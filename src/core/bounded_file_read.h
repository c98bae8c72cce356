#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace vesk {

// How a store or manifest read whole came out.
enum class BoundedRead {
    Ok,
    Missing,    // no such file
    Unreadable, // there, but would not open or read
    TooLarge,   // larger than the store's limit: nothing of it was read
};

// Reads the file at path whole when it holds at most maxBytes bytes. The size is checked before
// anything is read, and again on the bytes read (one byte past the limit is asked for), so a file
// that grows while it is read is refused too. bytes is empty unless the result is Ok.
BoundedRead readBoundedFile(const QString& path, qint64 maxBytes, QByteArray& bytes);

// Reads what is left of an open device when that is at most maxBytes. read(n) sets n bytes
// aside before reading, so a file is asked for what it holds plus one and a stream for the
// limit plus one, never the limit for a small file; the byte past the limit shows an input too
// long. False, with bytes empty, for an input larger than the limit.
bool readBoundedDevice(QIODevice& in, qint64 maxBytes, QByteArray& bytes);

// One log line for a refused oversized file: "<tag> <path> is larger than <n> MiB; not read".
void logOversizedFile(const char* tag, const QString& path, qint64 maxBytes);

} // namespace vesk
