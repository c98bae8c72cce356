/*
 * Reads a pack into memory and files its contents into the brush, texture and lasso libraries.
 * importPack only parses and changes no library; installPack takes its result and does the
 * placing. Blobs go first, because brush references are then rewritten from blob names to the
 * paths where the blobs ended up. The new brushes are added next and get their group and order
 * afterwards, in one pass. installStarterPack runs both steps in update mode, guarded by the
 * marker file.
 */
#include "brush/texture_library.h"
#include "core/durable_save_file.h"
#include "document/unique_ids.h"
#include "library/brush_file.h"
#include "library/brush_preset_library.h"
#include "library/lasso_library.h"
#include "library/lasso_set_file.h"
#include "library/pack_io.h"
#include "library/pack_zip.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vesk {

namespace PackIO {

namespace {

// installPack passes over blobs with longer names, and a brush that refers to one ends up with an
// empty path.
constexpr size_t kMaxBlobNameBytes = 134;

QString pathString(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Places one non-texture asset in the brush folder under its digest name, reusing a file there
// only when its bytes are the blob's. Returns the path, empty when it could not be placed.
QString placeStampBlob(const BrushPresetLibrary& library, const std::string& blobName,
                       const std::vector<uint8_t>& bytes, std::string& fileName) {
    // The digest is computed from the bytes, so the blob's own name contributes nothing but its
    // extension. That extension can still hold a colon, which the check below refuses.
    fileName = "pack_" + sha256Hex(bytes).substr(0, 32) + blobExtension(blobName);
    if (!isPlainFileName(fileName)) {
        return {};
    }
    const QString path = pathString(library.folder / fileName);
    const QFileInfo existing(path);
    // Comparing sizes first avoids reading a file that can't match. If the bytes differ, the file
    // is written again under the same name.
    if (existing.isFile() && uint64_t(existing.size()) == bytes.size()) {
        std::vector<uint8_t> present;
        if (readFileCapped(path, present, kAssetCap) && present == bytes) {
            return path;
        }
    }
    return writeFile(path, bytes) ? path : QString();
}

// The group update mode files the pack into, or empty: the hint, the group holding most of
// the pack's brushes already present, or the first group named like the pack.
std::string updateTarget(const BrushPresetLibrary& library, const std::string& hint,
                         const std::map<std::string, int>& presentByGroup, const std::string& name) {
    if (!hint.empty() && library.indexOfGroup(hint) >= 0) {
        return hint;
    }
    // The map runs in id order and the comparison is strict, so a tie goes to the lower id: with
    // "a" at 3 and "b" at 3, "a" wins. Groups the library no longer has are passed over.
    std::string best;
    int bestCount = 0;
    for (const auto& [id, count] : presentByGroup) {
        if (count > bestCount && library.indexOfGroup(id) >= 0) {
            best = id;
            bestCount = count;
        }
    }
    if (!best.empty()) {
        return best;
    }
    for (const LibraryGroup& g : library.groups) {
        if (g.name == name) {
            return g.id;
        }
    }
    return {};
}

// The order after the group's highest: 0 for an empty group, 5 for orders 0 and 4. At INT32_MAX it
// stays there instead of overflowing, so orders can then repeat.
int32_t nextOrderIn(const BrushPresetLibrary& library, const std::string& groupId) {
    int32_t highest = -1;
    for (const BrushPreset& p : library.presets) {
        if (p.groupId == groupId) {
            highest = std::max(highest, p.order);
        }
    }
    return highest < INT32_MAX ? highest + 1 : highest;
}

// Moves the brushes of every other group with the target's name into the target and removes those
// groups. An unknown or unnamed target changes nothing, so unnamed groups are never joined
// together.
void mergeSameNamedGroups(BrushPresetLibrary& library, const std::string& target, PackInstallResult& result) {
    const int32_t targetIndex = library.indexOfGroup(target);
    if (targetIndex < 0 || library.groups[size_t(targetIndex)].name.empty()) {
        return;
    }
    const std::string name = library.groups[size_t(targetIndex)].name;
    // The ids are collected first, because removeGroup changes library.groups and must not run
    // while that list is being walked.
    std::vector<std::string> others;
    for (const LibraryGroup& g : library.groups) {
        if (g.id != target && g.name == name) {
            others.push_back(g.id);
        }
    }
    for (const std::string& other : others) {
        std::vector<size_t> members;
        for (size_t i = 0; i < library.presets.size(); ++i) {
            if (library.presets[i].groupId == other) {
                members.push_back(i);
            }
        }
        std::stable_sort(members.begin(), members.end(), [&](size_t a, size_t b) {
            return library.presets[a].order < library.presets[b].order;
        });
        // Worked out anew for each group, so the groups line up one after another. With 4 as the
        // target's highest order, brushes with orders 2 and 7 become 5 and 6.
        int32_t next = nextOrderIn(library, target);
        for (size_t i : members) {
            library.presets[i].groupId = target;
            library.presets[i].order = next;
            next = next < INT32_MAX ? next + 1 : next;
        }
        // The group goes only after its brushes have been moved out.
        library.removeGroup(other);
        ++result.groupsMerged;
    }
    if (!others.empty()) {
        library.saveLayout();
    }
}

void installLassoPresets(LassoLibrary& lasso, const PackContents& contents, bool updateMode,
                         PackInstallResult& result) {
    const std::string name =
        contents.info.title.empty() ? std::string("Imported presets") : contents.info.title;
    std::string folderId;
    // Update mode reuses the first folder with this name; otherwise a new folder is created even
    // if one with the same name exists.
    if (updateMode) {
        for (const LassoPresetGroup& g : lasso.groups) {
            if (g.name == name) {
                folderId = g.id;
                break;
            }
        }
    }
    if (folderId.empty()) {
        folderId = lasso.createFolder(name);
    }
    result.lassoFolderId = folderId;
    for (const LassoPaintPreset& preset : contents.lassoPresets) {
        const bool present = !preset.uuid.empty() && lasso.indexOfUuid(preset.uuid) >= 0;
        // In update mode a preset already in the library stays as it is, including any changes
        // made to it there.
        if (updateMode && present) {
            ++result.lassoSkipped;
            continue;
        }
        LassoPaintPreset copy = preset;
        copy.groupId = folderId;
        // Outside update mode the pack's preset is added next to the existing one, so it must not
        // bring the same uuid along.
        if (present) {
            copy.uuid.clear();
        }
        lasso.appendPreset(std::move(copy));
        ++result.lassoInstalled;
    }
}

} // namespace

// A bad archive or manifest fails the whole import, with ok left false and error set. A single
// unreadable preset is just left out; skipped counts brushes only.
PackContents importPack(const QString& packPath) {
    PackContents contents;
    std::vector<uint8_t> archive;
    if (!readFileCapped(packPath, archive, kPackCap)) {
        contents.error = "Could not read the file (missing, or over the 512 MB pack size limit).";
        return contents;
    }
    std::map<std::string, std::vector<uint8_t>> entries;
    if (!ZipReader::readAllEntries(archive, entries, contents.error)) {
        return contents;
    }
    archive = {};
    const auto manifest = entries.find("manifest.json");
    if (manifest == entries.end()) {
        contents.error = "No manifest.json - this doesn't look like a Vesk Paint pack.";
        return contents;
    }
    if (!parseManifest(manifest->second, contents.info, contents.error)) {
        return contents;
    }
    for (const PackBrushRef& ref : contents.info.brushes) {
        const auto entry = entries.find("brushes/" + ref.uuid + ".brush");
        BrushPreset preset;
        if (entry == entries.end() || !readBrushBytes(entry->second.data(), entry->second.size(), preset)) {
            ++contents.skipped;
            continue;
        }
        // The manifest's colour replaces whatever the brush file holds.
        preset.highlight = ref.bg;
        contents.brushes.push_back(std::move(preset));
    }
    for (const PackPresetRef& ref : contents.info.lassoPresets) {
        const auto entry = entries.find("lassopresets/" + ref.uuid + ".lassoset");
        // The uuid comes from the manifest and becomes the preset's uuid below, so one such as
        // "a/b" is refused here.
        if (!isPlainFileName(ref.uuid) || entry == entries.end()) {
            continue;
        }
        LassoPaintPreset preset;
        if (readLassoSetBytes(entry->second.data(), entry->second.size(), ref.uuid, preset)) {
            preset.uuid = ref.uuid;
            contents.lassoPresets.push_back(std::move(preset));
        }
    }
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->first.rfind("blobs/", 0) == 0) {
            // The iterator moves on before its element is extracted, since extraction invalidates
            // it. The node changes maps without its bytes being copied, which relies on both maps
            // having compatible types.
            auto node = entries.extract(it++);
            contents.blobs.insert(std::move(node));
        } else {
            ++it;
        }
    }
    contents.ok = true;
    return contents;
}

