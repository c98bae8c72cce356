#pragma once

namespace vesk {

struct BrushSettings;

namespace strokepass {

// What a stroke meets at pen press, as the document sees it.
struct StrokeTarget {
    bool layerPresent = false;
    bool generatedLayer = false; // an adjustment or type layer: always painted directly
    bool maskEdited = false;     // the active layer has a mask and paints it
    bool quickMaskActive = false;
    bool quickMaskCanvas = false; // the quick mask has its canvas
    bool hasSelection = false;
};

// Which canvas a stroke edits and whether its dabs go into the hidden buffer first.
struct StrokePlan {
    bool maskTarget = false;
    bool quickMaskTarget = false;
    bool buffered = false;
    bool perDabOpacity = false; // the buffer carries the opacity; the commit uses 1
    bool blend = false;         // the brush's stroke blend mode applies at commit
};

// The buffering decision. A pixel stroke is buffered unless it erases or picks up paint at
// full opacity with nothing else asking for a buffer; masks and the quick mask are buffered
// only for reasons of shape or opacity, and never for the eraser or the clone stamp.
// Opacities from 0.996 up count as full.
StrokePlan planStroke(const BrushSettings& settings, bool eraser, const StrokeTarget& target);

} // namespace strokepass
} // namespace vesk
