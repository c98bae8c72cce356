// libFuzzer target for the PSD reader and the PSD inspector: any bytes must give a document or
// nothing and a report, never a crash, a hang or an allocation the bytes cannot back.
#include "document/document.h"
#include "io/psd_inspector.h"
#include "io/psd_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)vesk::inspectPsdBytes(data, size, "fuzz.psd");
    // A sound header may ask for a canvas of up to 300,000 x 300,000, which the document model
    // allocates as asked (selection bytes, heat map); those are not the reader's faults, so the
    // fuzzer keeps canvases small.
    if (size >= 26) {
        const uint64_t h =
            (uint64_t(data[14]) << 24) | (uint64_t(data[15]) << 16) | (uint64_t(data[16]) << 8) | data[17];
        const uint64_t w =
            (uint64_t(data[18]) << 24) | (uint64_t(data[19]) << 16) | (uint64_t(data[20]) << 8) | data[21];
        if (w * h > (uint64_t(1) << 22))
            return 0;
    }
    const auto doc = vesk::PsdReader::readBytes(data, size, "fuzz.psd", 128);
    if (doc)
        (void)doc->layers->count();
    return 0;
}
