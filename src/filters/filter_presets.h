#pragma once

#include "filters/filter.h"

#include <QJsonObject>
#include <QString>

#include <string>
#include <vector>

namespace vesk {

// Filter presets: a FilterPreset (filter.h) as one JSON object per file,
// {"kind": "vesk_filter_preset", "version": 1, "name", "filter_id", "texture_path",
// "params": [{"label", "value"}, ...]}, in the user's preset folder. Values are matched back
// by label (Filter::restoreParameters), so a preset outlives a change of parameter order.
// Main thread; no state is kept between calls.

// builtIn and filePath are not written.
QJsonObject filterPresetToJson(const FilterPreset& preset);

// False, with preset untouched, when "kind" is not exactly "vesk_filter_preset". Otherwise
// the name, filter id and texture path are set (missing or non-text: empty), params is
// replaced from "params" (a missing label is empty, a missing or non-numeric value 0), and
// the result says whether the filter id is not empty. builtIn and filePath are not touched.
bool filterPresetFromJson(const QJsonObject& object, FilterPreset& preset);

// The local application data folder followed by "/presets/filters", created whenever asked
// for.
QString filterPresetsDir();

// The presets of the files "*.json" directly in the folder, in file-name order, each with
// its absolute filePath. Files that do not open, parse or convert are skipped silently.
std::vector<FilterPreset> loadUserFilterPresets();

// Writes the preset to presetFileStem(name) + ".json" in the folder, replacing a file of that
// name; a failed save leaves that file as it was. The path written (UTF-8), or empty.
std::string saveUserFilterPreset(const FilterPreset& preset);

// The presets that come with the program, builtIn set and without a path. A new list on
// every call.
std::vector<FilterPreset> builtInFilterPresets();

} // namespace vesk
