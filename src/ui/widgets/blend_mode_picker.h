#pragma once

#include "core/blend_mode.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLayout;

namespace vesk::ui {

// The family a mode is listed in (0 Normal, 1 the darkening modes .. 11 Hard Overlay);
// a separator divides two families in a picker. One Coat (41) and unknown values belong
// to none and give -1.
int blendModeFamily(int mode);

// Fills an empty combo with the blend modes: an optional pinned section (under
// pinnedTitle when that is not empty), then "Classic" and "Extra" with a separator
// between families and a tinted background per section. Mode rows carry the mode
// number in Qt::UserRole; header and separator rows carry none and cannot be chosen.
// One Coat appears only when pinned. Installs a BlendComboDelegate owned by the combo.
void populateBlendModeCombo(QComboBox* combo, const QString& pinnedTitle = QString(),
                            const QList<BlendMode>& pinnedModes = {},
                            std::optional<int> excludedFamily = std::nullopt);

// Appends a disabled, centred, bold header row without data.
void addComboSectionHeader(QComboBox* combo, const QString& title, const QColor& textColour,
                           const QColor& backgroundColour);

// Makes the first row whose user data equals mode (as a byte) current and returns true;
// false, leaving the current row alone, when no row carries it.
bool selectComboItemByData(QComboBox* combo, uint8_t mode);
inline bool selectComboItemByData(QComboBox* combo, BlendMode mode) {
    return selectComboItemByData(combo, uint8_t(mode));
}

// What the adjustment dialog hands in for its quick blend-mode buttons.
struct BlendModeButtonRow {
    QLayout* row = nullptr;
    QButtonGroup* group = nullptr; // exclusive
    QList<BlendMode> modes;        // the user's quick list, in order
    // Sets the edited blend mode and refreshes the dialog's preview.
    std::function<void(BlendMode)> pick;
    // Checks the button of the current blend mode (the "veskBlendMode" property).
    std::function<void()> syncButtons;
};

// Replaces every button in the row with one checkable button per listed mode, each
// registered in the group; the old buttons leave the group at once and are deleted
// later. Nothing happens without a row layout or a group.
void rebuildBlendModeButtonRow(const BlendModeButtonRow& buttons);

} // namespace vesk::ui
