/*
 * Validity, equality and naming for adjustment settings. Equality is written by hand for lookup
 * tables, which are held by pointer but compared by content, and for gradient maps;
 * AdjustmentData's defaulted comparison calls both.
 */
#include "document/layers/adjustment_data.h"

namespace vesk {

bool Lut3D::isValid() const {
    // The range is tested before the cast, since a negative size would become a huge unsigned
    // number. A size of 33 needs 33 * 33 * 33 * 3 = 107811 values.
    if (size < 2 || size > 256)
        return false;
    const size_t n = size_t(size);
    return data.size() == n * n * n * 3;
}

bool ColourLookupData::operator==(const ColourLookupData& other) const {
    // The pointer test settles a shared table, or two absent ones, without reading the data.
    // Otherwise both must exist and match, name included.
    const bool sameTable = lut == other.lut || (lut && other.lut && *lut == *other.lut);
    return sameTable && amount == other.amount;
}

bool GradientMapData::operator==(const GradientMapData& other) const {
    // Equal counts keep the index valid in both lists; stops are compared in order, so the same
    // stops rearranged are unequal.
    if (stops.size() != other.stops.size())
        return false;
    for (size_t i = 0; i < stops.size(); ++i) {
        const GradientStop& a = stops[i];
        const GradientStop& b = other.stops[i];
        if (a.position != b.position || !(a.colour == b.colour) || a.midpoint != b.midpoint)
            return false;
    }
    return reverse == other.reverse && dither == other.dither && transparency == other.transparency &&
           luma == other.luma;
}

bool AdjustmentData::isAdjustment() const {
    return type != AdjustmentType::None && uint8_t(type) <= uint8_t(AdjustmentType::GradientMap);
}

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
    default:
        return "Adjustment";
    }
}

} // namespace vesk
