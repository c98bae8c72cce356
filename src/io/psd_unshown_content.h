#pragma once

#include <QString>

#include <cstdint>

namespace vesk {

// What a PSD file holds that the painting read from it does not show, and that a save over
// the file would therefore drop: one bit per kind, in the order the notice names them.
enum PsdUnshownContent : uint32_t {
    PsdLayerEffects = 1u << 0,    // drop shadows, strokes, glows and the like ("lrFX", "lfx2")
    PsdFillOpacity = 1u << 1,     // a fill opacity apart from the layer's opacity ("iOpa")
    PsdKnockout = 1u << 2,        // knockout set on a layer ("knko")
    PsdLayerComps = 1u << 3,      // stored layer comps (image resource 1065)
    PsdSmartObjects = 1u << 4,    // placed and embedded smart objects ("SoLd", "PlLd", "SoLE")
    PsdVectorMasks = 1u << 5,     // vector masks and live shapes ("vmsk", "vsms")
    PsdTextAsText = 1u << 6,      // type layers, which come in and go out as their pixels ("TySh")
    PsdAdjustmentKinds = 1u << 7, // adjustment layers of kinds the reader does not know
    PsdBlendModes = 1u << 8,      // blend modes this program does not have (dissolve, darker colour, ...)
    PsdMaskFeather = 1u << 9,     // a mask feathered by its parameters instead of in its pixels
    // Not a reader's finding: the painting's adjustment layers, which the writer leaves out.
    PsdAdjustmentLayers = 1u << 10,
};

// The kinds in bits as one list a painter reads ("layer effects, knockout and smart objects");
// empty when bits is 0.
QString psdUnshownSummary(uint32_t bits);

// The one-line notice the window shows when it opens such a file; empty when bits is 0.
QString psdUnshownNotice(const QString& fileName, uint32_t bits);

// The question asked once before Save writes over such a file.
QString psdOverwriteQuestion(const QString& fileName, uint32_t bits);

} // namespace vesk
