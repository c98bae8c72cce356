// The Shortcuts page's presets: the built-in default set and the user's preset files, listed in
// the preset combo, loaded into the registry, saved from the current bindings, and deleted.
#include "core/preset_file_stem.h"
#include "filters/preset_folder.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/settings_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QJsonDocument>
#include <QLabel>

namespace vesk {

namespace {

QString quoted(const QString& name) {
    return QStringLiteral("\"") + name + QStringLiteral("\"");
}

// Brings a path to one spelling so that two can be compared as text: native separators become
// forward slashes, and "." and ".." parts and doubled slashes are folded, so "presets/./a.json"
// equals "presets/a.json". The disk is not consulted, so letter case and links stay as they are.
QString samePathForm(const QString& path) {
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

// The preset a file holds, if it is one.
std::optional<ShortcutPreset> readPresetFile(const QString& path) {
    QFile file(path);
    // The size is tested before readAll(), so an oversized file is never pulled into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > presetfolder::kMaxFileBytes)
        return std::nullopt;
    // Text that doesn't parse gives a null document, for which isObject() is false, so broken JSON
    // and a top-level array both end in nullopt below.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    ShortcutPreset preset;
    if (!doc.isObject() || !readShortcutPreset(doc.object(), preset))
        return std::nullopt;
    return preset;
}

} // namespace

// The default set carries a name and the flag but no bindings. Loading sends whatever a preset
// leaves out back to defaults, so an empty map is all it needs. Its path stays empty too, which
// keeps it out of the path search in saveShortcutPreset().
std::vector<ShortcutPreset> builtInShortcutPresets() {
    ShortcutPreset preset;
    preset.name = QStringLiteral("Vesk Paint Default");
    preset.builtIn = true;
    return {preset};
}

ShortcutPreset presetFromCurrentBindings(const ShortcutRegistry& registry, const QString& name) {
    ShortcutPreset preset;
    preset.name = name;
    preset.bindings = registry.bindings();
    return preset;
}

// Returns the path of the written file. An empty string means the write failed, and
// saveShortcutPreset() depends on that.
QString writeShortcutPresetFile(const ShortcutPreset& preset) {
    return QString::fromStdString(presetfolder::save(SettingsDialog::shortcutPresetDirectory(),
                                                     preset.name.toStdString(), writeShortcutPreset(preset)));
}

QString SettingsDialog::shortcutPresetDirectory() {
    return presetfolder::folder(QStringLiteral("/presets/shortcuts"));
}

std::vector<ShortcutPreset> SettingsDialog::loadShortcutPresetList() const {
    std::vector<ShortcutPreset> presets;
    presetfolder::forEachFile(shortcutPresetDirectory(), [&](const QJsonObject& object, const QString& path) {
        ShortcutPreset preset;
        // The return leaves only the lambda, so an object that isn't a preset is skipped and the
        // walk goes on with the next file.
        if (!readShortcutPreset(object, preset))
            return;
        // The path comes from the walk, not from the JSON. Deleting a preset and finding it again
        // after a save both rest on it.
        preset.path = path;
        presets.push_back(std::move(preset));
    });
    return presets;
}

// Refills the list and the combo together, because each combo row stores an index into the list.
// Pointers got earlier from selectedShortcutPreset() are dead after this call. The selection
// always ends on row 0, the built-in set, so a caller that wants another row must select it
// afterwards.
void SettingsDialog::refreshShortcutPresetCombo() {
    shortcutPresetList_ = builtInShortcutPresets();
    for (ShortcutPreset& p : loadShortcutPresetList())
        shortcutPresetList_.push_back(std::move(p));
    QComboBox* combo = shortcuts_.presetCombo;
    // The earlier blocking state is kept and put back at the end, so a caller that had already
    // blocked the combo finds it still blocked.
    const bool wasBlocked = combo->blockSignals(true);
    combo->clear();
    for (size_t i = 0; i < shortcutPresetList_.size(); ++i) {
        const ShortcutPreset& p = shortcutPresetList_[i];
        // The label can carry a suffix and two files can hold the same name, so the stored index
        // identifies the preset, not the text.
        combo->addItem(p.builtIn ? p.name + QStringLiteral("  (built-in)") : p.name, int(i));
    }
    combo->setCurrentIndex(0);
    combo->blockSignals(wasBlocked);
}

// Points into shortcutPresetList_, so the result lasts only until the next refill. Null when the
// combo doesn't exist, has no current row, or holds an index outside the list.
const ShortcutPreset* SettingsDialog::selectedShortcutPreset() const {
    QComboBox* combo = shortcuts_.presetCombo;
    if (!combo || combo->currentIndex() < 0)
        return nullptr;
    const int index = combo->currentData().toInt();
    if (index < 0 || index >= int(shortcutPresetList_.size()))
        return nullptr;
    return &shortcutPresetList_[size_t(index)];
}

void SettingsDialog::loadShortcutPreset() {
    const ShortcutPreset* selected = selectedShortcutPreset();
    if (!selected)
        return;
    // The list may be refilled while the question is open; keep a copy.
    const ShortcutPreset preset = *selected;
    const QMessageBox::StandardButton answer = askMessage(
        QMessageBox::Question, QStringLiteral("Load shortcut preset"),
        QStringLiteral("Replace your current shortcuts with \"%1\"?\n\nAnything the preset doesn't "
                       "specify goes back to defaults")
            .arg(preset.name),
        QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return;
    // The registry changes first, since refreshShortcutEditors() reads the keys to show from it.
    applyShortcutPreset(*registry_, preset);
    refreshShortcutEditors();
    shortcuts_.statusLabel->setText(QStringLiteral("Loaded preset ") + quoted(preset.name) +
                                    QStringLiteral("."));
}

void SettingsDialog::saveShortcutPreset() {
    const std::optional<QString> entered =
        askText(QStringLiteral("Save shortcut preset"), QStringLiteral("Preset name:"),
                QStringLiteral("My Shortcuts"));
    if (!entered)
        return;
    // Spaces around the name are dropped before it is used, so " Mine " is saved as "Mine" and a
    // name of spaces alone ends here without a message, like a cancelled prompt.
    const QString name = entered->trimmed();
    if (name.isEmpty())
        return;
    // Names that differ only in characters a file name cannot hold share one file: replacing
    // another preset that way is asked first. The same name replaces its own file silently.
    const QString target =
        QDir(shortcutPresetDirectory())
            .filePath(QString::fromStdString(presetFileStem(name.toStdString())) + QStringLiteral(".json"));
    if (QFile::exists(target)) {
        const std::optional<ShortcutPreset> existing = readPresetFile(target);
        if (existing && existing->name != name) {
            const QMessageBox::StandardButton answer = askMessage(
                QMessageBox::Question, QStringLiteral("Save shortcut preset"),
                QStringLiteral(
                    "\"%1\" is stored under the same file name and would be replaced.\n\nReplace it?")
                    .arg(existing->name),
                QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
            if (answer != QMessageBox::Yes)
                return;
        }
    }
    const QString path = writeShortcutPresetFile(presetFromCurrentBindings(*registry_, name));
    // On failure the combo, its selection and the status line keep their earlier state.
    if (path.isEmpty()) {
        askMessage(QMessageBox::Warning, QStringLiteral("Save failed"),
                   QStringLiteral("Couldn't write the preset file."), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // The refill selects row 0, so the new preset has to be found again below. It is matched by
    // file path because names need not be unique; presets without a path are passed over, and with
    // no match the built-in row stays selected.
    refreshShortcutPresetCombo();
    const QString written = samePathForm(path);
    QComboBox* combo = shortcuts_.presetCombo;
    for (int i = 0; i < combo->count(); ++i) {
        const int index = combo->itemData(i).toInt();
        if (index >= 0 && index < int(shortcutPresetList_.size()) &&
            !shortcutPresetList_[size_t(index)].path.isEmpty() &&
            samePathForm(shortcutPresetList_[size_t(index)].path) == written) {
            combo->setCurrentIndex(i);
            break;
        }
    }
    shortcuts_.statusLabel->setText(QStringLiteral("Saved preset ") + quoted(name) + QStringLiteral("."));
}

void SettingsDialog::deleteShortcutPreset() {
    const ShortcutPreset* selected = selectedShortcutPreset();
    if (!selected)
        return;
    if (selected->builtIn) {
        askMessage(QMessageBox::Information, QStringLiteral("Built-in preset"),
                   QStringLiteral("Built-in presets can't be deleted!"), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // A copy for the same reason as in loadShortcutPreset(): `selected` points into a list that
    // may be refilled while the question is open.
    const ShortcutPreset preset = *selected;
    const QMessageBox::StandardButton answer =
        askMessage(QMessageBox::Question, QStringLiteral("Delete preset"),
                   QStringLiteral("Delete the preset \"%1\"? This can't be undone!").arg(preset.name),
                   QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Yes)
        return;
    // A preset without a path has no file to remove and counts as deleted; the short circuit keeps
    // QFile::remove() from seeing an empty path.
    const bool removed = preset.path.isEmpty() || QFile::remove(preset.path);
    if (!removed)
        askMessage(QMessageBox::Warning, QStringLiteral("Delete failed"),
                   QStringLiteral("Couldn't delete the preset file."), QMessageBox::Ok, QMessageBox::Ok);
    // Runs after a failed removal as well, so the combo again shows what the folder holds.
    refreshShortcutPresetCombo();
    if (removed)
        shortcuts_.statusLabel->setText(QStringLiteral("Deleted preset ") + quoted(preset.name) +
                                        QStringLiteral("."));
}

// Once set, the function answers every askText() call and no input dialog opens. Passing an empty
// function brings the dialog back.
void SettingsDialog::setTextPrompt(TextPrompt prompt) {
    textPrompt_ = std::move(prompt);
}

// nullopt means the prompt was cancelled, while an empty string means it was accepted with nothing
// typed. getText() returns an empty string in both cases, so `ok` has to tell them apart.
std::optional<QString> SettingsDialog::askText(const QString& title, const QString& label,
                                               const QString& initial) {
    if (textPrompt_)
        return textPrompt_(title, label, initial);
    bool ok = false;
    const QString text = QInputDialog::getText(this, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace vesk
