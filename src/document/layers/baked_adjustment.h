#pragma once

#include "core/colour.h"
#include "document/layers/adjustment_data.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vesk {

using AdjustmentTable = std::array<float, 256>;

// An adjustment compiled for per-pixel use: what depends only on the parameters (the channel
// curves of levels, curves, brightness and contrast and posterise; the gradient-map ramp) is
// evaluated once into 256-entry tables, and the kinds that mix channels keep a copy of their
// block. Only the active kind's members are filled; the others keep their neutral values
// (identity tables, default blocks, an opaque black ramp).
//
// Immutable once compiled: the flattener, merges, the samplers and the renderer compile once
// and share one value across all their worker threads without locks.
struct BakedAdjustment {
    AdjustmentType type = AdjustmentType::None;
    AdjustmentTable tableR{};
    AdjustmentTable tableG{};
    AdjustmentTable tableB{};
    HueSaturationData hueSaturation;
    VibranceData vibrance;
    InvertData invert;
    ThresholdData threshold;
    ColourBalanceData colourBalance;
    SelectiveColourData selectiveColour;
    std::vector<SelColourPlusEntry> selColourPlus;
    ColourLookupData colourLookup; // shares the source record's table
    std::array<Colour, 256> ramp{};
    bool rampDither = false;
    uint8_t rampLuma = 0; // 1: Rec. 601 weights

    BakedAdjustment();
};

// Pure; never fails. A stored parameter that is not finite compiles as its default.
BakedAdjustment compileAdjustment(const AdjustmentData& data);

// The straight colour with the adjustment applied; alpha is always the input's. With dither
// set, the gradient map adds Colour::addDitherNoise at canvas pixel (x, y) when its record
// asks for it (compositing passes true with the pixel; previews false with zeros). Pure,
// allocation-free, any thread.
Colour applyBakedAdjustment(const BakedAdjustment& baked, Colour c, bool dither, int32_t x, int32_t y);

// --- the pieces, also used by the curves editor, the dialog and the renderer

// A monotone cubic (Fritsch-Carlson) through the points, sorted by x and thinned to one
// point per 0.00001 in x, sampled at i / 255; clamped to 0..1.
AdjustmentTable buildCurveTable(const std::vector<Point2D>& points);
// Red, green and blue: the master curve, followed by each channel's own when perChannel.
std::array<AdjustmentTable, 3> curvesTables(const CurvesData& curves);
AdjustmentTable brightnessContrastTable(const BrightnessContrastData& data);

struct GradientMapRamp {
    std::array<Colour, 256> ramp{};
    bool dither = false;
    uint8_t luma = 0;
};
// The gradient map's colour for luma i / 255, through the normalised stops.
GradientMapRamp bakeGradientMapRamp(const GradientMapData& map);

// Linear interpolation in the table at x (clamped to 0..1, a NaN reads as 0).
float sampleAdjustmentTable(const AdjustmentTable& table, float x);
// 0..1: a hard step at e1 when e0 >= e1, else the cubic smoothstep from e0 to e1.
float smoothWeight(float e0, float e1, float x);

Colour applyHueSaturation(Colour c, const HueSaturationData& data);
Colour applyVibrance(Colour c, const VibranceData& data);
Colour applyOldSelectiveColour(Colour c, const SelectiveColourData& data);
Colour applySelectiveColourPlus(Colour c, const std::vector<SelColourPlusEntry>& entries);
Colour applyLut3D(Colour c, const ColourLookupData& data);
// The two per-entry shifts of Selective Colour+: hue in degrees, saturation and lightness as
// fractions.
Colour scpApplyHsv(Colour c, float dH, float dS, float dL);
Colour scpApplyLab(Colour c, float dH, float dS, float dL);

} // namespace vesk
