#pragma once

#include <QRectF>

class QPainter;

namespace vesk {

// The vertical white-to-black value strip with a marker at v (0..1, clamped): the colour
// wheel's greyscale picker and the heads-up picker's value-only layout. Nothing for an empty
// rectangle.
void paintValueIndicator(QPainter& painter, const QRectF& r, float v);

} // namespace vesk
