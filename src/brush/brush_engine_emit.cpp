// Dab emission: the copies of one spacing point, wrap-around, and the evaluation of one dab
// into a GPU record or a CPU rasterisation job.
#include "brush/brush_engine.h"
#include "brush/dab_job.h"
#include "brush/round_brush_tip.h"
#include "brush/square_brush_tip.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/textured_brush_tip.h"
#include "core/shader_constants.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace vesk {

using namespace shaderconst;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Each call advances the generator, so the number and order of draws are part of what a seeded
// stroke replays.
float draw(BrushRandom& r) {
    return static_cast<float>(r.next());
}

// Accepts null, so callers can pass an unset asset straight in.
bool assetUsable(const TextureAsset* a) {
    return a && a->width >= 1 && a->height >= 1 && a->hasPixels();
}

} // namespace

// Fixes the number of copies and the stroke angle once for the spacing point, then moves each copy
// by its own random offset. The copies share the sample's pressure and tilt, while emitDab() rolls
// the remaining jitters for each of them.
void BrushEngine::scatterDab(const TabletInput& sample, float dx, float dy, TiledCanvas& target) {
    const DabBatchScope batch(*this);
    const BrushSettings& s = settings;
    const float g = std::sqrt(dx * dx + dy * dy);
    // The unit vector is the movement turned by a quarter: (3, 4) gives (-0.8, 0.6). A step too
    // short to have a direction uses (0, 1), the same as a move straight to the right.
    const Point2D unit = g > 1e-4f ? Point2D{-(dy / g), dx / g} : Point2D{0.0f, 1.0f};
    dabPerpendicular_ = unit;
    // This path leaves scatterAngleInUse_ false, so emitDab() follows the stroke direction itself.
    if (s.scatter <= kBrushOff && s.count <= 1) {
        emitDabWrapped(sample, target);
        return;
    }
    const float size = pressureSize(sample.pressure);
    int64_t n;
    if (s.countPressure) {
        // Pressure scales the copies beyond the first, so at least one remains: count 5 at
        // pressure 0.5 gives 4 * 0.5 + 1 = 3.
        n = std::max<int64_t>(1, std::lround(std::max(float(s.count) - 1.0f, 0.0f) * sample.pressure + 1.0f));
    } else {
        n = std::max<int64_t>(int64_t(s.count), 1);
    }
    if (s.countJitter > kBrushOff && n > 1) {
        // The jitter lowers the count and never raises it. With n = 5 and jitter 0.5, lo is 3 and
        // span is 3, so a draw of 0.5 gives 3 + 1 = 4 copies. The outer min keeps n as the upper
        // limit.
        const int64_t lo = std::max<int64_t>(1, std::lround(float(n) - float(n - 1) * s.countJitter));
        const int64_t span = std::max<int64_t>(n - lo + 1, 1);
        n = std::min(n, lo + int64_t(random_.next() * double(span)));
    }
    const float a = s.scatterPressure ? s.scatter * sample.pressure : s.scatter;

    const float vx = sample.x - lastInput_.x;
    const float vy = sample.y - lastInput_.y;
    const float vl = std::sqrt(vx * vx + vy * vy);
    // The smoothed angle moves once for the spacing point. If each copy moved it, the random
    // offsets would feed into the stroke direction. Moves up to 0.5 px are ignored as too short to
    // aim by; a 5 px move blends halfway to the new angle, and 10 px or more takes it over.
    if (s.rotationMode == RotationMode::Direction) {
        if (vl > 0.5f)
            directionAngle_ =
                angleLerp(directionAngle_, std::atan2(vy, vx), std::clamp(vl / 10.0f, 0.1f, 1.0f));
    } else if (s.rotationMode == RotationMode::InitialDirection) {
        if (!initialDirectionCaptured_ && vl > 0.5f) {
            directionAngle_ = std::atan2(vy, vx);
            initialDirectionCaptured_ = true;
        }
    }
    scatterAngle_ = directionAngle_;
    // While this is set, emitDab() reads scatterAngle_ and leaves directionAngle_ alone. It has to
    // be cleared after the loop, or later unscattered dabs would keep this angle.
    scatterAngleInUse_ = true;

    // The largest offset to either side, relative to the dab size under the current pressure:
    // scatter 2 and size 20 reach 20 px each way.
    const float spread = a * size * 0.5f;
    for (int64_t i = 0; i < n; ++i) {
        TabletInput copy = sample;
        if (spread > 0.0f) {
            const float t = 2.0f * draw(random_) - 1.0f;
            // Scattering on both axes takes two draws for each copy and the perpendicular kind
            // takes one, so switching the mode changes the random values that follow.
            if (s.scatterBothAxes) {
                const float angle = draw(random_) * kTwoPi;
                copy.x += std::cos(angle) * t * spread;
                copy.y += std::sin(angle) * t * spread;
            } else {
                copy.x += t * spread * unit.x;
                copy.y += t * spread * unit.y;
            }
        }
        emitDabWrapped(copy, target);
    }
    scatterAngleInUse_ = false;
}

