#pragma once

#include "core/blend_mode.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The native document format: constants and the reader's limits. Numbers are little-endian;
// `bool` fields are int32 0 or 1; strings and blobs are a u32 length and the bytes.
namespace vesk::wip {

// The four ASCII bytes at offset 0 of every file (not a number: files carry the letters).
inline constexpr char kMagic[4] = {'R', 'U', 'R', 'O'};
inline constexpr int32_t kVersion = 28;
inline constexpr int32_t kMinVersion = 1;

inline constexpr int32_t kMaxSide = 65536;
inline constexpr int32_t kMaxTileSize = 4096;
inline constexpr int32_t kMaxLayers = 1000;
inline constexpr uint32_t kMaxNameBytes = 4096;
inline constexpr uint32_t kMaxStringBytes = 16u << 20;
inline constexpr uint32_t kMaxBlobBytes = 256u << 20;
inline constexpr int32_t kMaxTilesPerCanvas = 1000000;
inline constexpr int64_t kMaxRawTileBytes = 256ll << 20;
inline constexpr int64_t kCompSlack = 1024;
inline constexpr uint32_t kMaxCurvePoints = 1024;
inline constexpr int32_t kMaxFilterEntries = 1024;
inline constexpr int32_t kMaxFilterParams = 256;
inline constexpr int32_t kMaxListEntries = 4096; // gradient stops and path nodes
inline constexpr int32_t kMinLutSize = 2;
inline constexpr int32_t kMaxLutSize = 256;
inline constexpr int32_t kBookmarkBytes = 120;
// Tile records queued while reading before they are decoded, in one parallel pass for all the
// canvases they belong to.
inline constexpr size_t kFlushEvery = 2048;

enum class TileKind : int32_t {
    Raw = 0,
    Compressed = 1,
    Empty = 2,
};

// Versions 1 to 3 numbered blend modes apart: 1 multiply, 2 screen, 3 overlay, else normal.
inline BlendMode legacyBlendMode(int32_t stored) {
    switch (stored) {
    case 1:
        return BlendMode::Multiply;
    case 2:
        return BlendMode::Screen;
    case 3:
        return BlendMode::Overlay;
    default:
        return BlendMode::Normal;
    }
}

// Appends little-endian fields to a byte buffer.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void raw(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    void u32(uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        raw(b, 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void boolean(bool v) { i32(v ? 1 : 0); }
    void f32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        u32(u);
    }
    void f64(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        u32(uint32_t(u));
        u32(uint32_t(u >> 32));
    }
    void u8(uint8_t v) { out_.push_back(v); }
    void string(const std::string& s) {
        u32(uint32_t(s.size()));
        raw(s.data(), s.size());
    }
    void blob(const void* data, size_t n) {
        u32(uint32_t(n));
        raw(data, n);
    }
    std::vector<uint8_t>& buffer() { return out_; }

private:
    std::vector<uint8_t>& out_;
};

} // namespace vesk::wip
