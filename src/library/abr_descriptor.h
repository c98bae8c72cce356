#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vesk {

// One object of a ".abr" descriptor: typed, keyed values. Keys are the raw key bytes and the
// maps are ordered by byte-wise comparison, which is the order of every dump. A later item
// with a key already present replaces the earlier one. A value type, deep-copied.
struct AbrDescriptor {
    std::string classId;
    std::map<std::string, double> numbers;                   // numbers, units, integers and booleans
    std::map<std::string, std::string> strings;              // texts and enumerated values
    std::map<std::string, AbrDescriptor> objects;            // nested objects
    std::map<std::string, std::vector<AbrDescriptor>> lists; // only the object elements
};

// What one brush entry of a descriptor says, values as stored (percentages, 0..255 colours);
// only the counts and scatters are bounded here.
struct AbrDescriptorBrush {
    std::string name;
    std::string sampledData;
    std::string tipClass;
    std::string tipParameters;
    bool physics = false;
    bool flipX = false;
    bool flipY = false;
    bool hasHardness = false;
    double hardness = 100.0;
    bool hasRoundness = false;
    double roundness = 100.0;
    bool hasAngle = false;
    double angle = 0.0;
    bool hasSpacing = false;
    double spacing = 0.0;
    bool hasDiameter = false;
    double diameter = 0.0;
    bool hasMinimumDiameter = false;
    double minimumDiameter = 100.0;
    uint32_t angleControl = 0;
    bool opacityPressure = false;
    bool flowPressure = false;
    bool sizePressure = false;
    bool hasOpacityMinimum = false;
    double opacityMinimum = 0.0;
    bool hasOpacityJitter = false;
    double opacityJitter = 0.0;
    bool hasFlowMinimum = false;
    double flowMinimum = 0.0;
    bool hasFlowJitter = false;
    double flowJitter = 0.0;
    bool hasSizeJitter = false;
    double sizeJitter = 0.0;
    bool hasAngleJitter = false;
    double angleJitter = 0.0;
    bool mixer = false;
    bool hasForeground = false;
    std::array<double, 3> foreground{0.0, 0.0, 0.0};
    bool hasBackground = false;
    std::array<double, 3> background{255.0, 255.0, 255.0};
    bool textured = false;
    std::string patternId;
    std::string patternName;
    std::string textureBlendKey;
    double textureScale = 100.0;
    double textureDepth = 100.0;
    double textureMinimumDepth = 0.0;
    double textureBrightness = 0.0;
    double textureContrast = 0.0;
    bool textureInvert = false;
    bool textureEachTip = false;
    bool scatterOn = false;
    double scatter = 0.0;
    int32_t count = 1;
    bool scatterBothAxes = false;
    bool wetEdges = false;
    bool noise = false;
    bool dualOn = false;
    bool buildUp = false;
    bool dualSampled = false;
    std::string dualSampledId;
    double dualDiameter = 0.0;
    double dualHardness = 80.0;
    double dualSpacing = 25.0;
    double dualScatter = 0.0;
    int32_t dualCount = 1;
    bool dualBothAxes = false;
    std::string dualBlendKey;
    bool hasHueJitter = false;
    double hueJitter = 0.0;
    bool hasSaturationJitter = false;
    double saturationJitter = 0.0;
    bool hasBrightnessJitter = false;
    double brightnessJitter = 0.0;
    bool hasFgBgJitter = false;
    double fgBgJitter = 0.0;
    bool hasPurity = false;
    double purity = 0.0;
    bool colourPerTip = false;
    bool hasRoundnessJitter = false;
    double roundnessJitter = 0.0;
    bool hasMinimumRoundness = false;
    double minimumRoundness = 1.0;
    bool hasCountJitter = false;
    double countJitter = 0.0;
    bool hasTextureDepthJitter = false;
    double textureDepthJitter = 0.0;
    std::string debugText;
};

// Look-ups in one map of one object; a missing key is never an error.
namespace abrdesc {

bool findNumber(const AbrDescriptor& object, const std::string& key, double& value);
// When present: flag true and the value; else both untouched.
void readNumberFlag(const AbrDescriptor& object, const std::string& key, bool& flag, double& value);
void readNumber(const AbrDescriptor& object, const std::string& key, double& value);
// Present and not 0 (NaN counts as true).
bool isTrue(const AbrDescriptor& object, const std::string& key);
const AbrDescriptor* findObject(const AbrDescriptor& object, const std::string& key);
void readJitter(const AbrDescriptor& dynamics, bool& flag, double& value);
// "Mnm ", or "Mnm" when that is absent.
void readMinimum(const AbrDescriptor& dynamics, bool& flag, double& value);
// "Rd  ", "Grn ", "Bl  " in order; true only when all three are there.
bool readRgb(const AbrDescriptor& colour, double& red, double& green, double& blue);
// "bVTy" of the object, or of its first nested object (key order) that has one; -1 when none
// has. A value that is not finite counts as absent; others are clamped to 32 bits.
int32_t controlType(const AbrDescriptor& dynamics);

} // namespace abrdesc

} // namespace vesk
