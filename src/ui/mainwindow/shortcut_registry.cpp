#include "ui/mainwindow/shortcut_registry.h"

#include <QHash>

namespace vesk {

namespace {

const QHash<QString, QString>& defaultKeys() {
    static const QHash<QString, QString> keys = {
        {"file.new", "Ctrl+N"},
        {"file.open", "Ctrl+O"},
        {"file.close", "Ctrl+W"},
        {"file.closeAll", "Ctrl+Alt+W"},
        {"file.save", "Ctrl+S"},
        {"file.saveAs", "Ctrl+Shift+S"},
        {"file.revert", "F12"},
        {"file.exportPNG", ""},
        {"file.exportPNGTransparent", ""},
        {"file.exportJPG", ""},
        {"file.stats", "Ctrl+Shift+P"},
        {"file.exit", "Ctrl+Q"},
        {"edit.undo", "Ctrl+Z"},
        {"edit.redo", "Ctrl+Shift+Z"},
        {"edit.cut", "Ctrl+X"},
        {"edit.copy", "Ctrl+C"},
        {"edit.copyMerged", "Ctrl+Shift+C"},
        {"edit.paste", "Ctrl+V"},
        {"edit.freeTransform", "Ctrl+T"},
        {"edit.transformAgain", "Ctrl+Shift+T"},
        {"edit.transformAgainCopy", "Ctrl+Alt+Shift+T"},
        {"edit.fadeStroke", "Ctrl+Shift+F"},
        {"edit.flipHorizontal", "Ctrl+Alt+X"},
        {"edit.flipVertical", ""},
        {"edit.rotate90CW", ""},
        {"edit.rotate180", ""},
        {"edit.rotate90CCW", ""},
        {"edit.warp", ""},
        {"edit.preferences", "Ctrl+K"},
        // The canvas's own keys (the canvas widget matches them itself) and the selection
        // commands it also answers.
        {"select.all", "Ctrl+A"},
        {"select.deselect", "Ctrl+D"},
        {"select.inverse", "Ctrl+Shift+I"},
        {"select.quickMask", "Q"},
        {"select.maskPreview", "Alt+Q"},
        {"layer.invertMask", "Ctrl+I"},
        {"tool.move", "V"},
        {"tool.marquee", "M"},
        {"tool.lasso", "L"},
        {"tool.lassoPaint", "G"},
        {"tool.gradient", "Shift+G"},
        {"tool.brush", "B"},
        {"tool.text", "T"},
        {"tool.zoom", "Z"},
        {"tool.magicWand", "W"},
        {"tool.crop", "C"},
        {"tool.eyedropper", "I"},
        {"paint.selectEraserBrush", "E"},
        {"paint.selectSmudgeBrush", "N"},
        {"paint.eraserToggle", "Shift+E"},
        {"paint.prevToolPreset", ","},
        {"paint.nextToolPreset", "."},
        {"paint.cloneStampToggle", "S"},
        {"paint.brushSizeDown", "["},
        {"paint.brushSizeUp", "]"},
        {"paint.brushAngleCCW", "Left"},
        {"paint.brushAngleCW", "Right"},
        {"colour.swapFgBg", "X"},
        {"colour.resetFgBg", "D"},
        {"input.cycleNumberMode", "`"},
        {"input.cycleRightClickMode", "~"},
        {"canvas.rotate", "R"},
        {"liquify.push", "W"},
        {"liquify.twirl", "C"},
        {"liquify.pinch", "S"},
        {"liquify.expand", "B"},
        {"liquify.reconstruct", "E"},
        {"liquify.toggleMesh", "Ctrl+H"},
    };
    return keys;
}

} // namespace

ShortcutRegistry::ShortcutRegistry() {
    setKeyBindingLookup(this);
}

ShortcutRegistry::~ShortcutRegistry() {
    if (keyBindingLookup() == this)
        setKeyBindingLookup(nullptr);
}

ShortcutRegistry& ShortcutRegistry::instance() {
    static ShortcutRegistry registry;
    return registry;
}

bool ShortcutRegistry::matches(const QString& id, const QKeyEvent& event) {
    return keymatch::matches(instance().keyFor(id), event);
}

bool ShortcutRegistry::matchesIgnoringShift(const QString& id, const QKeyEvent& event) {
    return keymatch::matchesIgnoringShift(instance().keyFor(id), event);
}

bool ShortcutRegistry::matchesKeyOnly(const QString& id, const QKeyEvent& event) {
    return keymatch::matchesKeyOnly(instance().keyFor(id), event);
}

QString ShortcutRegistry::defaultKey(const QString& id) {
    return defaultKeys().value(id);
}

QKeySequence ShortcutRegistry::keyFor(const QString& id) const {
    const auto it = bindings_.find(id);
    if (it != bindings_.end())
        return it->second;
    return QKeySequence(defaultKey(id), QKeySequence::PortableText);
}

void ShortcutRegistry::bindAction(const QString& id, QAction* action) {
    if (!action)
        return;
    auto& list = actions_[id];
    std::erase_if(list, [](const QPointer<QAction>& a) { return a.isNull(); });
    list.emplace_back(action);
    action->setShortcut(keyFor(id));
}

void ShortcutRegistry::setBinding(const QString& id, const QKeySequence& key) {
    bindings_[id] = key;
    auto& list = actions_[id];
    std::erase_if(list, [](const QPointer<QAction>& a) { return a.isNull(); });
    for (const QPointer<QAction>& a : list)
        a->setShortcut(key);
    emit bindingChanged(id, key);
}

} // namespace vesk
