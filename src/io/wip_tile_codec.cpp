#include "io/wip_tile_codec.h"

#include "document/tiles/tile.h"
#include "document/tiles/tile_pack.h"
#include "io/wip_format.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vesk::DocumentIO {

namespace {

struct LumaTables {
    float r[256], g[256], b[256];
    LumaTables() {
        for (int i = 0; i < 256; ++i) {
            r[i] = float(i) / 255.0f * 0.299f;
            g[i] = float(i) / 255.0f * 0.587f;
            b[i] = float(i) / 255.0f * 0.114f;
        }
    }
};

const LumaTables& lumaTables() {
    static const LumaTables tables;
    return tables;
}

} // namespace

EncodedTile compressTileBytes(const uint8_t* bytes, size_t n, int stride) {
    EncodedTile result;
    thread_local std::vector<uint8_t> delta;
    delta.resize(n);
    const size_t s = std::min<size_t>(size_t(stride), n);
    // Plain pointers the compiler knows apart: through the vector's own, every byte stored
    // could have moved its data pointer, reloaded at each byte, and the loop stayed scalar.
    uint8_t* __restrict out = delta.data();
    const uint8_t* __restrict in = bytes;
    std::memcpy(out, in, s);
    for (size_t i = s; i < n; ++i)
        out[i] = uint8_t(in[i] - in[i - s]);
    std::vector<uint8_t> packed;
    if (tilepack::packInto(delta.data(), n, packed) && packed.size() + 8 < n) {
        result.kind = int32_t(wip::TileKind::Compressed);
        packed.shrink_to_fit();
        result.payload = std::move(packed);
    } else {
        result.kind = int32_t(wip::TileKind::Raw);
        result.payload.assign(bytes, bytes + n);
    }
    return result;
}

EncodedTile encodePixelTile(const uint8_t* bytes, size_t n, uint8_t tileFormat) {
    if (tileBytesAllZero(bytes, n))
        return EncodedTile{int32_t(wip::TileKind::Empty), {}};
    return compressTileBytes(bytes, n, tileFormat == uint8_t(TileFormat::RgbaHalf) ? 8 : 4);
}

void maskTileToLuma(const uint8_t* rgba, size_t pixels, uint8_t* luma) {
    const LumaTables& t = lumaTables();
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgba + i * 4;
        float v = (t.r[p[0]] + t.g[p[1]] + t.b[p[2]]) * 255.0f + 0.5f;
        int iv = int(v);
        luma[i] = uint8_t(iv < 0 ? 0 : (iv > 255 ? 255 : iv));
    }
}

EncodedTile encodeMaskTile(const uint8_t* rgba, size_t n) {
    const size_t pixels = n / 4;
    thread_local std::vector<uint8_t> luma;
    luma.resize(pixels);
    maskTileToLuma(rgba, pixels, luma.data());
    return compressTileBytes(luma.data(), pixels, 1);
}

bool inflateTilePayload(const uint8_t* payload, size_t length, size_t expected, std::vector<uint8_t>& out) {
    return tilepack::unpackExact(payload, length, expected, out);
}

bool inflateTilePayload(const uint8_t* payload, size_t length, size_t expected, PixelBytes& out,
                        bool prefault) {
    // The prefix is checked here as well, so that a stream naming another length has nothing
    // made for it; the unpack checks it again and reuses the buffer.
    if (expected == 0 || length < 4 ||
        (uint32_t(payload[0]) << 24 | uint32_t(payload[1]) << 16 | uint32_t(payload[2]) << 8 | payload[3]) !=
            expected)
        return false;
    sizeForFreshWrite(out, expected, prefault);
    return tilepack::unpackExact(payload, length, expected, out);
}

void sizeForFreshWrite(PixelBytes& out, size_t n, bool prefault) {
    const bool fresh = prefault && out.capacity() < n;
    out.resize(n);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Only the whole pages inside the buffer; a kernel without the advice (before 5.14), or
    // one short of memory, refuses it, and the writes fault the pages in as before.
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(out.data()) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(out.data()) + n) & ~(kPage - 1);
    if (fresh && end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)fresh;
#endif
}

void undoByteDelta(uint8_t* bytes, size_t n, int stride) {
    const size_t s = size_t(stride);
    size_t i = s;
#if defined(__SSE2__)
    // The loop below is a running sum in each of `stride` byte lanes, one byte after another:
    // on a tile it was a fifth of a document open. Sixteen bytes at a time instead: the sums
    // inside a block by shifted adds, then the block's last pixel carried into the next.
    // Byte additions wrap exactly as the loop's do, so the bytes are the same.
    if ((s == 1 || s == 2 || s == 4 || s == 8) && n >= 16) {
        __m128i carry = _mm_setzero_si128();
        size_t at = 0;
        for (; at + 16 <= n; at += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
            switch (s) {
            case 1:
                v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
                break;
            case 2:
                v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
                break;
            case 4:
                v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
                v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
                break;
            default:
                v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
                break;
            }
            v = _mm_add_epi8(v, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + at), v);
            switch (s) {
            case 1:
                carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_unpackhi_epi8(v, v), 0xFF), 0xFF);
                break;
            case 2:
                carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(v, 0xFF), 0xFF);
                break;
            case 4:
                carry = _mm_shuffle_epi32(v, 0xFF);
                break;
            default:
                carry = _mm_unpackhi_epi64(v, v);
                break;
            }
        }
        i = std::max(at, s);
    }
#endif
    for (; i < n; ++i)
        bytes[i] = uint8_t(bytes[i] + bytes[i - s]);
}

} // namespace vesk::DocumentIO
