#pragma once

#include "document/document_stats.h"

#include <QColor>
#include <QJsonObject>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk {

// One named set of new-canvas values: the built-ins and the user's preset files
// ("vesk_document_preset", one JSON object per file in documentPresetsDir). Main thread.
struct DocumentPreset {
    std::string name; // UTF-8
    int32_t width = 3000;
    int32_t height = 4000;
    int32_t shape = 0; // CanvasShape: 0 rectangle, 1 round
    bool hasBackground = false;
    QColor background{255, 255, 255};
    // Whether limitedMode and recordTimelapse mean anything.
    bool hasLimitedMode = false;
    bool recordTimelapse = false;
    LimitedMode limitedMode;
    bool builtIn = false;       // no file; cannot be deleted
    std::filesystem::path path; // the file of a user preset

    // Fills p over its current values; false, with p partly untouched, when "kind" is not
    // exactly "vesk_document_preset".
    static bool fromJson(const QJsonObject& o, DocumentPreset& p);
    static QJsonObject toJson(const DocumentPreset& p);
};

// Preset files above this size are foreign and skipped unread.
inline constexpr qint64 kMaxDocumentPresetFileBytes = 1024 * 1024;

// AppLocalDataLocation + "/presets/documents", created (with its parents) on every call.
std::filesystem::path documentPresetsDir();
// The file a preset of this name is saved to (its stem from presetFileStem).
std::filesystem::path documentPresetPath(const std::string& name);
// The twelve built-ins in list order.
std::vector<DocumentPreset> builtInDocumentPresets();
// The "*.json" files of the presets folder in file-name order; unreadable, oversized,
// unparsable and foreign files are left out silently.
std::vector<DocumentPreset> loadUserDocumentPresets();
// The built-ins, then the user's presets.
std::vector<DocumentPreset> allDocumentPresets();
// Writes p (replacing a file of the same stem) and returns the path in UTF-8; empty when the
// file could not be written, and then a file that was there is left whole.
std::string saveDocumentPreset(const DocumentPreset& p);

} // namespace vesk
