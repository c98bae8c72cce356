#include "document/tiles/tile_pack.h"

#include <algorithm>
#include <cstring>

#ifdef VESK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace vesk::tilepack {

namespace {

// Raw lengths above this are not a tile of ours (the largest is 512 x 512 x 8 bytes).
constexpr uint32_t kMaxRawLength = 64u << 20;

#ifdef VESK_HAVE_LIBDEFLATE
// One compressor and decompressor per thread: they hold sizeable tables.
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

} // namespace

const char* implementation() {
#ifdef VESK_HAVE_LIBDEFLATE
    return "libdeflate";
#else
    return "zlib";
#endif
}

namespace {

// Writes the packed form into the buffer `resize(n)` gives and returns its length, 0 when
// libdeflate is not there or failed (the callers then fall back to qCompress).
template <typename Buffer> size_t deflatePrefixed(const uint8_t* bytes, size_t length, Buffer& out) {
#ifdef VESK_HAVE_LIBDEFLATE
    Codec& c = codec();
    if (!c.compressor || length > kMaxRawLength)
        return 0;
    const size_t bound = libdeflate_zlib_compress_bound(c.compressor, length);
    out.resize(decltype(out.size())(bound + 4));
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    o[0] = uint8_t(length >> 24);
    o[1] = uint8_t(length >> 16);
    o[2] = uint8_t(length >> 8);
    o[3] = uint8_t(length);
    const size_t n = libdeflate_zlib_compress(c.compressor, bytes, length, o + 4, bound);
    if (n == 0)
        return 0;
    out.resize(decltype(out.size())(n + 4));
    return n + 4;
#else
    (void)bytes;
    (void)length;
    (void)out;
    return 0;
#endif
}

} // namespace

QByteArray pack(const uint8_t* bytes, size_t length) {
    QByteArray out;
    if (deflatePrefixed(bytes, length, out) != 0) {
        out.squeeze();
        return out;
    }
    return qCompress(bytes, qsizetype(length), 1);
}

bool packInto(const uint8_t* bytes, size_t length, std::vector<uint8_t>& out) {
    if (deflatePrefixed(bytes, length, out) != 0)
        return true;
    const QByteArray packed = qCompress(bytes, qsizetype(length), 1);
    if (packed.isEmpty())
        return false;
    out.assign(reinterpret_cast<const uint8_t*>(packed.constData()),
               reinterpret_cast<const uint8_t*>(packed.constData()) + packed.size());
    return true;
}

uint32_t lengthPrefix(const uint8_t* p, size_t length) {
    if (length < 4)
        return 0;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

namespace {

// `out` is grown without zeroing where its type allows (PixelBytes): libdeflate writes every
// byte of it, and zeroing 256 KiB just before that was most of a document open's time.
template <typename Bytes>
bool unpackExactInto(const uint8_t* packed, size_t length, size_t expected, Bytes& out) {
    out.clear();
    // The prefix is what qUncompress would allocate: nothing but the expected size passes.
    if (expected == 0 || lengthPrefix(packed, length) != expected)
        return false;
#ifdef VESK_HAVE_LIBDEFLATE
    Codec& c = codec();
    if (c.decompressor) {
        out.resize(expected);
        size_t got = 0;
        const libdeflate_result r =
            libdeflate_zlib_decompress(c.decompressor, packed + 4, length - 4, out.data(), expected, &got);
        if (r == LIBDEFLATE_SUCCESS && got == expected)
            return true;
        out.clear();
        return false;
    }
#endif
    const QByteArray plain = qUncompress(packed, qsizetype(length));
    if (size_t(plain.size()) != expected)
        return false;
    out.assign(reinterpret_cast<const uint8_t*>(plain.constData()),
               reinterpret_cast<const uint8_t*>(plain.constData()) + plain.size());
    return true;
}

template <typename Bytes> bool unpackInto(const QByteArray& packed, Bytes& out, size_t expected) {
    const auto* data = reinterpret_cast<const uint8_t*>(packed.constData());
    const size_t length = size_t(packed.size());
    bool ok = unpackExactInto(data, length, expected, out);
    // A stream that names another length (or one libdeflate refused) is unpacked as far as it
    // goes, within the limit of a tile, for the cut-off or zero-filled result promised above.
    const uint32_t raw = lengthPrefix(data, length);
    if (!ok && length >= 4 && raw <= kMaxRawLength) {
        const QByteArray plain = qUncompress(packed);
        out.assign(reinterpret_cast<const uint8_t*>(plain.constData()),
                   reinterpret_cast<const uint8_t*>(plain.constData()) + plain.size());
        ok = !plain.isEmpty() && size_t(plain.size()) == expected;
    }
    if (out.size() != expected)
        out.resize(expected, 0);
    return ok;
}

} // namespace

bool unpackExact(const uint8_t* packed, size_t length, size_t expected, std::vector<uint8_t>& out) {
    return unpackExactInto(packed, length, expected, out);
}

bool unpackExact(const uint8_t* packed, size_t length, size_t expected, PixelBytes& out) {
    return unpackExactInto(packed, length, expected, out);
}

bool unpack(const QByteArray& packed, std::vector<uint8_t>& out, size_t expected) {
    return unpackInto(packed, out, expected);
}

bool unpack(const QByteArray& packed, PixelBytes& out, size_t expected) {
    return unpackInto(packed, out, expected);
}

} // namespace vesk::tilepack
