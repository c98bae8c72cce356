#version 450 core
// @vesk-constants
// Quick-mask and mask-preview overlay, in five modes:
//   0  a mask tile's coverage into the viewport-space coverage buffer;
//   3  a greyscale source composited into the coverage (fixed-function ONE, ONE_MINUS_SRC_ALPHA:
//      lerp(coverage, luma, alpha), as the CPU quick-mask commit does);
//   4  a blend-mode source over a copy of the coverage (blending off);
//   1  display: the ruby tint over masked areas;
//   2  display: the opaque greyscale preview.
in vec2 vUV;
uniform int uMode;
uniform sampler2D uTexture;
uniform vec2 uViewport;
uniform vec2 uViewportOrigin; // the pane's viewport origin in the framebuffer
uniform vec2 uCanvasSize;
uniform int uCircleClip;
uniform vec2 uCircleCentre;
uniform float uCircleRadius;
uniform float uEllipseRadiusY;
uniform vec4 uRuby;
uniform sampler2D uLut;
uniform int uLutOn;
uniform sampler2D uSelMask;
uniform int uSelMaskOn;
uniform int uPreviewFromSel;
uniform float uSrcOpacity;
uniform int uSrcPremul;
uniform sampler2D uDstCov;
uniform int uBlendMode;
out vec4 fragColour;

// The same weights the CPU quick-mask commit and the overlay coverage use.
float overlayLuma(vec3 c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

vec2 viewportUV() {
    return (gl_FragCoord.xy - uViewportOrigin) / uViewport;
}

void main() {
    if (uMode == 0) {
        vec4 t = texture(uTexture, vUV);
        float cov = overlayLuma(t.rgb) * t.a;
        fragColour = vec4(cov, cov, cov, cov);
        return;
    }
    if (uMode == 3) {
        vec4 t = texture(uTexture, vUV);
        float a = t.a * uSrcOpacity;
        float cov = uSrcPremul != 0 ? overlayLuma(t.rgb) * uSrcOpacity : overlayLuma(t.rgb) * a;
        fragColour = vec4(cov, cov, cov, a);
        return;
    }
    if (uMode == 4) {
        vec4 t = texture(uTexture, vUV);
        float s = overlayLuma(t.rgb);
        float a = t.a * uSrcOpacity;
        float d = texture(uDstCov, viewportUV()).r;
        float b = vpBlend(uBlendMode, vec3(s), vec3(d)).r;
        float cov = mix(d, b, a);
        fragColour = vec4(cov, cov, cov, cov);
        return;
    }
    // Display modes.
    float edge = 1.0;
    if (uCircleClip != 0) {
        vec2 radii = vec2(uCircleRadius, uEllipseRadiusY);
        float r = length((vUV * uCanvasSize - uCircleCentre) / radii) + 0.001;
        float w = fwidth(r);
        edge = 1.0 - smoothstep(1.0 - w, 1.0 + w, r);
        if (edge < 0.001)
            discard;
    }
    float cov = uPreviewFromSel != 0 ? texture(uSelMask, vUV).r : texture(uTexture, viewportUV()).r;
    if (uLutOn != 0) {
        // Entry i sits at the centre of texel i: u = (cov * 255 + 0.5) / 256 reads between
        // neighbouring entries and clamps to the first and the last.
        float adjusted = texture(uLut, vec2((cov * 255.0 + 0.5) / 256.0, 0.5)).r;
        float s = uSelMaskOn != 0 ? texture(uSelMask, vUV).r : 1.0;
        cov = mix(cov, adjusted, s);
    }
    if (uMode == 2)
        fragColour = vec4(cov, cov, cov, edge);
    else
        fragColour = vec4(uRuby.rgb, (1.0 - cov) * uRuby.a * edge);
}
