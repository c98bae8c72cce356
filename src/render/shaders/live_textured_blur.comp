#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The textured blur: a grey pattern laid over the canvas picks, per texel, how far between
// the sharp source (level 0) and the widest of four blurs (level 4) it shows.
layout(rgba16f, binding = 0) uniform readonly image2D lvl0;
layout(rgba16f, binding = 1) uniform readonly image2D lvl1;
layout(rgba16f, binding = 2) uniform readonly image2D lvl2;
layout(rgba16f, binding = 3) uniform readonly image2D lvl3;
layout(rgba16f, binding = 4) uniform readonly image2D lvl4;
layout(rgba16f, binding = 5) uniform writeonly image2D uDestination;
uniform sampler2D uPattern; // R8, linear, repeating
uniform vec2 uOrigin;
uniform vec2 uBX;
uniform vec2 uBY;
uniform float uCenterX;
uniform float uCenterY;
uniform float uCos;
uniform float uSin;
uniform float uTileW;
uniform float uTileH;
uniform float uOffX;
uniform float uOffY;
uniform float uBright;
uniform float uContrast;

vec4 levelAt(int level, ivec2 p) {
    if (level <= 0)
        return imageLoad(lvl0, p);
    if (level == 1)
        return imageLoad(lvl1, p);
    if (level == 2)
        return imageLoad(lvl2, p);
    if (level == 3)
        return imageLoad(lvl3, p);
    return imageLoad(lvl4, p);
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(lvl0);
    if (p.x >= size.x || p.y >= size.y)
        return;
    // The baked filter places its pattern by pixel index, a pixel's corner, where the basis
    // gives the texel's centre: the half pixel keeps the two in register.
    vec2 cp = uOrigin + float(p.x) * uBX + float(p.y) * uBY - vec2(0.5);
    vec2 d = cp - vec2(uCenterX, uCenterY);
    vec2 rp = vec2(uCos * d.x - uSin * d.y, uSin * d.x + uCos * d.y) + vec2(uCenterX, uCenterY);
    vec2 uv = vec2(rp.x / uTileW + uOffX, rp.y / uTileH + uOffY);
    // The filter's own contrast curve: a lowered contrast flattens towards mid grey, a raised
    // one steepens without bound as it nears 1; the brightness lift grows with the steepness.
    float m = uContrast <= 0.0 ? uContrast + 1.0 : (uContrast < 1.0 ? 1.0 / (1.0 - uContrast) : 1.0e9);
    float lift = max(m, 1.0) * uBright;
    float t = clamp((texture(uPattern, uv).r - 0.5) * m + 0.5 + lift, 0.0, 1.0);
    float f = 4.0 * t;
    int level = min(int(floor(f)), 4);
    int next = min(level + 1, 4);
    imageStore(uDestination, p, mix(levelAt(level, p), levelAt(next, p), f - float(level)));
}
