#pragma once

#include <QPixmap>

class QPainter;
class QRect;

namespace vesk::ui {

// Fills rect with the gallery background picture, scaled to cover it and centred, then
// darkened a little; without the picture, a flat #1a1a1d. The picture is read from the
// resources once, on first use. GUI thread only.
void paintTexturedBackground(QPainter& painter, const QRect& rect);

// Replaces the picture that paintTexturedBackground draws (a null pixmap gives the flat
// fill). For tests, and for the gallery until its picture is in the resources.
void setTexturedBackgroundPicture(const QPixmap& picture);

} // namespace vesk::ui
