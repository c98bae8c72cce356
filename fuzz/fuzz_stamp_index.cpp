// libFuzzer target for the "stamps.dat" reader: any bytes give some entries or none, never a
// crash, a read past the end or names longer than the reader accepts.
#include "brush/stamp_library.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    vesk::StampLibrary library;
    library.readIndex(buffer);
    if (library.entries.size() > vesk::StampLibrary::kMaxIndexEntries)
        std::abort();
    for (const vesk::StampPreset& e : library.entries) {
        if (e.fileName.size() > vesk::StampLibrary::kMaxIndexText ||
            e.displayName.size() > vesk::StampLibrary::kMaxIndexText)
            std::abort();
    }
    return 0;
}
