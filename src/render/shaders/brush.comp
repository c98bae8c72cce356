#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The GPU brush dab pass: one invocation per pixel of one tile. The per-dab program paints
// the one dab uDabIndex (the host orders dabs with barriers), with the per-pixel pickup in
// its VB_PICKUP build; the batched program paints the tile's dabs of one chunk in queue
// order with one load and one store.
//
// Each optional step sits under its VB_ feature define and the host compiles a program per
// combination in use: a software rasteriser runs both sides of every branch, so a step a
// brush does not use must not be in its program at all.
//
// The CPU rasteriser (src/brush/dab_rasteriser.cpp, dab_pixel.h) is the reference: every
// step below repeats its float operations, and the stored value of a dab is rounded to bytes
// exactly as the CPU rounds it (clamp, x 255 + 0.5, truncate), so the two agree.

layout(rgba8, binding = 0) uniform image2D uTileImage;

struct BDab {
    vec4 centreRad; // x, y, radius, opacity (the strength; 1 in the ceiling mode)
    vec4 colour;    // straight
    vec4 rotTex;    // cos, sin, texture depth, texture colour amount
    vec2 dualPerp;
    uint seed; // the dab's index in its stroke
    uint flags; // bit 0: erase
    vec4 ceilFlow; // opacity ceiling, flow, wrap x, wrap y
    vec4 extra;    // arc, roundness, 0, 0
};
#ifdef BATCHED
// The tile's own dabs in queue order, copied per tile: read from a uniform block, which a
// software rasteriser gathers in vector code, where a storage buffer read at an index it
// cannot prove uniform goes lane by lane with a bounds check each.
#ifndef VB_TILE_DABS
#define VB_TILE_DABS 160
#endif
layout(std140, binding = 1) uniform BDabBlock { BDab tileDabs[VB_TILE_DABS]; };
#else
layout(std430, binding = 1) readonly buffer BDabBuf { BDab dabs[]; };
#endif

uniform ivec2 uTileOrigin;   // canvas pixel of the tile's top left
uniform ivec4 uCanvasBounds; // the part of the tile inside the canvas, in tile pixels
uniform int uDabOffset;      // unused: the bound block starts at the tile's first dab
uniform int uDabCount;       // batched: entries in the list
uniform int uDabIndex;       // per-dab: the dab
uniform ivec2 uDispatchOrigin; // tile pixel of the first invocation (the dispatch covers the dabs' box)

uniform int uTipType; // 0 round, 1 square, 2 stamp, 3 textured
uniform float uHardness;
uniform float uFalloffShape;
uniform float uEdgeAA;
uniform bool uFlipX;
uniform bool uFlipY;
uniform bool uDither;
uniform bool uNoiseEnabled;
uniform bool uCeilingMode;
uniform bool uSelCapMode;
uniform bool uAlphaLock;

uniform bool uHasSelMask;
uniform ivec2 uSelMaskSize;
uniform sampler2D uSelMask; // R8, the whole canvas

uniform bool uCircleClipEnabled;
uniform vec2 uCircleClipCentre; // canvas pixels
uniform float uCircleClipRadius;
uniform float uEllipseClipRadiusY;

uniform sampler2D uStampTexture; // R8, levels stacked top to bottom
uniform int uStampSize;
uniform int uStampMipLevels;
uniform sampler2D uLuminosityTexture; // R8 tone plane of a textured tip
uniform bool uToneOn;
uniform float uTextureStrength;

uniform bool uPlainColour; // the dab colour as queued (black of a buffer eraser)

// The brush texture (the rasteriser's texture steps, stroke_texture.cpp and
// BrushEngine::colourTextureSample): a grey plane biting into coverage, a colour pattern
// carving coverage by its alpha and tinting the colour. Texels are fetched exactly and
// filtered here with the CPU's wrap and weights.
uniform bool uTexOn;
uniform bool uTexModulate;
uniform bool uTexCarve;
uniform bool uTexTint;
uniform bool uTexColourIsColour;
uniform sampler2D uTexPattern;       // R8 grey plane
uniform sampler2D uTexColourPattern; // RGBA8 colour plane, or R8 grey plane
uniform vec2 uTexRot;                // cos, sin of -rotation
uniform bool uTexRotated;
uniform vec2 uTexOffset;
uniform vec2 uTexStart;
uniform vec2 uTexColourStart;
uniform vec2 uTexTile; // one repeat in canvas pixels
uniform vec2 uTexColourTile;
uniform ivec2 uTexSize;
uniform ivec2 uTexColourSize;
uniform int uTexMode;
uniform float uTexBrightness;
uniform float uTexContrast;
uniform bool uTexInvert;
uniform bool uTexPinTip;
uniform bool uTexColourPinTip;
uniform bool uTexColourInvert;
uniform float uTexColourBrightness;
uniform float uTexColourContrast;
uniform float uTexColourHue;
uniform float uTexColourSat;
uniform int uTexColourBlend;

