#version 450 core
in vec2 vPos;
uniform vec2 uCentre;
uniform float uInnerRadius;
uniform float uOuterRadius;
uniform vec2 uResolution;
uniform float uOpacity;
out vec4 fragColour;

// A light line inside a dark one, so the ring reads on any colour.
vec2 ring(float r, float t) {
    float outer = smoothstep(r, r + 1.5, t) - smoothstep(r + 1.5, r + 2.5, t);
    float inner = smoothstep(r - 1.5, r - 0.5, t) - smoothstep(r - 0.5, r + 0.5, t);
    return vec2(max(inner, outer), inner > outer ? 1.0 : 0.0);
}

void main() {
    vec2 p = vec2(vPos.x, 1.0 - vPos.y) * uResolution;
    float t = distance(p, uCentre);
    vec2 r1 = ring(uInnerRadius, t);
    vec2 r2 = vec2(0.0);
    if (uOuterRadius > uInnerRadius + 2.0) {
        r2 = ring(uOuterRadius, t);
        r2.x *= 0.3;
    }
    float total = r1.x + r2.x * (1.0 - r1.x);
    if (total < 0.01)
        discard;
    float grey = (r1.y * r1.x + r2.y * r2.x * (1.0 - r1.x)) / total;
    fragColour = vec4(vec3(grey), total * 0.9 * uOpacity);
}
