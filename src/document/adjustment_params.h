#pragma once

#include "core/colour.h"
#include "document/fill_data.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const CurvePoint&) const = default;
};

// A colour lookup table: size N and N x N x N x 3 RGB entries in the table's own order.
// Shared by pointer between layers and their copies; never changed once made.
struct Lut3D {
    int32_t size = 0;
    std::string title;
    std::vector<float> entries;
    bool operator==(const Lut3D&) const = default;
};

// One row of the "Selective Colour+" adjustment.
struct SelectiveColourRow {
    Colour key{1.0f, 0.0f, 0.0f, 1.0f};
    float tolHue = 0.0f;
    float tolSat = 0.0f;
    float tolVal = 0.0f;
    float feather = 0.0f;
    float hueShift = 0.0f;
    float satShift = 0.0f;
    float lightShift = 0.0f;
    float strength = 1.0f;
    bool lab = false;
    bool enabled = true;
    bool operator==(const SelectiveColourRow&) const = default;
};

// The parameters of every adjustment type, as documents store them. Fields are named after
// the adjustment preset keys. Debt: the adjustment engine owns these and their meaning; until
// it lands they are only kept, so that opening and saving a painting loses nothing.
struct AdjustmentParams {
    // Levels
    float inBlack = 0.0f, inWhite = 1.0f, gamma = 1.0f, outBlack = 0.0f, outWhite = 1.0f;
    // Curves: the master curve and, with perChannel, one each for red, green and blue.
    std::vector<CurvePoint> curve{{0.0f, 0.0f}, {1.0f, 1.0f}};
    bool perChannel = false;
    std::array<std::vector<CurvePoint>, 3> channelCurves{std::vector<CurvePoint>{{0.0f, 0.0f}, {1.0f, 1.0f}},
                                                         std::vector<CurvePoint>{{0.0f, 0.0f}, {1.0f, 1.0f}},
                                                         std::vector<CurvePoint>{{0.0f, 0.0f}, {1.0f, 1.0f}}};
    // Brightness and contrast, -1..1
    float brightness = 0.0f, contrast = 0.0f;
    bool legacyBrightness = false;
    // Invert
    bool invertRed = true, invertGreen = true, invertBlue = true;
    bool invertLabA = false, invertLabB = false, swapAB = false;
    int32_t posteriseLevels = 4;
    // Hue and saturation; space 0 HSL, 1 Lab
    float hue = 0.0f, sat = 0.0f, light = 0.0f;
    int32_t hueSpace = 0;
    // Vibrance, -100..100
    float vibrance = 0.0f, saturation = 0.0f;
    bool vibranceGroup = true;
    // Threshold
    float thresholdLevel = 0.5f, blackFalloff = 0.0f, whiteFalloff = 0.0f;
    // Colour balance
    float redCyan = 0.0f, greenMagenta = 0.0f, blueYellow = 0.0f, temperature = 0.0f, tint = 0.0f;
    bool preserveLuminosity = true;
    // Old selective colour: nine ranges of (cyan, magenta, yellow, black)
    std::array<std::array<float, 4>, 9> selectiveRanges{};
    bool selectiveAbsolute = false;
    std::vector<SelectiveColourRow> selectiveRows;
    // Colour lookup
    float lookupAmount = 1.0f;
    std::shared_ptr<const Lut3D> lookup;
    // Gradient map
    bool mapReverse = false, mapDither = false, mapTransparency = false;
    int32_t mapLuma = 0;
    std::vector<GradientStop> mapStops{GradientStop{0.0f, Colour{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
                                       GradientStop{1.0f, Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f}};
};

// Field by field; lookup tables by content.
bool operator==(const AdjustmentParams& a, const AdjustmentParams& b);

} // namespace vesk
