/*
 * Connects the adjustment presets to the shared preset folder routines, which receive the
 * directory and the JSON reader or finished JSON object from here. Built-in presets bypass files:
 * each table row is turned into a fresh record on request.
 */
#include "filters/adjustment_preset_library.h"

#include "filters/adjustment_preset_file.h"
#include "filters/preset_folder.h"

#include <functional>

namespace vesk {

namespace {

struct BuiltIn {
    const char* name;
    AdjustmentType type;
    BlendMode blend;
    std::function<void(AdjustmentData&)> parameters; // changes the default record
};

} // namespace

std::vector<AdjustmentPreset> builtInAdjustmentPresets() {
    const BuiltIn table[] = {
        {"Punch Contrast (S-curve)", AdjustmentType::Curves, BlendMode::Normal,
         [](AdjustmentData& d) {
             // Pulls the quarter point down (0.25 to 0.18) and the three-quarter point up (0.75 to
             // 0.82) with both ends fixed, so the middle averages a slope of 0.64 / 0.5 = 1.28.
             d.curves.master = {{0.0f, 0.0f}, {0.25f, 0.18f}, {0.75f, 0.82f}, {1.0f, 1.0f}};
         }},
    };
    std::vector<AdjustmentPreset> presets;
    for (const BuiltIn& entry : table) {
        AdjustmentPreset preset;
        preset.name = entry.name;
        preset.data.type = entry.type;
        preset.blend = entry.blend;
        preset.builtIn = true;
        // Receives an otherwise default record, so a row states only the values that differ.
        entry.parameters(preset.data);
        presets.push_back(std::move(preset));
    }
    return presets;
}

QString adjustmentPresetsDir() {
    return presetfolder::folder(QStringLiteral("/presets/adjustments"));
}

std::vector<AdjustmentPreset> loadUserAdjustmentPresets() {
    return presetfolder::loadAll(adjustmentPresetsDir(), &adjustmentPresetFromJson);
}

std::string saveUserAdjustmentPreset(const AdjustmentPreset& preset) {
    return presetfolder::save(adjustmentPresetsDir(), preset.name, adjustmentPresetToJson(preset));
}

} // namespace vesk
