#version 450 core
layout(local_size_x = 8, local_size_y = 8) in;
// One tile into a block of a layer proxy: each proxy texel is the premultiplied mean of the
// factor x factor tile pixels under it; pixels outside the canvas count as clear but still
// count in the block's area.
uniform sampler2D uTile; // straight alpha
layout(rgba8, binding = 0) uniform writeonly image2D uProxy;
uniform int uFactor;
uniform ivec2 uDstOffset;
uniform ivec2 uBlockSize;
uniform ivec2 uSrcOrigin; // canvas pixel of the tile's texel (0, 0)
uniform ivec2 uCanvasMax; // canvas width and height: pixels at or past them are outside

void main() {
    ivec2 q = ivec2(gl_GlobalInvocationID.xy);
    if (q.x >= uBlockSize.x || q.y >= uBlockSize.y)
        return;
    ivec2 size = textureSize(uTile, 0);
    vec3 sumRgb = vec3(0.0);
    float sumA = 0.0;
    for (int y = 0; y < uFactor; ++y) {
        for (int x = 0; x < uFactor; ++x) {
            ivec2 t = q * uFactor + ivec2(x, y);
            ivec2 c = uSrcOrigin + t;
            if (t.x >= size.x || t.y >= size.y || c.x < 0 || c.y < 0 || c.x >= uCanvasMax.x || c.y >= uCanvasMax.y)
                continue;
            vec4 texel = texelFetch(uTile, t, 0);
            sumRgb += texel.rgb * texel.a;
            sumA += texel.a;
        }
    }
    float area = float(uFactor * uFactor);
    vec4 result = sumA > 1e-6 ? vec4(sumRgb / area, sumA / area) : vec4(0.0);
    imageStore(uProxy, uDstOffset + q, clamp(result, 0.0, 1.0));
}
