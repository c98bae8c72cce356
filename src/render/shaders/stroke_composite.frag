#version 450 core
// @vesk-constants
// Live stroke merge: the stroke buffer's view-space scratch (premultiplied) with the passes
// the commit runs on the CPU, in its order: texture overlay and dual tip on the coverage,
// wet edges, the stroke opacity, then the blend mode against a copy of the layer beneath
// (uMode 0: the caller's fixed-function blending composites the fragment).
in vec2 vPos;
uniform sampler2D uTexture;
uniform sampler2D uDst;
uniform vec2 uTexel;
uniform float uTapPx;   // the rim width in canvas pixels
uniform float uTapZoom; // screen pixels per canvas pixel
uniform float uFill;
uniform int uWet;
uniform int uSTexOn;
uniform sampler2D uStrokePattern;
uniform vec2 uSTexC00;
uniform vec2 uSTexCdx;
uniform vec2 uSTexCdy;
uniform vec2 uSTexTile;
uniform vec2 uSTexPhase;
uniform vec2 uSTexOffset;
uniform float uSTexRotCos;
uniform float uSTexRotSin;
uniform float uSTexBright;
uniform float uSTexContrast;
uniform int uSTexInvert;
uniform int uSTexIsColour;
uniform int uSTexMode;
uniform float uSTexDepth;
uniform sampler2D uDualCov;
uniform int uDualOn;
uniform int uDualModeM;
uniform float uStrokeOpacity;
uniform int uMode;
uniform float uOneCoatBand;
out vec4 fragColour;

float patternValue(vec2 p) {
    vec2 q = p - uSTexOffset;
    q = vec2(q.x * uSTexRotCos - q.y * uSTexRotSin, q.x * uSTexRotSin + q.y * uSTexRotCos);
    vec4 t = textureLod(uStrokePattern, q / uSTexTile + uSTexPhase, 0.0);
    float value = uSTexIsColour != 0 ? dot(t.rgb, vec3(kLumaR, kLumaG, kLumaB)) : t.r;
    float gain = uSTexContrast <= 0.0 ? 1.0 + uSTexContrast : (uSTexContrast >= 1.0 ? 1e9 : 1.0 / (1.0 - uSTexContrast));
    value = clamp((value - 0.5) * gain + 0.5 + uSTexBright * max(gain, 1.0), 0.0, 1.0);
    if (uSTexInvert != 0)
        value = 1.0 - value;
    return value;
}

float texturedAlpha(float a, vec2 p) {
    return clamp(textureCoverage(a, patternValue(p), uSTexMode, uSTexDepth), 0.0, 1.0);
}

vec4 rescaled(vec4 c, float outA) {
    return c.a > 0.0 ? vec4(c.rgb * outA / c.a, outA) : vec4(0.0);
}

void main() {
    vec2 uv = vPos;
    vec4 c = texture(uTexture, uv);
    // 1. texture overlay, sampled at canvas pixel centres
    vec2 pc = uSTexC00 + uSTexCdx * uv.x + uSTexCdy * uv.y;
    vec2 ddx = dFdx(pc);
    vec2 ddy = dFdy(pc);
    if (uSTexOn != 0 && c.a > 0.0) {
        int n = int(clamp(ceil(max(length(ddx), length(ddy))), 1.0, 4.0));
        float outA;
        if (n == 1) {
            vec2 b = pc - 0.5;
            vec2 i0 = floor(b);
            vec2 f = b - i0;
            float a00 = texturedAlpha(c.a, i0 + vec2(0.5, 0.5));
            float a10 = texturedAlpha(c.a, i0 + vec2(1.5, 0.5));
            float a01 = texturedAlpha(c.a, i0 + vec2(0.5, 1.5));
            float a11 = texturedAlpha(c.a, i0 + vec2(1.5, 1.5));
            outA = mix(mix(a00, a10, f.x), mix(a01, a11, f.x), f.y);
        } else {
            float sum = 0.0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    vec2 o = pc + ddx * ((float(i) + 0.5) / float(n) - 0.5) + ddy * ((float(j) + 0.5) / float(n) - 0.5);
                    sum += texturedAlpha(c.a, floor(o) + 0.5);
                }
            }
            outA = sum / float(n * n);
        }
        c = rescaled(c, outA);
    }
    // 2. dual tip
    if (uDualOn != 0 && c.a > 0.0)
        c = rescaled(c, clamp(applyDualMode(c.a, texture(uDualCov, uv).r, uDualModeM), 0.0, 1.0));
    // 3. wet edges: the rim keeps more paint than the inside
    if (uWet != 0) {
        if (c.a <= 0.0) {
            c = vec4(0.0);
        } else {
            const vec2 taps[12] = vec2[12](vec2(1.0, 0.0), vec2(0.5, 0.87), vec2(-0.5, 0.87), vec2(-1.0, 0.0),
                                           vec2(-0.5, -0.87), vec2(0.5, -0.87), vec2(0.5, 0.0), vec2(0.25, 0.43),
                                           vec2(-0.25, 0.43), vec2(-0.5, 0.0), vec2(-0.25, -0.43),
                                           vec2(0.25, -0.43));
            float sum = c.a;
            // The commit taps whole canvas pixels (rounded half away from zero); so does the
            // preview, scaled to the screen by the zoom.
            for (int k = 0; k < 12; ++k) {
                vec2 o = taps[k] * uTapPx;
                o = sign(o) * floor(abs(o) + 0.5);
                sum += texture(uTexture, uv + o * uTapZoom * uTexel).a;
            }
            float blurred = sum / 13.0;
            float edge = clamp((c.a - blurred) / c.a, 0.0, 1.0);
            float keep = uFill + (1.0 - uFill) * edge;
            c = rescaled(c, clamp(c.a * keep, 0.0, c.a));
        }
    }
    // 4. the stroke opacity, when the passes above held it back
    if (uStrokeOpacity < 1.0)
        c *= uStrokeOpacity;
    if (uMode == 0) {
        fragColour = c;
        return;
    }
    // 6. the blend mode against the layer beneath
    vec4 d = texture(uDst, uv);
    float dstA = clamp(d.a, 0.0, 1.0);
    vec3 dstRGB = dstA > 0.0 ? clamp(d.rgb / dstA, 0.0, 1.0) : vec3(0.0);
    if (c.a <= 0.0) {
        fragColour = d;
        return;
    }
    float srcA = c.a;
    vec3 srcRGB = clamp(c.rgb / srcA, 0.0, 1.0);
    vec4 r;
    if (uMode == 41)
        r = vpOneCoat(srcRGB, srcA, dstRGB, dstA, uOneCoatBand);
    else
        r = vpCompositeMode(uMode, srcRGB, srcA, dstRGB, dstA);
    fragColour = r.a > 0.0 ? vec4(r.rgb * r.a, r.a) : vec4(0.0);
}
