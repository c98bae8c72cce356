#pragma once

#include <QRectF>

class QPainter;

namespace vesk::ui {

// The favourite mark every tile kind draws: a gold five-pointed star sized by the rectangle's
// width, first point straight up. The painter's state is left as it was.
void drawFavouriteStar(QPainter& painter, const QRectF& r);

} // namespace vesk::ui
