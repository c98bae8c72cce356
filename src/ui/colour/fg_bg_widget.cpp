/*
 * Draws two 30-pixel squares, offset by 12 pixels, and turns a press on either into a signal, with
 * painting and hit testing reading the same rectangles.
 */
#include "ui/colour/fg_bg_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace vesk {

namespace {

const QRectF kForegroundRect(4, 4, 30, 30);
const QRectF kBackgroundRect(16, 16, 30, 30);

QColor opaque(const Colour& c) {
    return QColor::fromRgbF(c.r, c.g, c.b, 1.0f);
}

} // namespace

FgBgWidget::FgBgWidget(QWidget* parent) : QWidget(parent) {
    setFixedSize(50, 50);
    setToolTip(tr("D = reset, X = swap"));
}

void FgBgWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 1.0));
    // Painted first, so the foreground square covers the shared area from 16 to 34.
    p.setBrush(opaque(background));
    p.drawRect(kBackgroundRect);
    p.setPen(QPen(QColor(200, 200, 200), 1.0));
    p.setBrush(opaque(foreground));
    p.drawRect(kForegroundRect);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.setPen(QColor(180, 180, 180));
    p.drawText(QPointF(0, 48), QStringLiteral("D"));
    p.drawText(QPointF(40, 11), QStringLiteral("X"));
}

void FgBgWidget::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    // Tested in the reverse of the paint order: (20, 20) lies in both squares and reports the
    // foreground, the one visible there.
    if (kForegroundRect.contains(pos))
        emit fgClicked();
    else if (kBackgroundRect.contains(pos))
        emit bgClicked();
}

} // namespace vesk
