/*
 * Renders the texture editor's pending values onto an image by chaining the wrap, seam, matte and
 * tone operations, and trims the undo and redo stacks to a byte budget. Neither function keeps
 * state between calls.
 */
#include "brush/texture_compose.h"

#include "brush/texture_image_ops.h"

#include <cmath>

namespace vesk {

QImage composeTexture(const QImage& image, const TextureLiveValues& values) {
    QImage out = image;
    // Percentages become whole pixels of this image: 25 percent of a width of 750 is 187.5,
    // rounded to 188. Scaling follows, so it magnifies the shift as well.
    const long dx = std::lround(values.offsetX / 100.0 * out.width());
    const long dy = std::lround(values.offsetY / 100.0 * out.height());
    if (dx != 0 || dy != 0)
        out = offsetWrap(out, int(dx), int(dy));
    if (values.scalePercent != 100)
        out = scaleWrap(out, values.scalePercent / 100.0);
    if (values.seamBand > 0)
        out = makeSeamlessBlend(out, float(values.seamBand) / 100.0f, values.transparencyOnly);
    if (values.matteMode == 1)
        out = flattenOntoMatte(out, values.matteColour);
    return applyBasicAdjustments(out, float(values.brightness) / 100.0f, float(values.contrast) / 100.0f,
                                 values.invertColours, values.invertValues, values.greyscale,
                                 values.matteColour);
}

void trimTextureUndo(std::vector<TextureEditState>& undo, std::vector<TextureEditState>& redo,
                     qint64 budget) {
    qint64 total = 0;
    for (const TextureEditState& entry : undo)
        total += entry.image.sizeInBytes();
    for (const TextureEditState& entry : redo)
        total += entry.image.sizeInBytes();
    // With four undo and two redo images of 64 MiB against 256 MiB, two undo entries go and redo
    // is untouched. Redo is cut only once undo is down to one entry or none.
    while (undo.size() > 1 && total > budget) {
        total -= undo.front().image.sizeInBytes();
        undo.erase(undo.begin());
    }
    while (!redo.empty() && total > budget) {
        total -= redo.front().image.sizeInBytes();
        redo.erase(redo.begin());
    }
}

} // namespace vesk
