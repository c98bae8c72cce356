#pragma once

#include "brush/asset_group_list.h"

#include <QIODevice>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vesk {

struct BrushPreset;

// One tip shape of the library: an image file in the brush library folder.
struct StampPreset {
    std::string fileName;           // without folder; the key, matched ignoring ASCII case
    std::string fullPath;           // folder and file name
    std::string displayName;        // empty until known
    std::vector<uint8_t> thumbnail; // empty or 64 x 64 grey coverage (4,096 bytes)
    int32_t usage = 0;              // preset slots (main and dual tip apart) using the file
};

// The path's extension, ASCII letters lowered, is ".png", ".jpg", ".jpeg", ".bmp" or ".tga".
bool isImageFileExtension(const std::string& path);

// The painter's tip shapes: the image files of the brush library folder, with their display
// names in "stamps.dat", their groups in "stamp_groups.dat" and their blur levels in one
// ".mipcache" per image. Which images exist is always taken from the folder. Main thread.
class StampLibrary {
public:
    std::vector<StampPreset> entries;
    AssetGroupList groups; // keyed by file name
    std::filesystem::path folder;
    bool loaded = false;

    static constexpr uint32_t kMaxIndexEntries = 100000;
    static constexpr uint32_t kMaxIndexText = 4096;
    static constexpr size_t kThumbnailBytes = 64 * 64;

    void load(const std::filesystem::path& libraryFolder);
    void readIndex();
    // Replaces the entries with the pairs read from the device; gives up on a bad header or
    // count, keeps what was read before a bad or cut text. Exposed for the fuzz target.
    void readIndex(QIODevice& device);
    void writeIndex() const;
    void scanFolder();
    // Rescans, counts the presets using each tip, fills missing names and thumbnails from
    // them and sorts by display name, then file name.
    void refreshUsage(const std::vector<BrushPreset>& presets);
    int32_t indexOfFile(const std::string& fileOrPath) const;
    static std::string displayNameFor(const std::string& fileName);
    void ensureThumbnail(int32_t index);
    static bool makeThumbnail(const std::string& imagePath, std::vector<uint8_t>& thumbnail);
    bool renameStamp(int32_t index, const std::string& name);
    bool removeStamp(int32_t index);
    void groupPackAssets(const std::string& groupName, const std::vector<std::string>& fileNames);
    void saveGroups();
    std::vector<std::string> assetIds() const;

    std::string indexFilePath() const;
    std::string groupFilePath() const;

private:
    bool validIndex(int32_t index) const { return index >= 0 && size_t(index) < entries.size(); }
};

} // namespace vesk
