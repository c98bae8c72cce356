/*
 * Redirects wheel events from sliders, spin boxes and combo boxes to the nearest enclosing scroll
 * area. The installer puts one shared filter on the controls that exist under a root, and the
 * filter walks up the parents of whichever control received the event.
 */
#include "ui/widgets/wheel_blocker.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QSlider>
#include <QWidget>

namespace vesk {

WheelBlocker::WheelBlocker(QObject* parent) : QObject(parent) {}

bool WheelBlocker::eventFilter(QObject* watched, QEvent* event) {
    // While a forwarded event is being delivered, the filter lets wheel events through, so
    // forwarding cannot re-enter itself.
    if (event->type() != QEvent::Wheel || m_forwarding)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return true;
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area)
            continue;
        if (QWidget* viewport = area->viewport()) {
            m_forwarding = true;
            QCoreApplication::sendEvent(viewport, event);
            m_forwarding = false;
        }
        // Only the innermost scroll area gets the event, even when areas are nested.
        break;
    }
    return true;
}

namespace ui {

void installWheelBlocker(QWidget* root, QObject* owner) {
    if (!root)
        return;
    auto* blocker = new WheelBlocker(owner ? owner : root);
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets)
        if (qobject_cast<QSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(blocker);
}

} // namespace ui

} // namespace vesk