// The second tip (BrushEngine::buildDualMask and stampDualTip): the trail stamps near the
// dab, in the rasteriser's window and order.
uniform bool uDualOn;
uniform bool uDualSampled;
uniform sampler2D uDualStamp; // R8 stamp levels; level 0 is read
uniform int uDualStampSize;
uniform int uDualMode;
uniform bool uDualCells;
uniform bool uDualBothAxes;
uniform bool uDualRandomAngle;
uniform int uDualCount;
uniform float uDualHardness;
uniform float uDualScatter;
uniform float uDualStep;
uniform float uDualSecRad;

// The clone stamp (per-dab program): the dab's colour is the snapshot's pixel under it.
uniform bool uCloneOn;
uniform bool uCloneSkip; // a clone dab without a snapshot paints nothing
uniform bool uCloneFit;  // the whole snapshot squeezed into the tip
uniform bool uCloneSourceAlpha;
uniform vec2 uCloneOffset;      // dab centre minus source point
uniform ivec4 uCloneRect;       // the snapshot's rectangle when the dab was laid
uniform ivec2 uCloneAtlasOrigin; // canvas position of the clone texture's first texel
uniform sampler2D uCloneAtlas;   // RGBA8, the snapshot now (a superset of the dab's)

#ifdef VB_PICKUP
// The per-pixel pickup (per-dab program only).
layout(rgba16f, binding = 1) uniform image2D uPickupImage;
uniform bool uPickupOn;
uniform ivec2 uPickupOrigin; // canvas pixel of the image's first texel for this dab
uniform float uPickupPersist;
uniform float uPickupInject;
uniform float uPickupBlend;
uniform int uMixSpace;        // 0 straight, 1 linear, 2 subtractive
uniform bool uPickupNoColour; // Smudge: the brush lays only what it carries
uniform float uHueBlend;
uniform sampler2D uPickupBackdrop; // the layers below, this tile (straight RGBA8)
uniform sampler2D uPickupSurface;  // the active layer's tile under a buffer
uniform bool uPickupBackdropOn;
uniform bool uPickupSurfaceOn;
uniform float uPickupBufferAlpha;
uniform bool uPickupUseBg;
uniform vec4 uPickupBgColour;
#endif

const float kSpikeK = VP_FALLOFF_MAX_SPIKE_K;
const float kEdgeMaxPx = VP_EDGE_AA_MAX_PX;
const uint kDitherSalt = uint(VP_DITHER_SALT);
const float kDitherStep = VP_DITHER_STEP;

// The rasteriser's hashes (dab_pixel.h) use the kBrush constants of the shared block.

// Colour::toRgba8 of one channel, back to 0..1: what a byte of the tile will hold.
float quantise(float v) {
    float c = v > 1.0 ? 1.0 : (v < 0.0 ? 0.0 : v);
    if (isnan(c))
        return 0.0;
    return float(int(c * 255.0 + 0.5)) / 255.0;
}
vec4 quantise(vec4 v) { return vec4(quantise(v.r), quantise(v.g), quantise(v.b), quantise(v.a)); }

float tipFalloff(float d, float hardness, float falloff) {
    if (d > 1.0)
        return 0.0;
    float h = clamp(hardness, 0.0, 1.0);
    if (h >= 1.0 || d < h)
        return 1.0;
    float t = (d - h) / (1.0 - h);
    float g = clamp(falloff, 0.0, 1.0);
    float f;
    if (g > 0.001) {
        float k = kSpikeK * g;
        f = (exp(-k * t) - exp(-k)) / (1.0 - exp(-k));
    } else {
        f = 1.0 - t;
    }
    return clamp(f, 0.0, 1.0);
}

float effectiveHardness(float radius) {
    if (uEdgeAA <= 0.0 || radius <= 0.0)
        return uHardness;
    float ramp = min(max(uEdgeAA, 0.0), kEdgeMaxPx) / radius;
    return min(uHardness, clamp(1.0 - ramp, 0.0, 1.0));
}

float stampTexel(int level, int x, int y) {
    return texelFetch(uStampTexture, ivec2(x, level * uStampSize + y), 0).r;
}

// StampTexture::sample: four texels of each of the two nearest levels, with the CPU's
// coordinates, clamped inside the level.
float stampCoverage(float u, float v) {
    if (!(u >= -1.0 && u <= 1.0 && v >= -1.0 && v <= 1.0) || uStampSize <= 0)
        return 0.0;
    // precise: the CPU rounds every product and sum on its own; fused ones move the
    // coverage of a rim pixel across a byte boundary.
    int m = uStampSize - 1;
    precise float x = (u + 1.0) * 0.5 * float(m);
    precise float y = (v + 1.0) * 0.5 * float(m);
    float fx0 = floor(x);
    float fy0 = floor(y);
    int x0 = int(fx0);
    int y0 = int(fy0);
    int ax = clamp(x0, 0, m), bx = clamp(x0 + 1, 0, m);
    int ay = clamp(y0, 0, m), by = clamp(y0 + 1, 0, m);
    precise float fx = x - fx0;
    precise float fy = y - fy0;
    int n = max(uStampMipLevels, 1);
    float h = uHardness >= 0.0 ? min(uHardness, 1.0) : 0.0;
    precise float e = (1.0 - h) * float(n - 1);
    int i = min(int(e), n - 1);
    precise float f = e - float(i);
    precise float a = (stampTexel(i, ax, ay) * (1.0 - fx) + stampTexel(i, bx, ay) * fx) * (1.0 - fy) +
              (stampTexel(i, ax, by) * (1.0 - fx) + stampTexel(i, bx, by) * fx) * fy;
    if (f == 0.0)
        return a;
    int j = min(i + 1, n - 1);
    precise float b = (stampTexel(j, ax, ay) * (1.0 - fx) + stampTexel(j, bx, ay) * fx) * (1.0 - fy) +
              (stampTexel(j, ax, by) * (1.0 - fx) + stampTexel(j, bx, by) * fx) * fy;
    precise float r = a + (b - a) * f;
    return r;
}

