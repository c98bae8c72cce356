#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Colour balance: the three axes, temperature and tint, optionally keeping luma.
uniform float uRC;
uniform float uGM;
uniform float uBY;
uniform float uTemp;
uniform float uTint;
uniform int uPreserve;

vec3 adjusted(vec3 c, ivec2 p) {
    float temp = uTemp / 100.0;
    float tint = uTint / 100.0;
    float r = c.r + 0.5 * (uRC / 100.0) + 0.35 * temp + 0.5 * (0.35 * tint);
    float g = c.g + 0.5 * (uGM / 100.0) - 0.35 * tint;
    float b = c.b + 0.5 * (uBY / 100.0) - 0.35 * temp + 0.5 * (0.35 * tint);
    vec3 o = vec3(r, g, b);
    if (uPreserve == 1)
        o += vec3(vpLuma709(c) - vpLuma709(o));
    return clamp(o, 0.0, 1.0);
}
