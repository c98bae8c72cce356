#include "brush/stroke_pass_commit.h"

#include "brush/stroke_pass.h"
#include "core/blend_mode.h"
#include "core/colour.h"
#include "core/colour_math.h"
#include "core/compositing.h"
#include "core/parallel_for.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cstring>

// VESK_COMMIT_SCALAR builds the scalar Normal commit on x86-64 too, to compare.
#if defined(__SSE2__) && !defined(VESK_COMMIT_SCALAR)
#include <emmintrin.h>
#define VESK_COMMIT_SSE2 1
#endif

namespace vesk::strokepass {

namespace {

inline float unit(uint8_t b) {
    return float(b) * (1.0f / 255.0f);
}

inline uint8_t toByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline float luma(float r, float g, float b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

// The part of a tile at key (tx, ty) that lies inside a w x h canvas, tile-local; false when none.
bool insideCanvas(int32_t tx, int32_t ty, int32_t size, int32_t w, int32_t h, int32_t& x0, int32_t& y0,
                  int32_t& x1, int32_t& y1) {
    const int64_t ox = int64_t(tx) * size, oy = int64_t(ty) * size;
    x0 = int32_t(std::clamp<int64_t>(-ox, 0, size));
    y0 = int32_t(std::clamp<int64_t>(-oy, 0, size));
    x1 = int32_t(std::clamp<int64_t>(int64_t(w) - ox, 0, size));
    y1 = int32_t(std::clamp<int64_t>(int64_t(h) - oy, 0, size));
    return x0 < x1 && y0 < y1;
}

} // namespace

namespace {

// Walks the job's pixels that the buffer covers; pixel(s, d, next) returns false to leave d as
// it is, else fills next, which is written when it differs. A template so each commit's body
// stays inline in the loop.
template <typename Pixel> void walkCommitRows(CommitJob& job, int32_t tileSize, Pixel pixel) {
    for (int32_t row = job.y0; row < job.y1; ++row) {
        const size_t base = (size_t(row) * size_t(tileSize) + size_t(job.x0)) * 4;
        const uint8_t* s = job.source + base;
        uint8_t* d = job.target + base;
        for (int32_t col = job.x0; col < job.x1; ++col, s += 4, d += 4) {
            if (s[3] == 0)
                continue;
            uint8_t next[4];
            if (!pixel(s, d, next))
                continue;
            if (std::memcmp(next, d, 4) != 0) {
                std::memcpy(d, next, 4);
                job.wrote = true;
            }
        }
    }
}

inline void storeColour(const Colour& c, uint8_t* next) {
    next[0] = toByte(c.r);
    next[1] = toByte(c.g);
    next[2] = toByte(c.b);
    next[3] = toByte(c.a);
}

// Nearly every stroke: compositePixel's Normal arithmetic without hue blending, written out so
// it stays in registers. One pixel; false when the buffer leaves it alone.
inline bool normalPixel(const uint8_t* s, const uint8_t* d, float op, uint8_t* next) {
    const float sa = unit(s[3]) * op;
    if (sa <= 0.0f)
        return false;
    const float dA = unit(d[3]);
    const float outA = sa + dA * (1.0f - sa);
    const float rest = 1.0f - sa;
    next[0] = toByte((unit(s[0]) * sa + unit(d[0]) * dA * rest) / outA);
    next[1] = toByte((unit(s[1]) * sa + unit(d[1]) * dA * rest) / outA);
    next[2] = toByte((unit(s[2]) * sa + unit(d[2]) * dA * rest) / outA);
    next[3] = toByte(outA);
    return true;
}

#if VESK_COMMIT_SSE2
inline __m128 unitLane(__m128i v, int shift) {
    const __m128i b = _mm_and_si128(_mm_srli_epi32(v, shift), _mm_set1_epi32(0xff));
    return _mm_mul_ps(_mm_cvtepi32_ps(b), _mm_set1_ps(1.0f / 255.0f));
}

// toByte on four lanes: clamped to 0..1, x 255 + 0.5, truncated (the values are finite).
inline __m128i byteLane(__m128 v) {
    const __m128 c = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(c, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}
#endif

// The Normal commit over a job, four pixels at a time where SSE2 is there. Every lane runs
// the scalar pixel's float operations in the same order (IEEE single precision, no fused
// multiply-add), so the bytes are those of normalPixel; the differential test holds it to
// that against compositePixel.
void commitNormalRows(CommitJob& job, int32_t tileSize, float op) {
    for (int32_t row = job.y0; row < job.y1; ++row) {
        const size_t base = (size_t(row) * size_t(tileSize) + size_t(job.x0)) * 4;
        const uint8_t* s = job.source + base;
        uint8_t* d = job.target + base;
        int32_t col = job.x0;
#if VESK_COMMIT_SSE2
        const __m128 vop = _mm_set1_ps(op);
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 zero = _mm_setzero_ps();
        // The last group computed: inside a stroke over a flat area the same four source and
        // destination pixels come again and again, and give the same bytes. Its source has
        // some alpha, so the zero start never matches.
        __m128i lastS = _mm_setzero_si128(), lastD = _mm_setzero_si128(), lastNext = _mm_setzero_si128();
        for (; col + 4 <= job.x1; col += 4, s += 16, d += 16) {
            const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(vs, 24), _mm_setzero_si128())) == 0xffff)
                continue; // the buffer holds nothing here
            const __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            const __m128i same = _mm_and_si128(_mm_cmpeq_epi8(vs, lastS), _mm_cmpeq_epi8(vd, lastD));
            if (_mm_movemask_epi8(same) == 0xffff) {
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(lastNext, vd)) != 0xffff) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), lastNext);
                    job.wrote = true;
                }
                continue;
            }
            const __m128 sa = _mm_mul_ps(unitLane(vs, 24), vop);
            const __m128 paint = _mm_cmpgt_ps(sa, zero);
            const __m128 dA = unitLane(vd, 24);
            const __m128 rest = _mm_sub_ps(one, sa);
            const __m128 outA = _mm_add_ps(sa, _mm_mul_ps(dA, rest));
            auto channel = [&](int shift) {
                const __m128 mixed = _mm_add_ps(_mm_mul_ps(unitLane(vs, shift), sa),
                                                _mm_mul_ps(_mm_mul_ps(unitLane(vd, shift), dA), rest));
                return byteLane(_mm_div_ps(mixed, outA));
            };
            const __m128i out = _mm_or_si128(
                _mm_or_si128(channel(0), _mm_slli_epi32(channel(8), 8)),
                _mm_or_si128(_mm_slli_epi32(channel(16), 16), _mm_slli_epi32(byteLane(outA), 24)));
            const __m128i keep = _mm_castps_si128(paint);
            const __m128i next = _mm_or_si128(_mm_and_si128(keep, out), _mm_andnot_si128(keep, vd));
            lastS = vs;
            lastD = vd;
            lastNext = next;
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(next, vd)) != 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), next);
                job.wrote = true;
            }
        }