float ditherOffset(ivec2 p, uint index) {
    uint h = uint(p.x) * kBrushHashK + uint(p.y) * kBrushHashC - index * kBrushDabIndexMul - kBrushDabDitherBias;
    h ^= h >> 13;
    h *= kBrushHashMul;
    h ^= h >> 16;
    return (float(h & kBrushHashMask) * kBrushHashUnit - 0.5) * kBrushDitherScale;
}

float ditherAmount(float v, ivec2 p, uint index) {
    if (!uDither || !(v > 0.0 && v < 1.0))
        return v;
    float r = v + ditherOffset(p, index);
    return r < 0.0 ? 0.0 : (r > 1.0 ? 1.0 : r);
}

float edgeNoise(float c, ivec2 p) {
    float k = 4.0 * c * (1.0 - c);
    if (k <= 0.0)
        return c;
    uint h = (uint(p.y) * kBrushNoiseY) ^ (uint(p.x) * kBrushNoiseX);
    h ^= h >> 16;
    h *= kBrushNoiseMul1;
    h ^= h >> 15;
    h *= kBrushNoiseMul2;
    h ^= h >> 16;
    float r = c + (float(h & kBrushHashMask) / kBrushEdgeNoiseDivisor - 0.5) * 2.0 * k;
    return r < 0.0 ? 0.0 : (r > 1.0 ? 1.0 : r);
}

vec3 toHsv(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float d = mx - mn;
    float s = mx > 0.0 ? d / mx : 0.0;
    float h = 0.0;
    if (!(d < kGreyEpsilon)) {
        if (mx == c.r)
            h = vpFmod((c.g - c.b) / d, 6.0);
        else if (mx == c.g)
            h = (c.b - c.r) / d + 2.0;
        else
            h = (c.r - c.g) / d + 4.0;
        h *= 60.0;
        if (h < 0.0)
            h += 360.0;
    }
    return vec3(h, s, mx);
}

vec3 fromHsv(vec3 hsv) {
    float C = hsv.y * hsv.z;
    return vpFromChroma(hsv.x, C, hsv.z - C);
}


// ---- brush texture ----------------------------------------------------------------------

// TextureAsset's wrapAxis: the two neighbouring texels of t (in repeats) and the weight.
void wrapAxis(float t, int n, out int i0, out int i1, out float f) {
    precise float p = float(n) * t - 0.5;
    if (isnan(p) || isinf(p))
        p = 0.0;
    float p0 = floor(p);
    f = p - p0;
    int w;
    if (abs(p0) < 1.0e9) {
        int ip = int(p0);
        w = ip >= 0 ? ip % n : (n - 1) - ((-ip - 1) % n);
    } else {
        double dn = double(n);
        double dw = double(p0) - dn * floor(double(p0) / dn);
        w = int(dw);
    }
    i0 = clamp(w, 0, n - 1);
    i1 = i0 + 1 == n ? 0 : i0 + 1;
}

float patternGrey(float u, float v) {
    int x0, x1, y0, y1;
    float fx, fy;
    wrapAxis(u, uTexSize.x, x0, x1, fx);
    wrapAxis(v, uTexSize.y, y0, y1, fy);
    float a = texelFetch(uTexPattern, ivec2(x0, y0), 0).r;
    float b = texelFetch(uTexPattern, ivec2(x1, y0), 0).r;
    float c = texelFetch(uTexPattern, ivec2(x0, y1), 0).r;
    float d = texelFetch(uTexPattern, ivec2(x1, y1), 0).r;
    precise float top = a + (b - a) * fx;
    precise float bottom = c + (d - c) * fx;
    precise float r = top + (bottom - top) * fy;
    return r;
}

vec4 patternColour(float u, float v) {
    int x0, x1, y0, y1;
    float fx, fy;
    wrapAxis(u, uTexColourSize.x, x0, x1, fx);
    wrapAxis(v, uTexColourSize.y, y0, y1, fy);
    vec4 a = texelFetch(uTexColourPattern, ivec2(x0, y0), 0);
    vec4 b = texelFetch(uTexColourPattern, ivec2(x1, y0), 0);
    vec4 c = texelFetch(uTexColourPattern, ivec2(x0, y1), 0);
    vec4 d = texelFetch(uTexColourPattern, ivec2(x1, y1), 0);
    precise vec4 top = a + (b - a) * fx;
    precise vec4 bottom = c + (d - c) * fx;
    precise vec4 r = top + (bottom - top) * fy;
    if (!uTexColourIsColour)
        return vec4(r.r, r.r, r.r, 1.0);
    return r;
}

