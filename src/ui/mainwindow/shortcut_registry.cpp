/*
 * Holds the command table and the keys now bound to it, and keeps three places in step with each
 * change: the settings store, the QActions and the listeners of bindingChanged. A constructor
 * fills the table with default keys and then lays the stored keys over them; after that the table
 * stays fixed and just the bindings move. Changes funnel through storeBinding: setBinding reaches
 * it after taking the key from other commands, reapplyAll directly. Code that handles key presses
 * itself asks for the current binding at each event, so it needs no update when a key changes.
 */
#include "ui/mainwindow/shortcut_registry.h"

#include "document/document_stats.h"

#include <QSettings>

namespace vesk {

namespace {

constexpr int32_t kMenu = ShortcutKind::Menu;
constexpr int32_t kKey = ShortcutKind::CanvasKey;
constexpr int32_t kFixed = ShortcutKind::Fixed;

// One row of the built-in table. Fixed rows have no id (it comes from their position) and
// carry their gesture text where commands carry their default key.
struct DefaultRow {
    const char* id;
    const char* label;
    const char* category;
    const char* key; // portable text; "" for none. Fixed rows: the gesture text
    int32_t kind;
    const char* context;
};

constexpr const char* kGlobal = "global";
// Contexts let one key serve two commands: "W" belongs to both tool.magicWand and liquify.push,
// and conflictsFor does not report either for the other because it compares entries of the same
// context only.
constexpr const char* kLiquify = "liquify";
constexpr const char* kCatFixed = "Canvas (fixed)";
constexpr const char* kCatNumbers = "Number Keys (fixed - mode button on tool options bar)";

// The order is the order of the settings dialog's Shortcuts page, and fixed rows take their
// id from their position in it: append, never insert.
constexpr DefaultRow kDefaultTable[] = {
    {"file.new", "New", "File", "Ctrl+N", kMenu, kGlobal},
    {"file.open", "Open", "File", "Ctrl+O", kMenu, kGlobal},
    {"file.close", "Close", "File", "Ctrl+W", kMenu, kGlobal},
    {"file.closeAll", "Close All", "File", "Ctrl+Alt+W", kMenu, kGlobal},
    {"file.save", "Save", "File", "Ctrl+S", kMenu, kGlobal},
    {"file.saveAs", "Save As", "File", "Ctrl+Shift+S", kMenu, kGlobal},
    {"file.revert", "Revert", "File", "F12", kMenu, kGlobal},
    {"file.exportPNG", "Export PNG", "File", "", kMenu, kGlobal},
    {"file.exportPNGTransparent", "Export PNG (Transparent)", "File", "", kMenu, kGlobal},
    {"file.exportJPG", "Export JPG", "File", "", kMenu, kGlobal},
    {"file.stats", "Painting Statistics", "File", "Ctrl+Shift+P", kMenu, kGlobal},
    {"file.exit", "Exit", "File", "Ctrl+Q", kMenu, kGlobal},

    {"edit.undo", "Undo", "Edit", "Ctrl+Z", kMenu, kGlobal},
    {"edit.redo", "Redo", "Edit", "Ctrl+Shift+Z", kMenu, kGlobal},
    {"edit.cut", "Cut", "Edit", "Ctrl+X", kMenu, kGlobal},
    {"edit.copy", "Copy", "Edit", "Ctrl+C", kMenu, kGlobal},
    {"edit.copyMerged", "Copy Merged", "Edit", "Ctrl+Shift+C", kMenu, kGlobal},
    {"edit.paste", "Paste", "Edit", "Ctrl+V", kMenu, kGlobal},
    {"edit.freeTransform", "Free Transform", "Edit", "Ctrl+T", kMenu, kGlobal},
    {"edit.transformAgain", "Transform Again", "Edit", "Ctrl+Shift+T", kMenu, kGlobal},
    {"edit.transformAgainCopy", "Transform Again Copied", "Edit", "Ctrl+Alt+Shift+T", kMenu, kGlobal},
    {"edit.fadeStroke", "Fade Stroke", "Edit", "Ctrl+Shift+F", kMenu, kGlobal},
    {"edit.flipHorizontal", "Flip Horizontal", "Edit", "Ctrl+Alt+X", kMenu, kGlobal},
    {"edit.flipVertical", "Flip Vertical", "Edit", "", kMenu, kGlobal},
    {"edit.rotate90CW", "Rotate 90 CW", "Edit", "", kMenu, kGlobal},
    {"edit.rotate180", "Rotate 180", "Edit", "", kMenu, kGlobal},
    {"edit.rotate90CCW", "Rotate 90 CCW", "Edit", "", kMenu, kGlobal},
    {"edit.warp", "Warp", "Edit", "", kMenu, kGlobal},
    {"edit.preferences", "Preferences", "Edit", "Ctrl+K", kMenu, kGlobal},

    {"select.all", "Select All", "Select", "Ctrl+A", kMenu, kGlobal},
    {"select.deselect", "Deselect", "Select", "Ctrl+D", kMenu, kGlobal},
    {"select.inverse", "Inverse", "Select", "Ctrl+Shift+I", kMenu, kGlobal},
    {"select.hideEdges", "Hide Selection Edges", "Select", "Ctrl+H", kMenu, kGlobal},
    {"select.quickMask", "Quick Mask", "Select", "Q", kKey, kGlobal},
    {"select.maskPreview", "Mask Preview (greyscale)", "Select", "Alt+Q", kKey, kGlobal},

    {"layer.new", "New Layer", "Layer", "F2", kMenu, kGlobal},
    {"layer.duplicate", "Duplicate Layer", "Layer", "Ctrl+J", kMenu, kGlobal},
    {"layer.extractStroke", "Extract Stroke to New Layer", "Layer", "Shift+F", kMenu, kGlobal},
    {"layer.group", "Group Layers", "Layer", "Ctrl+G", kMenu, kGlobal},
    {"layer.ungroup", "Ungroup Layers", "Layer", "Ctrl+Shift+G", kMenu, kGlobal},
    {"layer.mergeDown", "Merge Down", "Layer", "Ctrl+E", kMenu, kGlobal},
    {"layer.mergeSelected", "Merge Selected / Down to Bottom", "Layer", "Ctrl+Shift+E", kMenu, kGlobal},
    {"layer.stampVisible", "Stamp Visible", "Layer", "Ctrl+Alt+Shift+E", kMenu, kGlobal},
    {"layer.clippingMask", "Create/Release Clipping Mask", "Layer", "Ctrl+Alt+G", kMenu, kGlobal},
    {"layer.toggleVisibility", "Toggle Layer Visibility", "Layer", "Ctrl+Alt+A", kMenu, kGlobal},
    {"layer.lockTransparency", "Lock Transparency", "Layer", "", kMenu, kGlobal},
    {"layer.selectAbove", "Select Layer Above", "Layer", "Alt+]", kMenu, kGlobal},
    {"layer.selectBelow", "Select Layer Below", "Layer", "Alt+[", kMenu, kGlobal},
    {"layer.fillForeground", "Fill with Foreground", "Layer", "Alt+Backspace", kMenu, kGlobal},
    {"layer.fillBackground", "Fill with Background", "Layer", "Ctrl+Backspace", kMenu, kGlobal},
    {"layer.fillForegroundPreserve", "Fill with Foreground, Preserve Transparency", "Layer",
     "Shift+Alt+Backspace", kMenu, kGlobal},
    {"layer.clear", "Clear", "Layer", "Backspace", kMenu, kGlobal},
    {"layer.delete", "Delete Layer", "Layer", "Delete", kMenu, kGlobal},
    {"layer.invertMask", "Invert", "Layer", "Ctrl+I", kKey, kGlobal},

    {"image.canvasSize", "Canvas Size", "Image", "Ctrl+Alt+C", kMenu, kGlobal},
    {"image.imageSize", "Image Size", "Image", "Ctrl+Alt+I", kMenu, kGlobal},
    {"image.flipCanvasHorizontal", "Flip Canvas Horizontal", "Image", "Ctrl+Alt+Shift+X", kMenu, kGlobal},
    {"image.adjustLevels", "Levels (destructive)", "Image", "Ctrl+L", kMenu, kGlobal},
    {"image.adjustCurves", "Curves (destructive)", "Image", "Ctrl+M", kMenu, kGlobal},
    {"image.adjustHueSaturation", "Hue/Saturation (destructive)", "Image", "Ctrl+U", kMenu, kGlobal},

    {"filter.last", "Last Filter", "Filter", "Ctrl+F", kMenu, kGlobal},
    {"filter.lastSettings", "Last Filter with Settings", "Filter", "Ctrl+Alt+F", kMenu, kGlobal},
    {"filter.liquify", "Liquify", "Filter", "Ctrl+Shift+X", kMenu, kGlobal},

    {"view.fitWindow", "Fit to Window", "View", "Ctrl+Alt+1", kMenu, kGlobal},
    {"view.actualPixels", "Actual Pixels", "View", "Ctrl+1", kMenu, kGlobal},
    {"view.zoomIn", "Zoom In", "View", "Ctrl+=", kMenu, kGlobal},
    {"view.zoomOut", "Zoom Out", "View", "Ctrl+-", kMenu, kGlobal},
    {"view.mirror", "Mirror View", "View", "Ctrl+Alt+Z", kMenu, kGlobal},
    {"view.resetRotation", "Reset Rotation", "View", "Escape", kMenu, kGlobal},
    {"view.screenMode", "Cycle Fullscreen Mode", "View", "F", kMenu, kGlobal},
    {"view.greyscaleProof", "Greyscale Proof", "View", "Ctrl+Y", kMenu, kGlobal},
    {"view.gigaCrosshair", "Giga Crosshair", "View", "Ctrl+Shift+H", kMenu, kGlobal},

    {"window.nextDoc", "Next Document", "Window", "Ctrl+Tab", kMenu, kGlobal},
    {"window.prevDoc", "Previous Document", "Window", "Ctrl+Shift+Tab", kMenu, kGlobal},
    {"window.nextPage", "Next Sketchbook Page", "Window", "Ctrl+Right", kMenu, kGlobal},
    {"window.prevPage", "Previous Sketchbook Page", "Window", "Ctrl+Left", kMenu, kGlobal},

    {"tool.move", "Move Tool", "Tools", "V", kKey, kGlobal},
    {"tool.marquee", "Marquee Tool", "Tools", "M", kKey, kGlobal},
    {"tool.lasso", "Lasso Tool", "Tools", "L", kKey, kGlobal},
    {"tool.lassoPaint", "Lasso Paint", "Tools", "G", kKey, kGlobal},
    {"tool.gradient", "Gradient Tool", "Tools", "Shift+G", kKey, kGlobal},
    {"tool.brush", "Brush Tool", "Tools", "B", kKey, kGlobal},
    {"tool.text", "Text Tool", "Tools", "T", kKey, kGlobal},
    {"tool.zoom", "Zoom Tool", "Tools", "Z", kKey, kGlobal},
    {"tool.magicWand", "Magic Wand Tool", "Tools", "W", kKey, kGlobal},
    {"tool.crop", "Crop Tool", "Tools", "C", kKey, kGlobal},
    {"tool.eyedropper", "Eyedropper (hold, release to pick)", "Tools", "I", kKey, kGlobal},

    {"paint.selectEraserBrush", "Select Eraser Brush", "Painting / Colour", "E", kKey, kGlobal},
    {"paint.selectSmudgeBrush", "Select Smudge Brush", "Painting / Colour", "N", kKey, kGlobal},
    {"paint.eraserToggle", "Eraser Mode Toggle", "Painting / Colour", "Shift+E", kKey, kGlobal},
    {"paint.prevToolPreset", "Previous Tool Preset", "Painting / Colour", ",", kKey, kGlobal},
    {"paint.nextToolPreset", "Next Tool Preset", "Painting / Colour", ".", kKey, kGlobal},
    {"paint.cloneStampToggle", "Clone Stamp Toggle", "Painting / Colour", "S", kKey, kGlobal},
    {"paint.brushSizeDown", "Brush Size Down", "Painting / Colour", "[", kKey, kGlobal},
    {"paint.brushSizeUp", "Brush Size Up", "Painting / Colour", "]", kKey, kGlobal},
    {"paint.brushAngleCCW", "Rotate Brush Tip Anticlockwise", "Painting / Colour", "Left", kKey, kGlobal},
    {"paint.brushAngleCW", "Rotate Brush Tip Clockwise", "Painting / Colour", "Right", kKey, kGlobal},
    {"colour.swapFgBg", "Swap FG/BG", "Painting / Colour", "X", kKey, kGlobal},
    {"colour.resetFgBg", "Reset FG/BG", "Painting / Colour", "D", kKey, kGlobal},
    {"input.cycleNumberMode", "Cycle Number Key Mode", "Painting / Colour", "`", kKey, kGlobal},
    {"input.cycleRightClickMode", "Cycle Right-Click Mode", "Painting / Colour", "~", kKey, kGlobal},

    {"canvas.rotate", "Rotate Canvas (hold + drag)", "Canvas Gestures (key + drag)", "R", kKey, kGlobal},

    {nullptr, "Pan Canvas", kCatFixed, "Space + Drag", kFixed, kGlobal},
    {nullptr, "Zoom (drag)", kCatFixed, "Ctrl+Space + Drag", kFixed, kGlobal},
    {nullptr, "Eyedropper (modifier)", kCatFixed, "Alt + Click/Drag", kFixed, kGlobal},
    {nullptr, "Brush Resize/Flow", kCatFixed, "Alt + Right-click Drag", kFixed, kGlobal},
    {nullptr, "HUD Colour Picker", kCatFixed, "Pen Barrel Button", kFixed, kGlobal},

    {nullptr, "Set Brush Opacity", kCatNumbers, "numbers (Opacity mode, brush tool)", kFixed, kGlobal},
    {nullptr, "Set Brush Flow", kCatNumbers, "Shift + numbers (Opacity mode, brush tool)", kFixed, kGlobal},
    {nullptr, "Set Layer Opacity", kCatNumbers, "numbers(Opacity mode, other tools)", kFixed, kGlobal},
    {nullptr, "Select Favourite Brush", kCatNumbers, "numbers (Brushes mode; 0 = tenth slot)", kFixed,
     kGlobal},
    {nullptr, "Select Recent Brush", kCatNumbers, "Shift + numbers (Brushes mode)", kFixed, kGlobal},
    {nullptr, "Recall Camera 1-5", kCatNumbers, "1..5 (Camera mode)", kFixed, kGlobal},
    {nullptr, "Save Camera 1-5", kCatNumbers, "Alt + 1..5 (Camera mode)", kFixed, kGlobal},

    {"liquify.push", "Push", "Liquify (modal)", "W", kKey, kLiquify},
    {"liquify.twirl", "Twirl", "Liquify (modal)", "C", kKey, kLiquify},
    {"liquify.pinch", "Pinch", "Liquify (modal)", "S", kKey, kLiquify},
    {"liquify.expand", "Expand", "Liquify (modal)", "B", kKey, kLiquify},
    {"liquify.reconstruct", "Erase/Reconstruct", "Liquify (modal)", "E", kKey, kLiquify},
    {"liquify.toggleMesh", "Toggle Mesh", "Liquify (modal)", "Ctrl+H", kKey, kLiquify},
};

// The stored name is this prefix plus the id, for example "shortcuts/file.save". Changing the
// prefix or an id orphans the keys users have already stored, and those commands fall back to
// their defaults.
const QString kStoreGroup = QStringLiteral("shortcuts/");

// Reads both the table's default keys and the stored values. Empty text means "no key" in both,
// which is how a removed key survives a restart.
QKeySequence parsePortable(const QString& text) {
    return text.isEmpty() ? QKeySequence() : QKeySequence(text, QKeySequence::PortableText);
}

} // namespace

// The order matters: readStoredBindings walks the table that registerDefaults fills and overwrites
// the default bindings it put there. The registry owns the store but not the statistics, which
// have to outlive it.
ShortcutRegistry::ShortcutRegistry(std::unique_ptr<QSettings> store, StatsStore* stats)
    : store_(std::move(store)), stats_(stats) {
    registerDefaults();
    readStoredBindings();
}

ShortcutRegistry::ShortcutRegistry(std::unique_ptr<QSettings> store, StatsStore* stats,
                                   const QList<ShortcutAction>& table)
    : store_(std::move(store)), stats_(stats) {
    for (const ShortcutAction& a : table) {
        // For a fixed row only the label, category and gesture text are taken over; an id set in
        // the caller's table is replaced by the one addFixed makes. Command rows go back through
        // portable text because addAction also serves the built-in table, whose keys are plain
        // strings.
        if (a.kind == kFixed)
            addFixed(a.label, a.category, a.keysText);
        else
            addAction(a.id.toLatin1().constData(), a.label, a.category,
                      a.defaultKey.toString(QKeySequence::PortableText).toLatin1().constData(), a.kind,
                      a.context);
    }
    readStoredBindings();
}

ShortcutRegistry::~ShortcutRegistry() {
    // Only the registry that is installed as the lookup clears it. A separate registry going away
    // leaves the process-wide one in place, while the process-wide one must not leave a dangling
    // pointer behind at exit.
    if (keyBindingLookup() == this)
        setKeyBindingLookup(nullptr);
}

ShortcutRegistry& ShortcutRegistry::instance() {
    // C++ guarantees one construction under concurrent first calls.
    static ShortcutRegistry registry(
        std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                    QStringLiteral("Quorrin Studios"), QStringLiteral("Vesk Paint")),
        &StatsStore::instance());
    // A second static makes the installation happen once, and only after the registry is fully
    // built, so nobody can look up a key in a half-filled table. Doing it here and not in the
    // constructor also keeps separately made registries from replacing the process-wide one. The
    // lambda needs no capture because the registry has static storage.
    static const bool installed = [] {
        setKeyBindingLookup(&registry);
        return true;
    }();
    Q_UNUSED(installed);
    return registry;
}

