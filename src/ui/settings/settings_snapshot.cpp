/*
 * Copies the marked preferences, the user's key bindings and the number-key scope into a plain
 * struct, and writes values and bindings back from it. Taking the snapshot and writing back its
 * values both reach a setting through findSettingsKey(), by its key text. Bindings are restored
 * separately, through the registry.
 */
#include "ui/settings/settings_snapshot.h"

#include "settings/app_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/preference_keys.h"

#include <cstring>

namespace vesk {

const SettingsKeyInfo* findSettingsKey(const char* key) {
    for (const SettingsKeyInfo& row : settingsKeyTable())
        if (std::strcmp(row.key, key) == 0)
            return &row;
    return nullptr;
}

SettingsSnapshot takeSettingsSnapshot(const AppSettings& settings, const ShortcutRegistry& registry) {
    SettingsSnapshot snapshot;
    for (const PreferenceKey& p : preferenceKeyTable()) {
        if (!p.snapshot)
            continue;
        // A marked key without accessors is left out, so the write-back never meets it.
        if (const SettingsKeyInfo* row = findSettingsKey(p.key))
            snapshot.values.emplace_back(p.key, row->get(settings));
    }
    snapshot.bindings = registry.bindings();
    snapshot.numberKeyScope = settings.numberKeyScope();
    return snapshot;
}

void writeBackSnapshotValues(AppSettings& settings, const SettingsSnapshot& snapshot) {
    for (const auto& [key, value] : snapshot.values)
        if (const SettingsKeyInfo* row = findSettingsKey(key))
            row->set(settings, value);
}

void revertShortcutBindings(ShortcutRegistry& registry, const QHash<QString, QKeySequence>& bindings) {
    if (bindings.isEmpty())
        return;
    // A copy: storing a binding must not disturb the walk.
    const QList<ShortcutAction> actions = registry.actions();
    for (const ShortcutAction& a : actions) {
        if (a.kind == ShortcutKind::Fixed)
            continue;
        const auto it = bindings.constFind(a.id);
        // If Ctrl+K was set after the snapshot on an action with no entry there, the target is its
        // default key.
        const QKeySequence target = it != bindings.cend() ? *it : a.defaultKey;
        if (target != registry.binding(a.id))
            registry.storeBinding(a.id, target);
    }
}

} // namespace vesk
