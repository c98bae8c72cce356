// libFuzzer target for the pack reader: any bytes as an archive give entries or a refusal, never
// a crash or an allocation beyond the archive; its manifest entry (or, without one, the bytes
// themselves) goes through the manifest parser.
#include "library/pack_io.h"
#include "library/pack_zip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> archive(data, data + size);
    std::map<std::string, std::vector<uint8_t>> entries;
    std::string error;
    if (vesk::ZipReader::readAllEntries(archive, entries, error)) {
        size_t total = 0;
        for (const auto& [name, bytes] : entries)
            total += bytes.size();
        if (total > size)
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    vesk::PackInfo info;
    const auto manifest = entries.find("manifest.json");
    vesk::PackIO::parseManifest(manifest == entries.end() ? archive : manifest->second, info, error);
    if (info.brushes.size() > vesk::PackIO::kMaxReferences + 1)
        std::abort();
    return 0;
}
