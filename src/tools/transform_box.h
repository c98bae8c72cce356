#pragma once

#include "core/core_types.h"

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <array>
#include <cstdint>

namespace vesk {

// What a press on a transform box landed on. The odd values 1 to 7 are the corners, the even
// values 2 to 8 the edge midpoints, clockwise from the top left.
enum class TransformHandle : uint8_t {
    None = 0,
    TopLeft = 1,
    Top = 2,
    TopRight = 3,
    Right = 4,
    BottomRight = 5,
    Bottom = 6,
    BottomLeft = 7,
    Left = 8,
    Inside = 9,
    Outside = 10,
    Pivot = 11,
};

// What the drag in progress does to the corners.
enum class TransformDragMode : uint8_t {
    None = 0,
    Move = 1,
    Scale = 2,
    Rotate = 3,
    Distort = 4, // one corner moves freely
    Skew = 5,
    Pivot = 6,
};

// The geometry shared by the Free Transform and the selection transform: the rectangle that
// was picked up, the four corners it is mapped to now (top-left, top-right, bottom-right,
// bottom-left: where the unit square's (0,0), (1,0), (1,1), (0,1) land), a pivot in unit
// coordinates and the snapshot of the drag in progress. Knows nothing of pixels.
//
// Canvas pixels as doubles throughout; unit coordinates run u right and v down over the
// picked-up rectangle. Main thread only.
class TransformBox {
public:
    QRectF sourceRect;
    std::array<QPointF, 4> corners{};
    QPointF pressPoint;
    std::array<QPointF, 4> pressCorners{};
    QPointF pressPivot;
    double pressAngle = 0.0; // radians, of the press point about the press pivot
    TransformHandle grabbedHandle = TransformHandle::None;
    TransformDragMode dragMode = TransformDragMode::None;
    // Never clamped: the pivot may lie outside the box.
    double pivotU = 0.5;
    double pivotV = 0.5;

    // The box at rest on r: corners on r's corners.
    void setSourceRect(const Rect& r);
    void setSourceRect(const QRectF& r);

    QPolygonF cornerPolygon() const;
    QPolygonF sourceCornerPolygon() const;
    // (0, 0), (w, 0), (w, h), (0, h): the source image's own pixel frame.
    QPolygonF localRectPolygon() const;
    // The bilinear blend of the corners at (u, v).
    QPointF pointAt(double u, double v) const;
    QPointF pivotPoint() const { return pointAt(pivotU, pivotV); }
    // Edge midpoints: top, right, bottom, left.
    std::array<QPointF, 4> edgeMidpoints() const;

    // Unit square onto the corners; projective unless the quad is a parallelogram. The
    // identity when the quad admits no mapping.
    QTransform unitToCanvas() const;
    // Corners onto the unit square; false when the quad is degenerate.
    bool canvasToUnit(QTransform& out) const;
    // False, leaving u and v untouched, when the quad is degenerate.
    bool mapToUnit(const QPointF& p, double& u, double& v) const;
    // The source rectangle onto the corners. False when the source has no area, when no
    // corner moved by more than 1e-4 (nothing to render), or when no mapping exists.
    bool sourceToCorners(QTransform& out) const;

    // Corners in the order TL, TR, BR, BL beat edge midpoints (top, right, bottom, left),
    // each within radius inclusive; then inside (odd-even) or outside.
    TransformHandle hitTest(const QPointF& p, double radius) const;

    // Starts a drag on handle h at p; Ctrl turns corner drags into distort and edge drags
    // into skew.
    void beginDrag(const QPointF& p, TransformHandle h, bool ctrl);
    // Recomputes the corners (or, for a pivot drag, the pivot) from the press snapshot, so
    // errors never accumulate over a drag. Shift constrains (proportions, 15-degree steps),
    // Alt works about the pivot; snapRadius pulls a dropped pivot onto the nine unit points.
    void drag(const QPointF& p, bool shift, bool alt, double snapRadius);
    void endDrag() {
        grabbedHandle = TransformHandle::None;
        dragMode = TransformDragMode::None;
    }

    // The content mirrored inside an unchanged outline; the pivot keeps its canvas place.
    void flip(bool horizontal);
    // n quarter turns clockwise on screen about the pivot point; n may be negative.
    void rotateQuarterTurns(int n);
    // A parallelogram along the current top and left edges whose sides measure the given
    // percentages of the source size, with the pivot point held in place.
    void setScalePercent(double wPercent, double hPercent);

private:
    void dragScale(const QPointF& p, bool shift, bool alt);
    void dragRotate(const QPointF& p, bool shift);
    void dragSkew(const QPointF& d);
    void dragPivot(const QPointF& p, double snapRadius);
};

// The canvas widget's hit test: within 9 screen pixels of the pivot gives the pivot before
// any handle; handles as hitTest; with Alt a press off the handles places the pivot.
TransformHandle transformHitTest(const TransformBox& box, const QPointF& p, double zoom, bool alt);

} // namespace vesk
