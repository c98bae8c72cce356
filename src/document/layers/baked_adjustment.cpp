/*
 * Turns adjustment parameters into a form that is cheap to apply per pixel, then applies it to
 * single colours. compileAdjustment switches on the kind: it bakes levels, curves,
 * brightness/contrast and posterise into three channel tables, bakes a gradient map into a colour
 * ramp, and for the other kinds copies the parameter block. applyBakedAdjustment switches on the
 * same kind and either calls that kind's function or looks each channel up in its table.
 * Non-finite parameters are replaced on the compile side, so the per-pixel functions do not test
 * for them. Those functions share no mutable state; each result depends on the arguments alone.
 */
#include "document/layers/baked_adjustment.h"

#include "core/shader_constants.h"
#include "document/tiles/gradient_stops.h"

#include <algorithm>
#include <cmath>

namespace vesk {

using namespace shaderconst;

namespace {

inline float clamp01(float v) {
    return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); // a NaN gives 0
}

// Parameters are stored as given; a value that is not finite (a crafted file, a broken
// preset) compiles as its default instead of spreading NaNs over every pixel.
inline float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

inline float luma709(float r, float g, float b) {
    return kLuminanceR * r + kLuminanceG * g + kLuminanceB * b;
}

// Entry i holds i / 255, so sampling the table gives back its input, clamped to 0..1.
AdjustmentTable identityTable() {
    AdjustmentTable t;
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = float(i) / 255.0f;
    return t;
}

AdjustmentTable levelsTable(const LevelsData& in) {
    const LevelsData def;
    const float inBlack = finiteOr(in.inBlack, def.inBlack);
    const float inWhite = finiteOr(in.inWhite, def.inWhite);
    const float outBlack = finiteOr(in.outBlack, def.outBlack);
    const float outWhite = finiteOr(in.outWhite, def.outWhite);
    float span = inWhite - inBlack;
    // A white point at or below the black point would divide by zero or flip the sign; the tiny
    // span turns it into a nearly hard step at inBlack.
    if (!(span > 0.0001f))
        span = 0.0001f;
    // finiteOr has to run first, because std::clamp hands a NaN straight through. The lower bound
    // keeps 1 / g finite.
    const float g = std::clamp(finiteOr(in.gamma, def.gamma), 0.01f, 100.0f);
    AdjustmentTable t;
    for (int i = 0; i < 256; ++i) {
        const float u = clamp01((float(i) / 255.0f - inBlack) / span);
        t[size_t(i)] = clamp01((outWhite - outBlack) * std::pow(u, 1.0f / g) + outBlack);
    }
    return t;
}

// Rounds to the nearest of the evenly spaced levels, both ends included. Four levels give s = 3,
// so entry 100 (0.392) becomes round(1.18) / 3 = 0.333. At least two levels are needed, or s would
// be 0 and the division would fail.
AdjustmentTable posteriseTable(int32_t levels) {
    const float s = float(std::clamp(levels, 2, 255) - 1);
    AdjustmentTable t;
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = clamp01(std::round(float(i) / 255.0f * s) / s);
    return t;
}

// The copied blocks, with every non-finite number at its default.
HueSaturationData sanitised(HueSaturationData d) {
    const HueSaturationData def;
    d.hue = finiteOr(d.hue, def.hue);
    d.saturation = finiteOr(d.saturation, def.saturation);
    d.lightness = finiteOr(d.lightness, def.lightness);
    return d;
}
VibranceData sanitised(VibranceData d) {
    const VibranceData def;
    d.vibrance = finiteOr(d.vibrance, def.vibrance);
    d.saturation = finiteOr(d.saturation, def.saturation);
    return d;
}
ThresholdData sanitised(ThresholdData d) {
    const ThresholdData def;
    d.level = finiteOr(d.level, def.level);
    d.blackFalloff = finiteOr(d.blackFalloff, def.blackFalloff);
    d.whiteFalloff = finiteOr(d.whiteFalloff, def.whiteFalloff);
    return d;
}
ColourBalanceData sanitised(ColourBalanceData d) {
    // The pointers refer to the by-value copy d, so the caller's block stays as it was.
    for (float* v : {&d.redCyan, &d.greenMagenta, &d.blueYellow, &d.temperature, &d.tint})
        *v = finiteOr(*v, 0.0f);
    return d;
}
SelectiveColourData sanitised(SelectiveColourData d) {
    for (SelectiveColourRow& row : d.ranges)
        for (float* v : {&row.cyan, &row.magenta, &row.yellow, &row.black})
            *v = finiteOr(*v, 0.0f);
    return d;
}
std::vector<SelColourPlusEntry> sanitised(std::vector<SelColourPlusEntry> entries) {
    const SelColourPlusEntry def;
    for (SelColourPlusEntry& e : entries) {
        e.key.r = finiteOr(e.key.r, def.key.r);
        e.key.g = finiteOr(e.key.g, def.key.g);
        e.key.b = finiteOr(e.key.b, def.key.b);
        e.tolHue = finiteOr(e.tolHue, def.tolHue);
        e.tolSat = finiteOr(e.tolSat, def.tolSat);
        e.tolVal = finiteOr(e.tolVal, def.tolVal);
        e.feather = finiteOr(e.feather, def.feather);
        e.hueShift = finiteOr(e.hueShift, def.hueShift);
        e.satShift = finiteOr(e.satShift, def.satShift);
        e.lightShift = finiteOr(e.lightShift, def.lightShift);
        e.strength = finiteOr(e.strength, def.strength);
    }
    return entries;
}

// L moved toward 100 (l >= 0) or toward 0 by the fraction l, clamped to 0..100.
inline float liftLightness(float L, float l) {
    // A fraction of 0.5 takes L = 60 to 80, half of the way to 100; -0.25 takes L = 80 to 60.
    const float out = l >= 0.0f ? L + (100.0f - L) * l : L + L * l;
    return std::clamp(out, 0.0f, 100.0f);
}

// (a, b) rotated by the angle in degrees and scaled.
inline void rotateScale(float& a, float& b, float degrees, float scale) {
    const float t = degrees * kDegToRad;
    const float cs = std::cos(t);
    const float sn = std::sin(t);
    // Both results are computed before either input is overwritten, since nb still needs the old
    // a.
    const float na = (a * cs - b * sn) * scale;
    const float nb = (a * sn + b * cs) * scale;
    a = na;
    b = nb;
}

// Inverts the chosen RGB channels first, then works on the outcome in Lab. The swap comes before
// the sign changes, so labA negates the value that ends up in a: with swapAB and labA set, (10,
// 20) becomes (-20, 10).
Colour applyInvert(Colour c, const InvertData& d) {
    if (d.red)
        c.r = 1.0f - c.r;
    if (d.green)
        c.g = 1.0f - c.g;
    if (d.blue)
        c.b = 1.0f - c.b;
    // Without a Lab option the colour skips the conversion to Lab and back, and with it the
    // rounding.
    if (!d.labA && !d.labB && !d.swapAB)
        return c;
    const Colour::Lab lab = c.toLab();
    float na = d.swapAB ? lab.b : lab.a;
    float nb = d.swapAB ? lab.a : lab.b;
    if (d.labA)
        na = -na;
    if (d.labB)
        nb = -nb;
    return Colour::fromLab(lab.L, na, nb, c.a);
}

// Black below level - blackFalloff, white above level + whiteFalloff, a smoothstep between. With
// level 0.5 and both falloffs 0.1, Y = 0.45 gives u = 0.25 and v = 0.156.
Colour applyThreshold(Colour c, const ThresholdData& d) {
    const float Y = luma709(c.r, c.g, c.b);
    const float lo = d.level - d.blackFalloff;
    const float hi = d.level + d.whiteFalloff;
    float v;
    // With falloffs of about zero the range is too narrow to divide by, so this is a hard step in
    // which a Y equal to the level is white.
    if (lo + 0.00001f >= hi) {
        v = Y >= d.level ? 1.0f : 0.0f;
    } else {
        const float u = clamp01((Y - lo) / (hi - lo));
        v = u * u * (3.0f - 2.0f * u);
    }
    return Colour{v, v, v, c.a};
}

// Adds a fixed offset per channel. Temperature pushes red and blue in opposite directions; tint
// takes from green and gives half of that amount to red and half to blue, so a tint of 100 means
// -0.35 green and +0.175 on each of the others.
Colour applyColourBalance(Colour c, const ColourBalanceData& d) {
    const float rc = d.redCyan / 100.0f;
    const float gm = d.greenMagenta / 100.0f;
    const float by = d.blueYellow / 100.0f;
    const float temp = d.temperature / 100.0f;
    const float tint = d.tint / 100.0f;
    float r = c.r + 0.5f * rc + 0.35f * temp + 0.5f * (0.35f * tint);
    float g = c.g + 0.5f * gm - 0.35f * tint;
    float b = c.b + 0.5f * by - 0.35f * temp + 0.5f * (0.35f * tint);
    if (d.preserveLuminosity) {
        // One shared offset makes up the luma change and keeps the differences between the
        // channels. It is added before the clamp, which can still move the luma when a channel
        // runs out of range.
        const float diff = luma709(c.r, c.g, c.b) - luma709(r, g, b);
        r += diff;
        g += diff;
        b += diff;
    }
    return Colour{clamp01(r), clamp01(g), clamp01(b), c.a};
}

// Looks up the ramp colour for the pixel's luma and mixes it over the input by the ramp's own
// alpha, so a transparent stretch of the ramp leaves the pixel alone.
Colour applyGradientMap(const BakedAdjustment& baked, Colour c, bool dither, int32_t x, int32_t y) {
    const float Y =
        clamp01(baked.rampLuma == 1 ? kLumaR * c.r + kLumaG * c.g + kLumaB * c.b : luma709(c.r, c.g, c.b));
    const float s = 255.0f * Y;
    // Y = 0.5 gives s = 127.5, so entries 127 and 128 are mixed evenly. Y = 1 gives i = 255 with f
    // = 0, where the min below keeps the second index inside the ramp.
    const int i = int(s);
    const float f = s - float(i);
    const Colour& m0 = baked.ramp[size_t(i)];
    const Colour& m1 = baked.ramp[size_t(std::min(i + 1, 255))];
    Colour m{m0.r + (m1.r - m0.r) * f, m0.g + (m1.g - m0.g) * f, m0.b + (m1.b - m0.b) * f,
             m0.a + (m1.a - m0.a) * f};
    // The noise goes onto the ramp colour before the mix, so the mix scales it by the alpha as
    // well.
    if (dither && baked.rampDither)
        m.addDitherNoise(uint32_t(x), uint32_t(y));
    return Colour{c.r + (m.r - c.r) * m.a, c.g + (m.g - c.g) * m.a, c.b + (m.b - c.b) * m.a, c.a};
}

} // namespace

