#pragma once

#include <cstdint>

namespace vesk {

// Where the old content lands in a canvas of the new size.
struct CanvasAnchorOffset {
    int32_t dx = 0;
    int32_t dy = 0;
};

// The offset the canvas-size command hands to Document::applyCanvasResize for one cell of
// its 3 x 3 anchor grid (index 0 to 8: row index / 3, column index % 3). Per axis, the first
// cell keeps the content at 0, the middle one moves it by half the change of size (integer
// division truncating toward zero, so a shrink moves it back by half) and the last one by the
// whole change. An index outside the grid counts as the nearest cell of its row and column.
CanvasAnchorOffset canvasAnchorOffset(int anchor, int32_t oldWidth, int32_t oldHeight, int32_t newWidth,
                                      int32_t newHeight);

} // namespace vesk
