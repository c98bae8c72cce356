#version 450 core
in vec2 vPoint;
uniform vec2 uCanvasSize;
uniform int uShape;
uniform float uWidth;
uniform vec4 uColour;
out vec4 fragColour;
void main() {
    vec2 b = uCanvasSize * 0.5;
    vec2 p = vPoint - b;
    float d; // distance outside the edge in screen pixels
    if (uShape == 1) {
        float f = length(p / b) - 1.0;
        d = f / max(fwidth(f), 1e-6);
    } else {
        vec2 e = abs(p) - b;
        vec2 s = e / max(fwidth(e), vec2(1e-6));
        d = length(max(s, vec2(0.0))) + min(max(s.x, s.y), 0.0);
    }
    float coverage = clamp(min(uWidth, d + 0.5) - max(0.0, d - 0.5), 0.0, 1.0);
    if (coverage < 0.004)
        discard;
    fragColour = vec4(uColour.rgb, coverage * uColour.a);
}
