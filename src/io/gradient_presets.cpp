/*
 * Converts gradient presets between JSON and stop lists, supplies the built-in ones and stores the
 * user's as files. Reading goes through readPresetFile into gradientFromJson, both for the listing
 * and for the overwrite check in saveGradientPreset; writing ends in saveGradientPresetTo. Stops
 * pass through normaliseGradientStops on load, on save and for the built-ins. File names come from
 * preset names by a mapping that can send two names to one file, which is why a save first looks
 * at the file already there.
 */
#include "io/gradient_presets.h"

#include "core/durable_save_file.h"
#include "document/tiles/gradient_stops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>

namespace vesk {

namespace {

constexpr char kKind[] = "vesk.gradient";
constexpr int kMinStops = 2;
constexpr int kMaxStops = 4096;
// Far above the largest file of 4096 stops; a bigger file is not read into memory.
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

// A value of another type counts as missing: the string "0.5" gives the fallback.
float number(const QJsonObject& o, const char* key, double fallback) {
    const QJsonValue v = o.value(QLatin1String(key));
    return float(v.isDouble() ? v.toDouble() : fallback);
}

bool readPresetFile(const QString& path, GradientPreset& preset) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    return gradientFromJson(document.object(), preset);
}

// Takes channels from 0 to 255 and stores them from 0 to 1, so 150 becomes about 0.588. The
// midpoint 0.5 matches the default in gradientFromJson.
GradientStop stop8(float position, int r, int g, int b, int a = 255) {
    return GradientStop{position, Colour{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}, 0.5f};
}

} // namespace

QString gradientPresetsDir() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                        QStringLiteral("/presets/gradients");
    QDir().mkpath(dir);
    return dir;
}

bool gradientFromJson(const QJsonObject& object, GradientPreset& preset) {
    if (object.value(QLatin1String("kind")).toString() != QLatin1String(kKind))
        return false;
    // The anchors key wins as soon as it exists. If it holds no array, toArray gives an empty one
    // and the count below rejects the object, even when stops is usable.
    const QJsonArray array = object.contains(QLatin1String("anchors"))
                                 ? object.value(QLatin1String("anchors")).toArray()
                                 : object.value(QLatin1String("stops")).toArray();
    if (array.size() < kMinStops || array.size() > kMaxStops)
        return false;
    const std::string name = object.value(QLatin1String("name")).toString().toStdString();
    if (name.empty())
        return false;
    std::vector<GradientStop> stops;
    stops.reserve(size_t(array.size()));
    for (const QJsonValue& value : array) {
        // An entry that is not an object reads as an empty one and becomes a stop of defaults:
        // position 0, opaque black, midpoint 0.5.
        const QJsonObject s = value.toObject();
        stops.push_back(GradientStop{
            number(s, "pos", 0.0),
            Colour{number(s, "r", 0.0), number(s, "g", 0.0), number(s, "b", 0.0), number(s, "a", 1.0)},
            number(s, "mid", 0.5)});
    }
    // The preset is first written here, after the last check, so a rejected object leaves it
    // unchanged.
    preset.name = name;
    preset.stops = normaliseGradientStops(std::move(stops));
    return true;
}

QJsonObject gradientToJson(const GradientPreset& preset) {
    QJsonArray anchors;
    for (const GradientStop& s : normaliseGradientStops(preset.stops)) {
        QJsonObject o;
        o.insert(QStringLiteral("pos"), double(s.position));
        o.insert(QStringLiteral("r"), double(s.colour.r));
        o.insert(QStringLiteral("g"), double(s.colour.g));
        o.insert(QStringLiteral("b"), double(s.colour.b));
        o.insert(QStringLiteral("a"), double(s.colour.a));
        o.insert(QStringLiteral("mid"), double(s.midpoint));
        anchors.append(o);
    }
    QJsonObject object;
    object.insert(QStringLiteral("kind"), QLatin1String(kKind));
    object.insert(QStringLiteral("version"), 1);
    object.insert(QStringLiteral("name"), QString::fromStdString(preset.name));
    object.insert(QStringLiteral("anchors"), anchors);
    return object;
}

