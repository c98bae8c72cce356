#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Vibrance.
// The shared frame of every adjustment: the accumulation below the layer in, the adjusted
// colour at the accumulation's coverage (times the mask) out. The colour maths belongs to
// the adjustment layer work; until it lands the adjusted colour is the unadjusted one.
layout(rgba16f, binding = 0) uniform readonly image2D accum;
layout(rgba16f, binding = 1) uniform image2D layerTex;
uniform int uHasMask;
uniform float uVib;
uniform float uSat;
uniform int uIgnoreSkin;

vec3 adjusted(vec3 c) {
    return c;
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (any(greaterThanEqual(p, imageSize(accum))))
        return;
    vec4 a = imageLoad(accum, p);
    float coverage = uHasMask == 1 ? imageLoad(layerTex, p).r : 1.0;
    if (a.a < 1e-5) {
        imageStore(layerTex, p, vec4(0.0));
        return;
    }
    vec3 c = clamp(a.rgb / a.a, 0.0, 1.0);
    float s = coverage * a.a;
    imageStore(layerTex, p, vec4(adjusted(c) * s, s));
}
