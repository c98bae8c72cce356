#include "tools/marquee_shape.h"

#include <algorithm>

namespace vesk::marquee {

void shapeFromDrag(MarqueeDrag& drag, bool& changed, Selection& selection, bool ellipse) {
    drag.active = false;
    changed = true;
    const int32_t x0 = int32_t(std::min(drag.startX, drag.currentX));
    const int32_t y0 = int32_t(std::min(drag.startY, drag.currentY));
    const int32_t x1 = int32_t(std::max(drag.startX, drag.currentX));
    const int32_t y1 = int32_t(std::max(drag.startY, drag.currentY));
    const int32_t w = x1 - x0;
    const int32_t h = y1 - y0;
    if (w <= 1 && h <= 1) {
        if (drag.mode == SelectionMode::Replace)
            selection.clear();
        return;
    }
    // The selection's own entries give every mode its meaning, intersect included (only the
    // overlap stays), and apply the shape clip.
    if (ellipse)
        selection.combineEllipse(x0, y0, w, h, drag.mode);
    else
        selection.combineRect(x0, y0, w, h, drag.mode);
}

} // namespace vesk::marquee
