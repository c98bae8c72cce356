#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Clears the texels whose centre lies off the canvas: a blur or a mosaic cell spreads a
// layer's pixels past the canvas edge, where the layer itself has none.
layout(rgba16f, binding = 0) uniform image2D uImage;
uniform vec2 uOrigin;
uniform vec2 uBX;
uniform vec2 uBY;
uniform float uCanvasW;
uniform float uCanvasH;
uniform int uRound; // 1: the canvas is the ellipse inside that rectangle

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uImage);
    if (p.x >= size.x || p.y >= size.y)
        return;
    vec2 cp = uOrigin + float(p.x) * uBX + float(p.y) * uBY;
    bool inside = cp.x >= 0.0 && cp.y >= 0.0 && cp.x < uCanvasW && cp.y < uCanvasH;
    if (inside && uRound == 1) {
        vec2 half_ = 0.5 * vec2(uCanvasW, uCanvasH);
        vec2 q = (cp - half_) / half_;
        inside = dot(q, q) <= 1.0;
    }
    if (!inside)
        imageStore(uImage, p, vec4(0.0));
}
