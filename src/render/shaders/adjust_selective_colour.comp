#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Old selective colour: nine colour ranges of cyan, magenta, yellow and black ink.
uniform int uAbs;
uniform float uSel[36];

float ink(float s, float m, float X) {
    if (s < 0.0)
        return s * m * X;
    return uAbs == 1 ? s * m * (1.0 - X) : s * m * min(X, 1.0 - X);
}

vec3 adjusted(vec3 c, ivec2 p) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    float mid = c.r + c.g + c.b - mx - mn;
    float L = (mx + mn) / 2.0;
    float prim = mx - mid;
    float sec = mid - mn;
    float w[9] = float[9](0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    if (c.r == mx) {
        w[0] += prim;
        w[c.g >= c.b ? 1 : 5] += sec;
    } else if (c.g == mx) {
        w[2] += prim;
        w[c.r >= c.b ? 1 : 3] += sec;
    } else {
        w[4] += prim;
        w[c.g >= c.r ? 3 : 5] += sec;
    }
    w[6] = max(0.0, 2.0 * (L - 0.5));
    w[7] = max(0.0, 1.0 - 2.0 * abs(L - 0.5));
    w[8] = max(0.0, 2.0 * (0.5 - L));
    vec3 d = vec3(0.0);
    for (int r = 0; r < 9; ++r) {
        float m = w[r];
        if (!(m > 0.0))
            continue;
        float sc = uSel[r * 4] / 100.0;
        float sm = uSel[r * 4 + 1] / 100.0;
        float sy = uSel[r * 4 + 2] / 100.0;
        float sk = uSel[r * 4 + 3] / 100.0;
        if (sc != 0.0) d.r -= ink(sc, m, 1.0 - c.r);
        if (sm != 0.0) d.g -= ink(sm, m, 1.0 - c.g);
        if (sy != 0.0) d.b -= ink(sy, m, 1.0 - c.b);
        if (sk != 0.0) d -= vec3(sk * m);
    }
    return clamp(c + d, 0.0, 1.0);
}
