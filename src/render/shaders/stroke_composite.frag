#version 450 core
// Live stroke merge. The interface is complete; texture, dual-tip, wet-edge and blend-mode
// merging belong to the live stroke work. Here the stroke tile is laid over at its opacity.
in vec2 vPos;
uniform sampler2D uTexture;
uniform sampler2D uDst;
uniform vec2 uTexel;
uniform float uTapPx;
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
void main() {
    vec4 s = texture(uTexture, vPos);
    float a = s.a * uStrokeOpacity;
    fragColour = vec4(vpBlend(uMode, s.rgb, vec3(0.0)) * a, a);
}
