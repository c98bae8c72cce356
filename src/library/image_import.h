#pragma once

#include <cstdint>
#include <string>

namespace vesk {

class BrushPresetLibrary;
class StampLibrary;
class TextureLibrary;

// Ordinary image files brought into the brush libraries: as tip shapes, as a new stamp or
// textured brush, as a texture. Each returns the new (or matching) entry's index, or -1; the
// calling command words the message. Nothing is rolled back: a copy that succeeded stays in
// the folder even when registering it fails. Main thread only.
namespace ImageImport {

// Copies the image into the tip-shape folder (beside a same-named file as "stem_2.ext",
// "stem_3.ext" ... up to 999; -1 when every one of those names is taken) and registers it.
int32_t importImage(StampLibrary& stamps, const std::string& sourcePath, const std::string& displayName);
// Registers a file already in the folder; a file of the same name (ignoring ASCII case) that
// is registered already gives that entry, unchanged.
int32_t importImageFile(StampLibrary& stamps, const std::string& path, const std::string& displayName);
// A new ungrouped preset with the image as its tip (kind 3, colour kept, when textured; kind 2,
// a grey mask, otherwise); the image's bytes are copied unchanged to id + "_stamp.png".
int32_t importStampImage(BrushPresetLibrary& library, const std::string& imagePath, const std::string& name,
                         bool textured);
// A new texture named after the file's stem, under an id the library assigns.
int32_t importImage(TextureLibrary& textures, const std::string& imagePath);

} // namespace ImageImport

} // namespace vesk
