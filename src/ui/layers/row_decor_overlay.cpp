/*
 * Paints up to three independent marks over a row from flags that setState stores before asking
 * for a repaint. The sheet takes its size and its place on top once, at construction, so the row
 * must resize it, and raise it again above children made later.
 */
#include "ui/layers/row_decor_overlay.h"

#include <QPainter>

namespace vesk {

RowDecorOverlay::RowDecorOverlay(QWidget* row) : QWidget(row) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(row->rect());
    raise();
}

void RowDecorOverlay::setState(bool clipped, bool clipHover, bool active) {
    clipped_ = clipped;
    clipHover_ = clipHover;
    active_ = active;
    update();
}

void RowDecorOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor colour = accent();
    if (active_) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(colour, 1.0, Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one past the rectangle's size: at width 200 it covers
        // columns 0 to 198.
        p.drawRect(QRect(0, 0, width() - 2, height() - 2));
    }
    if (clipped_) {
        // A bent arrow at the left edge, pointing down to the layer it clips to.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(colour, 1.6, Qt::SolidLine));
        // The arrow keeps its size and follows the middle: at height 40 its shaft runs from 16 to
        // 24.
        const int c = height() / 2;
        p.drawLine(QPointF(3, c - 4), QPointF(8, c - 4));
        p.drawLine(QPointF(3, c - 4), QPointF(3, c + 4));
        p.drawLine(QPointF(3, c + 4), QPointF(1, c + 1));
        p.drawLine(QPointF(3, c + 4), QPointF(5, c + 1));
    }
    if (clipHover_) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRect(0, height() - 3, width(), 3), colour);
    }
}

} // namespace vesk
