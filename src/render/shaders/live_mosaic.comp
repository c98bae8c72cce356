#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Mosaic cells laid out in canvas pixels, seen through the view: each texel shows the plain
// average of an 8 x 8 grid of samples over its cell, the cell clipped to the canvas so that
// a cell on the canvas edge averages only what lies on the canvas.
layout(rgba16f, binding = 0) uniform readonly image2D uSource;
layout(rgba16f, binding = 1) uniform writeonly image2D uDestination;
uniform float uCell;
uniform float uOffX;
uniform float uOffY;
uniform vec2 uOrigin; // canvas point of texel (0, 0)
uniform vec2 uBX;     // canvas step of one texel across
uniform vec2 uBY;     // canvas step of one texel up
uniform vec2 uIX;     // inverse rows: texel = (dot(uIX, d), dot(uIY, d)), d = point - origin
uniform vec2 uIY;
uniform float uCanvasW;
uniform float uCanvasH;

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uSource);
    if (p.x >= size.x || p.y >= size.y)
        return;
    vec2 offset = vec2(uOffX, uOffY);
    vec2 cp = uOrigin + float(p.x) * uBX + float(p.y) * uBY;
    vec2 cell = floor((cp - offset) / uCell);
    vec2 lo = cell * uCell + offset;
    vec2 hi = lo + vec2(uCell);
    vec2 clo = max(lo, vec2(0.0));
    vec2 chi = min(hi, vec2(uCanvasW, uCanvasH));
    // An axis on which the cell misses the canvas keeps the whole cell.
    if (chi.x <= clo.x) {
        clo.x = lo.x;
        chi.x = hi.x;
    }
    if (chi.y <= clo.y) {
        clo.y = lo.y;
        chi.y = hi.y;
    }
    vec2 span = chi - clo;
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
            vec2 q = clo + span * (vec2(float(i), float(j)) + 0.5) / 8.0;
            vec2 d = q - uOrigin;
            vec2 t = vec2(dot(uIX, d), dot(uIY, d));
            ivec2 texel = clamp(ivec2(floor(t + 0.5)), ivec2(0), size - 1);
            sum += imageLoad(uSource, texel);
        }
    }
    imageStore(uDestination, p, sum / 64.0);
}