void ShortcutRegistry::registerDefaults() {
    for (const DefaultRow& row : kDefaultTable) {
        const QString label = QString::fromUtf8(row.label);
        const QString category = QString::fromUtf8(row.category);
        // The key column changes meaning with the kind: gesture text, shown as it stands, for a
        // fixed row, and portable key text to be parsed for a command. The null id of a fixed row
        // must not reach addAction.
        if (row.kind == kFixed)
            addFixed(label, category, QString::fromUtf8(row.key));
        else
            addAction(row.id, label, category, row.key, row.kind, QString::fromLatin1(row.context));
    }
}

void ShortcutRegistry::addAction(const char* id, const QString& label, const QString& category,
                                 const char* keyText, int32_t kind, const QString& context) {
    ShortcutAction a;
    a.id = QString::fromLatin1(id);
    a.label = label;
    a.category = category;
    a.defaultKey = parsePortable(QString::fromLatin1(keyText));
    a.kind = kind;
    a.context = context;
    // The index is the size before the append, so it is the position the entry is about to take.
    // Ids have to be unique: with a repeated one, both rows would stay in the table but lookups
    // would find only the later.
    index_.insert(a.id, int(actions_.size()));
    bindings_.insert(a.id, a.defaultKey);
    actions_.append(a);
}

