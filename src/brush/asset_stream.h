#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// Little-endian reading of the asset files (".vtex", "stamps.dat", the group files, the mip
// cache) from a file or a buffer. Every read checks what is left in the device first, so a
// count or size in a damaged file can never make it allocate more than the file holds. After
// the first failed read the reader stays failed and every later read fails too.
class AssetReader {
public:
    explicit AssetReader(QIODevice& device) : device_(device) {}

    bool ok() const { return ok_; }
    // Bytes between the read position and the end of the device.
    int64_t remaining() const;

    bool readU32(uint32_t& out);
    bool readI32(int32_t& out);
    bool readU8(uint8_t& out);
    // Exactly n bytes, refused (before allocating) when fewer are left.
    bool readBytes(std::vector<uint8_t>& out, int64_t n);
    bool skip(int64_t n);
    // A u32 byte count and that many bytes; refused when the count is above maxBytes.
    bool readText(std::string& out, uint32_t maxBytes);
    // The first four bytes equal magic (four characters).
    bool readMagic(const char* magic);

private:
    bool readRaw(void* out, int64_t n);
    QIODevice& device_;
    bool ok_ = true;
};

// Builds a file's bytes in memory for one durable write.
class AssetWriter {
public:
    void u32(uint32_t v);
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u8(uint8_t v) { bytes_.append(static_cast<char>(v)); }
    void raw(const void* data, size_t n) { bytes_.append(static_cast<const char*>(data), qsizetype(n)); }
    void text(const std::string& s);
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

} // namespace vesk
