#include "io/png_plain_reader.h"

#include "io/be_reader.h"

#include <QtEndian>

#ifdef VESK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <emmintrin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vesk {

#ifdef VESK_HAVE_LIBDEFLATE

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// One chunk of the file: its type and data side by side (the checksum covers both), the
// stored checksum right after them.
struct Chunk {
    const unsigned char* typeAndData = nullptr;
    uint32_t length = 0; // of the data

    bool is(const char* type) const { return std::memcmp(typeAndData, type, 4) == 0; }
    const unsigned char* data() const { return typeAndData + 4; }
    bool checksumMatches() const {
        return libdeflate_crc32(0, typeAndData, size_t(length) + 4) ==
               qFromBigEndian<uint32_t>(typeAndData + 4 + length);
    }
};

// The chunk at the cursor, the cursor moved past it; false when it runs past the file's end or
// its length is beyond what the format allows.
bool nextChunk(BeReader& in, Chunk& chunk) {
    const uint32_t length = in.readU32();
    if (!in.ok() || length > 0x7fffffffu)
        return false;
    const uint8_t* typeAndData = in.take(uint64_t(length) + 4);
    in.skip(4); // the checksum
    if (!typeAndData || !in.ok())
        return false;
    chunk = Chunk{typeAndData, length};
    return true;
}

