#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vesk::test {

// A mouse event sent straight to the widget, its global position mapped from the widget's.
inline void sendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// A left-button drag from one point to another in equal steps, pressed and released: a stroke
// as the mouse paints it.
inline void mouseStroke(QWidget* w, QPointF from, QPointF to, int steps = 10) {
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        sendMouse(w, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton,
                  Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace vesk::test
