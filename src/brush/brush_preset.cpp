/*
 * Checks preset ids, draws the library's 64 x 64 tip and texture images, and loads image assets
 * that a preset names but does not hold. For a stamp or textured tip, ensureStampLoaded has to
 * come before renderThumbnails, which only reads levels already in memory; it calls the renderer
 * itself when something loaded and no tip image exists. The renderer maps each pixel into tip
 * space, gets its coverage from a helper, and uses that coverage again to scale the alpha of the
 * texture image.
 */
#include "brush/brush_preset.h"

#include "brush/brush_settings.h"
#include "brush/brush_tip.h"
#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "document/unique_ids.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr int kSide = BrushPreset::kThumbnailSide;
constexpr float kHalf = 31.5f; // pixel centres run from -31.5 to 31.5 around the middle

// Coverage of a computed tip at distance d from its centre (1 at the rim), the falloff
// curve of the live round and square tips.
float computedCoverage(float d, float hardness, float falloff) {
    if (d > 1.0f) {
        return 0.0f;
    }
    const float h = std::clamp(hardness, 0.0f, 1.0f);
    // Testing h >= 1 first keeps the division below from becoming 0 / 0 when d and h are both 1.
    if (h >= 1.0f || d < h) {
        return 1.0f;
    }
    const float w = (d - h) / (1.0f - h);
    const float t = std::clamp(falloff, 0.0f, 1.0f);
    float f;
    // As t nears 0 both numerator and denominator vanish, so the linear ramp takes over. With
    // hardness 0.5 and d 0.75, w is 0.5: falloff 0 gives 0.5, falloff 0.5 gives about 0.12.
    if (t > 0.001f) {
        const float end = std::exp(-8.0f * t);
        f = (std::exp(-8.0f * t * w) - end) / (1.0f - end);
    } else {
        f = 1.0f - w;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

float stampCoverage(const StampTexture& stamp, float x, float y) {
    if (x < -1.0f || x > 1.0f || y < -1.0f || y > 1.0f) {
        return 0.0f;
    }
    // Tip space -1 to 1 spans the first to the last texel centre. A 64-texel stamp has m = 63, so
    // x = 0 lands at 31.5, halfway between texels 31 and 32; at x = 1 the right neighbour would be
    // 64 and is clamped to 63.
    const int m = stamp.size - 1;
    const float u = (x + 1.0f) * 0.5f * static_cast<float>(m);
    const float v = (y + 1.0f) * 0.5f * static_cast<float>(m);
    const float u0 = std::floor(u);
    const float v0 = std::floor(v);
    const int x0 = static_cast<int>(u0);
    const int y0 = static_cast<int>(v0);
    return stamp.sampleLevelBilinear(0, std::clamp(x0, 0, m), std::clamp(x0 + 1, 0, m), std::clamp(y0, 0, m),
                                     std::clamp(y0 + 1, 0, m), u - u0, v - v0);
}

int wrapIndex(int i, int n) {
    // The remainder keeps the sign of i in C++: -1 % 8 is -1, which becomes 7. n must be positive.
    const int r = i % n;
    return r < 0 ? r + n : r;
}

// Bilinear sample of the colour plane with wrap-around, u and v in pattern repeats.
void sampleColourPlane(const TextureAsset& asset, float u, float v, float out[4]) {
    // The half-texel shift puts samples on texel centres. At u = 0 and width 8, x is -0.5, so
    // columns 7 and 0 mix equally and the seam between repeats stays smooth.
    const float x = static_cast<float>(asset.width) * u - 0.5f;
    const float y = static_cast<float>(asset.height) * v - 0.5f;
    const float fx0 = std::floor(x);
    const float fy0 = std::floor(y);
    const float fx = x - fx0;
    const float fy = y - fy0;
    const int x0 = wrapIndex(static_cast<int>(fx0), asset.width);
    const int x1 = wrapIndex(static_cast<int>(fx0) + 1, asset.width);
    const int y0 = wrapIndex(static_cast<int>(fy0), asset.height);
    const int y1 = wrapIndex(static_cast<int>(fy0) + 1, asset.height);
    const auto at = [&](int px, int py, int c) {
        const size_t i =
            (static_cast<size_t>(py) * static_cast<size_t>(asset.width) + static_cast<size_t>(px)) * 4;
        return static_cast<float>(asset.colourPixels[i + static_cast<size_t>(c)]) / 255.0f;
    };
    for (int c = 0; c < 4; ++c) {
        out[c] = (at(x0, y0, c) * (1.0f - fx) + at(x1, y0, c) * fx) * (1.0f - fy) +
                 (at(x0, y1, c) * (1.0f - fx) + at(x1, y1, c) * fx) * fy;
    }
}

uint8_t toByte(float v) {
    // Clamping comes first because converting an out-of-range float to uint8_t is undefined. The
    // result is truncated, so 0.5 gives 127.
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

} // namespace

bool isValidPresetId(const std::string& id) {
    if (id.empty() || id.size() > 64) {
        return false;
    }
    // Explicit ranges keep the test independent of the locale. Dots and path separators fail, as
    // does each byte of a non-ASCII character.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

void BrushPreset::renderThumbnails() {
    tipThumbnail.assign(kTipThumbnailBytes, 0);
    const TextureAsset* pattern = texture.asset.get();
    const bool withTexture = texture.enabled && texture.colourise && pattern && pattern->hasColour();
    if (withTexture) {
        textureThumbnail.assign(kTextureThumbnailBytes, 0);
    } else {
        // Drops an image left from when the texture was still colourised.
        textureThumbnail.clear();
    }

    // The effective hardness of a 31.5-pixel radius, so the rim looks as the live tip's does.
    const float e = tipEdgeWidth();
    float h = hardness;
    if (e > 0.0f) {
        // With an edge of 1.5 the cap is 1 - 1.5 / 31.5, about 0.952: hardness 1 is lowered to it,
        // while 0.8 stays. An edge of 0 skips the cap.
        h = std::min(h, std::clamp(1.0f - std::min(e, 2.0f) / kHalf, 0.0f, 1.0f));
    }
    const StampTexture* tipStamp = stamp && stamp->hasLevels() ? stamp.get() : nullptr;

    for (int i = 0; i < kSide; ++i) {
        for (int j = 0; j < kSide; ++j) {
            float x = (static_cast<float>(j) - kHalf) / kHalf;
            float y = (static_cast<float>(i) - kHalf) / kHalf;
            if (flipX) {
                x = -x;
            }
            if (flipY) {
                y = -y;
            }
            if (roundness < 0.999f) {
                // Dividing y squashes the tip vertically: at roundness 0.5 the rim falls at half
                // height. The 0.01 floor prevents division by zero.
                y /= std::max(roundness, 0.01f);
            }
            float c = 0.0f;
            switch (tipKind) {
            case BrushTip::Round:
                c = computedCoverage(std::sqrt(x * x + y * y), h, falloff);
                break;
            case BrushTip::Square:
                // The larger axis distance gives a square outline: (0.9, 0.9) is at 0.9 here, but
                // at about 1.27, outside the rim, for the round tip.
                c = computedCoverage(std::max(std::fabs(x), std::fabs(y)), h, falloff);
                break;
            case BrushTip::Stamp:
            case BrushTip::Textured:
                c = tipStamp ? stampCoverage(*tipStamp, x, y) : 0.0f;
                break;
            default:
                break;
            }
            const size_t at = static_cast<size_t>(i) * kSide + static_cast<size_t>(j);
            tipThumbnail[at] = static_cast<uint8_t>(c * 255.0f);
            if (withTexture) {
                float rgba[4];
                // Dividing by 32 shows two repeats along each side. The unflipped, unsquashed i
                // and j are used, so the tip's shape does not distort the pattern.
                sampleColourPlane(*pattern, static_cast<float>(j) / 32.0f, static_cast<float>(i) / 32.0f,
                                  rgba);
                uint8_t* px = textureThumbnail.data() + at * 4;
                px[0] = toByte(rgba[0]);
                px[1] = toByte(rgba[1]);
                px[2] = toByte(rgba[2]);
                px[3] = toByte(rgba[3] * c);
            }
        }
    }
}

bool BrushPreset::ensureStampLoaded(const std::filesystem::path& libraryFolder) {
    bool loaded = false;
    if ((tipKind == BrushTip::Stamp || tipKind == BrushTip::Textured) && !stampName.empty() &&
        !(stamp && stamp->hasLevels())) {
        // An existing object is filled in place, so preset copies that share it gain the image
        // too.
        if (!stamp) {
            stamp = std::make_shared<StampTexture>();
        }
        loaded = tipKind == BrushTip::Textured ? stamp->loadColourFromFile(stampName, libraryFolder)
                                               : stamp->loadFromFile(stampName, libraryFolder);
    }
    if (dual.enabled && dual.tipType == DualTipType::Sampled && !dual.stampName.empty() &&
        !(dual.stamp && dual.stamp->hasLevels())) {
        if (!dual.stamp) {
            dual.stamp = std::make_shared<StampTexture>();
        }
        // The load stands left of || so that an earlier success cannot short-circuit it away.
        loaded = dual.stamp->loadFromFile(dual.stampName, libraryFolder) || loaded;
    }
    // Takes the pointer by reference so that a newly made asset is stored in the preset's own
    // field.
    auto loadTexture = [&](std::shared_ptr<TextureAsset>& asset, const std::string& file) {
        if (file.empty() || (asset && asset->hasPixels())) {
            return;
        }
        if (!asset) {
            asset = std::make_shared<TextureAsset>();
        }
        loaded = asset->loadFromFile(file) || loaded;
    };
    if (texture.enabled) {
        loadTexture(texture.asset, texture.assetId);
        loadTexture(texture.colourAsset, texture.colourAssetId);
    }
    // An existing tip image is kept even after a load; replacing it takes a direct call to
    // renderThumbnails.
    if (loaded && tipThumbnail.empty()) {
        renderThumbnails();
    }
    return loaded;
}

void BrushPreset::assignNewId() {
    id = makeUuidV4();
}

} // namespace vesk
