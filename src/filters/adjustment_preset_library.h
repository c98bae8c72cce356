#pragma once

#include "filters/adjustment_preset.h"

#include <QString>

#include <string>
#include <vector>

namespace vesk {

// The adjustment presets the program offers: the built-in list and the user's presets, one
// file each in the preset folder. No state between calls; the callers own the lists. Main
// thread.

// A new list on every call, in menu order; builtIn set, no path.
std::vector<AdjustmentPreset> builtInAdjustmentPresets();

// The local application data folder followed by "/presets/adjustments", created with its
// parents on every call (a failure is not reported).
QString adjustmentPresetsDir();

// The presets of the files "*.json" directly in the folder, in file-name order, each with its
// absolute filePath. Files that do not open, parse or carry the preset kind are skipped
// silently.
std::vector<AdjustmentPreset> loadUserAdjustmentPresets();

// Writes the preset to presetFileStem(name) + ".json" in the folder, replacing a file of that
// name without asking (the dialog asks); a failed save leaves that file as it was. The path
// written (UTF-8), or empty.
std::string saveUserAdjustmentPreset(const AdjustmentPreset& preset);

} // namespace vesk
