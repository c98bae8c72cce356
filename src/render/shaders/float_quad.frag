#version 450 core
in vec2 vCanvas;
uniform sampler2D uTex;
uniform mat3 uCanvasToUV;
uniform float uOpacity;
out vec4 fragColour;
void main() {
    vec3 h = uCanvasToUV * vec3(vCanvas, 1.0);
    // A quad dragged through the projective horizon has no texture there.
    if (abs(h.z) < 1e-8)
        discard;
    fragColour = texture(uTex, h.xy / h.z) * uOpacity;
}
