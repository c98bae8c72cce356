// The shared frame of the adjustment programs, inserted after their "local_size" line with
// the blend library (which brings the constants, HSL and Lab): the accumulation below the
// layer in, the adjusted straight colour at the accumulation's coverage (times the mask,
// which the renderer drew into the layer texture) out. Each program defines adjusted();
// the maths follows document/layers/baked_adjustment.cpp step for step.
layout(rgba16f, binding = 0) uniform readonly image2D accum;
layout(rgba16f, binding = 1) uniform image2D layerTex;
uniform int uHasMask;

vec3 adjusted(vec3 c, ivec2 p);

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
    imageStore(layerTex, p, vec4(adjusted(c, p) * s, s));
}

float vpLuma709(vec3 c) {
    return kLuminanceR * c.r + kLuminanceG * c.g + kLuminanceB * c.b;
}

// As Colour::toHsv: saturation spread / max, value max; the hue is HSL's (0 for a grey).
vec3 vpToHsv(vec3 c) {
    float mx = max(c.r, max(c.g, c.b));
    float mn = min(c.r, min(c.g, c.b));
    return vec3(vpToHsl(c).x, mx > 0.0 ? (mx - mn) / mx : 0.0, mx);
}

vec3 vpFromHsv(float h, float s, float v) {
    float C = s * v;
    return vpFromChroma(h, C, v - C);
}

// As smoothWeight: a hard step at e1 when e0 >= e1.
float vpSmoothWeight(float e0, float e1, float x) {
    if (e0 >= e1)
        return x < e1 ? 0.0 : 1.0;
    float u = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return u * u * (3.0 - 2.0 * u);
}

// L moved toward 100 (l >= 0) or toward 0 by the fraction l, clamped to 0..100.
float vpLiftLightness(float L, float l) {
    return clamp(l >= 0.0 ? L + (100.0 - L) * l : L + L * l, 0.0, 100.0);
}

vec2 vpRotateScale(vec2 ab, float degrees, float scale) {
    float t = degrees * kDegToRad;
    float cs = cos(t);
    float sn = sin(t);
    return vec2(ab.x * cs - ab.y * sn, ab.x * sn + ab.y * cs) * scale;
}

// One value of Colour::addDitherNoise: the hash of h to a triangular offset within 1/255.
float vpDitherHash(uint h) {
    uint c = (h ^ (h >> kDitherHashShift1)) * kDitherHashMul;
    uint lo = (c ^ (c >> kDitherHashShift2)) & kDitherHashMask;
    uint hi = c >> kDitherHashShift2;
    return (float(lo) * kDitherUnit - float(hi) * kDitherUnit) * kDitherScale;
}
