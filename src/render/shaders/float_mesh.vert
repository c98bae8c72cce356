#version 450 core
layout(location = 0) in vec2 aCanvas;
layout(location = 1) in vec2 aUV;
uniform mat4 uMVP;
out vec2 vUV;
void main() {
    vUV = aUV;
    gl_Position = uMVP * vec4(aCanvas, 0.0, 1.0);
}
