#pragma once

#include "ui/mainwindow/shortcut_registry.h"

#include <QAction>
#include <QMenu>
#include <QString>

namespace vesk {

// One menu entry: the label, the registry id (empty for none) and the command, connected with
// the receiver as context so the connection ends with it. An entry with an id carries the
// id's current key and follows its rebinding.
template <typename Receiver, typename Slot>
QAction* makeEntry(QMenu* menu, const QString& label, const QString& id, Receiver* receiver, Slot slot) {
    QAction* action = menu->addAction(label);
    QObject::connect(action, &QAction::triggered, receiver, slot);
    if (!id.isEmpty())
        ShortcutRegistry::instance().bindAction(id, action);
    return action;
}

// An entry without a command of its own yet (or whose command is connected by the caller).
inline QAction* makeEntry(QMenu* menu, const QString& label, const QString& id = QString()) {
    QAction* action = menu->addAction(label);
    if (!id.isEmpty())
        ShortcutRegistry::instance().bindAction(id, action);
    return action;
}

} // namespace vesk