// A pixel's place in the pattern before dividing by the repeat: from the dab centre when
// the pattern rides on the tip, else from the anchor (offset and a wrap copy's shift).
vec2 patternPoint(ivec2 p, bool onTip, vec2 centre, vec2 wrap) {
    float cx = float(p.x) + 0.5;
    float cy = float(p.y) + 0.5;
    precise float qx;
    precise float qy;
    if (onTip) {
        qx = cx - centre.x;
        qy = cy - centre.y;
    } else {
        qx = cx - (wrap.x + uTexOffset.x);
        qy = cy - (wrap.y + uTexOffset.y);
    }
    if (!uTexRotated)
        return vec2(qx, qy);
    precise float rx = qx * uTexRot.x - qy * uTexRot.y;
    precise float ry = qx * uTexRot.y + qy * uTexRot.x;
    return vec2(rx, ry);
}

float adjustValue(float value, float brightness, float contrast, bool invert) {
    float k;
    if (contrast <= 0.0)
        k = contrast + 1.0;
    else if (contrast < 1.0)
        k = 1.0 / (1.0 - contrast);
    else
        k = 1e9;
    precise float t = (value - 0.5) * k + 0.5 + max(1.0, k) * brightness;
    float a = clamp(t, 0.0, 1.0);
    return invert ? 1.0 - a : a;
}

float textureValue(float coverage, ivec2 p, vec2 centre, float depth, vec2 wrap) {
    float e = 1.0;
    if (uTexCarve) {
        vec2 q = patternPoint(p, uTexColourPinTip, centre, wrap);
        vec4 c = patternColour(q.x / max(uTexColourTile.x, 1e-6) + uTexColourStart.x,
                               q.y / max(uTexColourTile.y, 1e-6) + uTexColourStart.y);
        precise float carve = depth * c.a + (1.0 - depth);
        e = carve;
    }
    float a = coverage;
    if (uTexModulate) {
        vec2 q = patternPoint(p, uTexPinTip, centre, wrap);
        float s = patternGrey(q.x / max(uTexTile.x, 1e-6) + uTexStart.x, q.y / max(uTexTile.y, 1e-6) + uTexStart.y);
        s = adjustValue(s, uTexBrightness, uTexContrast, uTexInvert);
        a = textureCoverage(a, s, uTexMode, depth);
    }
    return a * e;
}

vec3 textureTint(vec3 c, ivec2 p, vec2 centre, vec2 wrap, float amount) {
    vec2 q = patternPoint(p, uTexColourPinTip, centre, wrap);
    vec4 s = patternColour(q.x / uTexColourTile.x + uTexColourStart.x, q.y / uTexColourTile.y + uTexColourStart.y);
    if (uTexColourInvert)
        s.rgb = vec3(1.0) - s.rgb;
    if (uTexColourBrightness != 0.0 || uTexColourContrast != 0.0) {
        s.r = adjustValue(s.r, uTexColourBrightness, uTexColourContrast, false);
        s.g = adjustValue(s.g, uTexColourBrightness, uTexColourContrast, false);
        s.b = adjustValue(s.b, uTexColourBrightness, uTexColourContrast, false);
    }
    if (uTexColourHue != 0.0 || uTexColourSat != 0.0) {
        vec3 hsl = vpToHsl(s.rgb);
        float h = vpFmod(hsl.x + uTexColourHue + 360.0, 360.0);
        if (h < 0.0)
            h += 360.0;
        s.rgb = vpFromHsl(h, clamp(hsl.y * (1.0 + uTexColourSat), 0.0, 1.0), hsl.z);
    }
    vec3 b = vpBlend(uTexColourBlend, s.rgb, c);
    precise vec3 r = c + (b - c) * amount;
    return r;
}

// ---- second tip -------------------------------------------------------------------------

const float kDualTwoPi = 6.28318530717959;

float trailHash(int k, int c, int j) {
    uint u = uint(k) * kBrushHashK + uint(c) * kBrushHashC + uint(j) * kBrushHashJ;
    u = (u ^ (u >> 13)) * kBrushHashMul;
    u = u ^ (u >> 16);
    return float(u & kBrushHashMask) * kBrushHashUnit;
}

float dualStampTexel(int x, int y) {
    return texelFetch(uDualStamp, ivec2(x, y), 0).r;
}

