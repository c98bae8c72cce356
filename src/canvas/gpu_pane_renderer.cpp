#include "canvas/gpu_pane_renderer.h"

#include <algorithm>

#include "canvas/canvas_document.h"
#include "document/layers/layer_stack.h"
#include "platform/gpu_adapters.h"
#include "platform/stroke_road.h"
#include "render/render_stack.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"

namespace vesk {

std::unique_ptr<PaneRenderer> GpuPaneRenderer::createFromSettings() {
    auto renderer = std::make_unique<GpuPaneRenderer>();
    renderer->applyPerformanceSettings();
    return renderer;
}

uint64_t GpuPaneRenderer::tileCacheBudgetBytes(int megabytes) {
    return uint64_t(std::max(megabytes, 256)) * 1048576ull;
}

void GpuPaneRenderer::applyPerformanceSettings() {
    const AppSettings& settings = AppSettings::instance();
    renderer_.setTileCacheBudget(tileCacheBudgetBytes(settings.gpuTileCacheMB()));
    renderer_.setDabBatching(settings.brushDabBatching());
}

void GpuPaneRenderer::initialise() {
    renderer_.initialise();
    // Where strokes may take the dab pass, it is built now rather than at the first pen-down;
    // elsewhere (a software rasteriser) only an ask builds it.
    if (renderer_.initialised() && gpu::chooseStrokeRoad(glRendererName()).gpu())
        renderer_.gpuBrushAvailable();
}

void GpuPaneRenderer::setFrameSettings(const FrameSettings& settings) {
    WorkspaceSettings& w = renderer_.workspace();
    // The renderer's shader draws any mode it does not know as the leather chequer.
    w.background = uint8_t(std::clamp(settings.workspaceBackground, 0, 255));
    std::copy(std::begin(settings.workspaceColour), std::end(settings.workspaceColour), std::begin(w.plain));
    // An inactive pane keeps the shadow state its renderer already has.
    if (settings.setsShadow)
        w.shadow = settings.shadowEnabled;
    w.outline = settings.borderEnabled;
    w.outlineColour = Colour{settings.borderColour.r, settings.borderColour.g, settings.borderColour.b, 1.0f};
    // Whether the proof is on is the renderer's own flag (the view menu toggles it); the
    // settings only say how it makes grey.
    w.greyscaleProofMode = std::clamp(settings.greyscaleProofMode, 0, 2);
    renderer_.setFilterMode(settings.filterMode);
}

void GpuPaneRenderer::setPaneViewport(int originX, int originY, bool scissorOn, const QRect& scissor) {
    renderer_.setPaneViewport(originX, originY);
    renderer_.setPaneScissor(scissorOn, scissor.x(), scissor.y(), scissor.width(), scissor.height());
}

void GpuPaneRenderer::render(const CanvasDocument& document, const QMatrix4x4& viewProjection,
                             int viewportWidth, int viewportHeight, const Rect& visibleRect,
                             CanvasShape shape, const Colour& paper, unsigned targetFramebuffer) {
    FrameView view;
    view.viewProjection = viewProjection;
    view.viewportWidth = viewportWidth;
    view.viewportHeight = viewportHeight;
    view.visibleRect = visibleRect;
    view.shape = shape;
    view.paperColour = paper;
    view.targetFramebuffer = targetFramebuffer;
    viewportWidth_ = viewportWidth;
    viewportHeight_ = viewportHeight;
    if (document.layers) {
        const LayerStack& stack = *document.layers;
        view.activeLayer = stack.activeIndex;
        renderer_.render(stack, view);
        canvasWidth_ = stack.width;
        canvasHeight_ = stack.height;
    } else {
        // A document whose layer stack is not wired yet still shows its workspace, shadow
        // and paper at the document's size.
        RenderStack empty;
        empty.width = document.width;
        empty.height = document.height;
        renderer_.render(empty, view);
        canvasWidth_ = document.width;
        canvasHeight_ = document.height;
    }
}

void GpuPaneRenderer::drawWorkspaceBackground() {
    if (!renderer_.initialised())
        return;
    GLint viewport[4] = {0, 0, 0, 0};
    renderer_.glGetIntegerv(GL_VIEWPORT, viewport);
    renderer_.applyPaneViewport(viewport[2], viewport[3]);
    renderer_.drawWorkspaceBackground(viewport[2], viewport[3]);
}

void GpuPaneRenderer::dimCanvasArea(const QMatrix4x4& viewProjection, CanvasShape shape, float opacity) {
    if (!renderer_.initialised())
        return;
    renderer_.dimCanvasArea(viewProjection, viewportWidth_, viewportHeight_, canvasWidth_, canvasHeight_,
                            shape == CanvasShape::Round, opacity);
}

bool GpuPaneRenderer::warmLayerStackProxies(const CanvasDocument& document, int budgetMs) {
    if (!renderer_.initialised() || !document.layers)
        return true;
    return !renderer_.warmLayerStackProxies(*document.layers, budgetMs);
}

bool GpuPaneRenderer::layerStackProxiesReady(const CanvasDocument& document) const {
    return !document.layers || renderer_.layerStackProxiesReady(*document.layers);
}

int64_t GpuPaneRenderer::proxyBytes() const {
    uint64_t total = 0;
    for (const auto& [layer, proxy] : renderer_.proxies())
        total += proxy.bytes;
    return int64_t(total);
}

int64_t GpuPaneRenderer::proxyBudgetBytes() const {
    return int64_t(CanvasRenderer::proxyBudgetBytes(startupFacts().vramMB));
}

void GpuPaneRenderer::adoptPaneSettingsFrom(const PaneRenderer& first) {
    if (const auto* gpuFirst = dynamic_cast<const GpuPaneRenderer*>(&first))
        renderer_.adoptPaneSettingsFrom(gpuFirst->renderer_);
}

} // namespace vesk
