#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The liquify source with its colour premultiplied, so the warp's bilinear taps weigh colour
// by coverage and transparent texels bleed nothing into painted ones.
layout(rgba8, binding = 0) uniform readonly image2D src;
layout(rgba16f, binding = 1) uniform writeonly image2D dst;

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(src);
    if (p.x >= size.x || p.y >= size.y)
        return;
    vec4 c = imageLoad(src, p);
    imageStore(dst, p, vec4(c.rgb * c.a, c.a));
}
