// The GPU twin of the CPU brush texture coverage in Linear Height mode.
float linearHeightCoverage(float coverage, float height) {
    float c = 2.0 * coverage;
    return clamp(c - min(1.0, c) * height, 0.0, 1.0);
}
