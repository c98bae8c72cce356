#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The source against its blurred copy on premultiplied half floats, worked out on straight
// colour and premultiplied again by the source's alpha. The builder defines COMBINE_SHARPEN
// (the source pushed away from the blur by uAmount) or COMBINE_HIGH_PASS (the detail the blur
// removed, around mid grey).
layout(rgba16f, binding = 0) uniform readonly image2D uSource;
layout(rgba16f, binding = 1) uniform readonly image2D uBlurred;
layout(rgba16f, binding = 2) uniform writeonly image2D uDestination;
uniform float uAmount;

vec3 unpremultiplied(vec4 c) {
    return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uSource);
    if (p.x >= size.x || p.y >= size.y)
        return;
    vec4 s = imageLoad(uSource, p);
    vec3 sc = unpremultiplied(s);
    vec3 bc = unpremultiplied(imageLoad(uBlurred, p));
#if COMBINE_SHARPEN
    vec3 o = clamp(sc + uAmount * (sc - bc), 0.0, 1.0);
#else
    vec3 o = clamp(sc - bc + 0.5, 0.0, 1.0);
#endif
    imageStore(uDestination, p, vec4(o * s.a, s.a));
}
