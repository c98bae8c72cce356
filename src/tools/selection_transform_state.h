#pragma once

#include "core/core_types.h"
#include "tools/transform_box.h"

#include <QImage>

#include <cstdint>
#include <vector>

namespace vesk {

class Selection;

// The selection transform: the selected region picked up as a picture at the start and drawn
// back into the mask through the box after every change, so the outline follows the handles
// live. Pixels are never touched.
//
// Only the part of the mask the last redraw wrote (lastRect) and the new region are rewritten,
// so selected bytes outside the starting bounds stay where they were. Main thread only.
struct SelectionTransformState {
    TransformBox box;
    bool active = false;
    // Format_ARGB32_Premultiplied, the size of the source rectangle: grey m with alpha m for
    // every mask byte m, so a smooth painter resamples coverage like any picture.
    QImage sourceMask;
    std::vector<uint8_t> savedMask; // the whole mask at the start, for cancel and undo
    Rect lastRect;
    bool hoversPivot = false;

    // Picks up the selected bounds. False, with the state left inactive, when the selection
    // has no size or no bytes, nothing is selected, or the picture cannot be made.
    bool beginFromSelection(const Selection& selection);

    // Clears what the last redraw wrote and draws the region through the box: a byte copy for
    // a move by whole pixels, a smooth antialiased painter pass otherwise.
    void renderIntoSelection(Selection& selection);

    // The geometry the tool options show: the corners' bounding box position and the lengths
    // of the top and left edges in percent of the source size (100 for a side of no size).
    void geometry(double& x, double& y, double& wPercent, double& hPercent) const;
    // Moves the corners so that their bounding box starts at (x, y).
    void moveBoundingBoxTo(double x, double y);
};

} // namespace vesk