BakedAdjustment::BakedAdjustment() {
    tableR = identityTable();
    tableG = tableR;
    tableB = tableR;
    ramp.fill(Colour{0.0f, 0.0f, 0.0f, 1.0f});
}

// x = 0.3 falls at 76.5, halfway between entries 76 and 77. At x = 1 both indexes are 255. Steps
// in a table are therefore not perfectly sharp: an input between two entries gets a value between
// them.
float sampleAdjustmentTable(const AdjustmentTable& t, float x) {
    const float s = 255.0f * clamp01(x);
    const int i = int(s);
    const float f = s - float(i);
    return (1.0f - f) * t[size_t(i)] + f * t[size_t(std::min(i + 1, 255))];
}

float smoothWeight(float e0, float e1, float x) {
    // Covers e0 == e1, which would otherwise divide by zero. An x exactly at e1 already counts as
    // 1.
    if (e0 >= e1)
        return x < e1 ? 0.0f : 1.0f;
    const float u = clamp01((x - e0) / (e1 - e0));
    return u * u * (3.0f - 2.0f * u);
}

// Cleans the points, computes a tangent for each, limits the tangents, then evaluates a cubic
// Hermite segment for each of the 256 entries. Point values are not limited on the way in; the
// clamp on the stored entry does that.
AdjustmentTable buildCurveTable(const std::vector<Point2D>& input) {
    std::vector<Point2D> sorted;
    sorted.reserve(input.size());
    for (const Point2D& p : input)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            sorted.push_back(p);
    // The stable sort keeps points of equal x in input order, and the thinning below keeps the
    // first of them, so the earliest point in the input wins. The thinning also ensures that h is
    // never zero.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Point2D& a, const Point2D& b) { return a.x < b.x; });
    std::vector<Point2D> pts;
    pts.reserve(sorted.size());
    for (const Point2D& p : sorted)
        if (pts.empty() || std::fabs(p.x - pts.back().x) >= 0.00001f)
            pts.push_back(p);

    // No usable point means no change; a single point has no slope and gives a constant table.
    if (pts.empty())
        return identityTable();
    AdjustmentTable t;
    if (pts.size() == 1) {
        t.fill(clamp01(pts[0].y));
        return t;
    }
    const size_t n = pts.size();
    std::vector<double> h(n - 1), d(n - 1), m(n);
    for (size_t k = 0; k + 1 < n; ++k) {
        h[k] = double(pts[k + 1].x) - double(pts[k].x);
        d[k] = (double(pts[k + 1].y) - double(pts[k].y)) / h[k];
    }
    // The end tangents take the slope of their only segment; inner ones average the slopes on both
    // sides. At least two points exist here, so n - 2 cannot wrap.
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (size_t k = 1; k + 1 < n; ++k)
        m[k] = (d[k - 1] + d[k]) / 2.0;
    // Fritsch-Carlson: tangents limited so that no segment overshoots; a tangent changed for
    // one segment is the one the next segment starts from.
    for (size_t k = 0; k + 1 < n; ++k) {
        // A level segment gets level tangents at both ends and so stays flat; this also keeps the
        // divisions by d[k] away from zero.
        if (std::fabs(d[k]) < 0.0000001) {
            m[k] = 0.0;
            m[k + 1] = 0.0;
            continue;
        }
        const double a = m[k] / d[k];
        const double b = m[k + 1] / d[k];
        const double s = a * a + b * b;
        // Scales the pair (a, b) back to length 3. For points (0, 0), (0.5, 0.9), (1, 1) the
        // slopes are 1.8 and 0.2 and the middle tangent starts at 1.0. In the second segment a =
        // 5, b = 1 and s = 26, so the middle tangent drops to about 0.59 and the last to about
        // 0.12.
        if (s > 9.0) {
            const double r = std::sqrt(s);
            m[k] = 3.0 * a * d[k] / r;
            m[k + 1] = 3.0 * b * d[k] / r;
        }
    }
    for (int i = 0; i < 256; ++i) {
        const double x = double(i) / 255.0;
        double y;
        // Outside the first and last points the curve holds their values and is not extrapolated.
        if (x <= pts[0].x) {
            y = pts[0].y;
        } else if (x >= pts[n - 1].x) {
            y = pts[n - 1].y;
        } else {
            size_t j = 0;
            // Finds the segment containing x; the bound on j keeps j + 1 a valid point.
            while (x > pts[j + 1].x && j < n - 2)
                ++j;
            const double u = (x - pts[j].x) / h[j];
            const double u2 = u * u;
            const double u3 = u2 * u;
            // Hermite basis: two terms weigh the end values and two the end tangents. The tangents
            // are slopes per unit of x while u runs 0..1 over the segment, hence the factor h[j].
            y = (2 * u3 - 3 * u2 + 1) * pts[j].y + (u3 - 2 * u2 + u) * h[j] * m[j] +
                (-2 * u3 + 3 * u2) * pts[j + 1].y + (u3 - u2) * h[j] * m[j + 1];
        }
        t[size_t(i)] = clamp01(float(y));
    }
    return t;
}

