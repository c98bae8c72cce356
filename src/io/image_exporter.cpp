#include "io/image_exporter.h"

#include "document/document.h"
#include "document/layer.h"
#include "document/layer_stack.h"
#include "document/tiled_canvas.h"

namespace vesk {

std::vector<unsigned char> ImageExporter::layerToRGBA8(const Document& document, int layerIndex) {
    const LayerStack& stack = *document.layers;
    std::vector<unsigned char> out(size_t(stack.width) * size_t(stack.height) * 4, 0);
    if (!stack.contains(layerIndex))
        return out;
    // readRect pages tiles in and copies 8-bit tiles only; missing and half-float tiles keep the
    // zeros written above.
    stack.layerAt(layerIndex)
        ->pixels->readRect(0, 0, stack.width, stack.height, out.data(), int64_t(stack.width) * 4);
    return out;
}

} // namespace vesk
