#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Selective Colour+: every active keyed colour in order, each on the result of the ones
// before; selection keys off the unadjusted pixel. Eleven floats a row: key hue, saturation
// and value; hue, saturation and value tolerances; feather; the three shifts already times
// the strength (hue in degrees, the others as fractions); 1 for a Lab row.
uniform int uSCPCount;
layout(std430, binding = 0) readonly buffer SelColourPlusRows {
    float uSCP[];
};

vec3 adjusted(vec3 c, ivec2 p) {
    vec3 px = vpToHsv(c);
    vec3 run = c;
    for (int i = 0; i < uSCPCount; ++i) {
        int o = i * 11;
        vec3 key = vec3(uSCP[o], uSCP[o + 1], uSCP[o + 2]);
        float fe = 1.0 - uSCP[o + 6];
        float dh = abs(px.x - key.x);
        if (dh > 180.0)
            dh = 360.0 - dh;
        float hw = 1.0 - vpSmoothWeight(fe * uSCP[o + 3], uSCP[o + 3], dh);
        float gate = vpSmoothWeight(0.0, 0.15, key.y) * vpSmoothWeight(0.0, 0.15, px.y);
        hw = hw + (1.0 - hw) * (1.0 - gate);
        float sw = 1.0 - vpSmoothWeight(fe * uSCP[o + 4], uSCP[o + 4], abs(px.y - key.y));
        float vw = 1.0 - vpSmoothWeight(fe * uSCP[o + 5], uSCP[o + 5], abs(px.z - key.z));
        float w = hw * sw * vw;
        if (!(w > 0.0))
            continue;
        float dH = uSCP[o + 7] * w;
        float dS = uSCP[o + 8] * w;
        float dL = uSCP[o + 9] * w;
        if (dH == 0.0 && dS == 0.0 && dL == 0.0)
            continue;
        if (uSCP[o + 10] > 0.5) {
            vec3 lab = vpToLab(run);
            vec2 ab = vpRotateScale(lab.yz, dH, 1.0 + dS);
            run = vpFromLab(vpLiftLightness(lab.x, dL), ab.x, ab.y);
        } else {
            vec3 hsv = vpToHsv(run);
            float h = vpWrapDegrees(hsv.x + dH);
            run = vpFromHsv(h, clamp(hsv.y + dS, 0.0, 1.0), clamp(hsv.z + dL, 0.0, 1.0));
        }
    }
    return run;
}
