// libFuzzer target for the one-pass PNG road: any bytes must give a handled image of the
// header's size, a handled refusal or a file left to Qt, never a crash, an overread or an
// allocation past the size the caller accepts.
#include "io/png_plain_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QSize declared = vesk::plainPngSize(bytes.left(33));
    const vesk::PlainPngRead read = vesk::readPlainPng(
        bytes, [](const QSize& s) { return int64_t(s.width()) * s.height() <= 4096 * 4096; });
    if (!read.handled && !read.image.isNull())
        std::abort();
    if (!read.image.isNull() &&
        (read.image.size() != declared || read.image.format() != QImage::Format_RGBA8888))
        std::abort();
    return 0;
}
