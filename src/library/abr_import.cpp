/*
 * Turns one parsed AbrBrush into a BrushPreset in two flavours. importAbrBrushes stores the result
 * in a preset library, with tips as PNG stamp files and patterns as texture library entries, while
 * abrBrushToPreset builds it in memory and writes no stamp file or texture entry. Both take the
 * plain settings from abrBrushToPresetParams first, then the second tip, the texture and finally
 * the main tip, which also decides size and hardness. A second tip or texture that cannot be used
 * is left out and the work goes on; an unusable main bitmap ends it with -1 or false.
 */
#include "library/abr_import.h"

#include "brush/brush_preset.h"
#include "brush/brush_tip.h"
#include "brush/image_file.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "brush/texture_library.h"
#include "document/unique_ids.h"
#include "library/abr_numbers.h"
#include "library/abr_reader.h"
#include "library/brush_file.h"
#include "library/brush_preset_library.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vesk {

namespace {

namespace fs = std::filesystem;

// The ranges the preset file reader applies, so that an imported preset reads back from its
// file as it was made.
constexpr float kMaxSize = 3000.0f;
// The second tip's own size has this lower cap, while its reference size is held to kMaxSize
// because it is compared with the main size.
constexpr float kMaxDualSize = 500.0f;

// Zero and negative diameters become 1 and 5000 becomes 3000.
float presetSize(int32_t pixels) {
    return std::clamp(float(pixels), 1.0f, kMaxSize);
}

float dualSize(int32_t pixels) {
    return std::clamp(float(pixels), 1.0f, kMaxDualSize);
}

// The finite test comes before the clamp because std::clamp would let a NaN through. Infinities
// also become 0, not 1, and alpha is fixed at opaque.
Colour colourOf(const std::array<float, 3>& rgb) {
    const auto c = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    return Colour{c(rgb[0]), c(rgb[1]), c(rgb[2]), 1.0f};
}

// Cut at a UTF-8 character boundary, as the preset file's writer cuts names.
std::string cutUtf8(const std::string& text, size_t max) {
    if (text.size() <= max)
        return text;
    // text[n] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back. With max 4 and the bytes a b c C3 A9, text[4] is
    // A9, n drops to 3, text[3] starts a character, and "abc" is kept.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// The bitmap must hold at least count bytes, which callers ensure with bitmapFits; bytes after
// that are dropped. A sample of 200 becomes 55.
std::vector<uint8_t> inverted(const std::vector<uint8_t>& bitmap, size_t count) {
    std::vector<uint8_t> out(bitmap.begin(), bitmap.begin() + std::ptrdiff_t(count));
    for (uint8_t& b : out)
        b = uint8_t(255 - b);
    return out;
}

// The sides are tested before the product because a negative one would turn into a huge unsigned
// number. The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and let a tiny
// bitmap pass. A bitmap longer than needed is accepted.
bool bitmapFits(const std::vector<uint8_t>& bitmap, int32_t width, int32_t height) {
    return !bitmap.empty() && width >= 1 && height >= 1 &&
           uint64_t(bitmap.size()) >= uint64_t(width) * uint64_t(height);
}

// The texture-section values both flavours write once they have a texture.
void writeTextureSettings(const AbrBrush& brush, BrushTextureSettings& t) {
    using abrnum::clampOr;
    t.enabled = true;
    t.scale = clampOr(brush.textureScale / 100.0f, 0.01f, 10.0f, 1.0f);
    t.depth = clampOr(brush.textureDepth / 100.0f, 0.0f, 1.0f, 1.0f);
    t.minDepth = clampOr(brush.textureMinimumDepth / 100.0f, 0.0f, 1.0f, 0.0f);
    // Brightness is divided by 255 and the other settings by 100, so a brightness of 51 gives 0.2
    // and a contrast of 50 gives 0.5.
    t.brightness = clampOr(brush.textureBrightness / 255.0f, -1.0f, 1.0f, 0.0f);
    t.contrast = clampOr(brush.textureContrast / 100.0f, -1.0f, 1.0f, 0.0f);
    t.invert = brush.textureInvert;
    t.eachTip = brush.textureEachTip;
    // AbrBrush has no fields for the start, the pins or pressure depth, so these are the same for
    // each imported texture.
    t.start = TextureStart::Canvas;
    t.pin = TexturePin::Canvas;
    t.colourPin = TexturePin::Canvas;
    t.pressureDepth = false;
    t.depthJitter =
        brush.hasTextureDepthJitter ? clampOr(brush.textureDepthJitter / 100.0f, 0.0f, 1.0f, 0.0f) : 0.0f;
    t.mode = blendModeFromAbrKey(brush.textureBlendKey);
}

// A pattern as a grey texture, or a colour one when more than a tenth of its pixels are
// colourful. The count stops as soon as the answer is known.
std::shared_ptr<TextureAsset> patternTexture(const AbrPatternImage& image) {
    auto asset = std::make_shared<TextureAsset>();
    const int32_t w = int32_t(image.width);
    const int32_t h = int32_t(image.height);
    if (image.channels == 3) {
        const uint64_t n = uint64_t(image.width) * image.height;
        // The smallest count that is more than a tenth: 100 pixels need 11 and 5 pixels need 1.
        // With no pixels the loop is skipped and the grey branch is taken.
        const uint64_t limit = uint64_t(double(n) * 0.1) + 1;
        uint64_t colourful = 0;
        // The last condition gives up once the pixels left cannot reach the limit. With 100 pixels
        // and none colourful so far, the loop ends at i = 90, since 10 more cannot make 11.
        for (uint64_t i = 0; i < n && colourful < limit && colourful + (n - i) >= limit; ++i) {
            const int r = image.pixels[i * 3], g = image.pixels[i * 3 + 1], b = image.pixels[i * 3 + 2];
            // The widest gap between two channels decides, and a gap of exactly 32 still counts as
            // grey: (200, 180, 170) has a gap of 30 and is grey, (200, 180, 160) has 40 and is
            // colourful.
            if (std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 32)
                ++colourful;
        }
        const bool colour = colourful >= limit;
        const bool ok = colour ? asset->setColourFromPixels(image.pixels.data(), w, h, 3)
                               : asset->setFromPixels(image.pixels.data(), w, h, 3);
        return ok ? asset : nullptr;
    }
    return asset->setFromPixels(image.pixels.data(), w, h, image.channels) ? asset : nullptr;
}

bool somethingAt(const fs::path& p) {
    std::error_code ec;
    const bool there = fs::exists(p, ec);
    return !ec && there; // an error asking counts as absent: the file is written
}

bool nonEmptyFileAt(const fs::path& p) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(p, ec);
    return ec || size > 0; // an error asking counts as present: the file is reused
}

// The stamp file of a tip, and whether this call wrote it.
std::string stampPng(BrushPresetLibrary& library, const std::vector<uint8_t>& bitmap, int32_t width,
                     int32_t height, const std::string& bitmapId, const std::string& fallbackName,
                     bool& wrote) {
    // Set before the first return, so the caller can rely on it after a failure too.
    wrote = false;
    if (!bitmapFits(bitmap, width, height))
        return {};
    library.ensureFolder();
    const fs::path path = library.folder / abrStampFileName(bitmapId, fallbackName);
    // A file already there is matched by name alone and reused as it is, which lets brushes with
    // the same bitmap id share one stamp. An empty file does not count and is written again.
    if (somethingAt(path) && nonEmptyFileAt(path))
        return path.string();
    // The same inversion as in abrTipToStamp. The two must change together, or stored and
    // in-memory presets would get opposite tips.
    const std::vector<uint8_t> pixels = inverted(bitmap, size_t(width) * size_t(height));
    if (!writePngFile(path.string(), width, height, 1, pixels.data(), width))
        return {};
    wrote = true;
    return path.string();
}

// The second-tip fields both flavours share (the first two steps of abrApplySettings).
void dualCommon(const AbrBrush& brush, DualBrushSettings& d) {
    // Runs before it is known whether the second tip can be used, so it leaves enabled, tipType
    // and size to the callers.
    d.mode = blendModeFromAbrKey(brush.dualBlendKey);
    d.spacing = abrnum::clampOr(brush.dualSpacing / 100.0f, 0.01f, 4.0f, 0.25f);
    // Already a fraction, unlike the spacing above, which is a percentage (25 gives 0.25).
    d.scatter = abrnum::clampOr(brush.dualScatter, 0.0f, 1.0f, 0.0f);
    d.count = std::clamp(brush.dualCount, 1, 16);
    d.bothAxes = brush.dualBothAxes;
    d.randomAngle = true;
    // Within the preset's own size range: the second tip scales by size / referenceSize.
    d.referenceSize = std::clamp(
        float(brush.descriptorDiameter >= 1 ? brush.descriptorDiameter : brush.diameter), 0.0f, kMaxSize);
}

void roundTipSize(const AbrBrush& brush, BrushPreset& preset) {
    // Without a diameter both the size and the minimum size keep the values the preset was created
    // with.
    if (brush.diameter > 0) {
        preset.size = presetSize(brush.diameter);
        preset.minSizePercent = brush.minimumDiameterPercent();
    }
}

// The preset file keeps these within limits and reads a longer one as empty; cut here so the
// preset in memory is the one its file gives back.
void fitStoredStrings(BrushPreset& preset) {
    preset.name = cutUtf8(preset.name, brushfile::kMaxNameBytes);
    // A class name that is too long is dropped whole, since part of one would name something else.
    if (preset.simulatedTipClass.size() > brushfile::kMaxSimulatedClassBytes)
        preset.simulatedTipClass.clear();
    if (preset.simulatedTipParams.size() > brushfile::kMaxSimulatedParamsBytes) {
        // Cuts at the last separator that leaves the text within the limit, so no half entry
        // remains. With a limit of 10, "a=1;b=22;c=333" is cut at index 8 to "a=1;b=22". Searching
        // from the limit itself is right, because a cut there keeps exactly that many bytes. With
        // no separator the text becomes empty.
        const size_t cut = preset.simulatedTipParams.rfind(';', brushfile::kMaxSimulatedParamsBytes);
        preset.simulatedTipParams.resize(cut == std::string::npos ? 0 : cut);
    }
    // A reference size of 0 means "not recorded", which the file reader fills with the size.
    if (preset.dual.referenceSize <= 0.0f)
        preset.dual.referenceSize = preset.size;
}

} // namespace

