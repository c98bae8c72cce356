#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Vibrance: saturation raised most where it is low, damped on skin hues.
uniform float uVib;
uniform float uSat;
uniform int uIgnoreSkin;

vec3 adjusted(vec3 c, ivec2 p) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float sat = mx - mn;
    float guard = 1.0;
    if (uIgnoreSkin == 0 && uVib > 0.0 && sat > 0.0001) {
        float h = vpToHsv(c).x;
        guard = 1.0 - 0.5 * clamp(1.0 - abs(h - 35.0) / 35.0, 0.0, 1.0);
    }
    float scale = (1.0 + uVib * (1.0 - sat) * guard) * (1.0 + uSat);
    float Y = vpLuma709(c);
    return clamp(vec3(Y) + (c - vec3(Y)) * scale, 0.0, 1.0);
}
