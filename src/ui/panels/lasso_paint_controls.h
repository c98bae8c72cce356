#pragma once

#include <cstdint>
#include <span>

namespace vesk {

// Every lasso paint control, in one list for the tool options bar's lasso page and the long-form
// lasso settings dock: the two places build their widgets from the rows below, so that a range,
// a default or a settings key cannot differ between them.
enum class LassoControl : uint8_t {
    FillOn,
    StrokeOn,
    Advanced,
    StrokeWidth,
    Fill,
    Opacity,
    Texture,
    Strength,
    Blend,
    Clear,
    ClearAmount,
    Mask,
    Placement,
    Scale,
    OffsetX,
    OffsetY,
    Rotate,
    FillHue,
    FillShade,
    FillPatch,
    FillShapeHue,
    FanSource,
    Band,
    FanDensity,
    FanBreakup,
    FanSlice,
    FanRepeat,
    FanJitter,
    FanWobble,
    FanPivot,
    FanRays,
    FanHue,
    FanValue,
    FanStreak,
    Pickup,
    Mode,
    Fade,
    Soften,
    Bevel,
    BevelSize,
    Profile,
    Light,
    Pressure,
    PressureAmount,
    PressureFloor,
    Outline,
    Count,
};

constexpr int kLassoControlCount = int(LassoControl::Count);

enum class LassoControlKind : uint8_t { Percent, Spin, Choice, Check, Texture };

// One item of a choice: the bar's short text, the dock's long text and the stored value.
struct LassoChoiceItem {
    const char* barText;
    const char* panelText;
    int data;
};

struct LassoControlRow {
    LassoControl id;
    // The record field the control edits, as LassoPaintSettings spells it; null for the two
    // controls of the bar alone ("Advanced", "Outline").
    const char* field;
    const char* barLabel;   // the bar's caption, or the check box's text
    const char* panelLabel; // the dock's caption or check box text; null when the dock has none
    const char* panelPlace; // tab / section in the dock
    LassoControlKind kind;
    int minimum;
    int maximum;
    // The initial value as the control holds it: percent, spin value, choice data, 0/1.
    int defaultValue;
    const char* barSuffix;
    const char* panelSuffix;
    // Null for the band spin, which keeps one key per fan source (kLassoBandKeys).
    const char* key;
    const char* toolTip;
    // The tooltip shows in the dock only; the bar's control goes without.
    bool panelOnlyTip;
    // In the order the bar lists them; the dock lists the pressure targets by their data.
    std::span<const LassoChoiceItem> items;
};

// The rows in the order of LassoControl.
std::span<const LassoControlRow> lassoControlRows();
const LassoControlRow& lassoControlRow(LassoControl id);

// The band spacing keys and their defaults, for the fan sources Noise, Slice and Wrap.
inline constexpr const char* kLassoBandKeys[3] = {"lassoPaint/fanScaleNoise", "lassoPaint/fanScaleSlice",
                                                  "lassoPaint/fanScaleWrap"};
inline constexpr int kLassoBandDefaults[3] = {6, 120, 200};

// The "Mode" choice stores Behind as this value.
constexpr int kLassoBehindMode = -1;

} // namespace vesk
