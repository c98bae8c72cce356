// libFuzzer target for the lasso preset reader: any bytes give a preset or a refusal, never a
// crash, a read past the end or an allocation the bytes do not pay for. A refused read leaves
// the target as it was.
#include "library/lasso_set_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk::LassoPaintPreset preset;
    preset.name = "before";
    if (!vesk::readLassoSetBytes(data, size, "stem", preset) && preset.name != "before")
        std::abort();
    if (preset.previewWidth > 0 && !preset.hasPreview())
        std::abort();
    return 0;
}
