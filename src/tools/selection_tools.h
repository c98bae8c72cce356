#pragma once

#include <Qt>

#include <cstdint>
#include <vector>

#include "core/core_types.h"
#include "document/selection/selection.h"
#include "tools/selection_tool_state.h"

namespace vesk {

class Document;
class ToolHost;

// The magic wand's options as the tool options panel gives them; these values stand when the
// widget has no panel.
struct MagicWandOptions {
    int tolerance = 32;
    int range = 32;
    bool contiguous = true;
};

// The selection tools' logic behind the canvas: the marquees, the freehand and polygonal
// lassos, the magic wand and dragging the selection outline. Points are canvas pixels. Every
// step that changes the mask records one history entry (only when the bytes changed) and
// tells the host the selection changed. Main thread only.
class SelectionTools {
public:
    SelectionTools(ToolHost& host, SelectionToolState& state) : host_(host), state_(state) {}

    // A byte above 128 under the point of a painting with a selection.
    bool isInsideSelection(float x, float y) const;

    // Marquee. The press starts a selection move instead of a shape when it lands inside the
    // selection without Shift or Alt.
    void marqueePress(Point2D p, Qt::KeyboardModifiers mods);
    void marqueeMove(Point2D p);
    void marqueeRelease(bool ellipse);

    // Freehand lasso. The press answers true when it started a new outline (the caller starts
    // its stabiliser at the press); addPoint takes the stabilised points of a move.
    bool lassoPress(Point2D p, Qt::KeyboardModifiers mods);
    void lassoAddPoint(Point2D p);
    // Closes the outline and applies it by its mode.
    void lassoFinish();

    // Polygonal lasso: every press adds a corner, moves drag the open edge, a double click or
    // Return closes it, Escape drops it. commit and cancel answer true when an outline was open.
    void polygonalPress(Point2D p, Qt::KeyboardModifiers mods);
    void polygonalMove(Point2D p);
    bool polygonalDoubleClick();
    bool commitPolygonal();
    bool cancelPolygonal();

    // Magic wand at the point; false, changing nothing, outside the canvas or without an
    // active layer.
    bool magicWandClick(Point2D p, Qt::KeyboardModifiers mods, const MagicWandOptions& options,
                        bool sampleAllLayers);

    // Dragging the outline: only the mask moves, by whole pixels; fractions carry over.
    void beginMove(Point2D p);
    void dragMove(Point2D p);
    void endMove();

    const std::vector<uint8_t>& savedMoveMask() const { return savedMask_; }

private:
    Document* document() const;
    std::vector<uint8_t> snapshot(const Document& doc) const;
    // Applies a closed outline by mode; fewer than three points are no shape.
    void applyOutline(Document& doc, const std::vector<Point2D>& points, SelectionMode mode);
    void record(Document& doc, const char* label, const SelectionCopy& before);

    ToolHost& host_;
    SelectionToolState& state_;
    std::vector<uint8_t> savedMask_; // the mask at the press of a selection move
};

} // namespace vesk