#endif
        for (; col < job.x1; ++col, s += 4, d += 4) {
            if (s[3] == 0)
                continue;
            uint8_t next[4];
            if (!normalPixel(s, d, op, next))
                continue;
            if (std::memcmp(next, d, 4) != 0) {
                std::memcpy(d, next, 4);
                job.wrote = true;
            }
        }
    }
}

} // namespace

void commitStrokeRows(CommitJob& job, int32_t tileSize, const CommitParams& params) {
    const float opacity = params.opacity;
    const BlendMode mode = BlendMode(params.blend);
    if (params.alphaLock) {
        walkCommitRows(job, tileSize, [opacity](const uint8_t* s, const uint8_t* d, uint8_t* next) {
            if (d[3] == 0)
                return false;
            const float t = std::clamp(unit(s[3]) * opacity, 0.0f, 1.0f);
            Colour out{unit(d[0]), unit(d[1]), unit(d[2]), unit(d[3])};
            out.r += (unit(s[0]) - out.r) * t;
            out.g += (unit(s[1]) - out.g) * t;
            out.b += (unit(s[2]) - out.b) * t;
            storeColour(out, next);
            return true;
        });
    } else if (params.erase) {
        walkCommitRows(job, tileSize, [opacity](const uint8_t* s, const uint8_t* d, uint8_t* next) {
            Colour out{unit(d[0]), unit(d[1]), unit(d[2]), unit(d[3])};
            out.a = (1.0f - unit(s[3]) * opacity) * out.a;
            if (out.a < 0.001f)
                out = Colour{0.0f, 0.0f, 0.0f, 0.0f};
            storeColour(out, next);
            return true;
        });
    } else if (mode == BlendMode::Normal) {
        commitNormalRows(job, tileSize, colourmath::clampUnitOrZero(opacity));
    } else {
        const float band = params.band;
        walkCommitRows(job, tileSize,
                       [mode, opacity, band](const uint8_t* s, const uint8_t* d, uint8_t* next) {
                           const Colour out = compositePixel(
                               mode, Colour{unit(s[0]), unit(s[1]), unit(s[2]), unit(s[3])},
                               Colour{unit(d[0]), unit(d[1]), unit(d[2]), unit(d[3])}, opacity, 0.0f, band);
                           storeColour(out, next);
                           return true;
                       });
    }
}

