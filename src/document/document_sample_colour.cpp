// The point colour of a painting for the eyedropper and the brush pickup.

#include "core/compositing.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk {

Colour Document::sampleColour(int32_t x, int32_t y, bool merged, bool overWhite) const {
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return Colour{0.0f, 0.0f, 0.0f, 0.0f};
    const Colour white{1.0f, 1.0f, 1.0f, 1.0f};
    Colour out{0.0f, 0.0f, 0.0f, 0.0f};
    if (merged) {
        layers->compositeColourAt(out, 0, layers->count(), x, y, overWhite ? white : Colour{0, 0, 0, 0},
                                  nullptr);
    } else {
        if (const TiledCanvas* target = editTargetCanvas())
            out = target->pixelAt(x, y);
        if (overWhite)
            out = compositePixel(BlendMode::Normal, out, white, 1.0f, 0.0f, 0.04f);
    }
    if (!buffered || !strokeBuffer)
        return out;
    Colour stroke = strokeBuffer->pixels->pixelAt(x, y);
    stroke.a *= commitOpacity;
    if (stroke.a <= 0.0f)
        return out;
    if (bufferErase) {
        // An eraser's buffer is coverage to take away, not paint to lay over.
        out.a *= 1.0f - stroke.a;
        return out;
    }
    return compositePixel(BlendMode::Normal, stroke, out, 1.0f, 0.0f, 0.04f);
}

} // namespace vesk