// Chains the curves by sampling a channel's own table at the master's output: if the master takes
// 0.5 to 0.7 and red takes 0.7 to 0.6, red's entry for 0.5 is about 0.6. The order matters, as
// swapping the two gives another result. A channel without points has an identity table and
// follows the master.
std::array<AdjustmentTable, 3> curvesTables(const CurvesData& curves) {
    const AdjustmentTable master = buildCurveTable(curves.master);
    if (!curves.perChannel)
        return {master, master, master};
    std::array<AdjustmentTable, 3> out;
    const std::vector<Point2D>* channels[3] = {&curves.red, &curves.green, &curves.blue};
    for (size_t c = 0; c < 3; ++c) {
        const AdjustmentTable own = buildCurveTable(*channels[c]);
        for (size_t i = 0; i < 256; ++i)
            out[c][i] = sampleAdjustmentTable(own, clamp01(master[i]));
    }
    return out;
}

// Legacy mode is a straight line around 0.5 plus an offset, which can clip both ends. The other
// mode uses a power for brightness, which leaves 0 and 1 in place, and applies contrast to that
// result.
AdjustmentTable brightnessContrastTable(const BrightnessContrastData& data) {
    const float b = std::clamp(finiteOr(data.brightness, 0.0f), -1.0f, 1.0f);
    const float c = std::clamp(finiteOr(data.contrast, 0.0f), -1.0f, 1.0f);
    AdjustmentTable t;
    if (data.legacy) {
        // Contrast 0.5 gives slope 2 and -0.5 gives slope 0.5. The floor of 0.008 limits the slope
        // to 125 at full contrast, where 1 - c is zero; at -1 the table is flat.
        const float k = c >= 0.0f ? 1.0f / std::max(0.008f, 1.0f - c) : 1.0f + c;
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = clamp01((float(i) / 255.0f - 0.5f) * k + 0.5f + b);
        return t;
    }
    // Brightness 0.5 gives the exponent 0.5, which lightens; -0.5 gives 2, which darkens.
    const float p = b >= 0.0f ? 1.0f / (2.0f * b + 1.0f) : 1.0f - 2.0f * b;
    for (int i = 0; i < 256; ++i) {
        const float g = std::pow(float(i) / 255.0f, p);
        // Positive contrast mixes in up to 34 % of a smoothstep, which fixes 0, 0.5 and 1.
        // Negative contrast shrinks the distance from 0.5 by up to 34 %, so at -1 black rises to
        // 0.17 and white falls to 0.83.
        if (c >= 0.0f)
            t[size_t(i)] = clamp01(g + 0.34f * c * (g * g * (3.0f - 2.0f * g) - g));
        else
            t[size_t(i)] = clamp01((g - 0.5f) * (1.0f + 0.34f * c) + 0.5f);
    }
    return t;
}

