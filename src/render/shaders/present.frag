#version 450 core
// @vesk-constants
in vec2 vPos;
uniform sampler2D uTexture;
uniform int uGreyscale;
uniform int uProofMode; // 0 perceptual, 1 lightness, 2 luma
out vec4 fragColour;

float srgbToLinear(float c) {
    return c <= kSrgbDecodeThreshold ? c / kSrgbLinearSlope : pow((c + kSrgbOffset) / kSrgbScale, kSrgbGamma);
}
float linearToSrgb(float c) {
    return c <= kSrgbEncodeThreshold ? c * kSrgbLinearSlope : kSrgbScale * pow(c, kSrgbInverseGamma) - kSrgbOffset;
}

void main() {
    vec4 c = clamp(texture(uTexture, vPos), 0.0, 1.0); // premultiplied
    if (uGreyscale == 1) {
        vec3 luminance = vec3(kLuminanceR, kLuminanceG, kLuminanceB);
        if (uProofMode == 2) {
            c.rgb = vec3(dot(c.rgb, luminance));
        } else {
            vec3 straight = c.a > 1.0 / 255.0 ? c.rgb / c.a : vec3(0.0);
            vec3 lin = vec3(srgbToLinear(straight.r), srgbToLinear(straight.g), srgbToLinear(straight.b));
            float y = dot(lin, luminance);
            float g;
            if (uProofMode == 1) {
                float f = y > kLabEpsilon ? pow(y, 1.0 / 3.0) : kLabKappaSlope * y + kLab16Over116;
                g = (116.0 * f - 16.0) / 100.0;
            } else {
                g = linearToSrgb(y);
            }
            c.rgb = vec3(clamp(g, 0.0, 1.0) * c.a);
        }
    }
    fragColour = c;
}
