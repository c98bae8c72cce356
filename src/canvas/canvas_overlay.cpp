/*
 * Draws a frame handle centred on a point. The painter's state is saved and restored, so the
 * caller's pen and brush survive; a null painter draws nothing.
 */
#include "canvas/canvas_overlay.h"

#include <QPainter>
#include <QPen>

namespace vesk::canvasoverlay {

void drawHandle(QPainter* painter, QPointF centre) {
    if (!painter)
        return;
    painter->save();
    QPen pen(QColor(25, 51, 102, 235), 1.0);
    pen.setStyle(Qt::SolidLine);
    painter->setPen(pen);
    painter->setBrush(QColor(245, 245, 245, 235));
    painter->drawRect(QRectF(centre.x() - 4.0, centre.y() - 4.0, 8.0, 8.0));
    painter->restore();
}

} // namespace vesk::canvasoverlay
