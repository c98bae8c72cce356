/*
 * Moves filter settings between a live Filter, a FilterPreset and JSON files. capture reads the
 * filter, filterPresetToJson and saveUserFilterPreset carry the result to disk, and
 * loadUserFilterPresets runs filterPresetFromJson on what it finds in the same folder. Text is
 * UTF-8 in the presets and QString in the JSON.
 */
#include "filters/filter_presets.h"

#include "filters/preset_folder.h"

#include <QJsonArray>
#include <QJsonValue>

namespace vesk {

namespace {

const QString kKind = QStringLiteral("vesk_filter_preset");

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string toUtf8(const QJsonValue& value) {
    return value.toString().toUtf8().toStdString();
}

} // namespace

QJsonObject filterPresetToJson(const FilterPreset& preset) {
    // An array rather than an object keyed by label, so order and repeated labels are kept.
    // Widening a float to double is exact, and the cast on reading gives the same float back.
    QJsonArray params;
    for (const FilterPresetParam& p : preset.params)
        params.append(QJsonObject{{QStringLiteral("label"), fromUtf8(p.label)},
                                  {QStringLiteral("value"), double(p.value)}});
    return QJsonObject{
        {QStringLiteral("kind"), kKind},
        {QStringLiteral("version"), 1},
        {QStringLiteral("name"), fromUtf8(preset.name)},
        {QStringLiteral("filter_id"), fromUtf8(preset.filterId)},
        {QStringLiteral("texture_path"), fromUtf8(preset.texturePath)},
        {QStringLiteral("params"), params},
    };
}

bool filterPresetFromJson(const QJsonObject& object, FilterPreset& preset) {
    const QJsonValue kind = object.value(QStringLiteral("kind"));
    // Checked before the first assignment, which is what leaves preset untouched for a foreign
    // file.
    if (!kind.isString() || kind.toString() != kKind)
        return false;
    preset.name = toUtf8(object.value(QStringLiteral("name")));
    preset.filterId = toUtf8(object.value(QStringLiteral("filter_id")));
    preset.texturePath = toUtf8(object.value(QStringLiteral("texture_path")));
    preset.params.clear();
    // Anything but an array reads as an empty one, so the preset then simply has no parameters.
    const QJsonArray params = object.value(QStringLiteral("params")).toArray();
    preset.params.reserve(size_t(params.size()));
    for (const QJsonValue& element : params) {
        // An element that is no object reads as an empty one and still adds an entry: [5] gives
        // one parameter with an empty label and value 0.
        const QJsonObject p = element.toObject();
        preset.params.push_back(FilterPresetParam{toUtf8(p.value(QStringLiteral("label"))),
                                                  float(p.value(QStringLiteral("value")).toDouble(0.0))});
    }
    return !preset.filterId.empty();
}

QString filterPresetsDir() {
    return presetfolder::folder(QStringLiteral("/presets/filters"));
}

std::vector<FilterPreset> loadUserFilterPresets() {
    return presetfolder::loadAll(filterPresetsDir(), &filterPresetFromJson);
}

std::string saveUserFilterPreset(const FilterPreset& preset) {
    return presetfolder::save(filterPresetsDir(), preset.name, filterPresetToJson(preset));
}

std::vector<FilterPreset> builtInFilterPresets() {
    FilterPreset dust;
    dust.name = "Dust & Scratches";
    dust.filterId = "median";
    // The labels are the keys by which values find their parameters, so they must stay spelled as
    // the filter spells them.
    dust.params = {{"Radius", 2.0f}, {"Roundness", 1.0f}, {"Threshold", 24.0f}};
    dust.builtIn = true;
    return {dust};
}

FilterPreset FilterPreset::capture(const Filter& filter, const std::string& name) {
    FilterPreset preset;
    preset.name = name;
    preset.filterId = filter.id().toStdString();
    for (const FilterParam& param : filter.parameters())
        preset.params.push_back({param.label.toStdString(), param.value});
    // A filter that uses no texture leaves the path empty, whatever path it may still hold.
    if (filter.usesTexture())
        preset.texturePath = filter.texturePath();
    return preset;
}

} // namespace vesk
