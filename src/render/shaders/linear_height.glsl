// The coverage modes by which a pattern or a second-tip value bites into coverage, the GPU
// twins of strokepass::blendChannel, strokepass::textureBlend and strokedual::combine
// (brush/texture_blend.cpp, brush/stroke_dual.cpp), shared by the dab pass and the live
// stroke merge.
float linearHeightCoverage(float p, float height) {
    return clamp(p - min(p, 1.0) * height, 0.0, 1.0);
}

float applyTextureMode(float a, float t, int mode) {
    switch (mode) {
    case 0: return a * t;
    case 1: return max(0.0, a - t);
    case 2: return min(a, t);
    case 3: return a < 0.5 ? 2.0 * a * t : 1.0 - 2.0 * (1.0 - a) * (1.0 - t);
    case 4: return t >= 1.0 ? 1.0 : min(1.0, a / (1.0 - t));
    case 5: return t <= 0.0 ? 0.0 : 1.0 - min(1.0, (1.0 - a) / t);
    case 6: return clamp(a + t - 1.0, 0.0, 1.0);
    case 7: return clamp(4.0 * a + 3.0 * t - 3.0, 0.0, 1.0);
    case 8: return linearHeightCoverage(12.0 * a, t);
    case 9: return clamp(12.0 * a - t, 0.0, 1.0);
    default: return a * t;
    }
}

float textureCoverage(float a, float t, int mode, float depth) {
    if (mode == 8)
        return linearHeightCoverage(12.0 * depth * a, t);
    if (mode == 9)
        return clamp(12.0 * depth * a - t, 0.0, 1.0);
    if (mode == 7)
        return a + (applyTextureMode(a, t, 7) - a) * depth;
    float n = (mode == 1 || mode == 4) ? 0.0 : (mode == 3 ? 0.5 : 1.0);
    return applyTextureMode(a, (t - n) * depth + n, mode);
}

float applyDualMode(float a, float d, int mode) {
    if (mode == 8)
        return linearHeightCoverage(2.0 * a, d);
    if (mode == 9)
        return clamp(2.0 * a - d, 0.0, 1.0);
    return applyTextureMode(a, d, mode);
}
