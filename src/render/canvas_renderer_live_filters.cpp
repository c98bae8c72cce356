// Live layer filters in the composite road: the layer texture, drawn at viewport resolution,
// goes through the layer's enabled filters before it is composited.
#include "render/canvas_renderer.h"

#include "filters/layer_filter_stacks.h"

namespace vesk {

void CanvasRenderer::runLiveFilters(const RenderStack& stack, const RenderLayer& layer,
                                    const FrameView& view) {
    if (!filterStacks_ || !layer.identity)
        return;
    const std::vector<LayerFilterEntry>* entries =
        filterStacks_->stackOf(static_cast<const Layer*>(layer.identity));
    if (!entries || entries->empty())
        return;
    const int w = view.viewportWidth;
    const int h = view.viewportHeight;
    // The layer texture was drawn into; its texels must be visible to the compute passes.
    glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT | GL_TEXTURE_UPDATE_BARRIER_BIT |
                    GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    filterPass_.setViewMapping(view.viewProjection, w, h, float(stack.width), float(stack.height));
    filterPass_.roundCanvas = view.shape == CanvasShape::Round;
    filterPass_.runStack(*entries, layerTex_, w, h);
}

} // namespace vesk
