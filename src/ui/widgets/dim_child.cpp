/*
 * Installs itself as an event filter on its parent, refits to it on each resize or added child,
 * and paints one flat, mostly black fill.
 */
#include "ui/widgets/dim_child.h"

#include <QEvent>
#include <QPainter>

namespace vesk {

DimChild::DimChild(QWidget* target) : QWidget(target), m_target(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    cover();
}

DimChild::~DimChild() {
    if (m_target)
        m_target->removeEventFilter(this);
}

void DimChild::cover() {
    if (!m_target)
        return;
    setGeometry(0, 0, m_target->width(), m_target->height());
    raise();
}

bool DimChild::eventFilter(QObject* watched, QEvent* event) {
    // A child added later is stacked on top, so cover() must raise this widget again.
    if (watched == m_target && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        cover();
    return false;
}

void DimChild::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 190));
}

} // namespace vesk
