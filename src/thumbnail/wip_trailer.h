#pragma once

// The thumbnail trailer that the painting program appends to every .wip file, read the way the shell
// library reads it. Plain portable C++ with no Windows header, so the same checks are tested natively.
//
// Layout of the last 20 bytes, little-endian: u32 width, u32 height, u32 byte count n, then the ASCII
// bytes "ZIZEDOZA". The n image bytes (a PNG) lie immediately before the trailer.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vesk::thumb {

inline constexpr std::uint32_t kTrailerSize = 20;
inline constexpr std::uint32_t kMaxSide = 4096;
inline constexpr std::uint32_t kMaxImageBytes = 8u * 1024u * 1024u;
inline constexpr char kTrailerMagic[8] = {'Z', 'I', 'Z', 'E', 'D', 'O', 'Z', 'A'};

struct WipTrailer {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t byteCount = 0;
};

// Checks the trailer bytes `bytes[0..count)` of a file (or stream) of `fileSize` bytes. count must be
// exactly kTrailerSize. Gives nothing when the marker is missing, a field is 0, a side is over
// kMaxSide, the byte count is over kMaxImageBytes or larger than the file minus the trailer.
std::optional<WipTrailer> parseTrailer(const unsigned char* bytes, std::size_t count, std::uint64_t fileSize);

// Where the image bytes start: fileSize - 20 - byteCount. Only meaningful for a trailer that
// parseTrailer accepted for the same fileSize.
std::uint64_t imageOffset(const WipTrailer& trailer, std::uint64_t fileSize);

// A decoded image is used only when it is exactly the size the trailer declared (so at most
// kMaxSide each way). This keeps a small crafted PNG that declares a huge image from being decoded.
bool decodedSizeAcceptable(const WipTrailer& trailer, std::uint64_t width, std::uint64_t height);

struct ThumbSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a width x height image is shown at for a request of cx (the longest side wanted): scaled
// down with its aspect kept when either side is over cx, never enlarged. Each side rounds half up and
// is at least 1. width, height and cx must be non-zero.
ThumbSize fitWithin(std::uint32_t width, std::uint32_t height, std::uint32_t cx);

// Bytes of a 32-bit top-down bitmap of width x height, computed in 64 bits. Gives nothing when the
// size does not fit the 32-bit counts that the imaging and GDI calls take.
std::optional<std::uint32_t> bitmapByteCount(std::uint32_t width, std::uint32_t height);

} // namespace vesk::thumb
