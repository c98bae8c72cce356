#include "canvas/canvas_focus_guard.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include "canvas/canvas_widget.h"

namespace vesk {

CanvasFocusGuard::CanvasFocusGuard(CanvasWidget* canvas, QObject* parent)
    : QObject(parent), canvas_(canvas) {}

bool CanvasFocusGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn || !canvas_)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == canvas_ || widget->window() != canvas_->window())
        return false;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        return false;
    QTimer::singleShot(0, canvas_, [canvas = canvas_] {
        if (canvas && !canvas->hasFocus())
            canvas->setFocus(Qt::OtherFocusReason);
    });
    return false;
}

} // namespace vesk
