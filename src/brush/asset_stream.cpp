/*
 * Moves values between asset bytes and memory: the typed reads all end in readRaw, which checks
 * the bounds and keeps the failure flag, and the writer appends to one byte array in the layout
 * those reads take back, text being a u32 count followed by its bytes.
 */
#include "brush/asset_stream.h"

#include <cstring>

namespace vesk {

// A position past the end counts as nothing left instead of a negative amount.
int64_t AssetReader::remaining() const {
    const int64_t left = device_.size() - device_.pos();
    return left > 0 ? left : 0;
}

bool AssetReader::readRaw(void* out, int64_t n) {
    if (!ok_ || n < 0 || n > remaining()) {
        ok_ = false;
        return false;
    }
    // A device can deliver less than its size promised; out may then be partly filled.
    if (n > 0 && device_.read(static_cast<char*>(out), n) != n) {
        ok_ = false;
        return false;
    }
    return true;
}

bool AssetReader::readU32(uint32_t& out) {
    uint8_t b[4];
    if (!readRaw(b, 4)) {
        return false;
    }
    // Shifts make the result independent of the host's byte order: 01 02 00 00 gives 513.
    out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool AssetReader::readI32(int32_t& out) {
    uint32_t v = 0;
    if (!readU32(v)) {
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

bool AssetReader::readU8(uint8_t& out) {
    return readRaw(&out, 1);
}

bool AssetReader::readBytes(std::vector<uint8_t>& out, int64_t n) {
    // The test stands here as well as in readRaw because the resize comes before readRaw runs.
    if (!ok_ || n < 0 || n > remaining()) {
        ok_ = false;
        return false;
    }
    out.resize(static_cast<size_t>(n));
    return readRaw(out.data(), n);
}

bool AssetReader::skip(int64_t n) {
    if (!ok_ || n < 0 || n > remaining() || !device_.seek(device_.pos() + n)) {
        ok_ = false;
        return false;
    }
    return true;
}

bool AssetReader::readText(std::string& out, uint32_t maxBytes) {
    uint32_t n = 0;
    if (!readU32(n)) {
        return false;
    }
    if (n > maxBytes || int64_t(n) > remaining()) {
        ok_ = false;
        return false;
    }
    out.resize(n);
    return readRaw(out.data(), n);
}

bool AssetReader::readMagic(const char* magic) {
    char b[4];
    if (!readRaw(b, 4)) {
        return false;
    }
    if (std::memcmp(b, magic, 4) != 0) {
        ok_ = false;
        return false;
    }
    return true;
}

void AssetWriter::u32(uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
    bytes_.append(b, 4);
}

void AssetWriter::text(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    raw(s.data(), s.size());
}

} // namespace vesk
