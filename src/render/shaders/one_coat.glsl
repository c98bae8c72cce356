const float vpOneCoatDefaultBand = kOneCoatDefaultBand;

// The alpha One Coat gives a source of alpha srcA over a backdrop of alpha dstA.
float vpOneCoatAlpha(float srcA, float dstA, float band) {
    if (!(band > 0.0))
        band = kOneCoatMinBand;
    float x = vpClampUnit((dstA - srcA + band) / (2.0 * band));
    float w = vpSmoothKnee(x);
    float a = srcA + (dstA - srcA) * w;
    return dstA > a ? dstA : min(1.0, a);
}

// One Coat over straight colour: the paint tops the coverage up to its own alpha and never
// thins it. xyz the straight result colour, w its alpha; the backdrop itself (w = dstA)
// when nothing is added.
vec4 vpOneCoat(vec3 srcRGB, float srcA, vec3 dstRGB, float dstA, float band) {
    float newA = vpOneCoatAlpha(srcA, dstA, band);
    float gained = newA - dstA;
    float head = 1.0 - dstA;
    if (gained <= 0.0 || head <= 0.0)
        return vec4(dstRGB, dstA);
    float fo = min(1.0, gained / head);
    if (fo <= 0.0)
        return vec4(dstRGB, dstA);
    float keep = 1.0 - fo;
    return vec4((srcRGB * fo + dstRGB * dstA * keep) / newA, newA);
}
