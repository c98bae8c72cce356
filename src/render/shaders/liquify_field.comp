#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// One liquify dab on the displacement field (a backward map in source pixels). Only texels
// inside the dab's circle are written; the rest of the dispatched box keeps its value.
layout(rg32f, binding = 0) uniform writeonly image2D fieldOut;
uniform sampler2D uFieldRead; // the copy of the field taken before this dab
uniform ivec2 uOrigin;
uniform ivec2 uRegionEnd;
uniform vec2 uCentre;
uniform float uRadius;
uniform float uStrength;
uniform vec2 uDir;
uniform int uMode;
uniform float uSeed;
uniform float uFieldScale;

vec2 oldField(vec2 q) {
    return texture(uFieldRead, q * uFieldScale / vec2(textureSize(uFieldRead, 0))).xy;
}

vec2 rotateBy(vec2 v, float a) {
    float c = cos(a), s = sin(a);
    return vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

void main() {
    ivec2 t = uOrigin + ivec2(gl_GlobalInvocationID.xy);
    if (t.x >= uRegionEnd.x || t.y >= uRegionEnd.y)
        return;
    vec2 p = (vec2(t) + 0.5) / uFieldScale;
    vec2 rel = p - uCentre;
    float R = length(rel);
    if (R >= uRadius)
        return;
    float u = R / uRadius;
    float k = (1.0 - u * u) * (1.0 - u * u);
    if (uMode == 7) {
        float rate = clamp(uStrength * 0.22 * k, 0.0, 1.0);
        imageStore(fieldOut, t, vec4(oldField(p) * (1.0 - rate), 0.0, 0.0));
        return;
    }
    vec2 w = vec2(0.0);
    if (uMode == 0) {
        w = -uDir * uStrength * k;
    } else if (uMode == 1 || uMode == 2) {
        float a = uStrength * 0.05 * k;
        if (uMode == 1)
            a = -a;
        w = rotateBy(rel, a) - rel;
    } else if (uMode == 3) {
        w = rel * uStrength * 0.02 * k;
    } else if (uMode == 4) {
        w = -rel * uStrength * 0.02 * k;
    } else if (uMode == 5) {
        float sector = floor((atan(rel.y, rel.x) / 6.28318530718 + 0.5) * 24.0);
        float m = fract(sin(sector + uSeed * 113.0) * 43758.5453123);
        w = -rel * uStrength * 0.05 * k * m;
    } else if (uMode == 6) {
        vec2 n = vec2(-uDir.y, uDir.x);
        float len = length(n);
        n = len <= 1e-5 ? vec2(0.0, 1.0) : n / len;
        w = n * dot(rel, n) * uStrength * 0.03 * k;
    }
    imageStore(fieldOut, t, vec4(oldField(p + w) + w, 0.0, 0.0));
}
