// libFuzzer target for image import: any bytes decode through Qt's readers to an image within
// the import limits or to nothing, never a crash or a decode of a size the header only claims.
#include "io/image_import.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = vesk::fuzz::writeInput(QStringLiteral("import"), data, size);
    if (path.isEmpty())
        return 0;
    const QImage image = vesk::readImageFile(path);
    if (!image.isNull() && !vesk::isImportableImageSize(image.size()))
        std::abort();
    return 0;
}