void BrushEngine::emitDabWrapped(const TabletInput& sample, TiledCanvas& target) {
    const DabBatchScope batch(*this);
    const float half = settings.size * 0.5f;
    const float W = float(target.width());
    const float H = float(target.height());
    if (!wrapAround) {
        // A dab rejected here draws no random numbers and uses no dab index. With size 40 on a
        // canvas 100 wide, centres from -20 up to just below 120 pass; NaN fails the comparisons
        // and is dropped.
        if (sample.x >= -half && sample.x < W + half && sample.y >= -half && sample.y < H + half)
            emitDab(sample, target);
        return;
    }
    if (target.width() < 1 || target.height() < 1 || !std::isfinite(sample.x) || !std::isfinite(sample.y))
        return;
    // e and f are whole canvas periods, and floor makes them right for negative positions too: x =
    // -30 on a width of 100 gives e = -100 and a wrapped x of 70.
    const float e = std::floor(sample.x / W) * W;
    const float f = std::floor(sample.y / H) * H;
    const TabletInput savedLast = lastInput_;
    TabletInput wrapped = sample;
    if (e != 0.0f || f != 0.0f) {
        // The last dab and the last input move by the same period as the sample. The differences
        // that emitDab() takes for direction and angle therefore stay those of the unwrapped
        // stroke, with no jump at the edge.
        wrapped.x -= e;
        wrapped.y -= f;
        lastDabPosition_.x -= e;
        lastDabPosition_.y -= f;
        lastInput_.x -= e;
        lastInput_.y -= f;
    }
    // The copies start from this state and so repeat the main dab's rolls. The state saved after
    // the main dab is put back at the end, so the stroke advances by one dab however many copies
    // were painted.
    const JitterState before = saveJitterState();
    wrapOffset_ = Point2D{-e, -f};
    emitDab(wrapped, target);
    wrapOffset_ = Point2D{};
    const JitterState after = saveJitterState();

    // One extra pixel beyond the radius makes dabs that just touch an edge get their copy.
    const float r1 = pressureSize(sample.pressure) / 2.0f + 1.0f;
    const float hx = wrapped.x;
    const float hy = wrapped.y;
    // The second entry is the shift of the copy, or 0 when none is needed. With width 100 and r1 =
    // 11, a dab at 95 gets a copy at -5 and a dab at 5 gets one at 105.
    const float xs[2] = {0.0f, W <= r1 + hx ? -W : (hx - r1 < 0.0f ? W : 0.0f)};
    const float ys[2] = {0.0f, H <= r1 + hy ? -H : (hy - r1 < 0.0f ? H : 0.0f)};
    const int nx = xs[1] != 0.0f ? 2 : 1;
    const int ny = ys[1] != 0.0f ? 2 : 1;
    // A dab near a corner has a shift on both axes and gets three copies: one across each edge and
    // one across the corner. The pair (0, 0) is the main dab, painted above.
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            if (i == 0 && j == 0)
                continue;
            restoreJitterState(before);
            // A depth above zero keeps emitDab() from reporting the copy to the dab callback.
            ++copyDepth_;
            // The offset is the painted position minus the unwrapped one, so texture lookups that
            // subtract it find the same pattern under each copy.
            wrapOffset_ = Point2D{xs[i] - e, ys[j] - f};
            TabletInput copy = wrapped;
            copy.x = hx + xs[i];
            copy.y = hy + ys[j];
            emitDab(copy, target);
            --copyDepth_;
            wrapOffset_ = Point2D{};
        }
    }
    restoreJitterState(after);
    // The stroke goes on in unwrapped coordinates: the next dab is shifted by its own
    // period, so the last dab position must not stay shifted by this one's.
    lastDabPosition_.x += e;
    lastDabPosition_.y += f;
    // lastInput_ is put back from the saved value, since the shift above served this dab alone.
    lastInput_ = savedLast;
}

