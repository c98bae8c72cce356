// Canvas proxies: one reduced texture per layer (and per layer mask) that zoomed-out views of
// large canvases sample instead of thousands of tiles. Built on the CPU in parallel, kept
// current from each canvas's change log, on the GPU where the tile is already cached there.
#include "render/canvas_renderer.h"

#include "core/parallel_for.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "render/proxy_block_rule.h"
#include "render/proxy_workers.h"
#include "render/render_stack_of.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

namespace {

// Rebuilds after the first in a frame stop once this much of the frame went on them.
constexpr int64_t kRebuildCutOffMs = 39;
// Proxy mips are regenerated at most this often (besides forced and factor-1 frames).
constexpr int64_t kProxyUpdateIntervalMs = 120;

uint64_t proxyBytesFor(int proxyWidth, int proxyHeight, bool withMask) {
    const uint64_t one = uint64_t(proxyWidth) * uint64_t(proxyHeight) * 16ull / 3ull;
    return withMask ? one * 2 : one;
}

bool isShownPixelLayer(const RenderLayer& layer) {
    return layer.kind == RenderLayer::Pixels && layer.effectivelyVisible && !layer.adjustment && layer.pixels;
}

// A layer without a tile draws nothing, from its tiles as from a proxy: it is drawn from its
// tiles, so that fifty empty layers of a huge canvas cost no proxy build and no texture.
bool wantsProxy(const RenderLayer& layer) {
    return isShownPixelLayer(layer) && layer.pixels->tileCount() > 0;
}

// num / den rounded to the nearest integer, halves up, capped at 255: floor((2 num + den) /
// (2 den)) by a multiply with the rounded-up reciprocal, exact while 2 num + den < 2^34
// (sums of at most 256 x 256 pixels stay below that).
struct RoundedDivider {
    uint64_t den = 1;
    uint64_t magic = 0; // ceil(2^64 / (2 den))
    explicit RoundedDivider(uint64_t d) : den(d), magic(~uint64_t(0) / (2 * d) + 1) {}
    uint8_t operator()(uint64_t num) const {
        const uint64_t t = 2 * num + den;
        const uint64_t k = uint64_t((unsigned __int128)t * magic >> 64);
        return uint8_t(std::min<uint64_t>(k, 255));
    }
};

} // namespace