void ShortcutRegistry::addFixed(const QString& label, const QString& category, const QString& keysText) {
    ShortcutAction a;
    // The id is the zero-based position in the whole table, not among the fixed rows: 102 commands
    // come before "Pan Canvas" in the built-in table, so it becomes "fixed.102". No entry goes
    // into bindings_, which is why binding() answers with an empty sequence for these rows.
    a.id = QStringLiteral("fixed.%1").arg(actions_.size());
    a.label = label;
    a.category = category;
    a.kind = kFixed;
    a.keysText = keysText;
    index_.insert(a.id, int(actions_.size()));
    actions_.append(a);
}

// Stored values are taken as they are, conflicts included: the user may have meant them.
void ShortcutRegistry::readStoredBindings() {
    if (!store_)
        return;
    // The const view stops the loop from detaching a list that shares its data with a copy taken
    // through actions(). Detaching would move the entries and invalidate pointers handed out by
    // findAction.
    for (const ShortcutAction& a : std::as_const(actions_)) {
        if (a.kind == kFixed)
            continue;
        const QString key = kStoreGroup + a.id;
        // Testing for presence keeps two cases apart: with "" stored for edit.undo the command has
        // no key, while with nothing stored it keeps the default Ctrl+Z. The value goes straight
        // into bindings_, with no signal, since this runs during construction when no action is
        // bound yet.
        if (store_->contains(key))
            bindings_.insert(a.id, parsePortable(store_->value(key).toString()));
    }
}

