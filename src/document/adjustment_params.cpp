/*
 * Compares two sets of adjustment parameters by value, field by field, with exact equality and no
 * tolerance. The defaulted comparison of AdjustmentData relies on it for its params member.
 */
#include "document/adjustment_params.h"

namespace vesk {

namespace {
// Order counts: the same stops listed in another sequence are unequal. The size test comes first
// because the loop indexes b by the length of a.
bool sameStops(const std::vector<GradientStop>& a, const std::vector<GradientStop>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].position != b[i].position || !(a[i].colour == b[i].colour) || a[i].midpoint != b[i].midpoint)
            return false;
    }
    return true;
}
} // namespace

bool operator==(const AdjustmentParams& a, const AdjustmentParams& b) {
    // The same pointer, or null on both sides, is equal without reading the table; two separate
    // tables are equal when their contents match, and a table against null is unequal.
    const bool lutsEqual = a.lookup == b.lookup || (a.lookup && b.lookup && *a.lookup == *b.lookup);
    // A field added to the parameters must be added to this chain too, or two settings that differ
    // only there compare as equal.
    return lutsEqual && a.inBlack == b.inBlack && a.inWhite == b.inWhite && a.gamma == b.gamma &&
           a.outBlack == b.outBlack && a.outWhite == b.outWhite && a.curve == b.curve &&
           a.perChannel == b.perChannel && a.channelCurves == b.channelCurves &&
           a.brightness == b.brightness && a.contrast == b.contrast &&
           a.legacyBrightness == b.legacyBrightness && a.invertRed == b.invertRed &&
           a.invertGreen == b.invertGreen && a.invertBlue == b.invertBlue && a.invertLabA == b.invertLabA &&
           a.invertLabB == b.invertLabB && a.swapAB == b.swapAB && a.posteriseLevels == b.posteriseLevels &&
           a.hue == b.hue && a.sat == b.sat && a.light == b.light && a.hueSpace == b.hueSpace &&
           a.vibrance == b.vibrance && a.saturation == b.saturation && a.vibranceGroup == b.vibranceGroup &&
           a.thresholdLevel == b.thresholdLevel && a.blackFalloff == b.blackFalloff &&
           a.whiteFalloff == b.whiteFalloff && a.redCyan == b.redCyan && a.greenMagenta == b.greenMagenta &&
           a.blueYellow == b.blueYellow && a.temperature == b.temperature && a.tint == b.tint &&
           a.preserveLuminosity == b.preserveLuminosity && a.selectiveRanges == b.selectiveRanges &&
           a.selectiveAbsolute == b.selectiveAbsolute && a.selectiveRows == b.selectiveRows &&
           a.lookupAmount == b.lookupAmount && a.mapReverse == b.mapReverse && a.mapDither == b.mapDither &&
           a.mapTransparency == b.mapTransparency && a.mapLuma == b.mapLuma &&
           sameStops(a.mapStops, b.mapStops);
}

} // namespace vesk