void BrushEngine::fetchTiles(const Rect& box, TiledCanvas& target) {
    for (const TileKey& key : target.tileKeysInRect(box))
        target.tileAt(key.tx, key.ty);
}

// Evaluates one dab in a fixed order: direction, size, opacity, flow, texture, angle, roundness,
// then colour. After that it is either queued or turned into a raster job. The order decides which
// random draw each dynamic gets, so a new draw in the middle changes the later ones of a seeded
// stroke.
void BrushEngine::emitDab(const TabletInput& sample, TiledCanvas& target) {
    const DabBatchScope batch(*this);
    BrushSettings& s = settings;
    const float px = sample.x;
    const float py = sample.y;
    const float pressure = sample.pressure;

    // Stroke direction, last position, index.
    if (lastDabValid_) {
        const float ddx = px - lastDabPosition_.x;
        const float ddy = py - lastDabPosition_.y;
        const float dist = std::sqrt(ddx * ddx + ddy * ddy);
        // A dab on the spot of the last one has no direction and keeps the old one. The blended
        // vector is not brought back to unit length; offsetAlong() divides by the length, so it
        // can take it as it is.
        if (dist > 0.001f) {
            const Point2D n{ddx / dist, ddy / dist};
            if (strokeDirectionValid_) {
                strokeDirection_.x += (n.x - strokeDirection_.x) * kBrushDirectionBlend;
                strokeDirection_.y += (n.y - strokeDirection_.y) * kBrushDirectionBlend;
            } else {
                strokeDirection_ = n;
                strokeDirectionValid_ = true;
            }
        }
    }
    lastDabPosition_ = Point2D{px, py};
    lastDabValid_ = true;
    // Wrap-around copies get the main dab's index, because dabIndex_ is part of the state restored
    // before each of them. Whatever hashes the index then matches on both sides of the edge.
    const int32_t index = dabIndex_++;

    // Size.
    float d = s.pressureSize ? (s.size - s.minSizePx) * pressure + s.minSizePx : s.size;
    if (s.sizeJitter > kBrushOff) {
        const float f = s.sizeJitterPerStroke ? strokeSizeJitter_ : 1.0f - draw(random_) * s.sizeJitter;
        // Jitter scales just the part above the minimum size: d = 20 with a minimum of 4 and f =
        // 0.5 gives 12. The min covers a dab already below the minimum, which then keeps its size.
        const float lo = std::min(d, s.minSizePx);
        d = lo + f * (d - lo);
    }
    const float r = d / 2.0f;

    // Opacity.
    float ratio = 1.0f;
    float dabOpacity = s.opacity;
    // The test also guards the division by s.opacity below; with opacity off, ratio stays 1 and
    // the flow alone sets the strength.
    if (s.opacity > kBrushOff) {
        const float o = s.pressureOpacity ? pressure * (s.opacity - s.opacityMin) + s.opacityMin : s.opacity;
        float g = 1.0f;
        if (s.opacityJitterPerStroke)
            g = strokeOpacityJitter_;
        else if (s.opacityJitter > kBrushOff)
            g = 1.0f - draw(random_) * s.opacityJitter;
        const float l = g * (o - s.opacityMin) + s.opacityMin;
        // ratio is the share of the brush opacity this dab reaches, while dabOpacity is the
        // absolute value. Opacity 0.5 with minimum 0 at pressure 0.5, without jitter, gives l =
        // 0.25, so ratio is 0.5 and dabOpacity 0.25.
        ratio = std::clamp(l / s.opacity, 0.0f, 1.0f);
        dabOpacity = std::clamp(l, 0.0f, 1.0f);
    }

    // Flow.
    float w = s.pressureFlow ? pressure * (s.flow - s.flowMin) + s.flowMin : s.flow;
    if (s.flowJitter > kBrushOff) {
        const float h = s.flowJitterPerStroke ? strokeFlowJitter_ : 1.0f - draw(random_) * s.flowJitter;
        w = h * (w - s.flowMin) + s.flowMin;
    }
    const float strength = ratio * w;

    // Negated so that a NaN radius is dropped as well. The dab index, the last position and the
    // draws made so far stay used up, even though nothing is painted.
    if (!(r >= kBrushMinDabRadius))
        return;

    // Texture values.
    const BrushTextureSettings& tex = s.texture;
    const bool textureUsable = tex.enabled && assetUsable(tex.asset.get());
    const TextureAsset* colourPattern = tex.colourAsset ? tex.colourAsset.get() : tex.asset.get();
    const bool colouriseUsable = tex.enabled && tex.colourise && assetUsable(colourPattern);
    float depth = tex.depth;
    float colourAmount = tex.colourAmount;
    float tileW = 1.0f, tileH = 1.0f;
    if (textureUsable || colouriseUsable) {
        const float p01 = std::clamp(pressure, 0.0f, 1.0f);
        if (tex.pressureDepth) {
            const float delta = (depth - tex.minDepth) * p01;
            // With depth 0.8, minimum 0.2 and pressure 0.25, delta is 0.15: the inverted setting
            // gives 0.35 and rises with pressure, the plain one gives 0.65 and falls toward the
            // minimum.
            depth = tex.pressureDepthInvert ? tex.minDepth + delta : depth - delta;
        }
        if (tex.depthJitter > kBrushOff)
            depth = std::clamp(depth - (depth - tex.minDepth) * draw(random_) * tex.depthJitter, 0.0f, 1.0f);
        if (tex.pressureColour)
            colourAmount *= p01;
        if (textureUsable) {
            tileW = std::max(1.0f, tex.scale * float(tex.asset->width));
            tileH = std::max(1.0f, tex.scale * float(tex.asset->height));
        }
        // colourTextureSample() divides by these sizes, so they are held at 1 or more.
        colourPatternSize_[0] =
            colouriseUsable ? std::max(1.0f, tex.colourScale * float(colourPattern->width)) : 1.0f;
        colourPatternSize_[1] =
            colouriseUsable ? std::max(1.0f, tex.colourScale * float(colourPattern->height)) : 1.0f;
    }

    // Angle.
    float angle = rotationOffsetRad_;
    const float vx = px - lastInput_.x;
    const float vy = py - lastInput_.y;
    const float vl = std::sqrt(vx * vx + vy * vy);
    switch (s.rotationMode) {
    case RotationMode::PenTilt: {
        // The tilt length is taken relative to 90 degrees, so a pen within 4.5 degrees of upright
        // adds no angle; its tilt direction would be mostly noise.
        const float m = std::clamp(
            std::sqrt(sample.tiltX * sample.tiltX + sample.tiltY * sample.tiltY) / 90.0f, 0.0f, 1.0f);
        if (m > 0.05f && !(std::fabs(sample.tiltX) < 0.1f && std::fabs(sample.tiltY) < 0.1f)) {
            // Tilt (0, 30) gives 0 degrees, (-30, 0) gives 90 and (30, 0) comes out as -90, which
            // the next step turns into 270.
            float deg = std::atan2(-sample.tiltX, sample.tiltY) * 180.0f / kPi;
            if (deg < 0.0f)
                deg += 360.0f;
            angle += deg * kPi / 180.0f;
        }
        break;
    }
    case RotationMode::Direction:
    case RotationMode::InitialDirection: {
        const bool initial = s.rotationMode == RotationMode::InitialDirection;
        if (scatterAngleInUse_) {
            // The angle was settled by scatterDab(). The random part turns it toward the line from
            // the last input to this copy, so the scattered position affects this dab's angle but
            // not the stroke's.
            float o = scatterAngle_;
            if (s.scatterRotationRandom > kBrushOff && vl > 0.5f)
                o = angleLerp(o, std::atan2(vy, vx), s.scatterRotationRandom);
            if (!initial || initialDirectionCaptured_)
                angle += o;
        } else if (!initial) {
            if (vl > 0.5f)
                directionAngle_ =
                    angleLerp(directionAngle_, std::atan2(vy, vx), std::clamp(vl / 10.0f, 0.1f, 1.0f));
            angle += directionAngle_;
        } else if (initialDirectionCaptured_) {
            // Once captured, the first direction holds for later dabs. Until a move longer than
            // 0.5 px has been seen, no direction is added.
            angle += directionAngle_;
        } else if (vl > 0.5f) {
            directionAngle_ = std::atan2(vy, vx);
            initialDirectionCaptured_ = true;
            angle += directionAngle_;
        }
        break;
    }
    case RotationMode::PenRotation:
        angle -= sample.rotation * kPi / 180.0f;
        break;
    case RotationMode::Off:
    default:
        break;
    }
    // The jitter reaches the given share of a half turn to either side: 0.5 allows up to 90
    // degrees each way.
    if (s.angleJitter > kBrushOff)
        angle +=
            s.angleJitterPerStroke ? strokeAngleJitter_ : (2.0f * draw(random_) - 1.0f) * s.angleJitter * kPi;

    // Roundness.
    float rho = std::clamp(s.roundness, kBrushMinRoundness, 1.0f);
    if (s.roundnessJitter > kBrushOff) {
        // Jitter can only flatten the dab, down to lo: roundness 1 with minimum 0.4, full jitter
        // and a draw of 0.5 gives 0.7. The min keeps a brush already flatter than the minimum from
        // being made rounder.
        const float lo = std::min(rho, std::clamp(s.roundnessMin, kBrushMinRoundness, 1.0f));
        rho = std::clamp(lo + (rho - lo) * (1.0f - draw(random_) * std::clamp(s.roundnessJitter, 0.0f, 1.0f)),
                         kBrushMinRoundness, 1.0f);
    }
    dabRoundness_ = rho;
    dabAngle_ = angle;

    // Nearly every tip is exactly a RoundBrushTip: one type comparison spares small dabs the
    // cast chains here and below, which still serve every other class.
    RoundBrushTip* const exactRound =
        s.tip && typeid(*s.tip) == typeid(RoundBrushTip) ? static_cast<RoundBrushTip*>(s.tip.get()) : nullptr;
    // The radius has to be set before the job reads the tip's effective hardness and falloff
    // further down.
    if (exactRound)
        exactRound->setRadius(r);
    else
        s.setDabRadiusPx(r);

    // Box.
    const int32_t W = target.width();
    const int32_t H = target.height();
    if (W < 1 || H < 1)
        return;
    // Clamping happens in double, before the casts, so a far-off position cannot overflow int32_t.
    // The edges are inclusive: x = 10.5 with r = 3 covers columns 7 to 14, which is why the
    // rectangle below adds 1 for a width of 8.
    const double bx0 = std::clamp(std::floor(double(px) - r), 0.0, double(W - 1));
    const double by0 = std::clamp(std::floor(double(py) - r), 0.0, double(H - 1));
    const double bx1 = std::clamp(std::ceil(double(px) + r), 0.0, double(W - 1));
    const double by1 = std::clamp(std::ceil(double(py) + r), 0.0, double(H - 1));
    // The clamps keep the edges in order for ordinary numbers, even off the canvas; a NaN position
    // passes through them and is stopped here.
    if (!(bx0 <= bx1 && by0 <= by1))
        return;
    DabJob job;
    job.x0 = int32_t(bx0);
    job.y0 = int32_t(by0);
    job.x1 = int32_t(bx1);
    job.y1 = int32_t(by1);
    const Rect box{job.x0, job.y0, job.x1 - job.x0 + 1, job.y1 - job.y0 + 1};

    if (dabCallback_ && copyDepth_ == 0)
        dabCallback_(px, py, r, strength, eraseMode);

    // cpuOnly overrides gpuAll, and neither matters while the pass is unavailable. Without gpuAll,
    // dabs below the diameter limit are rasterised.
    const bool toGpu = gpuDabPass_ && !cpuOnly && (gpuAll || d >= kBrushGpuMinDiameter);
    // A clone brush without a source point takes the ordinary colour road below.
    const bool cloning = s.cloneStamp && cloneSourceSet;
    // What this dab reads of the pixels must already hold the dabs before it.
    if (cloning || s.blending > kBrushOff || sampler)
        flushDabBatch();

    // The fields every queued dab shares; made only for the GPU road (the record is large
    // next to a small dab's CPU work).
    auto queuedDab = [&] {
        GpuDab g;
        g.x = px;
        g.y = py;
        g.radius = r;
        // In ceiling mode the record's opacity is full; the limit and the flow travel in their own
        // fields.
        g.opacity = ceilingMode ? 1.0f : strength;
        g.angle = angle;
        g.textureDepth = depth;
        g.textureColourAmount = colourAmount;
        g.textureWrapX = wrapOffset_.x;
        g.textureWrapY = wrapOffset_.y;
        g.opacityCeiling = dabOpacity;
        g.flow = w;
        return g;
    };

    Colour c;
    if (cloning) {
        job.clone = true;
        // The offset runs from the source to the dab: a dab at 120 with the source at 20 gives
        // 100.
        job.cloneOffsetX = px - cloneSource.x;
        job.cloneOffsetY = py - cloneSource.y;
        if (toGpu) {
            GpuDab g = queuedDab();
            g.eraser = eraseMode;
            g.colour[0] = foregroundColour.r;
            g.colour[1] = foregroundColour.g;
            g.colour[2] = foregroundColour.b;
            g.colour[3] = foregroundColour.a;
            g.clone = true;
            g.cloneOffsetX = job.cloneOffsetX;
            g.cloneOffsetY = job.cloneOffsetY;
            g.cloneFit = cloneFit;
            g.cloneSourceAlpha = cloneSourceAlpha;
            // Without a valid cache the record keeps its default rectangle.
            if (cloneCache.valid) {
                g.cloneRectX = cloneCache.x;
                g.cloneRectY = cloneCache.y;
                g.cloneRectW = cloneCache.width;
                g.cloneRectH = cloneCache.height;
            }
            // The rasteriser squashes a clone dab by its roundness like any other.
            g.roundness = rho;
            g.dualSeed = uint32_t(index); // the dither and the ceiling's offset hash the dab index
            g.dualPerpX = 0.0f;
            g.dualPerpY = 1.0f;
            gpuQueue_.push_back(g);
            fetchTiles(box, target);
            growDirty(box);
            return;
        }
    } else {
        // A deferred pickup is taken by the dab pass at the flush, from the pixels the
        // dabs before this one have painted by then; a rasterised dab picks up here.
        const bool deferred = gpuPickupDeferred && toGpu && !gpuPickupActive();
        // The colour is evaluated on the GPU road too, so the random draws do not depend on the
        // routing. There are three pickup cases: a deferred one is switched off through the
        // argument, an active GPU pickup is skipped inside dabColour(), and otherwise the pickup
        // is mixed in here.
        c = dabColour(sample, r, target, !deferred, pressure);
        if (s.blendMethod == BlendMethod::Smudge) {
            if (s.blending <= kBrushOff)
                return;
            // A clear colour means the smudge found no paint to drag. With an active GPU pickup
            // that is not yet known here, so the dab is kept.
            if (c.a <= 0.0f && !gpuPickupActive())
                return;
        }
        if (toGpu) {
            GpuDab g = queuedDab();
            // Erasing through the buffer is a normal dab painted black, so the eraser flag must
            // stay off for it.
            g.eraser = eraseMode && !bufferErase;
            // A deferred dab keeps its colour, which the flush mixes with its pickup (and
            // then paints black when the stroke erases through its buffer).
            const Colour gc = bufferErase && !deferred ? Colour{0.0f, 0.0f, 0.0f, 1.0f} : c;
            g.colour[0] = gc.r;
            g.colour[1] = gc.g;
            g.colour[2] = gc.b;
            g.colour[3] = gc.a;
            g.roundness = rho;
            g.dualSeed = uint32_t(index);
            g.dualPerpX = dabPerpendicular_.x;
            g.dualPerpY = dabPerpendicular_.y;
            g.directionX = strokeDirection_.x;
            g.directionY = strokeDirection_.y;
            g.dualArc = strokeArc_;
            if (gpuPickupActive()) {
                const float B = std::clamp(s.blending, 0.0f, 1.0f);
                if (s.blendMethod == BlendMethod::Smudge) {
                    g.pickupBlend = B;
                    g.pickupInject = 0.0f;
                } else {
                    const float P = std::clamp(paintLoad_, 0.0f, 1.0f);
                    // As the paint load P runs out, the dab takes on more canvas colour and less
                    // brush colour. With B = 0.5 a full load gives a blend of 0.5 and an empty one
                    // 0.5 + 0.25 = 0.75, with no injection left.
                    g.pickupBlend = B + B * (1.0f - B) * (1.0f - P);
                    g.pickupInject = P * std::clamp(s.colourInject, 0.0f, 1.0f);
                    // Each dab uses up drain times spacing: 0.1 * 0.2 takes 0.02. Wrap-around
                    // copies restore the load first, so a dab that crosses an edge still costs one
                    // share.
                    paintLoad_ = std::max(
                        paintLoad_ - std::max(s.drain, 0.0f) * std::clamp(s.spacing, 0.001f, 1.0f), 0.0f);
                }
            }
            gpuQueue_.push_back(g);
            fetchTiles(box, target);
            growDirty(box);
            return;
        }
    }

    // The CPU job.
    job.x = px;
    job.y = py;
    job.r = r;
    job.cosA = std::cos(angle);
    job.sinA = std::sin(angle);
    job.flipX = s.flipX;
    job.flipY = s.flipY;
    job.roundness = rho;
    job.squash = rho < kBrushRoundTipExact;
    job.tip = s.tip.get();
    const StampTexture* tipStamp = nullptr;
    // The casts are tried in turn and the first match decides the shape; exactRound skips the cast
    // for the common tip.
    if (auto* round = exactRound ? exactRound : dynamic_cast<const RoundBrushTip*>(job.tip)) {
        job.shape = DabJob::Shape::Round;
        job.hardness = round->effectiveHardness;
        job.falloff = round->falloff;
        // A full circle looks the same at each angle, so rotation can be left out if there is
        // neither squash nor flip.
        job.unrotated = !job.squash && !s.flipX && !s.flipY;
    } else if (auto* square = dynamic_cast<const SquareBrushTip*>(job.tip)) {
        job.shape = DabJob::Shape::Square;
        job.hardness = square->effectiveHardness;
        job.falloff = square->falloff;
    } else if (auto* stampTip = dynamic_cast<const StampBrushTip*>(job.tip)) {
        job.shape = DabJob::Shape::Stamp;
        tipStamp = stampTip->stamp.get();
        job.stampHardness = stampTip->hardness;
    } else if (auto* textured = dynamic_cast<const TexturedBrushTip*>(job.tip)) {
        job.shape = DabJob::Shape::Stamp;
        tipStamp = textured->stamp.get();
        job.stampHardness = textured->hardness;
        // The tone is used as a raw pointer into the tip's stamp, so its size is checked against
        // the full square first. Clone dabs take no tone.
        if (!cloning && tipStamp && tipStamp->hasTone && s.textureStrength > kBrushOff &&
            tipStamp->size > 0 && tipStamp->tone.size() >= size_t(tipStamp->size) * size_t(tipStamp->size)) {
            job.tone = tipStamp->tone.data();
            job.toneSize = tipStamp->size;
            job.toneStrength = s.textureStrength;
        }
    } else {
        job.shape = DabJob::Shape::Other;
    }
    job.stamp = tipStamp;
    if (job.shape == DabJob::Shape::Stamp && !(tipStamp && tipStamp->hasLevels()))
        job.shape = DabJob::Shape::Other; // the tip's own disc

    job.texture = textureUsable || colouriseUsable;
    job.depth = depth;
    job.tileWidth = tileW;
    job.tileHeight = tileH;
    job.textureContext.startU = textureStart_[0];
    job.textureContext.startV = textureStart_[1];
    job.textureContext.colourStartU = colourTextureStart_[0];
    job.textureContext.colourStartV = colourTextureStart_[1];
    job.textureContext.colourTileWidth = colourPatternSize_[0];
    job.textureContext.colourTileHeight = colourPatternSize_[1];
    job.textureContext.wrapOffsetX = wrapOffset_.x;
    job.textureContext.wrapOffsetY = wrapOffset_.y;
    job.textureContext.texturePass = texturePass;
    job.noise = s.noise;
    // A colour amount of zero turns the colour pattern off for the whole dab, sparing the work on
    // each pixel.
    job.colourise = colouriseUsable && colourAmount > 0.0f;
    job.colourAmount = colourAmount;

    if (!cloning) {
        // The mask covers this dab's clamped box, so it is built anew for each dab, wrap-around
        // copies included. Clone dabs go without the second tip.
        job.dual = buildDualMask(job.x0, job.y0, job.x1, job.y1, px, py, d);
        job.dualMode = s.dual.mode;
        // One HSV value can stand for the whole dab just while the colour pattern does not change
        // the colour from pixel to pixel.
        if (job.tone && !job.colourise)
            job.baseHsv = c.toHsv();
    }

    job.colour = c;
    job.strength = strength;
    job.dabOpacity = dabOpacity;
    job.flow = w;
    job.selectionCeiling = selectionCeiling;
    job.dither = s.dither;
    job.dabIndex = index;
    // The first matching case wins, so alpha lock comes before all else and turns an erasing dab
    // into no operation. An erase through the buffer becomes a black Raise in ceiling mode and a
    // black Over otherwise; a plain erase outside ceiling mode ends in Erase.
    if (alphaLockTint) {
        job.op = eraseMode ? DabJob::Op::Nothing : DabJob::Op::Tint;
    } else if (cloning) {
        job.op = eraseMode ? DabJob::Op::Erase : (ceilingMode ? DabJob::Op::Raise : DabJob::Op::Over);
    } else if (ceilingMode) {
        job.op = DabJob::Op::Raise;
        job.black = bufferErase;
    } else if (!eraseMode || bufferErase) {
        job.op = DabJob::Op::Over;
        job.black = bufferErase;
    } else {
        job.op = DabJob::Op::Erase;
    }

    if (job.op != DabJob::Op::Nothing)
        rasterise(job, target);
    // The area is marked at once, although a common round dab may wait in the batch until the
    // outermost stroke call returns.
    growDirty(box);
}

} // namespace vesk
