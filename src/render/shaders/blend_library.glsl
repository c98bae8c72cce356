// @vesk-constants
// Blend library shared by the composite, stroke-merge, quick-mask and brush shaders. The
// CPU compositing (core/blend_mode.cpp, core/compositing.cpp, core/colour*.cpp) is the
// reference: every test below is strict or not, and every product is taken in the order,
// exactly as written there, so the two agree for inputs on either side of each threshold.

float vpClampUnit(float v) {
    return v > 1.0 ? 1.0 : (v < 0.0 ? 0.0 : v);
}
float vpSmoothKnee(float u) {
    return u * u * (3.0 - 2.0 * u);
}
// C's fmod: the result takes the sign of x.
float vpFmod(float x, float y) {
    return x - y * trunc(x / y);
}
float vpWrapDegrees(float h) {
    h = vpFmod(h, 360.0);
    if (h < 0.0)
        h += 360.0;
    return h;
}

// ---- separable modes, per channel (s the source, d the backdrop)
float vpColorBurn(float s, float d) {
    if (d >= 1.0)
        return 1.0;
    if (s <= 0.0)
        return 0.0;
    return 1.0 - min(1.0, (1.0 - d) / s);
}
float vpColorDodge(float s, float d) {
    if (d <= 0.0)
        return 0.0;
    if (s >= 1.0)
        return 1.0;
    return min(1.0, d / (1.0 - s));
}
float vpVividLight(float s, float d) {
    if (s <= 0.5)
        return vpColorBurn(2.0 * s, d);
    return vpColorDodge(2.0 * s - 1.0, d);
}
float vpReflect(float s, float d) {
    if (d >= 1.0)
        return 1.0;
    return vpClampUnit(s * s / (1.0 - d + kBlendEpsilon));
}
float vpFreeze(float s, float d) {
    if (d < kBlendEpsilon)
        return 0.0;
    return vpClampUnit(1.0 - (1.0 - s) * (1.0 - s) / (d + kBlendEpsilon));
}
float vpGeometricMean(float s, float d) {
    return sqrt(max(0.0, s * d));
}

float vpBlendChannel(int mode, float s, float d) {
    switch (mode) {
    case 1: return min(s, d);
    case 2: return s * d;
    case 3: return vpColorBurn(s, d);
    case 4: return max(0.0, s + d - 1.0);
    case 5: return max(s, d);
    case 6: return s + d - s * d;
    case 7: return vpColorDodge(s, d);
    case 8: return min(1.0, s + d);
    case 9: return d < 0.5 ? 2.0 * s * d : 1.0 - 2.0 * (1.0 - s) * (1.0 - d);
    case 10: {
        if (s <= 0.5)
            return d - (1.0 - 2.0 * s) * d * (1.0 - d);
        float D = d <= 0.25 ? ((16.0 * d - 12.0) * d + 4.0) * d : sqrt(d);
        return d + (2.0 * s - 1.0) * (D - d);
    }
    case 11: return s < 0.5 ? 2.0 * s * d : 1.0 - 2.0 * (1.0 - s) * (1.0 - d);
    case 12: return vpVividLight(s, d);
    case 13: return vpClampUnit(d + 2.0 * s - 1.0);
    case 14: return s <= 0.5 ? min(d, 2.0 * s) : max(d, 2.0 * s - 1.0);
    case 15: return abs(s - d);
    case 16: return s + d - 2.0 * s * d;
    case 21: return vpClampUnit(d - s + 0.5);
    case 22: return vpClampUnit(d + s - 0.5);
    case 23: return vpVividLight(s, d) < 0.5 ? 0.0 : 1.0;
    case 24: return vpGeometricMean(s, d);
    case 25: return s + d < kBlendEpsilon ? 0.0 : vpClampUnit(2.0 * s * d / (s + d));
    case 26: return (s + d) / 2.0;
    case 27: return vpClampUnit((s + d) / 2.0 + vpGeometricMean(s, d) - 0.5);
    case 28: {
        if (s >= 1.0)
            return 1.0;
        float v = d / (1.0 - s);
        return vpClampUnit(v * v / (v + 1.0));
    }
    case 29: return vpClampUnit(vpVividLight(s, d));
    case 30:
        if (s < kBlendEpsilon)
            return 1.0;
        return vpClampUnit(pow(max(0.0, d), 1.0 / max(kBlendMinExponent, s)));
    case 31:
        if (s < kBlendEpsilon)
            return 1.0;
        return vpClampUnit(1.0 - pow(max(0.0, 1.0 - d), 1.0 / max(kBlendMinExponent, s)));
    case 32: return vpClampUnit(pow(max(0.0, d), max(kBlendMinExponent, s)));
    case 33: return vpClampUnit((s + d) / 2.0 - sqrt(max(0.0, (1.0 - s) * (1.0 - d))) + 0.5);
    case 34: return vpReflect(s, d);
    case 35: return vpReflect(d, s);
    case 36: return vpFreeze(s, d);
    case 37: return vpFreeze(d, s);
    case 38: return max(0.0, d - s);
    case 39: return s < kBlendEpsilon ? 1.0 : vpClampUnit(d / s);
    case 40: {
        if (s < 0.5)
            return 2.0 * s * d;
        float a = 2.0 * (1.0 - s);
        if (a < kBlendEpsilon)
            return 1.0;
        return vpClampUnit((1.0 - d) / a);
    }
    default: return s;
    }
}

