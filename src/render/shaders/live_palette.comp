#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The limited palette on premultiplied half-float colour: the same colour the CPU filter
// gives the 8-bit pixel, so the live view and the baked result agree. The cell search runs in
// double precision over the CPU's own power table, since float HSL flips cells at their
// boundaries where the CPU's doubles do not.
layout(rgba16f, binding = 0) uniform readonly image2D uSource;
layout(rgba16f, binding = 1) uniform writeonly image2D uDestination;
uniform sampler2D uPalette; // 128 x 512: lightness across, hue * 8 + saturation down
uniform double uPower[256]; // (i / 256) to the power 1 / brightness curve
uniform int uEngine;        // 1: the cell the colour falls into; 0: the nearest reachable colour
uniform int uRadius;
uniform int uMode; // 0 bit depth, 1 palette, 2 greyscale
uniform ivec3 uBits;
uniform int uGreyBits;

// An 8-bit level (as a float of the 0..255 scale) reduced to `bits` bits, back on 0..1. At 8
// bits the level is rounded (half away from zero, as the CPU writes its bytes), so that the
// half-float image holds exactly the byte the baked filter gives.
float quantiseLevel(float level255, int bits) {
    if (bits >= 8) {
        float x = clamp(level255, 0.0, 255.0);
        float whole = floor(x);
        return (x - whole >= 0.5 ? whole + 1.0 : whole) / 255.0;
    }
    float step = float(256 >> max(bits, 0));
    float level = floor(level255 / step);
    if (level * step >= floor(255.0 / step) * step)
        return 1.0;
    return level * step / 255.0;
}

ivec3 entryAt(int hue, int saturation, int lightness) {
    vec3 t = texelFetch(uPalette, ivec2(lightness, hue * 8 + saturation), 0).rgb;
    return ivec3(floor(t * 255.0 + 0.5));
}

vec3 paletteColour(ivec3 q) {
    double r = uPower[q.r];
    double g = uPower[q.g];
    double b = uPower[q.b];
    double M = max(r, max(g, b));
    double m = min(r, min(g, b));
    double L = (M + m) / 2.0LF;
    double H = 0.0LF;
    double S = 0.0LF;
    double d = M - m;
    if (d > 0.0LF) {
        if (L < 0.5LF) {
            S = d / (M + m);
        } else {
            double divisor = 2.0LF - M - m;
            S = divisor > 0.0LF ? d / divisor : 0.0LF;
        }
        double h;
        if (r == M)
            h = (g - b) / d;
        else if (g == M)
            h = (b - r) / d + 2.0LF;
        else
            h = (r - g) / d + 4.0LF;
        H = h / 6.0LF;
        if (H < 0.0LF)
            H += 1.0LF;
    }
    int hue = clamp(int(floor(H * 64.0LF)), 0, 63);
    int sat = clamp(int(floor(S * 8.0LF)), 0, 7);
    int light = clamp(int(floor(L * 128.0LF + 0.5LF)), 0, 127);
    ivec3 best = entryAt(hue, sat, light);
    if (uEngine == 0) {
        int bestDistance = 0x7fffffff;
        for (int dh = -uRadius; dh <= uRadius; ++dh) {
            int h2 = ((hue + dh) % 64 + 64) % 64;
            for (int ds = -uRadius; ds <= uRadius; ++ds) {
                int s2 = clamp(sat + ds, 0, 7);
                for (int dl = -uRadius; dl <= uRadius; ++dl) {
                    int l2 = clamp(light + dl, 0, 127);
                    ivec3 e = entryAt(h2, s2, l2);
                    ivec3 diff = q - e;
                    int distance = diff.r * diff.r + diff.g * diff.g + diff.b * diff.b;
                    if (distance < bestDistance) {
                        bestDistance = distance;
                        best = e;
                    }
                }
            }
        }
    }
    return vec3(best) / 255.0;
}

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uSource);
    if (p.x >= size.x || p.y >= size.y)
        return;
    vec4 px = imageLoad(uSource, p);
    if (!(px.a > 0.0)) {
        imageStore(uDestination, p, px);
        return;
    }
    vec3 c = px.rgb / px.a;
    c = mix(c, vec3(0.0), isnan(c));
    c = clamp(c, 0.0, 1.0);
    ivec3 q = ivec3(floor(c * 255.0 + 0.5));
    vec3 result;
    if (uMode == 1) {
        result = paletteColour(q);
    } else if (uMode == 2) {
        // The CPU's float arithmetic, step for step: v = q / 255 exactly rounded, no fused
        // multiply-adds.
        precise vec3 v = vec3(dvec3(q) / 255.0LF);
        precise float grey = (v.r == v.g && v.g == v.b) ? v.r : 0.2126 * v.r + 0.7152 * v.g + 0.0722 * v.b;
        precise float grey255 = clamp(grey, 0.0, 1.0) * 255.0;
        result = vec3(quantiseLevel(grey255, uGreyBits));
    } else {
        result = vec3(quantiseLevel(float(q.r), uBits.r), quantiseLevel(float(q.g), uBits.g),
                      quantiseLevel(float(q.b), uBits.b));
    }
    imageStore(uDestination, p, vec4(result * px.a, px.a));
}
