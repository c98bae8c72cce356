/*
 * The typed reads all go through take, which checks the bounds and advances the cursor. Integers
 * are put together byte by byte, so neither the host's byte order nor the alignment of the data
 * matters. Since a failure sticks, callers can read a run of fields and test ok() once at the end.
 */
#include "io/wip_byte_reader.h"

#include <cstring>

namespace vesk {

const uint8_t* WipByteReader::take(size_t n) {
    // pos_ never passes size_, so this subtraction cannot wrap, while pos_ + n could for a huge n.
    if (!ok_ || n > size_ - pos_) {
        ok_ = false;
        pos_ = size_;
        return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

bool WipByteReader::readBytes(void* out, size_t n) {
    const uint8_t* p = take(n);
    if (!p) {
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, p, n);
    return true;
}

int32_t WipByteReader::readInt32() {
    const uint8_t* p = take(4);
    if (!p)
        return 0;
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

float WipByteReader::readFloat() {
    const uint32_t u = uint32_t(readInt32());
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double WipByteReader::readDouble() {
    // The low word comes first. Separate statements fix the order of the two reads, which a single
    // expression would not.
    const uint64_t lo = uint32_t(readInt32());
    const uint64_t hi = uint32_t(readInt32());
    const uint64_t u = lo | (hi << 32);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

uint8_t WipByteReader::readByte() {
    const uint8_t* p = take(1);
    return p ? *p : 0;
}

void WipByteReader::skip(int64_t n) {
    if (!ok_)
        return;
    // A negative n steps back. With 10 bytes and the cursor at 4, n = 6 lands on the end and
    // passes, while n = 7 fails.
    const int64_t target = int64_t(pos_) + n;
    if (target < 0 || target > int64_t(size_)) {
        ok_ = false;
        pos_ = size_;
        return;
    }
    pos_ = size_t(target);
}

std::string WipByteReader::readString(uint32_t maxBytes) {
    return readString(maxBytes, nullptr);
}

std::string WipByteReader::readString(uint32_t maxBytes, bool* tooLong) {
    if (tooLong)
        *tooLong = false;
    const uint32_t n = readUInt32();
    // ok() stays true here, so tooLong is what tells this empty result from a stored empty string.
    if (n > maxBytes) {
        if (tooLong)
            *tooLong = true;
        return {};
    }
    const uint8_t* p = take(n);
    if (!p)
        return {};
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::vector<uint8_t> WipByteReader::readBlob(uint32_t maxBytes) {
    const uint32_t n = readUInt32();
    if (n > maxBytes)
        return {};
    const uint8_t* p = take(n);
    if (!p)
        return {};
    return std::vector<uint8_t>(p, p + n);
}

BlendIfRange WipByteReader::readBlendIfRange() {
    BlendIfRange r;
    r.blackLow = readByte();
    r.blackHigh = readByte();
    r.whiteLow = readByte();
    r.whiteHigh = readByte();
    return r;
}

} // namespace vesk
