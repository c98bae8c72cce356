/*
 * Watches its parent through an event filter, matches the parent's rectangle whenever that may
 * have changed, and fills it with translucent black.
 */
#include "ui/widgets/dim_overlay.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace vesk {

DimOverlay::DimOverlay(QWidget* target) : QWidget(target), m_target(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    cover();
}

DimOverlay::~DimOverlay() {
    // m_target reads null once the target is gone, so the filter is only taken off a live widget.
    if (m_target)
        m_target->removeEventFilter(this);
}

void DimOverlay::cover() {
    if (!m_target)
        return;
    setGeometry(m_target->rect());
    raise();
}

bool DimOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ChildAdded:
        case QEvent::WindowStateChange:
            cover();
            break;
        default:
            break;
        }
    }
    return false;
}

void DimOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // 0.55 * 255 is 140.25, which rounds to an alpha of 140.
    p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(kDimming * 255))));
}

} // namespace vesk
