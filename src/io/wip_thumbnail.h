#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

class Document;

// A document's stored preview: the PNG bytes (8-bit RGBA, straight alpha) and their size.
// 0 x 0 without bytes means there is none.
struct WipThumbnail {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> png;
    bool isEmpty() const { return width < 1 || height < 1 || png.empty(); }
};

namespace DocumentIO {

inline constexpr int32_t kThumbnailSide = 256;
inline constexpr uint32_t kMaxThumbnailPng = 8u << 20;
inline constexpr uint32_t kMaxTrailerSide = 4096;
inline constexpr size_t kTrailerBytes = 20;
inline constexpr char kTrailerMagic[8] = {'Z', 'I', 'Z', 'E', 'D', 'O', 'Z', 'A'};

// The flattened painting over its paper colour with the longer side at most maxSide (sampled
// at twice that, then halved once), cut to the ellipse on a round canvas. Main thread (it
// reads the layer stack); empty when the canvas or maxSide is not positive or encoding fails.
WipThumbnail renderThumbnail(const Document& document, int32_t maxSide);
// The PNG, then u32 width, height, byte count and "ZIZEDOZA"; empty when there is nothing to
// store or the PNG is over 8 MiB.
std::vector<uint8_t> appendThumbnailTrailer(const WipThumbnail& thumbnail);
// The stored PNG bytes (not decoded) when the file's last 20 bytes are a sound trailer; any
// thread.
WipThumbnail readThumbnail(const std::string& path);
// Halves an RGBA8 image (2 x 2 averages, the last column and row repeated): the result is
// max(1, width / 2) x max(1, height / 2).
std::vector<uint8_t> halveRgba8(const std::vector<uint8_t>& rgba, int32_t width, int32_t height);

} // namespace DocumentIO
} // namespace vesk
