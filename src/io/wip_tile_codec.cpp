#include "io/wip_tile_codec.h"

#include "document/tile.h"
#include "io/wip_format.h"

#include <QByteArray>

#include <cmath>
#include <cstring>

#ifdef VESK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace vesk::DocumentIO {

namespace {

#ifdef VESK_HAVE_LIBDEFLATE
// libdeflate's fastest level: about six times zlib level 1 over all cores on painted tiles,
// for files about a tenth larger than at level 6. Readers see ordinary zlib streams.
struct Codec {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    ~Codec() {
        libdeflate_free_compressor(compressor);
        libdeflate_free_decompressor(decompressor);
    }
};

Codec& codec() {
    thread_local Codec c;
    return c;
}
#endif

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

// Compresses into `out` in qCompress's layout; false when that failed.
bool deflateWithPrefix(const uint8_t* bytes, size_t n, std::vector<uint8_t>& out) {
#ifdef VESK_HAVE_LIBDEFLATE
    Codec& c = codec();
    if (c.compressor) {
        const size_t bound = libdeflate_zlib_compress_bound(c.compressor, n);
        out.resize(bound + 4);
        out[0] = uint8_t(n >> 24);
        out[1] = uint8_t(n >> 16);
        out[2] = uint8_t(n >> 8);
        out[3] = uint8_t(n);
        const size_t got = libdeflate_zlib_compress(c.compressor, bytes, n, out.data() + 4, bound);
        if (got != 0) {
            out.resize(got + 4);
            return true;
        }
    }
#endif
    const QByteArray packed = qCompress(bytes, qsizetype(n), -1);
    if (packed.isEmpty())
        return false;
    out.assign(reinterpret_cast<const uint8_t*>(packed.constData()),
               reinterpret_cast<const uint8_t*>(packed.constData()) + packed.size());
    return true;
}

} // namespace

uint32_t packedLengthPrefix(const uint8_t* p, size_t length) {
    if (length < 4)
        return 0;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

EncodedTile compressTileBytes(const uint8_t* bytes, size_t n, int stride) {
    EncodedTile result;
    thread_local std::vector<uint8_t> delta;
    delta.resize(n);
    const size_t s = std::min<size_t>(size_t(stride), n);
    std::memcpy(delta.data(), bytes, s);
    for (size_t i = s; i < n; ++i)
        delta[i] = uint8_t(bytes[i] - bytes[i - s]);
    std::vector<uint8_t> packed;
    if (deflateWithPrefix(delta.data(), n, packed) && packed.size() + 8 < n) {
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
    out.clear();
    // The prefix is what qUncompress would allocate: nothing but the tile's own size passes.
    if (length < 4 || packedLengthPrefix(payload, length) != expected || expected == 0)
        return false;
#ifdef VESK_HAVE_LIBDEFLATE
    Codec& c = codec();
    if (c.decompressor) {
        out.resize(expected);
        size_t got = 0;
        const libdeflate_result r =
            libdeflate_zlib_decompress(c.decompressor, payload + 4, length - 4, out.data(), expected, &got);
        if (r == LIBDEFLATE_SUCCESS && got == expected)
            return true;
        out.clear();
        return false;
    }
#endif
    const QByteArray plain = qUncompress(payload, qsizetype(length));
    if (size_t(plain.size()) != expected)
        return false;
    out.assign(reinterpret_cast<const uint8_t*>(plain.constData()),
               reinterpret_cast<const uint8_t*>(plain.constData()) + plain.size());
    return true;
}

void undoByteDelta(uint8_t* bytes, size_t n, int stride) {
    for (size_t i = size_t(stride); i < n; ++i)
        bytes[i] = uint8_t(bytes[i] + bytes[i - size_t(stride)]);
}

} // namespace vesk::DocumentIO
