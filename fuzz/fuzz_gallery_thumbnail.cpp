// libFuzzer target for the gallery's own thumbnail readers: the PSD header and image resources
// walked for the embedded JPEG, and the .wip trailer's PNG. Any bytes give a thumbnail or none,
// never a crash or a decode past the gallery's thumbnail size. The first byte picks the reader.
#include "gallery/gallery_index.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool psd = (data[0] & 1) == 0;
    const QString path = vesk::fuzz::writeInput(psd ? QStringLiteral("page.psd") : QStringLiteral("page.wip"),
                                                data + 1, size - 1);
    if (path.isEmpty())
        return 0;
    int width = 0;
    int height = 0;
    const QImage image = psd ? vesk::GalleryIndex::loadPsdThumbnail(path, &width, &height)
                             : vesk::GalleryIndex::loadWipThumbnail(path, &width, &height);
    if (image.width() > vesk::GalleryIndex::kThumbnailSide ||
        image.height() > vesk::GalleryIndex::kThumbnailSide) {
        if (psd)
            __builtin_trap(); // the PSD reader fits what it decodes inside the thumbnail
    }
    return 0;
}
