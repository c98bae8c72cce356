#include "ui/widgets/dim_overlay.h"

#include "ui/widgets/dialog_functions.h"

#include <QEvent>

namespace vesk {

DimOverlay::DimOverlay(QWidget* target)
    : QWidget(target, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_target(target) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWindowOpacity(0.55);
    ui::setBlackBackground(this);
    target->installEventFilter(this);
    setGeometry(target->frameGeometry());
}

DimOverlay::~DimOverlay() {
    if (m_target)
        m_target->removeEventFilter(this);
}

bool DimOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            setGeometry(m_target->frameGeometry());
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace vesk
