#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The grey edge magnitude of the straight-colour luminance (edge texels repeat), mixed over
// the source by uAmount, on premultiplied half floats; the source's alpha passes through.
layout(rgba16f, binding = 0) uniform readonly image2D uSource;
layout(rgba16f, binding = 1) uniform writeonly image2D uDestination;
uniform float uAmount;

vec3 unpremultiplied(vec4 c) {
    return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}

float lumaAt(ivec2 p, ivec2 size) {
    vec3 c = unpremultiplied(imageLoad(uSource, clamp(p, ivec2(0), size - 1)));
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uSource);
    if (p.x >= size.x || p.y >= size.y)
        return;
    float tl = lumaAt(p + ivec2(-1, -1), size);
    float tc = lumaAt(p + ivec2(0, -1), size);
    float tr = lumaAt(p + ivec2(1, -1), size);
    float ml = lumaAt(p + ivec2(-1, 0), size);
    float mr = lumaAt(p + ivec2(1, 0), size);
    float bl = lumaAt(p + ivec2(-1, 1), size);
    float bc = lumaAt(p + ivec2(0, 1), size);
    float br = lumaAt(p + ivec2(1, 1), size);
    float gx = -tl - 2.0 * ml - bl + tr + 2.0 * mr + br;
    float gy = -tl - 2.0 * tc - tr + bl + 2.0 * bc + br;
    float edge = clamp(sqrt(gx * gx + gy * gy), 0.0, 1.0);
    vec4 s = imageLoad(uSource, p);
    vec3 o = mix(unpremultiplied(s), vec3(edge), uAmount);
    imageStore(uDestination, p, vec4(o * s.a, s.a));
}
