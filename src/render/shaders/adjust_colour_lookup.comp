#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Colour lookup: the 3-D table sampled trilinearly between lattice texel centres.
uniform sampler3D uLut3D;
uniform float uAmount;
uniform float uN;

vec3 adjusted(vec3 c, ivec2 p) {
    vec3 u = c * ((uN - 1.0) / uN) + 0.5 / uN;
    vec3 g = texture(uLut3D, u).rgb;
    return clamp(mix(c, g, uAmount), 0.0, 1.0);
}
