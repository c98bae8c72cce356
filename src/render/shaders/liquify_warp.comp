#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// One target's source drawn through the displacement field into its 8-bit output (straight
// alpha), with the optional mesh drawn in source space so that it bends with the warp.
layout(rgba8, binding = 0) uniform writeonly image2D dst;
uniform sampler2D uPremul; // unit 0: premultiplied source, transparent border
uniform sampler2D uField;  // unit 1
uniform float uFieldScale;
uniform int uShowGrid;
uniform float uGridSpacing;
uniform float uMinLineSrcPx;

void main() {
    ivec2 pi = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(dst);
    if (pi.x >= size.x || pi.y >= size.y)
        return;
    vec2 p = vec2(pi) + 0.5;
    vec2 q = p + texture(uField, p * uFieldScale / vec2(textureSize(uField, 0))).xy;
    vec4 c = texture(uPremul, q / vec2(size));
    vec3 rgb = c.a > 1e-5 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
    float a = clamp(c.a, 0.0, 1.0);
    if (uShowGrid != 0) {
        vec2 f = abs(fract(q / uGridSpacing) - 0.5);
        vec2 dd = (0.5 - f) * uGridSpacing;
        float d = min(dd.x, dd.y);
        float h = max(0.4, uMinLineSrcPx);
        float line = 1.0 - smoothstep(0.25 * h, h, d);
        if (line > 0.0) {
            rgb = mix(rgb, vec3(1.0), 0.20 * line);
            a = max(a, 0.22 * line);
        }
    }
    imageStore(dst, pi, vec4(rgb, a));
}
