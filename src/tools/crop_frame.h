#pragma once

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

#include "core/core_types.h"

namespace vesk {

// What a point over the crop frame grabs: the corners and edges clockwise from the top left,
// then the inside (moves the frame).
enum class CropHandle : uint8_t {
    None = 0,
    TopLeft = 1,
    Top = 2,
    TopRight = 3,
    Right = 4,
    BottomRight = 5,
    Bottom = 6,
    BottomLeft = 7,
    Left = 8,
    Move = 9,
};

// The crop tool's frame in canvas pixels (it may reach past the canvas), the drag that shapes
// it and its own undo and redo of frame edits, which never enter the painting's history. One
// per canvas widget; main thread only.
struct CropFrame {
    static constexpr size_t kUndoDepth = 64;

    bool present = false;
    // The painting the frame was drawn for; compared, never read through.
    const void* document = nullptr;
    QRectF rect; // kept normalised
    bool creating = false;
    QPointF anchor;        // the press point of a frame being drawn
    QRectF beforeDrawRect; // the rect when drawing a new frame began
    CropHandle handle = CropHandle::None;
    QRectF dragStartRect;
    QPointF dragStartPoint;
    std::vector<QRectF> undoList;
    std::vector<QRectF> redoList;

    bool dragging() const { return creating || handle != CropHandle::None; }
    void clearDrag();

    // The handle under a canvas point within tolerance canvas pixels; corners win over edges.
    CropHandle hitHandle(QPointF p, double tolerance) const;
    // Keeps `previous` for undo unless it equals the current rect; empties the redo list.
    void recordUndo(const QRectF& previous);
    // A handle drag to p from the drag start, Shift keeping the proportions at a corner and
    // Alt mirroring about the start's centre.
    void dragHandle(QPointF p, bool shift, bool alt);
    // The new frame being drawn from the anchor to p: Shift squares it, Alt centres it.
    void dragNewFrame(QPointF p, bool shift, bool alt);
    // Ends a drag; a new frame under one pixel gives way to the one before. False when no
    // drag ran.
    bool finishDrag();
    // Esc during a drag: the rect it started from, nothing recorded.
    void cancelDrag();
    // Frame undo and redo; false when there is nothing to step.
    bool undo();
    bool redo();
    // Moves the frame by (dx, dy), recording the rect before.
    void nudge(double dx, double dy);

    // Whole pixels, each edge rounded half away from zero; width and height at least 1.
    Rect pixelRect() const;

    static QRectF normalised(const QRectF& r);
    static bool sameRect(const QRectF& a, const QRectF& b);
};

} // namespace vesk