std::string abrStampFileName(const std::string& bitmapId, const std::string& fallbackName) {
    if (bitmapId.empty())
        return fallbackName + "_stamp.png";
    // Only ASCII letters, digits, '-' and '_' go into a file name unchanged. An id with any other
    // byte, such as a path separator, is written in hex: "a/b" becomes "abr_x612f62_stamp.png".
    // Existing stamps are found by this name, so changing the scheme would stop them from being
    // reused.
    const bool plain = std::all_of(bitmapId.begin(), bitmapId.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
    if (plain)
        return "abr_" + bitmapId + "_stamp.png";
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bitmapId.size() * 2);
    // The bytes are taken as unsigned because a negative char would index before the start of
    // digits.
    for (unsigned char c : bitmapId) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return "abr_x" + hex + "_stamp.png";
}

TextureMode blendModeFromAbrKey(const std::string& key) {
    struct Row {
        const char* key;
        TextureMode mode;
    };
    // Both the four-character keys and the long names are listed, and the comparison is exact,
    // including case. Texture and second-tip modes both come through this table.
    static const Row rows[] = {
        {"Mltp", TextureMode::Multiply},
        {"Sbtr", TextureMode::Subtract},
        {"blendSubtraction", TextureMode::Subtract},
        {"Drkn", TextureMode::Darken},
        {"Ovrl", TextureMode::Overlay},
        {"CDdg", TextureMode::ColourDodge},
        {"colorDodge", TextureMode::ColourDodge},
        {"CBrn", TextureMode::ColourBurn},
        {"colorBurn", TextureMode::ColourBurn},
        {"lbrn", TextureMode::LinearBurn},
        {"linearBurn", TextureMode::LinearBurn},
        {"hardMix", TextureMode::HardMix},
        {"linearHeight", TextureMode::LinearHeight},
        {"Hght", TextureMode::Height},
        {"height", TextureMode::Height},
    };
    for (const Row& r : rows)
        if (key == r.key)
            return r.mode;
    // A key without a row gives Multiply, so an unknown mode does not stop an import.
    return TextureMode::Multiply;
}

