#version 450 core
layout(local_size_x = 8, local_size_y = 8) in;
// One tile into a block of a layer proxy: each proxy pixel is the premultiplied box mean of
// the factor x factor tile pixels under it, clipped to the canvas.
uniform sampler2D uTile;
layout(rgba8, binding = 0) uniform writeonly image2D uProxy;
uniform int uFactor;
uniform ivec2 uDstOffset;
uniform ivec2 uBlockSize;
uniform ivec2 uSrcOrigin; // canvas pixel of the tile's texel (0, 0)
uniform ivec2 uCanvasMax; // last canvas pixel column and row

void main() {
    ivec2 q = ivec2(gl_GlobalInvocationID.xy);
    if (q.x >= uBlockSize.x || q.y >= uBlockSize.y)
        return;
    ivec2 size = textureSize(uTile, 0);
    vec4 sum = vec4(0.0);
    float n = 0.0;
    for (int y = 0; y < uFactor; ++y) {
        for (int x = 0; x < uFactor; ++x) {
            ivec2 t = q * uFactor + ivec2(x, y);
            ivec2 c = uSrcOrigin + t;
            if (t.x >= size.x || t.y >= size.y || c.x > uCanvasMax.x || c.y > uCanvasMax.y)
                continue;
            vec4 texel = texelFetch(uTile, t, 0);
            sum += vec4(texel.rgb * texel.a, texel.a);
            n += 1.0;
        }
    }
    imageStore(uProxy, uDstOffset + q, n > 0.0 ? sum / n : vec4(0.0));
}
