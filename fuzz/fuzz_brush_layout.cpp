// libFuzzer target for "brush_layout.dat" (groups, placement and favourites of the brush
// library): any bytes give a layout over the built-in brushes or the default one, never a
// crash or a read past the file.
#include "library/brush_preset_library.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (vesk::fuzz::writeInput(QStringLiteral("brush_layout.dat"), data, size).isEmpty())
        return 0;
    // The layout only places presets: the built-ins stand in for a scanned folder.
    vesk::BrushPresetLibrary library(vesk::fuzz::scratchFolder().toStdString());
    library.presets = vesk::builtInBrushPresets();
    library.loadLayout();
    return 0;
}