// Settings guarded by a flag or a test leave the preset's value alone when the file does not give
// them; the others overwrite it. Size, hardness and tip kind are not set here, since they depend
// on which tip the caller can build.
void abrBrushToPresetParams(const AbrBrush& b, BrushPreset& p) {
    using abrnum::clampOr;
    // 25 percent gives 0.25 and 1000 percent is held at 4. Zero or less keeps the preset's own
    // spacing.
    if (b.spacing > 0)
        p.spacing = std::clamp(float(b.spacing) / 100.0f, 0.01f, 4.0f);
    if (b.hasAngleDegrees)
        p.rotationOffset = b.angleDegrees;
    p.roundness = std::clamp(float(b.roundness) / 100.0f, 0.01f, 1.0f);
    p.buildUp = b.buildUp;
    p.noise = b.noise;
    p.wetEdges = b.wetEdges;
    p.flipX = b.flipX;
    p.flipY = b.flipY;
    if (b.hasColours) {
        p.saveColours = true;
        p.foreground = colourOf(b.foreground);
        p.background = colourOf(b.background);
    }
    // The number is cast straight to the enum, so RotationMode's values must stay in step with
    // those of angleControl. Numbers above 4 become 4, and 0 keeps the preset's mode.
    if (b.angleControl > 0)
        p.rotationMode = static_cast<RotationMode>(std::min(b.angleControl, 4));
    p.pressureSize = b.sizePressure;
    p.pressureOpacity = b.opacityPressure;
    p.pressureFlow = b.flowPressure;
    if (b.hasOpacityMinimum)
        p.opacityMin = b.opacityMinimum / 100.0f;
    if (b.hasOpacityJitter)
        p.opacityJitter = b.opacityJitter / 100.0f;
    if (b.hasFlowMinimum)
        p.flowMin = b.flowMinimum / 100.0f;
    if (b.hasFlowJitter)
        p.flowJitter = b.flowJitter / 100.0f;
    if (b.hasSizeJitter)
        p.sizeJitter = b.sizeJitter / 100.0f;
    if (b.hasAngleJitter)
        p.angleJitter = b.angleJitter / 100.0f;
    // Scaled to 180 where the other jitters are scaled to 1: 50 percent gives 90.
    if (b.hasHueJitter)
        p.hueJitter = b.hueJitter / 100.0f * 180.0f;
    if (b.hasSaturationJitter)
        p.saturationJitter = b.saturationJitter / 100.0f;
    if (b.hasBrightnessJitter)
        p.valueJitter = b.brightnessJitter / 100.0f;
    if (b.hasFgBgJitter)
        p.fgBgJitter = b.fgBgJitter / 100.0f;
    if (b.hasPurity)
        p.purity = clampOr(b.purity / 100.0f, -1.0f, 1.0f, 0.0f);
    if (b.hasRoundnessJitter)
        p.roundnessJitter = clampOr(b.roundnessJitter / 100.0f, 0.0f, 1.0f, 0.0f);
    // The lower bound keeps a tip from being squeezed to nothing: 25 gives 0.25 and 0 gives 0.01.
    if (b.hasMinimumRoundness)
        p.roundnessMin = clampOr(b.minimumRoundness / 100.0f, 0.01f, 1.0f, 0.01f);
    // One colour jitter in the file is enough to switch all four away from per-stroke. With none,
    // the preset keeps its own choices, while the four flags after this block are cleared in any
    // case.
    if (b.hasHueJitter || b.hasSaturationJitter || b.hasBrightnessJitter || b.hasFgBgJitter) {
        p.hueJitterPerStroke = false;
        p.saturationJitterPerStroke = false;
        p.valueJitterPerStroke = false;
        p.fgBgJitterPerStroke = false;
    }
    p.opacityJitterPerStroke = false;
    p.flowJitterPerStroke = false;
    p.sizeJitterPerStroke = false;
    p.angleJitterPerStroke = false;
    if (b.hasCountJitter)
        p.countJitter = clampOr(b.countJitter / 100.0f, 0.0f, 1.0f, 0.0f);
    // With scattering off, the scatter and count in the record are ignored. The scatter is already
    // a fraction of the diameter, so it is only clamped.
    if (b.scatterOn) {
        p.scatter = clampOr(b.scatter, 0.0f, 10.0f, 0.0f);
        p.count = uint32_t(std::clamp(b.count, 1, 16));
        p.scatterBothAxes = b.scatterBothAxes;
    }
    // The record only says that the brush is a mixer, not how strongly it mixes, so the amounts
    // are fixed here.
    if (b.mixer) {
        p.blendMethod = BlendMethod::Mixer;
        p.blending = 0.5f;
        p.persistence = 0.9f;
        p.colourInject = 0.15f;
        p.load = 1.0f;
        p.drain = 0.3f;
    }
}

