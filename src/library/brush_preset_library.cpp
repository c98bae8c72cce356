/*
 * Builds the in-memory list of presets from the built-ins and the folder's files, and writes
 * single presets back to disk. Loading goes folder, scan, layout: the layout is applied last
 * because it looks presets up by id and can place only those already in the list. Asset paths are
 * joined to the folder while in memory and stored relative to it on disk, so the scan converts
 * them on the way in and saving converts a copy on the way out. Placement and favourites go
 * through the layout file, so adding a preset writes both files.
 */
#include "library/brush_preset_library.h"

#include "brush/brush_tip.h"
#include "brush/preset_names.h"
#include "core/durable_save_file.h"
#include "document/unique_ids.h"
#include "library/brush_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace vesk {

namespace {

constexpr const char* kBuiltInPrefix = "builtin-";

QString forwardSlashes(const std::filesystem::path& p) {
    return QString::fromStdString(p.generic_string());
}

// Relative unless it has a root name or starts with a drive letter, a colon and a separator
// (files made elsewhere may carry either form); "C:name" counts as relative.
bool isRelativeAssetPath(const std::string& path) {
    // A path such as "/a/b" has no root name on POSIX and passes as relative here;
    // resolveAssetPath() still leaves it whole there, because joining an absolute path replaces
    // the folder.
    if (std::filesystem::path(path).has_root_name()) {
        return false;
    }
    // Needed where the file system library knows no drive letters and sees "C:/a.png" as a plain
    // name. The cast keeps isalpha defined for bytes above 127.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                       path[1] == ':' && (path[2] == '/' || path[2] == '\\');
    return !drive;
}

BrushPreset builtIn(const char* id, const char* name) {
    BrushPreset p;
    p.id = id;
    p.name = name;
    return p;
}

std::vector<BrushPreset> makeBuiltIns() {
    constexpr uint32_t kRed = 0xFFAB3C3A;
    std::vector<BrushPreset> out;

    BrushPreset soft = builtIn("builtin-round-soft", "Round Soft");
    soft.tipKind = BrushTip::Round;
    soft.hardness = 0.0f;
    soft.falloff = 0.15f;
    soft.minSizePercent = 50.0f;
    soft.size = 20.0f;
    soft.opacityMin = 0.5f;
    soft.pressureOpacity = true;
    soft.pressureFlow = false;
    soft.highlight = kRed;
    out.push_back(std::move(soft));

    BrushPreset hard = builtIn("builtin-round-hard", "Round Hard");
    hard.tipKind = BrushTip::Round;
    hard.hardness = 1.0f;
    hard.size = 20.0f;
    hard.pressureOpacity = true;
    hard.pressureFlow = false;
    hard.highlight = kRed;
    out.push_back(std::move(hard));

    BrushPreset square = builtIn("builtin-square", "Square");
    square.tipKind = BrushTip::Square;
    square.hardness = 0.8f;
    square.falloff = 0.15f;
    square.minSizePercent = 50.0f;
    square.size = 20.0f;
    square.rotationMode = RotationMode::PenTilt;
    square.pressureOpacity = true;
    square.pressureFlow = false;
    square.highlight = kRed;
    out.push_back(std::move(square));

    BrushPreset air = builtIn("builtin-airbrush", "Airbrush");
    air.tipKind = BrushTip::Round;
    air.hardness = 0.0f;
    air.falloff = 1.0f;
    air.dither = true;
    air.size = 60.0f;
    air.spacing = 0.01f;
    air.flow = 0.15f;
    air.pressureSize = false;
    air.pressureFlow = true;
    out.push_back(std::move(air));

    // By reference, so the drawings land in the returned presets and scanFolder()'s copies already
    // carry them.
    for (BrushPreset& p : out) {
        p.renderThumbnails();
    }
    return out;
}

// A thumbnail that needs the tip image or the pattern waits until those are loaded.
bool thumbnailsNeedAssets(const BrushPreset& p) {
    if (p.tipKind == BrushTip::Stamp || p.tipKind == BrushTip::Textured) {
        return true;
    }
    // The pattern counts only when it is on, colours the stroke and names an asset; with colourise
    // off the thumbnail can be drawn at once.
    return p.texture.enabled && p.texture.colourise && !p.texture.assetId.empty();
}

} // namespace

bool isBuiltInPresetId(const std::string& id) {
    // Searching backwards from position 0 can match only at the start: "builtin-square" passes,
    // "my-builtin-x" does not. A matching id is never written to a preset file.
    return id.rfind(kBuiltInPrefix, 0) == 0;
}

