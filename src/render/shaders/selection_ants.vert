#version 450 core
// The unit quad over the canvas; vUV spans the canvas 0..1.
layout(location = 0) in vec2 aPos;
uniform mat4 uMVP;
out vec2 vUV;
void main() {
    vUV = aPos;
    gl_Position = uMVP * vec4(aPos, 0.0, 1.0);
}
