#version 450 core
layout(location = 0) in vec2 aCanvas;
uniform mat4 uMVP;
out vec2 vCanvas;
void main() {
    vCanvas = aCanvas;
    gl_Position = uMVP * vec4(aCanvas, 0.0, 1.0);
}
