#version 450 core
// Marching ants along the selection's 0.5 contour and along the canvas edge inside it, a
// constant width in screen pixels at every zoom.
in vec2 vUV;
uniform sampler2D uSelectionTex;
uniform vec2 uTexSize;
uniform float uZoom;
uniform float uTime;
uniform vec2 uMaskOffset; // the move tool slides the ants without a new upload
out vec4 fragColour;

float sel(vec2 u) {
    if (u.x < 0.0 || u.y < 0.0 || u.x > 1.0 || u.y > 1.0)
        return 0.0; // the canvas edge always has an outside
    if (uZoom >= 1.0)
        u = (floor(u * uTexSize) + 0.5) / uTexSize; // follow the pixel staircase
    return texture(uSelectionTex, u).r;
}

bool inside(vec2 u) {
    return sel(u) >= 0.5;
}

void main() {
    vec2 uv = vUV - uMaskOffset;
    vec2 d = 0.75 / (uTexSize * max(uZoom, 1e-4));
    bool c = inside(uv);
    bool outline = c != inside(uv - vec2(d.x, 0.0)) || c != inside(uv + vec2(d.x, 0.0)) ||
                   c != inside(uv - vec2(0.0, d.y)) || c != inside(uv + vec2(0.0, d.y));
    bool border = false;
    if (c) {
        vec2 dist = min(uv, 1.0 - uv) * uTexSize * uZoom;
        border = min(dist.x, dist.y) <= 1.5;
    }
    if (!outline && !border)
        discard;
    float phase = fract(((vUV.x * uTexSize.x + vUV.y * uTexSize.y) * uZoom - uTime * 14.0) / 8.0);
    fragColour = phase < 0.5 ? vec4(0.9, 0.7, 0.5, 0.7) : vec4(0.1, 0.2, 0.4, 0.5);
}