// Fails only before the first change, when the contents aren't ok or hold no presets. After that a
// blob that can't be placed is skipped, and the result still reports ok.
PackInstallResult installPack(BrushPresetLibrary& library, TextureLibrary* textures,
                              const PackContents& contents, bool updateMode, const std::string& groupHint,
                              LassoLibrary* lassoLibrary) {
    PackInstallResult result;
    if (!contents.ok) {
        result.error = contents.error.empty() ? std::string("pack not parsed") : contents.error;
        return result;
    }
    if (contents.brushes.empty() && contents.lassoPresets.empty()) {
        result.error = "The pack contains no readable brushes or presets.";
        return result;
    }
    library.ensureFolder();

    // Blob name to installed path. A blob missing from this map was not placed.
    std::map<std::string, QString> installed;
    for (const auto& [name, bytes] : contents.blobs) {
        if (name.size() > kMaxBlobNameBytes) {
            continue;
        }
        const std::string extension = blobExtension(name);
        if (extension == ".vtex") {
            if (!textures) {
                continue;
            }
            // The texture library's own id rule: the id names its file.
            const std::string id = vtexId(bytes);
            // The id is read from the pack's bytes and names a file in the texture folder, so it
            // has to be valid before a path is built from it.
            if (!isValidPresetId(id)) {
                continue;
            }
            const QString path = texturePath(*textures, id);
            // A texture already known by this id is kept without comparing bytes, and brushes are
            // pointed at it.
            if (textures->find(id)) {
                ++result.texturesReused;
                installed[name] = path;
                continue;
            }
            // The order matters: the folder must exist for the write, and addFromVtex is given the
            // path of the written file. If a step fails, the blob is not recorded as installed.
            if (QDir().mkpath(QFileInfo(path).absolutePath()) && writeFile(path, bytes) &&
                textures->addFromVtex(path.toStdString())) {
                ++result.texturesInstalled;
                result.textureUuids.push_back(id);
                installed[name] = path;
            }
            continue;
        }
        std::string fileName;
        const QString path = placeStampBlob(library, name, bytes, fileName);
        if (!path.isEmpty()) {
            installed[name] = path;
            // Two blobs with the same bytes and extension land in one file, which is listed once.
            if (std::find(result.stampFiles.begin(), result.stampFiles.end(), fileName) ==
                result.stampFiles.end()) {
                result.stampFiles.push_back(fileName);
            }
        }
    }

    std::map<std::string, int> presentByGroup;
    for (const BrushPreset& preset : contents.brushes) {
        const BrushPreset* existing = library.findByUuid(preset.id);
        // An update never overwrites a brush the library already has; it only counts which group
        // holds it, for updateTarget. Outside update mode such a brush is added again under a new
        // id.
        if (existing && updateMode) {
            if (!existing->groupId.empty()) {
                ++presentByGroup[existing->groupId];
            }
            ++result.brushesSkipped;
            continue;
        }
        BrushPreset copy = preset;
        // Built-in ids are never saved, so a pack's "builtin-" preset would vanish at the next start.
        if (existing || !isValidPresetId(copy.id) || isBuiltInPresetId(copy.id)) {
            copy.id = makeUuidV4();
        }
        // A reference that isn't the name of a placed blob is cleared, so a path from the machine
        // that made the pack isn't carried over.
        for (const AssetRef& ref : assetRefs(copy)) {
            if (ref.path->empty()) {
                continue;
            }
            const auto it = installed.find(*ref.path);
            *ref.path = it == installed.end() ? std::string() : it->second.toStdString();
        }
        library.addPreset(copy);
        // Relies on addPreset putting the brush at the end. These indexes are used again below, so
        // the list must not be reordered in between.
        result.installedPresets.push_back(int32_t(library.presets.size()) - 1);
        ++result.brushesInstalled;
    }

    const std::string groupName =
        contents.info.title.empty() ? std::string("Imported Pack") : contents.info.title;
    const std::string target =
        updateMode ? updateTarget(library, groupHint, presentByGroup, groupName) : std::string();
    if (!result.installedPresets.empty()) {
        result.groupId = target.empty() ? library.createGroup(groupName) : target;
        // New brushes follow those already in an existing target: if its highest order is 6, they
        // get 7, 8 and so on. A new group starts at 0.
        int32_t next = target.empty() ? 0 : nextOrderIn(library, target);
        for (int32_t index : result.installedPresets) {
            BrushPreset& p = library.presets[size_t(index)];
            p.groupId = result.groupId;
            p.order = next;
            next = next < INT32_MAX ? next + 1 : next;
        }
        library.saveLayout();
    }
    // Runs even if every brush was skipped, so an update can still join groups of the same name.
    if (updateMode && !target.empty()) {
        mergeSameNamedGroups(library, target, result);
    }
    // No brush was installed, so the result names the group that already holds them, if one was
    // found.
    if (result.groupId.empty()) {
        result.groupId = target;
    }
    if (lassoLibrary && !contents.lassoPresets.empty()) {
        installLassoPresets(*lassoLibrary, contents, updateMode, result);
    }
    result.ok = true;
    return result;
}

// False means that no install was needed as well as that one failed. Any lasso presets in the pack
// are ignored, as no lasso library is passed on.
bool installStarterPack(BrushPresetLibrary& library, TextureLibrary* textures, const QString& packPath,
                        PackInstallResult* resultOut) {
    PackInfo shipped;
    // Reads just the manifest entry, so the full import is avoided when the marker is up to date.
    if (!peekManifest(packPath, shipped) || !starterPackNeedsInstall(library, shipped)) {
        return false;
    }
    const std::string hint = readStarterPackMarker(library);
    const PackContents contents = importPack(packPath);
    if (!contents.ok) {
        return false;
    }
    PackInstallResult result = installPack(library, textures, contents, true, hint, nullptr);
    // The marker is written only after a successful install, so a failed one is tried again on the
    // next call. The old hint is kept if no group came out of the install.
    if (result.ok) {
        writeStarterPackMarker(library, contents.info, result.groupId.empty() ? hint : result.groupId);
    }
    // Taken before result is moved from.
    const bool ran = result.ok;
    if (resultOut) {
        *resultOut = std::move(result);
    }
    return ran;
}

} // namespace PackIO

} // namespace vesk
