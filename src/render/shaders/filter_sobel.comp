#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The grey edge magnitude of the luma (edge texels repeat), mixed over the source.
layout(rgba8, binding = 0) uniform readonly image2D uSource;
layout(rgba8, binding = 1) uniform writeonly image2D uDestination;
uniform float uAmount;

float lumaAt(ivec2 p, ivec2 size) {
    vec3 c = imageLoad(uSource, clamp(p, ivec2(0), size - 1)).rgb;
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
    imageStore(uDestination, p, vec4(s.rgb + (vec3(edge) - s.rgb) * uAmount, s.a));
}