// Builds the stamp straight from the bytes without touching the disk. Null means that the bitmap
// does not fit its sides or that the stamp refused it.
std::shared_ptr<StampTexture> abrTipToStamp(const std::vector<uint8_t>& bitmap, int32_t width,
                                            int32_t height) {
    if (!bitmapFits(bitmap, width, height))
        return nullptr;
    const std::vector<uint8_t> pixels = inverted(bitmap, size_t(width) * size_t(height));
    auto stamp = std::make_shared<StampTexture>();
    if (!stamp->setFromImage(pixels.data(), width, height, 1, false))
        return nullptr;
    return stamp;
}

std::string abrTipToStampPng(BrushPresetLibrary& library, const std::vector<uint8_t>& bitmap, int32_t width,
                             int32_t height, const std::string& bitmapId, const std::string& fallbackName) {
    // The flag is dropped here, so a caller that must remove its own file after a failure uses
    // stampPng directly.
    bool wrote = false;
    return stampPng(library, bitmap, width, height, bitmapId, fallbackName, wrote);
}

bool abrApplySettings(BrushPresetLibrary& library, const AbrBrush& brush, BrushPreset& preset) {
    if (!brush.dualOn)
        return false;
    DualBrushSettings& d = preset.dual;
    // The shared values are written before the tip is tried. On a later false they stay in the
    // preset, but enabled is only set once the tip is complete.
    dualCommon(brush, d);
    if (brush.dualSampled) {
        const std::string path = abrTipToStampPng(library, brush.dualTipBitmap(), brush.dualWidth,
                                                  brush.dualHeight, brush.dualSampledId, preset.id);
        if (path.empty())
            return false;
        // The stamp is loaded from the file that stampName records, so the preset in memory
        // matches what that path holds.
        auto stamp = std::make_shared<StampTexture>();
        if (!stamp->loadFromFile(path, library.folder))
            return false;
        d.tipType = DualTipType::Sampled;
        d.stamp = std::move(stamp);
        d.stampName = path;
        // Without a diameter the longer side of the bitmap is used: 40 x 64 gives 64.
        d.size = dualSize(brush.dualDiameter >= 1 ? brush.dualDiameter
                                                  : std::max(brush.dualWidth, brush.dualHeight));
        d.enabled = true;
        return true;
    }
    d.tipType = DualTipType::Round;
    // Already a fraction, unlike the main tip's hardness, which is a percentage.
    d.hardness = abrnum::clampOr(brush.dualHardness, 0.0f, 1.0f, 0.8f);
    d.size = dualSize(brush.dualDiameter >= 1 ? brush.dualDiameter : 20);
    d.enabled = true;
    return true;
}

