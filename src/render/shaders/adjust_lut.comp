#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Levels, curves, brightness and contrast, posterise: the baked 256-entry tables.
// Entry i sits at texel centre (i + 0.5) / 256, so value c reads between entries 255c and
// 255c + 1 as sampleAdjustmentTable does.
uniform sampler2D uLut;

vec3 adjusted(vec3 c, ivec2 p) {
    vec3 u = (c * 255.0 + 0.5) / 256.0;
    return vec3(texture(uLut, vec2(u.r, 0.5 / 3.0)).r, texture(uLut, vec2(u.g, 1.5 / 3.0)).r,
                texture(uLut, vec2(u.b, 2.5 / 3.0)).r);
}
