/*
 * Prepares the heading font once, then at each paint centres the title by its measured width and
 * draws a fading hairline on either side.
 */
#include "ui/widgets/section_header.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace vesk {

SectionHeader::SectionHeader(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
    QFont f = font();
    f.setWeight(QFont::Bold);
    // A font sized in pixels reports -1 here and keeps its size.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() + 1);
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    setFont(f);
    setMinimumHeight(QFontMetrics(f).height() + 18);
}

void SectionHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int w = width();
    const int h = height();
    const int tw = QFontMetrics(font()).horizontalAdvance(m_title);
    const int left = w / 2 - tw / 2;
    p.setPen(QColor(236, 226, 208));
    p.drawText(QRect(left, 0, tw, h), Qt::AlignCenter, m_title);

    const int y = h / 2;
    const QColor faded(196, 178, 146, 0);
    const QColor strong(196, 178, 146, 150);
    // With a width of 300 and a title of 100, left is 100 and the hairline covers x = 4 to 85. At
    // left = 25 or less it is dropped.
    if (left - 18 > 7) {
        QLinearGradient g(4, 0, left - 14, 0);
        g.setColorAt(0, faded);
        g.setColorAt(1, strong);
        p.fillRect(QRect(QPoint(4, y), QPoint(left - 15, y)), g);
    }
    const int start = w / 2 + tw / 2 + 14;
    const int end = w - 4;
    if (start < end) {
        // Runs from right to left, so the same stops mirror the left side, strongest beside the
        // title.
        QLinearGradient g(w - 4, 0, start, 0);
        g.setColorAt(0, faded);
        g.setColorAt(1, strong);
        p.fillRect(QRect(QPoint(start, y), QPoint(w - 5, y)), g);
    }
}

} // namespace vesk
