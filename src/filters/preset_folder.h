#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

// The folder and file handling that the filter and adjustment preset libraries share: one
// JSON object per "<stem>.json" file directly in one folder, read back in file-name order.
// Main thread; no state between calls.
namespace presetfolder {

// The largest preset file that is read: room for the biggest colour lookup table a preset
// can carry (256^3 entries of three floats, base64-encoded) and the rest of the object.
inline constexpr qint64 kMaxFileBytes = 320ll << 20;

// The writable local application data folder followed by `relative` ("/presets/filters"),
// created with its parents on every call. A failure to create it is not reported; empty when
// the system has no such data folder.
QString folder(const QString& relative);

// Visits every readable file matching "*.json" directly in dir, in ascending file-name order,
// with its top-level object (empty for a top-level array) and its absolute path. Files that
// do not open, exceed kMaxFileBytes or are not JSON are skipped silently; a missing folder
// visits nothing.
void forEachFile(const QString& dir, const std::function<void(const QJsonObject&, const QString&)>& visit);

// The presets of forEachFile that fromJson accepts, each with filePath set to its file.
template <typename Preset>
std::vector<Preset> loadAll(const QString& dir, bool (*fromJson)(const QJsonObject&, Preset&)) {
    std::vector<Preset> presets;
    forEachFile(dir, [&](const QJsonObject& object, const QString& path) {
        Preset preset;
        if (!fromJson(object, preset))
            return;
        preset.filePath = path;
        presets.push_back(std::move(preset));
    });
    return presets;
}

// Writes object as indented JSON to dir + "/" + presetFileStem(name) + ".json", replacing a
// file of that name. The write goes through a durable save, so a failure leaves any previous
// file byte for byte. Returns the path (UTF-8) after a successful commit, else empty.
std::string save(const QString& dir, const std::string& name, const QJsonObject& object);

} // namespace presetfolder

} // namespace vesk
