/*
 * Builds PNG images and .wip test files in memory. Pixels become scanlines with a filter byte in
 * front, the scanlines are packed into one zlib stream, and each chunk is framed with its length
 * and CRC; makeWip then puts filler bytes before an image and a 20-byte trailer after it. Trailer
 * fields are written as given and not checked against the image, so a caller can make files whose
 * trailer contradicts their content. No state is kept between calls: the functions return their
 * bytes or append to the vector they are given.
 */
#include "crafted_files.h"

#include <algorithm>

namespace thumbtest {

namespace {

// Reflected CRC-32, one bit at a time. Because of the complement on entry and exit, an earlier
// result passed as crc is continued over further bytes.
std::uint32_t crc32(const unsigned char* p, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Reducing after each byte keeps both sums below 65521, so each fits its 16-bit half. Empty data
// gives 1.
std::uint32_t adler32(const Bytes& data) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

// PNG fields and the zlib checksum are big-endian.
void putBe32(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// The .wip trailer is little-endian, unlike the PNG inside it.
void putLe32(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 24));
}

// Fills each byte from its lowest bit up, as deflate requires. It holds a reference to the output,
// which must outlive it.
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : m_out(out) {}
    // Plain fields go least significant bit first.
    void bits(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bit((value >> i) & 1u);
        }
    }
    // Huffman codes go most significant bit first.
    void code(std::uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            bit((value >> i) & 1u);
        }
    }
    // Pads a partly filled byte with zero bits. With nothing pending it adds nothing, so a stream
    // that ends on a byte boundary gets no stray byte.
    void flush() {
        if (m_count > 0) {
            m_out.push_back(m_acc);
            m_acc = 0;
            m_count = 0;
        }
    }

private:
    void bit(std::uint32_t b) {
        m_acc |= static_cast<unsigned char>(b << m_count);
        if (++m_count == 8) {
            flush();
        }
    }
    Bytes& m_out;
    unsigned char m_acc = 0;
    int m_count = 0;
};

// Fixed Huffman literal/length alphabet.
void writeSymbol(BitWriter& w, int symbol) {
    // End of block, 256, becomes seven zero bits; length symbol 285 becomes 0xC0 + 5 = 0xC5 in
    // eight bits.
    if (symbol < 144) {
        w.code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        w.code(0x190 + (symbol - 144), 9);
    } else if (symbol < 280) {
        w.code(symbol - 256, 7);
    } else {
        w.code(0xC0 + (symbol - 280), 8);
    }
}

// Symbol 257 + i stands for lengths from kLengthBase[i] on, the offset going into kLengthExtra[i]
// bits. 258 has its own entry without extra bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Needs a length of 3 to 258 and a distance of at least 1, or the searches run off the front of
// the tables. Length 20 stops at li = 12 (base 19), giving symbol 269 and the value 1 in 2 extra
// bits.
void writeMatch(BitWriter& w, int length, int distance) {
    int li = 28;
    while (kLengthBase[li] > length) {
        --li;
    }
    writeSymbol(w, 257 + li);
    w.bits(length - kLengthBase[li], kLengthExtra[li]);
    int di = 29;
    while (kDistBase[di] > distance) {
        --di;
    }
    w.code(di, 5);
    w.bits(distance - kDistBase[di], kDistExtra[di]);
}

// One fixed-Huffman block; repeats at a distance of one pixel (1 or 4 bytes) become matches.
Bytes zlibCompress(const Bytes& data) {
    Bytes out = {0x78, 0x01};
    BitWriter w(out);
    w.bits(1, 1); // final block
    w.bits(1, 2); // fixed Huffman codes
    std::size_t i = 0;
    while (i < data.size()) {
        int bestLength = 0;
        int bestDistance = 0;
        for (int d : {1, 4}) {
            if (i < std::size_t(d)) {
                continue;
            }
            int length = 0;
            // The match may overlap the bytes it produces: 100 equal bytes become one literal and
            // a match of length 99 at distance 1.
            while (length < 258 && i + length < data.size() && data[i + length] == data[i + length - d]) {
                ++length;
            }
            if (length > bestLength) {
                bestLength = length;
                bestDistance = d;
            }
        }
        // Deflate has no code for a match shorter than 3.
        if (bestLength >= 3) {
            writeMatch(w, bestLength, bestDistance);
            i += bestLength;
        } else {
            writeSymbol(w, data[i]);
            ++i;
        }
    }
    writeSymbol(w, 256);
    w.flush();
    // The checksum covers the uncompressed data and starts on a byte boundary, hence the flush
    // before it.
    putBe32(out, adler32(data));
    return out;
}

void putChunk(Bytes& png, const char* type, const Bytes& data) {
    putBe32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length field, which is why start is taken
    // after it.
    putBe32(png, crc32(png.data() + start, png.size() - start));
}

Bytes encodePng(std::uint32_t width, std::uint32_t height, unsigned char bitDepth, unsigned char colourType,
                const Bytes& scanlines) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    putBe32(ihdr, width);
    putBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {bitDepth, colourType, 0, 0, 0});
    putChunk(png, "IHDR", ihdr);
    putChunk(png, "IDAT", zlibCompress(scanlines));
    putChunk(png, "IEND", {});
    return png;
}

} // namespace

Bytes encodeRgbaPng(std::uint32_t width, std::uint32_t height, const std::vector<Rgba>& pixels) {
    Bytes scanlines;
    scanlines.reserve(std::size_t(height) * (std::size_t(width) * 4 + 1));
    for (std::uint32_t y = 0; y < height; ++y) {
        scanlines.push_back(0); // no filter
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgba& p = pixels[std::size_t(y) * width + x];
            scanlines.insert(scanlines.end(), {p.r, p.g, p.b, p.a});
        }
    }
    return encodePng(width, height, 8, 6, scanlines);
}

Bytes encodeBlackPng(std::uint32_t width, std::uint32_t height) {
    // A filter byte, then eight pixels a byte, rounded up: width 5000 gives 1 + 625 = 626.
    const std::size_t row = 1 + (std::size_t(width) + 7) / 8;
    return encodePng(width, height, 1, 0, Bytes(row * height, 0));
}

Bytes makeWip(const Bytes& image, const TrailerFields& trailer, std::size_t documentBytes) {
    // A stand-in for the document in front of the thumbnail; the reader never looks at it.
    static const char kMagic[] = "RURO";
    Bytes out;
    for (std::size_t i = 0; i < documentBytes; ++i) {
        out.push_back(i < 4 ? static_cast<unsigned char>(kMagic[i]) : static_cast<unsigned char>(i * 37));
    }
    out.insert(out.end(), image.begin(), image.end());
    putLe32(out, trailer.width);
    putLe32(out, trailer.height);
    putLe32(out, trailer.byteCount);
    std::string magic = trailer.magic;
    // Shorter or longer markers are padded or cut to 8 bytes, so the trailer stays 12 + 8 = 20
    // bytes.
    magic.resize(8, '\0');
    out.insert(out.end(), magic.begin(), magic.end());
    return out;
}

TrailerFields trailerFor(const Bytes& image, std::uint32_t width, std::uint32_t height) {
    TrailerFields t;
    t.width = width;
    t.height = height;
    t.byteCount = static_cast<std::uint32_t>(image.size());
    return t;
}

} // namespace thumbtest
