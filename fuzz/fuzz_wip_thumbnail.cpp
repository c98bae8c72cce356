// libFuzzer target for what is read of a .wip without its layers: the thumbnail trailer (the
// program's reader and the shell library's portable checks) and the header probe. Any bytes give
// a thumbnail and a probe or nothing, never a crash, and the two trailer readers agree.
#include "io/document_io.h"
#include "io/wip_thumbnail.h"

#include "../src/thumbnail/wip_trailer.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = vesk::fuzz::writeInput(QStringLiteral("painting.wip"), data, size);
    if (path.isEmpty())
        return 0;
    const std::string file = path.toStdString();
    const vesk::WipThumbnail stored = vesk::DocumentIO::readThumbnail(file);
    const vesk::WipProbe probe = vesk::DocumentIO::probeWip(file);
    (void)probe.estimatedBytes();

    if (size >= vesk::thumb::kTrailerSize) {
        const auto trailer = vesk::thumb::parseTrailer(data + size - vesk::thumb::kTrailerSize,
                                                       vesk::thumb::kTrailerSize, size);
        if (trailer) {
            const uint64_t offset = vesk::thumb::imageOffset(*trailer, size);
            if (offset + trailer->byteCount + vesk::thumb::kTrailerSize != size)
                __builtin_trap(); // the image bytes must lie right before the trailer
            (void)vesk::thumb::decodedSizeAcceptable(*trailer, trailer->width, trailer->height);
            (void)vesk::thumb::fitWithin(trailer->width, trailer->height, 96);
            (void)vesk::thumb::bitmapByteCount(trailer->width, trailer->height);
        }
        // Whatever the program's reader keeps, the shell library accepts too.
        if (!stored.isEmpty() && !trailer)
            __builtin_trap();
    }
    return 0;
}
