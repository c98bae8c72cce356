/*
 * Keeps the list of texture patterns in step with a folder holding one .vtex file per pattern,
 * named by its id, and a separate file for the groups. load fills the list once, from headers
 * where it can, and ensureLoaded brings in an entry's pixels when an operation needs them. Adding,
 * renaming and replacing go through saveEntry, which writes the whole pattern. Groups refer to
 * patterns by id, so they are reconciled with the listed ids on loading and before saveGroups
 * writes them. Indexes are positions in the list and shift when an entry is removed.
 */
#include "brush/texture_library.h"

#include "brush/brush_preset.h"
#include "document/unique_ids.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <system_error>

namespace vesk {

namespace {

constexpr const char* kSweepGroup = "Imported earlier";

std::filesystem::path defaultTextureFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a data location from Qt, the folder is relative to the working directory.
    if (data.isEmpty()) {
        return std::filesystem::path("textures");
    }
    return std::filesystem::path(QDir(data).filePath(QStringLiteral("textures")).toStdString());
}

} // namespace

TextureLibrary::TextureLibrary() : folder(defaultTextureFolder()) {}

TextureLibrary::TextureLibrary(std::filesystem::path libraryFolder) : folder(std::move(libraryFolder)) {}

std::string TextureLibrary::pathFor(const TexturePreset& entry) const {
    return (folder / (entry.id + ".vtex")).string();
}

std::string TextureLibrary::groupFilePath() const {
    return (folder / "texture_groups.dat").string();
}

// The pointer leads into entries, so adding or removing a pattern may leave it dangling.
TexturePreset* TextureLibrary::find(const std::string& id) {
    for (TexturePreset& e : entries) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

int32_t TextureLibrary::indexOf(const std::string& id) const {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) {
            return int32_t(i);
        }
    }
    return -1;
}

std::vector<std::string> TextureLibrary::assetIds() const {
    std::vector<std::string> ids;
    ids.reserve(entries.size());
    for (const TexturePreset& e : entries) {
        ids.push_back(e.id);
    }
    return ids;
}

void TextureLibrary::load() {
    if (loaded) {
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    entries.clear();
    // With ec, a folder error ends the walk instead of throwing. Directory order is unspecified,
    // so an index should not be stored across runs; the id is the lasting key.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        if (p.extension().string() != ".vtex") {
            continue;
        }
        const std::string file = p.string();
        TexturePreset entry;
        bool hasColour = false;
        // The header comes first so that pixels can wait for ensureLoaded. If that fails, a full
        // read is tried, and a file that fails both is skipped.
        if (TextureAsset::readVtexHeader(file, entry, hasColour)) {
            entry.hasColour = hasColour;
        } else if (!TextureAsset::readVtex(file, entry)) {
            continue;
        }
        // The id names the file every later save and removal writes; one that could reach
        // outside the folder is never listed.
        if (!isValidPresetId(entry.id)) {
            continue;
        }
        entries.push_back(std::move(entry));
    }
    groups.load(groupFilePath());
    groups.reconcile(assetIds());
    // The sweep works on groups already reconciled with the ids just listed, and its result is
    // saved at once.
    if (!groups.sweptLoose) {
        const int32_t swept = groups.sweepUngrouped(assetIds(), kSweepGroup);
        qDebug().noquote() << "texture library: first run with groups -" << swept
                           << "loose patterns swept into 'Imported earlier'";
        groups.save(groupFilePath());
    }
    loaded = true;
}

void TextureLibrary::ensureLoaded(int32_t index) {
    if (!validIndex(index)) {
        return;
    }
    TexturePreset& e = entries[size_t(index)];
    if (e.asset && e.asset->hasPixels()) {
        return;
    }
    // Reading into a separate preset leaves the entry as it was when the read fails. Nothing is
    // reported, so callers check the asset again, as duplicateTexture and renameTexture do. The
    // entry's own name and any thumbnail it has are kept.
    TexturePreset read;
    if (!TextureAsset::readVtex(pathFor(e), read) || !read.asset) {
        return;
    }
    e.asset = std::move(read.asset);
    e.hasColour = e.asset->hasColour();
    if (e.thumbnail.empty()) {
        e.thumbnail = std::move(read.thumbnail);
    }
}

void TextureLibrary::ensureLoadedById(const std::string& id) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) {
            ensureLoaded(int32_t(i));
            return;
        }
    }
}

void TextureLibrary::ensureThumbnail(TexturePreset& entry) {
    entry.thumbnail.assign(kThumbnailBytes, 0);
    const TextureAsset* a = entry.asset.get();
    if (!a || !a->hasPixels()) {
        return;
    }
    for (int64_t y = 0; y < 64; ++y) {
        // Takes the nearest pixel and ignores the aspect: at a width of 256, x = 1 reads column 4
        // and x = 63 column 252, so the index stays below the width. Images under 64 pixels repeat
        // pixels.
        const int64_t row = y * a->height / 64;
        for (int64_t x = 0; x < 64; ++x) {
            const int64_t col = x * a->width / 64;
            entry.thumbnail[size_t(y * 64 + x)] = a->greyPixels[size_t(row * a->width + col)];
        }
    }
}

