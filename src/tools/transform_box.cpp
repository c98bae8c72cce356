/*
 * Keeps a quad of four corners that a source rectangle is mapped to, and edits it by pointer drags
 * or by one-shot flips, turns and scaling. A drag runs from transformHitTest, which names the
 * handle, to beginDrag, which snapshots corners and pivot and picks the mode, and then to drag,
 * which dispatches on that mode. The drag steps work from the snapshot, so beginDrag has to come
 * first. The pivot is stored in unit coordinates and turned into a canvas point through the
 * corners, so it travels with the box when they change.
 */
#include "tools/transform_box.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double kFifteenDegrees = 0.2617993877991494; // 15 degrees

double length(const QPointF& p) {
    return std::hypot(p.x(), p.y());
}

double distance(const QPointF& a, const QPointF& b) {
    return length(a - b);
}

// Same winding as the corners array; quadToQuad pairs points by index, so a different order here
// would turn or mirror the mapping.
QPolygonF unitSquare() {
    return QPolygonF({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1)});
}

// A corner handle answers true to one horizontal and one vertical side test, an edge handle to a
// single one. dragScale relies on this to move one or two sides.
bool leftSideMoved(TransformHandle h) {
    return h == TransformHandle::TopLeft || h == TransformHandle::BottomLeft || h == TransformHandle::Left;
}
bool rightSideMoved(TransformHandle h) {
    return h == TransformHandle::TopRight || h == TransformHandle::Right || h == TransformHandle::BottomRight;
}
bool topSideMoved(TransformHandle h) {
    return h == TransformHandle::TopLeft || h == TransformHandle::Top || h == TransformHandle::TopRight;
}
bool bottomSideMoved(TransformHandle h) {
    return h == TransformHandle::BottomRight || h == TransformHandle::Bottom || h == TransformHandle::BottomLeft;
}
bool isCorner(TransformHandle h) {
    const int v = int(h);
    // The upper bound matters: Inside (9) and Pivot (11) are odd too and would otherwise pass as
    // corners.
    return v >= 1 && v <= 7 && (v & 1) == 1;
}
bool isEdge(TransformHandle h) {
    const int v = int(h);
    // Outside (10) is even, so the bound of 8 keeps it from counting as an edge.
    return v >= 2 && v <= 8 && (v & 1) == 0;
}

} // namespace

void TransformBox::setSourceRect(const Rect& r) {
    setSourceRect(QRectF(r.x, r.y, r.width, r.height));
}

// Only the rectangle and corners are reset; the unit pivot and any drag state stay as they were.
void TransformBox::setSourceRect(const QRectF& r) {
    sourceRect = r;
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    corners = {QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)};
}

QPolygonF TransformBox::cornerPolygon() const {
    return QPolygonF({corners[0], corners[1], corners[2], corners[3]});
}

QPolygonF TransformBox::sourceCornerPolygon() const {
    const double x = sourceRect.x(), y = sourceRect.y(), w = sourceRect.width(), h = sourceRect.height();
    return QPolygonF({QPointF(x, y), QPointF(x + w, y), QPointF(x + w, y + h), QPointF(x, y + h)});
}

QPolygonF TransformBox::localRectPolygon() const {
    const double w = sourceRect.width(), h = sourceRect.height();
    return QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)});
}

// The four weights sum to 1, so (0.5, 0.5) is the average of the corners. Values outside 0 to 1
// extrapolate, which a pivot outside the box needs.
QPointF TransformBox::pointAt(double u, double v) const {
    return (1 - u) * (1 - v) * corners[0] + u * (1 - v) * corners[1] + u * v * corners[2] +
           (1 - u) * v * corners[3];
}

std::array<QPointF, 4> TransformBox::edgeMidpoints() const {
    return {(corners[0] + corners[1]) / 2, (corners[1] + corners[2]) / 2, (corners[2] + corners[3]) / 2,
            (corners[3] + corners[0]) / 2};
}

QTransform TransformBox::unitToCanvas() const {
    QTransform t;
    if (!QTransform::quadToQuad(unitSquare(), cornerPolygon(), t))
        return QTransform();
    return t;
}

bool TransformBox::canvasToUnit(QTransform& out) const {
    return QTransform::quadToQuad(cornerPolygon(), unitSquare(), out);
}

// Points outside the quad are mapped too, so u and v may fall outside 0 to 1.
bool TransformBox::mapToUnit(const QPointF& p, double& u, double& v) const {
    QTransform t;
    if (!canvasToUnit(t))
        return false;
    const QPointF q = t.map(p);
    u = q.x();
    v = q.y();
    return true;
}

