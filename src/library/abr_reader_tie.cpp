// A descriptor entry of a sectioned set turned into a brush, its tip tied to the sampled
// bitmaps by id. The descriptor's doubles become the brush's integers and floats here, through
// the checked conversions of abr_numbers.h.
#include "library/abr_numbers.h"
#include "library/abr_reader.h"

#include <algorithm>
#include <filesystem>

namespace vesk {

namespace {

using abrnum::flagged;
using abrnum::rounded;
using abrnum::toFloat;

// Chosen from the tip class and the values present. Computed is also the starting value, so it
// says nothing when the entry names a bitmap.
enum class TipKind { Computed, Bristle, Erodible, Simulated, NoShape };

// A colour channel of 0..255 as a fraction; NaN and infinities are kept for the importer to
// treat, only finite values too large for a float are bounded.
float channel(double v) {
    // 255 gives 1.0 and 510 gives 2.0: a channel above the usual range is not cut to 1.
    float out = 0.0f;
    if (!toFloat(v / 255.0, out))
        out = float(v);
    return out;
}

void computedTip(const AbrDescriptorBrush& e, AbrBrush& brush) {
    brush.sampled = 0;
    brush.tipClass = e.tipClass;
    if (e.hasDiameter)
        rounded(e.diameter, brush.diameter);
    // Hardness and roundness are set to 100 first, so an entry without them gets a full, hard tip.
    brush.hardness = 100;
    if (e.hasHardness)
        rounded(e.hardness, 0, 100, brush.hardness);
    brush.roundness = 100;
    if (e.hasRoundness)
        rounded(e.roundness, 1, 100, brush.roundness);
    // The whole-number angle drops its fraction, so 12.9 becomes 12. The unrounded angle is kept
    // apart in angleDegrees by tieDescriptor.
    if (e.hasAngle)
        abrnum::truncated(e.angle, INT32_MIN, INT32_MAX, brush.angle);
    brush.tipUsable = true;
}

} // namespace

// Builds one brush from an entry and returns it even when its tip is unusable, with the reason in
// its note. The flags tied and computed are only ever set to true here, so the caller must give
// them their starting value. The sampled tips and the set's patterns must be loaded before the
// call, as both are searched here.
AbrBrush AbrReader::tieDescriptor(const AbrDescriptorBrush& e, int32_t k,
                                  const std::vector<AbrBrush>& sampled, const AbrBrushSet& set, bool& tied,
                                  bool& computed) {
    AbrBrush brush;
    brush.index = k;
    brush.sampled = 1;
    brush.fromDescriptor = true;
    // A nameless brush takes the set's file name and its place counted from 1: index 0 of
    // "ink.abr" becomes "ink 1". Widening k first keeps the addition from overflowing.
    brush.name = !e.name.empty()
                     ? e.name
                     : std::filesystem::path(set.path).stem().string() + " " + std::to_string(int64_t(k) + 1);

    const AbrBrush* bitmap = nullptr;
    TipKind kind = TipKind::Computed;
    // A bitmap id outranks the tip class. Without an id the known classes are tested next, then
    // the guesses from the values present. An unknown class with a diameter and no physics stays
    // Computed.
    if (!e.sampledData.empty()) {
        bitmap = findSampledTip(sampled, e.sampledData);
    } else if (e.tipClass == "dBrush") {
        kind = TipKind::Bristle;
    } else if (e.tipClass == "dTips") {
        kind = TipKind::Erodible;
    } else if (e.tipClass == "computedBrush") {
        kind = TipKind::Computed;
    } else if (e.physics && !e.hasHardness) {
        kind = TipKind::Simulated;
    } else if (!e.hasDiameter) {
        kind = TipKind::NoShape;
    }

    if (!e.sampledData.empty()) {
        if (bitmap) {
            // The bitmap's usability and note come along with its pixels, so a bitmap that can't
            // be used makes this brush unusable as well.
            brush.width = bitmap->width;
            brush.height = bitmap->height;
            brush.depth = bitmap->depth;
            brush.antiAlias = bitmap->antiAlias;
            brush.tipData = bitmap->tipData;
            brush.sampledId = bitmap->sampledId;
            brush.tipUsable = bitmap->tipUsable;
            brush.note = bitmap->note;
            tied = true;
        } else {
            // The other settings are still filled in below; only the tip is marked as unusable.
            brush.tipUsable = false;
            brush.note = "this brush points at a bitmap that isn't in the file";
        }
    } else if (kind == TipKind::Computed) {
        computedTip(e, brush);
        computed = true;
    } else {
        // The class and parameters are kept for tips that can't be drawn as plain round ones, so
        // nothing read from the tip's numbers is lost.
        brush.tipClass = e.tipClass;
        brush.tipParameters = e.tipParameters;
        if (e.hasDiameter)
            rounded(e.diameter, brush.diameter);
        if (kind == TipKind::Bristle) {
            brush.simulatedTip = 1;
            brush.tipUsable = true;
            brush.notes.push_back("\"bristle tip\" - the bristles are simulated, which we don't support, but "
                                  "importing it will allow for that when we do support it");
        } else if (kind == TipKind::Erodible) {
            brush.simulatedTip = 2;
            brush.tipUsable = true;
            brush.notes.push_back(
                "erodible tip - the tip wears down as you paint.  this isn't supported yet, but "
                "importing it will allow for that when we do support it");
        } else if (!e.tipClass.empty() && e.physics) {
            // This branch tests the class and physics again and not the kind, so a NoShape entry
            // can arrive here too: one with a class, physics and a hardness but no diameter.
            brush.simulatedTip = 3;
            brush.tipUsable = true;
            brush.notes.push_back(
                "tip type '" + e.tipClass +
                "' is simulated (i'm not sure what this tip is yet), this brush will import its "
                "settings for future updates which will enable it to be used");
        } else {
            brush.tipUsable = false;
            brush.note = !e.tipClass.empty() ? "unsupported tip type '" + e.tipClass + "'"
                                             : "this brush carries no stamp shape we can read";
        }
    }

    // Every brush, whatever its tip.
    if (e.hasRoundness)
        rounded(e.roundness, 1, 100, brush.roundness);
    // From here on the settings apply to sampled, computed and simulated tips alike. Roundness is
    // therefore read again above, because computedTip handles it for computed tips alone.
    brush.flipX = e.flipX;
    brush.flipY = e.flipY;
    if (e.hasSpacing)
        rounded(e.spacing, brush.spacing);
    // Sampled tips get their diameter here and nowhere else; brush.diameter is not set from the
    // entry for them.
    if (e.hasDiameter)
        rounded(e.diameter, brush.descriptorDiameter);
    // The bounds are those of a float, since converting a double beyond them is undefined in C++.
    flagged(e.hasAngle, e.angle, -double(FLT_MAX), double(FLT_MAX), brush.hasAngleDegrees,
            brush.angleDegrees);
    flagged(e.hasMinimumDiameter, e.minimumDiameter, -double(FLT_MAX), double(FLT_MAX),
            brush.hasMinimumDiameter, brush.minimumDiameter);
    flagged(e.hasMinimumRoundness, e.minimumRoundness, 1.0, 100.0, brush.hasMinimumRoundness,
            brush.minimumRoundness);
    // Holds the value to 0..3, so 7 becomes 3.
    brush.angleControl = int32_t(std::min<uint32_t>(e.angleControl, 3));
    brush.sizePressure = e.sizePressure;
    brush.opacityPressure = e.opacityPressure;
    brush.flowPressure = e.flowPressure;
    // Shared by the jitters and minimums that are percentages, so they have the same 0..100 range.
    // Purity is signed and goes through flagged with its own range.
    const auto percent = [](bool has, double v, bool& flag, float& out) {
        flagged(has, v, 0.0, 100.0, flag, out);
    };
    percent(e.hasOpacityMinimum, e.opacityMinimum, brush.hasOpacityMinimum, brush.opacityMinimum);
    percent(e.hasOpacityJitter, e.opacityJitter, brush.hasOpacityJitter, brush.opacityJitter);
    percent(e.hasFlowMinimum, e.flowMinimum, brush.hasFlowMinimum, brush.flowMinimum);
    percent(e.hasFlowJitter, e.flowJitter, brush.hasFlowJitter, brush.flowJitter);
    percent(e.hasSizeJitter, e.sizeJitter, brush.hasSizeJitter, brush.sizeJitter);
    percent(e.hasAngleJitter, e.angleJitter, brush.hasAngleJitter, brush.angleJitter);
    percent(e.hasHueJitter, e.hueJitter, brush.hasHueJitter, brush.hueJitter);
    percent(e.hasSaturationJitter, e.saturationJitter, brush.hasSaturationJitter, brush.saturationJitter);
    percent(e.hasBrightnessJitter, e.brightnessJitter, brush.hasBrightnessJitter, brush.brightnessJitter);
    percent(e.hasFgBgJitter, e.fgBgJitter, brush.hasFgBgJitter, brush.fgBgJitter);
    percent(e.hasCountJitter, e.countJitter, brush.hasCountJitter, brush.countJitter);
    percent(e.hasTextureDepthJitter, e.textureDepthJitter, brush.hasTextureDepthJitter,
            brush.textureDepthJitter);
    flagged(e.hasPurity, e.purity, -100.0, 100.0, brush.hasPurity, brush.purity);
    // A roundness jitter of zero, or NaN, is treated as absent and leaves the flag unset, unlike
    // the other jitters.
    if (e.hasRoundnessJitter && e.roundnessJitter > 0.0)
        percent(true, e.roundnessJitter, brush.hasRoundnessJitter, brush.roundnessJitter);
    // A background without a foreground is ignored. A foreground without a background still sets
    // hasColours, and the background keeps its default.
    if (e.hasForeground) {
        brush.hasColours = true;
        for (int c = 0; c < 3; ++c)
            brush.foreground[size_t(c)] = channel(e.foreground[size_t(c)]);
        if (e.hasBackground)
            for (int c = 0; c < 3; ++c)
                brush.background[size_t(c)] = channel(e.background[size_t(c)]);
    }
    brush.colourPerTip = e.colourPerTip;
    brush.debugText = e.debugText;
    brush.mixer = e.mixer;

    if (e.scatterOn) {
        brush.scatterOn = true;
        // The same 0..10 that brushFromDescriptor clamps the scatter to.
        toFloat(e.scatter, 0.0, 10.0, brush.scatter);
        brush.count = e.count;
        brush.scatterBothAxes = e.scatterBothAxes;
    }
    if (e.textured) {
        brush.textured = true;
        brush.patternId = e.patternId;
        brush.patternName = e.patternName;
        toFloat(e.textureScale, brush.textureScale);
        toFloat(e.textureDepth, brush.textureDepth);
        toFloat(e.textureMinimumDepth, brush.textureMinimumDepth);
        toFloat(e.textureBrightness, brush.textureBrightness);
        toFloat(e.textureContrast, brush.textureContrast);
        brush.textureInvert = e.textureInvert;
        brush.textureEachTip = e.textureEachTip;
        brush.textureBlendKey = e.textureBlendKey;
        // An empty id counts as missing without a lookup. The brush stays textured with its
        // settings in place, so whoever uses it has to look at patternMissing.
        if (brush.patternId.empty() || !set.findPattern(brush.patternId)) {
            brush.patternMissing = true;
            brush.notes.emplace_back("texture pattern is not in this file");
        }
    }
    brush.buildUp = e.buildUp;
    brush.noise = e.noise;
    brush.wetEdges = e.wetEdges;

    if (e.dualOn) {
        brush.dualOn = true;
        brush.dualSampled = e.dualSampled;
        brush.dualSampledId = e.dualSampledId;
        rounded(e.dualDiameter, brush.dualDiameter);
        // Hardness turns from a percentage into a fraction, 75 giving 0.75, while the spacing
        // keeps its scale and is bounded to 1..999.
        toFloat(e.dualHardness / 100.0, 0.0, 1.0, brush.dualHardness);
        toFloat(e.dualSpacing, 1.0, 999.0, brush.dualSpacing);
        toFloat(e.dualScatter, 0.0, 1.0, brush.dualScatter);
        // A stored count of 40 becomes 16.
        brush.dualCount = std::clamp(e.dualCount, 1, 16);
        brush.dualBothAxes = e.dualBothAxes;
        brush.dualBlendKey = e.dualBlendKey;
        if (brush.dualSampled) {
            // The second tip is found by id in the same list as the main one. If it is missing,
            // the dual brush is switched off but its other fields stay filled, so dualOn must be
            // tested before they are used.
            if (const AbrBrush* second = findSampledTip(sampled, brush.dualSampledId)) {
                brush.dualWidth = second->width;
                brush.dualHeight = second->height;
                brush.dualData = second->tipData;
            } else {
                brush.notes.push_back("dual brush second tip bitmap missing from file - dual brush dropped");
                brush.dualOn = false;
            }
        } else {
            // This is a note to the user and not a failure: the dual brush stays on.
            brush.notes.push_back(
                "dual brush second tip is a soft round - its falloff is close but not exact");
        }
    }
    return brush;
}

} // namespace vesk
