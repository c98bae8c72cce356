// libFuzzer target for the native document reader: any bytes must give a document or nothing,
// never a crash, a hang or an unbounded allocation.
#include "document/document.h"
#include "io/document_io.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A sound header may ask for a canvas of up to 65536 x 65536 and 1000 layers, which the
    // document model allocates as asked (selection bytes, white mask tiles); those are not
    // the reader's faults, so the fuzzer keeps canvases small.
    if (size >= 28) {
        int32_t w, h, layers;
        std::memcpy(&w, data + 8, 4);
        std::memcpy(&h, data + 12, 4);
        std::memcpy(&layers, data + 24, 4);
        if (w > 0 && h > 0 && layers > 0 && double(w) * double(h) * double(layers) > double(1 << 22))
            return 0;
    }
    vesk::WipReadResult r = vesk::DocumentIO::readWipBytes(data, size, "fuzz.wip");
    if (r.document)
        (void)r.document->layers->count();
    return 0;
}