bool abrPatternToTexture(const AbrBrush& brush, const AbrBrushSet* set, TextureLibrary* textures,
                         BrushPreset& preset) {
    // Until a library entry is found or made, each failure returns with preset.texture untouched.
    if (!brush.textured || brush.patternId.empty() || !set || !textures)
        return false;
    const AbrPattern* pattern = set->findPattern(brush.patternId);
    if (!pattern)
        return false;
    // A texture already in the library under this id is reused without reading the pixels. New
    // ones are added below with the pattern id, so that later brushes with the same pattern can
    // find them here.
    if (const TexturePreset* existing = textures->find(brush.patternId)) {
        preset.texture.assetId = textures->pathFor(*existing);
    } else {
        AbrPatternImage image;
        if (!AbrReader::loadPatternPixels(set->path, *pattern, image))
            return false;
        std::shared_ptr<TextureAsset> asset = patternTexture(image);
        if (!asset)
            return false;
        const std::string name = !brush.patternName.empty() ? brush.patternName
                                 : !pattern->name.empty()   ? pattern->name
                                                            : std::string("Pattern");
        const int32_t index = textures->addTexture(name, asset, brush.patternId);
        // Tested before the index is converted to size_t, where a negative value would become
        // huge.
        if (index < 0)
            return false;
        preset.texture.assetId = textures->pathFor(textures->entries[size_t(index)]);
    }
    // A library preset refers to its texture by assetId and holds no pixels itself.
    // abrBrushToPreset does the reverse: it sets the asset and no id.
    preset.texture.asset.reset();
    writeTextureSettings(brush, preset.texture);
    return true;
}

