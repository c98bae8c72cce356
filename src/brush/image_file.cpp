/*
 * Turns encoded image bytes into 8-bit pixels, and pixels into a PNG on disk, with the stb
 * libraries working purely in memory. decodeImageFile reads through Qt and passes the bytes to
 * decodeImageBytes, while writePngFile encodes into a byte array and hands it to saveFileDurably.
 * A failed decode returns null with width, height and channels at 0.
 */
#include "brush/image_file.h"

#include "core/durable_save_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <climits>
#include <vector>

// Has to precede the stb include to take effect, and holds the same number as
// kMaxDecodedImageSide; change both together.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace vesk {

// The pixels come from stb's allocator, so the unique_ptr needs this in place of delete[].
void DecodedImageFree::operator()(uint8_t* pixels) const {
    stbi_image_free(pixels);
}

DecodedPixels decodeImageBytes(const uint8_t* data, size_t size, int& width, int& height, int& channels,
                               int wantedChannels) {
    width = height = channels = 0;
    // stb takes the length as an int, so larger sizes are refused before the cast.
    if (!data || size == 0 || size > size_t(INT_MAX) || wantedChannels < 0 || wantedChannels > 4) {
        return nullptr;
    }
    const int length = static_cast<int>(size);
    int w = 0, h = 0, c = 0;
    // The header first: a file that declares a huge image is refused before the decoder
    // allocates anything for it.
    if (!stbi_info_from_memory(data, length, &w, &h, &c) || w < 1 || h < 1 || w > kMaxDecodedImageSide ||
        h > kMaxDecodedImageSide) {
        return nullptr;
    }
    uint8_t* pixels = stbi_load_from_memory(data, length, &w, &h, &c, wantedChannels);
    if (!pixels) {
        return nullptr;
    }
    width = w;
    height = h;
    // stb reports the file's own count in c even when it converts: an RGB file read with
    // wantedChannels 4 has c = 3 but four bytes a pixel.
    channels = wantedChannels ? wantedChannels : c;
    return DecodedPixels(pixels);
}

DecodedPixels decodeImageFile(const std::string& path, int& width, int& height, int& channels,
                              int wantedChannels) {
    width = height = channels = 0;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const qint64 size = file.size();
    if (size <= 0 || size > qint64(INT_MAX)) {
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    // readAll can return fewer bytes after a read error; a partial file is not decoded.
    if (bytes.size() != size) {
        return nullptr;
    }
    return decodeImageBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), width,
                            height, channels, wantedChannels);
}

namespace {

// stb's write callback; the bytes are copied, since the encoder keeps ownership of its buffer.
void appendToBuffer(void* context, void* data, int size) {
    static_cast<QByteArray*>(context)->append(static_cast<const char*>(data), size);
}

} // namespace

bool writePngFile(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
                  int strideBytes) {
    if (!pixels || width < 1 || height < 1 || channels < 1 || channels > 4 ||
        strideBytes < width * channels) {
        return false;
    }
    // The PNG is complete in memory before the path is touched, so a failed encode leaves the old
    // file alone.
    QByteArray png;
    if (!stbi_write_png_to_func(appendToBuffer, &png, width, height, channels, pixels, strideBytes) ||
        png.isEmpty()) {
        return false;
    }
    return saveFileDurably(QString::fromStdString(path), png);
}

} // namespace vesk
