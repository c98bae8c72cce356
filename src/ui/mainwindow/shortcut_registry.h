#pragma once

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "canvas/key_bindings.h"

#include <cstdint>
#include <memory>
#include <vector>

class QSettings;

namespace vesk {

class StatsStore;

// Who reacts to a command's key (ShortcutAction::kind).
struct ShortcutKind {
    enum : int32_t {
        // One or more QActions carry the key (bound with ShortcutRegistry::bindAction).
        Menu = 0,
        // No QAction carries it: the widget that handles the key (mostly the canvas) compares
        // key presses with the id's current binding.
        CanvasKey = 1,
        // A gesture or key group that cannot be rebound; listed for the user only.
        Fixed = 2,
    };
};

// One entry of the command table.
struct ShortcutAction {
    QString id;              // "file.save"; fixed rows "fixed." and their position in the table
    QString label;           // settings dialog and conflict messages
    QString category;        // heading on the settings dialog's Shortcuts page
    QKeySequence defaultKey; // always empty for fixed rows
    int32_t kind = ShortcutKind::Menu;
    QString keysText; // fixed rows: the gesture shown instead of a key ("Space + Drag")
    QString context = QStringLiteral("global"); // keys are unique within one context
};

// The process-wide table of every keyboard command: ids, labels, categories, default keys,
// kinds and contexts, with the user's current bindings. Changed bindings are stored under
// "shortcuts/" + id in portable text ("" for a removed key; a default is never stored), pushed
// into the QActions bound under the id and announced by bindingChanged. Widgets below the main
// window read the bindings through the KeyBindingLookup the process-wide registry installs.
// GUI thread only.
class ShortcutRegistry : public QObject, public KeyBindingLookup {
    Q_OBJECT

public:
    // The process-wide registry on the program's settings store, made on first use and
    // destroyed at exit; it counts rebinding in the process-wide statistics.
    static ShortcutRegistry& instance();
    // A registry of its own over `store` (tests; the process-wide one uses instance()):
    // rebinding counts into `stats` when given. It installs no key lookup.
    ShortcutRegistry(std::unique_ptr<QSettings> store, StatsStore* stats);
    // The same over a command table of the caller's (tests of the pages that list the table);
    // fixed rows take their id from their position, as in the program's own table.
    ShortcutRegistry(std::unique_ptr<QSettings> store, StatsStore* stats, const QList<ShortcutAction>& table);
    ~ShortcutRegistry() override;

    // The default key of an id in portable text; empty when the id has none or is unknown.
    static QString defaultKey(const QString& id);
    // The current key of an id (KeyBindingLookup); the same as binding().
    QKeySequence keyFor(const QString& id) const override;

    // Key event tests against the id's current binding in the process-wide registry
    // (see canvas/key_bindings.h).
    static bool matches(const QString& id, const QKeyEvent& event);
    static bool matchesIgnoringShift(const QString& id, const QKeyEvent& event);
    static bool matchesKeyOnly(const QString& id, const QKeyEvent& event);

    // The entry of an id, fixed rows included; null when unknown.
    const ShortcutAction* findAction(const QString& id) const;
    // The id's current key; empty for unknown ids, fixed rows and removed keys.
    QKeySequence binding(const QString& id) const;
    // The whole table in its order, and a copy of the current bindings (kinds 0 and 1).
    const QList<ShortcutAction>& actions() const { return actions_; }
    QHash<QString, QKeySequence> bindings() const { return bindings_; }

    // Registers an action under an id (not checked against the table) and gives it the id's
    // current key at once. Null is ignored; a destroyed action drops out on the next change.
    void bindAction(const QString& id, QAction* action);
    // The live actions bound under an id, in binding order; destroyed ones are dropped.
    QList<QAction*> liveActions(const QString& id);
    // The entries that would lose their key if `sequence` went to `id`: same context (the id's,
    // or "global" for an unknown id), not fixed, not the id itself, bound to exactly the
    // sequence; in table order. Empty for an empty sequence.
    QList<ShortcutAction> conflictsFor(const QKeySequence& sequence, const QString& id) const;
    // The user's rebinding: clears the key from the conflicting entries of the id's context,
    // stores it for the id and counts one "keysRebound". Nothing for unknown ids, fixed rows
    // or the key the id already has.
    void setBinding(const QString& id, const QKeySequence& sequence);
    // Stores one binding as given: no conflict clearing, no count. Unknown ids are ignored.
    void storeBinding(const QString& id, const QKeySequence& sequence);
    // Every command back to its default key; one bindingChanged per entry that changes.
    // Stored keys of ids the table does not know stay in the store.
    void reapplyAll();
    // The reset the settings dialog offers; the same as reapplyAll.
    void resetAllToDefaults() { reapplyAll(); }

    // "text (key)" with the native text of the id's key in the process-wide registry; the
    // text alone when the id has no key.
    static QString withShortcutHint(const QString& text, const QString& id);
    // "text<tab>key": a menu shows the key in its shortcut column without a QAction carrying it.
    static QString withShortcutColumn(const QString& text, const QString& id);

signals:
    // After every stored change.
    void bindingChanged(const QString& id, const QKeySequence& seq);

private:
    void registerDefaults();
    void addAction(const char* id, const QString& label, const QString& category, const char* keyText,
                   int32_t kind, const QString& context);
    void addFixed(const QString& label, const QString& category, const QString& keysText);
    void readStoredBindings();
    void applyToActions(const QString& id, const QKeySequence& sequence);

    QList<ShortcutAction> actions_;
    QHash<QString, int> index_;
    QHash<QString, QKeySequence> bindings_;
    QHash<QString, std::vector<QPointer<QAction>>> boundActions_;
    std::unique_ptr<QSettings> store_;
    StatsStore* stats_ = nullptr;
};

} // namespace vesk
