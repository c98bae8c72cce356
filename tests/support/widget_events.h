#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vesk::test {

// A mouse event sent straight to the widget, its global position mapped from the widget's.
inline void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

} // namespace vesk::test