int32_t importAbrBrushes(BrushPresetLibrary& library, const AbrBrush& brush, const std::string& name,
                         const AbrBrushSet* set, TextureLibrary* textures) {
    BrushPreset preset;
    preset.id = makeUuidV4();
    preset.name = name.empty() ? brush.name : name;
    abrBrushToPresetParams(brush, preset);
    // The results of these two calls are ignored on purpose of the flow: a brush without a usable
    // second tip or pattern is still imported.
    abrApplySettings(library, brush, preset);
    abrPatternToTexture(brush, set, textures, preset);

    // Must be tested before sampled, which is 1 by default and would send a simulated tip down the
    // bitmap path.
    if (brush.simulatedTip != 0) {
        // Values outside 1 to 3 are pulled to the nearest end, so 7 becomes 3.
        preset.simulatedTip = uint32_t(std::clamp(brush.simulatedTip, 1, 3));
        preset.simulatedTipClass = brush.tipClass;
        preset.simulatedTipParams = brush.tipParameters;
        preset.tipKind = BrushTip::Round;
        roundTipSize(brush, preset);
    } else if (brush.sampled != 0) {
        const std::vector<uint8_t>& bitmap = brush.tipBitmap();
        if (!bitmapFits(bitmap, brush.width, brush.height))
            return -1;
        bool wrote = false;
        const std::string path =
            stampPng(library, bitmap, brush.width, brush.height, brush.sampledId, preset.id, wrote);
        if (path.empty())
            return -1;
        auto stamp = std::make_shared<StampTexture>();
        if (!stamp->loadFromFile(path, library.folder)) {
            // Only a file this call wrote is removed; a reused one may belong to other presets.
            // The error code overload keeps a failed removal from throwing.
            if (wrote) {
                std::error_code ec;
                fs::remove(path, ec);
            }
            return -1;
        }
        preset.tipKind = BrushTip::Stamp;
        preset.hardness = 1.0f;
        preset.stamp = std::move(stamp);
        preset.stampName = path;
        // Without a descriptor diameter the size stays as the preset was created, where
        // abrBrushToPreset takes the bitmap's longer side.
        if (brush.descriptorDiameter > 0) {
            preset.size = presetSize(brush.descriptorDiameter);
            preset.minSizePercent = brush.minimumDiameterPercent();
        }
    } else {
        preset.hardness = std::clamp(float(brush.hardness) / 100.0f, 0.0f, 1.0f);
        preset.tipKind = BrushTip::Round;
        roundTipSize(brush, preset);
    }
    // Has to follow the tip branches, because a missing second-tip reference size is filled from
    // the final preset.size. The thumbnails come after it, when tip, texture and size are settled,
    // and before the preset is handed to the library.
    fitStoredStrings(preset);
    preset.renderThumbnails();
    library.addPreset(preset);
    // The index of the last preset, which relies on addPreset appending.
    return int32_t(library.presets.size()) - 1;
}

