#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Threshold on Rec. 709 luma, with soft edges of the two falloff widths.
uniform float uLevel;
uniform float uBlack;
uniform float uWhite;

vec3 adjusted(vec3 c, ivec2 p) {
    float Y = vpLuma709(c);
    float lo = uLevel - uBlack;
    float hi = uLevel + uWhite;
    float v;
    if (lo + 0.00001 >= hi) {
        v = Y >= uLevel ? 1.0 : 0.0;
    } else {
        float u = clamp((Y - lo) / (hi - lo), 0.0, 1.0);
        v = u * u * (3.0 - 2.0 * u);
    }
    return vec3(v);
}
