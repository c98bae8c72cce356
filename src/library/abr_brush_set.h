#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

using AbrBitmap = std::shared_ptr<const std::vector<uint8_t>>;

// One brush of a ".abr" set as the file describes it: its tip bitmap or round-tip numbers
// and, for sets with a descriptor, every setting the descriptor carries. Percentages stay
// percentages here; turning them into preset fractions is the importer's job. A plain record:
// copies share the two bitmaps, which are never changed once read.
struct AbrBrush {
    uint32_t sampled = 1; // 1 the tip is a bitmap, 0 a computed round tip
    int32_t index = 0;    // place in the file's brush list (the descriptor's for tied sets)
    std::string name;
    int32_t spacing = 25; // percent of the diameter
    int32_t diameter = 0; // pixels, computed or simulated tips
    int32_t roundness = 100;
    int32_t angle = 0; // whole degrees, computed tips
    int32_t hardness = 0;
    bool flipX = false;
    bool flipY = false;
    std::string tipClass;
    int32_t simulatedTip = 0; // 1 bristle, 2 erodible, 3 another simulated tip
    std::string tipParameters;
    bool antiAlias = true;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 8; // bits per sample as stored
    AbrBitmap tipData; // width x height grey bytes, top row first, 8 bits
    bool fromDescriptor = false;
    bool hasAngleDegrees = false;
    float angleDegrees = 0.0f;
    int32_t descriptorDiameter = 0;
    std::string sampledId;
    bool hasMinimumDiameter = false;
    float minimumDiameter = 100.0f;
    int32_t angleControl = 0; // 1 pen tilt, 2 stroke direction, 3 initial direction
    bool opacityPressure = false;
    bool flowPressure = false;
    bool sizePressure = false;
    bool hasOpacityMinimum = false;
    float opacityMinimum = 0.0f;
    bool hasOpacityJitter = false;
    float opacityJitter = 0.0f;
    bool hasFlowMinimum = false;
    float flowMinimum = 0.0f;
    bool hasFlowJitter = false;
    float flowJitter = 0.0f;
    bool buildUp = false;
    bool noise = false;
    bool wetEdges = false;
    bool hasSizeJitter = false;
    float sizeJitter = 0.0f;
    bool hasAngleJitter = false;
    float angleJitter = 0.0f;
    bool hasColours = false;
    std::array<float, 3> foreground{0.0f, 0.0f, 0.0f};
    std::array<float, 3> background{1.0f, 1.0f, 1.0f};
    bool hasHueJitter = false;
    float hueJitter = 0.0f;
    bool hasSaturationJitter = false;
    float saturationJitter = 0.0f;
    bool hasBrightnessJitter = false;
    float brightnessJitter = 0.0f;
    bool hasFgBgJitter = false;
    float fgBgJitter = 0.0f;
    bool hasPurity = false;
    float purity = 0.0f;
    bool colourPerTip = false;
    bool hasRoundnessJitter = false;
    float roundnessJitter = 0.0f;
    bool hasMinimumRoundness = false;
    float minimumRoundness = 1.0f;
    bool hasCountJitter = false;
    float countJitter = 0.0f;
    bool hasTextureDepthJitter = false;
    float textureDepthJitter = 0.0f;
    std::string debugText;
    bool mixer = false;
    bool textured = false;
    std::string patternId;
    std::string patternName;
    float textureScale = 100.0f;
    float textureDepth = 100.0f;
    float textureMinimumDepth = 0.0f;
    float textureBrightness = 0.0f;
    float textureContrast = 0.0f;
    bool textureInvert = false;
    bool textureEachTip = false;
    std::string textureBlendKey;
    bool patternMissing = false;
    bool scatterOn = false;
    float scatter = 0.0f; // fraction of the diameter, 0 to 10
    int32_t count = 1;
    bool scatterBothAxes = false;
    bool dualOn = false;
    bool dualSampled = false;
    std::string dualSampledId;
    int32_t dualDiameter = 0;
    float dualHardness = 0.8f;
    float dualSpacing = 25.0f;
    float dualScatter = 0.0f;
    int32_t dualCount = 1;
    bool dualBothAxes = false;
    std::string dualBlendKey;
    int32_t dualWidth = 0;
    int32_t dualHeight = 0;
    AbrBitmap dualData;
    bool tipUsable = false;
    std::string note; // why the tip cannot be used, when tipUsable is false
    std::vector<std::string> notes;

    // The bitmaps, or one shared empty vector.
    const std::vector<uint8_t>& tipBitmap() const;
    const std::vector<uint8_t>& dualTipBitmap() const;
    // minimumDiameter clamped to 0..100 when the file gives one, else 1.
    float minimumDiameterPercent() const;
};

// A pattern of the set's "patt" section. Its pixels are read again on demand.
struct AbrPattern {
    std::string id;
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t mode = 0;   // image mode; 2 is indexed colour
    uint64_t offset = 0; // the record's body in the file, just after its length word
    uint64_t length = 0;
};

struct AbrPatternImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t channels = 0;        // 1 or 3
    std::vector<uint8_t> pixels; // rows top first, channels interleaved
};

// One read of a ".abr" file. Held by value; ok exactly when error is empty.
struct AbrBrushSet {
    bool ok = false;
    std::string error;
    uint32_t version = 0;
    uint32_t subVersion = 0;
    std::vector<AbrBrush> brushes;
    std::vector<AbrPattern> patterns;
    std::string path;
    std::vector<std::string> notes;

    // Null for an empty id or one no pattern has.
    const AbrPattern* findPattern(const std::string& id) const;
};

} // namespace vesk
