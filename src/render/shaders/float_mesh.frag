#version 450 core
in vec2 vUV;
uniform sampler2D uTex;
uniform float uOpacity;
out vec4 fragColour;
void main() {
    fragColour = texture(uTex, vUV) * uOpacity;
}