GradientMapRamp bakeGradientMapRamp(const GradientMapData& map) {
    // The code below calls front() and back() and walks the stops upward, so it needs at least one
    // stop, in ascending order of position.
    const std::vector<GradientStop> stops = normaliseGradientStops(map.stops);
    GradientMapRamp out;
    out.dither = map.dither;
    out.luma = map.luma;
    const size_t n = stops.size();
    for (int i = 0; i < 256; ++i) {
        float p = float(i) / 255.0f;
        // Mirrors the lookup position and leaves the stops alone, so the midpoints are mirrored
        // with them.
        if (map.reverse)
            p = 1.0f - p;
        p = clamp01(p);
        Colour c;
        if (p <= stops.front().position) {
            c = stops.front().colour;
        } else if (p >= stops.back().position) {
            c = stops.back().colour;
        } else {
            size_t j = 0;
            // The >= steps past a stop sitting exactly at p, so where two inner stops share a
            // position the later one takes over and makes a hard edge.
            while (j + 2 < n && p >= stops[j + 1].position)
                ++j;
            const float a = stops[j].position;
            const float b = stops[j + 1].position;
            if (b - a <= 0.0f) {
                c = stops[j + 1].colour;
            } else {
                float f = (p - a) / (b - a);
                // The midpoint of stop j belongs to the segment that starts there and is where the
                // mix reaches one half. For mid = 0.25 the exponent is log(0.5) / log(0.25) = 0.5,
                // and f = 0.25 becomes 0.5. The clamp keeps log(mid) finite and away from zero.
                const float mid = std::clamp(stops[j].midpoint, 0.05f, 0.95f);
                if (mid != 0.5f)
                    f = std::pow(f, std::log(0.5f) / std::log(mid));
                const Colour& c0 = stops[j].colour;
                const Colour& c1 = stops[j + 1].colour;
                c = Colour{c0.r + (c1.r - c0.r) * f, c0.g + (c1.g - c0.g) * f, c0.b + (c1.b - c0.b) * f,
                           c0.a + (c1.a - c0.a) * f};
            }
        }
        // An opaque ramp makes applyGradientMap replace the colour fully.
        if (!map.transparency)
            c.a = 1.0f;
        out.ramp[size_t(i)] = c;
    }
    return out;
}