// ---- HSL (hue in degrees), as Colour::toHsl and Colour::fromHsl
vec3 vpToHsl(vec3 c) {
    float mx = c.r;
    float mn = c.r;
    if (c.g > mx) mx = c.g;
    if (c.b > mx) mx = c.b;
    if (c.g < mn) mn = c.g;
    if (c.b < mn) mn = c.b;
    float d = mx - mn;
    float l = (mx + mn) / 2.0;
    if (d < kGreyEpsilon)
        return vec3(0.0, 0.0, l);
    float s = l > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
    float h;
    if (mx == c.r)
        h = vpFmod((c.g - c.b) / d, 6.0);
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2.0;
    else
        h = (c.r - c.g) / d + 4.0;
    h *= 60.0;
    if (h < 0.0)
        h += 360.0;
    return vec3(h, s, l);
}

// The six hue sectors shared by vpFromHsl and the adjustments' vpFromHsv (C the chroma, m
// the amount added to every channel), as Colour's fromChroma.
vec3 vpFromChroma(float h, float C, float m) {
    float X = C * (1.0 - abs(vpFmod(h / 60.0, 2.0) - 1.0));
    vec3 c;
    if (h < 60.0) c = vec3(C, X, 0.0);
    else if (h < 120.0) c = vec3(X, C, 0.0);
    else if (h < 180.0) c = vec3(0.0, C, X);
    else if (h < 240.0) c = vec3(0.0, X, C);
    else if (h < 300.0) c = vec3(X, 0.0, C);
    else c = vec3(C, 0.0, X);
    return c + vec3(m);
}

vec3 vpFromHsl(float h, float s, float l) {
    if (s < kGreyEpsilon)
        return vec3(l);
    float C = (1.0 - abs(2.0 * l - 1.0)) * s;
    return vpFromChroma(h, C, l - C / 2.0);
}

// The colour function of a blend mode over straight colour; Normal, One Coat and unknown
// values give the source (the compositor handles those two modes).
vec3 vpBlend(int mode, vec3 s, vec3 d) {
    if (mode >= 17 && mode <= 20) {
        vec3 hs = vpToHsl(s);
        vec3 hd = vpToHsl(d);
        if (mode == 17) return vpFromHsl(hs.x, hd.y, hd.z);
        if (mode == 18) return vpFromHsl(hd.x, hs.y, hd.z);
        if (mode == 19) return vpFromHsl(hs.x, hs.y, hd.z);
        return vpFromHsl(hd.x, hd.y, hs.z);
    }
    if (mode <= 0 || mode >= 41)
        return s;
    return vec3(vpBlendChannel(mode, s.r, d.r), vpBlendChannel(mode, s.g, d.g), vpBlendChannel(mode, s.b, d.b));
}

