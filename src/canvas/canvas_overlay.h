#pragma once

#include <QPointF>

class QPainter;

namespace vesk::canvasoverlay {

// One square handle of the crop and transform frames: 8 x 8 px around centre, dark outline,
// light fill. Widget coordinates.
void drawHandle(QPainter* painter, QPointF centre);

} // namespace vesk::canvasoverlay
