// libFuzzer target for "global_stats.json" and the statistics record of a document: any bytes
// leave the record as it was or give one that writes back, never a crash.
#include "document/document_stats.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk::PaintStats stats;
    if (stats.loadFromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        (void)stats.toJsonBytes();
    return 0;
}