// Starts from the neutral value of the constructor and fills the members of one kind. A new kind
// that relies on anything but the three tables also needs a case in applyBakedAdjustment;
// otherwise its pixels go through the identity tables.
BakedAdjustment compileAdjustment(const AdjustmentData& data) {
    BakedAdjustment baked;
    baked.type = data.type;
    switch (data.type) {
    case AdjustmentType::Levels:
        // The channels share one curve, but each table is filled, because the lookup reads all
        // three.
        baked.tableR = levelsTable(data.levels);
        baked.tableG = baked.tableR;
        baked.tableB = baked.tableR;
        break;
    case AdjustmentType::Curves: {
        const auto tables = curvesTables(data.curves);
        baked.tableR = tables[0];
        baked.tableG = tables[1];
        baked.tableB = tables[2];
        break;
    }
    case AdjustmentType::BrightnessContrast:
        baked.tableR = brightnessContrastTable(data.brightnessContrast);
        baked.tableG = baked.tableR;
        baked.tableB = baked.tableR;
        break;
    case AdjustmentType::Posterise:
        baked.tableR = posteriseTable(data.posteriseLevels);
        baked.tableG = baked.tableR;
        baked.tableB = baked.tableR;
        break;
    case AdjustmentType::Invert:
        baked.invert = data.invert;
        break;
    case AdjustmentType::HueSaturation:
        baked.hueSaturation = sanitised(data.hueSaturation);
        break;
    case AdjustmentType::Vibrance:
        baked.vibrance = sanitised(data.vibrance);
        break;
    case AdjustmentType::Threshold:
        baked.threshold = sanitised(data.threshold);
        break;
    case AdjustmentType::ColourBalance:
        baked.colourBalance = sanitised(data.colourBalance);
        break;
    case AdjustmentType::OldSelectiveColour:
        baked.selectiveColour = sanitised(data.selectiveColour);
        break;
    case AdjustmentType::SelectiveColourPlus:
        baked.selColourPlus = sanitised(data.selColourPlus);
        break;
    case AdjustmentType::ColourLookup:
        baked.colourLookup.lut = data.colourLookup.lut;
        baked.colourLookup.amount = finiteOr(data.colourLookup.amount, 1.0f);
        break;
    case AdjustmentType::GradientMap: {
        const GradientMapRamp r = bakeGradientMapRamp(data.gradientMap);
        baked.ramp = r.ramp;
        baked.rampDither = r.dither;
        baked.rampLuma = r.luma;
        break;
    }
    default:
        break;
    }
    return baked;
}

