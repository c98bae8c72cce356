#include "tools/text_offsets.h"

#include <algorithm>

namespace vesk::textoffsets {

namespace {

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

unsigned char byteAt(std::string_view text, int32_t pos) {
    return pos < int32_t(text.size()) ? static_cast<unsigned char>(text[size_t(pos)]) : 0;
}

// The code point of the character at pos (U+FFFD for a stray byte) and its byte length.
char32_t decodeAt(std::string_view text, int32_t pos, int32_t* length) {
    const int32_t n = charLength(text, pos);
    *length = n;
    const unsigned char b0 = byteAt(text, pos);
    switch (n) {
    case 1:
        return b0 < 0x80 ? char32_t(b0) : char32_t(0xFFFD);
    case 2:
        return (char32_t(b0 & 0x1F) << 6) | char32_t(byteAt(text, pos + 1) & 0x3F);
    case 3:
        return (char32_t(b0 & 0x0F) << 12) | (char32_t(byteAt(text, pos + 1) & 0x3F) << 6) |
               char32_t(byteAt(text, pos + 2) & 0x3F);
    case 4:
        return (char32_t(b0 & 0x07) << 18) | (char32_t(byteAt(text, pos + 1) & 0x3F) << 12) |
               (char32_t(byteAt(text, pos + 2) & 0x3F) << 6) | char32_t(byteAt(text, pos + 3) & 0x3F);
    default:
        return 0;
    }
}

} // namespace

int32_t charLength(std::string_view text, int32_t pos) {
    const int32_t size = int32_t(text.size());
    if (pos < 0 || pos >= size)
        return 0;
    const unsigned char b0 = byteAt(text, pos);
    if (b0 < 0x80)
        return 1;
    int32_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F; // nothing past U+10FFFF
    } else {
        return 1;
    }
    if (pos + need > size)
        return 1;
    const unsigned char b1 = byteAt(text, pos + 1);
    if (b1 < lo || b1 > hi)
        return 1;
    for (int32_t i = 2; i < need; ++i) {
        if (!isContinuation(byteAt(text, pos + i)))
            return 1;
    }
    return need;
}

int32_t snapToCharStart(std::string_view text, int32_t offset) {
    const int32_t size = int32_t(text.size());
    offset = std::clamp(offset, 0, size);
    int32_t p = 0;
    for (;;) {
        const int32_t n = charLength(text, p);
        if (n == 0 || p + n > offset)
            return p;
        p += n;
    }
}

int32_t nextCharOffset(std::string_view text, int32_t offset) {
    const int32_t p = snapToCharStart(text, offset);
    return p + charLength(text, p);
}

int32_t prevCharOffset(std::string_view text, int32_t offset) {
    const int32_t p = snapToCharStart(text, offset);
    return p == 0 ? 0 : snapToCharStart(text, p - 1);
}

Utf8Map::Utf8Map(std::string_view bytes) {
    const int32_t size = int32_t(bytes.size());
    text_.reserve(size);
    byteOfUnit_.reserve(size_t(size) + 1);
    int32_t p = 0;
    while (p < size) {
        int32_t n = 0;
        const char32_t c = decodeAt(bytes, p, &n);
        if (QChar::requiresSurrogates(c)) {
            text_.append(QChar(QChar::highSurrogate(c)));
            text_.append(QChar(QChar::lowSurrogate(c)));
            byteOfUnit_.push_back(p);
            byteOfUnit_.push_back(p);
        } else {
            text_.append(QChar(char16_t(c)));
            byteOfUnit_.push_back(p);
        }
        p += n;
    }
    byteOfUnit_.push_back(size);
}

int32_t Utf8Map::byteAt(int32_t unit) const {
    return byteOfUnit_[size_t(std::clamp(unit, 0, unitCount()))];
}

int32_t Utf8Map::unitAt(int32_t byte) const {
    byte = std::clamp(byte, 0, byteCount());
    // The first unit whose character starts past the byte, less one, is the unit of the
    // character holding it; a pair's two units share a start, so the first of them is found.
    auto it = std::upper_bound(byteOfUnit_.begin(), byteOfUnit_.end() - 1, byte);
    int32_t unit = int32_t(it - byteOfUnit_.begin()) - 1;
    if (byte == byteCount())
        return unitCount();
    while (unit > 0 && byteOfUnit_[size_t(unit - 1)] == byteOfUnit_[size_t(unit)])
        --unit;
    return std::max(unit, 0);
}

} // namespace vesk::textoffsets
