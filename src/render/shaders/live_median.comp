#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// One axis of the separable median on 8-bit levels of straight colour and alpha: per channel
// the median of the 2 uR + 1 texels along MEDIAN_AXIS (edges repeat), found by bisection over
// 0..255. The builder defines MEDIAN_AXIS and MEDIAN_THRESHOLD: the vertical pass also reads
// the unfiltered source and, with a positive uThreshold, keeps each source channel that lies
// within the threshold of its median. Results are stored premultiplied.
layout(rgba16f, binding = 0) uniform readonly image2D uInput;
layout(rgba16f, binding = 1) uniform writeonly image2D uDestination;
#if MEDIAN_THRESHOLD
layout(rgba16f, binding = 2) uniform readonly image2D uOriginal;
uniform float uThreshold; // 0..1
#endif
uniform int uR;

// Straight colour and alpha, 0..1.
vec4 straightOf(vec4 c) {
    vec3 rgb = c.a > 1e-4 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
    return vec4(rgb, clamp(c.a, 0.0, 1.0));
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uInput);
    if (p.x >= size.x || p.y >= size.y)
        return;
    ivec4 lo = ivec4(0);
    ivec4 hi = ivec4(255);
    for (int step = 0; step < 8; ++step) {
        ivec4 mid = (lo + hi) / 2;
        ivec4 count = ivec4(0);
        for (int i = -uR; i <= uR; ++i) {
            vec4 s = straightOf(imageLoad(uInput, clamp(p + i * MEDIAN_AXIS, ivec2(0), size - 1)));
            ivec4 level = ivec4(floor(s * 255.0 + 0.5));
            count += ivec4(lessThanEqual(level, mid));
        }
        bvec4 above = greaterThan(count, ivec4(uR));
        hi = mix(hi, mid, above);
        lo = mix(mid + 1, lo, above);
    }
    vec4 o = vec4(lo) / 255.0;
#if MEDIAN_THRESHOLD
    if (uThreshold > 0.0) {
        vec4 s = straightOf(imageLoad(uOriginal, p));
        bvec4 near = lessThanEqual(abs(s - o), vec4(uThreshold));
        o = mix(o, s, near);
    }
#endif
    imageStore(uDestination, p, vec4(o.rgb * o.a, o.a));
}