int64_t CanvasRenderer::proxyNowMs() const {
    if (proxyClock_)
        return proxyClock_();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- the CPU block rule

namespace {

// Whether the block rule of a tile takes the kernel's whole-tile road: premultiplied, the
// tile wholly inside the canvas, a size and factor the kernel has a road for.
bool takesWholeTileRoad(const Tile& tile, int factor, int canvasWidth, int canvasHeight, bool premultiplied) {
    const int n = tile.size();
    return premultiplied && tile.isRgba8() && tile.tx() >= 0 && tile.ty() >= 0 &&
           int64_t(tile.tx() + 1) * n <= canvasWidth && int64_t(tile.ty() + 1) * n <= canvasHeight &&
           proxy_block_rule::fastPathFor(n, std::max(factor, 1));
}

// The block rule for one tile into out, rows outStride bytes apart.
// following: the pixels of the tile the caller downsamples next, or null (see the kernel).
void downsampleTileInto(Tile& tile, int factor, int canvasWidth, int canvasHeight, bool premultiplied,
                        uint8_t* out, size_t outStride, const uint8_t* following = nullptr) {
    const int n = tile.size();
    const int f = std::max(factor, 1);
    const int s = n / f;
    const auto clearOut = [&] {
        for (int y = 0; y < s; ++y)
            std::memset(out + size_t(y) * outStride, 0, size_t(s) * 4);
    };
    if (!tile.isRgba8())
        return clearOut();
    const uint8_t* px = tile.residentPixels();
    const int64_t originX = int64_t(tile.tx()) * n;
    const int64_t originY = int64_t(tile.ty()) * n;
    // Pixels of the tile that lie inside the canvas; outside ones count as clear.
    const int x0 = int(std::clamp<int64_t>(-originX, 0, n));
    const int y0 = int(std::clamp<int64_t>(-originY, 0, n));
    const int x1 = int(std::clamp<int64_t>(canvasWidth - originX, 0, n));
    const int y1 = int(std::clamp<int64_t>(canvasHeight - originY, 0, n));
    if (x0 >= x1 || y0 >= y1)
        return clearOut();
    if (takesWholeTileRoad(tile, f, canvasWidth, canvasHeight, premultiplied))
        return proxy_block_rule::wholeTilePremultiplied(px, n, f, out, outStride, following);
    clearOut();
    if (f == 1) {
        // The rule over blocks of one pixel: a division per texel in the loop below, where a
        // layer's mask (straight) and a cut tile take these few integer steps.
        for (int y = y0; y < y1; ++y) {
            const uint8_t* p = px + (size_t(y) * size_t(n) + size_t(x0)) * 4;
            uint8_t* o = out + size_t(y) * outStride + size_t(x0) * 4;
            for (int x = x0; x < x1; ++x, p += 4, o += 4) {
                const unsigned a = p[3];
                if (a == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    o[c] = premultiplied ? uint8_t((unsigned(p[c]) * a + 127u) / 255u) : p[c];
                o[3] = uint8_t(a);
            }
        }
        return;
    }
    const uint64_t area = uint64_t(f) * uint64_t(f);
    const RoundedDivider colourOf(255 * area);
    const RoundedDivider alphaOf(area);
    for (int oy = 0; oy < s; ++oy) {
        const int by0 = std::max(oy * f, y0);
        const int by1 = std::min(oy * f + f, y1);
        if (by0 >= by1)
            continue;
        for (int ox = 0; ox < s; ++ox) {
            const int bx0 = std::max(ox * f, x0);
            const int bx1 = std::min(ox * f + f, x1);
            if (bx0 >= bx1)
                continue;
            // Sums in units of 1/255 (alpha) and 1/255^2 (colour times alpha), exact.
            uint64_t r = 0, g = 0, b = 0, a = 0;
            for (int y = by0; y < by1; ++y) {
                const uint8_t* p = px + (size_t(y) * size_t(n) + size_t(bx0)) * 4;
                uint32_t rr = 0, gg = 0, bb = 0, aa = 0;
                for (int x = bx0; x < bx1; ++x, p += 4) {
                    const uint32_t al = p[3];
                    rr += uint32_t(p[0]) * al;
                    gg += uint32_t(p[1]) * al;
                    bb += uint32_t(p[2]) * al;
                    aa += al;
                }
                r += rr;
                g += gg;
                b += bb;
                a += aa;
            }
            if (a == 0)
                continue;
            uint8_t* o = out + size_t(oy) * outStride + size_t(ox) * 4;
            if (premultiplied) {
                // (sum of c * a) / (f * f), in bytes: sum(C * A) / (255 * f * f).
                o[0] = colourOf(r);
                o[1] = colourOf(g);
                o[2] = colourOf(b);
            } else {
                const RoundedDivider byAlpha(a);
                o[0] = byAlpha(r);
                o[1] = byAlpha(g);
                o[2] = byAlpha(b);
            }
            o[3] = alphaOf(a);
        }
    }
}

} // namespace

void CanvasRenderer::downsampleTileBlock(Tile& tile, int factor, int canvasWidth, int canvasHeight,
                                         bool premultiplied, uint8_t* out) {
    const int s = tile.size() / std::max(factor, 1);
    downsampleTileInto(tile, factor, canvasWidth, canvasHeight, premultiplied, out, size_t(s) * 4);
}

void CanvasRenderer::downsampleCanvas(TiledCanvas& canvas, int factor, int proxyWidth, int proxyHeight,
                                      bool premultiplied, uint8_t* out, int maxThreads) {
    const int n = canvas.tileSize();
    const int s = n / std::max(factor, 1);
    if (s <= 0 || proxyWidth <= 0 || proxyHeight <= 0) {
        std::memset(out, 0, size_t(std::max(proxyWidth, 0)) * size_t(std::max(proxyHeight, 0)) * 4);
        return;
    }
    // One slot a block of the proxy, null where the canvas has no tile: every texel of out is
    // written once, by the worker that owns its block, so out needs no clearing first.
    const int columns = (proxyWidth + s - 1) / s;
    const int rows = (proxyHeight + s - 1) / s;
    std::vector<Tile*> blocks(size_t(columns) * size_t(rows), nullptr);
    // Paged in and stamped on this thread; the workers only read resident bytes.
    for (const auto& [key, tile] : canvas.tiles()) {
        tile->pixelsForRead();
        tile->clearInChangeLog();
        if (key.tx < 0 || key.ty < 0 || key.tx >= columns || key.ty >= rows)
            continue;
        blocks[size_t(key.ty) * size_t(columns) + size_t(key.tx)] = tile.get();
    }
    const int W = canvas.width();
    const int H = canvas.height();
    const size_t stride = size_t(proxyWidth) * 4;
    const int64_t count = int64_t(blocks.size());
    const auto destination = [&](int64_t i) {
        return out + size_t(i / columns) * size_t(s) * stride + size_t(i % columns) * size_t(s) * 4;
    };
    const auto blockDone = [&](int64_t i, const uint8_t* following, std::vector<uint8_t>& edge) {
        const int dx = int(i % columns) * s;
        const int dy = int(i / columns) * s;
        const int bw = std::min(s, proxyWidth - dx);
        const int bh = std::min(s, proxyHeight - dy);
        uint8_t* dst = destination(i);
        Tile* tile = blocks[size_t(i)];
        if (!tile) {
            for (int y = 0; y < bh; ++y)
                std::memset(dst + size_t(y) * stride, 0, size_t(bw) * 4);
        } else if (bw == s && bh == s) {
            downsampleTileInto(*tile, factor, W, H, premultiplied, dst, stride, following);
        } else {
            // A block cut by the proxy's right or bottom side.
            edge.resize(size_t(s) * size_t(s) * 4);
            downsampleTileInto(*tile, factor, W, H, premultiplied, edge.data(), size_t(s) * 4);
            for (int y = 0; y < bh; ++y)
                std::memcpy(dst + size_t(y) * stride, edge.data() + size_t(y) * size_t(s) * 4,
                            size_t(bw) * 4);
        }
    };
    // Tiles are taken from a shared counter rather than in fixed chunks: on a busy machine the
    // workers get unequal shares of the cores, and the slowest fixed chunk would hold up the
    // join. At factor 2 they are taken two at a time, and the whole tiles of a pair go to the
    // kernel together, which reads them side by side: two streams of reads keep a core's
    // memory road busier than one. Each worker claims its next tiles before working on the
    // current ones, so that the kernel can fetch their first rows while it ends these.
    // Every thread asked for: the reads are bound by memory, and each worker adds its core's
    // share of it. A cap of six measured a fifth slower than thirteen on 13 cores (load 2-4).
    // The workers are threads kept between calls (render/proxy_workers.h).
    const int64_t group = factor == 2 ? 2 : 1;
    // A block wholly inside the proxy whose tile takes the whole-tile road (a cut block is
    // copied out of a buffer of its own).
    const auto wholeBlock = [&](int64_t i) {
        const Tile* tile = blocks[size_t(i)];
        return tile && (i % columns + 1) * s <= proxyWidth && (i / columns + 1) * s <= proxyHeight &&
               takesWholeTileRoad(*tile, factor, W, H, premultiplied);
    };
    const auto pixelsOf = [&](int64_t i) -> const uint8_t* {
        Tile* tile = i < count ? blocks[size_t(i)] : nullptr;
        return tile && tile->isRgba8() ? tile->residentPixels() : nullptr;
    };
    const int workers = parallel::workerCount(count, maxThreads, 1);
    std::atomic<int64_t> next{0};
    const auto work = [&](int) {
        std::vector<uint8_t> edge;
        int64_t i = next.fetch_add(group, std::memory_order_relaxed);
        while (i < count) {
            const int64_t j = next.fetch_add(group, std::memory_order_relaxed);
            const int64_t end = std::min(i + group, count);
            const uint8_t* pixels[proxy_block_rule::kMostTilesAtOnce];
            uint8_t* outs[proxy_block_rule::kMostTilesAtOnce];
            int whole = 0;
            for (int64_t k = i; k < end; ++k) {
                if (wholeBlock(k)) {
                    pixels[whole] = blocks[size_t(k)]->residentPixels();
                    outs[whole++] = destination(k);
                } else {
                    blockDone(k, pixelsOf(k + 1 < end ? k + 1 : j), edge);
                }
            }
            if (whole > 0) {
                const uint8_t* following[proxy_block_rule::kMostTilesAtOnce];
                for (int k = 0; k < whole; ++k)
                    following[k] = pixelsOf(j + k);
                proxy_block_rule::wholeTilesPremultiplied(pixels, outs, whole, n, factor, stride, following);
            }
            i = j;
        }
    };
    proxy_workers::run(workers, work);
}

CanvasRenderer::ProxyBuffer CanvasRenderer::proxyBuffer(int proxyWidth, int proxyHeight) {
    const size_t bytes = size_t(std::max(proxyWidth, 0)) * size_t(std::max(proxyHeight, 0)) * 4;
    constexpr size_t kHugePage = size_t(2) << 20;
    const bool huge = bytes >= kHugePage;
    const std::align_val_t alignment = std::align_val_t(huge ? kHugePage : 64);
    auto* p = static_cast<uint8_t*>(::operator new[](std::max<size_t>(bytes, 1), alignment));
#if defined(__linux__)
    if (huge)
        madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE); // a hint: refused, it changes nothing
#endif
    return ProxyBuffer(p, AlignedFree{alignment});
}

void CanvasRenderer::halveMipLevel(const uint8_t* level, int width, int height, uint8_t* out,
                                   int maxThreads) {
    if (!level || !out || width <= 0 || height <= 0)
        return;
    const int w = std::max(1, width / 2);
    const int h = std::max(1, height / 2);
    const size_t rowBytes = size_t(width) * 4;
    // The second texel of a pair: one on, or the same one where the side is a single texel.
    const size_t nextColumn = width > 1 ? 4 : 0;
    const size_t nextRow = height > 1 ? rowBytes : 0;
    parallel::forChunks(h, maxThreads, 16, [&](int64_t begin, int64_t end) {
        for (int64_t y = begin; y < end; ++y) {
            const uint8_t* r0 = level + size_t(y) * 2 * nextRow;
            const uint8_t* r1 = r0 + nextRow;
            uint8_t* o = out + size_t(y) * size_t(w) * 4;
            int x = 0;
#if defined(__SSE2__)
            // Two texels a step from four of each row: the rows summed on 16-bit lanes, then
            // each texel's pair of columns.
            if (nextColumn != 0) {
                const __m128i zero = _mm_setzero_si128();
                const __m128i two = _mm_set1_epi16(2);
                for (; x + 2 <= w; x += 2) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + size_t(x) * 8));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + size_t(x) * 8));
                    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
                    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
                    const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(lo, _mm_srli_si128(lo, 8)),
                                                            _mm_add_epi16(hi, _mm_srli_si128(hi, 8)));
                    const __m128i texels = _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + size_t(x) * 4),
                                     _mm_packus_epi16(texels, texels));
                }
            }
