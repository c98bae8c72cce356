// libFuzzer target for the ".vtex" reader: any bytes give a texture or a refusal, never a crash,
// a read past the end or a plane the bytes do not pay for. A refused read leaves the entry as it
// was; an accepted one has planes that cover its size and writes and reads back.
#include "brush/texture_library.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool headerOnly : {true, false}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        vesk::TexturePreset entry;
        entry.name = "before";
        bool hasColour = false;
        if (!vesk::TextureAsset::readVtex(buffer, "fuzz.vtex", entry, headerOnly, &hasColour)) {
            if (entry.name != "before")
                std::abort();
            continue;
        }
        if (headerOnly)
            continue;
        if (!entry.asset || !entry.asset->hasPixels() || hasColour != entry.asset->hasColour())
            std::abort();
        QByteArray again = vesk::TextureAsset::vtexBytes(entry);
        QBuffer back(&again);
        back.open(QIODevice::ReadOnly);
        vesk::TexturePreset reread;
        if (!vesk::TextureAsset::readVtex(back, "fuzz.vtex", reread, false, nullptr) ||
            reread.asset->greyPixels != entry.asset->greyPixels)
            std::abort();
    }
    return 0;
}