const std::vector<BrushPreset>& builtInBrushPresets() {
    static const std::vector<BrushPreset> presets = makeBuiltIns();
    return presets;
}

BrushPresetLibrary::BrushPresetLibrary() : folder(defaultFolder()) {}

BrushPresetLibrary::BrushPresetLibrary(std::filesystem::path libraryFolder)
    : folder(std::move(libraryFolder)) {}

std::filesystem::path BrushPresetLibrary::defaultFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString base = data.isEmpty() ? QDir::currentPath() : data;
    return std::filesystem::path(QDir(base).filePath(QStringLiteral("brushes")).toStdString());
}

void BrushPresetLibrary::load() {
    // A second pass would replace the presets in memory with what the disk holds.
    if (loaded) {
        return;
    }
    std::string error;
    // A folder that cannot be created is only logged; loading goes on, and the built-ins are still
    // there.
    if (!ensureFolder(&error)) {
        qWarning().noquote() << QStringLiteral("brush library: could not create %1 - %2")
                                    .arg(forwardSlashes(folder), QString::fromStdString(error));
    }
    scanFolder();
    const size_t builtIns = builtInBrushPresets().size();
    qDebug().noquote() << QStringLiteral("brush library: %1").arg(forwardSlashes(folder));
    // The scan puts the built-ins in first, so the subtraction cannot go below zero: 4 built-ins
    // and 3 files log as 7, 4 and 3.
    qDebug().noquote() << QStringLiteral("brush library: %1 presets (%2 built-in, %3 from disk)")
                              .arg(presets.size())
                              .arg(builtIns)
                              .arg(presets.size() - builtIns);
    loadLayout();
    loaded = true;
}

bool BrushPresetLibrary::ensureFolder(std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The error code is tested, not the return value, which is also false when the folder already
    // exists.
    if (ec) {
        if (error) {
            *error = ec.message();
        }
        return false;
    }
    return true;
}

void BrushPresetLibrary::scanFolder() {
    // Replaces the whole list, so pointers from findByUuid() do not survive a scan.
    presets = builtInBrushPresets();
    const QDir dir(QString::fromStdString(folder.string()));
    // Sorted by name because, with no layout file, loadLayout() takes each preset's position in
    // this list as its order.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        // Exactly ".brush": "X.BRUSH" is some other program's file, or a copy the painter made.
        if (!name.endsWith(QStringLiteral(".brush"), Qt::CaseSensitive)) {
            continue;
        }
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        BrushPreset p;
        if (!readBrushFile(file, p)) {
            continue;
        }
        if (p.tipKind == BrushTip::Stamp || p.tipKind == BrushTip::Textured) {
            resolveAssetPath(p.stampName);
        }
        if (!p.texture.assetId.empty()) {
            resolveAssetPath(p.texture.assetId);
        }
        if (!p.texture.colourAssetId.empty()) {
            resolveAssetPath(p.texture.colourAssetId);
        }
        if (p.dual.tipType == DualTipType::Sampled) {
            resolveAssetPath(p.dual.stampName);
        }
        // Drawn in memory only; the file is not rewritten here. A stamp preset without thumbnails
        // stays without them at this point.
        if (p.tipThumbnail.empty() && p.textureThumbnail.empty() && !thumbnailsNeedAssets(p)) {
            p.renderThumbnails();
        }
        presets.push_back(std::move(p));
    }
}

void BrushPresetLibrary::resolveAssetPath(std::string& path) const {
    if (path.empty() || !isRelativeAssetPath(path)) {
        return;
    }
    path = (folder / path).string();
}

void BrushPresetLibrary::relativeToFolder(std::string& path) const {
    if (path.empty()) {
        return;
    }
    std::error_code ec;
    // Both sides are made canonical so that links and dot segments cannot hide a shared folder.
    // This needs the file to exist; a missing asset keeps the path it had.
    const std::filesystem::path canonicalPath = std::filesystem::canonical(path, ec);
    if (ec) {
        return;
    }
    const std::filesystem::path canonicalFolder = std::filesystem::canonical(folder, ec);
    if (ec) {
        return;
    }
    const std::string relative = canonicalPath.lexically_relative(canonicalFolder).make_preferred().string();
    // With folder "/b", "/b/tips/a.png" becomes "tips/a.png", while "/c/a.png" gives "../c/a.png"
    // and is left alone. The result is empty when the roots differ, as on another drive.
    if (relative.empty() || relative.find("..") != std::string::npos) {
        return;
    }
    path = relative;
}