// One second-tip stamp of radius r at (cx, cy) over the pixel.
float dualStampAt(ivec2 p, float cx, float cy, float r, float angle) {
    float c = angle != 0.0 ? cos(angle) : 1.0;
    float s = angle != 0.0 ? sin(angle) : 0.0;
    precise float dx = (float(p.x) + 0.5 - cx) / r;
    precise float dy = (float(p.y) + 0.5 - cy) / r;
    precise float u = dx * c + dy * s;
    precise float v = dy * c - dx * s;
    if (uDualSampled) {
        if (!(u >= -1.0 && u <= 1.0 && v >= -1.0 && v <= 1.0) || uDualStampSize <= 0)
            return 0.0;
        int m = uDualStampSize - 1;
        precise float x = (u + 1.0) * 0.5 * float(m);
        precise float y = (v + 1.0) * 0.5 * float(m);
        float fx0 = floor(x);
        float fy0 = floor(y);
        int x0 = int(fx0);
        int y0 = int(fy0);
        int ax = clamp(x0, 0, m), bx = clamp(x0 + 1, 0, m);
        int ay = clamp(y0, 0, m), by = clamp(y0 + 1, 0, m);
        precise float fx = x - fx0;
        precise float fy = y - fy0;
        precise float q = (dualStampTexel(ax, ay) * (1.0 - fx) + dualStampTexel(bx, ay) * fx) * (1.0 - fy) +
                          (dualStampTexel(ax, by) * (1.0 - fx) + dualStampTexel(bx, by) * fx) * fy;
        return q <= 0.0 ? 0.0 : (q >= 1.0 ? 1.0 : 1.0 - pow(1.0 - q, kBrushDualCoverageExponent));
    }
    float k = sqrt(u * u + v * v);
    float hd = uDualHardness;
    if (k > 1.0)
        return 0.0;
    if (hd >= 1.0 || k < hd)
        return 1.0;
    return clamp(1.0 - (k - hd) / (1.0 - hd), 0.0, 1.0);
}

// The second tip's mask at the pixel for the dab at centre (radius r) with the stroke's
// perpendicular and arc length there.
float dualMaskAt(ivec2 p, vec2 centre, float r, vec2 perp, float arc) {
    float step = uDualStep;
    float diameter = 2.0 * r;
    precise float spread = diameter * uDualScatter * 0.5;
    precise float reach = diameter * 0.5 + uDualSecRad + spread;
    double dstep = double(step);
    double mid = floor(double(arc) / dstep + 0.5lf);
    double kFirst = max(floor((double(arc) - double(reach)) / dstep), mid - 32.0lf);
    double kLast = min(ceil((double(arc) + double(reach)) / dstep), mid + 32.0lf);
    vec2 along = vec2(perp.y, -perp.x);
    int count = clamp(uDualCount, 1, 16);
    float m = 0.0;
    for (double kd = kFirst; kd <= kLast; kd += 1.0lf) {
        int k = int(kd);
        precise float shift = float(kd) * step - arc;
        precise float bx = centre.x + along.x * shift;
        precise float by = centre.y + along.y * shift;
        for (int c = 0; c < count; ++c) {
            float sgn = 2.0 * trailHash(k, c, 0) - 1.0;
            precise float ox = perp.x * sgn * spread;
            precise float oy = perp.y * sgn * spread;
            if (uDualBothAxes) {
                float a = kDualTwoPi * trailHash(k, c, 1);
                ox = cos(a) * sgn * spread;
                oy = sin(a) * sgn * spread;
            }
            float angle = uDualRandomAngle ? kDualTwoPi * trailHash(k, c, 2) : 0.0;
            precise float sx = bx + ox;
            precise float sy = by + oy;
            float h = dualStampAt(p, sx, sy, uDualSecRad, angle);
            if (h > 0.0)
                m = uDualCells ? max(m, h) : m + (1.0 - m) * h;
        }
    }
    return m;
}