QString ShortcutRegistry::defaultKey(const QString& id) {
    const ShortcutAction* a = instance().findAction(id);
    return a ? a->defaultKey.toString(QKeySequence::PortableText) : QString();
}

QKeySequence ShortcutRegistry::keyFor(const QString& id) const {
    return binding(id);
}

// The binding is fetched anew for each event, so a rebound key works from the next key press on
// and callers have no reason to cache the sequence.
bool ShortcutRegistry::matches(const QString& id, const QKeyEvent& event) {
    return keymatch::matches(instance().keyFor(id), event);
}

bool ShortcutRegistry::matchesIgnoringShift(const QString& id, const QKeyEvent& event) {
    return keymatch::matchesIgnoringShift(instance().keyFor(id), event);
}

bool ShortcutRegistry::matchesKeyOnly(const QString& id, const QKeyEvent& event) {
    return keymatch::matchesKeyOnly(instance().keyFor(id), event);
}

const ShortcutAction* ShortcutRegistry::findAction(const QString& id) const {
    const auto it = index_.constFind(id);
    // The pointer leads into actions_ itself. It stays usable for the registry's lifetime because
    // entries are added only during construction.
    return it == index_.constEnd() ? nullptr : &actions_[*it];
}

QKeySequence ShortcutRegistry::binding(const QString& id) const {
    return bindings_.value(id);
}

