#version 450 core
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec3 aStamp; // canvas x, y and angle of one dual-tip dab
uniform mat4 uMVP;
uniform float uRadius;
out vec2 vLocal;
void main() {
    vec2 l = aPos * 2.0 - 1.0;
    float c = cos(aStamp.z);
    float s = sin(aStamp.z);
    vec2 offset = vec2(c * l.x - s * l.y, s * l.x + c * l.y) * uRadius;
    gl_Position = uMVP * vec4(aStamp.xy + offset, 0.0, 1.0);
    vLocal = l;
}