bool TransformBox::sourceToCorners(QTransform& out) const {
    if (sourceRect.width() <= 0 || sourceRect.height() <= 0)
        return false;
    const QPolygonF source = sourceCornerPolygon();
    bool moved = false;
    // Corners are compared index by index, not as an outline: a flipped box covers the same area
    // but its corners have swapped places, so it still counts as moved.
    for (int i = 0; i < 4; ++i)
        moved = moved || distance(corners[size_t(i)], source[i]) > 1e-4;
    if (!moved)
        return false;
    return QTransform::quadToQuad(source, cornerPolygon(), out);
}

TransformHandle TransformBox::hitTest(const QPointF& p, double radius) const {
    static constexpr TransformHandle cornerHandles[4] = {TransformHandle::TopLeft, TransformHandle::TopRight,
                                                         TransformHandle::BottomRight, TransformHandle::BottomLeft};
    static constexpr TransformHandle edgeHandles[4] = {TransformHandle::Top, TransformHandle::Right,
                                                       TransformHandle::Bottom, TransformHandle::Left};
    // On a small box the handle circles overlap, and the first match wins, not the nearest.
    for (size_t i = 0; i < 4; ++i) {
        if (distance(p, corners[i]) <= radius)
            return cornerHandles[i];
    }
    const std::array<QPointF, 4> mids = edgeMidpoints();
    for (size_t i = 0; i < 4; ++i) {
        if (distance(p, mids[i]) <= radius)
            return edgeHandles[i];
    }
    return cornerPolygon().containsPoint(p, Qt::OddEvenFill) ? TransformHandle::Inside : TransformHandle::Outside;
}

// Ctrl is read only here, so the mode is fixed for the whole drag, whereas Shift and Alt are
// passed anew to each drag call.
void TransformBox::beginDrag(const QPointF& p, TransformHandle h, bool ctrl) {
    grabbedHandle = h;
    pressPoint = p;
    pressCorners = corners;
    // Taken as a canvas point because pivotPoint depends on the corners, which shift during the
    // drag.
    pressPivot = pivotPoint();
    pressAngle = std::atan2(p.y() - pressPivot.y(), p.x() - pressPivot.x());
    if (isCorner(h))
        dragMode = ctrl ? TransformDragMode::Distort : TransformDragMode::Scale;
    else if (isEdge(h))
        dragMode = ctrl ? TransformDragMode::Skew : TransformDragMode::Scale;
    else if (h == TransformHandle::Inside)
        dragMode = TransformDragMode::Move;
    else if (h == TransformHandle::Outside)
        dragMode = TransformDragMode::Rotate;
    else if (h == TransformHandle::Pivot)
        dragMode = TransformDragMode::Pivot;
    else
        dragMode = TransformDragMode::None;
}

void TransformBox::drag(const QPointF& p, bool shift, bool alt, double snapRadius) {
    const QPointF d = p - pressPoint;
    switch (dragMode) {
    case TransformDragMode::Move:
        for (size_t i = 0; i < 4; ++i)
            corners[i] = pressCorners[i] + d;
        break;
    case TransformDragMode::Scale:
        dragScale(p, shift, alt);
        break;
    case TransformDragMode::Rotate:
        dragRotate(p, shift);
        break;
    case TransformDragMode::Distort:
        if (isCorner(grabbedHandle)) {
            // The other three corners return to their press positions. Corner handles are 1, 3, 5
            // and 7, so (handle - 1) / 2 gives indices 0 to 3; BottomRight (5) gives 2.
            corners = pressCorners;
            const size_t i = size_t((int(grabbedHandle) - 1) / 2);
            corners[i] = pressCorners[i] + d;
        }
        break;
    case TransformDragMode::Skew:
        dragSkew(d);
        break;
    case TransformDragMode::Pivot:
        dragPivot(p, snapRadius);
        break;
    case TransformDragMode::None:
        break;
    }
}