std::string BrushPresetLibrary::createGroup(const std::string& name) {
    LibraryGroup g;
    g.id = "grp-" + makeUuidV4();
    g.name = name.empty() ? std::string("Group") : clampNameLength(name);
    groups.push_back(g);
    saveLayout();
    return g.id;
}

int32_t BrushPresetLibrary::nextUngroupedOrder() const {
    bool any = false;
    int32_t highest = 0;
    // The flag lets the first order found replace the starting 0, so orders -5 and -3 give -2
    // rather than 1.
    for (const BrushPreset& p : presets) {
        if (p.groupId.empty()) {
            highest = any ? std::max(highest, p.order) : p.order;
            any = true;
        }
    }
    if (!any) {
        return 0;
    }
    // Stays at the maximum instead of overflowing; presets may then share an order.
    return highest < INT32_MAX ? highest + 1 : highest;
}

void BrushPresetLibrary::addPreset(const BrushPreset& preset) {
    BrushPreset copy = preset;
    copy.groupId.clear();
    // Taken before the push, or the copy, already ungrouped, would be counted itself.
    copy.order = nextUngroupedOrder();
    presets.push_back(std::move(copy));
    // The preset's file goes first: if the layout write fails, the next load finds the preset and
    // puts it after the ungrouped ones.
    savePreset(presets.back());
    saveLayout();
}

int32_t BrushPresetLibrary::indexOfGroup(const std::string& id) const {
    for (size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].id == id) {
            return int32_t(i);
        }
    }
    return -1;
}

int32_t BrushPresetLibrary::indexOfUuid(const std::string& id) const {
    for (size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].id == id) {
            return int32_t(i);
        }
    }
    return -1;
}

bool BrushPresetLibrary::isFavourite(const std::string& presetId) const {
    return std::find(favourites.begin(), favourites.end(), presetId) != favourites.end();
}

// The pointer leads into the vector and is good only until presets are added or removed.
BrushPreset* BrushPresetLibrary::findByUuid(const std::string& id) {
    auto it = std::find_if(presets.begin(), presets.end(), [&](const BrushPreset& p) { return p.id == id; });
    return it == presets.end() ? nullptr : &*it;
}

const BrushPreset* BrushPresetLibrary::findByUuid(const std::string& id) const {
    // Casting away const is sound because the other overload changes nothing, and the result is
    // const again.
    return const_cast<BrushPresetLibrary*>(this)->findByUuid(id);
}

std::filesystem::path BrushPresetLibrary::presetFilePath(const std::string& id) const {
    // The id goes into the path unchecked, so it must have passed isValidPresetId() before the
    // path is used for writing.
    return folder / (id + ".brush");
}

std::filesystem::path BrushPresetLibrary::layoutFilePath() const {
    return folder / "brush_layout.dat";
}

bool BrushPresetLibrary::savePreset(const BrushPreset& preset) const {
    if (isBuiltInPresetId(preset.id)) {
        return true;
    }
    if (!isValidPresetId(preset.id)) {
        qWarning().noquote() << "brush library: not saving a preset whose id is not a plain name";
        return false;
    }
    // Works on a copy because the preset in memory must keep paths that can be opened directly.
    BrushPreset stored = preset;
    relativeToFolder(stored.stampName);
    relativeToFolder(stored.texture.assetId);
    relativeToFolder(stored.texture.colourAssetId);
    relativeToFolder(stored.dual.stampName);
    return saveFileDurably(QString::fromStdString(presetFilePath(preset.id).string()),
                           writeBrushFile(stored));
}

// Take this before the preset is removed, while the index and the favourites still describe it.
// With favourites a, b, c, the entry for b remembers c and the entry for c remembers nothing. An
// index out of range gives a default entry.
BrushLibraryEntry BrushLibraryEntry::fromLibrary(const BrushPresetLibrary& library, int32_t index) {
    BrushLibraryEntry e;
    if (index < 0 || size_t(index) >= library.presets.size()) {
        return e;
    }
    e.preset = library.presets[size_t(index)];
    const auto& fav = library.favourites;
    const auto it = std::find(fav.begin(), fav.end(), e.preset.id);
    if (it != fav.end()) {
        e.wasFavourite = true;
        if (it + 1 != fav.end()) {
            e.nextFavouriteId = *(it + 1);
        }
    }
    return e;
}

} // namespace vesk