void ShortcutRegistry::bindAction(const QString& id, QAction* action) {
    if (!action)
        return;
    // Creates the list on the first use of an id. Pruning here keeps destroyed actions from piling
    // up when a menu is rebuilt again and again under the same id.
    auto& list = boundActions_[id];
    std::erase_if(list, [](const QPointer<QAction>& a) { return a.isNull(); });
    list.emplace_back(action);
    // Replaces whatever shortcut the action carried before, and clears it when the id is unknown
    // or has no key.
    action->setShortcut(binding(id));
}

QList<QAction*> ShortcutRegistry::liveActions(const QString& id) {
    QList<QAction*> out;
    const auto it = boundActions_.find(id);
    if (it == boundActions_.end())
        return out;
    // Pruning first means the loop below hands out no null pointers. The result holds raw
    // pointers, so it should be used at once and not kept: the actions belong to others, who may
    // delete them.
    std::erase_if(it.value(), [](const QPointer<QAction>& a) { return a.isNull(); });
    for (const QPointer<QAction>& a : it.value())
        out.append(a.data());
    return out;
}

// Returns copies, so the caller can change bindings while walking the result. For "E" on
// tool.brush it finds paint.selectEraserBrush but not liquify.reconstruct, which has the same key
// in another context. More than one entry can come back, since stored keys are loaded with their
// conflicts.
QList<ShortcutAction> ShortcutRegistry::conflictsFor(const QKeySequence& sequence, const QString& id) const {
    QList<ShortcutAction> found;
    if (sequence.isEmpty())
        return found;
    const ShortcutAction* self = findAction(id);
    const QString context = self ? self->context : QStringLiteral("global");
    for (const ShortcutAction& a : actions_) {
        if (a.kind == kFixed || a.id == id || a.context != context)
            continue;
        // Whole sequences are compared, so a two-step sequence such as "Ctrl+K, Ctrl+C" does not
        // count as a conflict with plain "Ctrl+K".
        if (binding(a.id) == sequence)
            found.append(a);
    }
    return found;
}

