#pragma once

#include <QHash>
#include <QKeySequence>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace vesk {

class AppSettings;
class ShortcutRegistry;
struct SettingsKeyInfo;

// The preferences as they were when the settings dialog opened, for Cancel to write back.
struct SettingsSnapshot {
    // Every preferenceKeyTable() row marked for the snapshot, in table order, with the value
    // its getter gave.
    std::vector<std::pair<const char*, QVariant>> values;
    // The registry's user binding map, copied (later rebinding does not reach it).
    QHash<QString, QKeySequence> bindings;
    int numberKeyScope = 2;
};

// The settingsKeyTable() row of a key; null for a key without accessors.
const SettingsKeyInfo* findSettingsKey(const char* key);

SettingsSnapshot takeSettingsSnapshot(const AppSettings& settings, const ShortcutRegistry& registry);

// Writes every snapshot value back through its setter, in order; a setter whose value did not
// change writes and emits nothing.
void writeBackSnapshotValues(AppSettings& settings, const SettingsSnapshot& snapshot);

// Puts the bindings back: every rebindable action, in table order, gets its snapshot key, or
// its default when the snapshot has none for it; only the ones that differ are stored. An
// empty snapshot (taken before the table existed) changes nothing.
void revertShortcutBindings(ShortcutRegistry& registry, const QHash<QString, QKeySequence>& bindings);

} // namespace vesk
