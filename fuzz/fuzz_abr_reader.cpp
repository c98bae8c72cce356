// libFuzzer target for the ".abr" reader: any bytes must give a set (or an error) and never a
// crash, a hang or an allocation the bytes cannot back; the patterns it lists decode or are
// refused, and every brush converts to a preview preset or is refused.
#include "brush/brush_preset.h"
#include "library/abr_import.h"
#include "library/abr_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vesk::AbrBrushSet set = vesk::AbrReader::readBytes(data, size, "fuzz.abr");
    for (const vesk::AbrPattern& pattern : set.patterns) {
        vesk::AbrPatternImage image;
        if (pattern.offset <= size && pattern.length <= size - pattern.offset)
            (void)vesk::AbrReader::decodePatternPixels(data + pattern.offset, pattern.length, pattern, image);
    }
    for (const vesk::AbrBrush& brush : set.brushes) {
        vesk::BrushPreset preset;
        (void)vesk::abrBrushToPreset(brush, nullptr, preset);
    }
    return 0;
}
