#include "io/psd_plane_packer.h"

#include "core/parallel_for.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "io/psd_pack_bits.h"
#include "io/psd_writer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk::psdpack {

namespace {

// n RGBA pixels into up to four planes (null ones skipped).
void splitRgba(const uint8_t* src, int64_t n, uint8_t* const* out) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xFF);
    for (; i + 16 <= n; i += 16) {
        const uint8_t* s = src + i * 4;
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48));
        for (int c = 0; c < 4; ++c) {
            if (!out[c])
                continue;
            const __m128i shift = _mm_cvtsi32_si128(8 * c);
            // Every lane holds 0..255 after the mask, so the signed pack keeps it as it is.
            const __m128i a = _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(v0, shift), low),
                                              _mm_and_si128(_mm_srl_epi32(v1, shift), low));
            const __m128i b = _mm_packs_epi32(_mm_and_si128(_mm_srl_epi32(v2, shift), low),
                                              _mm_and_si128(_mm_srl_epi32(v3, shift), low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + i), _mm_packus_epi16(a, b));
        }
    }
#endif
    for (; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            if (out[c])
                out[c][i] = src[i * 4 + c];
}

// Rows of a band a worker holds while it packs: its planes, masks and coded rows. Kept per
// thread so that bands do not allocate; the calling thread frees its own at the end.
struct Scratch {
    std::vector<uint8_t> planes;
    std::vector<uint64_t> masks;
    std::vector<uint8_t> coded;
};
thread_local Scratch tScratch;

// Rows per band: about a megabyte of source pixels, at least one row and at most 64.
int32_t bandRowsFor(int32_t width, int channels) {
    const int64_t rowBytes = int64_t(width) * channels;
    return int32_t(std::clamp<int64_t>((int64_t(1) << 20) / std::max<int64_t>(rowBytes, 1), 1, 64));
}

} // namespace

PlaneSource tileSource(const TiledCanvas& canvas, int32_t width, int32_t height) {
    PlaneSource source;
    const int32_t s = canvas.tileSize();
    source.blockWidth = source.blockHeight = s;
    source.blockPitch = int64_t(s) * 4;
    // As readRect: nothing of a tile past the canvas's own edges is read.
    source.clipWidth = canvas.width();
    source.clipHeight = canvas.height();
    source.columns = int32_t((int64_t(width) + s - 1) / s);
    const int32_t rows = int32_t((int64_t(height) + s - 1) / s);
    source.blocks.assign(size_t(source.columns) * size_t(rows), nullptr);
    if (canvas.tileCount() == 0)
        return source;
    for (int32_t ty = 0; ty < rows; ++ty)
        for (int32_t tx = 0; tx < source.columns; ++tx) {
            const std::shared_ptr<Tile> tile = canvas.findTile(tx, ty);
            // Paging in happens here; the workers only read the bytes.
            if (tile && tile->isRgba8())
                source.blocks[size_t(ty) * size_t(source.columns) + size_t(tx)] = tile->pixelsForRead();
        }
    return source;
}

PlaneSource imageSource(const uint8_t* rgba, int32_t width, int32_t height) {
    PlaneSource source;
    source.blocks = {rgba};
    source.blockWidth = width;
    source.blockHeight = height;
    source.columns = 1;
    source.blockPitch = int64_t(width) * 4;
    return source;
}

PlaneSource planeSource(const uint8_t* plane) {
    PlaneSource source;
    source.plane = plane;
    return source;
}

void fillRows(const PlaneSource& source, int32_t width, int32_t y0, int32_t y1, uint8_t* const* dst,
              size_t stride) {
    for (int32_t y = y0; y < y1; ++y) {
        const size_t at = size_t(y - y0) * stride;
        if (source.plane) {
            if (dst[0])
                std::memcpy(dst[0] + at, source.plane + size_t(y) * size_t(width), size_t(width));
            continue;
        }
        uint8_t* rows[4];
        if (y >= source.clipHeight) {
            for (int c = 0; c < 4; ++c)
                if (dst[c])
                    std::memset(dst[c] + at, 0, size_t(width));
            continue;
        }
        const int32_t by = y / source.blockHeight;
        const int64_t inBlock = int64_t(y - by * source.blockHeight) * source.blockPitch;
        for (int32_t bx = 0; bx < source.columns; ++bx) {
            const int32_t x0 = bx * source.blockWidth;
            const int32_t n = std::min(width - x0, source.blockWidth);
            const int32_t shown = std::clamp(source.clipWidth - x0, 0, n);
            for (int c = 0; c < 4; ++c)
                rows[c] = dst[c] ? dst[c] + at + size_t(x0) : nullptr;
            const uint8_t* block = source.blocks[size_t(by) * size_t(source.columns) + size_t(bx)];
            const int32_t split = block ? shown : 0;
            if (split > 0)
                splitRgba(block + inBlock, split, rows);
            for (int c = 0; c < 4; ++c)
                if (rows[c] && split < n)
                    std::memset(rows[c] + split, 0, size_t(n - split));
        }
    }
}

