/*
 * Replays a stored motion on a box by kind: a matrix maps the corners directly, while flips and
 * quarter turns use the box's current pivot.
 */
#include "tools/transform_repeat.h"

#include "tools/transform_box.h"

namespace vesk {

void TransformRepeat::applyTo(TransformBox& box) const {
    switch (kind) {
    case Matrix:
        for (QPointF& c : box.corners)
            c = matrix.map(c);
        break;
    case FlipHorizontal:
        box.flip(true);
        break;
    case FlipVertical:
        box.flip(false);
        break;
    case QuarterTurns:
        box.rotateQuarterTurns(quarterTurns);
        break;
    default:
        break;
    }
}

} // namespace vesk
