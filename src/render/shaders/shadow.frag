#version 450 core
in vec2 vPoint;
uniform vec2 uCanvasSize;
uniform int uShape;
uniform vec2 uLightDir;
uniform float uSize;
uniform float uStrength;
out vec4 fragColour;
void main() {
    vec2 ab = uCanvasSize * 0.5;
    vec2 p = vPoint - ab;
    float d;
    if (uShape == 1) {
        float k1 = length(p / ab);
        float k2 = length(p / (ab * ab));
        d = k1 * (k1 - 1.0) / max(k2, 1e-6);
    } else {
        vec2 q = abs(p) - ab;
        d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0);
    }
    float a = 1.0 - smoothstep(0.0, uSize, max(d, 0.0));
    a = a * a;
    vec2 dir = length(p) > 0.001 ? normalize(p) : vec2(0.0, 1.0);
    a *= mix(0.5, 1.0, 0.5 + 0.5 * dot(dir, uLightDir));
    if (a < 0.002)
        discard;
    fragColour = vec4(0.0, 0.0, 0.0, a * uStrength);
}
