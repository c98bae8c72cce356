#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Unsharp mask on straight 8-bit colour: the source pushed away from its blurred copy.
layout(rgba8, binding = 0) uniform readonly image2D uSource;
layout(rgba8, binding = 1) uniform readonly image2D uBlurred;
layout(rgba8, binding = 2) uniform writeonly image2D uDestination;
uniform float uAmount;

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uSource);
    if (p.x >= size.x || p.y >= size.y)
        return;
    vec4 s = imageLoad(uSource, p);
    vec4 b = imageLoad(uBlurred, p);
    imageStore(uDestination, p, vec4(clamp(s.rgb + uAmount * (s.rgb - b.rgb), 0.0, 1.0), s.a));
}
