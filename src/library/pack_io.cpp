/*
 * Holds the helpers that pack export and import share: capped file reads, blob names and ids, the
 * brush asset list, the manifest as JSON and the starter pack marker. writeManifest and
 * parseManifest mirror each other, so a key changed in one must change in the other. The marker
 * works the same way: writeStarterPackMarker stores three lines, and readMarker takes them apart
 * for the two functions that query it. Apart from that marker file, no state is kept between
 * calls.
 */
#include "library/pack_io.h"

#include "brush/texture_library.h"
#include "core/durable_save_file.h"
#include "library/brush_preset_library.h"
#include "library/pack_zip.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cmath>
#include <limits>

namespace vesk {

namespace {

QString pathString(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

QString markerPath(const BrushPresetLibrary& library) {
    return pathString(library.folder / "starter_pack.dat");
}

// A missing key and a value of another type both give an empty string, so callers can't tell them
// apart.
std::string jsonString(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toStdString() : std::string();
}

// JSON numbers arrive as doubles, so the range is checked before the cast, which would be
// undefined for a value outside it. Both 2.5 and 3000000000 give def.
int32_t jsonInt(const QJsonObject& o, const char* key, int32_t def) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) {
        return def;
    }
    const double d = v.toDouble();
    if (std::floor(d) != d || d < double(std::numeric_limits<int32_t>::min()) ||
        d > double(std::numeric_limits<int32_t>::max())) {
        return def;
    }
    return int32_t(d);
}

// Parses hex digits without a prefix: "ff8000" gives 0xFF8000, while "0xff" gives 0 because of the
// x. Values above 32 bits also give 0, which writeManifest treats as no colour.
uint32_t jsonHex(const QJsonObject& o, const char* key) {
    const QString text = o.value(QLatin1String(key)).toString();
    if (text.isEmpty()) {
        return 0;
    }
    for (QChar c : text) {
        if (!std::isxdigit(c.toLatin1()) || c.unicode() > 0x7F) {
            return 0;
        }
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    return ok && value <= 0xFFFFFFFFull ? uint32_t(value) : 0;
}

} // namespace

namespace PackIO {

// The size is checked before memory is allocated, and bytes is replaced only on success. An empty
// file succeeds with no bytes, so callers that need content must test for that.
bool readFileCapped(const QString& path, std::vector<uint8_t>& bytes, qint64 cap) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 length = file.size();
    if (length > cap) {
        return false;
    }
    std::vector<uint8_t> data(static_cast<size_t>(length));
    // A short read counts as a failure, so a truncated buffer is never handed out.
    if (length > 0 && file.read(reinterpret_cast<char*>(data.data()), length) != length) {
        return false;
    }
    bytes = std::move(data);
    return true;
}

bool writeFile(const QString& path, const std::vector<uint8_t>& bytes) {
    return saveFileDurably(path, bytes.data(), bytes.size());
}

// The lower-case extension with its dot: "tips/Round.PNG" gives ".png". Only the last path
// component is searched, so a dot in a folder name doesn't count. Without an extension, or with a
// bare trailing dot, the result is ".png".
std::string blobExtension(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) {
        return ".png";
    }
    std::string ext = name.substr(dot);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return ext;
}

// Returns the id stored in a texture file, or an empty string if the header doesn't fit. The
// layout is "VTEX", a little-endian version at 4, the id's length at 8 and the id itself from 12.
std::string vtexId(const std::vector<uint8_t>& bytes) {
    auto u32 = [&](size_t at) {
        return uint32_t(bytes[at]) | (uint32_t(bytes[at + 1]) << 8) | (uint32_t(bytes[at + 2]) << 16) |
               (uint32_t(bytes[at + 3]) << 24);
    };
    // Has to come before the u32 calls, which index without any bounds check.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "VTEX", 4) != 0) {
        return {};
    }
    const uint32_t version = u32(4);
    const uint32_t length = u32(8);
    // The id must lie wholly inside the file: a length of 36 needs at least 48 bytes.
    if ((version != 1 && version != 2) || length < 1 || length > 64 || bytes.size() < 12 + size_t(length)) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(bytes.data() + 12), length);
}

// Always returns false, so a failing function can set its message and return in one statement. A
// null error is allowed.
bool setError(std::string* error, const std::string& message) {
    if (error) {
        *error = message;
    }
    return false;
}

QString texturePath(const TextureLibrary& textures, const std::string& id) {
    return pathString(textures.folder / (id + ".vtex"));
}

// Accepts a name only if it stays inside the folder it is joined to. The colon is refused because
// on Windows it can introduce a drive, as in "C:x".
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// The pointers lead into the given preset: writing through them changes it, and they are valid
// only as long as it lives. The flag says whether the brush needs the asset as currently set up,
// so a disabled texture may be missing.
std::array<AssetRef, 4> assetRefs(BrushPreset& preset) {
    const bool textured = preset.texture.enabled;
    return {{{&preset.stampName, preset.tipKind == 2 || preset.tipKind == 3},
             {&preset.texture.assetId, textured},
             {&preset.texture.colourAssetId, textured},
             {&preset.dual.stampName, preset.dual.enabled && preset.dual.tipType == DualTipType::Sampled}}};
}