std::vector<GradientPreset> builtInGradients() {
    const auto make = [](const char* name, std::vector<GradientStop> stops) {
        return GradientPreset{name, normaliseGradientStops(std::move(stops)), true, QString()};
    };
    // Rainbow spaces seven stops by sixths (1/6 is 0.167). The looping one adds red again at the
    // end and spaces eight by sevenths (1/7 is 0.143), so its two ends share a colour and repeats
    // meet without a jump. Test spaces sixteen stops by fifteenths.
    return {
        make("Black to White", {stop8(0, 0, 0, 0), stop8(1, 255, 255, 255)}),
        make("White to Black", {stop8(0, 255, 255, 255), stop8(1, 0, 0, 0)}),
        make("Black to Transparent", {stop8(0, 0, 0, 0), stop8(1, 0, 0, 0, 0)}),
        make("White to Transparent", {stop8(0, 255, 255, 255), stop8(1, 255, 255, 255, 0)}),
        make("Rainbow", {stop8(0, 255, 0, 0), stop8(0.167f, 255, 150, 0), stop8(0.333f, 255, 240, 0),
                         stop8(0.5f, 40, 200, 60), stop8(0.667f, 0, 150, 255), stop8(0.833f, 60, 60, 220),
                         stop8(1, 150, 40, 200)}),
        make("Rainbow (loops)",
             {stop8(0, 255, 0, 0), stop8(0.143f, 255, 150, 0), stop8(0.286f, 255, 240, 0),
              stop8(0.429f, 40, 200, 60), stop8(0.571f, 0, 150, 255), stop8(0.714f, 60, 60, 220),
              stop8(0.857f, 150, 40, 200), stop8(1, 255, 0, 0)}),
        make("Heatmap", {stop8(0, 0, 0, 0), stop8(0.3f, 150, 20, 0), stop8(0.6f, 255, 120, 0),
                         stop8(0.85f, 255, 230, 90), stop8(1, 255, 255, 255)}),
        make("Test",
             {stop8(0, 0, 0, 0), stop8(0.07f, 0, 0, 50), stop8(0.13f, 0, 0, 100), stop8(0.2f, 0, 0, 150),
              stop8(0.27f, 0, 0, 200), stop8(0.33f, 0, 0, 255), stop8(0.4f, 0, 50, 255),
              stop8(0.47f, 0, 100, 255), stop8(0.53f, 0, 150, 255), stop8(0.6f, 0, 200, 255),
              stop8(0.67f, 0, 255, 255), stop8(0.73f, 50, 255, 255), stop8(0.8f, 100, 255, 255),
              stop8(0.87f, 150, 255, 255), stop8(0.93f, 200, 255, 255), stop8(1, 255, 255, 255)}),
    };
}

std::vector<GradientPreset> loadGradientPresets() {
    std::vector<GradientPreset> presets;
    const QDir dir(gradientPresetsDir());
    if (!dir.exists())
        return presets;
    QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::NoSort);
    // Compares UTF-16 code units and not by locale, so the order does not vary with the system's
    // language and capitals come first: Zebra.json stands before apple.json.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    for (const QString& name : names) {
        GradientPreset preset;
        const QString path = dir.filePath(name);
        if (!readPresetFile(path, preset))
            continue;
        // gradientFromJson leaves path alone, so it is set here; it is what a caller can hand to
        // saveGradientPresetTo to save the preset back in place.
        preset.path = path;
        presets.push_back(std::move(preset));
    }
    return presets;
}

QString gradientPresetFileName(const std::string& name) {
    std::string stem;
    stem.reserve(name.size());
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Works byte by byte, so an accented letter of two UTF-8 bytes gives two underscores. Dots
        // and slashes are replaced too, which keeps the result a single name inside the folder.
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == ' ';
        stem.push_back(keep ? char(c) : '_');
    }
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    // What is left is ASCII, which fromLatin1 converts unchanged. An empty name and one of spaces
    // alone both end up as "gradient".
    return stem.empty() ? QStringLiteral("gradient")
                        : QString::fromLatin1(stem.data(), qsizetype(stem.size()));
}

QString gradientPresetPath(const std::string& name) {
    return gradientPresetsDir() + QLatin1Char('/') + gradientPresetFileName(name) + QStringLiteral(".json");
}

std::string saveGradientPreset(const GradientPreset& preset, bool replaceOtherName) {
    const QString path = gradientPresetPath(preset.name);
    if (!replaceOtherName && QFileInfo::exists(path)) {
        GradientPreset existing;
        // Refuses when the file parses and holds another name: A/B and A:B both map to A_B.json. A
        // file that does not read as a preset does not stop the save and is replaced. The empty
        // result looks the same as that of a failed write.
        if (readPresetFile(path, existing) && existing.name != preset.name)
            return {};
    }
    return saveGradientPresetTo(preset, path);
}

std::string saveGradientPresetTo(const GradientPreset& preset, const QString& path) {
    // Built-in presets carry an empty path, so saving one to its own path ends here with nothing
    // written.
    if (path.isEmpty())
        return {};
    const QByteArray bytes = QJsonDocument(gradientToJson(preset)).toJson(QJsonDocument::Indented);
    if (!saveFileDurably(path, bytes))
        return {};
    return path.toStdString();
}

} // namespace vesk
