/*
 * Turns one mask byte into a colour and a coverage. shadePixel drives the chain: shape coverage
 * from the distance field, then the base colour, then fillColourAt, which picks the fan, the tiled
 * texture or the plain colour, and last the bevel. Coverage is passed by reference and multiplied
 * down along the way, so a stage can end a pixel early once it reaches zero. The pressure factor
 * is computed once, and s.pressure decides which stage uses it. Noise and hashes take the shape's
 * seed, mixed with a different constant for each purpose so that the effects vary independently.
 */
#include "tools/lasso_paint_shading.h"

#include "brush/texture_asset.h"
#include "core/blend_mode.h"
#include "tools/lasso_paint_math.h"

#include <algorithm>
#include <cmath>

namespace vesk::lassoPaint {

using detail::clampUnitOrZero;
using detail::floorToInt;
using detail::kGolden;
using detail::kPi;

namespace {

constexpr float kTwoPi = static_cast<float>(2.0 * kPi);
constexpr float kPiF = static_cast<float>(kPi);

// A null texture and one without pixels count the same: the fills fall back to the base colour and
// the mask rule leaves alpha alone.
bool usable(const TextureAsset* t) {
    return t != nullptr && t->hasPixels();
}

float luma(Colour c) {
    return clampUnitOrZero(0.299f * c.r + 0.587f * c.g + 0.114f * c.b);
}

} // namespace

float hash01(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7feb352du;
    n ^= n >> 15;
    n *= 0x846ca68bu;
    n ^= n >> 16;
    // The top 24 bits fit a float exactly, so the result reaches 0 but stays below 1.
    return static_cast<float>(n >> 8) * (1.0f / 16777216.0f);
}

// Blends the hashes of the two integers around x: at 2.25 it eases a quarter of the way from cell
// 2 to cell 3. The next cell is computed unsigned, so it wraps instead of overflowing.
float valueNoise1(float x, uint32_t seed) {
    const int32_t i = floorToInt(x);
    const float f = x - static_cast<float>(i);
    const float a = hash01(seed ^ (static_cast<uint32_t>(i) * kGolden));
    const float b = hash01(seed ^ ((static_cast<uint32_t>(i) + 1u) * kGolden));
    return a + (b - a) * colourmath::smoothKnee(f);
}

float valueNoise2(float x, float y, uint32_t seed) {
    const int32_t i = floorToInt(x);
    const int32_t j = floorToInt(y);
    const float fx = x - static_cast<float>(i);
    const float fy = y - static_cast<float>(j);
    // Separate multipliers for the two axes keep cells such as (1, 2) and (2, 1) from sharing a
    // hash.
    auto corner = [seed](uint32_t ci, uint32_t cj) {
        return hash01((((ci * 0x27d4eb2du) ^ (cj * 0x165667b1u)) * kGolden) ^ seed);
    };
    const uint32_t ui = static_cast<uint32_t>(i);
    const uint32_t uj = static_cast<uint32_t>(j);
    const float sx = colourmath::smoothKnee(fx);
    const float sy = colourmath::smoothKnee(fy);
    const float h00 = corner(ui, uj);
    const float h10 = corner(ui + 1u, uj);
    const float h01 = corner(ui, uj + 1u);
    const float h11 = corner(ui + 1u, uj + 1u);
    const float top = h00 + (h10 - h00) * sx;
    const float bottom = h01 + (h11 - h01) * sx;
    const float n = top + (bottom - top) * sy;
    // Blending four corners pulls values toward the middle, so contrast is stretched around 0.5:
    // 0.3 becomes 0.18, and 0.9 would give 1.14 and is clamped to 1.
    return clampUnitOrZero((n - 0.5f) * 1.6f + 0.5f);
}

float pressureFactor(const LassoPaintSettings& s, float p) {
    // Returns the neutral factor where pressure has nothing to act on: stroke width (2) without a
    // stroke, texture strength (4) with a plain colour fill, or fade (5) when the fade is already
    // full.
    if (s.pressure == 0 || !(s.pressureAmount > 0.0f) || (s.pressure == 2 && !s.strokeShape) ||
        (s.pressure == 4 && s.fill == 0) || (s.pressure == 5 && s.fade >= 1.0f))
        return 1.0f;
    const float f = clampUnitOrZero(s.pressureFloor);
    const float a = clampUnitOrZero(s.pressureAmount);
    const float q = clampUnitOrZero(p);
    // The floor lifts the pressure first, then the amount blends from 1 toward that. With floor
    // 0.25 and pressure 0.5 the target is 0.625; amount 1 returns it, amount 0.5 returns 0.8125.
    return 1.0f + a * (f + (1.0f - f) * q - 1.0f);
}

// Computes a fill ramp and a stroke band separately and keeps the larger, so where they overlap
// the coverage is not counted twice.
float shapeCoverage(const LassoPaintSettings& s, float d, float maxDistance, float strokeWidth,
                    float* strokeFactor, float M) {
    if (strokeFactor)
        *strokeFactor = 0.0f;
    float t = clampUnitOrZero(s.fade);
    // Lighter pressure lengthens the fade: fade 0.2 with factor 0.5 gives 0.2 + 0.8 * 0.5 = 0.6.
    if (s.pressure == 5)
        t = t + (1.0f - t) * clampUnitOrZero(1.0f - M);
    float e = 0.0f;
    if (s.fillShape) {
        // The product is tested too, because two tiny positive factors can underflow to zero and
        // would then divide by zero. Otherwise coverage rises linearly from the edge: fade 0.5 and
        // maximum distance 40 give 0.5 at distance 10.
        if (t <= 0.0f || maxDistance <= 0.0f || t * maxDistance <= 0.0f)
            e = 1.0f;
        else
            e = clampUnitOrZero(d / (t * maxDistance));
    }
    if (!s.strokeShape)
        return e;
    float w = strokeWidth;
    if (s.pressure == 2)
        w *= M;
    // Applied after pressure, so a light touch still leaves a thin line.
    w = w > 0.5f ? w : 0.5f;
    // Full up to distance w, then a one-pixel soft inner edge: for w = 8, distance 8.5 gives 0.5
    // and distance 9 gives 0.
    const float b = clampUnitOrZero(w - d + 1.0f);
    if (b <= 0.0f)
        return e;
    const float k = (t <= 0.0f || w <= 0.0f || w * t <= 0.0f) ? 1.0f : clampUnitOrZero(d / (w * t));
    const float stroke = k * b;
    // Left at 0 for a stroke-only shape, so mixTextureColour treats that stroke like a fill and
    // lets the texture show in it.
    if (s.fillShape && strokeFactor)
        *strokeFactor = clampUnitOrZero(stroke);
    return std::max(stroke, e);
}

// Each mode works out how much to cut from alpha, and the amount scales that cut at the end. Mode
// 1 cuts dark colours, mode 2 light ones, and modes 3 and 4 use the mask texture.
void textureAlpha(const LassoPaintSettings& s, const TextureAsset* alphaTexture, float u, float v,
                  Colour& colour) {
    float cut = 0.0f;
    switch (s.textureAlpha) {
    case 0:
        return;
    case 1:
        cut = 1.0f - luma(colour);
        break;
    case 2:
        cut = luma(colour);
        break;
    case 3:
    case 4: {
        if (!usable(alphaTexture))
            return;
        const Colour m = alphaTexture->sampleColour(u, v);
        float l = luma(m);
        if (s.textureAlpha == 4)
            l = 1.0f - l;
        // Only the mask's brightness is inverted in mode 4, so a transparent mask pixel cuts fully
        // in both modes. Opaque brightness 0.25 cuts 0.75 in mode 3 and 0.25 in mode 4.
        cut = 1.0f - l * clampUnitOrZero(m.a);
        break;
    }
    default:
        cut = 0.0f;
        break;
    }
    colour.a = colour.a * (1.0f - clampUnitOrZero(cut) * clampUnitOrZero(s.textureAlphaAmount));
}

Colour fanColourVariation(const LassoPaintSettings& s, Colour colour, int32_t strand, int32_t band,
                          uint32_t seed) {
    // Skips the HSV round trip when there is nothing to vary, returning the colour exactly as
    // given.
    if (!(s.fanHue > 0.0f) && !(s.fanValue > 0.0f) && !(s.fanStreak > 0.0f))
        return colour;
    Colour::Hsv hsv = colour.toHsv();
    const uint32_t strandKey = static_cast<uint32_t>(strand) * kGolden;
    bool hueChanged = false;
    if (s.fanHue > 0.0f) {
        // Maps the hash to -1..1 before scaling: with fanHue 20, a hash of 0.75 turns the hue by
        // +10 degrees. The whole strand shares this shift, while the streak below is shared by a
        // band.
        hsv.h += (2.0f * hash01(strandKey ^ seed ^ 0xc2b2ae35u) - 1.0f) * s.fanHue;
        hueChanged = true;
    }
    if (s.fanStreak > 0.0f) {
        hsv.h += (2.0f * hash01((static_cast<uint32_t>(band) * kGolden) ^ seed ^ 0x165667b1u) - 1.0f) *
                 s.fanStreak;
        hueChanged = true;
    }
    if (hueChanged)
        hsv.h = colourmath::wrapDegrees(hsv.h);
    // This only darkens: fanValue 0.45 with a hash of 0.5 multiplies the value by 0.775.
    if (s.fanValue > 0.0f)
        hsv.v *= 1.0f - clampUnitOrZero(hash01(strandKey ^ seed ^ 0x27d4eb2fu) * s.fanValue);
    return Colour::fromHsv(hsv.h, hsv.s, hsv.v, colour.a);
}

Colour colourVariation(const LassoPaintSettings& s, Colour colour, int x, int y, uint32_t seed) {
    if (!(s.fillHue > 0.0f) && !(s.fillShade > 0.0f) && !(s.fillShapeHue > 0.0f))
        return colour;
    Colour::Hsv hsv = colour.toHsv();
    float shift = 0.0f;
    // Depends on the seed alone, so the whole shape gets one common shift, on top of which fillHue
    // adds its patches.
    if (s.fillShapeHue > 0.0f)
        shift = (2.0f * hash01(seed ^ 0x9e3779b9u) - 1.0f) * s.fillShapeHue;
    if (s.fillHue > 0.0f || s.fillShade > 0.0f) {
        // Patches are at least one pixel wide, which also rules out dividing by zero.
        const float g = s.fillPatch > 1.0f ? s.fillPatch : 1.0f;
        const float gx = static_cast<float>(x) / g;
        const float gy = static_cast<float>(y) / g;
        if (s.fillHue > 0.0f)
            shift += (2.0f * valueNoise2(gx, gy, seed ^ 0x7feb352du) - 1.0f) * s.fillHue;
        // The moved coordinates and separate seed keep dark patches from lining up with the hue
        // patches.
        if (s.fillShade > 0.0f)
            hsv.v *=
                1.0f - clampUnitOrZero(valueNoise2(gx + 13.7f, gy - 7.3f, seed ^ 0x846ca68bu) * s.fillShade);
    }
    if (shift != 0.0f)
        hsv.h = colourmath::wrapDegrees(hsv.h + shift);
    return Colour::fromHsv(hsv.h, hsv.s, hsv.v, colour.a);
}

Colour mixTextureColour(const LassoPaintSettings& s, Colour base, Colour texture, bool useBlend,
                        float& coverage, float strokeFactor, float strengthFactor,
                        const LassoFanSample* fan) {
    const float c = clampUnitOrZero(strokeFactor);
    const float ta = clampUnitOrZero(texture.a);
    // Interpolates between the texture's alpha in the fill and 1 in the stroke band: a stroke
    // factor of 0.5 and alpha 0.4 multiply coverage by 0.7.
    coverage *= c * (1.0f - ta) + ta;
    Colour mixed = useBlend ? blendColour(static_cast<int>(s.blend), texture, base) : texture;
    // Runs before the strength mix, so a lower strength also weakens the strand colours.
    if (fan)
        mixed = fanColourVariation(s, mixed, fan->strand, fan->band, fan->seed);
    const float k = (1.0f - c) * clampUnitOrZero(s.strength) * clampUnitOrZero(strengthFactor);
    return Colour{base.r + (mixed.r - base.r) * k, base.g + (mixed.g - base.g) * k,
                  base.b + (mixed.b - base.b) * k, base.a};
}

// Converts the point to polar form around the pivot, then to u, which counts across strands, and
// v, which runs along them. The whole part of u identifies the strand and its fraction is the
// position across it. Wobble and jitter must therefore change u before the strand is taken.
LassoFanSample fanSample(const LassoPaintSettings& s, const LassoTextures& textures, float px, float py,
                         const LassoTextureFrame& frame) {
    LassoFanSample out;
    out.seed = frame.seed;
    const uint32_t seed = frame.seed;
    const float dx = px - frame.pivotX;
    const float dy = py - frame.pivotY;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const float scale = s.fanScale > 1.0f ? s.fanScale : 1.0f;
    const LassoFanProfile& profile = frame.fan;

    float u;
    float v;
    // Rays count strands by angle, so they spread out from the pivot; the other two branches count
    // them by radius, so they circle it.
    if (s.fanRays) {
        u = angle * 256.0f / scale;
        v = r;
    } else if (profile.bins.size() == static_cast<size_t>(LassoFanProfile::kBins) &&
               profile.maxRadius > 0.0f) {
        constexpr int kBins = LassoFanProfile::kBins;
        // The half offset puts samples at bin centres. At angle -pi, q is -0.5, so the index wraps
        // to the last bin and blends it equally with bin 0, leaving no seam.
        const float q = (angle + kPiF) / kTwoPi * static_cast<float>(kBins) - 0.5f;
        const float qf = std::floor(q);
        int i = floorToInt(qf) % kBins;
        if (i < 0)
            i += kBins;
        const float b0 = profile.bins[static_cast<size_t>(i)];
        const float b1 = profile.bins[static_cast<size_t>((i + 1) % kBins)];
        float R = b0 + (b1 - b0) * (q - qf);
        // Keeps the division below finite for empty directions.
        R = R > 1.0f ? R : 1.0f;
        // Wherever r equals R, u is maxRadius / scale whatever the angle, so strands bend to
        // follow the profile instead of forming circles.
        u = r / R * (profile.maxRadius / scale);
        v = angle * r;
    } else {
        u = r / scale;
        v = angle * r;
    }
    // Shifts u by at most fanWobble strands either way, varying slowly along v so that strands
    // wave.
    if (s.fanWobble > 0.0f)
        u += (valueNoise1(v / (6.0f * scale), seed ^ 0xb5297a4du) - 0.5f) * 2.0f * s.fanWobble;
    if (s.fanSource == 0 && s.fanJitter > 0.0f)
        u += (valueNoise1(0.35f * u, seed ^ 0x68e31da4u) - 0.5f) * 1.2f * s.fanJitter;

    out.strand = floorToInt(u);
    // Uses the unshifted angle, so bands stay straight wedges, each three times as wide as a ray
    // strand.
    out.band = floorToInt(angle * 256.0f / (3.0f * scale));
    const uint32_t strandKey = static_cast<uint32_t>(out.strand) * kGolden;

    if (s.fanSource == 0) {
        const uint32_t k = strandKey ^ seed;
        // Drops whole strands: density 0.7 keeps roughly seven in ten.
        if (hash01(k ^ 0x1b56c4e9u) > clampUnitOrZero(s.fanDensity)) {
            out.coverage = 0.0f;
            return out;
        }
        const float w = hash01(k ^ 0x7feb352du);
        // Squaring favours thin strands within 0.1..0.85: a hash of 0.5 gives 0.2875. Coverage
        // then peaks at the strand's middle and reaches zero at that share of its half-width.
        const float width = 0.1f + 0.75f * w * w;
        const float p = clampUnitOrZero(1.0f - std::fabs(2.0f * (u - std::floor(u)) - 1.0f) / width);
        out.coverage = colourmath::smoothKnee(p) * (0.3f + 0.7f * hash01(k ^ 0x38b34ae5u));
    } else {
        out.coverage = 1.0f;
    }

    if (s.fanBreakup > 0.0f) {
        // Each strand starts at its own offset in the noise, so gaps in neighbouring strands do
        // not line up.
        const float t = v / (0.9f * scale) + 64.0f * hash01(strandKey ^ seed ^ 0x2545f491u);
        const float a = valueNoise1(t, seed ^ 0x5a17e3b1u);
        const float b = valueNoise1(4.0f * t + 11.0f, seed ^ 0x9e3779b9u);
        out.coverage *= 1.0f - clampUnitOrZero((0.65f * a + 0.35f * b) * s.fanBreakup);
    }
    if (out.coverage <= 0.0f)
        return out;

    if (usable(textures.fill) && (s.fanSource == 1 || s.fanSource == 2)) {
        float tu;
        float tv;
        // Source 1 reads one texture row, set by fanSlice, across the strands. Source 2 runs the
        // texture around the pivot, with tu spanning fanRepeat units over a full turn.
        if (s.fanSource == 1) {
            tu = u;
            tv = clampUnitOrZero(s.fanSlice);
        } else {
            tu = angle / kTwoPi * (s.fanRepeat > 0.01f ? s.fanRepeat : 0.01f);
            tv = u;
        }
        out.colour = textures.fill->sampleColour(tu, tv);
        textureAlpha(s, textures.alpha, tu, tv, out.colour);
    }
    return out;
}

Colour fillColourAt(const LassoPaintSettings& s, Colour base, const LassoTextures& textures, int x, int y,
                    const LassoTextureFrame& frame, float& coverage, float strokeFactor,
                    float strengthFactor) {
    if (s.fill == 2) {
        // The half pixel moves the sample to the pixel centre, as fanSample expects.
        const LassoFanSample sample =
            fanSample(s, textures, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, frame);
        coverage *= sample.coverage;
        if (coverage <= 0.0f)
            return base;
        // Without a usable texture the base colour stands in for it, so the strands still show
        // through coverage and colour variation.
        const bool textured = s.fanSource != 0 && usable(textures.fill);
        return mixTextureColour(s, base, textured ? sample.colour : base, textured, coverage, strokeFactor,
                                strengthFactor, &sample);
    }
    if (s.fill == 1 && usable(textures.fill)) {
        const float dx = static_cast<float>(x) - frame.originX;
        const float dy = static_cast<float>(y) - frame.originY;
        // Rotates the offset from the frame's origin, then divides by the tile size, so one unit
        // of u or v is one tile. Both tile sizes must be nonzero.
        const float u = (frame.rotationCos * dx - frame.rotationSin * dy) / frame.tileWidth;
        const float v = (frame.rotationSin * dx + frame.rotationCos * dy) / frame.tileHeight;
        Colour texel = textures.fill->sampleColour(u, v);
        textureAlpha(s, textures.alpha, u, v, texel);
        const Colour mixed =
            mixTextureColour(s, base, texel, true, coverage, strokeFactor, strengthFactor, nullptr);
        // Varying after the mix shifts the texture's colours along with the base.
        return colourVariation(s, mixed, x, y, frame.seed);
    }
    return colourVariation(s, base, x, y, frame.seed);
}

// Lights the slope of the height field. A caller must pass a bevelWidth above zero, which the
// bevelWidth function ensures with its lower limit.
float bevelShade(const LassoPaintSettings& s, Point2D light, const float* h, int width, int height, int x,
                 int y, float bevelWidth) {
    if (!(s.bevel > 0.0f) || !(s.bevelSize > 0.0f) || h == nullptr || width <= 0 || height <= 0)
        return 0.0f;
    auto at = [&](int ax, int ay) {
        ax = std::clamp(ax, 0, width - 1);
        ay = std::clamp(ay, 0, height - 1);
        return h[static_cast<size_t>(ay) * static_cast<size_t>(width) + static_cast<size_t>(ax)];
    };
    float g = at(x, y) / bevelWidth;
    // Past the bevel's width the surface is flat and takes no shade.
    if (g >= 1.0f)
        return 0.0f;
    g = std::max(g, 0.0f);
    float m;
    if (s.bevelProfile == 1) {
        m = 1.0f;
    } else if (s.bevelProfile == 2) {
        // This is the slope of the smooth step 3g^2 - 2g^3: zero at both ends and 1.5 halfway.
        m = 6.0f * g * (1.0f - g);
    } else {
        // The slope of a quarter circle, sqrt(2g - g^2), is infinite at the edge, so it is capped
        // at 4; at g = 0.5 it is about 0.58.
        const float o = 2.0f * g - g * g;
        m = o <= 0.000001f ? 4.0f : std::min((1.0f - g) / std::sqrt(o), 4.0f);
    }
    // Central differences; on the field's border the clamped lookup repeats the border pixel.
    const float gx = (at(x + 1, y) - at(x - 1, y)) * 0.5f * m / s.bevelSize;
    const float gy = (at(x, y + 1) - at(x, y - 1)) * 0.5f * m / s.bevelSize;
    const float n = std::sqrt(gx * gx + gy * gy + 1.0f);
    // Only the sideways part of the normal meets the light, so flat areas stay at 0. A slope of 1
    // in x under light (1, 0) gives -0.71 at bevel 1.
    const float shade = s.bevel * ((-gx / n) * light.x + (-gy / n) * light.y);
    return std::clamp(shade, -1.0f, 1.0f);
}

Point2D lightDirection(const LassoPaintSettings& s) {
    const double a = static_cast<double>(s.bevelAngle) * kPi / 180.0;
    // The default 135 degrees gives about (-0.71, -0.71), light from the upper left.
    return {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
}

float bevelWidth(const LassoPaintSettings& s, float maxDistance, float strokeWidth) {
    const float w = (s.strokeShape && !s.fillShape) ? std::max(strokeWidth, 0.5f) : maxDistance;
    return std::max(s.bevelSize * w, 0.0001f);
}

LassoShade shadePixel(const LassoShadeInputs& in, uint8_t maskByte, int fx, int fy, int px, int py,
                      const Colour* under) {
    const LassoPaintSettings& s = *in.settings;
    LassoShade out;
    float c = static_cast<float>(maskByte) / 255.0f * s.opacity;
    // Written as a negated test so that a NaN coverage also ends here, returning zero coverage.
    if (!(c > 0.0f))
        return out;
    const size_t at = static_cast<size_t>(fy) * static_cast<size_t>(in.fieldWidth) + static_cast<size_t>(fx);
    const float M = in.pressure ? pressureFactor(s, in.pressure[at]) : 1.0f;
    float N = 0.0f;
    // Without a distance field the mask alone shapes the pixel, and N stays 0 so no part counts as
    // stroke.
    if (in.distance) {
        c *= shapeCoverage(s, in.distance[at], in.maxDistance, in.strokeWidth, &N, M);
        if (!(c > 0.0f))
            return out;
    }
    if (s.pressure == 1) {
        c *= M;
        if (!(c > 0.0f))
            return out;
    }
    Colour base = in.foreground;
    if (under && s.pickup > 0.0f) {
        // Weighted by the alpha underneath, so empty canvas tints nothing: pickup 0.8 over alpha
        // 0.5 moves the base by 0.4.
        const float k = clampUnitOrZero(s.pickup) * clampUnitOrZero(under->a);
        base.r += (under->r - base.r) * k;
        base.g += (under->g - base.g) * k;
        base.b += (under->b - base.b) * k;
    }
    // Follows pickup, so light pressure pulls the picked-up colour toward the background as well:
    // a factor of 0.25 leaves a quarter of it.
    if (s.pressure == 3) {
        const float m = clampUnitOrZero(M);
        base.r = in.background.r + (base.r - in.background.r) * m;
        base.g = in.background.g + (base.g - in.background.g) * m;
        base.b = in.background.b + (base.b - in.background.b) * m;
    }
    const float strength = s.pressure == 4 ? M : 1.0f;
    // This call may lower c to zero, which is why c is tested again before the bevel.
    Colour colour = fillColourAt(s, base, in.textures, px, py, *in.frame, c, N, strength);
    if (c > 0.0f && in.bevelHeight && s.bevel > 0.0f) {
        const float shade =
            bevelShade(s, in.light, in.bevelHeight, in.fieldWidth, in.fieldHeight, fx, fy, in.bevelWidth);
        if (shade != 0.0f) {
            // Moves each channel toward white or black by the shade's size: at 0.5 a channel of
            // 0.4 becomes 0.7, at -0.5 it becomes 0.2.
            const float target = shade > 0.0f ? 1.0f : 0.0f;
            const float k = std::fabs(shade);
            colour.r += (target - colour.r) * k;
            colour.g += (target - colour.g) * k;
            colour.b += (target - colour.b) * k;
        }
    }
    out.colour = colour;
    out.coverage = c;
    return out;
}

} // namespace vesk::lassoPaint
