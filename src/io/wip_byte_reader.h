#pragma once

#include "core/blend_if_data.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

// A little-endian read cursor over a document's bytes. Every read first checks that its bytes
// remain; when they do not, ok() turns false for good and the value read is zero. Lengths
// over their limits read as empty without consuming the bytes, so the following reads
// misalign and a later check fails the read. Any thread; the bytes must outlive the reader.
class WipByteReader {
public:
    WipByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    size_t position() const { return pos_; }
    size_t size() const { return size_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    // Clears ok for good; for checks made by the caller.
    void fail() { ok_ = false; }

    int32_t readInt32();
    uint32_t readUInt32() { return uint32_t(readInt32()); }
    float readFloat();
    double readDouble();
    bool readBool() { return readInt32() != 0; }
    uint8_t readByte();
    // A view of the next n bytes, advancing past them; null (and ok cleared) when they are
    // not all there.
    const uint8_t* take(size_t n);
    bool readBytes(void* out, size_t n);
    // Relative move; a target outside the data clears ok.
    void skip(int64_t n);
    // u32 length, then bytes; over maxBytes gives an empty string, the bytes not consumed.
    std::string readString(uint32_t maxBytes);
    // As readString; `tooLong` (when given) is set when the length was over the limit.
    std::string readString(uint32_t maxBytes, bool* tooLong);
    std::vector<uint8_t> readBlob(uint32_t maxBytes);
    BlendIfRange readBlendIfRange();

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

} // namespace vesk
