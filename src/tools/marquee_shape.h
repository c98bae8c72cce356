#pragma once

#include <cstdint>

#include "document/selection/selection.h"

namespace vesk {

// The rectangular or elliptical marquee drag in progress: corners in canvas pixels.
struct MarqueeDrag {
    bool active = false;
    float startX = 0.0f;
    float startY = 0.0f;
    float currentX = 0.0f;
    float currentY = 0.0f;
    SelectionMode mode = SelectionMode::Replace;
};

namespace marquee {

// Ends the drag and combines its shape into the selection by the drag's mode; `changed` is
// always set (the caller compares the bytes before recording a step). The rectangle runs
// from the smaller to the larger corner, truncated to whole pixels. A drag of at most one
// pixel both ways is a click: in replace mode it clears the selection, in the other modes it
// changes nothing. Intersect keeps only the overlap of the selection and the shape.
void shapeFromDrag(MarqueeDrag& drag, bool& changed, Selection& selection, bool ellipse);

} // namespace marquee
} // namespace vesk