// On failure info can already be partly filled, so callers must go by the return value. Entries
// without a uuid are dropped and don't count towards the limit.
bool parseManifest(const std::vector<uint8_t>& bytes, PackInfo& info, std::string& error) {
    QJsonParseError parseError;
    // fromRawData doesn't copy, so bytes must stay alive and unchanged while the parser runs.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
        &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = "bad manifest.json";
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")) != QJsonValue(QStringLiteral("vesk-pack"))) {
        error = "not a Vesk pack manifest";
        return false;
    }
    info.packId = jsonString(root, "packId");
    info.packVersion = jsonInt(root, "packVersion", 1);
    info.title = jsonString(root, "title");
    info.author = jsonString(root, "author");
    info.description = jsonString(root, "description");
    info.brushFormatVersion = jsonInt(root, "brushFormatVersion", 0);
    info.created = jsonString(root, "created");
    info.brushes.clear();
    for (const QJsonValue v : root.value(QLatin1String("brushes")).toArray()) {
        const QJsonObject o = v.toObject();
        PackBrushRef ref{jsonString(o, "uuid"), jsonString(o, "name"), jsonHex(o, "bg")};
        if (ref.uuid.empty()) {
            continue;
        }
        info.brushes.push_back(std::move(ref));
        // Checked after the push, so exactly kMaxReferences entries pass and one more fails the
        // whole manifest.
        if (info.brushes.size() > kMaxReferences) {
            error = "manifest lists too many brushes";
            return false;
        }
    }
    info.lassoPresets.clear();
    for (const QJsonValue v : root.value(QLatin1String("lassoPresets")).toArray()) {
        const QJsonObject o = v.toObject();
        PackPresetRef ref{jsonString(o, "uuid"), jsonString(o, "name")};
        if (ref.uuid.empty()) {
            continue;
        }
        info.lassoPresets.push_back(std::move(ref));
        if (info.lassoPresets.size() > kMaxReferences) {
            error = "manifest lists too many presets";
            return false;
        }
    }
    return true;
}

// Optional keys are left out when they hold what parseManifest falls back to anyway, so the values
// survive a round trip.
std::vector<uint8_t> writeManifest(const PackInfo& info) {
    auto s = [](const std::string& text) { return QString::fromStdString(text); };
    QJsonObject root;
    root["format"] = "vesk-pack";
    root["formatVersion"] = 1;
    root["packId"] = s(info.packId);
    root["packVersion"] = info.packVersion;
    root["title"] = s(info.title);
    root["author"] = s(info.author);
    if (!info.description.empty()) {
        root["description"] = s(info.description);
    }
    root["brushFormatVersion"] = info.brushFormatVersion;
    root["created"] = s(info.created);
    root["app"] = "Vesk Paint";
    QJsonArray brushes;
    for (const PackBrushRef& ref : info.brushes) {
        QJsonObject o;
        o["uuid"] = s(ref.uuid);
        o["name"] = s(ref.name);
        // Written without a prefix, the form jsonHex reads.
        if (ref.bg != 0) {
            o["bg"] = QString::number(ref.bg, 16);
        }
        brushes.append(o);
    }
    root["brushes"] = brushes;
    if (!info.lassoPresets.empty()) {
        QJsonArray presets;
        for (const PackPresetRef& ref : info.lassoPresets) {
            QJsonObject o;
            o["uuid"] = s(ref.uuid);
            o["name"] = s(ref.name);
            presets.append(o);
        }
        root["lassoPresets"] = presets;
    }
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Indented);
    return {json.begin(), json.end()};
}

// Reads one archive entry instead of the whole pack. The error text is dropped, so the caller
// learns only whether it worked.
bool peekManifest(const QString& packPath, PackInfo& info) {
    std::vector<uint8_t> bytes;
    std::string error;
    return ZipReader::readFileEntry(packPath, "manifest.json", bytes, error) &&
           parseManifest(bytes, info, error);
}

// Does nothing if the folder can't be created. starterPackNeedsInstall then goes on answering from
// whatever marker is already there, or true if there is none.
void writeStarterPackMarker(const BrushPresetLibrary& library, const PackInfo& info,
                            const std::string& groupId) {
    if (!library.ensureFolder()) {
        return;
    }
    const std::string text = info.packId + "\n" + std::to_string(info.packVersion) + "\n" + groupId + "\n";
    saveFileDurably(markerPath(library), QByteArray::fromStdString(text));
}

namespace {

struct Marker {
    std::string packId;
    int32_t version = 0;
    std::string groupId;
};

bool readMarker(const BrushPresetLibrary& library, Marker& marker) {
    QFile file(markerPath(library));
    // A marker over 65536 bytes is treated like a missing one.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) || file.size() > 64 * 1024) {
        return false;
    }
    QTextStream in(&file);
    marker.packId = in.readLine().toStdString();
    bool ok = false;
    const int version = in.readLine().trimmed().toInt(&ok);
    // An unreadable version becomes 0, so a shipped pack of version 1 or higher counts as newer.
    marker.version = ok ? version : 0;
    QString word;
    in >> word;
    // Read as a single word, so a blank third line gives an empty group id.
    marker.groupId = word.toStdString();
    return true;
}

} // namespace

std::string readStarterPackMarker(const BrushPresetLibrary& library) {
    Marker marker;
    return readMarker(library, marker) ? marker.groupId : std::string();
}

// True without a readable marker, for another pack id or for a newer version. With version 2
// installed from the same pack, shipping 3 gives true, while 2 or 1 gives false, so an older pack
// is never installed over a newer one.
bool starterPackNeedsInstall(const BrushPresetLibrary& library, const PackInfo& shipped) {
    Marker marker;
    if (!readMarker(library, marker)) {
        return true;
    }
    return marker.packId != shipped.packId || marker.version < shipped.packVersion;
}

} // namespace PackIO

} // namespace vesk