// Giving "E" to tool.brush first empties paint.selectEraserBrush and then stores "E" for the
// brush. That makes two bindingChanged signals, the loser's first, but one count in the
// statistics.
void ShortcutRegistry::setBinding(const QString& id, const QKeySequence& sequence) {
    const ShortcutAction* self = findAction(id);
    if (!self || self->kind == kFixed)
        return;
    // This return comes before the conflict search, so setting a command to the key it already has
    // leaves a duplicate loaded from the store untouched.
    if (binding(id) == sequence)
        return;
    // The conflicts are collected first: clearing one changes the bindings being walked.
    if (!sequence.isEmpty())
        for (const ShortcutAction& other : conflictsFor(sequence, id))
            storeBinding(other.id, QKeySequence());
    // Stored last, so that when listeners hear of the new key no other command in the context
    // still holds it.
    storeBinding(id, sequence);
    // Saved with the other lifetime counters, not here.
    if (stats_)
        ++stats_->keysRebound;
}

// Memory comes first, then the store, then the QActions, and the signal last: a listener that
// calls binding() or looks at a bound action already sees the new key.
void ShortcutRegistry::storeBinding(const QString& id, const QKeySequence& sequence) {
    const ShortcutAction* entry = findAction(id);
    if (!entry)
        return;
    bindings_.insert(id, sequence);
    if (store_) {
        const QString key = kStoreGroup + id;
        // Having no stored value is what means "default" to readStoredBindings, so going back to
        // the default removes the entry. A removed key is written as "" unless the default itself
        // is empty; without that, the default would return at the next start.
        if (sequence == entry->defaultKey)
            store_->remove(key);
        else
            store_->setValue(key, sequence.toString(QKeySequence::PortableText));
    }
    applyToActions(id, sequence);
    emit bindingChanged(id, sequence);
}

