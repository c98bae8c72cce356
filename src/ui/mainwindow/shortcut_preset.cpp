/*
 * Turns a set of key bindings into a JSON object and back, and loads one into a registry. Writing
 * keeps just the keys that differ from their defaults; loading makes up for that by resetting the
 * registry first, so a command absent from the file ends on its default key. Writing and reading
 * consult the process-wide command table, while loading works on the registry it is given.
 */
#include "ui/mainwindow/shortcut_preset.h"

#include "ui/mainwindow/shortcut_registry.h"

#include <QJsonValue>

namespace vesk {

namespace {
const QString kPresetKind = QStringLiteral("vesk.shortcuts");
} // namespace

QJsonObject writeShortcutPreset(const ShortcutPreset& preset) {
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kPresetKind);
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("name"), preset.name);
    // QJsonObject keeps its members sorted, so the table order cannot survive into the file
    // text; readers do not depend on it.
    QJsonObject bindings;
    for (const ShortcutAction& a : ShortcutRegistry::instance().actions()) {
        if (a.kind == ShortcutKind::Fixed)
            continue;
        const auto it = preset.bindings.constFind(a.id);
        // An empty sequence is not a missing entry: a command whose default key was taken away
        // differs from that default and is written as "".
        if (it == preset.bindings.constEnd() || *it == a.defaultKey)
            continue;
        bindings.insert(a.id, it->toString(QKeySequence::PortableText));
    }
    o.insert(QStringLiteral("bindings"), bindings);
    return o;
}

bool readShortcutPreset(const QJsonObject& object, ShortcutPreset& out) {
    if (object.value(QStringLiteral("kind")).toString() != kPresetKind)
        return false;
    const QJsonValue name = object.value(QStringLiteral("name"));
    out.name = name.isString() ? name.toString() : QStringLiteral("Unnamed");
    out.bindings.clear();
    const ShortcutRegistry& registry = ShortcutRegistry::instance();
    // A missing or non-object "bindings" reads as an empty object, so such a preset is still
    // accepted and stands for the default keys.
    const QJsonObject bindings = object.value(QStringLiteral("bindings")).toObject();
    for (auto it = bindings.constBegin(); it != bindings.constEnd(); ++it) {
        if (!registry.findAction(it.key()))
            continue;
        const QString text = it.value().toString();
        out.bindings.insert(it.key(),
                            text.isEmpty() ? QKeySequence() : QKeySequence(text, QKeySequence::PortableText));
    }
    return true;
}

void applyShortcutPreset(ShortcutRegistry& registry, const ShortcutPreset& preset) {
    registry.reapplyAll();
    for (const ShortcutAction& a : registry.actions()) {
        const auto it = preset.bindings.constFind(a.id);
        if (it != preset.bindings.constEnd())
            registry.setBinding(a.id, *it);
    }
}

} // namespace vesk
