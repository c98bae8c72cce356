/*
 * Paints a tilted card from back to front: shadow, stacked cards, picture, outline, count badge.
 * The setters only store a value and schedule a repaint; the geometry is worked out anew in each
 * paint from the widget's size. Tilt and opacity are set once at the start and apply to everything
 * drawn after them.
 */
#include "ui/widgets/drag_ghost.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vesk {

DragGhost::DragGhost(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void DragGhost::setPixmap(const QPixmap& pixmap) {
    m_pixmap = pixmap;
    update();
}

void DragGhost::setCount(int count) {
    m_count = count;
    update();
}

void DragGhost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    const QPointF centre(w / 2.0, h / 2.0);
    // Rotation turns about the origin, so the origin is moved to the centre and back; the card
    // then tilts in place, four degrees anticlockwise.
    p.translate(centre);
    p.rotate(-4.0);
    p.translate(-centre);

    const QRectF card(QPointF(4, 4), QPointF(w - 5, h - 5));
    p.setOpacity(0.9);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawRoundedRect(QRectF(6, 7, w - 8, h - 8), 3, 3);

    if (m_count > 1) {
        // Two items give one card behind the front one; three or more give two.
        const int stacked = std::min(m_count - 1, 2);
        p.setPen(QPen(QColor(240, 240, 240, 150), 1));
        p.setBrush(QColor(30, 30, 32, 235));
        // The farthest card goes first, so that nearer ones overlap it.
        for (int k = stacked; k >= 1; --k)
            p.drawRoundedRect(card.translated(-5.0 * k, -5.0 * k), 3, 3);
    }

    if (!m_pixmap.isNull()) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(card, 3, 3);
        p.setClipPath(clip);
        // The picture fills the card and its excess is clipped: a 200x100 picture on a 91x71 card
        // scales by 0.71 to 142x71 and loses 25.5 on the left and right.
        const QSizeF scaled = QSizeF(m_pixmap.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(card.center().x() - scaled.width() / 2, card.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
        // This drops the clip, which would otherwise cut off the outer half of the outline's pen.
        p.restore();
    }

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(240, 240, 240, 210), 2));
    p.drawRoundedRect(card, 3, 3);

    if (m_count > 1) {
        QFont font = p.font();
        font.setPointSize(9);
        font.setBold(true);
        p.setFont(font);
        const QFontMetrics metrics(font);
        const QString text = QString::number(m_count);
        const int badgeWidth = std::max(metrics.horizontalAdvance(text) + 12, 20);
        const int badgeHeight = metrics.height() + 4;
        const QRectF badge(card.right() - 4 - badgeWidth, card.bottom() - 4 - badgeHeight, badgeWidth,
                           badgeHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe8, 0xb2, 0x5c));
        p.drawRoundedRect(badge, 4, 4);
        p.setPen(QColor(0x1a, 0x14, 0x0e));
        p.drawText(badge, Qt::AlignCenter, text);
    }
}

} // namespace vesk
