#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// One axis of a Gaussian: edge texels repeat. The builder defines IMAGE_FORMAT (the images'
// format), BLUR_AXIS (ivec2(1, 0) or ivec2(0, 1)), PREMULTIPLY_INPUT (straight 8-bit input is
// weighted premultiplied) and UNPREMULTIPLY_OUTPUT (the result goes back to straight colour).
layout(IMAGE_FORMAT, binding = 0) uniform readonly image2D uSource;
layout(IMAGE_FORMAT, binding = 1) uniform writeonly image2D uDestination;
uniform int uRadius;
uniform float uInvTwoSigmaSq;

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uSource);
    if (p.x >= size.x || p.y >= size.y)
        return;
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = -uRadius; i <= uRadius; ++i) {
        float w = exp(-float(i * i) * uInvTwoSigmaSq);
        vec4 s = imageLoad(uSource, clamp(p + i * BLUR_AXIS, ivec2(0), size - 1));
#if PREMULTIPLY_INPUT
        s.rgb *= s.a;
#endif
        sum += s * w;
        weights += w;
    }
    vec4 c = sum / weights;
#if UNPREMULTIPLY_OUTPUT
    c.rgb = c.a > 1e-4 ? clamp(c.rgb / c.a, 0.0, 1.0) : vec3(0.0);
#endif
    imageStore(uDestination, p, c);
}
