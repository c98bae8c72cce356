#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

namespace vesk {

// The live values of the texture editor: everything the preview shows on top of the base image
// that is not yet part of it. Neutral values change nothing.
struct TextureLiveValues {
    int offsetX = 0;        // percent of the width, 0..100
    int offsetY = 0;        // percent of the height, 0..100
    int scalePercent = 100; // 25..400
    int seamBand = 0;       // percent, 0 is no blend
    bool transparencyOnly = false;
    int matteMode = 0; // 0 none, 1 transparency merged onto matteColour
    QColor matteColour = QColor(255, 255, 255);
    int brightness = 0; // -100..100
    int contrast = 0;   // -100..100
    bool invertColours = false;
    bool invertValues = false;
    bool greyscale = false;
};

// The image passed through the live values, always in this order: offset, scale, seam blend,
// matte, tone. The offset is a percentage of the image given, so the same values fit the small
// preview and the full-size base image. RGBA8888 in and out.
QImage composeTexture(const QImage& image, const TextureLiveValues& values);

// One entry of the editor's undo or redo stack: the base image with the live values that were
// on it. Greyscale is a mode of the texture, not a value that undo brings back, so it is absent.
struct TextureEditState {
    QImage image;
    int32_t brightness = 0;
    int32_t contrast = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t seamBand = 0;
    bool invertColours = false;
    bool invertValues = false;
    bool transparencyOnly = false;
    int32_t scalePercent = 100;
    int32_t matteMode = 0;
    QColor matteColour = QColor(255, 255, 255);
};

// 256 MiB of whole images over both stacks.
constexpr qint64 kTextureUndoBudget = 268435456;

// Keeps both stacks (newest entry last) within budget, counting sizeInBytes of every entry's
// image even where entries share pixels: the oldest undo entries go first, but the newest undo
// entry always stays, however large; then redo entries from the front.
void trimTextureUndo(std::vector<TextureEditState>& undo, std::vector<TextureEditState>& redo,
                     qint64 budget = kTextureUndoBudget);

} // namespace vesk
