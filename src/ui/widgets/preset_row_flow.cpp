/*
 * Builds the preset row and runs its save and delete dialogs. Messages and name prompts pass
 * through two replaceable hooks, with real Qt dialogs when none is set. Saving asks for a name,
 * confirms an overwrite, writes, reloads the list and selects the new entry; deleting confirms,
 * removes the file and reloads. Writing and reloading are callbacks from the caller, so the code
 * here knows nothing of a preset's contents.
 */
#include "ui/widgets/preset_row_flow.h"

#include "core/preset_file_stem.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace vesk::ui {

namespace {

// The hook is created empty on first use and shared by all callers in the process.
PresetMessageHook& messageHook() {
    static PresetMessageHook hook;
    return hook;
}

PresetNameHook& nameHook() {
    static PresetNameHook hook;
    return hook;
}

} // namespace

void setPresetMessageHook(PresetMessageHook hook) {
    // Setting an empty hook brings the real message box back.
    messageHook() = std::move(hook);
}
void setPresetNameHook(PresetNameHook hook) {
    nameHook() = std::move(hook);
}

QMessageBox::StandardButton showPresetMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, QMessageBox::StandardButtons buttons) {
    if (messageHook())
        return messageHook()(parent, icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

std::optional<QString> askPresetName(QWidget* parent, const QString& title, const QString& proposed) {
    const QString label = QStringLiteral("Preset name:");
    if (nameHook())
        return nameHook()(parent, title, label, proposed);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, proposed, &ok);
    // A cancelled prompt gives nullopt, which differs from an accepted but empty text.
    if (!ok)
        return std::nullopt;
    return text;
}

PresetRow buildPresetRow(QWidget* parent, QBoxLayout* into, const QString& saveTip,
                         const QString& deleteTip) {
    PresetRow row;
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Preset:"), parent));
    row.combo = new QComboBox(parent);
    row.combo->setObjectName(QStringLiteral("presetCombo"));
    line->addWidget(row.combo, 1);
    row.saveButton = new QPushButton(QStringLiteral("Save..."), parent);
    row.saveButton->setFocusPolicy(Qt::NoFocus);
    row.saveButton->setToolTip(saveTip);
    line->addWidget(row.saveButton);
    row.deleteButton = new QPushButton(QStringLiteral("Delete"), parent);
    row.deleteButton->setFocusPolicy(Qt::NoFocus);
    row.deleteButton->setToolTip(deleteTip);
    // Nothing that could be deleted is selected yet; runSavePreset() enables the button once it
    // has selected a saved preset.
    row.deleteButton->setEnabled(false);
    line->addWidget(row.deleteButton);
    into->addLayout(line);
    return row;
}

void fillPresetCombo(const PresetRow& row, const std::vector<PresetListEntry>& entries) {
    // Clearing and refilling change the current index several times; with signals blocked, no
    // listener takes that for a choice by the user.
    const QSignalBlocker block(row.combo);
    row.combo->clear();
    // This fixed first row shifts the presets by one: entries[0] is combo item 1.
    row.combo->addItem(QStringLiteral("(none)"));
    QFont italic = row.combo->font();
    italic.setItalic(true);
    for (const PresetListEntry& entry : entries) {
        row.combo->addItem(entry.name);
        if (entry.builtIn) {
            const int item = row.combo->count() - 1;
            row.combo->setItemData(item, italic, Qt::FontRole);
            row.combo->setItemData(item, QStringLiteral("Built-in preset"), Qt::ToolTipRole);
        }
    }
    row.combo->setCurrentIndex(0);
    // The index was reset with signals blocked, so the button has to be brought into line by hand.
    row.deleteButton->setEnabled(false);
}

void runSavePreset(QWidget* dialog, const PresetRow& row, const PresetSave& save) {
    const std::optional<QString> answer = askPresetName(dialog, save.title, save.proposedName);
    if (!answer)
        return;
    // Surrounding blanks are dropped, so "  Warm " is saved as "Warm"; a name of blanks alone ends
    // the save without a message.
    const QString name = answer->trimmed();
    if (name.isEmpty())
        return;
    // The existence check goes by file and not by listed name, so the path built here has to match
    // the one save.write() uses.
    const QString path = save.folder + QLatin1Char('/') +
                         QString::fromStdString(presetFileStem(name.toStdString())) + QStringLiteral(".json");
    // An entry that cannot be seen (an unreadable folder) counts as absent: the write then
    // fails and says so.
    if (QFileInfo::exists(path) &&
        showPresetMessage(dialog, QMessageBox::Question, QStringLiteral("Overwrite Preset?"),
                          QStringLiteral("A preset named '%1' already exists. Overwrite it?").arg(name),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // An empty result from write means failure; the list is then neither reloaded nor reselected.
    if (save.write(name.toStdString()).empty()) {
        showPresetMessage(dialog, QMessageBox::Warning, QStringLiteral("Save Failed"),
                          QStringLiteral("Could not write the preset file."));
        return;
    }
    // The index found below is used on the combo, so reload has to leave the combo filled from the
    // returned list in the same order.
    const std::vector<PresetListEntry> listed = save.reload();
    for (size_t i = 0; i < listed.size(); ++i) {
        // A built-in preset may bear the same name; it is passed over so that the user's own entry
        // is selected.
        if (!listed[i].builtIn && listed[i].name == name) {
            const QSignalBlocker block(row.combo);
            // The extra 1 skips "(none)": a match at listed[2] selects item 3.
            row.combo->setCurrentIndex(int(i) + 1);
            row.deleteButton->setEnabled(true);
            break;
        }
    }
}

void runDeletePreset(QWidget* dialog, const QString& name, const QString& filePath,
                     const std::function<void()>& reload) {
    if (showPresetMessage(dialog, QMessageBox::Question, QStringLiteral("Delete Preset?"),
                          QStringLiteral("Delete the preset '%1'?").arg(name),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // An empty path counts as a failed delete, and the list is reloaded only after the file is
    // really gone.
    if (!filePath.isEmpty() && QFile::remove(filePath)) {
        reload();
        return;
    }
    showPresetMessage(dialog, QMessageBox::Warning, QStringLiteral("Delete Failed"),
                      QStringLiteral("Could not delete the preset file."));
}

} // namespace vesk::ui
