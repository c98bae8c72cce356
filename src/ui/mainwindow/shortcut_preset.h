#pragma once

#include <QHash>
#include <QJsonObject>
#include <QKeySequence>
#include <QString>

#include <vector>

namespace vesk {

class ShortcutRegistry;

// A named set of key bindings the user saved and can load again. An empty sequence means the
// command has no key.
struct ShortcutPreset {
    QString name;
    QHash<QString, QKeySequence> bindings;
    // The program's own presets, which have no file and cannot be deleted.
    bool builtIn = false;
    // The preset's file; empty for a built-in one.
    QString path;
};

// The preset file's JSON object: "kind" "vesk.shortcuts", "version" 1, "name", and "bindings"
// with one member per command whose key differs from its default (portable text, "" for no
// key), in table order. Ids the table does not know are not written.
QJsonObject writeShortcutPreset(const ShortcutPreset& preset);
// False, leaving `out` as it was, unless "kind" is exactly "vesk.shortcuts". Otherwise fills
// it: "name" or "Unnamed"; every member of "bindings" whose name is an id of the table (fixed
// rows included), a non-string value reading as no key. "version" is not read.
bool readShortcutPreset(const QJsonObject& object, ShortcutPreset& out);
// Loads a preset into the registry: every command back to its default, then the preset's
// bindings through ShortcutRegistry::setBinding in table order, so that one file always gives
// the same keys (a key the file gives to two commands of one context ends on the later one).
void applyShortcutPreset(ShortcutRegistry& registry, const ShortcutPreset& preset);

// The settings dialog's preset list (defined with its Shortcuts page):
// the program's own presets, listed before the user's: "Vesk Paint Default", no bindings.
std::vector<ShortcutPreset> builtInShortcutPresets();
// A user preset of the registry's current bindings, with no file yet.
ShortcutPreset presetFromCurrentBindings(const ShortcutRegistry& registry, const QString& name);
// Writes the preset into the shortcut preset folder as presetFileStem(name) + ".json". The path
// after a durable commit; empty on any failure, which leaves an earlier file as it was.
QString writeShortcutPresetFile(const ShortcutPreset& preset);

} // namespace vesk
