#pragma once

#include "document/adjustment_params.h"

#include <cstdint>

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

// The settings of an adjustment layer. Compositing reads only the leading type byte: a
// non-zero type makes the layer an adjustment layer.
//
// Debt: the parameters are kept (documents store them) but not yet applied; until the
// adjustment engine lands every adjustment but Invert passes colours through.
struct AdjustmentData {
    AdjustmentType type = AdjustmentType::None;
    AdjustmentParams params;

    bool isAdjustment() const { return type != AdjustmentType::None; }
    bool operator==(const AdjustmentData&) const = default;
};

// "Levels", "Curves", ... "Gradient Map"; "Adjustment" for any other value. Static storage.
const char* adjustmentTypeName(AdjustmentType type);

} // namespace vesk
