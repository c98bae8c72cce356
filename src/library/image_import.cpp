/*
 * Brings image files into the stamp, brush and texture libraries. A tip shape is first copied into
 * the stamp folder under a free name and then registered by importImageFile, which can also be
 * called directly for a file already there. The stamp brush and the texture are decoded before
 * anything is stored, so an unreadable image adds no entry.
 */
#include "library/image_import.h"

#include "brush/stamp_library.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "core/durable_save_file.h"
#include "document/unique_ids.h"
#include "library/brush_preset_library.h"
#include "library/pack_io.h"

#include <filesystem>
#include <system_error>

namespace vesk {

namespace ImageImport {

namespace fs = std::filesystem;

namespace {

// The link itself is examined, not its target, so a dangling symbolic link still counts as a taken
// name.
bool somethingAt(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

} // namespace

int32_t importImage(StampLibrary& stamps, const std::string& sourcePath, const std::string& displayName) {
    if (!stamps.loaded || sourcePath.empty()) {
        return -1;
    }
    std::error_code ec;
    // An error here is not tested, as the copy further down fails without a folder.
    fs::create_directories(stamps.folder, ec);
    const fs::path source(sourcePath);
    fs::path target = stamps.folder / source.filename();
    bool same = false;
    if (somethingAt(target)) {
        // True when the chosen image already lies in the stamp folder: it is then registered in
        // place without a copy. If the comparison fails it yields false and the file is treated as
        // a different one.
        same = fs::equivalent(source, target, ec);
        if (!same) {
            target.clear();
            const std::string stem = source.stem().string();
            const std::string extension = source.extension().string();
            for (int n = 2; n <= 999; ++n) {
                // With leaf.png taken, the first candidate is leaf_2.png.
                const fs::path candidate = stamps.folder / (stem + "_" + std::to_string(n) + extension);
                if (!somethingAt(candidate)) {
                    target = candidate;
                    break;
                }
            }
            // Every alternative is taken: existing files are never overwritten.
            if (target.empty()) {
                return -1;
            }
        }
    }
    // With no copy options an existing target makes the copy fail, which covers a file that
    // appears after the name was checked.
    if (!same && !fs::copy_file(source, target, fs::copy_options::none, ec)) {
        return -1;
    }
    return importImageFile(stamps, target.string(), displayName);
}

int32_t importImageFile(StampLibrary& stamps, const std::string& path, const std::string& displayName) {
    if (!stamps.loaded || path.empty() || !somethingAt(fs::path(path))) {
        return -1;
    }
    // Importing the same file twice adds no second entry, and the display name passed the second
    // time is ignored.
    const int32_t existing = stamps.indexOfFile(path);
    if (existing >= 0) {
        return existing;
    }
    StampPreset entry;
    entry.fileName = fs::path(path).filename().string();
    entry.fullPath = path;
    entry.displayName = displayName.empty() ? StampLibrary::displayNameFor(entry.fileName) : displayName;
    stamps.entries.push_back(std::move(entry));
    stamps.writeIndex();
    return int32_t(stamps.entries.size()) - 1;
}

int32_t importStampImage(BrushPresetLibrary& library, const std::string& imagePath, const std::string& name,
                         bool textured) {
    auto stamp = std::make_shared<StampTexture>();
    if (!(textured ? stamp->loadColourFromFile(imagePath) : stamp->loadFromFile(imagePath))) {
        return -1;
    }
    BrushPreset preset;
    preset.id = makeUuidV4();
    preset.name = name.empty() ? fs::path(imagePath).stem().string() : name;
    preset.tipKind = textured ? 3 : 2;
    preset.hardness = 1.0f;
    // The preset shares this object, so the mip cache written below comes from the same stamp the
    // preset uses.
    preset.stamp = stamp;
    // The bytes are copied as they are, whatever the format; the image decoders go by content.
    library.ensureFolder();
    const fs::path copy = library.folder / (preset.id + "_stamp.png");
    std::vector<uint8_t> bytes;
    // The save runs only if the read succeeded. fromRawData does not copy, so bytes has to outlive
    // the call.
    const bool copied = PackIO::readFileCapped(QString::fromStdString(imagePath), bytes, PackIO::kAssetCap) &&
                        saveFileDurably(QString::fromStdString(copy.string()),
                                        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                                qsizetype(bytes.size())));
    // Without a copy in the folder the preset refers to the original image, so the import still
    // succeeds.
    preset.stampName = copied ? copy.string() : imagePath;
    stamp->writeMipCache(preset.stampName);
    preset.renderThumbnails();
    library.addPreset(preset);
    // Relies on addPreset placing the new preset last.
    return int32_t(library.presets.size()) - 1;
}

int32_t importImage(TextureLibrary& textures, const std::string& imagePath) {
    auto asset = std::make_shared<TextureAsset>();
    if (!asset->loadFromFile(imagePath)) {
        return -1;
    }
    return textures.addTexture(fs::path(imagePath).stem().string(), asset);
}

} // namespace ImageImport

} // namespace vesk
