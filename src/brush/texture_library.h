#pragma once

#include "brush/asset_group_list.h"
#include "brush/texture_asset.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

// One texture of the library. The id names its file, so only ids isValidPresetId accepts (the
// same rule as for presets) are ever listed or written.
struct TexturePreset {
    std::string id;
    std::string name;
    std::shared_ptr<TextureAsset> asset; // absent until the pixels are loaded
    std::vector<uint8_t> thumbnail;      // 64 x 64 grey (4,096 bytes)
    bool hasColour = false;              // known from the file's header without loading
};

// The painter's textures: one ".vtex" file per texture, named by its id, in the library
// folder, and "texture_groups.dat" beside them. Pixels load on first use; every edit rewrites
// the texture's own file at once, durably. Main thread only.
class TextureLibrary {
public:
    // The folder is "textures" in the application data folder (in the current directory
    // when the system names none).
    TextureLibrary();
    explicit TextureLibrary(std::filesystem::path libraryFolder);

    std::vector<TexturePreset> entries;
    AssetGroupList groups; // keyed by texture id
    std::filesystem::path folder;
    bool loaded = false;

    static constexpr size_t kThumbnailBytes = 64 * 64;

    // Once: lists the folder's ".vtex" files, reads and reconciles the groups, and on the first
    // run files every ungrouped texture into "Imported earlier".
    void load();
    std::string pathFor(const TexturePreset& entry) const;
    std::string groupFilePath() const;
    TexturePreset* find(const std::string& id);
    // The first entry whose id is byte for byte equal; -1 when none is.
    int32_t indexOf(const std::string& id) const;

    void ensureLoaded(int32_t index);
    void ensureLoadedById(const std::string& id);
    // A new entry with the preferred id when it is free and valid, a new UUID otherwise;
    // "Texture" for an empty name. The file is written; the groups are not touched. -1 when
    // the asset has no pixels.
    int32_t addTexture(const std::string& name, std::shared_ptr<TextureAsset> asset,
                       const std::string& preferredId = {});
    // An entry for a ".vtex" file already placed in the folder (a brush pack's); nothing is
    // written. False for an unreadable file, an invalid or taken id.
    bool addFromVtex(const std::string& filePath);
    int32_t duplicateTexture(int32_t index);
    bool renameTexture(int32_t index, const std::string& name);
    bool replaceTexture(int32_t index, const std::shared_ptr<TextureAsset>& asset, const std::string& name);
    void removeTexture(int32_t index);
    static void ensureThumbnail(TexturePreset& entry);
    bool saveEntry(const TexturePreset& entry) const;
    bool saveGroups();
    std::vector<std::string> assetIds() const;

private:
    bool validIndex(int32_t index) const { return index >= 0 && size_t(index) < entries.size(); }
};

} // namespace vesk
