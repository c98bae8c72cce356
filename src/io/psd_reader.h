#pragma once

#include "core/blend_mode.h"
#include "document/layers/adjustment_data.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class Document;

// One row of the blend key table the PSD reader and writer share. The reader takes the first
// row whose key matches (any other key reads as Normal), the writer the first row whose mode
// matches (modes without a row are written as "norm").
struct PsdBlendKey {
    BlendMode mode;
    char key[5];
};
const std::array<PsdBlendKey, 24>& psdBlendKeys();
BlendMode psdBlendModeForKey(const char key[4]);
// Null for a mode without a key.
const char* psdKeyForBlendMode(BlendMode mode);

// What a type-tool block yields: the text (UTF-8, "\n" between lines), the translation of the
// type transform, the first font name and size and the first colour of its style data.
struct PsdTextInfo {
    bool found = false;
    std::string text;
    double tx = 0.0;
    double ty = 0.0;
    std::string fontName;
    float size = 0.0f;
    bool hasColour = false;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// One layer record as read, before the layer is built. Rectangles are in canvas pixels; a
// rectangle whose sides are not 1 to 300,000 pixels holds no pixels.
struct PsdLayerRecord {
    struct Channel {
        int16_t id = 0;
        uint64_t length = 0;
        uint64_t start = 0; // offset of the data in the file
    };
    int64_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<Channel> channels;
    BlendMode blendMode = BlendMode::Normal;
    float opacity = 1.0f;
    bool visible = true;
    // 1: clipped to the layer below (the layer the clipping group rests on reads 0).
    uint8_t clipping = 0;
    bool hasMask = false;
    bool maskDisabled = false;
    // The mask's grey outside its rectangle, and the density that scales how much it hides.
    uint8_t maskDefault = 255;
    uint8_t maskDensity = 255;
    int64_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    std::string name; // UTF-8 when it came from the Unicode name, else the bytes as stored
    PsdTextInfo text;
    bool isAdjustment = false;
    AdjustmentData adjustment;
    uint32_t sectionType = 0; // 1 open folder, 2 closed folder, 3 group end
    bool hasSectionBlend = false;
    bool sectionPassThrough = false;
    BlendMode sectionBlend = BlendMode::Normal;
    uint32_t unshown = 0; // PsdUnshownContent bits of this record

    int64_t width() const { return right - left; }
    int64_t height() const { return bottom - top; }
    int64_t maskWidth() const { return maskRight - maskLeft; }
    int64_t maskHeight() const { return maskBottom - maskTop; }
    bool hasPixelRect() const;
    bool hasMaskRect() const;
};

// Why a read gave no document, and what it could not read of a document it gave.
struct PsdReadReport {
    enum class Refusal {
        None,
        CannotRead,  // the file could not be opened or read
        NotPsd,      // no PSD or PSB signature and version
        Depth,       // a channel depth other than 8 bits (depth holds it)
        ColourMode,  // a colour mode other than RGB (colourMode holds it)
        CanvasSize,  // a side of 0 or past the format's limit (width, height hold it)
        Damaged,     // the file ends, or its structure breaks, before anything could be shown
        OutOfMemory, // the file asks for more memory than this machine has
    };
    Refusal refusal = Refusal::None;
    // From the header, as far as it was read.
    uint16_t version = 0;
    uint16_t depth = 0;
    uint16_t colourMode =
        0; // 0 bitmap, 1 greyscale, 2 indexed, 3 RGB, 4 CMYK, 7 multichannel, 8 duotone, 9 Lab
    uint32_t width = 0;
    uint32_t height = 0;
    // The layer data ends early (or breaks): the document holds only the first layersRead of
    // the layersInFile layers, or the merged image alone when layersRead is 0.
    bool layersDamaged = false;
    int layersInFile = 0;
    int layersRead = 0;
    // PsdUnshownContent bits: what the file holds that the document does not show.
    uint32_t unshown = 0;
};

// Reads PSD (version 1) and PSB (version 2) files of 8-bit RGB into new documents: layers with
// their names, opacity, blend modes, visibility, clipping, masks (with their default colour and
// density), groups, type-tool text and a few adjustment kinds, from raw, PackBits or ZIP
// channels, or the merged image as one layer "Background" when the file has no
// usable layer. Logs nothing and shows nothing; every failure is an empty pointer, with its
// reason in the report when one is passed. A file whose layer data breaks off opens with the
// layers read whole before the break, and the report says so; the report also names what the
// file holds that the document does not show (PsdUnshownContent).
//
// Main thread (the document's tiles and the settings store); channel decoding and tile
// writes run on the shared parallel-for and are joined before read returns.
class PsdReader {
public:
    // path is UTF-8. The document has tile paging off, its file path set and is unmodified.
    static std::shared_ptr<Document> read(const std::string& path, PsdReadReport* report = nullptr);
    // read of bytes in memory with a given tile size (128, 256 or 512; anything else gives 512)
    // instead of the stored setting; path is what the document records as its file. Any thread
    // that owns no document tiles the pager may touch (tests, fuzzing).
    static std::shared_ptr<Document> readBytes(const uint8_t* data, uint64_t size, const std::string& path,
                                               int tileSize, PsdReadReport* report = nullptr);

    static PsdTextInfo readTypeToolInfo(const uint8_t* data, uint64_t length);
    // False when the key is not an adjustment this reader knows; out then keeps its value.
    static bool readAdjustmentInfo(const char key[4], const uint8_t* data, uint32_t length,
                                   AdjustmentData& out);
};

// UTF-16 code units stored big-endian (count units at data) as UTF-8; unpaired surrogates
// become U+FFFD.
std::string psdUtf16ToUtf8(const uint8_t* data, uint64_t count);

} // namespace vesk
