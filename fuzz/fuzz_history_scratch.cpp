// libFuzzer target for the history's scratch files (tile records spilled to disk): any bytes
// must read back as records or fail with a reason, never a crash or an allocation the file
// cannot back. The first four bytes give the record count the history expects; the file is the
// rest, so its own size is the expected one.
#include "document/history/history_scratch_file.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    uint32_t expectedCount = 0;
    std::memcpy(&expectedCount, data, 4);
    const QString path = vesk::fuzz::writeInput(QStringLiteral("scratch.vhs"), data + 4, size - 4);
    if (path.isEmpty())
        return 0;
    std::vector<vesk::TileRecord> records;
    QString error;
    const bool ok = vesk::historyscratch::read(path, expectedCount, uint64_t(size - 4), records, &error);
    if (ok ? records.size() != expectedCount : (!records.empty() || error.isEmpty()))
        std::abort();
    return 0;
}
