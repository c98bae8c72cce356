/*
 * Turns tile pixels into length-prefixed zlib data and back, through libdeflate where the build
 * has it and through Qt otherwise. Qt is also the second try when libdeflate has no codec or
 * reports failure, so both functions fall through to it instead of returning early. The libdeflate
 * state is kept per thread, so calls on different threads need no lock.
 */
#include "document/tile_pack.h"

#include <algorithm>
#include <cstring>

#ifdef VESK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace vesk::tilepack {

namespace {

// Raw lengths above this are not a tile of ours (the largest is 512 x 512 x 8 bytes).
constexpr uint32_t kMaxRawLength = 64u << 20;

// Needs at least 4 bytes. Reading them as unsigned keeps a byte of 0x80 or more from
// sign-extending; 00 04 00 00 gives 262144.
uint32_t lengthPrefix(const QByteArray& packed) {
    const auto* p = reinterpret_cast<const uint8_t*>(packed.constData());
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

#ifdef VESK_HAVE_LIBDEFLATE
// One compressor and decompressor per thread: they hold sizeable tables.
struct Codec {
    // Either pointer can be null when allocation fails; pack and unpack test theirs before use and
    // go to Qt instead.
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

} // namespace

const char* implementation() {
#ifdef VESK_HAVE_LIBDEFLATE
    return "libdeflate";
#else
    return "zlib";
#endif
}

QByteArray pack(const uint8_t* bytes, size_t length) {
#ifdef VESK_HAVE_LIBDEFLATE
    Codec& c = codec();
    if (c.compressor && length <= kMaxRawLength) {
        const size_t bound = libdeflate_zlib_compress_bound(c.compressor, length);
        QByteArray out(qsizetype(bound + 4), Qt::Uninitialized);
        auto* o = reinterpret_cast<uint8_t*>(out.data());
        o[0] = uint8_t(length >> 24);
        o[1] = uint8_t(length >> 16);
        o[2] = uint8_t(length >> 8);
        o[3] = uint8_t(length);
        const size_t n = libdeflate_zlib_compress(c.compressor, bytes, length, o + 4, bound);
        // Zero means no stream was produced, and the Qt call below then packs the tile.
        if (n != 0) {
            out.resize(qsizetype(n + 4));
            out.squeeze();
            return out;
        }
    }
#endif
    return qCompress(bytes, qsizetype(length), 1);
}

bool unpack(const QByteArray& packed, std::vector<uint8_t>& out, size_t expected) {
    bool ok = false;
    out.clear();
    if (packed.size() >= 4) {
        const uint32_t raw = lengthPrefix(packed);
#ifdef VESK_HAVE_LIBDEFLATE
        Codec& c = codec();
        if (c.decompressor && raw == expected) {
            out.resize(expected);
            size_t got = 0;
            const libdeflate_result r =
                libdeflate_zlib_decompress(c.decompressor, packed.constData() + 4, size_t(packed.size() - 4),
                                           out.data(), expected, &got);
            // A stream that ends early still counts as success when got is passed, so the length
            // is compared as well.
            ok = r == LIBDEFLATE_SUCCESS && got == expected;
            if (!ok)
                out.clear();
        }
#endif
        // A prefix other than expected skips libdeflate: with 100 stored and 64 expected, out
        // keeps the first 64 bytes and the result is false.
        if (!ok && raw <= kMaxRawLength) {
            const QByteArray plain = qUncompress(packed);
            out.assign(reinterpret_cast<const uint8_t*>(plain.constData()),
                       reinterpret_cast<const uint8_t*>(plain.constData()) + plain.size());
            ok = !plain.isEmpty() && size_t(plain.size()) == expected;
        }
    }
    if (out.size() != expected)
        out.resize(expected, 0);
    return ok;
}

} // namespace vesk::tilepack
