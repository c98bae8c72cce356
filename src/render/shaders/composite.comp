#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// @vesk-constants
// One layer into the accumulation. The interface is complete; until the GPU compositing
// lands the body does premultiplied Normal with opacity, mask and clip, no blend-if.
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

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(uAccumImage))))
        return;
    vec4 s = imageLoad(uLayerImage, p);
    float srcA = s.a;
    if (srcA <= kBlendIfGpuCutoff)
        return;
    vec3 srcRGB = clamp(s.rgb / srcA, 0.0, 1.0);
    srcA *= uExtraOpacity;
    if (uMaskEnabled != 0) {
        vec4 m = imageLoad(uMaskImage, p);
        float cov = m.a > 0.001 ? clamp(dot(m.rgb / m.a, vec3(kLumaR, kLumaG, kLumaB)), 0.0, 1.0) : 1.0;
        srcA *= cov;
    }
    if (uClipEnabled != 0)
        srcA *= imageLoad(uClipImage, p).a;
    if (srcA <= kBlendIfGpuCutoff)
        return;
    vec4 d = imageLoad(uAccumImage, p);
    float dstA = d.a;
    vec3 dstRGB = dstA > 0.001 ? clamp(d.rgb / dstA, 0.0, 1.0) : vec3(0.0);
    vec3 blended = vpBlend(uBlendMode, srcRGB, dstRGB);
    float outA = srcA + dstA * (1.0 - srcA);
    if (outA <= 0.001) {
        imageStore(uAccumImage, p, vec4(0.0));
        return;
    }
    vec3 outRGB = (blended * srcA + dstRGB * dstA * (1.0 - srcA)) / outA;
    imageStore(uAccumImage, p, vec4(outRGB * outA, outA));
}
