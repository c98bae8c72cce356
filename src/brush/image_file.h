#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vesk {

// Frees pixels handed out by decodeImageFile.
struct DecodedImageFree {
    void operator()(uint8_t* pixels) const;
};
using DecodedPixels = std::unique_ptr<uint8_t[], DecodedImageFree>;

// The largest side decodeImageFile accepts; larger images are refused from their header,
// before any pixel memory is taken.
constexpr int kMaxDecodedImageSide = 16384;

// Reads the whole file (path in UTF-8) and decodes it: 8-bit pixels, rows top to bottom
// without padding, channels interleaved. wantedChannels 0 keeps the file's own count (1 grey,
// 2 grey and alpha, 3 RGB, 4 RGBA), which is reported in channels either way. Null when the
// file cannot be read, is empty, is not an image the decoder knows or has a side above
// kMaxDecodedImageSide.
DecodedPixels decodeImageFile(const std::string& path, int& width, int& height, int& channels,
                              int wantedChannels = 0);
// The same for bytes already in memory.
DecodedPixels decodeImageBytes(const uint8_t* data, size_t size, int& width, int& height, int& channels,
                               int wantedChannels = 0);

// Encodes the pixels (1 to 4 channels, rows strideBytes apart) as a PNG and writes it over the
// file at path; false, with any previous file left whole, when encoding or writing failed.
bool writePngFile(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
                  int strideBytes);

} // namespace vesk
