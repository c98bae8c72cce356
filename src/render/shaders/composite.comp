#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// @vesk-constants
// One layer (or a closed group) into the current accumulation, with the layer's blend mode,
// opacity, mask, clip base, blend-if, hue blending and One Coat. All images hold
// premultiplied colour; the maths runs on straight colour as the CPU compositing does.
layout(rgba16f, binding = 0) uniform image2D uAccumImage;
layout(rgba16f, binding = 1) uniform readonly image2D uLayerImage;
layout(rgba16f, binding = 2) uniform readonly image2D uClipImage;
layout(rgba16f, binding = 3) uniform readonly image2D uMaskImage;
uniform int uClipEnabled;
uniform int uMaskEnabled;
uniform float uExtraOpacity;
uniform int uBlendMode;
uniform float uPerceptualMix;
uniform vec4 uBlendIfThis[4];
uniform vec4 uBlendIfUnder[4];
uniform int uBlendIfEnabled;
uniform int uCustomBlendIfCount;
uniform vec4 uCustomBlendIfColour[8];
uniform vec4 uCustomBlendIfThis[8];
uniform vec4 uCustomBlendIfUnder[8];

// The fixed copies build the blend mode and the layer's switches in, so only the one road is
// compiled: a software rasteriser runs every road of a uniform branch, and this one holds all
// the blend modes, the hue blend and blend-if.
#ifdef VESK_FIXED_BLEND_MODE
const int kBlendMode = VESK_FIXED_BLEND_MODE;
const bool kHueBlendOn = VESK_FIXED_HUE_BLEND != 0;
const bool kMaskOn = VESK_FIXED_MASK != 0;
const bool kClipOn = VESK_FIXED_CLIP != 0;
const bool kBlendIfOn = VESK_FIXED_BLEND_IF != 0;
#else
#define kBlendMode uBlendMode
#define kHueBlendOn (uBlendMode == 0 && uPerceptualMix > kHueBlendOff)
#define kMaskOn (uMaskEnabled != 0)
#define kClipOn (uClipEnabled != 0)
#define kBlendIfOn (uBlendIfEnabled != 0)
#endif

bool isDefaultRange(vec4 r) {
    return r.x == 0.0 && r.y == 0.0 && r.z == 255.0 && r.w == 255.0;
}

// One range at v (0..255): strictly below black low gives 0, so a range whose black side
// was never moved keeps pure black.
float rangeFactor(vec4 r, float v) {
    v = clamp(v, 0.0, kBlendIfScale);
    if (v < r.x)
        return 0.0;
    if (v < r.y)
        return (v - r.x) / (r.y - r.x);
    if (v <= r.z)
        return 1.0;
    if (v < r.w)
        return 1.0 - (v - r.z) / (r.w - r.z);
    return 0.0;
}

float channelValue(int channel, vec3 c) {
    if (channel == 0)
        return kBlendIfScale * (kLumaR * c.r + kLumaG * c.g + kLumaB * c.b);
    return kBlendIfScale * c[channel - 1];
}

float customValue(vec3 c, vec3 target) {
    vec3 d = c - target;
    return kBlendIfScale * (1.0 - vpClampUnit(sqrt(d.r * d.r + d.g * d.g + d.b * d.b) / kBlendIfMaxDistance));
}

float blendIfFactor(vec3 src, vec3 dst) {
    float w = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (!isDefaultRange(uBlendIfThis[i]))
            w *= rangeFactor(uBlendIfThis[i], channelValue(i, src));
        if (!isDefaultRange(uBlendIfUnder[i]))
            w *= rangeFactor(uBlendIfUnder[i], channelValue(i, dst));
        if (w <= 0.0)
            return 0.0;
    }
    for (int i = 0; i < uCustomBlendIfCount && i < 8; ++i) {
        bool thisOn = !isDefaultRange(uCustomBlendIfThis[i]);
        bool underOn = !isDefaultRange(uCustomBlendIfUnder[i]);
        vec3 target = uCustomBlendIfColour[i].rgb;
        if (thisOn)
            w *= rangeFactor(uCustomBlendIfThis[i], customValue(src, target));
        if (underOn)
            w *= rangeFactor(uCustomBlendIfUnder[i], customValue(dst, target));
        if (w <= 0.0)
            return 0.0;
    }
    return w;
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(uAccumImage))))
        return;
    vec4 s = imageLoad(uLayerImage, p);
    float srcA = s.a;
    if (srcA <= kBlendIfGpuCutoff)
        return;
    vec3 srcRGB = clamp(s.rgb / srcA, 0.0, 1.0);
    srcA = min(srcA, 1.0) * uExtraOpacity;
    if (kMaskOn) {
        vec4 m = imageLoad(uMaskImage, p);
        float cov = m.a > 0.001 ? clamp(dot(m.rgb / m.a, vec3(kLumaR, kLumaG, kLumaB)), 0.0, 1.0) : 1.0;
        srcA *= cov;
        if (srcA <= kBlendIfGpuCutoff)
            return;
    }
    if (kClipOn) {
        srcA *= clamp(imageLoad(uClipImage, p).a, 0.0, 1.0);
        if (srcA <= kBlendIfGpuCutoff)
            return;
    }
    vec4 d = imageLoad(uAccumImage, p);
    float dstA = clamp(d.a, 0.0, 1.0);
    vec3 dstRGB = dstA > 0.001 ? clamp(d.rgb / dstA, 0.0, 1.0) : vec3(0.0);
    if (kBlendIfOn) {
        float f = blendIfFactor(srcRGB, dstRGB);
        if (f <= kBlendIfGpuCutoff)
            return;
        srcA *= f;
    }
    vec3 outRGB;
    float outA;
    if (kBlendMode == 41) {
        vec4 r = vpOneCoat(srcRGB, srcA, dstRGB, dstA, vpOneCoatDefaultBand);
        outRGB = r.rgb;
        outA = r.a;
    } else if (kHueBlendOn) {
        outA = srcA + dstA * (1.0 - srcA);
        if (outA <= 0.001) {
            imageStore(uAccumImage, p, vec4(0.0));
            return;
        }
        outRGB = vpHueBlend(srcRGB, srcA, dstRGB, dstA, uPerceptualMix);
    } else {
        outA = srcA + dstA * (1.0 - srcA);
        if (outA <= 0.001) {
            imageStore(uAccumImage, p, vec4(0.0));
            return;
        }
        outRGB = vpCompositeMode(kBlendMode, srcRGB, srcA, dstRGB, dstA).rgb;
    }
    imageStore(uAccumImage, p, vec4(outRGB * outA, outA));
}
