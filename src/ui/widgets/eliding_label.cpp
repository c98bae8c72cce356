/*
 * Keeps the full text and the suffix apart from what QLabel shows, and rebuilds the shown string
 * whenever the text or the width changes.
 */
#include "ui/widgets/eliding_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <algorithm>

namespace vesk {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent) {
    // With the width hint ignored, a long text cannot push the layout wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void ElidingLabel::setFullText(const QString& text, const QString& suffix) {
    m_fullText = text;
    m_suffix = suffix;
    updateElidedText();
}

void ElidingLabel::updateElidedText() {
    const QFontMetrics metrics(font());
    // A width of 100 with a suffix of 30 leaves 70 for the text; a width of 20 leaves 0, not a
    // negative number.
    const int available = std::max(width() - metrics.horizontalAdvance(m_suffix), 0);
    QString shown = metrics.elidedText(m_fullText, Qt::ElideRight, available);
    setText(shown + m_suffix);
}

QSize ElidingLabel::minimumSizeHint() const {
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateElidedText();
}

} // namespace vesk
