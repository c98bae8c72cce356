/*
 * Draws the drop preview in the palette's highlight colour, a faint fill under a stronger outline,
 * with the corner radius read from the settings at each paint.
 */
#include "ui/overlays/overlay_ghost.h"

#include "settings/app_settings.h"

#include <QPainter>
#include <QPainterPath>

namespace vesk {

OverlayGhost::OverlayGhost(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void OverlayGhost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour = palette().color(QPalette::Highlight);
    const qreal radius = AppSettings::instance().overlayCornerRadius();
    QPainterPath path;
    // The 1 px inset leaves room for the outer half (0.75 px) of the 1.5 px outline.
    path.addRoundedRect(QRectF(1, 1, width() - 2, height() - 2), radius, radius);
    colour.setAlpha(34);
    p.fillPath(path, colour);
    colour.setAlpha(170);
    p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

} // namespace vesk
