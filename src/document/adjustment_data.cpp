/*
 * Turns an adjustment type into a fixed English label through one switch, with no state.
 */
#include "document/adjustment_data.h"

namespace vesk {

const char* adjustmentTypeName(AdjustmentType type) {
    switch (type) {
    case AdjustmentType::Levels:
        return "Levels";
    case AdjustmentType::Curves:
        return "Curves";
    case AdjustmentType::BrightnessContrast:
        return "Brightness/Contrast";
    case AdjustmentType::Invert:
        return "Invert";
    case AdjustmentType::Posterise:
        return "Posterise";
    case AdjustmentType::HueSaturation:
        return "Hue/Saturation";
    case AdjustmentType::Vibrance:
        return "Vibrance";
    case AdjustmentType::Threshold:
        return "Threshold";
    case AdjustmentType::ColourBalance:
        return "Colour Balance";
    case AdjustmentType::OldSelectiveColour:
        return "Old Selective Colour";
    case AdjustmentType::SelectiveColourPlus:
        return "Selective Colour+";
    case AdjustmentType::ColourLookup:
        return "Colour Lookup";
    case AdjustmentType::GradientMap:
        return "Gradient Map";
    // Reached by None and by any stored byte that matches no enumerator, such as 14. A type added
    // to the enum without a case here also lands on this label, and because of the default the
    // compiler's usual switch warning does not point it out.
    default:
        return "Adjustment";
    }
}

} // namespace vesk
