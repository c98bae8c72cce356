#version 450 core
// @vesk-constants
// Quick-mask and mask-preview overlay. The interface is complete; the full body (ruby tint,
// lookup, selection preview and mask blending) belongs to the overlay work.
in vec2 vUV;
uniform int uMode;
uniform sampler2D uTexture;
uniform vec2 uViewport;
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
uniform float uDstCov;
uniform int uBlendMode;
out vec4 fragColour;
void main() {
    vec4 m = texture(uTexture, vUV);
    float coverage = dot(m.rgb, vec3(kLumaR, kLumaG, kLumaB)) * m.a;
    float a = (1.0 - coverage) * uRuby.a * uSrcOpacity;
    fragColour = vec4(vpBlend(uBlendMode, uRuby.rgb, vec3(0.0)) * a, a);
}