// Shifts hue, saturation and lightness in Lab when space is 1, otherwise in HSL. In both, a
// saturation of -100 gives a factor of 0 and 100 doubles. The numbers must be finite, since
// std::clamp lets a NaN through.
Colour applyHueSaturation(Colour c, const HueSaturationData& d) {
    const float s = std::clamp(d.saturation, -100.0f, 100.0f);
    const float l = std::clamp(d.lightness, -100.0f, 100.0f) / 100.0f;
    if (d.space == 1) {
        Colour::Lab lab = c.toLab();
        rotateScale(lab.a, lab.b, d.hue, 1.0f + s / 100.0f);
        return Colour::fromLab(liftLightness(lab.L, l), lab.a, lab.b, c.a);
    }
    const Colour::Hsl hsl = c.toHsl();
    // A stored hue below -360 leaves fmod negative; fromHsl wants 0 up to 360.
    float h = std::fmod(hsl.h + d.hue + 360.0f, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    const float sat = clamp01(hsl.s * (1.0f + s / 100.0f));
    const float lo = hsl.l;
    const float light = clamp01(l >= 0.0f ? lo + (1.0f - lo) * l : lo + lo * l);
    return Colour::fromHsl(h, sat, light, c.a);
}

// Scales each channel's distance from the luma. The vibrance part fades as the colour's own
// saturation grows: at v = 0.5 a spread of 0.2 gives a scale of 1.4, while a spread of 1 gives 1.
// A saturation of -100 makes the scale 0, leaving grey at luma Y.
Colour applyVibrance(Colour c, const VibranceData& d) {
    const float v = std::clamp(d.vibrance, -100.0f, 100.0f) / 100.0f;
    const float s = std::clamp(d.saturation, -100.0f, 100.0f) / 100.0f;
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float sat = mx - mn;
    float k = 1.0f;
    // Holds back a positive boost around hue 35, by half at the centre and fading to nothing at 0
    // and 70 degrees. Near-grey colours are left out, as their hue means little.
    if (!d.ignoreSkin && v > 0.0f && sat > 0.0001f) {
        const float h = c.toHsv().h;
        const float band = clamp01(1.0f - std::fabs(h - 35.0f) / 35.0f);
        k = 1.0f - 0.5f * band;
    }
    const float scale = (1.0f + v * (1.0f - sat) * k) * (1.0f + s);
    const float Y = luma709(c.r, c.g, c.b);
    return Colour{clamp01(Y + (c.r - Y) * scale), clamp01(Y + (c.g - Y) * scale),
                  clamp01(Y + (c.b - Y) * scale), c.a};
}

// Splits the colour into weights for nine rows, sums the corrections of the rows, and adds the sum
// once. The corrections are all computed from the input c, not from a running result, so no row
// reacts to another.
Colour applyOldSelectiveColour(Colour c, const SelectiveColourData& d) {
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    const float mid = c.r + c.g + c.b - mx - mn;
    const float L = (mx + mn) / 2.0f;
    const float prim = mx - mid;
    const float sec = mid - mn;
    float w[9] = {};
    // Even rows 0, 2 and 4 stand for red, green or blue as the largest channel; odd rows 1, 3 and
    // 5 for the pair formed with the middle channel. (0.8, 0.5, 0.2) puts 0.3 in row 0 and 0.3 in
    // row 1. Greys have no spread and so get no weight in these six.
    if (c.r == mx) {
        w[0] += prim;
        w[c.g >= c.b ? 1 : 5] += sec;
    } else if (c.g == mx) {
        w[2] += prim;
        w[c.r >= c.b ? 1 : 3] += sec;
    } else {
        w[4] += prim;
        w[c.g >= c.r ? 3 : 5] += sec;
    }
    // Rows 6, 7 and 8 cover light, middle and dark tones, and for L in 0..1 their weights add up
    // to 1: L = 0.75 gives 0.5, 0.5 and 0.
    w[6] = std::max(0.0f, 2.0f * (L - 0.5f));
    w[7] = std::max(0.0f, 1.0f - 2.0f * std::fabs(L - 0.5f));
    w[8] = std::max(0.0f, 2.0f * (0.5f - L));
    // X is the ink present, 1 minus the channel. A negative s removes a share of that ink. A
    // positive s adds a share of the room left when absolute, else of the smaller of ink and room:
    // with X = 0.3, s = 0.5 and m = 1 that is 0.35 against 0.15.
    auto ink = [&](float s, float m, float X) {
        if (s < 0.0f)
            return s * m * X;
        return d.absolute ? s * m * (1.0f - X) : s * m * std::min(X, 1.0f - X);
    };
    float dr = 0.0f, dg = 0.0f, db = 0.0f;
    for (int r = 0; r < 9; ++r) {
        const float m = w[r];
        // Besides empty rows this skips a weight that rounding in mid has left slightly below
        // zero.
        if (!(m > 0.0f))
            continue;
        const SelectiveColourRow& row = d.ranges[size_t(r)];
        const float sc = row.cyan / 100.0f;
        const float sm = row.magenta / 100.0f;
        const float sy = row.yellow / 100.0f;
        const float sk = row.black / 100.0f;
        if (sc != 0.0f)
            dr -= ink(sc, m, 1.0f - c.r);
        if (sm != 0.0f)
            dg -= ink(sm, m, 1.0f - c.g);
        if (sy != 0.0f)
            db -= ink(sy, m, 1.0f - c.b);
        // Black shifts the three channels equally, whatever ink they hold.
        if (sk != 0.0f) {
            dr -= sk * m;
            dg -= sk * m;
            db -= sk * m;
        }
    }
    return Colour{clamp01(c.r + dr), clamp01(c.g + dg), clamp01(c.b + db), c.a};
}

// Saturation and value are shifted by addition, then clamped. A hue of 10 moved by -30 gives -20,
// which wraps to 340.
Colour scpApplyHsv(Colour c, float dH, float dS, float dL) {
    const Colour::Hsv hsv = c.toHsv();
    float h = std::fmod(hsv.h + dH, 360.0f);
    if (h < 0.0f)
        h += 360.0f;
    return Colour::fromHsv(h, clamp01(hsv.s + dS), clamp01(hsv.v + dL), c.a);
}

// Here dS scales the chroma instead of being added, so a grey with a = b = 0 stays without colour
// whatever dS is.
Colour scpApplyLab(Colour c, float dH, float dS, float dL) {
    Colour::Lab lab = c.toLab();
    rotateScale(lab.a, lab.b, dH, 1.0f + dS);
    return Colour::fromLab(liftLightness(lab.L, dL), lab.a, lab.b, c.a);
}

// Each entry is weighted by how close the pixel is to its key in hue, saturation and value. The
// distances are measured on the input px while the shifts build up in run, so an earlier entry
// cannot change which later ones match, though the order still affects the result.
Colour applySelectiveColourPlus(Colour c, const std::vector<SelColourPlusEntry>& entries) {
    if (entries.empty())
        return c;
    const Colour::Hsv px = c.toHsv();
    Colour run = c;
    for (const SelColourPlusEntry& e : entries) {
        if (!e.enabled || !(e.strength > 0.0f))
            continue;
        const Colour::Hsv key = e.key.toHsv();
        float dh = std::fabs(px.h - key.h);
        // Takes the shorter way round the hue circle: 350 and 10 are 20 degrees apart, not 340.
        if (dh > 180.0f)
            dh = 360.0f - dh;
        // Feather sets where the fade begins. With tolHue 30 and feather 0.5 the weight is full up
        // to 15 degrees, 0.5 at 22.5 and zero from 30. With feather 0 it is a hard cut, and a
        // saturation or value tolerance of 0 then matches nothing, not even the key itself.
        const float fe = 1.0f - e.feather;
        float hw = 1.0f - smoothWeight(fe * e.tolHue, e.tolHue, dh);
        // Hue is unreliable near grey, so when the key or the pixel has little saturation the hue
        // weight is pulled towards 1, and saturation and value decide the match.
        const float gate = smoothWeight(0.0f, 0.15f, key.s) * smoothWeight(0.0f, 0.15f, px.s);
        hw = hw + (1.0f - hw) * (1.0f - gate);
        const float sw = 1.0f - smoothWeight(fe * e.tolSat, e.tolSat, std::fabs(px.s - key.s));
        const float vw = 1.0f - smoothWeight(fe * e.tolVal, e.tolVal, std::fabs(px.v - key.v));
        const float w = hw * sw * vw;
        if (!(w > 0.0f))
            continue;
        const float dH = e.hueShift * e.strength * w;
        const float dS = e.satShift / 100.0f * e.strength * w;
        const float dL = e.lightShift / 100.0f * e.strength * w;
        if (dH == 0.0f && dS == 0.0f && dL == 0.0f)
            continue;
        run = e.lab ? scpApplyLab(run, dH, dS, dL) : scpApplyHsv(run, dH, dS, dL);
    }
    // The shifts work on colour alone; the input's alpha is put back whatever the conversions did.
    run.a = c.a;
    return run;
}

// Trilinear lookup in an N x N x N table, mixed with the clamped input by amount. With no usable
// table or no positive amount the colour returns untouched, not even clamped.
Colour applyLut3D(Colour c, const ColourLookupData& d) {
    const Lut3D* lut = d.lut.get();
    if (!lut || !lut->isValid() || !(d.amount > 0.0f))
        return c;
    const int N = lut->size;
    const float S = float(N - 1);
    const float in[3] = {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
    int i0[3], i1[3];
    float f[3];
    for (int k = 0; k < 3; ++k) {
        // With N = 3 an input of 0.6 falls at 1.2: nodes 1 and 2 with f = 0.2. An input of 1 lands
        // on the last node, where i1 is held at N - 1.
        const float s = S * in[k];
        i0[k] = std::min(int(std::floor(s)), N - 1);
        f[k] = s - float(i0[k]);
        i1[k] = std::min(i0[k] + 1, N - 1);
    }
    const float* data = lut->data.data();
    // Red varies fastest, then green, then blue, with three floats per node: for N = 33, node (2,
    // 0, 1) starts at float 3273. There is no range check here, so data must hold 3 * N * N * N
    // floats. The size_t cast makes the whole product wide.
    auto at = [&](int r, int g, int b) { return data + 3 * ((size_t(b) * N + g) * N + r); };
    const float t = std::min(d.amount, 1.0f);
    float out[3];
    for (int ch = 0; ch < 3; ++ch) {
        // Interpolates along red on four edges, then along green, then along blue; the two digits
        // in c00 to c11 are the green and blue node.
        const float c00 =
            at(i0[0], i0[1], i0[2])[ch] + (at(i1[0], i0[1], i0[2])[ch] - at(i0[0], i0[1], i0[2])[ch]) * f[0];
        const float c10 =
            at(i0[0], i1[1], i0[2])[ch] + (at(i1[0], i1[1], i0[2])[ch] - at(i0[0], i1[1], i0[2])[ch]) * f[0];
        const float c01 =
            at(i0[0], i0[1], i1[2])[ch] + (at(i1[0], i0[1], i1[2])[ch] - at(i0[0], i0[1], i1[2])[ch]) * f[0];
        const float c11 =
            at(i0[0], i1[1], i1[2])[ch] + (at(i1[0], i1[1], i1[2])[ch] - at(i0[0], i1[1], i1[2])[ch]) * f[0];
        const float c0 = c00 + (c10 - c00) * f[1];
        const float c1 = c01 + (c11 - c01) * f[1];
        const float v = c0 + (c1 - c0) * f[2];
        out[ch] = clamp01(in[ch] + (v - in[ch]) * t);
    }
    return Colour{out[0], out[1], out[2], c.a};
}

Colour applyBakedAdjustment(const BakedAdjustment& baked, Colour c, bool dither, int32_t x, int32_t y) {
    switch (baked.type) {
    case AdjustmentType::Invert:
        return applyInvert(c, baked.invert);
    case AdjustmentType::HueSaturation:
        return applyHueSaturation(c, baked.hueSaturation);
    case AdjustmentType::Vibrance:
        return applyVibrance(c, baked.vibrance);
    case AdjustmentType::Threshold:
        return applyThreshold(c, baked.threshold);
    case AdjustmentType::ColourBalance:
        return applyColourBalance(c, baked.colourBalance);
    case AdjustmentType::OldSelectiveColour:
        return applyOldSelectiveColour(c, baked.selectiveColour);
    case AdjustmentType::SelectiveColourPlus:
        return applySelectiveColourPlus(c, baked.selColourPlus);
    case AdjustmentType::ColourLookup:
        return applyLut3D(c, baked.colourLookup);
    case AdjustmentType::GradientMap:
        return applyGradientMap(baked, c, dither, x, y);
    // Serves the kinds that live in the channel tables, and any type without a case above. For the
    // latter the tables are still the identity, so the colour passes through but is clamped to
    // 0..1.
    default:
        return Colour{sampleAdjustmentTable(baked.tableR, c.r), sampleAdjustmentTable(baked.tableG, c.g),
                      sampleAdjustmentTable(baked.tableB, c.b), c.a};
    }
}

} // namespace vesk
