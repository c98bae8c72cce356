/*
 * Shapes a crop rectangle through drags, nudges and an undo list of its own. The drag methods work
 * out the rect afresh from the stored start state on each call, so pointer moves never add up.
 * Finishing a drag records the rect from before it, and cancelling puts that rect back. Undo and
 * redo refuse to run during a drag, since either would change the rect under it.
 */
#include "tools/crop_frame.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

bool near(double v, double line, double t) {
    return std::fabs(v - line) <= t;
}

// The fixed tolerance serves values near zero, the relative one larger values: around 1000 a
// difference of 1e-9 still counts as equal.
bool sameValue(double a, double b) {
    const double d = std::fabs(a - b);
    if (d <= 1e-12)
        return true;
    return d <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

bool movesLeft(CropHandle h) {
    return h == CropHandle::TopLeft || h == CropHandle::BottomLeft || h == CropHandle::Left;
}
bool movesRight(CropHandle h) {
    return h == CropHandle::TopRight || h == CropHandle::Right || h == CropHandle::BottomRight;
}
bool movesTop(CropHandle h) {
    return h == CropHandle::TopLeft || h == CropHandle::Top || h == CropHandle::TopRight;
}
bool movesBottom(CropHandle h) {
    return h == CropHandle::BottomRight || h == CropHandle::Bottom || h == CropHandle::BottomLeft;
}
bool isCorner(CropHandle h) {
    return h == CropHandle::TopLeft || h == CropHandle::TopRight || h == CropHandle::BottomRight ||
           h == CropHandle::BottomLeft;
}

} // namespace

// Turns a negative size into a positive one covering the same area: x 10 with width -4 becomes x 6
// with width 4.
QRectF CropFrame::normalised(const QRectF& r) {
    double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return QRectF(x, y, w, h);
}

bool CropFrame::sameRect(const QRectF& a, const QRectF& b) {
    return sameValue(a.x(), b.x()) && sameValue(a.y(), b.y()) && sameValue(a.width(), b.width()) &&
           sameValue(a.height(), b.height());
}

void CropFrame::clearDrag() {
    creating = false;
    handle = CropHandle::None;
}

CropHandle CropFrame::hitHandle(QPointF p, double t) const {
    if (!present)
        return CropHandle::None;
    const double l = rect.x(), r = rect.x() + rect.width();
    const double top = rect.y(), b = rect.y() + rect.height();
    const bool nl = near(p.x(), l, t), nr = near(p.x(), r, t);
    const bool nt = near(p.y(), top, t), nb = near(p.y(), b, t);
    // Near a corner two edges match at once, so the corners are tested before the edges. On a
    // frame smaller than the tolerance several corners match, and the top left wins.
    if (nl && nt)
        return CropHandle::TopLeft;
    if (nr && nt)
        return CropHandle::TopRight;
    if (nr && nb)
        return CropHandle::BottomRight;
    if (nl && nb)
        return CropHandle::BottomLeft;
    const bool withinX = p.x() >= l - t && p.x() <= r + t;
    const bool withinY = p.y() >= top - t && p.y() <= b + t;
    if (nt && withinX)
        return CropHandle::Top;
    if (nb && withinX)
        return CropHandle::Bottom;
    if (nl && withinY)
        return CropHandle::Left;
    if (nr && withinY)
        return CropHandle::Right;
    // The inside has no tolerance, unlike the edges.
    if (p.x() >= l && p.x() <= r && p.y() >= top && p.y() <= b)
        return CropHandle::Move;
    return CropHandle::None;
}

void CropFrame::recordUndo(const QRectF& previous) {
    // Call this after the rect has changed. An edit that ends where it began returns here and
    // leaves the redo list intact as well.
    if (sameRect(previous, rect))
        return;
    undoList.push_back(previous);
    // The 65th entry pushes out the oldest.
    if (undoList.size() > kUndoDepth)
        undoList.erase(undoList.begin());
    redoList.clear();
}

