#pragma once

#include <QString>

#include "core/colour.h"

namespace vesk {

// What the colour mixing inspector shows: two colours, how they mix, where on the path it
// looks, and the plane it draws the path on. The dialog owns it; its two widgets read it on
// every paint.
struct MixInspectorState {
    Colour colourA{1.0f, 0.95f, 0.0f, 1.0f};
    Colour colourB{0.0f, 0.45f, 0.74f, 1.0f};
    int mixSpace = 0;        // MixSpace: 0 Straight, 1 Linear, 2 Subtractive
    float hueBlend = 1.0f;   // 0 to 2
    float position = 0.5f;   // the mix position t
    int sliceLightness = 65; // 5 to 98 (to 100 in the HSV view)
    int view = 0;            // MixView: 0 CIELAB, 1 OKLab, 2 HSV wheel
};

// A colour as the plane sees it in a view: lightness 0..100, chroma on the plane's scale
// (132 at the rim) and hue in degrees.
struct MixLch {
    float L = 0.0f;
    float C = 0.0f;
    float h = 0.0f;
};

MixLch mixViewToLch(const Colour& c, int view);
// Lab and OKLab come back clamped to the displayable range; HSV clamps its own inputs.
Colour mixViewFromLch(float L, float C, float h, int view);

// A from B by t in the state's mix space with the hue blend given.
Colour inspectorMix(const MixInspectorState& state, float t, float hueBlend);
// B painted as a Normal layer at opacity t over A.
Colour inspectorLayer(const MixInspectorState& state, float t, float hueBlend);

// "(r,g,b)  L*.. C.. h.." for the readout, always in CIE L*a*b*.
QString mixColourText(const Colour& c);
// The weight of a layer's hue blend at opacity t: 1 up to 0.5, then a smooth step down to 0.
float layerCoverage(float t);

} // namespace vesk
