/*
 * Supplies the presets for new canvases from a fixed table and from JSON files in a per-user
 * folder. Loading lists the folder, puts each file through size and parse checks and then
 * fromJson, and records the path it came from; saving runs toJson and writes to a path derived
 * from the name. fromJson and toJson must agree on the keys and on the kind string, without which
 * an object is refused. Nothing is cached, so each load reads the disk again.
 */
#include "io/document_presets.h"

#include "core/durable_save_file.h"
#include "core/preset_file_stem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

#include <cmath>

namespace vesk {

namespace {

const QString kKind = QStringLiteral("vesk_document_preset");

// Both conversions go through UTF-16 and so do not depend on the narrow path encoding, which on
// Windows need not be UTF-8.
QString toQt(const std::filesystem::path& p) {
    return QString::fromStdU16String(p.u16string());
}

std::filesystem::path fromQt(const QString& s) {
    return std::filesystem::path(s.toStdU16String());
}

} // namespace

bool DocumentPreset::fromJson(const QJsonObject& o, DocumentPreset& p) {
    if (o.value(QStringLiteral("kind")).toString() != kKind || !o.value(QStringLiteral("kind")).isString())
        return false;
    p.name = o.value(QStringLiteral("name")).toString().toStdString();
    // Only whole numbers count; 12.5 or "12" keep the default.
    const auto readInt = [&o](const char* key, int32_t& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble())
            return;
        const double d = v.toDouble();
        // The range is checked before any conversion: turning 1e112 into an integer is undefined.
        if (d >= double(INT32_MIN) && d <= double(INT32_MAX) && d == std::floor(d))
            out = int32_t(d);
    };
    // A value outside the 32-bit range, such as 3000000000, is passed over and p keeps the width
    // it came with.
    readInt("width", p.width);
    readInt("height", p.height);
    // Any other text, or no shape at all, gives a rectangle.
    p.shape = o.value(QStringLiteral("shape")).toString() == QStringLiteral("round") ? 1 : 0;
    // Cleared first, so a missing or unparsable colour leaves the preset without a background;
    // p.background then keeps its old value, which this flag marks as unused.
    p.hasBackground = false;
    const QJsonValue bg = o.value(QStringLiteral("background"));
    if (bg.isString()) {
        const QColor c(bg.toString());
        if (c.isValid()) {
            p.background = c;
            p.hasBackground = true;
        }
    }
    const QJsonValue lm = o.value(QStringLiteral("limited_mode"));
    if (lm.isObject()) {
        limitedModeFromJson(lm.toObject(), p.limitedMode);
        p.hasLimitedMode = true;
        // Read inside this branch because toJson writes record_timelapse together with
        // limited_mode; without that object the key is not looked at.
        const QJsonValue rec = o.value(QStringLiteral("record_timelapse"));
        p.recordTimelapse = rec.isBool() && rec.toBool();
    }
    return true;
}

QJsonObject DocumentPreset::toJson(const DocumentPreset& p) {
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kKind);
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("name"), QString::fromStdString(p.name));
    o.insert(QStringLiteral("width"), p.width);
    o.insert(QStringLiteral("height"), p.height);
    o.insert(QStringLiteral("shape"), p.shape == 1 ? QStringLiteral("round") : QStringLiteral("rectangle"));
    // HexRgb writes #rrggbb, so the alpha of the colour is not stored.
    if (p.hasBackground)
        o.insert(QStringLiteral("background"), p.background.name(QColor::HexRgb));
    if (p.hasLimitedMode) {
        o.insert(QStringLiteral("record_timelapse"), p.recordTimelapse);
        o.insert(QStringLiteral("limited_mode"), limitedModeToJson(p.limitedMode));
    }
    return o;
}

std::filesystem::path documentPresetsDir() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                        QStringLiteral("/presets/documents");
    QDir().mkpath(dir);
    return fromQt(dir);
}

std::filesystem::path documentPresetPath(const std::string& name) {
    return documentPresetsDir() / (presetFileStem(name) + ".json");
}

std::vector<DocumentPreset> builtInDocumentPresets() {
    struct Row {
        const char* name;
        int32_t w, h, shape;
    };
    // Sizes are in pixels. A4 is 210 by 297 mm: 210 / 25.4 * 300 = 2480.3 and 297 / 25.4 * 300 =
    // 3507.9, rounded to 2480 by 3508.
    static const Row rows[] = {
        {"Classic Portrait", 3000, 4000, 0},
        {"Classic Landscape", 4000, 3000, 0},
        {"Letterbox", 6000, 2597, 0},
        {"Round Portrait", 3000, 4000, 1},
        {"Round Landscape", 4000, 3000, 1},
        {"Round Letterbox", 6000, 2597, 1},
        {"A4 at 300dpi", 2480, 3508, 0},
        {"A3 at 300dpi", 3508, 4961, 0},
        {"1080p", 1920, 1080, 0},
        {"4K", 3840, 2160, 0},
        {"Square 4k", 4000, 4000, 0},
        {"Texture", 2000, 2000, 0},
    };
    std::vector<DocumentPreset> out;
    for (const Row& r : rows) {
        DocumentPreset p;
        p.name = r.name;
        p.width = r.w;
        p.height = r.h;
        p.shape = r.shape;
        p.builtIn = true;
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<DocumentPreset> loadUserDocumentPresets() {
    std::vector<DocumentPreset> out;
    const QDir dir(toQt(documentPresetsDir()));
    if (!dir.exists())
        return out;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.json")},
                                                  QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        if (info.size() > kMaxDocumentPresetFileBytes)
            continue;
        QFile f(info.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // One byte past the limit is requested, so a file that grew after the folder was listed
        // shows itself by returning 1048577 bytes, and no more than that is held in memory.
        const QByteArray bytes = f.read(kMaxDocumentPresetFileBytes + 1);
        if (bytes.size() > kMaxDocumentPresetFileBytes)
            continue;
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
        if (err.error != QJsonParseError::NoError)
            continue;
        // Made anew for each file, since fromJson fills in over what is there and values of the
        // previous file would otherwise remain.
        DocumentPreset p;
        // A top-level array is passed on as an empty object, which has no kind and is refused.
        if (!DocumentPreset::fromJson(doc.isObject() ? doc.object() : QJsonObject(), p))
            continue;
        p.path = fromQt(info.absoluteFilePath());
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<DocumentPreset> allDocumentPresets() {
    std::vector<DocumentPreset> out = builtInDocumentPresets();
    std::vector<DocumentPreset> user = loadUserDocumentPresets();
    out.insert(out.end(), std::make_move_iterator(user.begin()), std::make_move_iterator(user.end()));
    return out;
}

std::string saveDocumentPreset(const DocumentPreset& p) {
    // The name decides the target and p.path is not consulted, so saving under a name with another
    // stem writes a second file and leaves the first in place.
    const std::filesystem::path path = documentPresetPath(p.name);
    const QString qpath = toQt(path);
    if (!saveFileDurably(qpath, QJsonDocument(DocumentPreset::toJson(p)).toJson(QJsonDocument::Indented)))
        return {};
    return qpath.toStdString();
}

} // namespace vesk
