#pragma once

#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include "canvas/key_bindings.h"

#include <map>
#include <vector>

namespace vesk {

// The process-wide table of keyboard commands, as far as the menus need it now: the default
// keys of the menu ids and the actions bound under them. Rebinding updates every bound
// action of the id at once. The full table (labels, categories, kinds, contexts, the user's
// stored bindings and conflict checks) grows here. GUI thread only.
class ShortcutRegistry : public QObject, public KeyBindingLookup {
    Q_OBJECT

public:
    static ShortcutRegistry& instance();

    // The default key of an id in portable text; empty when the id has none or is unknown.
    static QString defaultKey(const QString& id);
    // The current key of an id: the user's binding, else the default.
    QKeySequence keyFor(const QString& id) const override;

    // Key event tests against the id's current binding (see canvas/key_bindings.h).
    static bool matches(const QString& id, const QKeyEvent& event);
    static bool matchesIgnoringShift(const QString& id, const QKeyEvent& event);
    static bool matchesKeyOnly(const QString& id, const QKeyEvent& event);
    // Registers an action under an id and gives it the id's current key. Null is ignored;
    // a destroyed action drops out.
    void bindAction(const QString& id, QAction* action);
    // Gives the id a new key (empty removes it) and updates every action bound under it.
    void setBinding(const QString& id, const QKeySequence& key);

signals:
    void bindingChanged(const QString& id, const QKeySequence& key);

private:
    ShortcutRegistry();
    ~ShortcutRegistry() override;

    std::map<QString, QKeySequence> bindings_;
    std::map<QString, std::vector<QPointer<QAction>>> actions_;
};

} // namespace vesk
