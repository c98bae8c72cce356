/*
 * Turns an anchor cell into a content offset by splitting its index into column and row and
 * applying one axis rule to both.
 */
#include "document/canvas_anchor.h"

#include <algorithm>

namespace vesk {

namespace {

int32_t axisOffset(int cell, int32_t oldSize, int32_t newSize) {
    const int64_t change = int64_t(newSize) - oldSize;
    if (cell <= 0)
        return 0;
    // Shrinking from 101 to 98 gives -3 / 2 = -1.
    if (cell == 1)
        return int32_t(change / 2);
    return int32_t(change);
}

} // namespace

CanvasAnchorOffset canvasAnchorOffset(int anchor, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                                      int32_t newHeight) {
    const int index = std::clamp(anchor, 0, 8);
    return {axisOffset(index % 3, oldWidth, newWidth), axisOffset(index / 3, oldHeight, newHeight)};
}

} // namespace vesk
