// libFuzzer target for the ".mipcache" reader: any bytes are taken as a cache or refused, never
// a crash or a read past the end. A refused cache leaves the levels as they were; an accepted
// one has 1 to 6 complete levels whose first is the stamp's own level 0.
#include "brush/stamp_texture.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk::StampTexture stamp;
    const uint8_t dot[1] = {0};
    stamp.setFromImage(dot, 1, 1, 1, true); // a 64 x 64 level 0 of full coverage
    const auto before = stamp.levels;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    if (!stamp.readMipCache(buffer)) {
        if (stamp.levels != before)
            std::abort();
        return 0;
    }
    const int n = stamp.completeLevels();
    if (n < 1 || n > 6 || n != int(stamp.levels.size()) || stamp.levels[0] != before[0])
        std::abort();
    return 0;
}
