#version 450 core
in vec2 vLocal;
uniform sampler2D uStampTexture;
uniform int uTipType; // 2 sampled stamp, otherwise round
uniform float uStampMipLevels;
uniform float uHardness;
out vec4 fragColour;
void main() {
    float a;
    if (uTipType == 2) {
        if (abs(vLocal.x) > 1.0 || abs(vLocal.y) > 1.0) {
            a = 0.0;
        } else {
            a = texture(uStampTexture, vec2(vLocal.x * 0.5 + 0.5, (vLocal.y * 0.5 + 0.5) / max(1.0, uStampMipLevels))).r;
            a = a <= 0.0 ? 0.0 : (a >= 1.0 ? 1.0 : 1.0 - pow(1.0 - a, 1.28));
        }
    } else {
        float d = length(vLocal);
        if (d > 1.0)
            a = 0.0;
        else if (uHardness >= 1.0 || d < uHardness)
            a = 1.0;
        else
            a = clamp(1.0 - (d - uHardness) / (1.0 - uHardness), 0.0, 1.0);
    }
    fragColour = vec4(a, 0.0, 0.0, 1.0);
}