bool abrBrushToPreset(const AbrBrush& brush, const AbrBrushSet* set, BrushPreset& preset) {
    // The caller's preset is replaced at once, so its old content is gone even when the result is
    // false.
    preset = BrushPreset();
    preset.assignNewId();
    preset.name = brush.name;
    abrBrushToPresetParams(brush, preset);

    if (brush.dualOn) {
        DualBrushSettings& d = preset.dual;
        dualCommon(brush, d);
        if (brush.dualSampled) {
            // A bitmap that cannot be used leaves the second tip without its enabled flag set, and
            // the brush is still converted.
            if (auto stamp = abrTipToStamp(brush.dualTipBitmap(), brush.dualWidth, brush.dualHeight)) {
                d.tipType = DualTipType::Sampled;
                d.stamp = std::move(stamp);
                d.size = dualSize(brush.dualDiameter >= 1 ? brush.dualDiameter
                                                          : std::max(brush.dualWidth, brush.dualHeight));
                d.enabled = true;
            }
        } else {
            d.tipType = DualTipType::Round;
            d.hardness = brush.dualHardness;
            d.size = dualSize(brush.dualDiameter >= 1 ? brush.dualDiameter : 20);
            d.enabled = true;
        }
    }

    if (brush.textured && !brush.patternId.empty() && set) {
        AbrPatternImage image;
        const AbrPattern* pattern = set->findPattern(brush.patternId);
        if (pattern && AbrReader::loadPatternPixels(set->path, *pattern, image)) {
            if (std::shared_ptr<TextureAsset> asset = patternTexture(image)) {
                // The pixels travel inside the preset, as there is no library entry to point to.
                // If reading or converting the pattern fails, the texture settings stay as
                // created.
                preset.texture.asset = std::move(asset);
                writeTextureSettings(brush, preset.texture);
            }
        }
    }

    // A simulated tip has no counterpart here, so the answer is false, though the settings, second
    // tip and texture set so far remain in the preset.
    if (brush.simulatedTip != 0)
        return false;
    if (brush.sampled != 0) {
        std::shared_ptr<StampTexture> stamp = abrTipToStamp(brush.tipBitmap(), brush.width, brush.height);
        if (!stamp)
            return false;
        preset.tipKind = BrushTip::Stamp;
        preset.stamp = std::move(stamp);
        // A 120 x 80 bitmap without a descriptor diameter gives a size of 120.
        preset.size = presetSize(brush.descriptorDiameter >= 1 ? brush.descriptorDiameter
                                                               : std::max(brush.width, brush.height));
        preset.minSizePercent = brush.minimumDiameterPercent();
        return true;
    }
    preset.tipKind = BrushTip::Round;
    preset.hardness = std::clamp(float(brush.hardness) / 100.0f, 0.0f, 1.0f);
    roundTipSize(brush, preset);
    return true;
}

} // namespace vesk
