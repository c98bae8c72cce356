/*
 * Puts saved canvases and masks back into the stack's layers, matched by position, and then sets
 * the stack's size.
 */
#include "document/layer_canvas_ops.h"
#include "document/layer_stack.h"

// Canvas-wide operations on the whole stack. Main thread only.
namespace vesk {

bool LayerStack::restoreCanvases(const std::vector<LayerPtr>& saved, int32_t newWidth, int32_t newHeight) {
    // Checked before anything is written, so a count mismatch leaves the stack unchanged.
    if (saved.size() != layers.size())
        return false;
    for (size_t i = 0; i < saved.size(); ++i) {
        const Layer* source = saved[i].get();
        Layer& layer = *layers[i];
        // A null slot leaves its layer as it is.
        if (!source)
            continue;
        copyCanvasContent(*source->pixels, *layer.pixels);
        if (source->mask) {
            if (!layer.mask) {
                layer.mask = std::make_unique<TiledCanvas>(source->mask->width(), source->mask->height(),
                                                           source->mask->tileSize(), source->mask->format());
                if (layer.pageable)
                    layer.mask->setPageable(true);
                // The enabled flag is restored only with a recreated mask; a mask that still
                // exists keeps its current flag.
                layer.maskEnabled = source->maskEnabled;
            }
            copyCanvasContent(*source->mask, *layer.mask);
        } else if (layer.mask) {
            layer.dropMask();
        }
    }
    width = newWidth;
    height = newHeight;
    return true;
}

} // namespace vesk