// ---- CIE L*a*b* and the hue arc (core/colour.cpp, core/colour_hue_arc.cpp)
float vpSrgbToLinear(float c) {
    if (c <= kSrgbDecodeThreshold)
        return c / kSrgbLinearSlope;
    return pow((c + kSrgbOffset) / kSrgbScale, kSrgbGamma);
}
float vpLinearToSrgb(float x) {
    if (x <= kSrgbEncodeThreshold)
        return x * kSrgbLinearSlope;
    return kSrgbScale * pow(x, kSrgbInverseGamma) - kSrgbOffset;
}
float vpCbrt(float t) {
    return t < 0.0 ? -pow(-t, 1.0 / 3.0) : pow(t, 1.0 / 3.0);
}
float vpLabF(float t) {
    if (t > kLabEpsilon)
        return vpCbrt(t);
    return kLabKappaSlope * t + kLab16Over116;
}
float vpLabFInv(float u) {
    float c = u * u * u;
    if (c > kLabEpsilon)
        return c;
    return (u - kLab16Over116) / kLabKappaSlope;
}
vec3 vpToLab(vec3 c) {
    float lr = vpSrgbToLinear(c.r);
    float lg = vpSrgbToLinear(c.g);
    float lb = vpSrgbToLinear(c.b);
    float X = (kSrgbToXyz[0] * lr + kSrgbToXyz[1] * lg + kSrgbToXyz[2] * lb) / kD65WhiteX;
    float Y = kSrgbToXyz[3] * lr + kSrgbToXyz[4] * lg + kSrgbToXyz[5] * lb;
    float Z = (kSrgbToXyz[6] * lr + kSrgbToXyz[7] * lg + kSrgbToXyz[8] * lb) / kD65WhiteZ;
    float fx = vpLabF(X);
    float fy = vpLabF(Y);
    float fz = vpLabF(Z);
    return vec3(116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz));
}
vec3 vpLabToLinear(float L, float a, float b) {
    float fy = (L + 16.0) / 116.0;
    float fx = fy + a / 500.0;
    float fz = fy - b / 200.0;
    float X = kD65WhiteX * vpLabFInv(fx);
    float Y = vpLabFInv(fy);
    float Z = kD65WhiteZ * vpLabFInv(fz);
    return vec3(kXyzToSrgb[0] * X + kXyzToSrgb[1] * Y + kXyzToSrgb[2] * Z,
                kXyzToSrgb[3] * X + kXyzToSrgb[4] * Y + kXyzToSrgb[5] * Z,
                kXyzToSrgb[6] * X + kXyzToSrgb[7] * Y + kXyzToSrgb[8] * Z);
}
vec3 vpFromLab(float L, float a, float b) {
    vec3 lin = vpLabToLinear(L, a, b);
    return vec3(vpLinearToSrgb(vpClampUnit(lin.r)), vpLinearToSrgb(vpClampUnit(lin.g)),
                vpLinearToSrgb(vpClampUnit(lin.b)));
}
float vpProjectError(float L, float a, float b, float s, float Yt) {
    vec3 lin = vpLabToLinear(L, a * s, b * s);
    float y = kLuminanceR * vpClampUnit(lin.r) + kLuminanceG * vpClampUnit(lin.g) + kLuminanceB * vpClampUnit(lin.b);
    return abs(y - Yt);
}
// Out-of-gamut requests give up chroma, keeping the luminance within 2 L* units.
vec3 vpFromLabProjected(float L, float a, float b) {
    float fy = (L + 16.0) / 116.0;
    float Yt = vpLabFInv(fy);
    float slope = fy * fy * fy > kLabEpsilon ? 3.0 * fy * fy / 116.0 : kLabInverseSlopeLinear;
    float tol = kLabProjectSlackL * slope;
    float s = 1.0;
    if (vpProjectError(L, a, b, 1.0, Yt) > tol) {
        float lo = 0.0;
        float hi = 1.0;
        for (int i = 0; i < 10; ++i) {
            float m = (lo + hi) * 0.5;
            if (vpProjectError(L, a, b, m, Yt) <= tol)
                lo = m;
            else
                hi = m;
        }
        s = lo;
    }
    return vpFromLab(L, a * s, b * s);
}

float vpLabHueToRyb(float labHue) {
    float h = vpWrapDegrees(labHue);
    if (h < kHueAnchorLabHue[0])
        h += 360.0;
    for (int i = 0; i < 12; ++i) {
        if (h <= kHueAnchorLabHue[i + 1])
            return kHueAnchorRybHue[i] + (h - kHueAnchorLabHue[i]) / (kHueAnchorLabHue[i + 1] - kHueAnchorLabHue[i]) *
                                             (kHueAnchorRybHue[i + 1] - kHueAnchorRybHue[i]);
    }
    return 0.0;
}
float vpRybHueToLab(float ryb) {
    float h = vpWrapDegrees(ryb);
    for (int i = 0; i < 12; ++i) {
        if (h <= kHueAnchorRybHue[i + 1])
            return vpWrapDegrees(kHueAnchorLabHue[i] + (h - kHueAnchorRybHue[i]) /
                                 (kHueAnchorRybHue[i + 1] - kHueAnchorRybHue[i]) *
                                 (kHueAnchorLabHue[i + 1] - kHueAnchorLabHue[i]));
    }
    return 0.0;
}
float vpChromaRefForRyb(float ryb) {
    float h = vpWrapDegrees(ryb);
    for (int i = 0; i < 12; ++i) {
        if (h <= kHueAnchorRybHue[i + 1])
            return kHueAnchorCmax[i] + (h - kHueAnchorRybHue[i]) / (kHueAnchorRybHue[i + 1] - kHueAnchorRybHue[i]) *
                                           (kHueAnchorCmax[i + 1] - kHueAnchorCmax[i]);
    }
    return kHueArcDefaultChromaRef;
}
float vpSignedArc(float from, float to) {
    return vpWrapDegrees(to - from + 540.0) - 180.0;
}

