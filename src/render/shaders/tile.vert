#version 450 core
// One tile or proxy quad: the unit quad placed by uMVP, its texture range windowed by
// uUVClip (xy origin, zw shaved off the far side) so an edge tile stops at the canvas border.
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
uniform mat4 uMVP;
uniform vec4 uUVClip;
out vec2 vUV;
void main() {
    gl_Position = uMVP * vec4(aPos, 0.0, 1.0);
    vUV = uUVClip.xy + aUV * (1.0 - uUVClip.zw);
}