#endif
            for (; x < w; ++x) {
                const size_t at = size_t(x) * 2 * nextColumn;
                for (int c = 0; c < 4; ++c)
                    o[size_t(x) * 4 + size_t(c)] =
                        uint8_t((unsigned(r0[at + size_t(c)]) + r0[at + nextColumn + size_t(c)] +
                                 r1[at + size_t(c)] + r1[at + nextColumn + size_t(c)] + 2u) >>
                                2);
            }
        }
    });
}

// ---------------------------------------------------------------- textures

void CanvasRenderer::setProxyFilter(GLuint texture) {
    const bool smooth = tileCache_.samplingMode() == 1;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void CanvasRenderer::buildProxyFull(GLuint& texture, int proxyWidth, int proxyHeight, int texelsPerTile,
                                    int factor, TiledCanvas& canvas, bool premultiplied, bool coarse) {
    (void)texelsPerTile; // follows from the canvas's tile size and the factor
    if (proxyWidth <= 0 || proxyHeight <= 0)
        return;
    // A side of one texel has nothing to halve: such a proxy is built whole.
    coarse = coarse && proxyWidth > 1 && proxyHeight > 1;
    // The texture's own level 0: the proxy's, or its first halving's.
    const int baseWidth = coarse ? proxyWidth / 2 : proxyWidth;
    const int baseHeight = coarse ? proxyHeight / 2 : proxyHeight;
    ProxyBuffer own;
    uint8_t* buffer = nullptr;
    if (proxyStagingBatches_ > 0) {
        const size_t bytes = size_t(proxyWidth) * size_t(proxyHeight) * 4;
        if (bytes > proxyStagingBytes_) {
            proxyStaging_ = proxyBuffer(proxyWidth, proxyHeight);
            proxyStagingBytes_ = bytes;
        }
        buffer = proxyStaging_.get();
    } else {
        own = proxyBuffer(proxyWidth, proxyHeight);
        buffer = own.get();
    }
    downsampleCanvas(canvas, factor, proxyWidth, proxyHeight, premultiplied, buffer);
    canvas.trimChangeLog();
    changeCursors_[&canvas] = canvas.changeLogEnd();
    // A texture of another size is made anew: its storage is immutable.
    if (texture) {
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        if (w != baseWidth || h != baseHeight)
            deleteTexture(texture);
    }
    if (!texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        int levels = 1;
        for (int side = std::max(baseWidth, baseHeight); side > 1; side /= 2)
            ++levels;
        glTexStorage2D(GL_TEXTURE_2D, levels, GL_RGBA8, baseWidth, baseHeight);
    }
    setProxyFilter(texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (!coarse)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, proxyWidth, proxyHeight, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    // The mip chain made here on every thread rather than by glGenerateMipmap, which on a
    // software rasteriser runs on its own few threads: 57 ms for a 4096 x 4096 proxy with two
    // of them (14 ms with thirteen), against 10 ms here, the upload of a third more bytes
    // included. Each level comes from the one above, alternately into a buffer of the first
    // level's size and into the full-size one, whose level 0 the upload has already copied
    // (or, coarse, which the first halving has read and nothing uploads).
    ProxyBuffer half = proxyBuffer(std::max(1, proxyWidth / 2), std::max(1, proxyHeight / 2));
    uint8_t* from = buffer;
    uint8_t* into = half.get();
    int w = proxyWidth, h = proxyHeight;
    const int skipped = coarse ? 1 : 0;
    for (int level = 1; w > 1 || h > 1; ++level) {
        halveMipLevel(from, w, h, into);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        glTexSubImage2D(GL_TEXTURE_2D, level - skipped, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, into);
        std::swap(from, into);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void CanvasRenderer::uploadProxyBlock(GLuint texture, const LayerProxy& proxy, int32_t tx, int32_t ty,
                                      int blockWidth, int blockHeight, const uint8_t* texels) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, proxy.texelsPerTile);
    glTexSubImage2D(GL_TEXTURE_2D, 0, tx * proxy.texelsPerTile, ty * proxy.texelsPerTile, blockWidth,
                    blockHeight, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void CanvasRenderer::downsampleBlockOnGpu(GLuint tileTexture, GLuint proxyTexture, const LayerProxy& proxy,
                                          int32_t tx, int32_t ty, int blockWidth, int blockHeight) {
    const RendererProgram id = RendererProgram::ProxyDownsample;
    glUseProgram(ensureProgram(id));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tileTexture);
    // uTile samples unit 0, the sampler's default.
    glBindImageTexture(0, proxyTexture, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    const int n = proxy.texelsPerTile * proxy.factor;
    glUniform1i(uniformLocation(id, "uFactor"), proxy.factor);
    glUniform2i(uniformLocation(id, "uDstOffset"), tx * proxy.texelsPerTile, ty * proxy.texelsPerTile);
    glUniform2i(uniformLocation(id, "uBlockSize"), blockWidth, blockHeight);
    glUniform2i(uniformLocation(id, "uSrcOrigin"), tx * n, ty * n);
    glUniform2i(uniformLocation(id, "uCanvasMax"), proxy.canvasWidth, proxy.canvasHeight);
    glDispatchCompute(GLuint((blockWidth + 7) / 8), GLuint((blockHeight + 7) / 8), 1);
    ++gpuProxyBlocks_;
}

void CanvasRenderer::warmProxyDownsample() {
    const RendererProgram id = RendererProgram::ProxyDownsample;
    const GLuint program = ensureProgram(id);
    if (!program)
        return;
    // Textures as the pass meets them: a tile's (with the tile cache's filter) and a proxy's.
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    const GLint filter = tileCache_.samplingMode() == 1 ? GL_LINEAR : GL_NEAREST;
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glBindImageTexture(0, textures[1], 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glUniform1i(uniformLocation(id, "uFactor"), 1);
    glUniform2i(uniformLocation(id, "uDstOffset"), 0, 0);
    glUniform2i(uniformLocation(id, "uBlockSize"), 1, 1);
    glUniform2i(uniformLocation(id, "uSrcOrigin"), 0, 0);
    glUniform2i(uniformLocation(id, "uCanvasMax"), 1, 1);
    glDispatchCompute(1, 1, 1);
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    glBindImageTexture(0, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    boundTile_ = {};
    glDeleteTextures(2, textures);
}

// ---------------------------------------------------------------- entries

LayerProxy& CanvasRenderer::proxyEntry(const void* key) {
    LayerProxy& proxy = proxies_[key];
    if (proxy.layer.expired() && (proxy.colourTexture || proxy.maskTexture || proxy.pixels))
        resetProxy(proxy);
    return proxy;
}

void CanvasRenderer::resetProxy(LayerProxy& proxy) {
    deleteTexture(proxy.colourTexture);
    deleteTexture(proxy.maskTexture);
    if (proxy.pixels)
        changeCursors_.erase(proxy.pixels);
    if (proxy.mask)
        changeCursors_.erase(proxy.mask);
    proxy = LayerProxy{};
}

bool CanvasRenderer::proxyCurrent(const LayerProxy& proxy, const RenderLayer& layer, int width,
                                  int height) const {
    const int factor = proxyFactorFor(width, height);
    const bool withMask = layer.mask && layer.maskEnabled;
    return !proxy.layer.expired() && !proxy.stale && !proxy.coarse && proxy.colourTexture &&
           proxy.proxyWidth == proxySideFor(width, factor) &&
           proxy.proxyHeight == proxySideFor(height, factor) && proxy.factor == factor &&
           proxy.hasMask == withMask;
}

void CanvasRenderer::buildProxyTextures(LayerProxy& proxy, TiledCanvas& pixels, TiledCanvas* mask,
                                        bool coarse) {
    const int W = pixels.width();
    const int H = pixels.height();
    const int factor = proxyFactorFor(W, H);
    proxy.canvasWidth = W;
    proxy.canvasHeight = H;
    proxy.factor = factor;
    proxy.texelsPerTile = pixels.tileSize() / factor;
    proxy.proxyWidth = proxySideFor(W, factor);
    proxy.proxyHeight = proxySideFor(H, factor);
    coarse = coarse && proxy.proxyWidth > 1 && proxy.proxyHeight > 1;
    buildProxyFull(proxy.colourTexture, proxy.proxyWidth, proxy.proxyHeight, proxy.texelsPerTile, factor,
                   pixels, true, coarse);
    if (mask)
        buildProxyFull(proxy.maskTexture, proxy.proxyWidth, proxy.proxyHeight, proxy.texelsPerTile, factor,
                       *mask, false, coarse);
    else
        deleteTexture(proxy.maskTexture);
    proxy.coarse = coarse;
    proxy.hasMask = mask != nullptr;
    proxy.pixels = &pixels;
    proxy.mask = mask;
    proxy.bytes = coarse ? proxyBytesFor(proxy.proxyWidth / 2, proxy.proxyHeight / 2, proxy.hasMask)
                         : proxyBytesFor(proxy.proxyWidth, proxy.proxyHeight, proxy.hasMask);
    proxy.stale = false;
    proxy.resized = false;
    proxy.colourMipsDirty = false;
    proxy.maskMipsDirty = false;
    noteProxyWrite(proxy);
}

// ---------------------------------------------------------------- keeping a proxy current

bool CanvasRenderer::updateProxyBlocks(LayerProxy& proxy, TiledCanvas& canvas, GLuint texture,
                                       bool premultiplied, int gpuSlot) {
    auto cursor = changeCursors_.find(&canvas);
    int64_t position = cursor == changeCursors_.end() ? -1 : cursor->second;
    struct Visitor {
        CanvasRenderer& r;
        LayerProxy& proxy;
        GLuint texture;
        bool premultiplied;
        int gpuSlot;
        int W, H;
        bool changed = false;
        bool usedGpu = false;
        std::vector<uint8_t> block;

        bool blockOf(TileKey key, int& bw, int& bh) const {
            const int s = proxy.texelsPerTile;
            if (key.tx < 0 || key.ty < 0)
                return false;
            bw = std::min<int64_t>(s, proxy.proxyWidth - int64_t(key.tx) * s);
            bh = std::min<int64_t>(s, proxy.proxyHeight - int64_t(key.ty) * s);
            return bw > 0 && bh > 0;
        }
        void present(TileKey key, const std::shared_ptr<Tile>& tile) {
            tile->clearInChangeLog();
            int bw = 0, bh = 0;
            if (!blockOf(key, bw, bh))
                return;
            changed = true;
            const GLuint program = gpuSlot >= 0 ? r.ensureProgram(RendererProgram::ProxyDownsample) : 0;
            if (gpuSlot >= 0 && program) {
                if (TileTextureEntry* entry = r.tileCache_.find(tileCacheKey(gpuSlot, key.tx, key.ty))) {
                    if (r.tileCache_.isStale(*entry, *tile)) {
                        const int saved = r.tileCache_.currentSlot();
                        r.tileCache_.setCurrentSlot(gpuSlot);
                        r.tileCache_.upload(tile);
                        tile->markDirty(false);
                        r.tileCache_.setCurrentSlot(saved);
                    }
                    r.downsampleBlockOnGpu(entry->texture, texture, proxy, key.tx, key.ty, bw, bh);
                    usedGpu = true;
                    return;
                }
            }
            tile->pixelsForRead();
            block.resize(size_t(proxy.texelsPerTile) * size_t(proxy.texelsPerTile) * 4);
            downsampleTileBlock(*tile, proxy.factor, W, H, premultiplied, block.data());
            r.uploadProxyBlock(texture, proxy, key.tx, key.ty, bw, bh, block.data());
        }
        void missing(TileKey key) {
            int bw = 0, bh = 0;
            if (!blockOf(key, bw, bh))
                return;
            changed = true;
            block.assign(size_t(proxy.texelsPerTile) * size_t(proxy.texelsPerTile) * 4, 0);
            r.uploadProxyBlock(texture, proxy, key.tx, key.ty, bw, bh, block.data());
        }
    } visitor{*this,          proxy,           texture, premultiplied, gpuSlot,
              canvas.width(), canvas.height(), false,   false,         {}};

    if (position < 0 || !canvas.changesSince(position, visitor)) {
        // The log was trimmed past what this proxy has seen: every tile again.
        GLuint t = texture;
        buildProxyFull(t, proxy.proxyWidth, proxy.proxyHeight, proxy.texelsPerTile, proxy.factor, canvas,
                       premultiplied);
        if (premultiplied)
            proxy.colourTexture = t;
        else
            proxy.maskTexture = t;
        noteProxyWrite(proxy);
        return false; // mips made by the rebuild
    }
    changeCursors_[&canvas] = position;
    if (visitor.changed)
        noteProxyWrite(proxy);
    if (visitor.usedGpu)
        glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT | GL_TEXTURE_FETCH_BARRIER_BIT |
                        GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return visitor.changed;
}

void CanvasRenderer::updateLayerProxy(const std::shared_ptr<const void>& layer, TiledCanvas* pixels,
                                      TiledCanvas* mask, int layerIndex) {
    if (!layer || !pixels)
        return;
    LayerProxy& proxy = proxyEntry(layer.get());
    proxy.layer = layer;
    proxy.lastProxyFrame = proxyFrame_;

    const int W = pixels->width();
    const int H = pixels->height();
    const int factor = proxyFactorFor(W, H);
    const int pw = proxySideFor(W, factor);
    const int ph = proxySideFor(H, factor);
    const bool withMask = mask != nullptr;
    // A coarse proxy takes no block updates (they land in the full-size level): a change, or a
    // zoom that reads the full level, has it built whole now; otherwise the walk's end does.
    const auto changed = [this](const TiledCanvas* canvas) {
        const auto it = changeCursors_.find(canvas);
        return it == changeCursors_.end() || it->second != canvas->changeLogEnd();
    };
    const bool owedNow = proxy.coarse && (!coarseProxyFrame_ || changed(pixels) || (mask && changed(mask)));
    const bool rebuild = proxy.stale || !proxy.colourTexture || proxy.proxyWidth != pw ||
                         proxy.proxyHeight != ph || proxy.factor != factor || proxy.hasMask != withMask ||
                         owedNow;
    if (!rebuild && proxy.coarse) {
        proxyWorkPending_ = true;
        return;
    }
    if (rebuild) {
        // After a coarse build the frame takes no more resized proxies: it is there to bring
        // the new size on screen soon, and those still waiting show their old textures
        // stretched meanwhile.
        const bool afterCoarse = coarseBuiltThisWalk_ && proxy.resized && proxy.colourTexture;
        if (inProxyWalk_ && proxyRebuilds_ > 0 &&
            (afterCoarse || proxyNowMs() - proxyRebuildStartMs_ > kRebuildCutOffMs)) {
            // Deferred, never dropped: stale stays and the caller asks for another frame.
            const bool changedShape = proxy.pixels != pixels || proxy.proxyWidth != pw ||
                                      proxy.proxyHeight != ph || proxy.factor != factor;
            if (!proxy.resized && changedShape) {
                deleteTexture(proxy.colourTexture);
                deleteTexture(proxy.maskTexture);
                proxy.hasMask = false;
                noteProxyWrite(proxy);
            }
            proxy.stale = true;
            proxyWorkPending_ = true;
            return;
        }
        ++proxyRebuilds_;
        // After a resize the new size's first frame is the one waited for: at a zoom that
        // reads no full-size level, a quarter of the texture now and the rest later.
        const bool coarse = inProxyWalk_ && coarseProxyFrame_ && proxy.resized && !owedNow;
        buildProxyTextures(proxy, *pixels, mask, coarse);
        if (proxy.coarse) {
            proxyWorkPending_ = true;
            coarseBuiltThisWalk_ = true;
        }
        return;
    }
    if (updateProxyBlocks(proxy, *pixels, proxy.colourTexture, true, layerIndex))
        proxy.colourMipsDirty = true;
    if (mask && proxy.maskTexture && updateProxyBlocks(proxy, *mask, proxy.maskTexture, false, -1))
        proxy.maskMipsDirty = true;
    if (proxyUpdatesAllowed_) {
        for (auto [texture, dirty] : {std::pair{proxy.colourTexture, &proxy.colourMipsDirty},
                                      std::pair{proxy.maskTexture, &proxy.maskMipsDirty}}) {
            if (!*dirty || !texture)
                continue;
            glBindTexture(GL_TEXTURE_2D, texture);
            glGenerateMipmap(GL_TEXTURE_2D);
            *dirty = false;
            noteProxyWrite(proxy);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void CanvasRenderer::runProxyWalk(const RenderStack& stack, int factor) {
    QElapsedTimer walkTimer;
    walkTimer.start();
    if (takeReadbackDrained())
        proxyForce_ = true;
    const int64_t now = proxyNowMs();
    proxyUpdatesAllowed_ = factor == 1 || proxyForce_ || proxyLastUpdateMs_ < 0 ||
                           now - proxyLastUpdateMs_ >= kProxyUpdateIntervalMs;
    proxyRebuildStartMs_ = now;
    proxyRebuilds_ = 0;
    coarseProxyFrame_ = lastZoom_ * float(factor) <= kCoarseProxyZoom;
    coarseBuiltThisWalk_ = false;
    const ProxyStagingBatch batch(*this);
    inProxyWalk_ = true;
    for (int i = 0; i < int(stack.layers.size()); ++i) {
        const RenderLayer& layer = stack.layers[size_t(i)];
        if (!wantsProxy(layer)) {
            // A layer emptied since its proxy was built would still show it: the proxy goes.
            const auto it = isShownPixelLayer(layer) ? proxies_.find(layer.identity) : proxies_.end();
            if (it != proxies_.end()) {
                resetProxy(it->second);
                proxies_.erase(it);
            }
            continue;
        }
        const std::shared_ptr<const void> owner = layer.owner.lock();
        if (!owner)
            continue; // a layer without an owner is drawn from its tiles
        updateLayerProxy(owner, layer.pixels, layer.mask && layer.maskEnabled ? layer.mask : nullptr, i);
    }
    if (proxyRebuilds_ == 0)
        completeCoarseProxies(stack);
    inProxyWalk_ = false;
    if (proxyUpdatesAllowed_) {
        proxyLastUpdateMs_ = proxyNowMs();
        proxyForce_ = false;
    }
    const qint64 micros = walkTimer.nsecsElapsed() / 1000;
    if (micros > 500)
        qDebug().noquote() << QStringLiteral("[perf] proxy update ") + QString::number(micros / 1000.0) +
                                  QStringLiteral("ms");
}

void CanvasRenderer::completeCoarseProxies(const RenderStack& stack) {
    // Called only after a walk without rebuilds, so the walk's pending work was the coarse
    // proxies' alone: it stands while one of them is left.
    bool left = false;
    for (const RenderLayer& layer : stack.layers) {
        if (!wantsProxy(layer))
            continue;
        const auto it = proxies_.find(layer.identity);
        if (it == proxies_.end() || !it->second.coarse || it->second.layer.expired())
            continue;
        if (proxyRebuilds_ > 0 && proxyNowMs() - proxyRebuildStartMs_ > kRebuildCutOffMs) {
            left = true;
            break;
        }
        ++proxyRebuilds_;
        buildProxyTextures(it->second, *layer.pixels, layer.mask && layer.maskEnabled ? layer.mask : nullptr);
    }
    proxyWorkPending_ = left;
}

// ---------------------------------------------------------------- readiness and warming

bool CanvasRenderer::layerStackProxiesReady(const RenderStack& stack) const {
    if (stack.tileFormat == 1)
        return true; // never drawn from proxies
    for (const RenderLayer& layer : stack.layers) {
        if (!wantsProxy(layer))
            continue;
        const auto it = proxies_.find(layer.identity);
        if (it == proxies_.end() ||
            !proxyCurrent(it->second, layer, layer.pixels->width(), layer.pixels->height()))
            return false;
    }
    return true;
}

bool CanvasRenderer::layerStackProxiesReady(const LayerStack& stack) const {
    return layerStackProxiesReady(renderStackOf(stack));
}

bool CanvasRenderer::warmLayerStackProxies(const RenderStack& stack, long long budgetMs) {
    if (!initialised_ || stack.tileFormat == 1)
        return false;
    const int64_t start = proxyNowMs();
    bool ranOut = false;
    const ProxyStagingBatch batch(*this);
    for (const RenderLayer& layer : stack.layers) {
        if (!wantsProxy(layer))
            continue;
        const std::shared_ptr<const void> owner = layer.owner.lock();
        if (!owner)
            continue;
        LayerProxy& proxy = proxyEntry(layer.identity);
        if (proxyCurrent(proxy, layer, layer.pixels->width(), layer.pixels->height())) {
            proxy.layer = owner;
            continue;
        }
        if (proxyNowMs() - start >= budgetMs) {
            ranOut = true;
            continue;
        }
        buildProxyTextures(proxy, *layer.pixels, layer.mask && layer.maskEnabled ? layer.mask : nullptr);
        proxy.layer = owner;
        proxy.lastProxyFrame = 0;
    }
    return ranOut;
}

bool CanvasRenderer::warmLayerStackProxies(const LayerStack& stack, long long budgetMs) {
    return warmLayerStackProxies(renderStackOf(stack), budgetMs);
}

} // namespace vesk
