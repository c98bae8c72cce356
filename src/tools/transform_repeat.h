#pragma once

#include <QString>
#include <QTransform>

#include <cstdint>

namespace vesk {

class TransformBox;

// What Transform Again repeats: the last committed box transform that moved something, or the
// last one-shot flip or quarter turn. Never cleared; it outlives the transform and the painting
// it came from, so the same motion can be applied to another layer or another painting.
struct TransformRepeat {
    enum Kind : uint8_t {
        None = 0,
        Matrix = 1,        // matrix maps the source rectangle's corners onto the committed ones
        FlipHorizontal = 2,
        FlipVertical = 3,
        QuarterTurns = 4,
    };

    uint8_t kind = None;
    QTransform matrix; // canvas coordinates; may be projective
    int32_t quarterTurns = 0;
    double pivotU = 0.5;
    double pivotV = 0.5;
    QString label;

    bool available() const { return kind != None; }

    // The repeated motion applied to a box: a matrix maps every corner (the same absolute
    // motion again), flips and quarter turns go through the box's own operations.
    void applyTo(TransformBox& box) const;
};

} // namespace vesk
