#pragma once

#include "brush/brush_preset.h"
#include "tools/lasso_paint_settings.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk {

class BrushPresetLibrary;
class LassoLibrary;
class TextureLibrary;

struct PackBrushRef {
    std::string uuid; // the preset's id; its entry is "brushes/" + uuid + ".brush"
    std::string name;
    uint32_t bg = 0; // highlight as 0xFFRRGGBB, 0 for none
};

struct PackPresetRef {
    std::string uuid; // its entry is "lassopresets/" + uuid + ".lassoset"
    std::string name;
};

// The pack's "manifest.json".
struct PackInfo {
    std::string packId;
    int32_t packVersion = 1;
    std::string title;
    std::string author;
    std::string description;
    int32_t brushFormatVersion = 0;
    std::string created;
    std::vector<PackBrushRef> brushes;
    std::vector<PackPresetRef> lassoPresets;
};

// What importPack read from a pack; no library is touched until installPack.
struct PackContents {
    bool ok = false;
    std::string error;
    PackInfo info;
    std::vector<BrushPreset> brushes;
    std::map<std::string, std::vector<uint8_t>> blobs; // keyed by the full entry name, "blobs/..."
    std::vector<LassoPaintPreset> lassoPresets;
    int32_t skipped = 0; // brush references that gave no preset
};

struct PackInstallResult {
    bool ok = false;
    std::string error;
    int32_t brushesInstalled = 0;
    int32_t brushesSkipped = 0;
    int32_t texturesInstalled = 0;
    int32_t texturesReused = 0;
    std::string groupId;
    int32_t groupsMerged = 0;
    int32_t lassoInstalled = 0;
    int32_t lassoSkipped = 0;
    std::string lassoFolderId;
    std::vector<int32_t> installedPresets;
    std::vector<std::string> textureUuids;
    std::vector<std::string> stampFiles;
};

// Brush packs (".vpack"): stored ZIP archives holding a manifest, ".brush" and ".lassoset"
// presets and their asset files named by digest. Packs are outside input: every name taken from
// one is checked before it becomes part of a path, and ids enter a library only under that
// library's own id rule. Main thread only.
namespace PackIO {

inline constexpr qint64 kPackCap = 0x20000000;  // 512 MiB: the largest pack importPack reads
inline constexpr qint64 kAssetCap = 0x40000000; // 1 GiB: the largest asset file an export packs
inline constexpr size_t kMaxReferences = 4096;

bool readFileCapped(const QString& path, std::vector<uint8_t>& bytes, qint64 cap);
// Durable: a failed write leaves the previous file byte for byte.
bool writeFile(const QString& path, const std::vector<uint8_t>& bytes);
// The file name's extension with its dot, ASCII lower-cased; ".png" when there is none.
std::string blobExtension(const std::string& path);
// The id at the head of a ".vtex" file; empty when the bytes do not carry one.
std::string vtexId(const std::vector<uint8_t>& bytes);
bool setError(std::string* error, const std::string& message);
// Where the texture library keeps (or would keep) the texture of that id.
QString texturePath(const TextureLibrary& textures, const std::string& id);
// A non-empty name with no "/", "\" or ":" that is neither "." nor "..".
bool isPlainFileName(const std::string& name);

// The four asset references of a preset, each with whether the preset needs it to paint.
struct AssetRef {
    std::string* path;
    bool required;
};
std::array<AssetRef, 4> assetRefs(BrushPreset& preset);

bool parseManifest(const std::vector<uint8_t>& bytes, PackInfo& info, std::string& error);
std::vector<uint8_t> writeManifest(const PackInfo& info);
bool peekManifest(const QString& packPath, PackInfo& info);

PackContents importPack(const QString& packPath);
PackInstallResult installPack(BrushPresetLibrary& library, TextureLibrary* textures,
                              const PackContents& contents, bool updateMode, const std::string& groupHint,
                              LassoLibrary* lassoLibrary);

bool exportBrushGroup(const BrushPresetLibrary& library, const std::string& groupId, PackInfo info,
                      const QString& outputPath, std::string* error = nullptr);
bool exportLassoFolder(const LassoLibrary& library, const TextureLibrary* textures,
                       const std::string& folderId, PackInfo info, const QString& outputPath,
                       std::string* error = nullptr);

// "starter_pack.dat" in the brush library folder: pack id, version and group id, one a line.
void writeStarterPackMarker(const BrushPresetLibrary& library, const PackInfo& info,
                            const std::string& groupId);
std::string readStarterPackMarker(const BrushPresetLibrary& library);
bool starterPackNeedsInstall(const BrushPresetLibrary& library, const PackInfo& shipped);
// The first-run sequence: installs the shipped pack in update mode when the marker says it is
// new or newer, then records it. True when an install ran.
bool installStarterPack(BrushPresetLibrary& library, TextureLibrary* textures, const QString& packPath,
                        PackInstallResult* result = nullptr);

} // namespace PackIO

} // namespace vesk
