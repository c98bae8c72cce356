#version 450 core
// A quad in canvas pixels around the canvas (shadow, outline).
layout(location = 0) in vec2 aPos;
uniform mat4 uMVP;
uniform vec2 uQuadOrigin;
uniform vec2 uQuadSize;
out vec2 vPoint;
void main() {
    vPoint = uQuadOrigin + aPos * uQuadSize;
    gl_Position = uMVP * vec4(vPoint, 0.0, 1.0);
}
