#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Hue, saturation and lightness, in HSL or in CIE L*a*b*.
uniform float uHue;
uniform float uSatScale;
uniform float uLight;
uniform int uUseLab;

vec3 adjusted(vec3 c, ivec2 p) {
    if (uUseLab == 1) {
        vec3 lab = vpToLab(c);
        vec2 ab = vpRotateScale(lab.yz, uHue, uSatScale);
        return vpFromLab(vpLiftLightness(lab.x, uLight), ab.x, ab.y);
    }
    vec3 hsl = vpToHsl(c);
    float h = vpWrapDegrees(hsl.x + uHue + 360.0);
    float s = clamp(hsl.y * uSatScale, 0.0, 1.0);
    float l = hsl.z;
    l = clamp(uLight >= 0.0 ? l + (1.0 - l) * uLight : l + l * uLight, 0.0, 1.0);
    return vpFromHsl(h, s, l);
}
