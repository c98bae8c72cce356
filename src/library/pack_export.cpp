/*
 * Builds pack archives from a brush group or a lasso folder. Both exports pick their presets,
 * complete the pack info, gather preset files and blobs in a PackBuilder and pass it to writePack,
 * which alone writes to the output path. The libraries are read through const references, so asset
 * paths and previews are changed on copies. Blobs are named by a digest of their bytes, which lets
 * several presets share one entry.
 */
#include "brush/texture_library.h"
#include "document/unique_ids.h"
#include "library/brush_file.h"
#include "library/brush_preset_library.h"
#include "library/lasso_library.h"
#include "library/lasso_set_file.h"
#include "library/pack_io.h"
#include "library/pack_zip.h"

#include <QDate>

#include <algorithm>
#include <set>

namespace vesk {

namespace PackIO {

namespace {

// Entry names with their bytes. The blobs sit in a map, so equal names collapse into one entry;
// the presets sit in a list and keep the order they were added in.
struct PackBuilder {
    std::map<std::string, std::vector<uint8_t>> blobs;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> presets;
};

// A packId that is already set is kept, so starterPackNeedsInstall can match a later export to an
// earlier one by id. Versions of 0 or below become 1.
void completeInfo(PackInfo& info) {
    if (info.packId.empty()) {
        info.packId = makeUuidV4();
    }
    info.packVersion = std::max(info.packVersion, 1);
    info.created = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

// Writes manifest, blobs and presets in that order. A pack the importer would refuse is not
// written at all; a failed write leaves any earlier file at the path as it was.
bool writePack(const PackInfo& info, const PackBuilder& pack, const QString& outputPath,
               const std::string& failure, std::string* error) {
    const std::vector<uint8_t> manifest = writeManifest(info);
    // This first check runs before anything is copied into the writer. The sum leaves out the zip
    // headers, hence the second check on archiveSize. A total of exactly kPackCap passes, as in
    // readFileCapped.
    uint64_t payload = manifest.size();
    for (const auto& [name, bytes] : pack.blobs) {
        payload += bytes.size() + name.size();
    }
    for (const auto& [name, bytes] : pack.presets) {
        payload += bytes.size() + name.size();
    }
    const std::string tooLarge = "The pack would be too large to import (over the 512 MB pack size limit).";
    if (payload > uint64_t(kPackCap)) {
        return setError(error, tooLarge);
    }
    ZipWriter writer;
    // After the first entry that fails, the && keeps later ones from being added.
    bool added = writer.addStoredEntry("manifest.json", manifest.data(), manifest.size());
    for (const auto& [name, bytes] : pack.blobs) {
        added = added && writer.addStoredEntry(name, bytes.data(), bytes.size());
    }
    for (const auto& [name, bytes] : pack.presets) {
        added = added && writer.addStoredEntry(name, bytes.data(), bytes.size());
    }
    if (!added) {
        return setError(error, writer.errorString().toStdString());
    }
    if (writer.archiveSize() > uint64_t(kPackCap)) {
        return setError(error, tooLarge);
    }
    if (!writer.finish(outputPath)) {
        return setError(error, failure + outputPath.toStdString());
    }
    return true;
}

} // namespace

bool exportBrushGroup(const BrushPresetLibrary& library, const std::string& groupId, PackInfo info,
                      const QString& outputPath, std::string* error) {
    std::vector<const BrushPreset*> chosen;
    for (const BrushPreset& p : library.presets) {
        if (p.groupId == groupId && !isBuiltInPresetId(p.id)) {
            chosen.push_back(&p);
        }
    }
    if (chosen.empty()) {
        return setError(error,
                        "The group has no exportable brushes (built-in brushes are skipped - they exist on "
                        "every install already).");
    }
    // installPack numbers brushes in manifest order, so this sort carries the group's order into
    // the pack. Equal orders keep their library order.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const BrushPreset* a, const BrushPreset* b) { return a->order < b->order; });
    completeInfo(info);
    info.brushFormatVersion = int32_t(brushfile::kVersion);
    info.brushes.clear();

    PackBuilder pack;
    std::map<std::string, std::string> blobOfPath;
    for (const BrushPreset* source : chosen) {
        BrushPreset copy = *source;
        copy.preview.clear();
        copy.previewWidth = 0;
        copy.previewHeight = 0;
        for (const AssetRef& ref : assetRefs(copy)) {
            if (ref.path->empty()) {
                continue;
            }
            std::string path = *ref.path;
            library.resolveAssetPath(path);
            const auto known = blobOfPath.find(path);
            if (known != blobOfPath.end()) {
                *ref.path = known->second;
                continue;
            }
            std::vector<uint8_t> bytes;
            if (!readFileCapped(QString::fromStdString(path), bytes, kAssetCap) || bytes.empty()) {
                // An empty file counts as missing. Only an asset the brush needs in its current
                // state stops the export; any other reference is blanked.
                if (ref.required) {
                    return setError(error, "Brush '" + copy.name + "' references a missing file:\n" + path);
                }
                ref.path->clear();
                continue;
            }
            // Equal bytes under two paths give one blob if the extensions match too. With ".png"
            // the name has 6 + 32 + 4 = 42 characters.
            const std::string name = "blobs/" + sha256Hex(bytes).substr(0, 32) + blobExtension(path);
            blobOfPath[path] = name;
            pack.blobs.try_emplace(name, std::move(bytes));
            *ref.path = name;
        }
        // Serialized only after the loop above, because the stored brush must hold blob names:
        // installPack looks those up to find the installed files.
        const QByteArray file = writeBrushFile(copy);
        pack.presets.emplace_back("brushes/" + copy.id + ".brush",
                                  std::vector<uint8_t>(file.begin(), file.end()));
        info.brushes.push_back({copy.id, copy.name, copy.highlight});
    }
    return writePack(info, pack, outputPath, "Could not write the pack file:\n", error);
}

bool exportLassoFolder(const LassoLibrary& library, const TextureLibrary* textures,
                       const std::string& folderId, PackInfo info, const QString& outputPath,
                       std::string* error) {
    std::vector<const LassoPaintPreset*> chosen;
    for (const LassoPaintPreset& p : library.presets) {
        if (p.groupId == folderId) {
            chosen.push_back(&p);
        }
    }
    if (chosen.empty()) {
        return setError(error, "That folder has no presets in it.");
    }
    completeInfo(info);
    info.lassoPresets.clear();

    PackBuilder pack;
    std::set<std::string> texturesSeen;
    for (const LassoPaintPreset* preset : chosen) {
        pack.presets.emplace_back("lassopresets/" + preset->uuid + ".lassoset", lassoSetBytes(*preset));
        info.lassoPresets.push_back({preset->uuid, preset->name});
        const std::string& texture = preset->settings.textureUuid;
        // The insert comes last in the condition, so a texture is marked as seen only when there
        // is a library to read it from. Later presets with the same texture skip the read.
        if (texture.empty() || !textures || !texturesSeen.insert(texture).second) {
            continue;
        }
        std::vector<uint8_t> bytes;
        // An unreadable texture doesn't stop the export. The preset keeps its textureUuid, and the
        // importer takes the id from the blob's own header, not from this name.
        if (readFileCapped(texturePath(*textures, texture), bytes, kAssetCap) && !bytes.empty()) {
            const std::string name = "blobs/" + sha256Hex(bytes).substr(0, 32) + ".vtex";
            pack.blobs.try_emplace(name, std::move(bytes));
        }
    }
    return writePack(info, pack, outputPath, "Couldn't write the pack file:\n", error);
}

} // namespace PackIO

} // namespace vesk
