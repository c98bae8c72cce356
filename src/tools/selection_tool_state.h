#pragma once

#include <vector>

#include "core/core_types.h"
#include "document/selection/selection.h"
#include "tools/marquee_shape.h"

namespace vesk {

// The freehand lasso's point rule: a point closer than kMinSpacing canvas pixels (Euclidean)
// to the last one is dropped, so a slow hand does not pile up points.
struct LassoStroke {
    static constexpr float kMinSpacing = 3.0f;
    // True when p was appended.
    static bool addPoint(std::vector<Point2D>& points, Point2D p);
};

// The selection tools' drags that outlive one pointer event: the marquee drag, the freehand
// lasso being drawn, the polygonal lasso left open between clicks, and a selection-outline
// move. One per canvas widget. Main thread only.
struct SelectionToolState {
    MarqueeDrag marquee;

    bool lassoDrawing = false;
    std::vector<Point2D> lassoPoints;
    SelectionMode lassoMode = SelectionMode::Replace;

    bool polygonOpen = false;
    std::vector<Point2D> polygonPoints;
    SelectionMode polygonMode = SelectionMode::Replace;
    Point2D polygonRubberBand; // the pointer end of the segment still being placed

    bool movingSelection = false;

    // The selection tools' additions: the move's anchor, the press point advanced by every
    // whole-pixel step, so fractions of a pixel carry over to later moves.
    Point2D moveAnchor;

    // The open polygon becomes a freehand drag with the same points and mode, which goes on
    // from the last point; the polygon is closed and emptied.
    void polygonToFreehand();
    // The freehand drag becomes an open polygon with the same points and mode, its rubber
    // band at `pointer`; the drag ends.
    void freehandToPolygon(Point2D pointer);
};

} // namespace vesk
