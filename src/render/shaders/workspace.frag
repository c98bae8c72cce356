#version 450 core
in vec2 vPos;
uniform vec2 uResolution;
uniform int uMode; // 0 leather, 1 plain, 2 tiled image, 3 dark leather
uniform vec3 uPlain;
uniform sampler2D uBgTex;
uniform vec2 uBgTexSize;
uniform int uInnerShadow;
out vec4 fragColour;

vec3 chequer(vec2 p, vec3 light, vec3 dark, vec3 border) {
    vec2 c = floor(p / 6.0);
    vec3 colour = mod(c.x + c.y, 2.0) < 0.5 ? light : dark;
    vec2 q = mod(p, 6.0);
    if (q.x <= 1.0 || q.y <= 1.0)
        colour = border;
    return colour;
}

void main() {
    // Pixels from the viewport's top-left corner, at pixel centres; taken from the quad
    // rather than gl_FragCoord so that a pane's viewport origin does not shift the pattern.
    vec2 p = vec2(vPos.x, 1.0 - vPos.y) * uResolution;
    vec3 colour;
    if (uMode == 1)
        colour = uPlain;
    else if (uMode == 2)
        colour = texture(uBgTex, p / uBgTexSize).rgb;
    else if (uMode == 3)
        colour = chequer(p, vec3(0.043, 0.043, 0.047), vec3(0.086, 0.086, 0.090), vec3(0.050, 0.050, 0.050));
    else
        colour = chequer(p, vec3(0.271, 0.196, 0.129), vec3(0.141, 0.141, 0.141), vec3(0.196, 0.169, 0.133));
    if (uInnerShadow != 0) {
        float e = min(min(p.x, p.y), min(uResolution.x - p.x, uResolution.y - p.y));
        float s = 1.0 - smoothstep(0.0, 20.0, e);
        colour *= 1.0 - s * s * 0.15;
    }
    fragColour = vec4(colour, 1.0);
}
