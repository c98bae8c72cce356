// libFuzzer target for the ".cube" reader: any bytes must give a valid table or a message,
// never a crash, a hang or an unbounded allocation.
#include "io/cube_lut.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk::Lut3D lut;
    QString error;
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    if (vesk::parseCubeLut(text, lut, error)) {
        if (!lut.isValid())
            std::abort();
    } else if (error.isEmpty() || lut.size != 0 || !lut.data.empty()) {
        std::abort();
    }
    return 0;
}
