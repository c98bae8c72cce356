#version 450 core
// @vesk-constants
in vec2 vUV;
uniform sampler2D uTexture;
uniform sampler2D uMask;
uniform int uHasMask;
uniform float uOpacity;
uniform int uSampleMode; // 1 bilinear over premultiplied texels, 0 plain sample, 2 already premultiplied
out vec4 fragColour;

// The fixed copies (one per sample mode, with and without the mask) set both switches at
// build time, so only the one road is compiled in: a software rasteriser runs every road of
// a uniform branch, texture fetches included.
#ifdef VESK_FIXED_SAMPLE_MODE
const int kSampleMode = VESK_FIXED_SAMPLE_MODE;
const bool kHasMask = VESK_FIXED_HAS_MASK != 0;
#else
#define kSampleMode uSampleMode
#define kHasMask (uHasMask != 0)
#endif

vec4 premultiplied(vec4 c) {
    return vec4(c.rgb * c.a, c.a);
}

vec4 fetchPremultiplied(ivec2 p, ivec2 maxIndex) {
    return premultiplied(texelFetch(uTexture, clamp(p, ivec2(0), maxIndex), 0));
}

void main() {
    vec4 c;
    if (kSampleMode == 1) {
        // Straight-alpha tiles must be premultiplied before filtering, or transparent
        // texels bleed their colour into the edge of painted ones.
        ivec2 size = textureSize(uTexture, 0);
        vec2 t = vUV * vec2(size) - 0.5;
        vec2 f = fract(t);
        ivec2 i0 = ivec2(floor(t));
        ivec2 maxIndex = size - 1;
        vec4 c00 = fetchPremultiplied(i0, maxIndex);
        vec4 c10 = fetchPremultiplied(i0 + ivec2(1, 0), maxIndex);
        vec4 c01 = fetchPremultiplied(i0 + ivec2(0, 1), maxIndex);
        vec4 c11 = fetchPremultiplied(i0 + ivec2(1, 1), maxIndex);
        c = mix(mix(c00, c10, f.x), mix(c01, c11, f.x), f.y);
    } else if (kSampleMode == 2) {
        c = texture(uTexture, vUV);
    } else {
        c = premultiplied(texture(uTexture, vUV));
    }
    float factor = uOpacity;
    if (kHasMask)
        factor *= dot(texture(uMask, vUV).rgb, vec3(kLumaR, kLumaG, kLumaB));
    fragColour = c * factor;
}
