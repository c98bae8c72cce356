#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The GPU brush dab pass: one invocation per pixel of one tile. The per-dab program paints
// the one dab uDabIndex (the host orders dabs with barriers); the batched program paints
// every dab of the tile's index list in queue order with one load and one store.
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
layout(std430, binding = 1) readonly buffer BDabBuf { BDab dabs[]; };
layout(std430, binding = 2) readonly buffer BDabIdxBuf { uint dabIndex[]; };

uniform ivec2 uTileOrigin;   // canvas pixel of the tile's top left
uniform ivec4 uCanvasBounds; // the part of the tile inside the canvas, in tile pixels
uniform int uDabOffset;      // batched: first entry of the tile's list in BDabIdxBuf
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

// One dab over one pixel: dst in, the new pixel (rounded to bytes) out; false when the dab
// leaves the pixel alone.
bool paintDab(BDab dab, ivec2 p, float sel, inout vec4 px) {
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
    if (uTipType == 0 && !squash && !uFlipX && !uFlipY) {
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
            cov = stampCoverage(u, v);
    }
    if (!(cov > 0.0))
        return false;
    if (uNoiseEnabled) {
        cov = edgeNoise(cov, p);
        if (!(cov > 0.0))
            return false;
    }
    vec4 c = dab.colour;
    if (uToneOn) {
        int s1 = uStampSize - 1;
        int tx = clamp(int((u + 1.0) * 0.5 * float(s1)), 0, s1);
        int ty = clamp(int((v + 1.0) * 0.5 * float(s1)), 0, s1);
        float b = uTextureStrength * (texelFetch(uLuminosityTexture, ivec2(tx, ty), 0).r - 0.5) * 2.0;
        vec3 hsv = toHsv(c.rgb);
        c.rgb = fromHsv(vec3(hsv.x, hsv.y, clamp(hsv.z + b, 0.0, 1.0)));
    }
    float amount = ditherAmount(cov * strength * sel, p, dab.seed);
    bool erase = (dab.flags & 1u) != 0u;

    if (uAlphaLock) {
        // Colour moves, alpha stays; the eraser and transparent pixels are left alone.
        if (erase || px.a <= 0.0)
            return false;
        float m = clamp(amount * c.a, 0.0, 1.0);
        px = vec4(quantise((c.r - px.r) * m + px.r), quantise((c.g - px.g) * m + px.g),
                  quantise((c.b - px.b) * m + px.b), px.a);
        return true;
    }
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

void main() {
    ivec2 local = ivec2(gl_GlobalInvocationID.xy) + uDispatchOrigin;
    ivec2 size = imageSize(uTileImage);
    if (local.x >= size.x || local.y >= size.y)
        return;
    if (local.x < uCanvasBounds.x || local.y < uCanvasBounds.y || local.x >= uCanvasBounds.x + uCanvasBounds.z ||
        local.y >= uCanvasBounds.y + uCanvasBounds.w)
        return;
    ivec2 p = local + uTileOrigin;
    if (uCircleClipEnabled) {
        float ry = uEllipseClipRadiusY > 0.0 ? uEllipseClipRadiusY : uCircleClipRadius;
        float ex = (float(p.x) + 0.5 - uCircleClipCentre.x) / uCircleClipRadius;
        float ey = (float(p.y) + 0.5 - uCircleClipCentre.y) / ry;
        if (!(ex * ex + ey * ey <= 1.0))
            return;
    }
    float sel = 1.0;
    if (uHasSelMask) {
        if (p.x >= uSelMaskSize.x || p.y >= uSelMaskSize.y)
            return;
        float b = texelFetch(uSelMask, p, 0).r;
        if (b < 0.5 / 255.0)
            return;
        sel = b;
    }
#ifdef BATCHED
    // One load, every dab of the tile's list in registers, one store.
    vec4 px = imageLoad(uTileImage, local);
    bool wrote = false;
    for (int k = 0; k < uDabCount; ++k) {
        if (paintDab(dabs[dabIndex[uDabOffset + k]], p, sel, px))
            wrote = true;
    }
    if (wrote)
        imageStore(uTileImage, local, px);
#else
    vec4 px = imageLoad(uTileImage, local);
    if (paintDab(dabs[uDabIndex], p, sel, px))
        imageStore(uTileImage, local, px);
#endif
}
