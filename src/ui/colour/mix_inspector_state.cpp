/*
 * Converts colours to and from the plane's lightness, chroma and hue in three views, and gives the
 * plane, ramps and readout their mixes and text. Views share one scale, so callers can treat them
 * alike; a view other than 1 or 2 is taken as CIELAB.
 */
#include "ui/colour/mix_inspector_state.h"

#include <algorithm>
#include <cmath>

#include "brush/paint_mixing.h"
#include "core/blend_mode.h"
#include "core/compositing.h"

namespace vesk {

namespace {

constexpr double kPi = 3.14159265358979323846;

double degrees(double radians) {
    return radians * 180.0 / kPi;
}

double radians(double degrees) {
    return degrees * kPi / 180.0;
}

} // namespace

// OKLab's a and b are scaled by 400, so a = 0.1 and b = 0 give chroma 40; full HSV saturation
// lands at 132. Hues from atan2 lie between -180 and 180 and may be negative.
MixLch mixViewToLch(const Colour& c, int view) {
    if (view == 1) {
        const Colour::Oklab ok = c.toOklab();
        const double a = 400.0 * ok.a, b = 400.0 * ok.b;
        return {ok.L * 100.0f, float(std::sqrt(a * a + b * b)), float(degrees(std::atan2(b, a)))};
    }
    if (view == 2) {
        const Colour::Hsv hsv = c.toHsv();
        return {hsv.v * 100.0f, hsv.s * 132.0f, hsv.h};
    }
    const Colour::Lab lab = c.toLab();
    return {lab.L, float(std::sqrt(double(lab.a) * lab.a + double(lab.b) * lab.b)),
            float(degrees(std::atan2(double(lab.b), double(lab.a))))};
}

Colour mixViewFromLch(float L, float C, float h, int view) {
    const double a = std::cos(radians(h)) * C;
    const double b = std::sin(radians(h)) * C;
    if (view == 1)
        return Colour::fromOklab(L / 100.0f, float(a / 400.0), float(b / 400.0));
    if (view == 2) {
        // fmod keeps the sign, so -30 needs the added turn to become 330.
        float hue = std::fmod(h, 360.0f);
        if (hue < 0.0f)
            hue += 360.0f;
        return Colour::fromHsv(hue, std::clamp(C / 132.0f, 0.0f, 1.0f), std::clamp(L / 100.0f, 0.0f, 1.0f),
                               1.0f);
    }
    return Colour::fromLab(L, float(a), float(b), 1.0f);
}

Colour inspectorMix(const MixInspectorState& state, float t, float hueBlend) {
    return mixing::mix(state.colourA, state.colourB, t, MixSpace(state.mixSpace), hueBlend);
}

// B goes before A here, the reverse of inspectorMix, because B is the layer on top.
Colour inspectorLayer(const MixInspectorState& state, float t, float hueBlend) {
    return compositePixel(BlendMode::Normal, state.colourB, state.colourA, t, hueBlend, 0.04f);
}

QString mixColourText(const Colour& c) {
    const auto byte = [](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const Colour::Lab lab = c.toLab();
    const double chroma = std::sqrt(double(lab.a) * lab.a + double(lab.b) * lab.b);
    double hue = degrees(std::atan2(double(lab.b), double(lab.a)));
    // Brings the hue into 0 to 360 for display: -90 reads as 270.
    if (hue < 0.0)
        hue += 360.0;
    return QStringLiteral("(%1,%2,%3)  L*%4 C%5 h%6")
        .arg(byte(c.r), 3)
        .arg(byte(c.g), 3)
        .arg(byte(c.b), 3)
        .arg(double(lab.L), 5, 'f', 1)
        .arg(chroma, 5, 'f', 1)
        .arg(hue, 5, 'f', 1);
}

// At t = 0.75, s is 0.5 and the result 0.5; s is 1 at t = 0.5, so the curve joins the flat part
// without a jump.
float layerCoverage(float t) {
    if (t <= 0.5f)
        return 1.0f;
    const float s = std::clamp((1.0f - t) * 2.0f, 0.0f, 1.0f);
    return s * s * (3.0f - 2.0f * s);
}

} // namespace vesk
