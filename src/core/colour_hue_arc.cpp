// The RYB hue wheel, the hue arc that mixes colours around it, and the gamut search
// of the mixing inspector. Declared in colour.h.
#include <cmath>

#include "core/colour.h"
#include "core/colour_math.h"

namespace vesk {

using namespace shaderconst;
using colourmath::clampUnit;
using colourmath::lerp;
using colourmath::smoothKnee;
using colourmath::wrapDegrees;

namespace {

constexpr int kSpokes = kHueAnchorCount - 1;

// Piecewise-linear lookup over the anchor columns: the first row i whose next key
// is at or above x, interpolated towards row i + 1; fallback when none holds
// (which only a NaN reaches).
inline float anchorLookup(const float* keys, const float* values, float x, float fallback) {
    for (int i = 0; i < kSpokes; ++i) {
        if (x <= keys[i + 1])
            return values[i] + (x - keys[i]) / (keys[i + 1] - keys[i]) * (values[i + 1] - values[i]);
    }
    return fallback;
}

inline float chromaOf(const Colour::Lab& lab) {
    return std::sqrt(lab.a * lab.a + lab.b * lab.b);
}

// Signed difference to - from in -180 up to 180 degrees.
inline float signedArc(float from, float to) {
    return wrapDegrees(to - from + 540.0f) - 180.0f;
}

} // namespace

float labHueToRyb(float labHue) {
    float h = wrapDegrees(labHue);
    if (h < kHueAnchorLabHue[0])
        h += 360.0f;
    return anchorLookup(kHueAnchorLabHue, kHueAnchorRybHue, h, 0.0f);
}

float rybHueToLab(float rybHue) {
    return wrapDegrees(anchorLookup(kHueAnchorRybHue, kHueAnchorLabHue, wrapDegrees(rybHue), 0.0f));
}

float chromaRefForRyb(float rybHue) {
    return anchorLookup(kHueAnchorRybHue, kHueAnchorCmax, wrapDegrees(rybHue), kHueArcDefaultChromaRef);
}

Colour mixHueInLch(Colour base, Colour ca, Colour cb, float t, float strength, bool baseOwnsLightness,
                   float colouredC) {
    if (strength < kHueArcMinStrength || t <= 0.0f || t >= 1.0f)
        return base;
    // NaN strength or t fails every test above; nothing sensible can come of it.
    if (!(strength == strength) || !(t == t))
        return base;

    const Colour::Lab lab1 = ca.toLab();
    const Colour::Lab lab2 = cb.toLab();
    const float C1 = chromaOf(lab1);
    const float C2 = chromaOf(lab2);

    // A grey has no meaningful hue: fade the arc out below the neutral chroma.
    const float fullC = colouredC > kHueArcMinColouredC ? colouredC : kHueArcMinColouredC;
    const float g0 = clampUnit((std::fmin(C1, C2) - kHueArcNeutralChroma) / (fullC - kHueArcNeutralChroma));
    const float gate = smoothKnee(g0);
    if (!(gate > 0.0f))
        return base;

    const float h1 = labHueToRyb(std::atan2(lab1.b, lab1.a) * kRadToDeg);
    const float h2 = labHueToRyb(std::atan2(lab2.b, lab2.a) * kRadToDeg);
    const float d = signedArc(h1, h2);
    const float sep = std::fabs(d);

    // The chord: the straight mean of the two colours as vectors on the wheel.
    const float x = lerp(C1 * std::cos(h1 * kDegToRad), C2 * std::cos(h2 * kDegToRad), t);
    const float y = lerp(C1 * std::sin(h1 * kDegToRad), C2 * std::sin(h2 * kDegToRad), t);
    const float chordC = std::sqrt(x * x + y * y);
    const float chordH = std::atan2(y, x) * kRadToDeg;

    // Chroma: the lerped chroma floored at the base's own, falling back to the chord
    // (which passes near grey) as the two hues approach complements.
    const Colour::Lab baseLab = base.toLab();
    const float baseC = chromaOf(baseLab);
    const float gC = smoothKnee(clampUnit((180.0f - sep) / kHueArcChromaKnee));
    const float C = chordC + (std::fmax(lerp(C1, C2, t), baseC) - chordC) * gC;

    // Hue: walk the arc weighted by how much colourant each side brings.
    const float rel1 = clampUnit(C1 / chromaRefForRyb(h1));
    const float rel2 = clampUnit(C2 / chromaRefForRyb(h2));
    const float w1 = rel1 * (1.0f - t);
    const float w2 = rel2 * t;
    const float tw = w1 + w2 > kHueArcWeightEpsilon ? w2 / (w1 + w2) : t;
    const float dev = signedArc(chordH, h1 + d * tw);
    const float uk = smoothKnee(clampUnit((180.0f - sep) / kHueArcHueKnee));
    const float hue = wrapDegrees(chordH + dev * uk);

    const float hm = rybHueToLab(hue) * kDegToRad;
    const float Lout = baseOwnsLightness ? baseLab.L : lerp(lab1.L, lab2.L, t);
    const Colour arc = Colour::fromLabProjected(Lout, C * std::cos(hm), C * std::sin(hm), base.a);

    return Colour{base.r + (arc.r - base.r) * strength * gate, base.g + (arc.g - base.g) * strength * gate,
                  base.b + (arc.b - base.b) * strength * gate, base.a + (arc.a - base.a) * strength * gate};
}

Colour Colour::pigmentLerp(Colour a, Colour b, float t, float amount, float colouredC) {
    const Colour straight{lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
    if (amount < kHueArcMinStrength)
        return straight;
    return mixHueInLch(straight, a, b, t, amount, false, colouredC);
}

float maxChromaInGamut(MixViewSpace space, float lightness, float hue) {
    float lo = 0.0f;
    float hi = kGamutMaxChroma;
    for (int i = 0; i < 12; ++i) {
        const float m = (lo + hi) * 0.5f;
        float measuredC;
        float measuredL;
        switch (space) {
        case MixViewSpace::HsvWheel: {
            const Colour probe = Colour::fromHsv(wrapDegrees(hue), clampUnit(m / kGamutMaxChroma),
                                                 clampUnit(lightness / 100.0f), 1.0f);
            const Colour::Hsv hsv = probe.toHsv();
            measuredC = hsv.s * kGamutMaxChroma;
            measuredL = hsv.v * 100.0f;
            break;
        }
        case MixViewSpace::Oklab: {
            const float rad = hue * kDegToRad;
            const Colour probe = Colour::fromOklab(lightness / 100.0f, std::cos(rad) * m / kGamutOklabScale,
                                                   std::sin(rad) * m / kGamutOklabScale);
            const Colour::Oklab ok = probe.toOklab();
            measuredC = std::sqrt(ok.a * ok.a + ok.b * ok.b) * kGamutOklabScale;
            measuredL = ok.L * 100.0f;
            break;
        }
        default: {
            const float rad = hue * kDegToRad;
            const Colour probe = Colour::fromLab(lightness, std::cos(rad) * m, std::sin(rad) * m, 1.0f);
            const Colour::Lab lab = probe.toLab();
            measuredC = chromaOf(lab);
            measuredL = lab.L;
            break;
        }
        }
        if (measuredC >= m - kGamutChromaSlack && std::fabs(measuredL - lightness) <= kGamutLightnessSlack)
            lo = m;
        else
            hi = m;
    }
    return lo;
}

} // namespace vesk