std::vector<TileKey> commitToPixels(const TiledCanvas& buffer, TiledCanvas& layer,
                                    const CommitParams& params) {
    std::vector<TileKey> changed;
    if (!(params.opacity > 0.0f))
        return changed;
    std::vector<CommitJob> jobs;
    std::vector<std::shared_ptr<Tile>> targets;
    const int32_t size = buffer.tileSize();
    if (layer.tileSize() != size)
        return changed;
    for (const std::shared_ptr<Tile>& source : paintedTiles(buffer)) {
        CommitJob job;
        if (!insideCanvas(source->tx(), source->ty(), size, layer.width(), layer.height(), job.x0, job.y0,
                          job.x1, job.y1))
            continue;
        std::shared_ptr<Tile> target = layer.findTile(source->tx(), source->ty());
        if (!target) {
            // Erasing or tinting nothing leaves nothing: no tile is made for it.
            if (params.erase || params.alphaLock)
                continue;
            target = layer.tileAt(source->tx(), source->ty());
        }
        if (!target->isRgba8())
            continue;
        job.source = source->pixelsForRead();
        job.target = target->pixelsForWrite();
        jobs.push_back(job);
        targets.push_back(std::move(target));
    }
    if (jobs.empty())
        return changed;
    const int threads = std::max(1, std::min(parallel::hardwareThreads(), int((jobs.size() + 3) / 4)));
    parallel::forEachIndex(int64_t(jobs.size()), threads, 1,
                           [&](int64_t i) { commitStrokeRows(jobs[size_t(i)], size, params); });
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].wrote)
            continue;
        targets[i]->recordWrite();
        changed.push_back(targets[i]->key());
    }
    return changed;
}

namespace {

// The shared walk of the two mask commits: every buffer pixel with coverage t = its alpha x
// opacity above 0 gets `mix(source, target, t, next)` in the target tile, which is made on
// the first such pixel (fully revealing for a layer mask, as the missing tile was, or zeroed).
// Only tiles whose bytes changed are reported.
template <typename Mix>
std::vector<TileKey> commitByCoverage(const TiledCanvas& buffer, TiledCanvas& canvas, float opacity,
                                      bool newTilesReveal, Mix mix) {
    std::vector<TileKey> changed;
    const int32_t size = buffer.tileSize();
    if (!(opacity > 0.0f) || canvas.tileSize() != size)
        return changed;
    for (const std::shared_ptr<Tile>& source : paintedTiles(buffer)) {
        int32_t x0, y0, x1, y1;
        if (!insideCanvas(source->tx(), source->ty(), size, canvas.width(), canvas.height(), x0, y0, x1, y1))
            continue;
        const uint8_t* s = source->pixelsForRead();
        std::shared_ptr<Tile> target = canvas.findTile(source->tx(), source->ty());
        if (target && !target->isRgba8())
            continue;
        uint8_t* d = nullptr;
        bool wrote = false;
        for (int32_t row = y0; row < y1; ++row) {
            for (int32_t col = x0; col < x1; ++col) {
                const size_t o = (size_t(row) * size_t(size) + size_t(col)) * 4;
                const float t = unit(s[o + 3]) * opacity;
                if (!(t > 0.0f))
                    continue;
                if (!d) {
                    const bool fresh = !target;
                    if (fresh)
                        target = canvas.tileAt(source->tx(), source->ty());
                    d = target->pixelsForWrite();
                    if (fresh && newTilesReveal) {
                        std::memset(d, 255, size_t(target->byteSize()));
                        wrote = true;
                    }
                }
                uint8_t next[4];
                mix(s + o, d + o, t, next);
                if (std::memcmp(next, d + o, 4) != 0) {
                    std::memcpy(d + o, next, 4);
                    wrote = true;
                }
            }
        }
        if (wrote) {
            target->recordWrite();
            changed.push_back(target->key());
        }
    }
    return changed;
}

} // namespace

std::vector<TileKey> commitToMask(const TiledCanvas& buffer, TiledCanvas& mask, float opacity) {
    return commitByCoverage(buffer, mask, opacity, true,
                            [](const uint8_t* s, const uint8_t* d, float t, uint8_t* next) {
                                const float a = unit(d[3]);
                                next[0] = toByte(unit(d[0]) + (unit(s[0]) - unit(d[0])) * t);
                                next[1] = toByte(unit(d[1]) + (unit(s[1]) - unit(d[1])) * t);
                                next[2] = toByte(unit(d[2]) + (unit(s[2]) - unit(d[2])) * t);
                                next[3] = toByte(a + (1.0f - a) * t);
                            });
}

std::vector<TileKey> commitToQuickMask(const TiledCanvas& buffer, TiledCanvas& quickMask, float opacity) {
    // A missing quick-mask tile is zeroed: value 0.
    return commitByCoverage(
        buffer, quickMask, opacity, false, [](const uint8_t* s, const uint8_t* d, float t, uint8_t* next) {
            const float m = std::clamp(luma(unit(d[0]), unit(d[1]), unit(d[2])) * unit(d[3]), 0.0f, 1.0f);
            const float v = std::clamp(m + (luma(unit(s[0]), unit(s[1]), unit(s[2])) - m) * t, 0.0f, 1.0f);
            const uint8_t g = toByte(v);
            next[0] = g;
            next[1] = g;
            next[2] = g;
            next[3] = 255;
        });
}

} // namespace vesk::strokepass
