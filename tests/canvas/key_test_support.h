#pragma once

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

#include "canvas/key_bindings.h"

namespace vesk::test {

// The canvas ids with their default keys, standing in for the main window's registry.
class DefaultKeyBindings : public KeyBindingLookup {
public:
    DefaultKeyBindings();
    ~DefaultKeyBindings() override;
    QKeySequence keyFor(const QString& id) const override { return keys.value(id); }
    QHash<QString, QKeySequence> keys;
};

// One key event sent straight to the widget.
inline bool sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false,
                    QEvent::Type type = QEvent::KeyPress, quint32 scanCode = 0) {
    QKeyEvent e(type, key, mods, scanCode, 0, 0, QString(), repeat);
    e.setAccepted(false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

inline void tapKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    sendKey(w, key, mods);
    sendKey(w, key, mods, false, QEvent::KeyRelease);
}

} // namespace vesk::test
