#include "io/be_reader.h"

#include "io/psd_zip_channel.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>

namespace vesk {

uint8_t BeReader::readU8() {
    if (pos_ >= size_) {
        pos_ = size_;
        ok_ = false;
        return 0;
    }
    return data_[pos_++];
}

uint16_t BeReader::readU16() {
    if (size_ - pos_ >= 2) {
        const uint8_t* p = data_ + pos_;
        pos_ += 2;
        return uint16_t((p[0] << 8) | p[1]);
    }
    const uint16_t hi = readU8();
    return uint16_t((hi << 8) | readU8());
}

uint32_t BeReader::readU32() {
    if (size_ - pos_ >= 4) {
        const uint8_t* p = data_ + pos_;
        pos_ += 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | readU8();
    return v;
}

uint64_t BeReader::readU64() {
    const uint64_t hi = readU32();
    return (hi << 32) | readU32();
}

double BeReader::readDouble() {
    return std::bit_cast<double>(readU64());
}

std::string BeReader::readKey() {
    uint32_t length = readU32();
    if (!ok_)
        return {};
    if (length == 0)
        length = 4;
    if (length > 1024) {
        ok_ = false;
        return {};
    }
    const uint64_t present = std::min<uint64_t>(length, size_ - pos_);
    std::string key(reinterpret_cast<const char*>(data_ + pos_), size_t(present));
    skip(length);
    return key;
}

std::string BeReader::readUnicodeString(uint32_t maxUnits) {
    const uint32_t count = readU32();
    if (!ok_)
        return {};
    if (count > maxUnits) {
        ok_ = false;
        return {};
    }
    std::u16string units;
    units.reserve(size_t(std::min<uint64_t>(count, (size_ - pos_) / 2)));
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t unit = readU16();
        if (!ok_)
            break;
        if (unit != 0)
            units.push_back(char16_t(unit));
    }
    return QString::fromUtf16(units.data(), qsizetype(units.size())).toUtf8().toStdString();
}

void BeReader::readKey(char key[4]) {
    for (int i = 0; i < 4; ++i)
        key[i] = char(readU8());
}

void BeReader::skip(uint64_t n) {
    if (n > size_ - pos_) {
        pos_ = size_;
        ok_ = false;
        return;
    }
    pos_ += n;
}

void BeReader::seek(uint64_t position) {
    if (position > size_) {
        pos_ = size_;
        ok_ = false;
        return;
    }
    pos_ = position;
}

const uint8_t* BeReader::take(uint64_t n) {
    if (n > size_ - pos_) {
        pos_ = size_;
        ok_ = false;
        return nullptr;
    }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
}

bool BeReader::readPackBitsRow(std::vector<uint8_t>& row, uint64_t length) {
    row.resize(length);
    uint8_t* out = row.data();
    uint64_t filled = 0;
    while (filled < length && ok_) {
        const int8_t n = int8_t(readU8());
        if (!ok_)
            break;
        if (n == -128)
            continue;
        if (n < 0) {
            const uint64_t count = uint64_t(1 - int(n));
            const uint8_t value = readU8();
            if (!ok_ || count > length - filled)
                return false;
            std::memset(out + filled, value, count);
            filled += count;
        } else {
            const uint64_t count = uint64_t(n) + 1;
            if (count > length - filled)
                return false;
            const uint8_t* src = take(count);
            if (!src)
                return false;
            std::memcpy(out + filled, src, count);
            filled += count;
        }
    }
    return ok_ && filled == length;
}

bool BeReader::readRleRows(std::vector<uint8_t>& out, uint64_t rowBytes, uint64_t rows) {
    out.clear();
    const uint64_t left = size_ - pos_;
    // Row counts plus two bytes for every 128 output bytes of each row, in 64 bits: both
    // factors are at most 32 bits wide.
    const uint64_t leastRow = (rowBytes + 127) / 128 * 2;
    if (!ok_ || rows > left / 2 || (leastRow > 0 && rows > (left - rows * 2) / leastRow)) {
        // Decoding would run out of data whatever the bytes say; end as that read would.
        pos_ = size_;
        ok_ = false;
        return false;
    }
    out.resize(size_t(rowBytes * rows));
    skip(rows * 2);
    uint8_t* row = out.data();
    for (uint64_t r = 0; r < rows; ++r, row += rowBytes) {
        uint64_t filled = 0;
        while (filled < rowBytes) {
            const int8_t n = int8_t(readU8());
            if (!ok_)
                break;
            if (n == -128)
                continue;
            if (n < 0) {
                const uint8_t value = readU8();
                if (!ok_)
                    break;
                const uint64_t count = std::min<uint64_t>(uint64_t(1 - int(n)), rowBytes - filled);
                std::memset(row + filled, value, size_t(count));
                filled += count;
            } else {
                const uint64_t count = std::min<uint64_t>(uint64_t(n) + 1, rowBytes - filled);
                const uint8_t* src = take(count);
                if (!src)
                    break;
                std::memcpy(row + filled, src, size_t(count));
                filled += count;
            }
        }
        if (!ok_) {
            out.clear();
            return false;
        }
    }
    return true;
}

void BeReader::readChannel(int width, int height, uint64_t length, const ChannelWindow& window,
                           PixelBytes& out, bool psb) {
    out.clear();
    const uint64_t start = pos_;
    const bool inside = window.x >= 0 && window.y >= 0 && window.width > 0 && window.height > 0 &&
                        window.x + window.width <= width && window.y + window.height <= height;
    if (width > 0 && height > 0 && inside && length >= 2 && ok_) {
        // Only bytes both in the channel and in the file can back the plane.
        const uint64_t available = std::min(length, size_ - start);
        const uint16_t tag = readU16();
        const uint64_t body = available >= 2 ? available - 2 : 0;
        const uint64_t w = uint64_t(width), h = uint64_t(height);
        const size_t planeBytes = size_t(window.width) * size_t(window.height);
        if (tag == 0 && ok_ && body / w >= h) {
            out.resize(planeBytes);
            const uint8_t* src = data_ + pos_ + uint64_t(window.y) * w + uint64_t(window.x);
            for (int64_t r = 0; r < window.height; ++r)
                std::memcpy(out.data() + size_t(r) * size_t(window.width), src + uint64_t(r) * w,
                            size_t(window.width));
        } else if (tag == 1 && ok_) {
            const uint64_t countBytes = h * (psb ? 4 : 2);
            const uint64_t leastRow = (w + 127) / 128 * 2;
            if (body >= countBytes && (body - countBytes) / leastRow >= h) {
                // Sized without zeroing: every row is decoded into, and only the rows after a
                // failing one are cleared.
                out.resize(planeBytes);
                skip(countBytes);
                std::vector<uint8_t> row;
                const int64_t lastRow = window.y + window.height;
                int64_t r = 0;
                for (; r < lastRow; ++r) {
                    if (!readPackBitsRow(row, w))
                        break;
                    if (r >= window.y)
                        std::memcpy(out.data() + size_t(r - window.y) * size_t(window.width),
                                    row.data() + window.x, size_t(window.width));
                }
                const size_t decodedRows = size_t(std::max<int64_t>(r - window.y, 0));
                std::memset(out.data() + decodedRows * size_t(window.width), 0,
                            planeBytes - decodedRows * size_t(window.width));
            }
        } else if ((tag == 2 || tag == 3) && ok_ && body > 0) {
            // ZIP, without (2) or with (3) row prediction: the whole rectangle is one stream.
            // Deflate expands at most 1032 to 1, so a stream too short for the rectangle is
            // refused before its plane is allocated.
            std::vector<uint8_t> plane;
            if (body / h >= w / 1032 && psdzip::inflateExact(data_ + pos_, body, w * h, plane)) {
                if (tag == 3)
                    psdzip::undoPrediction(plane.data(), w, h, 1);
                out.resize(planeBytes);
                for (int64_t r = 0; r < window.height; ++r)
                    std::memcpy(out.data() + size_t(r) * size_t(window.width),
                                plane.data() + uint64_t(window.y + r) * w + uint64_t(window.x),
                                size_t(window.width));
            }
        }
    }
    // The next channel starts where this one's length says, whatever the rows consumed.
    if (length > size_ - std::min(start, size_)) {
        pos_ = size_;
        ok_ = false;
    } else {
        pos_ = start + length;
    }
}

void BeReader::readChannel(int width, int height, uint64_t length, PixelBytes& out, bool psb) {
    readChannel(width, height, length, ChannelWindow{0, 0, width, height}, out, psb);
}

} // namespace vesk