// What one dab lays on one pixel before it meets the pixel: the colour, the paint amount
// (coverage x strength x selection, dithered) and the coverage; false when nothing.
bool dabSource(BDab dab, ivec2 p, float sel, out vec4 colour, out float amount, out float coverage) {
    colour = vec4(0.0);
    amount = 0.0;
    coverage = 0.0;
    vec2 centre = dab.centreRad.xy;
    float radius = dab.centreRad.z;
    float strength = dab.centreRad.w;
    float roundness = dab.extra.y;
    bool squash = roundness < 0.999;
    float cosA = dab.rotTex.x;
    float sinA = dab.rotTex.y;

    precise float dx = (float(p.x) + 0.5 - centre.x) / radius;
    precise float dy = (float(p.y) + 0.5 - centre.y) / radius;
    precise float u = dx;
    precise float v = dy;
    float cov;
#ifdef VB_CLONE
    if (uCloneSkip)
        return false;
    bool fitted = uCloneOn && uCloneFit;
#else
    const bool fitted = false;
#endif
    if (uTipType == 0 && !squash && !uFlipX && !uFlipY && !fitted) {
        float d2 = dx * dx + dy * dy;
        if (d2 > 1.0)
            return false;
        cov = tipFalloff(sqrt(d2), effectiveHardness(radius), uFalloffShape);
    } else {
        u = dx * cosA + dy * sinA;
        v = dy * cosA - dx * sinA;
        if (uFlipX)
            u = -u;
        if (uFlipY)
            v = -v;
        if (squash)
            v /= max(roundness, 0.01);
        if (uTipType == 0)
            cov = tipFalloff(sqrt(u * u + v * v), effectiveHardness(radius), uFalloffShape);
        else if (uTipType == 1)
            cov = tipFalloff(max(abs(u), abs(v)), effectiveHardness(radius), uFalloffShape);
        else
#ifdef VB_STAMP
            cov = stampCoverage(u, v);
#else
            cov = 0.0;
#endif
    }
    if (!(cov > 0.0))
        return false;
#ifdef VB_DUAL
    if (uDualOn && !uCloneOn) {
        cov = applyDualMode(cov, dualMaskAt(p, centre, radius, dab.dualPerp, dab.extra.x), uDualMode);
        if (!(cov > 0.0))
            return false;
    }
#endif
#ifdef VB_TEXTURE
    if (uTexOn) {
        cov = textureValue(cov, p, centre, dab.rotTex.z, dab.ceilFlow.zw);
        if (!(cov > 0.0))
            return false;
    }
#endif
#ifdef VB_NOISE
    if (uNoiseEnabled) {
        cov = edgeNoise(cov, p);
        if (!(cov > 0.0))
            return false;
    }
#endif
    vec4 c = dab.colour;
#ifdef VB_CLONE
    if (uCloneOn) {
        int sx, sy;
        if (uCloneFit) {
            sx = uCloneRect.x + int(clamp(u * 0.5 + 0.5, 0.0, 1.0) * float(uCloneRect.z - 1));
            sy = uCloneRect.y + int(clamp(v * 0.5 + 0.5, 0.0, 1.0) * float(uCloneRect.w - 1));
        } else {
            precise float fx = float(p.x) + 0.5 - uCloneOffset.x;
            precise float fy = float(p.y) + 0.5 - uCloneOffset.y;
            sx = int(floor(fx));
            sy = int(floor(fy));
        }
        if (sx < uCloneRect.x || sy < uCloneRect.y || sx >= uCloneRect.x + uCloneRect.z ||
            sy >= uCloneRect.y + uCloneRect.w)
            return false;
        c = texelFetch(uCloneAtlas, ivec2(sx, sy) - uCloneAtlasOrigin, 0);
        if (c.a < kBrushCloneMinAlpha)
            return false;
        if (!uCloneSourceAlpha)
            c.a = 1.0;
    }
#endif
#ifdef VB_TEXTURE
    if (!uCloneOn && !uPlainColour && uTexTint && dab.rotTex.w > 0.0)
        c.rgb = textureTint(c.rgb, p, centre, dab.ceilFlow.zw, dab.rotTex.w);
#endif
#ifdef VB_TONE
    if (uToneOn && !uPlainColour && !uCloneOn) {
        int s1 = uStampSize - 1;
        int tx = clamp(int((u + 1.0) * 0.5 * float(s1)), 0, s1);
        int ty = clamp(int((v + 1.0) * 0.5 * float(s1)), 0, s1);
        float b = uTextureStrength * (texelFetch(uLuminosityTexture, ivec2(tx, ty), 0).r - 0.5) * 2.0;
        vec3 hsv = toHsv(c.rgb);
        c.rgb = fromHsv(vec3(hsv.x, hsv.y, clamp(hsv.z + b, 0.0, 1.0)));
    }
#endif
    colour = c;
    coverage = cov;
    amount = ditherAmount(cov * strength * sel, p, dab.seed);
    return true;
}

// The dab's colour c at paint amount `amount` (coverage cov) over the pixel: the new pixel,
// rounded to bytes; false when the pixel is left alone.
bool blendDab(BDab dab, ivec2 p, float sel, vec4 c, float amount, float cov, inout vec4 px) {
    bool erase = (dab.flags & 1u) != 0u;

#ifdef VB_ALPHA_LOCK
    if (uAlphaLock) {
        // Colour moves, alpha stays; the eraser and transparent pixels are left alone.
        if (erase || px.a <= 0.0)
            return false;
        float m = clamp(amount * c.a, 0.0, 1.0);
        px = vec4(quantise((c.r - px.r) * m + px.r), quantise((c.g - px.g) * m + px.g),
                  quantise((c.b - px.b) * m + px.b), px.a);
        return true;
    }
#endif
#ifdef VB_CEILING
    if (uCeilingMode) {
        float target = sel * dab.ceilFlow.x;
        float rate = cov * dab.ceilFlow.y * sel;
        float h = px.a;
        float a = h;
        if (target > h) {
            float l = (target - h) * rate + h + ditherOffset(p, dab.seed);
            float m = l > h ? l : h;
            a = target < m ? target : m;
        }
        px = vec4(quantise(c.r), quantise(c.g), quantise(c.b), quantise(a));
        return true;
    }
#endif
    if (erase) {
        float a = px.a * (1.0 - amount);
        if (a < 0.001)
            px = vec4(0.0);
        else
            px.a = quantise(a);
        return true;
    }
    float s = amount * c.a;
    float t = 1.0 - s;
    float a = t * px.a + s;
    if (!(a > 0.0))
        return false;
    float ceiling = uSelCapMode ? sel : 1.0;
    px = vec4(quantise((px.a * px.r * t + s * c.r) / a), quantise((px.a * px.g * t + s * c.g) / a),
              quantise((px.a * px.b * t + s * c.b) / a), quantise(a < ceiling ? a : ceiling));
    return true;
}

// One dab over one pixel: dst in, the new pixel (rounded to bytes) out; false when the dab
// leaves the pixel alone.
bool paintDab(BDab dab, ivec2 p, float sel, inout vec4 px) {
    vec4 c;
    float amount;
    float cov;
    if (!dabSource(dab, p, sel, c, amount, cov))
        return false;
    return blendDab(dab, p, sel, c, amount, cov, px);
}

