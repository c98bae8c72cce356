#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QComboBox;
class QPushButton;
class QWidget;

namespace vesk::ui {

// The preset row shared by the adjustment and filter dialogs: "Preset:", the list, "Save..."
// and "Delete". The dialogs differ only in what they list, capture and write; the steps of
// saving and deleting live here once.
struct PresetRow {
    QComboBox* combo = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* deleteButton = nullptr;
};

struct PresetListEntry {
    QString name;
    bool builtIn = false;
};

// Adds the row to `into`, its widgets parented to `parent`; "Delete" starts disabled.
PresetRow buildPresetRow(QWidget* parent, QBoxLayout* into, const QString& saveTip, const QString& deleteTip);

// Refills the combo with its signals blocked: "(none)", then one item per entry (built-ins
// italic with the tool tip "Built-in preset"); item 0 selected, "Delete" disabled.
void fillPresetCombo(const PresetRow& row, const std::vector<PresetListEntry>& entries);

// Asks for a name, confirms an overwrite, writes through `write` (the written path, empty on
// failure) and on success calls `reload` (which refills the row and returns what it listed)
// and selects, without applying it again, the first user preset of that name.
struct PresetSave {
    QString title;
    QString proposedName;
    QString folder;
    std::function<std::string(const std::string& name)> write;
    std::function<std::vector<PresetListEntry>()> reload;
};
void runSavePreset(QWidget* dialog, const PresetRow& row, const PresetSave& save);

// Confirms, removes the file and calls `reload`; a missing path or a failed removal shows
// "Delete Failed" and leaves the list as it is.
void runDeletePreset(QWidget* dialog, const QString& name, const QString& filePath,
                     const std::function<void()>& reload);

// Every box and the name question of the row go through these, so tests can answer them; an
// empty hook restores the real dialogs.
using PresetMessageHook =
    std::function<QMessageBox::StandardButton(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, QMessageBox::StandardButtons buttons)>;
using PresetNameHook = std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                                            const QString& label, const QString& proposed)>;
void setPresetMessageHook(PresetMessageHook hook);
void setPresetNameHook(PresetNameHook hook);

QMessageBox::StandardButton showPresetMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// Empty when cancelled.
std::optional<QString> askPresetName(QWidget* parent, const QString& title, const QString& proposed);

} // namespace vesk::ui
