#pragma once

#include "brush/brush_enums.h"
#include "library/abr_brush_set.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

struct BrushPreset;
class BrushPresetLibrary;
class StampTexture;
class TextureLibrary;

// Brushes of a ".abr" set turned into the program's presets, in two flavours over one mapping:
// importAbrBrushes makes a lasting preset (stamp PNGs in the library folder, textures in the
// texture library, the preset file written), abrBrushToPreset an in-memory one for a preview.
// Stamp files are shared by bitmap id, so importing a set again reuses them. Main thread.

// The parameter fields every flavour writes.
void abrBrushToPresetParams(const AbrBrush& brush, BrushPreset& preset);
// A texture or second-tip combine key as the mode it names; Multiply for any other key.
TextureMode blendModeFromAbrKey(const std::string& key);
// The preview preset; false for a simulated tip or a bitmap that makes no stamp.
bool abrBrushToPreset(const AbrBrush& brush, const AbrBrushSet* set, BrushPreset& preset);
// Adds one preset to the library; its index, or -1 when nothing was added. An empty name
// takes the brush's own.
int32_t importAbrBrushes(BrushPresetLibrary& library, const AbrBrush& brush, const std::string& name,
                         const AbrBrushSet* set, TextureLibrary* textures);
// The second tip of an import (a sampled one becomes a stamp file); false when it is off or
// could not be made.
bool abrApplySettings(BrushPresetLibrary& library, const AbrBrush& brush, BrushPreset& preset);
// The texture of an import, added to the texture library under the pattern's id or found
// there; false when the brush has none or it could not be made.
bool abrPatternToTexture(const AbrBrush& brush, const AbrBrushSet* set, TextureLibrary* textures,
                         BrushPreset& preset);
// An in-memory stamp whose coverage is the tip bitmap; null when it cannot be made.
std::shared_ptr<StampTexture> abrTipToStamp(const std::vector<uint8_t>& bitmap, int32_t width,
                                            int32_t height);
// The stamp file of a tip in the library folder, written unless a non-empty one is there;
// its full path, or empty on failure.
std::string abrTipToStampPng(BrushPresetLibrary& library, const std::vector<uint8_t>& bitmap, int32_t width,
                             int32_t height, const std::string& bitmapId, const std::string& fallbackName);
// The stamp file's name: "abr_" + id + "_stamp.png" for an id of ASCII letters, digits, '-'
// and '_' only; any other id by its bytes in hexadecimal, "abr_x" + hex + "_stamp.png", so
// no id can reach outside the folder; fallback + "_stamp.png" without an id.
std::string abrStampFileName(const std::string& bitmapId, const std::string& fallbackName);

} // namespace vesk
