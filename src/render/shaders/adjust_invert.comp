#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Invert: flagged RGB channels, then the Lab axes (swap first, then negate a, then b).
uniform int uInvR;
uniform int uInvG;
uniform int uInvB;
uniform int uInvA;
uniform int uInvB_lab;
uniform int uSwap;

vec3 adjusted(vec3 c, ivec2 p) {
    if (uInvR == 1) c.r = 1.0 - c.r;
    if (uInvG == 1) c.g = 1.0 - c.g;
    if (uInvB == 1) c.b = 1.0 - c.b;
    if (uInvA == 0 && uInvB_lab == 0 && uSwap == 0)
        return c;
    vec3 lab = vpToLab(c);
    vec2 ab = uSwap == 1 ? lab.zy : lab.yz;
    if (uInvA == 1) ab.x = -ab.x;
    if (uInvB_lab == 1) ab.y = -ab.y;
    return vpFromLab(lab.x, ab.x, ab.y);
}