void CropFrame::dragHandle(QPointF p, bool shift, bool alt) {
    const double dx = p.x() - dragStartPoint.x();
    const double dy = p.y() - dragStartPoint.y();
    const QRectF& s = dragStartRect;
    if (handle == CropHandle::Move) {
        rect = QRectF(s.x() + dx, s.y() + dy, s.width(), s.height());
        return;
    }
    const double w0 = s.width(), h0 = s.height();
    // The edges are l left, o top, m right and b bottom. A drag past the opposite side makes them
    // cross, which is allowed until the rect is normalised at the end.
    double l = s.x(), o = s.y(), m = s.x() + w0, b = s.y() + h0;
    if (movesLeft(handle))
        l += dx;
    if (movesRight(handle))
        m += dx;
    if (movesTop(handle))
        o += dy;
    if (movesBottom(handle))
        b += dy;
    // The size test keeps a flat start rect out of the ratio's divisions.
    if (shift && isCorner(handle) && w0 > 1e-6 && h0 > 1e-6) {
        const double ratio = w0 / h0;
        const double w = std::fabs(m - l), h = std::fabs(b - o);
        // The side that is larger for the ratio leads and the other follows. From a 200 x 100
        // start (ratio 2), a corner dragged to 300 x 120 has 300 >= 240, so the height becomes
        // 150.
        if (w >= h * ratio) {
            // The sign is carried over so that a frame pulled across its fixed edge stays on that
            // side.
            const double nh = std::copysign(w / ratio, b - o);
            // Adjusts the edge being dragged, so the opposite corner stays put.
            if (movesTop(handle))
                o = b - nh;
            else
                b = o + nh;
        } else {
            const double nw = std::copysign(h * ratio, m - l);
            if (movesLeft(handle))
                l = m - nw;
            else
                m = l + nw;
        }
    }
    // Runs after the Shift step so that the fitted edges are the ones mirrored. With a start from
    // 0 to 100 the centre is 50, and a right edge at 120 puts the left at -20.
    if (alt) {
        const double cx = s.x() + w0 / 2.0, cy = s.y() + h0 / 2.0;
        if (movesLeft(handle))
            m = 2.0 * cx - l;
        else if (movesRight(handle))
            l = 2.0 * cx - m;
        if (movesTop(handle))
            b = 2.0 * cy - o;
        else if (movesBottom(handle))
            o = 2.0 * cy - b;
    }
    rect = normalised(QRectF(l, o, m - l, b - o));
}

void CropFrame::dragNewFrame(QPointF p, bool shift, bool alt) {
    double dx = p.x() - anchor.x();
    double dy = p.y() - anchor.y();
    if (shift) {
        // The longer distance sets both sides while each keeps its direction: (30, -10) becomes
        // (30, -30).
        const double side = std::max(std::fabs(dx), std::fabs(dy));
        dx = std::copysign(side, dx);
        dy = std::copysign(side, dy);
    }
    if (alt)
        rect = normalised(QRectF(anchor.x() - dx, anchor.y() - dy, 2.0 * dx, 2.0 * dy));
    else
        rect = normalised(QRectF(anchor.x(), anchor.y(), dx, dy));
}

bool CropFrame::finishDrag() {
    if (!dragging())
        return false;
    // Must be read before clearDrag, which resets the flag that makes this choice.
    const QRectF previous = creating ? beforeDrawRect : dragStartRect;
    // Going back to the earlier rect also means recordUndo finds no difference and adds no step.
    if (creating && (rect.width() < 1.0 || rect.height() < 1.0))
        rect = beforeDrawRect;
    clearDrag();
    recordUndo(previous);
    return true;
}

void CropFrame::cancelDrag() {
    if (creating)
        rect = beforeDrawRect;
    else if (handle != CropHandle::None)
        rect = dragStartRect;
    clearDrag();
}

bool CropFrame::undo() {
    if (!present || dragging() || undoList.empty())
        return false;
    // The current rect is saved for redo before it is overwritten.
    redoList.push_back(rect);
    rect = undoList.back();
    undoList.pop_back();
    return true;
}

bool CropFrame::redo() {
    if (!present || dragging() || redoList.empty())
        return false;
    // This push has no depth limit: it only gives back what undo took.
    undoList.push_back(rect);
    rect = redoList.back();
    redoList.pop_back();
    return true;
}

void CropFrame::nudge(double dx, double dy) {
    // The copy is taken first because recordUndo compares it with the moved rect. Each nudge that
    // moves the frame is a step of its own.
    const QRectF previous = rect;
    rect.translate(dx, dy);
    recordUndo(previous);
}

Rect CropFrame::pixelRect() const {
    const auto r = [](double v) { return int32_t(std::round(v)); }; // std::round is half away from zero
    const int32_t left = r(rect.x());
    const int32_t top = r(rect.y());
    // Rounds the far edge rather than the width, so frames sharing an edge still meet. With x 0.4
    // and width 10.2 the edges are 0 and 11, giving 11 pixels where the rounded width would be 10.
    const int32_t right = r(rect.x() + rect.width());
    const int32_t bottom = r(rect.y() + rect.height());
    return Rect{left, top, std::max(right - left, 1), std::max(bottom - top, 1)};
}

} // namespace vesk
