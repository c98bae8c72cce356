// libFuzzer target for the brush preset reader: any bytes must give a preset or a refusal,
// never a crash, a read past the end or an allocation the bytes do not pay for. An accepted
// preset must also write and read back.
#include "brush/brush_preset.h"
#include "library/brush_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk::BrushPreset preset;
    if (!vesk::readBrushBytes(data, size, preset))
        return 0;
    const QByteArray again = vesk::writeBrushFile(preset);
    vesk::BrushPreset back;
    if (!vesk::readBrushBytes(reinterpret_cast<const uint8_t*>(again.constData()), size_t(again.size()),
                              back))
        std::abort();
    return 0;
}
