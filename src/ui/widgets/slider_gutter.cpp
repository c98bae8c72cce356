/*
 * Paints the optional dotted grip and a short text beside each labelled row. The setters store
 * state and request a repaint, and paintEvent works everything out afresh from that state and the
 * rows' current positions. Resizing and showing repaint too, because the rows may have moved by
 * then.
 */
#include "ui/widgets/slider_gutter.h"

#include <QPainter>

#include <algorithm>

namespace vesk {

SliderGutter::SliderGutter(QWidget* parent) : QWidget(parent) {}

void SliderGutter::setLabels(const QList<GutterLabel>& labels) {
    m_labels = labels;
    update();
}

void SliderGutter::setShowGrip(bool show) {
    m_showGrip = show;
    update();
}

void SliderGutter::setActiveRow(QWidget* row) {
    m_activeRow = row;
    m_hasActiveRow = row != nullptr;
    update();
}

void SliderGutter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = height();
    if (m_showGrip) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 150, 150, m_hovered ? 210 : 110));
        const int rows = std::max(3, h / 6);
        // Centres the dot column. A height of 60 gives 10 rows and a first y of 12, so the last
        // dot sits at 48, 12 from the bottom.
        int y = (h - 4 * rows + 4) / 2;
        for (int i = 0; i < rows; ++i) {
            p.drawEllipse(QRectF(0, y - 1, 2, 2));
            p.drawEllipse(QRectF(4, y - 1, 2, 2));
            y += 4;
        }
    }

    p.setPen(palette().color(QPalette::WindowText));
    const int x = m_showGrip ? 10 : 0;
    for (const GutterLabel& label : m_labels) {
        // The QPointer becomes null when its row widget is destroyed.
        if (!label.row)
            continue;
        p.setOpacity(m_hasActiveRow && label.row != m_activeRow ? 0.22 : 1.0);
        const QWidget* row = label.row;
        // Going through global coordinates finds the row's middle whatever parent the row has.
        const int cy = mapFromGlobal(row->mapToGlobal(QPoint(0, row->height() / 2))).y();
        p.drawText(QRect(x, cy - 8, 14, 16), Qt::AlignLeft | Qt::AlignVCenter, label.text);
    }
}

void SliderGutter::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SliderGutter::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void SliderGutter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

void SliderGutter::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update();
}

} // namespace vesk
