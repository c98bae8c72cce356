/*
 * Picks the pixels a stroke frame redraws: region() compares the view with the one noteFrame()
 * stored, joins the old and new cursor places to the changed area, and deviceRect() converts the
 * result for GL.
 */
#include "canvas/stroke_frame_region.h"

#include <cmath>

namespace vesk {

std::optional<QRect> StrokeFrameRegion::region(const View& view, const QRect& pane, const QRect& changed,
                                               const QRect& cursor) const {
    if (!base_ || !(*base_ == view) || pane.isEmpty())
        return std::nullopt;
    const QRect logical = (changed | cursor | cursor_) & pane;
    // Past half the pane, one whole frame costs about what the cut one would.
    if (int64_t(logical.width()) * logical.height() * 2 > int64_t(pane.width()) * pane.height())
        return std::nullopt;
    return logical;
}

void StrokeFrameRegion::noteFrame(const View& view, const QRect& cursor) {
    base_ = view;
    cursor_ = cursor;
}

QRect StrokeFrameRegion::deviceRect(const QRect& logical, double dpr, int widgetHeight) {
    const int hd = int(std::lround(widgetHeight * dpr));
    // For (10, 20) sized 5 x 5 at dpr 1 and height 100, x runs 9..15 and y 74..80, both ends
    // included: 7 x 7 pixels.
    const int x0 = int(std::floor(logical.left() * dpr)) - 1;
    const int x1 = int(std::ceil((logical.right() + 1) * dpr));
    const int y0 = hd - int(std::ceil((logical.bottom() + 1) * dpr)) - 1;
    const int y1 = hd - int(std::floor(logical.top() * dpr));
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

} // namespace vesk