// Paeth's predictor of the byte from its left, upper and upper-left neighbours.
inline uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// One row of `bytes` bytes, three a pixel: `in` filtered, `prior` the row above unfiltered
// (zeros for the first row), `out` written unfiltered. False for an unknown filter type.
bool unfilterRgbRow(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t bytes) {
    constexpr size_t Bpp = 3;
    switch (filter) {
    case 0:
        std::memcpy(out, in, bytes);
        return true;
    case 1:
        for (size_t i = 0; i < Bpp && i < bytes; ++i)
            out[i] = in[i];
        for (size_t i = Bpp; i < bytes; ++i)
            out[i] = uint8_t(in[i] + out[i - Bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            out[i] = uint8_t(in[i] + prior[i]);
        return true;
    case 3:
        for (size_t i = 0; i < Bpp && i < bytes; ++i)
            out[i] = uint8_t(in[i] + (prior[i] >> 1));
        for (size_t i = Bpp; i < bytes; ++i)
            out[i] = uint8_t(in[i] + ((out[i - Bpp] + prior[i]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < Bpp && i < bytes; ++i)
            out[i] = uint8_t(in[i] + prior[i]); // no left pixel: the predictor is the byte above
        for (size_t i = Bpp; i < bytes; ++i)
            out[i] = uint8_t(in[i] + paeth(out[i - Bpp], prior[i], prior[i - Bpp]));
        return true;
    default:
        return false;
    }
}

// Four bytes a pixel: the rules whose left neighbour makes them serial run a pixel at a time
// in SSE2 registers, the four bytes side by side.
inline __m128i loadPixel(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline void storePixel(uint8_t* p, __m128i v) {
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, 4);
}

// `out` may lie before `in` in the same buffer: each step loads before it stores, and a
// store only reaches bytes already loaded.
bool unfilterRgbaRow(uint8_t filter, const uint8_t* in, const uint8_t* prior, uint8_t* out, size_t bytes) {
    const size_t pixels = bytes / 4;
    if (filter == 2) {
        size_t i = 0;
        for (; i + 16 <= bytes; i += 16) {
            const __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
        for (; i < bytes; ++i)
            out[i] = uint8_t(in[i] + prior[i]);
        return true;
    }
    if (filter == 1) {
        __m128i left = _mm_setzero_si128();
        for (size_t i = 0; i < pixels; ++i) {
            left = _mm_add_epi8(loadPixel(in + 4 * i), left);
            storePixel(out + 4 * i, left);
        }
        return true;
    }
    if (filter == 3) {
        const __m128i one = _mm_set1_epi8(1);
        __m128i left = _mm_setzero_si128();
        for (size_t i = 0; i < pixels; ++i) {
            const __m128i up = loadPixel(prior + 4 * i);
            // (left + up) >> 1 per byte: the rounded-up average less the carry of odd sums.
            const __m128i average =
                _mm_sub_epi8(_mm_avg_epu8(left, up), _mm_and_si128(_mm_xor_si128(left, up), one));
            left = _mm_add_epi8(loadPixel(in + 4 * i), average);
            storePixel(out + 4 * i, left);
        }
        return true;
    }
    if (filter == 4) {
        const __m128i zero = _mm_setzero_si128();
        __m128i a = zero; // left, as 16-bit lanes
        __m128i c = zero; // upper left
        for (size_t i = 0; i < pixels; ++i) {
            const __m128i b = _mm_unpacklo_epi8(loadPixel(prior + 4 * i), zero);
            const __m128i pa = _mm_sub_epi16(b, c);   // p - a = b - c
            const __m128i pb = _mm_sub_epi16(a, c);   // p - b = a - c
            const __m128i pc = _mm_add_epi16(pa, pb); // p - c
            const __m128i absA = _mm_max_epi16(pa, _mm_sub_epi16(zero, pa));
            const __m128i absB = _mm_max_epi16(pb, _mm_sub_epi16(zero, pb));
            const __m128i absC = _mm_max_epi16(pc, _mm_sub_epi16(zero, pc));
            // a when |pa| <= |pb| and |pa| <= |pc|; else b when |pb| <= |pc|; else c.
            const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(absA, absB), _mm_cmpgt_epi16(absA, absC));
            const __m128i takeC = _mm_cmpgt_epi16(absB, absC);
            const __m128i bOrC = _mm_or_si128(_mm_and_si128(takeC, c), _mm_andnot_si128(takeC, b));
            const __m128i predictor = _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
            const __m128i value = _mm_add_epi8(loadPixel(in + 4 * i), _mm_packus_epi16(predictor, zero));
            storePixel(out + 4 * i, value);
            a = _mm_unpacklo_epi8(value, zero);
            c = b;
        }
        return true;
    }
    if (filter == 0) {
        std::memmove(out, in, bytes);
        return true;
    }
    return false;
}

// The header's size and colour type when this road reads the file; `in` is left after it.
bool readHeader(BeReader& in, uint32_t& width, uint32_t& height, uint8_t& colourType) {
    const uint8_t* signature = in.take(8);
    Chunk header;
    if (!signature || std::memcmp(signature, kSignature, 8) != 0 || !nextChunk(in, header) ||
        header.length != 13 || !header.is("IHDR") || !header.checksumMatches())
        return false;
    BeReader fields(header.data(), header.length);
    width = fields.readU32();
    height = fields.readU32();
    const uint8_t bitDepth = fields.readU8();
    colourType = fields.readU8();
    const uint8_t compression = fields.readU8(), filterMethod = fields.readU8(), interlace = fields.readU8();
    return bitDepth == 8 && (colourType == 2 || colourType == 6) && compression == 0 && filterMethod == 0 &&
           interlace == 0 && width > 0 && height > 0 && width <= 0x7fffffffu && height <= 0x7fffffffu;
}

} // namespace

QSize plainPngSize(const QByteArray& start) {
    uint32_t width = 0, height = 0;
    uint8_t colourType = 0;
    BeReader in(reinterpret_cast<const uint8_t*>(start.constData()), uint64_t(start.size()));
    if (!readHeader(in, width, height, colourType))
        return {};
    return QSize(int(width), int(height));
}

qint64 plainPngFileLimit(const QSize& size) {
    const qint64 pixels = qint64(size.width()) * qint64(size.height()) * 4;
    return pixels + pixels / 8 + (qint64(64) << 20);
}

PlainPngRead readPlainPng(QByteArray file, const std::function<bool(const QSize&)>& sizeAccepted) {
    PlainPngRead result;
    // The chunks up to the end: the image data is gathered at the front of the file's own
    // buffer (each piece moves only towards the start), so the stream needs no second copy.
    char* gathered = file.data(); // detaches once, before the cursor takes the bytes
    BeReader in(reinterpret_cast<const uint8_t*>(file.constData()), uint64_t(file.size()));
    // The header comes first and says whether this road can read the file at all.
    uint32_t width = 0, height = 0;
    uint8_t colourType = 0;
    if (!readHeader(in, width, height, colourType))
        return result;
    if (sizeAccepted && !sizeAccepted(QSize(int(width), int(height)))) {
        result.handled = true; // refused before anything is allocated, as the Qt road refuses it
        return result;
    }

    size_t streamSize = 0;
    bool sawData = false, dataEnded = false, sawEnd = false;
    Chunk chunk;
    while (!sawEnd) {
        if (!nextChunk(in, chunk))
            return result; // the file ends inside a chunk, or before its end chunk
        if (chunk.is("IDAT")) {
            if (dataEnded || !chunk.checksumMatches())
                return result;
            std::memmove(gathered + streamSize, chunk.data(), chunk.length);
            streamSize += chunk.length;
            sawData = true;
        } else if (chunk.is("IEND")) {
            if (!chunk.checksumMatches())
                return result;
            sawEnd = true;
        } else {
            dataEnded = dataEnded || sawData;
            // A palette, a colour key or an orientation changes what the pixels are, and an
            // unknown chunk the decoder must understand is Qt's to refuse.
            const bool critical = (chunk.typeAndData[0] & 0x20) == 0;
            if (critical || chunk.is("tRNS") || chunk.is("eXIf") || chunk.is("PLTE"))
                return result;
        }
    }
    if (!sawData)
        return result;

    const size_t pixelBytes = colourType == 6 ? 4 : 3;
    const size_t rowBytes = size_t(width) * pixelBytes;
    const size_t rawSize = size_t(height) * (rowBytes + 1);
    // malloc'd: with four bytes a pixel the buffer becomes the image's own below.
    auto* raw = static_cast<uint8_t*>(std::malloc(rawSize));
    if (!raw)
        return result;
    const auto freeRaw = [](void* p) { std::free(p); };
    std::unique_ptr<uint8_t, void (*)(void*)> rawOwner(raw, freeRaw);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!inflater)
        return result;
    // Without a place for the produced size, the stream must fill the buffer exactly.
    const libdeflate_result inflated =
        libdeflate_zlib_decompress(inflater, gathered, streamSize, raw, rawSize, nullptr);
    libdeflate_free_decompressor(inflater);
    if (inflated != LIBDEFLATE_SUCCESS)
        return result;
    file = QByteArray(); // the stream is no longer needed

    QImage image;
    if (pixelBytes == 4) {
        const std::vector<uint8_t> zeros(rowBytes, 0);
        // Each row is unfiltered in place, one row's filter byte further towards the start, so
        // the rows end up packed as the image's: every byte is written behind the ones still
        // to be read, and the row above stays whole.
        const uint8_t* prior = zeros.data();
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* line = raw + size_t(y) * (rowBytes + 1);
            uint8_t* out = raw + size_t(y) * rowBytes;
            if (!unfilterRgbaRow(line[0], line + 1, prior, out, rowBytes))
                return result;
            prior = out;
        }
        image =
            QImage(raw, int(width), int(height), qsizetype(rowBytes), QImage::Format_RGBA8888, freeRaw, raw);
        if (image.isNull())
            return result;
        rawOwner.release(); // the image frees it
    } else {
        image = QImage(int(width), int(height), QImage::Format_RGBA8888);
        if (image.isNull())
            return result;
        std::vector<uint8_t> rows(2 * rowBytes, 0); // the row above the first is all zeros
        uint8_t* current = rows.data();
        uint8_t* previous = rows.data() + rowBytes;
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* line = raw + size_t(y) * (rowBytes + 1);
            if (!unfilterRgbRow(line[0], line + 1, previous, current, rowBytes))
                return result;
            uint8_t* out = image.scanLine(int(y));
            for (uint32_t x = 0; x < width; ++x) {
                out[4 * x] = current[3 * x];
                out[4 * x + 1] = current[3 * x + 1];
                out[4 * x + 2] = current[3 * x + 2];
                out[4 * x + 3] = 255;
            }
            std::swap(current, previous);
        }
    }
    result.handled = true;
    result.image = std::move(image);
    return result;
}

#else

QSize plainPngSize(const QByteArray&) {
    return {};
}

qint64 plainPngFileLimit(const QSize&) {
    return 0;
}

PlainPngRead readPlainPng(QByteArray, const std::function<bool(const QSize&)>&) {
    return {};
}

#endif

} // namespace vesk
