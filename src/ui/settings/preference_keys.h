#pragma once

#include <QVariant>

#include <functional>
#include <vector>

namespace vesk {

// The settings dialog's page that edits a key.
enum class PreferencePage { General, Appearance, Input, Canvas, Performance, Timelapse };

// How "Restore All Preferences..." writes a key back.
enum class RestoreBy {
    Setter,      // through the key's AppSettings setter, with its change test and signal
    Direct,      // straight into the store under AppSettings::storeKey, no signal
    Control,     // by setting the page's control, whose change handler stores it
    NotRestored, // left as it is
};

// One key the dialog takes back on Cancel or restores to a default.
struct PreferenceKey {
    const char* key; // a key of settingsKeyTable()
    PreferencePage page;
    bool snapshot; // written back by Cancel
    RestoreBy restoreBy;
    // The value Restore All gives the key, evaluated when it runs (the memory budgets and the
    // interface scale follow StartupFacts); empty for NotRestored rows.
    std::function<QVariant()> restoreValue;
};

// Every key of the dialog's pages, page by page; each cursor mode mask comes before its
// mode, because the mode is checked against the mask when it is stored. The shortcut
// bindings and "input/numberKeyScope" are handled beside the table.
const std::vector<PreferenceKey>& preferenceKeyTable();

// The restore value of a key of the table; invalid for a key it does not restore.
QVariant preferenceRestoreValue(const char* key);

// The scale Restore All offers: the start-up suggestion in steps of 5, 100 without one.
int restoredInterfaceScalePercent();

} // namespace vesk
