/*
 * Draws the size grip as a translucent white triangle filling the lower right half of the widget,
 * with a hover flag that enter and leave events keep up to date. The base paintEvent is not
 * called, so the style's grip never shows.
 */
#include "ui/widgets/transparent_grip.h"

#include <QPainter>
#include <QPolygon>

namespace vesk {

TransparentGrip::TransparentGrip(QWidget* parent) : QSizeGrip(parent) {}

void TransparentGrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, m_hovered ? 120 : 55));
    const int w = width();
    const int h = height();
    p.drawPolygon(QPolygon({QPoint(w, 0), QPoint(w, h), QPoint(0, h)}));
}

void TransparentGrip::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QSizeGrip::enterEvent(event);
}

void TransparentGrip::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QSizeGrip::leaveEvent(event);
}

} // namespace vesk
