#pragma once

#include "document/layers/fill_data.h"

#include <QJsonObject>
#include <QString>

#include <string>
#include <vector>

namespace vesk {

// A named stop list offered by the ramp editor. Loaded presets always hold normalised stops
// and a non-empty name; names need not be unique.
struct GradientPreset {
    std::string name; // UTF-8
    std::vector<GradientStop> stops;
    bool builtIn = false;
    QString path; // the file it was read from; empty for built-ins
};

// The per-user preset folder, ".../presets/gradients" under the application's local data
// folder; created (with its parents) on every call, a failure surfacing at the next read or
// write.
QString gradientPresetsDir();

// Fills name and stops from a "vesk.gradient" object ("anchors", else "stops", of 2 to 4096
// entries; missing stop keys take their defaults). False when the object is rejected; builtIn
// and path are not touched.
bool gradientFromJson(const QJsonObject& object, GradientPreset& preset);
// The object of a preset, with its stops normalised.
QJsonObject gradientToJson(const GradientPreset& preset);

// The eight presets built into the program, in the order the editor shows them.
std::vector<GradientPreset> builtInGradients();
// The user presets of the preset folder, in file-name order; unreadable, unparsable and
// rejected files are skipped.
std::vector<GradientPreset> loadGradientPresets();

// The file-name stem of a preset name: ASCII letters, digits, "-" and spaces kept, every other
// UTF-8 byte "_", trailing spaces dropped, "gradient" when nothing is left.
QString gradientPresetFileName(const std::string& name);
// Where saveGradientPreset writes a preset of this name. Names that differ only in characters
// that map to "_" share a path, so an editor can ask before it saves over another preset.
QString gradientPresetPath(const std::string& name);

// Writes the preset's file durably and returns its path (UTF-8), or an empty string when it was
// not written, leaving any previous file whole. A file that holds a preset of another name is
// replaced only with replaceOtherName set.
std::string saveGradientPreset(const GradientPreset& preset, bool replaceOtherName = false);
// Writes the preset durably over the file at path, whatever that file holds, and returns the
// path (UTF-8), or an empty string when it was not written, leaving any previous file whole. For
// a preset read from a file whose name is not the stem of its own name (copied in, renamed on
// disk): saving it where it came from replaces it instead of listing it twice.
std::string saveGradientPresetTo(const GradientPreset& preset, const QString& path);

} // namespace vesk
