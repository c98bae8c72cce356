const float vpOneCoatDefaultBand = kOneCoatDefaultBand;

// The alpha One Coat gives a source of alpha srcA over a backdrop of alpha dstA.
float vpOneCoatAlpha(float srcA, float dstA, float band) {
    float w = smoothstep(-band, band, dstA - srcA);
    return clamp(max(mix(srcA, dstA, w), dstA), 0.0, 1.0);
}