#ifdef VB_PICKUP
// ---- per-pixel pickup -------------------------------------------------------------------
// The brush carries paint of its own in the pickup image, one texel per pixel under the
// dab, in brush space (the image moves with each dab). A texel takes up the canvas beneath
// it, keeps `persistence` of what it held, is recharged with the brush colour by `inject`,
// and is laid back with `blend`. Unwritten texels (alpha below 0) are primed from the
// canvas. The canvas seen is the tile's paint (a buffer at the stroke opacity) over the
// active layer's own tile, over the layers below, over the background.

// mixing::mix of the colour panel and the engine: a toward b by t in the mixing space, with
// the hue arc on top. The subtractive space keeps its own lightness.
vec3 hueArcOf(vec3 base, vec3 ca, vec3 cb, float t, float strength, bool baseOwnsLightness, float colouredC) {
    if (strength < kHueArcMinStrength || t <= 0.0 || t >= 1.0)
        return base;
    vec3 lab1 = vpToLab(ca);
    vec3 lab2 = vpToLab(cb);
    float C1 = sqrt(lab1.y * lab1.y + lab1.z * lab1.z);
    float C2 = sqrt(lab2.y * lab2.y + lab2.z * lab2.z);
    float fullC = colouredC > kHueArcMinColouredC ? colouredC : kHueArcMinColouredC;
    float gate = vpSmoothKnee(vpClampUnit((min(C1, C2) - kHueArcNeutralChroma) / (fullC - kHueArcNeutralChroma)));
    if (!(gate > 0.0))
        return base;
    float h1 = vpLabHueToRyb(atan(lab1.z, lab1.y) * kRadToDeg);
    float h2 = vpLabHueToRyb(atan(lab2.z, lab2.y) * kRadToDeg);
    float d = vpSignedArc(h1, h2);
    float sep = abs(d);
    float x = mix(C1 * cos(h1 * kDegToRad), C2 * cos(h2 * kDegToRad), t);
    float y = mix(C1 * sin(h1 * kDegToRad), C2 * sin(h2 * kDegToRad), t);
    float chordC = sqrt(x * x + y * y);
    float chordH = (x == 0.0 && y == 0.0) ? 0.0 : atan(y, x) * kRadToDeg;
    vec3 baseLab = vpToLab(base);
    float baseC = sqrt(baseLab.y * baseLab.y + baseLab.z * baseLab.z);
    float gC = vpSmoothKnee(vpClampUnit((180.0 - sep) / kHueArcChromaKnee));
    float C = chordC + (max(C1 + (C2 - C1) * t, baseC) - chordC) * gC;
    float rel1 = vpClampUnit(C1 / vpChromaRefForRyb(h1));
    float rel2 = vpClampUnit(C2 / vpChromaRefForRyb(h2));
    float w1 = rel1 * (1.0 - t);
    float w2 = rel2 * t;
    float tw = w1 + w2 > kHueArcWeightEpsilon ? w2 / (w1 + w2) : t;
    float dev = vpSignedArc(chordH, h1 + d * tw);
    float uk = vpSmoothKnee(vpClampUnit((180.0 - sep) / kHueArcHueKnee));
    float hue = vpWrapDegrees(chordH + dev * uk);
    float hm = vpRybHueToLab(hue) * kDegToRad;
    float Lout = baseOwnsLightness ? baseLab.x : lab1.x + (lab2.x - lab1.x) * t;
    vec3 arc = vpFromLabProjected(Lout, C * cos(hm), C * sin(hm));
    return base + (arc - base) * strength * gate;
}

vec3 mixRGB(vec3 a, vec3 b, float t, int space) {
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    if (space == 1)
        return sqrt(a * a + (b * b - a * a) * t);
    if (space == 2)
        return pow(max(a, vec3(0.01)), vec3(1.0 - t)) * pow(max(b, vec3(0.01)), vec3(t));
    return a + (b - a) * t;
}

vec3 mixRGBArc(vec3 a, vec3 b, float t, int space) {
    vec3 base = mixRGB(a, b, t, space);
    if (t <= 0.0 || t >= 1.0 || !(uHueBlend >= kHueArcMinStrength))
        return base;
    return hueArcOf(base, a, b, t, uHueBlend, space == 2, kHueMixBrushColouredC);
}

vec4 overStraight(vec4 s, vec4 d) {
    float a = s.a + d.a * (1.0 - s.a);
    if (!(a > 0.0))
        return vec4(0.0);
    return vec4((s.rgb * s.a + d.rgb * d.a * (1.0 - s.a)) / a, a);
}

// The canvas the brush picks up from at one pixel (straight).
vec4 pickupSourceAt(ivec2 local, vec4 dst) {
    vec4 c = vec4(dst.rgb, dst.a * uPickupBufferAlpha);
    if (uPickupSurfaceOn)
        c = overStraight(c, texelFetch(uPickupSurface, local, 0));
    if (uPickupBackdropOn)
        c = overStraight(c, texelFetch(uPickupBackdrop, local, 0));
    if (uPickupUseBg)
        c = overStraight(c, vec4(uPickupBgColour.rgb, 1.0));
    return c;
}

