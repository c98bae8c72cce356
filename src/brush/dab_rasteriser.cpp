// The CPU rasteriser of one dab: the per-pixel evaluation (clip, selection, tip coverage,
// second tip, texture, noise, colour) and the paint step. The reference road walks rows
// and columns and goes through the tile's per-pixel operations. The fast road walks the
// dab tile by tile and writes each tile's bytes after one write gate: the common dab
// through the span kernels of dab_span.h (the same pixels touched, each channel within one
// step of 1/255), every other one through the per-pixel evaluation below (the same bytes).
#include "brush/brush_engine.h"
#include "brush/brush_tip.h"
#include "brush/dab_job.h"
#include "brush/dab_pixel.h"
#include "brush/dab_span.h"
#include "brush/stamp_texture.h"
#include "brush/stroke_dual.h"
#include "core/shader_constants.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cmath>

namespace vesk {

using namespace shaderconst;

namespace dabpixel {

namespace {
// Filled by a constexpr constructor, so kByteToUnit below is built from constant expressions and
// is ready before any run-time initialiser can read it.
struct ByteTable {
    float v[256];
    constexpr ByteTable() : v() {
        for (int i = 0; i < 256; ++i)
            v[i] = float(i) / 255.0f;
    }
};
constexpr ByteTable kTable;
} // namespace

// Each macro level expands to four of the level below: VESK_B64(64) yields entries 64 to 127. The
// arguments are only ever added, so the expansion needs no parentheses.
const float kByteToUnit[256] = {
#define VESK_B(i) kTable.v[i]
#define VESK_B4(i) VESK_B(i), VESK_B(i + 1), VESK_B(i + 2), VESK_B(i + 3)
#define VESK_B16(i) VESK_B4(i), VESK_B4(i + 4), VESK_B4(i + 8), VESK_B4(i + 12)
#define VESK_B64(i) VESK_B16(i), VESK_B16(i + 16), VESK_B16(i + 32), VESK_B16(i + 48)
    VESK_B64(0), VESK_B64(64), VESK_B64(128), VESK_B64(192)
#undef VESK_B64
#undef VESK_B16
#undef VESK_B4
#undef VESK_B
};

} // namespace dabpixel

namespace {

// The result of shade for one pixel, meaningful only when shade returned true. Raise reads
// coverage and m separately because it needs a target and a rate; the other paint operations use
// amount.
struct Shaded {
    float amount = 0.0f;   // the paint amount after dither
    float coverage = 0.0f; // before strength
    float m = 1.0f;        // selection weight
    Colour colour;
};

} // namespace

// Paints the queued round dabs in one call. A non-empty batch always has its target set, because
// rasterise stores the pointer before queuing. The pointer does not own the canvas, so the canvas
// must outlive the batch.
void BrushEngine::flushDabBatch() {
    if (dabBatch_.empty())
        return;
    dabspan::paintBatch(dabBatch_, *dabBatchTarget_, rasterThreads_);
    dabBatch_.clear();
    dabBatchTarget_ = nullptr;
}

// Takes one of three roads: the per-pixel reference, the span kernels for plain round dabs, or the
// tile walk for the rest. The reference and tile roads share shade, so a change to it affects
// both.
void BrushEngine::rasterise(const DabJob& job, TiledCanvas& target) {
    using Shape = DabJob::Shape;
    using Op = DabJob::Op;
    const bool reference = rasterPath_ == RasterPath::Reference;
    const CoverageMask* sel = selection;
    const RoundCanvasClip clip = roundClip;
    // The span kernels receive one circle, one profile and one colour, so anything that varies per
    // pixel, such as a selection, texture or clone source, rules them out.
    const bool spanRoad = !reference && job.shape == Shape::Round && job.unrotated &&
                          !(job.clone && cloneFit) && !clip.on && !sel && !job.dual && !job.texture &&
                          !job.noise && !job.clone && !job.tone && job.op != Op::Nothing;
    // Dabs must land in stroke order. A dab that cannot join the queue, or that goes to another
    // canvas, has to wait until the queued ones are painted, or it would end up beneath them.
    if (!spanRoad || dabBatchTarget_ != &target)
        flushDabBatch();
    const BrushTextureSettings& tex = settings.texture;
    const float roundDiv = std::max(job.roundness, kBrushMinRoundness);
    // A fitted clone looks up its source by u and v, so even a circular tip must then go through
    // the rotation and mirroring.
    const bool unrotated = job.unrotated && !(job.clone && cloneFit);
    const Colour black{0.0f, 0.0f, 0.0f, 1.0f};
    const Point2D centre{job.x, job.y};

    // Returns false as soon as the pixel is known to get no paint, leaving out with the values of
    // an earlier pixel. The clip and selection tests come first to spare the costlier coverage
    // work.
    auto shade = [&](int32_t px, int32_t py, Shaded& out) -> bool {
        float m = 1.0f;
        if (clip.on) {
            const float ex = (float(px) + 0.5f - clip.cx) / clip.rx;
            const float ey = (float(py) + 0.5f - clip.cy) / clip.ry;
            // The negated comparison also treats NaN as outside, for example 0/0 at the centre of
            // a clip with zero radius.
            if (!(ex * ex + ey * ey <= 1.0f))
                return false;
        }
        if (sel) {
            const uint8_t b = sel->at(px, py);
            if (b == 0)
                return false;
            m = float(b) / 255.0f;
        }
        // Samples at the pixel centre: pixel 12 with dab centre 10 and radius 5 gives (12.5 - 10)
        // / 5 = 0.5.
        const float dx = (float(px) + 0.5f - job.x) / job.r;
        const float dy = (float(py) + 0.5f - job.y) / job.r;
        float u = dx;
        float v = dy;
        float cov;
        if (unrotated) {
            if (reference) {
                cov = job.tip->coverage(dx, dy);
            } else {
                // Comparing the squared distance avoids a square root for pixels outside the disc.
                const float d2 = dx * dx + dy * dy;
                if (d2 > 1.0f)
                    return false;
                cov = tipFalloff(std::sqrt(d2), job.hardness, job.falloff);
            }
        } else {
            // Turns the offset into the tip's own axes before mirroring and squashing, since both
            // act along those axes. With roundness 0.5 a v of 0.5 becomes 1, so the dab ends at
            // half its height.
            u = dx * job.cosA + dy * job.sinA;
            v = dy * job.cosA - dx * job.sinA;
            if (job.flipX)
                u = -u;
            if (job.flipY)
                v = -v;
            if (job.squash)
                v /= roundDiv;
            // Stamps use the sampler on the reference road too, because it takes the hardness
            // stored in the job.
            if (reference && job.shape != Shape::Stamp) {
                cov = job.tip->coverage(u, v);
            } else {
                switch (job.shape) {
                case Shape::Round:
                    cov = tipFalloff(std::sqrt(u * u + v * v), job.hardness, job.falloff);
                    break;
                case Shape::Square:
                    // The larger of the two distances gives square contours: u = 0.3, v = -0.8
                    // lies at distance 0.8.
                    cov = tipFalloff(std::max(std::fabs(u), std::fabs(v)), job.hardness, job.falloff);
                    break;
                case Shape::Stamp:
                    cov = job.stamp->sample(u, v, job.stampHardness);
                    break;
                case Shape::Other:
                default:
                    cov = job.tip->coverage(u, v);
                    break;
                }
            }
        }
        if (!(cov > 0.0f))
            return false;
        // Each modulation works on the coverage left by the one before, and a pixel that drops to
        // zero skips the rest. Noise comes last, so its grain follows the edges made by the second
        // tip and the texture.
        if (job.dual) {
            cov = strokedual::combine(cov, dualMask_.at(px, py), job.dualMode);
            if (!(cov > 0.0f))
                return false;
        }
        if (job.texture) {
            cov = stroketex::dabTextureValue(cov, px, py, job.x, job.y, job.depth, job.tileWidth,
                                             job.tileHeight, tex, job.textureContext);
            if (!(cov > 0.0f))
                return false;
        }
        if (job.noise) {
            cov = dabpixel::edgeNoise(cov, px, py);
            if (!(cov > 0.0f))
                return false;
        }
        Colour c;
        if (job.clone) {
            int32_t sx, sy;
            if (cloneFit) {
                // Stretches the tip's -1..1 range over the whole cache: with width 101, u = 0
                // reads column 50. The clamp keeps points beyond the tip's edge inside the cache.
                sx = cloneCache.x +
                     int32_t(std::clamp(u * 0.5f + 0.5f, 0.0f, 1.0f) * float(cloneCache.width - 1));
                sy = cloneCache.y +
                     int32_t(std::clamp(v * 0.5f + 0.5f, 0.0f, 1.0f) * float(cloneCache.height - 1));
            } else {
                // Floor, not truncation, keeps negative source positions right: pixel 3 with
                // offset 4 gives -0.5, which belongs to pixel -1, not 0.
                sx = int32_t(std::floor(float(px) + 0.5f - job.cloneOffsetX));
                sy = int32_t(std::floor(float(py) + 0.5f - job.cloneOffsetY));
            }
            c = cloneCache.colourAt(sx, sy);
            // This test must precede the forced opacity below, or empty source pixels would be
            // painted as opaque.
            if (c.a < kBrushCloneMinAlpha)
                return false;
            if (!cloneSourceAlpha)
                c.a = 1.0f;
        } else {
            c = job.colour;
            if (job.texture)
                colourTextureSample(c, px, py, centre, job.colourAmount);
            if (job.tone) {
                const int32_t s1 = job.toneSize - 1;
                const int32_t tx = std::clamp(int32_t((u + 1.0f) * 0.5f * float(s1)), 0, s1);
                const int32_t ty = std::clamp(int32_t((v + 1.0f) * 0.5f * float(s1)), 0, s1);
                // Centres the tone byte around zero: at strength 0.5, byte 255 adds 0.5 to the
                // value and byte 0 subtracts 0.5.
                const float b =
                    job.toneStrength *
                    (float(job.tone[size_t(ty) * size_t(job.toneSize) + size_t(tx)]) / 255.0f - 0.5f) * 2.0f;
                // With a colour pattern the hue differs per pixel, so the tinted colour is
                // converted here; otherwise the job's ready-made HSV saves that conversion.
                if (job.colourise) {
                    const Colour::Hsv hsv = c.toHsv();
                    c = Colour::fromHsv(hsv.h, hsv.s, std::clamp(hsv.v + b, 0.0f, 1.0f), c.a);
                } else {
                    c = Colour::fromHsv(job.baseHsv.h, job.baseHsv.s,
                                        std::clamp(job.baseHsv.v + b, 0.0f, 1.0f), c.a);
                }
            }
            // Comes last so that it overrides texture, tone and the colour's alpha.
            if (job.black)
                c = black;
        }
        out.coverage = cov;
        out.m = m;
        out.colour = c;
        out.amount = dabpixel::ditherAmount(job.dither, cov * job.strength * m, px, py, job.dabIndex);
        return true;
    };

    // The paint step on the tile's operations (reference) or its bytes (fast).
    auto paintTile = [&](Tile& tile, int32_t lx, int32_t ly, int32_t px, int32_t py, const Shaded& s) {
        switch (job.op) {
        case Op::Tint:
            tile.tintPixel(lx, ly, s.colour, s.amount);
            break;
        case Op::Raise:
            // The selection weight limits both the alpha aimed for and the speed of reaching it.
            // The dither offset goes to the alpha itself, as s.amount is not used here.
            tile.raiseAlphaToward(lx, ly, s.colour, s.m * job.dabOpacity, s.coverage * job.flow * s.m,
                                  dabpixel::ditherOffset(px, py, job.dabIndex));
            break;
        case Op::Over:
            // With selectionCeiling, a pixel selected at byte 128 stops near alpha 0.5 however
            // many dabs cross it.
            tile.blendOver(lx, ly, s.colour, s.amount, job.selectionCeiling ? s.m : 1.0f);
            break;
        case Op::Erase:
            tile.erasePixel(lx, ly, s.amount);
            break;
        case Op::Nothing:
            break;
        }
    };
    // Must stay in step with paintTile, operation for operation, or the fast and reference roads
    // would paint differently.
    auto paintBytes = [&](uint8_t* p, int32_t px, int32_t py, const Shaded& s) {
        switch (job.op) {
        case Op::Tint:
            dabpixel::tint(p, s.colour, s.amount);
            break;
        case Op::Raise:
            dabpixel::raiseAlphaToward(p, s.colour, s.m * job.dabOpacity, s.coverage * job.flow * s.m,
                                       dabpixel::ditherOffset(px, py, job.dabIndex));
            break;
        case Op::Over:
            dabpixel::blendOver(p, s.colour, s.amount, job.selectionCeiling ? s.m : 1.0f);
            break;
        case Op::Erase:
            dabpixel::erase(p, s.amount);
            break;
        case Op::Nothing:
            break;
        }
    };

    const int32_t ts = target.tileSize();
    // Rounds toward minus infinity, so that with 64-pixel tiles -1 and -64 fall in tile -1 and -65
    // in tile -2. Plain division would put -1 in tile 0.
    auto floorDiv = [ts](int32_t v) { return v >= 0 ? v / ts : -((-v + ts - 1) / ts); };

    if (reference) {
        std::shared_ptr<Tile> tile;
        int32_t ctx = INT32_MIN, cty = INT32_MIN;
        Shaded s;
        for (int32_t py = job.y0; py <= job.y1; ++py) {
            for (int32_t px = job.x0; px <= job.x1; ++px) {
                if (!shade(px, py, s))
                    continue;
                const int32_t tx = floorDiv(px), ty = floorDiv(py);
                // Keeps the last tile while neighbouring pixels stay in it, and asks for one only
                // after shade has found something to paint.
                if (!tile || tx != ctx || ty != cty) {
                    tile = target.tileAt(tx, ty);
                    ctx = tx;
                    cty = ty;
                }
                paintTile(*tile, px - tx * ts, py - ty * ts, px, py, s);
            }
        }
        return;
    }

    // The common dab (an unrotated round tip of one colour, nothing modulating it) takes
    // the span road: coverage a row at a time, the paint step four pixels at a time.
    if (spanRoad) {
        dabspan::RoundDab dab;
        dab.x = job.x;
        dab.y = job.y;
        dab.r = job.r;
        dab.x0 = job.x0;
        dab.y0 = job.y0;
        dab.x1 = job.x1;
        dab.y1 = job.y1;
        dab.hardness = job.hardness;
        dab.falloff = job.falloff;
        switch (job.op) {
        case Op::Over:
            dab.op = dabspan::RoundDab::Op::Over;
            break;
        case Op::Erase:
            dab.op = dabspan::RoundDab::Op::Erase;
            break;
        case Op::Tint:
            dab.op = dabspan::RoundDab::Op::Tint;
            break;
        // Nothing cannot arrive here, since spanRoad requires a real operation.
        case Op::Raise:
        case Op::Nothing:
            dab.op = dabspan::RoundDab::Op::Raise;
            break;
        }
        dab.colour = job.black ? black : job.colour;
        dab.strength = job.strength;
        dab.dabOpacity = job.dabOpacity;
        dab.flow = job.flow;
        dab.dither = job.dither;
        dab.dabIndex = job.dabIndex;
        // While a batch is open the dab is only copied into the queue, so the canvas does not show
        // it until flushDabBatch runs. The flush at the top ensures that the queue holds dabs for
        // a single canvas.
        if (dabBatchDepth_ > 0) {
            dabBatchTarget_ = &target;
            dabBatch_.push_back(dab);
            return;
        }
        dabspan::paint(dab, target);
        return;
    }

    // Rows of a round tip are cut to the span the unit disc can reach (one pixel of slack
    // either side); every pixel in the span is still tested, so this only skips work.
    const bool disc = job.shape == Shape::Round;
    const int32_t tx0 = floorDiv(job.x0), tx1 = floorDiv(job.x1);
    const int32_t ty0 = floorDiv(job.y0), ty1 = floorDiv(job.y1);
    Shaded s;
    for (int32_t ty = ty0; ty <= ty1; ++ty) {
        // Cuts the dab's box to this tile: with 64-pixel tiles, rows 50 to 150 become 64 to 127 in
        // tile row 1.
        const int32_t ry0 = std::max(job.y0, ty * ts);
        const int32_t ry1 = std::min(job.y1, ty * ts + ts - 1);
        for (int32_t tx = tx0; tx <= tx1; ++tx) {
            const int32_t rx0 = std::max(job.x0, tx * ts);
            const int32_t rx1 = std::min(job.x1, tx * ts + ts - 1);
            // The result may be null. The tile is then requested below, at the first pixel that
            // gets paint, so a tile the dab merely brushes with its box is not requested.
            std::shared_ptr<Tile> tile = target.findTile(tx, ty);
            uint8_t* bytes = nullptr;
            bool skipTile = false;
            bool wrote = false;
            for (int32_t py = ry0; py <= ry1 && !skipTile; ++py) {
                int32_t sx0 = rx0, sx1 = rx1;
                if (disc) {
                    const float dy = (float(py) + 0.5f - job.y) / job.r;
                    const float rest = 1.0f - dy * dy;
                    if (rest < 0.0f)
                        continue;
                    // At radius 5 and dy = 0.6 the half width is 0.8 x 5 = 4 pixels. Squashing
                    // only narrows a round tip, so this span also covers squashed and rotated
                    // dabs.
                    const float half = std::sqrt(rest) * job.r;
                    sx0 = std::max(rx0, int32_t(std::floor(job.x - half)) - 1);
                    sx1 = std::min(rx1, int32_t(std::ceil(job.x + half)) + 1);
                }
                for (int32_t px = sx0; px <= sx1; ++px) {
                    if (!shade(px, py, s))
                        continue;
                    // Runs once per tile, at the first painted pixel; later pixels reuse the
                    // pointer.
                    if (!bytes) {
                        if (!tile)
                            tile = target.tileAt(tx, ty);
                        if (!tile->isRgba8()) {
                            skipTile = true; // half-float tiles are left alone
                            break;
                        }
                        bytes = tile->pixelsForWrite();
                    }
                    paintBytes(bytes + (size_t(py - ty * ts) * size_t(ts) + size_t(px - tx * ts)) * 4, px, py,
                               s);
                    wrote = true;
                }
            }
            // Direct byte writes bypass the tile's own paint operations, so the write is recorded
            // here, once per tile, and only if a pixel was painted.
            if (wrote)
                tile->recordWrite();
        }
    }
}

} // namespace vesk