// The hue arc of mixHueInLch (lightness from the two colours): base is the plain mix of
// ca and cb at t; the result walks the hue round the artist's wheel, faded in by strength.
vec3 vpHueArc(vec3 base, vec3 ca, vec3 cb, float t, float strength, float colouredC) {
    if (strength < kHueArcMinStrength || t <= 0.0 || t >= 1.0)
        return base;
    vec3 lab1 = vpToLab(ca);
    vec3 lab2 = vpToLab(cb);
    float C1 = sqrt(lab1.y * lab1.y + lab1.z * lab1.z);
    float C2 = sqrt(lab2.y * lab2.y + lab2.z * lab2.z);
    float fullC = colouredC > kHueArcMinColouredC ? colouredC : kHueArcMinColouredC;
    float gate = vpSmoothKnee(vpClampUnit((min(C1, C2) - kHueArcNeutralChroma) / (fullC - kHueArcNeutralChroma)));
    if (!(gate > 0.0))
        return base;
    float h1 = vpLabHueToRyb(atan(lab1.z, lab1.y) * kRadToDeg);
    float h2 = vpLabHueToRyb(atan(lab2.z, lab2.y) * kRadToDeg);
    float d = vpSignedArc(h1, h2);
    float sep = abs(d);
    float x = mix(C1 * cos(h1 * kDegToRad), C2 * cos(h2 * kDegToRad), t);
    float y = mix(C1 * sin(h1 * kDegToRad), C2 * sin(h2 * kDegToRad), t);
    float chordC = sqrt(x * x + y * y);
    float chordH = (x == 0.0 && y == 0.0) ? 0.0 : atan(y, x) * kRadToDeg;
    vec3 baseLab = vpToLab(base);
    float baseC = sqrt(baseLab.y * baseLab.y + baseLab.z * baseLab.z);
    float gC = vpSmoothKnee(vpClampUnit((180.0 - sep) / kHueArcChromaKnee));
    float C = chordC + (max(C1 + (C2 - C1) * t, baseC) - chordC) * gC;
    float rel1 = vpClampUnit(C1 / vpChromaRefForRyb(h1));
    float rel2 = vpClampUnit(C2 / vpChromaRefForRyb(h2));
    float w1 = rel1 * (1.0 - t);
    float w2 = rel2 * t;
    float tw = w1 + w2 > kHueArcWeightEpsilon ? w2 / (w1 + w2) : t;
    float dev = vpSignedArc(chordH, h1 + d * tw);
    float uk = vpSmoothKnee(vpClampUnit((180.0 - sep) / kHueArcHueKnee));
    float hue = vpWrapDegrees(chordH + dev * uk);
    float hm = vpRybHueToLab(hue) * kDegToRad;
    float Lout = lab1.x + (lab2.x - lab1.x) * t;
    vec3 arc = vpFromLabProjected(Lout, C * cos(hm), C * sin(hm));
    return base + (arc - base) * strength * gate;
}

// Hue Blending over straight colour (compositePixel's Normal branch with a hue blend
// amount): returns the straight result colour; alpha is srcA + dstA (1 - srcA).
vec3 vpHueBlend(vec3 srcRGB, float srcA, vec3 dstRGB, float dstA, float hueBlend) {
    float outA = srcA + dstA * (1.0 - srcA);
    float rest = 1.0 - srcA;
    vec3 base = (srcRGB * srcA + dstRGB * dstA * rest) / outA;
    float cover = 1.0;
    if (srcA > kHueBlendCoverageKnee)
        cover = vpSmoothKnee(vpClampUnit((1.0 - srcA) / (1.0 - kHueBlendCoverageKnee)));
    float amount = hueBlend * cover;
    vec3 plain = dstRGB + (srcRGB - dstRGB) * srcA;
    vec3 arc = vpHueArc(plain, dstRGB, srcRGB, srcA, amount, kHueBlendSoftFull);
    return clamp(base + (arc - plain) * dstA, 0.0, 1.0);
}

// Straight source over straight backdrop with a separable or HSL mode (not One Coat), the
// blend gated toward the source where the backdrop is transparent. xyz colour, w alpha.
vec4 vpCompositeMode(int mode, vec3 srcRGB, float srcA, vec3 dstRGB, float dstA) {
    float outA = srcA + dstA * (1.0 - srcA);
    if (outA <= 0.0)
        return vec4(0.0);
    float rest = 1.0 - srcA;
    vec3 blended = srcRGB;
    if (mode != 0) {
        vec3 B = vpBlend(mode, srcRGB, dstRGB);
        blended = srcRGB + (B - srcRGB) * dstA;
    }
    return vec4((blended * srcA + dstRGB * dstA * rest) / outA, outA);
}