// Expresses the pointer in the frame of the pressed top and left edges, moves the grabbed sides
// there, applies the constraints and rebuilds the corners. Because only two edges span the frame,
// the result is a parallelogram.
void TransformBox::dragScale(const QPointF& p, bool shift, bool alt) {
    const QPointF o = pressCorners[0];
    const QPointF e1 = pressCorners[1] - o;
    const QPointF e2 = pressCorners[3] - o;
    const double det = e1.x() * e2.y() - e2.x() * e1.y();
    // Parallel or zero-length edges span no frame, and the divisions below would blow up; the
    // corners stay as they are.
    if (std::abs(det) < 1e-9)
        return;
    // Cramer's rule for p = o + pu * e1 + pv * e2. With o (10, 20), e1 (100, 0), e2 (0, 50) and p
    // (60, 45), det is 5000 and both results are 0.5.
    const double pu = ((p.x() - o.x()) * e2.y() - (p.y() - o.y()) * e2.x()) / det;
    const double pv = ((p.y() - o.y()) * e1.x() - (p.x() - o.x()) * e1.y()) / det;

    const TransformHandle h = grabbedHandle;
    double left = 0, right = 1, top = 0, bottom = 1;
    if (leftSideMoved(h))
        left = pu;
    if (rightSideMoved(h))
        right = pu;
    if (topSideMoved(h))
        top = pv;
    if (bottomSideMoved(h))
        bottom = pv;

    if (shift && isCorner(h)) {
        // The axis with the larger scale sets both. Dragging the bottom right to (1.5, 1.2) gives
        // s = 1.5 and a box from 0 to 1.5 on each axis. The sign is kept, so pulling past the
        // opposite corner mirrors the box.
        double s = right - left;
        if (std::abs(bottom - top) > std::abs(right - left))
            s = bottom - top;
        if (alt) {
            // Both sides scale about the pivot: with pivotU 0.5 and s = 1.5, left becomes -0.25
            // and right 1.25.
            left = pivotU * (1 - s);
            right = pivotU + (1 - pivotU) * s;
            top = pivotV * (1 - s);
            bottom = pivotV + (1 - pivotV) * s;
        } else {
            switch (h) {
            case TransformHandle::TopLeft:
                left = top = 1 - s;
                right = bottom = 1;
                break;
            case TransformHandle::TopRight:
                right = s;
                top = 1 - s;
                left = 0;
                bottom = 1;
                break;
            case TransformHandle::BottomRight:
                right = bottom = s;
                left = top = 0;
                break;
            default: // bottom left
                left = 1 - s;
                bottom = s;
                top = 0;
                right = 1;
                break;
            }
        }
    } else if (alt) {
        // The moved side mirrored about the pivot onto the opposite side, in proportion; a
        // pivot on the moved side leaves the opposite side where it was.
        if (leftSideMoved(h) && std::abs(0 - pivotU) >= 1e-6)
            right = pivotU + (left - pivotU) * (1 - pivotU) / (0 - pivotU);
        if (rightSideMoved(h) && std::abs(1 - pivotU) >= 1e-6)
            left = pivotU + (right - pivotU) * (0 - pivotU) / (1 - pivotU);
        if (topSideMoved(h) && std::abs(0 - pivotV) >= 1e-6)
            bottom = pivotV + (top - pivotV) * (1 - pivotV) / (0 - pivotV);
        if (bottomSideMoved(h) && std::abs(1 - pivotV) >= 1e-6)
            top = pivotV + (bottom - pivotV) * (0 - pivotV) / (1 - pivotV);
    }

    corners[0] = o + left * e1 + top * e2;
    corners[1] = o + right * e1 + top * e2;
    corners[2] = o + right * e1 + bottom * e2;
    corners[3] = o + left * e1 + bottom * e2;
}

void TransformBox::dragRotate(const QPointF& p, bool shift) {
    double a = std::atan2(p.y() - pressPivot.y(), p.x() - pressPivot.x()) - pressAngle;
    // Snaps the turn since the press, not the box's absolute angle: 20 degrees becomes 15, 23
    // becomes 30.
    if (shift)
        a = std::round(a / kFifteenDegrees) * kFifteenDegrees;
    const double c = std::cos(a), s = std::sin(a);
    const double px = pressPivot.x(), py = pressPivot.y();
    for (size_t i = 0; i < 4; ++i) {
        const double x = pressCorners[i].x(), y = pressCorners[i].y();
        corners[i] = QPointF(c * (x - px) - s * (y - py) + px, c * (y - py) + s * (x - px) + py);
    }
}

