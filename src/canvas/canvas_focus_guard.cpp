#include "canvas/canvas_focus_guard.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

#include "canvas/canvas_widget.h"

namespace vesk {

CanvasFocusGuard::CanvasFocusGuard(CanvasWidget* canvas, QObject* parent)
    : QObject(parent), canvas_(canvas) {}

namespace {

// The text or number field a widget is, or lies in; null for any other widget.
QWidget* textFieldOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<QAbstractSpinBox*>(w))
            return w;
        if (qobject_cast<QLineEdit*>(w))
            return qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ? w->parentWidget() : w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

bool CanvasFocusGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && canvas_) {
        // A field in a window that is not active (a floating panel, which no window manager
        // activates on a click) would leave the keys with the canvas: the click gives the
        // field its window and the keyboard.
        QWidget* field = textFieldOf(qobject_cast<QWidget*>(watched));
        if (field && field->isEnabled() && (field->focusPolicy() & Qt::ClickFocus) &&
            !field->isActiveWindow()) {
            field->window()->activateWindow();
            field->setFocus(Qt::MouseFocusReason);
        }
        return false;
    }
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
