#include "wip_trailer.h"

#include <cstring>
#include <limits>

namespace vesk::thumb {

namespace {

std::uint32_t readU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

} // namespace

std::optional<WipTrailer> parseTrailer(const unsigned char* bytes, std::size_t count,
                                       std::uint64_t fileSize) {
    if (bytes == nullptr || count != kTrailerSize || fileSize < kTrailerSize) {
        return std::nullopt;
    }
    if (std::memcmp(bytes + 12, kTrailerMagic, sizeof kTrailerMagic) != 0) {
        return std::nullopt;
    }
    WipTrailer t;
    t.width = readU32(bytes);
    t.height = readU32(bytes + 4);
    t.byteCount = readU32(bytes + 8);
    if (t.width == 0 || t.height == 0 || t.byteCount == 0) {
        return std::nullopt;
    }
    if (t.width > kMaxSide || t.height > kMaxSide || t.byteCount > kMaxImageBytes) {
        return std::nullopt;
    }
    if (std::uint64_t(t.byteCount) > fileSize - kTrailerSize) {
        return std::nullopt;
    }
    return t;
}

std::uint64_t imageOffset(const WipTrailer& trailer, std::uint64_t fileSize) {
    return fileSize - kTrailerSize - trailer.byteCount;
}

bool decodedSizeAcceptable(const WipTrailer& trailer, std::uint64_t width, std::uint64_t height) {
    return width != 0 && height != 0 && width <= kMaxSide && height <= kMaxSide && width == trailer.width &&
           height == trailer.height;
}

ThumbSize fitWithin(std::uint32_t width, std::uint32_t height, std::uint32_t cx) {
    if (width <= cx && height <= cx) {
        return {width, height};
    }
    const double scale = double(cx) / double(width > height ? width : height);
    auto side = [scale](std::uint32_t v) {
        const auto s = static_cast<std::uint32_t>(double(v) * scale + 0.5);
        return s < 1 ? 1u : s;
    };
    return {side(width), side(height)};
}

std::optional<std::uint32_t> bitmapByteCount(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t bytes = std::uint64_t(width) * 4u * std::uint64_t(height);
    if (bytes > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(bytes);
}

} // namespace vesk::thumb