// Slides the grabbed edge along its own direction, taken from the top edge for Top and Bottom and
// from the left edge for Left and Right.
void TransformBox::dragSkew(const QPointF& d) {
    corners = pressCorners;
    const TransformHandle h = grabbedHandle;
    const bool horizontalEdge = h == TransformHandle::Top || h == TransformHandle::Bottom;
    const QPointF axis = horizontalEdge ? pressCorners[1] - pressCorners[0] : pressCorners[3] - pressCorners[0];
    const double len2 = QPointF::dotProduct(axis, axis);
    // Projects the drag onto the axis: axis (100, 0) and d (30, 12) give (30, 0). A zero-length
    // axis yields no movement instead of a division by zero.
    const QPointF delta = len2 < 1e-9 ? QPointF() : (QPointF::dotProduct(axis, d) / len2) * axis;
    switch (h) {
    case TransformHandle::Top:
        corners[0] += delta;
        corners[1] += delta;
        break;
    case TransformHandle::Bottom:
        corners[2] += delta;
        corners[3] += delta;
        break;
    case TransformHandle::Left:
        corners[0] += delta;
        corners[3] += delta;
        break;
    case TransformHandle::Right:
        corners[1] += delta;
        corners[2] += delta;
        break;
    default:
        break;
    }
}

void TransformBox::dragPivot(const QPointF& p, double snapRadius) {
    if (snapRadius > 0) {
        static constexpr double steps[3] = {0.0, 0.5, 1.0};
        double radius = snapRadius;
        bool found = false;
        double bestU = 0, bestV = 0;
        for (double u : steps) {
            for (double v : steps) {
                const double dist = distance(pointAt(u, v), p);
                // The radius shrinks to each hit, so the nearest point wins; on a tie the later
                // one replaces the earlier.
                if (dist <= radius) {
                    radius = dist;
                    bestU = u;
                    bestV = v;
                    found = true;
                }
            }
        }
        if (found) {
            pivotU = bestU;
            pivotV = bestV;
            return;
        }
    }
    double u = 0, v = 0;
    // Reached when snapping is off or no point is near enough. On a degenerate quad the pivot
    // keeps its old value.
    if (mapToUnit(p, u, v)) {
        pivotU = u;
        pivotV = v;
    }
}

void TransformBox::flip(bool horizontal) {
    if (horizontal) {
        std::swap(corners[0], corners[1]);
        std::swap(corners[2], corners[3]);
        // The unit axis now runs the other way, so a pivot at 0.3 must become 0.7 to stay at the
        // same canvas point.
        pivotU = 1 - pivotU;
    } else {
        std::swap(corners[0], corners[3]);
        std::swap(corners[1], corners[2]);
        pivotV = 1 - pivotV;
    }
}

void TransformBox::rotateQuarterTurns(int n) {
    // C++ remainders keep the sign of n, hence the added 4: -1 becomes 3, three clockwise turns.
    const int k = ((n % 4) + 4) % 4;
    if (k == 0)
        return;
    // Read before the loop, since changing a corner would move the pivot point.
    const QPointF pivot = pivotPoint();
    for (QPointF& c : corners) {
        double dx = c.x() - pivot.x(), dy = c.y() - pivot.y();
        for (int i = 0; i < k; ++i) {
            const double t = dx;
            // With y pointing down, (1, 0) becomes (0, 1), right to down, which is clockwise.
            // Swapping coordinates avoids the rounding of sine and cosine.
            dx = -dy;
            dy = t;
        }
        c = QPointF(pivot.x() + dx, pivot.y() + dy);
    }
}

void TransformBox::setScalePercent(double wPercent, double hPercent) {
    if (sourceRect.width() <= 0 || sourceRect.height() <= 0)
        return;
    const QPointF a = corners[1] - corners[0];
    const QPointF b = corners[3] - corners[0];
    const double la = length(a), lb = length(b);
    if (la < 1e-9 || lb < 1e-9)
        return;
    // Scales from the current edge to the wanted length: source width 200 at 50 percent with a top
    // edge 400 long gives 0.25, so a side of 100.
    const double ka = sourceRect.width() * wPercent / 100 / la;
    const double kb = sourceRect.height() * hPercent / 100 / lb;
    const QPointF pivot = pivotPoint();
    // Steps back from the pivot by its share of the new edges, so the same unit pivot lands on the
    // same canvas point.
    const QPointF tl = pivot - kb * pivotV * b - ka * pivotU * a;
    corners = {tl, tl + ka * a, tl + ka * a + kb * b, tl + kb * b};
}

TransformHandle transformHitTest(const TransformBox& box, const QPointF& p, double zoom, bool alt) {
    // Dividing by the zoom keeps the reach constant on screen: at zoom 2 it is 4.5 canvas pixels.
    // The floor prevents a division by zero.
    const double radius = 9.0 / std::max(zoom, 0.0001);
    if (distance(p, box.pivotPoint()) <= radius)
        return TransformHandle::Pivot;
    const TransformHandle h = box.hitTest(p, radius);
    if (h == TransformHandle::Inside || h == TransformHandle::Outside)
        return alt ? TransformHandle::Pivot : h;
    return h;
}

} // namespace vesk