std::vector<PackedPlane> packPlanes(const PlaneSource& source, int32_t width, int32_t height, bool psb,
                                    bool joint) {
    const int channels = source.channels();
    std::vector<PackedPlane> planes(static_cast<size_t>(channels));
    if (width <= 0 || height <= 0)
        return planes;
    const uint64_t area = uint64_t(width) * uint64_t(height);
    const uint64_t countBytes = uint64_t(height) * (psb ? 4 : 2);
    const int32_t bandRows = bandRowsFor(width, channels);
    const int32_t bands = (height + bandRows - 1) / bandRows;
    const size_t words = maskWords(width);
    const size_t rowBound = PsdWriter::packBitsBound(width);

    // A channel's coded size only grows as bands are added, so once the lower bounds of the
    // bands seen so far reach the raw size (of its group: itself, or every channel when
    // joint) its bands need not be coded: it will be stored raw whatever the rest holds.
    const int groups = joint ? 1 : channels;
    std::atomic<uint64_t> bounds[4];
    for (int g = 0; g < groups; ++g)
        bounds[g].store(countBytes * uint64_t(joint ? channels : 1));
    const uint64_t limit = area * uint64_t(joint ? channels : 1);
    std::vector<std::vector<uint32_t>> rowLengths[4];
    for (int c = 0; c < channels; ++c) {
        planes[size_t(c)].bands.resize(size_t(bands));
        rowLengths[c].resize(size_t(bands));
    }

    parallel::forEachIndex(bands, 0, 1, [&](int64_t band) {
        const int32_t y0 = int32_t(band) * bandRows;
        const int32_t y1 = std::min(height, y0 + bandRows);
        const int32_t rows = y1 - y0;
        Scratch& scratch = tScratch;
        scratch.planes.resize(size_t(channels) * size_t(bandRows) * size_t(width) + kCodePadding);
        scratch.masks.resize(size_t(bandRows) * words);
        scratch.coded.resize(size_t(bandRows) * rowBound + kCodePadding);
        uint8_t* dst[4] = {nullptr, nullptr, nullptr, nullptr};
        for (int c = 0; c < channels; ++c)
            dst[c] = scratch.planes.data() + size_t(c) * size_t(rows) * size_t(width);
        fillRows(source, width, y0, y1, dst, size_t(width));
        for (int c = 0; c < channels; ++c) {
            uint64_t bound = 0;
            for (int32_t r = 0; r < rows; ++r) {
                uint64_t* mask = scratch.masks.data() + size_t(r) * words;
                equalNextMask(dst[c] + size_t(r) * size_t(width), width, mask);
                bound += codedSizeLowerBound(mask, width);
            }
            if (bounds[joint ? 0 : c].fetch_add(bound) + bound >= limit)
                continue;
            std::vector<uint32_t>& lengths = rowLengths[c][size_t(band)];
            lengths.resize(size_t(rows));
            size_t at = 0;
            for (int32_t r = 0; r < rows; ++r) {
                const size_t n =
                    codeRowPadded(dst[c] + size_t(r) * size_t(width), width,
                                  scratch.masks.data() + size_t(r) * words, scratch.coded.data() + at);
                lengths[size_t(r)] = uint32_t(n);
                at += n;
            }
            planes[size_t(c)].bands[size_t(band)].assign(scratch.coded.begin(),
                                                         scratch.coded.begin() + ptrdiff_t(at));
        }
    });
    tScratch = Scratch();

    // Every band of a channel was coded unless its group's bound reached the limit.
    bool coded[4] = {false, false, false, false};
    uint64_t jointBytes = 0;
    for (int c = 0; c < channels; ++c) {
        PackedPlane& plane = planes[size_t(c)];
        if (bounds[joint ? 0 : c].load() >= limit)
            continue;
        for (const std::vector<uint8_t>& band : plane.bands)
            plane.rowBytes += band.size();
        coded[c] = countBytes + plane.rowBytes < area;
        jointBytes += countBytes + plane.rowBytes;
    }
    if (joint) {
        const bool all = bounds[0].load() < limit && jointBytes < limit;
        for (int c = 0; c < channels; ++c)
            coded[c] = all;
    }

    uint8_t* rawDst[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int c = 0; c < channels; ++c) {
        PackedPlane& plane = planes[size_t(c)];
        plane.coded = coded[c];
        if (plane.coded) {
            plane.counts.reserve(size_t(countBytes));
            for (const std::vector<uint32_t>& lengths : rowLengths[c])
                for (uint32_t n : lengths) {
                    if (psb)
                        PsdWriter::appendU32(plane.counts, n);
                    else
                        PsdWriter::appendU16(plane.counts, uint16_t(n));
                }
            continue;
        }
        plane.bands.clear();
        plane.bands.shrink_to_fit();
        plane.rowBytes = 0;
        plane.raw.resize(size_t(area));
        rawDst[c] = plane.raw.data();
    }
    if (rawDst[0] || rawDst[1] || rawDst[2] || rawDst[3]) {
        // Raw planes are read again from the source rather than kept from the first pass,
        // which would hold every plane of the layer at full size while it is coded.
        parallel::forEachIndex(bands, 0, 1, [&](int64_t band) {
            const int32_t y0 = int32_t(band) * bandRows;
            const int32_t y1 = std::min(height, y0 + bandRows);
            uint8_t* dst[4] = {nullptr, nullptr, nullptr, nullptr};
            for (int c = 0; c < channels; ++c)
                dst[c] = rawDst[c] ? rawDst[c] + size_t(y0) * size_t(width) : nullptr;
            fillRows(source, width, y0, y1, dst, size_t(width));
        });
    }
    return planes;
}

} // namespace vesk::psdpack