void ShortcutRegistry::applyToActions(const QString& id, const QKeySequence& sequence) {
    const auto it = boundActions_.find(id);
    if (it == boundActions_.end())
        return;
    auto& list = it.value();
    // Walks backwards so that erasing does not skip an entry. With a live, a destroyed and another
    // live action, the last gets its key, the middle one is erased, erase returns the position
    // after it, and the decrement then lands on the first.
    for (auto a = list.end(); a != list.begin();) {
        --a;
        if (a->isNull())
            a = list.erase(a);
        else
            (*a)->setShortcut(sequence);
    }
}

void ShortcutRegistry::reapplyAll() {
    for (const ShortcutAction& a : std::as_const(actions_)) {
        if (a.kind == kFixed)
            continue;
        // Goes to storeBinding and not setBinding, so no other command is cleared on the way and
        // nothing is counted as a rebinding. Two commands may share a key for a moment: if New and
        // Open had swapped keys, New gets Ctrl+N back while Open still holds it, until Open's turn
        // comes.
        if (binding(a.id) != a.defaultKey)
            storeBinding(a.id, a.defaultKey);
    }
}

// The key is read once, when the text is built. A tooltip made this way keeps showing the old key
// after a rebinding unless its owner builds it again, for instance on bindingChanged.
QString ShortcutRegistry::withShortcutHint(const QString& text, const QString& id) {
    const QString key = instance().binding(id).toString(QKeySequence::NativeText);
    // Both values go in through one arg call, which fills the places in a single pass; chained
    // calls would also replace a "%2" that happened to stand in the text.
    return key.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, key);
}

QString ShortcutRegistry::withShortcutColumn(const QString& text, const QString& id) {
    const QString key = instance().binding(id).toString(QKeySequence::NativeText);
    // With the default key, select.quickMask and the text "Quick Mask" give "Quick Mask", a tab
    // and "Q". Without a key the tab is left out too, so the menu entry gets no empty shortcut
    // column.
    return key.isEmpty() ? text : QStringLiteral("%1\t%2").arg(text, key);
}

} // namespace vesk
