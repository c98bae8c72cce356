#version 450 core
// The unit quad stretched over the viewport; vPos runs 0..1 from the bottom-left corner.
layout(location = 0) in vec2 aPos;
out vec2 vPos;
void main() {
    vPos = aPos;
    gl_Position = vec4(aPos * 2.0 - 1.0, 0.0, 1.0);
}
