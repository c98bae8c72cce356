#pragma once

#include "core/colour.h"
#include "core/core_types.h"
#include "document/layers/fill_data.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

// Stored as a byte in layers and files; the values never change.
enum class AdjustmentType : uint8_t {
    None = 0,
    Levels = 1,
    Curves = 2,
    BrightnessContrast = 3,
    Invert = 4,
    Posterise = 5,
    HueSaturation = 6,
    Vibrance = 7,
    Threshold = 8,
    ColourBalance = 9,
    OldSelectiveColour = 10,
    SelectiveColourPlus = 11,
    ColourLookup = 12,
    GradientMap = 13,
};

// Parameters are stored as the user or the file gave them; every clamp is applied where a
// value is used (compileAdjustment and the renderer), never here.

struct LevelsData {
    float inBlack = 0.0f;
    float inWhite = 1.0f; // the span from inBlack has a floor of 0.0001 when used
    float gamma = 1.0f;   // used clamped to 0.01..100
    float outBlack = 0.0f;
    float outWhite = 1.0f;
    bool operator==(const LevelsData&) const = default;
};

// Point lists on the 0..1 scale, in any order and with repeats: the curve builder sorts and
// thins them.
struct CurvesData {
    std::vector<Point2D> master{{0.0f, 0.0f}, {1.0f, 1.0f}};
    bool perChannel = false; // off: only the master curve acts
    std::vector<Point2D> red{{0.0f, 0.0f}, {1.0f, 1.0f}};
    std::vector<Point2D> green{{0.0f, 0.0f}, {1.0f, 1.0f}};
    std::vector<Point2D> blue{{0.0f, 0.0f}, {1.0f, 1.0f}};
    bool operator==(const CurvesData&) const = default;
};

struct BrightnessContrastData {
    float brightness = 0.0f; // -1..1 when used
    float contrast = 0.0f;   // -1..1 when used
    bool legacy = true;      // the linear rule; off: the power-and-S-curve rule
    bool operator==(const BrightnessContrastData&) const = default;
};

struct HueSaturationData {
    float hue = 0.0f;        // degrees
    float saturation = 0.0f; // percent, -100..100 when used
    float lightness = 0.0f;  // percent, -100..100 when used
    uint8_t space = 0;       // 0 HSL, 1 CIE L*a*b*
    bool operator==(const HueSaturationData&) const = default;
};

struct VibranceData {
    float vibrance = 0.0f;   // percent, -100..100 when used
    float saturation = 0.0f; // percent, -100..100 when used
    bool ignoreSkin = false; // off: the boost is damped on skin hues
    bool operator==(const VibranceData&) const = default;
};

struct InvertData {
    bool red = true;
    bool green = true;
    bool blue = true;
    bool labA = false;   // negate the Lab a axis
    bool labB = false;   // negate the Lab b axis
    bool swapAB = false; // "Swap a/b"
    bool operator==(const InvertData&) const = default;
};

struct ThresholdData {
    float level = 0.5f; // on the 0..1 Rec. 709 luma scale
    float blackFalloff = 0.0f;
    float whiteFalloff = 0.0f;
    bool operator==(const ThresholdData&) const = default;
};

// Percent fields, -100..100 in the dialog.
struct ColourBalanceData {
    float redCyan = 0.0f;
    float greenMagenta = 0.0f;
    float blueYellow = 0.0f;
    float temperature = 0.0f;
    float tint = 0.0f;
    bool preserveLuminosity = true;
    bool operator==(const ColourBalanceData&) const = default;
};

// One colour range of "Old Selective Colour": ink percentages, -100..100.
struct SelectiveColourRow {
    float cyan = 0.0f;
    float magenta = 0.0f;
    float yellow = 0.0f;
    float black = 0.0f;
    bool operator==(const SelectiveColourRow&) const = default;
};

struct SelectiveColourData {
    // Reds, yellows, greens, cyans, blues, magentas, whites, neutrals, blacks.
    std::array<SelectiveColourRow, 9> ranges{};
    bool absolute = false; // off: "Relative"
    bool operator==(const SelectiveColourData&) const = default;
};

// One keyed colour of "Selective Colour+". Entries act in order, each on the result of the
// ones before; selection always keys off the unadjusted pixel.
struct SelColourPlusEntry {
    Colour key{0.85f, 0.2f, 0.2f, 1.0f}; // its hue, saturation and value select pixels
    float tolHue = 52.5f;                // degrees
    float tolSat = 0.25f;
    float tolVal = 0.25f;
    float feather = 0.5f;    // fraction of each tolerance over which the selection fades out
    float hueShift = 0.0f;   // degrees
    float satShift = 0.0f;   // percent
    float lightShift = 0.0f; // percent
    float strength = 0.5f;   // multiplies all three shifts; 0 or less does nothing
    bool lab = false;        // shift in Lab instead of HSV
    bool enabled = true;
    bool operator==(const SelColourPlusEntry&) const = default;
};

// A colour lookup table: N lattice points per axis, N^3 RGB triples with red varying
// fastest, then green, then blue. Shared by pointer between records, undo steps, presets and
// the renderer's cache, and never changed once filled.
struct Lut3D {
    int32_t size = 0;
    std::vector<float> data;
    std::string name; // shown in the dialog: the file's name without folder

    // 2 <= size <= 256 and exactly 3 size^3 values: only such tables are applied, drawn or
    // written into documents.
    bool isValid() const;
    bool operator==(const Lut3D&) const = default;
};

struct ColourLookupData {
    std::shared_ptr<const Lut3D> lut; // null: no table loaded
    float amount = 1.0f;              // used clamped to 0..1
    // Tables compare by content.
    bool operator==(const ColourLookupData& other) const;
};

struct GradientMapData {
    std::vector<GradientStop> stops{GradientStop{0.0f, Colour{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
                                    GradientStop{1.0f, Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f}};
    bool reverse = false; // the shadows take the far end of the ramp
    bool dither = false;
    bool transparency = true; // off: every ramp colour is opaque
    uint8_t luma = 0;         // 0 Rec. 709 weights, 1 Rec. 601
    bool operator==(const GradientMapData& other) const;
};

// The settings of an adjustment: one block per kind and a selector. Switching the type keeps
// the other blocks, so the dialog can move between kinds without losing settings; only the
// active block has any effect. A plain value: copies share the one immutable lookup table,
// a move leaves the source with empty lists and no table.
struct AdjustmentData {
    AdjustmentType type = AdjustmentType::None;
    LevelsData levels;
    CurvesData curves;
    BrightnessContrastData brightnessContrast;
    int32_t posteriseLevels = 4; // used clamped to 2..255
    HueSaturationData hueSaturation;
    VibranceData vibrance;
    InvertData invert;
    ThresholdData threshold;
    ColourBalanceData colourBalance;
    SelectiveColourData selectiveColour;
    // The dialog adds entries while fewer than eight exist; files may hold more.
    std::vector<SelColourPlusEntry> selColourPlus;
    ColourLookupData colourLookup;
    GradientMapData gradientMap;

    // Any type byte from 1 to 13; every other value is none.
    bool isAdjustment() const;
    // Field by field; lookup tables by content.
    bool operator==(const AdjustmentData&) const = default;
};

// "Levels", "Curves", ... "Gradient Map"; "Adjustment" for any other value. Static storage.
const char* adjustmentTypeName(AdjustmentType type);

} // namespace vesk