bool TextureLibrary::saveEntry(const TexturePreset& entry) const {
    if (!isValidPresetId(entry.id)) {
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return TextureAsset::writeVtex(pathFor(entry), entry);
}

int32_t TextureLibrary::addTexture(const std::string& name, std::shared_ptr<TextureAsset> asset,
                                   const std::string& preferredId) {
    if (!asset || !asset->hasPixels()) {
        return -1;
    }
    TexturePreset e;
    // A preferred id that is invalid or already listed is replaced by a fresh one, because saving
    // under a listed id would write over that pattern's file.
    const bool usePreferred = !preferredId.empty() && isValidPresetId(preferredId) && !find(preferredId);
    e.id = usePreferred ? preferredId : makeUuidV4();
    e.name = name.empty() ? std::string("Texture") : name;
    // The asset is shared, not copied, so the caller's object receives this name and id. A caller
    // that still needs the original must pass a copy.
    asset->name = e.name;
    asset->id = e.id;
    e.asset = std::move(asset);
    ensureThumbnail(e);
    e.hasColour = e.asset->hasColour();
    saveEntry(e);
    e.asset->path = pathFor(e);
    entries.push_back(std::move(e));
    return int32_t(entries.size() - 1);
}

bool TextureLibrary::addFromVtex(const std::string& filePath) {
    TexturePreset e;
    bool hasColour = false;
    if (TextureAsset::readVtexHeader(filePath, e, hasColour)) {
        e.hasColour = hasColour;
    } else if (!TextureAsset::readVtex(filePath, e)) {
        return false;
    }
    if (!isValidPresetId(e.id) || find(e.id)) {
        return false;
    }
    entries.push_back(std::move(e));
    return true;
}

int32_t TextureLibrary::duplicateTexture(int32_t index) {
    if (!validIndex(index)) {
        return -1;
    }
    ensureLoaded(index);
    const TexturePreset& e = entries[size_t(index)];
    if (!e.asset || !e.asset->hasPixels()) {
        return -1;
    }
    // addTexture writes a new name and id into the asset it gets, so the source pattern needs its
    // own object. The new name is built before the call, so e is not read after entries may have
    // been reallocated.
    auto copy = std::make_shared<TextureAsset>(*e.asset);
    copy->generation = 0;
    copy->markChanged();
    return addTexture(e.name + " copy", std::move(copy));
}

bool TextureLibrary::renameTexture(int32_t index, const std::string& name) {
    if (!validIndex(index) || name.empty()) {
        return false;
    }
    // saveEntry writes the complete pattern, so an entry known only by its header needs its pixels
    // first.
    ensureLoaded(index);
    TexturePreset& e = entries[size_t(index)];
    if (!e.asset || !e.asset->hasPixels()) {
        return false;
    }
    e.name = name;
    e.asset->name = name;
    return saveEntry(e);
}

bool TextureLibrary::replaceTexture(int32_t index, const std::shared_ptr<TextureAsset>& asset,
                                    const std::string& name) {
    if (!validIndex(index) || !asset || !asset->hasPixels()) {
        return false;
    }
    TexturePreset& e = entries[size_t(index)];
    if (!e.asset) {
        e.asset = std::make_shared<TextureAsset>();
    }
    if (e.asset != asset) {
        // The contents are copied into the existing object, so holders of its pointer see the new
        // pixels. The assignment also brings the other asset's generation, so the old value is put
        // back before markChanged runs on it.
        const uint64_t before = e.asset->generation;
        *e.asset = *asset;
        e.asset->generation = before;
    }
    e.asset->markChanged();
    if (!name.empty()) {
        e.name = name;
    }
    // The copied asset carried its own name, id and path; the entry keeps its id, and so its file.
    e.asset->name = e.name;
    e.asset->id = e.id;
    e.asset->path = pathFor(e);
    e.hasColour = e.asset->hasColour();
    ensureThumbnail(e);
    return saveEntry(e);
}

void TextureLibrary::removeTexture(int32_t index) {
    if (!validIndex(index)) {
        return;
    }
    // e refers into entries, so the file and the group membership are dealt with before the erase.
    // Later entries then move down by one: after removing 2, the former 3 is 2.
    const TexturePreset& e = entries[size_t(index)];
    if (isValidPresetId(e.id)) {
        std::error_code ec;
        std::filesystem::remove(pathFor(e), ec);
    }
    groups.removeItem(e.id);
    entries.erase(entries.begin() + index);
    groups.save(groupFilePath());
}

bool TextureLibrary::saveGroups() {
    groups.reconcile(assetIds());
    return groups.save(groupFilePath());
}

} // namespace vesk