// The brush's texel over canvas pixel p after it met the canvas there; false for none
// (outside the image, or an unwritten Smudge texel over an empty canvas).
bool pickupAt(ivec2 p, vec4 canvas, vec4 brush, out vec4 texel) {
    texel = vec4(0.0, 0.0, 0.0, -1.0);
    ivec2 t = p - uPickupOrigin;
    ivec2 n = imageSize(uPickupImage);
    if (t.x < 0 || t.y < 0 || t.x >= n.x || t.y >= n.y)
        return false;
    texel = imageLoad(uPickupImage, t);
    int filterSpace = uMixSpace == 0 ? 0 : 1;
    if (texel.a < 0.0) {
        if (canvas.a >= kBrushPickupMinAlpha)
            texel = canvas;
        else if (uPickupNoColour)
            return false;
        else
            texel = brush;
    } else if (canvas.a >= kBrushPickupMinAlpha) {
        texel = vec4(mixRGBArc(canvas.rgb, texel.rgb, uPickupPersist, filterSpace),
                     canvas.a + (texel.a - canvas.a) * uPickupPersist);
    }
    if (uPickupInject > kBrushOff)
        texel = vec4(mixRGBArc(texel.rgb, brush.rgb, uPickupInject, uMixSpace),
                     texel.a + (brush.a - texel.a) * uPickupInject);
    imageStore(uPickupImage, t, texel);
    return true;
}

// paintDab with the brush's own paint: the texel under the pixel is updated wherever the
// disc reaches or the dab lays paint, and replaces (Smudge) or tints the dab's colour.
bool paintPickupDab(BDab dab, ivec2 p, ivec2 local, float sel, inout vec4 px) {
    vec4 c;
    float amount;
    float cov;
    bool has = dabSource(dab, p, sel, c, amount, cov);
    float srcA = has ? amount * c.a : 0.0;
    vec2 d = vec2(p) + 0.5 - dab.centreRad.xy;
    bool inside = dot(d, d) <= dab.centreRad.z * dab.centreRad.z;
    if (!inside && !(srcA > 0.0))
        return false;
    vec4 texel;
    bool held = pickupAt(p, pickupSourceAt(local, px), dab.colour, texel);
    if (!has || !(srcA > 0.0))
        return false;
    if (held) {
        // The texel's alpha scales what the dab lays (the ceiling's rise as well).
        float k;
        if (uPickupNoColour) {
            c.rgb = texel.rgb;
            k = texel.a * uPickupBlend;
        } else {
            c.rgb = mixRGBArc(c.rgb, texel.rgb, uPickupBlend, uMixSpace);
            k = 1.0 + (texel.a - 1.0) * uPickupBlend;
        }
        amount *= k;
        cov *= k;
    } else if (uPickupNoColour) {
        return false;
    }
    if (!(amount > 0.0))
        return false;
    return blendDab(dab, p, sel, c, amount, cov, px);
}
#endif

void main() {
    ivec2 local = ivec2(gl_GlobalInvocationID.xy) + uDispatchOrigin;
    ivec2 size = imageSize(uTileImage);
    if (local.x >= size.x || local.y >= size.y)
        return;
    if (local.x < uCanvasBounds.x || local.y < uCanvasBounds.y || local.x >= uCanvasBounds.x + uCanvasBounds.z ||
        local.y >= uCanvasBounds.y + uCanvasBounds.w)
        return;
    ivec2 p = local + uTileOrigin;
#ifdef VB_CLIP
    if (uCircleClipEnabled) {
        float ry = uEllipseClipRadiusY > 0.0 ? uEllipseClipRadiusY : uCircleClipRadius;
        float ex = (float(p.x) + 0.5 - uCircleClipCentre.x) / uCircleClipRadius;
        float ey = (float(p.y) + 0.5 - uCircleClipCentre.y) / ry;
        if (!(ex * ex + ey * ey <= 1.0))
            return;
    }
#endif
    float sel = 1.0;
#ifdef VB_SELECTION
    if (uHasSelMask) {
        if (p.x >= uSelMaskSize.x || p.y >= uSelMaskSize.y)
            return;
        float b = texelFetch(uSelMask, p, 0).r;
        if (b < 0.5 / 255.0)
            return;
        sel = b;
    }
#endif
#ifdef BATCHED
    // One load, every dab of the tile's list in registers, one store.
    vec4 px = imageLoad(uTileImage, local);
    bool wrote = false;
    for (int k = 0; k < uDabCount; ++k) {
        if (paintDab(tileDabs[k], p, sel, px))
            wrote = true;
    }
    if (wrote)
        imageStore(uTileImage, local, px);
#else
    vec4 px = imageLoad(uTileImage, local);
#ifdef VB_PICKUP
    if (uPickupOn) {
        if (paintPickupDab(dabs[uDabIndex], p, local, sel, px))
            imageStore(uTileImage, local, px);
        return;
    }
#endif
    if (paintDab(dabs[uDabIndex], p, sel, px))
        imageStore(uTileImage, local, px);
#endif
}
