#include "app/press_hold_disabler.h"

#include "platform/pen_service_property.h"

#include <QEvent>
#include <QWidget>

namespace vesk {

bool PressHoldDisabler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // A shown window already has its native window; this never creates one for a child.
        if (w->isWindow())
            platform::setPenServiceProperty(uintptr_t(w->internalWinId()), platform::kPenServiceFlags);
    }
    return false;
}

} // namespace vesk
