/*
 * Draws a preset folder's heading and reports left presses on it through toggled, passing id_.
 * Collapsing is a round trip: the press leaves collapsed_ as it is, and the arrow turns once the
 * owner calls setCollapsed and the heading repaints. Hover and drop highlight ask for their own
 * repaint, while the inline setters just store their value.
 */
#include "ui/panels/lasso_group_header.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

namespace vesk {

LassoGroupHeader::LassoGroupHeader(QWidget* parent) : QWidget(parent) {}

void LassoGroupHeader::setDropHighlight(bool on) {
    if (dropHighlight_ != on) {
        dropHighlight_ = on;
        update();
    }
}

void LassoGroupHeader::mousePressEvent(QMouseEvent* event) {
    // The signal goes out before the base class runs, so a receiver that clears this heading has
    // to defer the deletion.
    if (event->button() == Qt::LeftButton)
        emit toggled(id_);
    QWidget::mousePressEvent(event);
}

void LassoGroupHeader::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void LassoGroupHeader::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

void LassoGroupHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The drop highlight wins over hover.
    const QColor fill = dropHighlight_ ? QColor(70, 90, 120)
                        : hovered_     ? QColor(58, 58, 64)
                                       : QColor(44, 44, 48);
    painter.fillRect(rect(), fill);

    const QPolygonF arrow = collapsed_ ? QPolygonF({QPointF(6, 6), QPointF(12, 10), QPointF(6, 14)})
                                       : QPolygonF({QPointF(5, 7), QPointF(13, 7), QPointF(9, 13)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 200, 200));
    painter.drawPolygon(arrow);

    QFont font = painter.font();
    font.setPointSize(8);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(QColor(225, 225, 225));
    QString text = name_;
    // A count of 0 still shows, as "(0)"; the initial -1 leaves the name bare.
    if (count_ >= 0)
        text += QStringLiteral("  (%1)").arg(count_);
    painter.drawText(QRect(18, 0, width() - 5 - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace vesk
