#pragma once

#include <cstdint>
#include <memory>

#include "canvas/pane_renderer.h"
#include "render/canvas_renderer.h"

namespace vesk {

// The pane renderer the program draws with: the widget's calls passed on to the GPU
// canvas renderer of one pane. The renderer sits below the canvas and knows nothing of
// the widget's document stand-in; this is where the two meet.
//
// Threads and context: GUI thread only, with the widget's context current wherever the
// PaneRenderer contract says so. Construction and destruction of a renderer that was
// never initialised make no GL call.
class GpuPaneRenderer : public PaneRenderer {
public:
    GpuPaneRenderer() = default;
    ~GpuPaneRenderer() override = default;

    // The canvas widget's default: a renderer with the performance settings as they are now.
    static std::unique_ptr<PaneRenderer> createFromSettings();
    // The tile-cache budget of "performance/gpuTileCacheMB": megabytes in bytes, never below
    // 256 MiB.
    static uint64_t tileCacheBudgetBytes(int megabytes);
    // The GPU tile-cache budget and dab batching from the settings. The main window calls it
    // again on the first pane's renderer whenever the tile-paging settings change.
    void applyPerformanceSettings();

    // The renderer itself, for what the pane interface does not carry (greyscale proof,
    // cache invalidations from document code, the frame road for diagnostics).
    CanvasRenderer& gpu() { return renderer_; }
    const CanvasRenderer& gpu() const { return renderer_; }

    void initialise() override;
    void releaseGlResources() override { renderer_.releaseGlResources(); }
    bool isInitialised() const override { return renderer_.initialised(); }

    void setFrameSettings(const FrameSettings& settings) override;
    void setPaneViewport(int originX, int originY, bool scissorOn, const QRect& scissor) override;
    void setRepeatPass(bool on) override { renderer_.setRepeatPass(on); }
    void resetStrokeOverlay() override { renderer_.resetStrokeOverlay(); }
    void setLiveStroke(const LiveStroke& stroke) override { renderer_.setLiveStroke(stroke); }
    void setLiveLayerMove(int index, float dx, float dy, bool maskOnly) override {
        renderer_.setLiveLayerMove(index, dx, dy, maskOnly);
    }

    void render(const CanvasDocument& document, const QMatrix4x4& viewProjection, int viewportWidth,
                int viewportHeight, const Rect& visibleRect, CanvasShape shape, const Colour& paper,
                unsigned targetFramebuffer) override;
    bool needsAnotherFrame() const override {
        return renderer_.proxyWorkPending() || renderer_.readbacksInFlight();
    }

    // Under the current GL viewport, with the pane's scissor when it has one.
    void drawWorkspaceBackground() override;
    // Over the canvas of the last render call, in that call's viewport.
    void dimCanvasArea(const QMatrix4x4& viewProjection, CanvasShape shape, float opacity) override;
    void pruneTextures() override { renderer_.pruneTextures(); }
    void dropTextureAsset(const void* asset) override { renderer_.dropTextureAsset(asset); }
    void invalidateAll() override { renderer_.invalidateAll(); }
    void setLayerFilterStacks(const LayerFilterStacks* stacks) override {
        renderer_.setLayerFilterStacks(stacks);
    }
    void invalidateLayer(int slot) override { renderer_.invalidateLayer(slot); }
    void invalidateTiles(int slot, const std::vector<TileKey>& keys) override {
        renderer_.invalidateTiles(slot, keys);
    }
    void invalidateCanvas(const void* layer) override { renderer_.invalidateCanvas(layer); }
    void invalidateAllTiles() override { renderer_.invalidateAllTiles(); }
    void invalidateCanvasRefs(const TiledCanvas* canvas) override { renderer_.invalidateCanvasRefs(canvas); }
    void setCanvasSize(int width, int height) override { renderer_.setCanvasSize(width, height); }
    bool greyscaleProof() const override { return greyscaleProof_; }
    void setGreyscaleProof(bool on) override {
        greyscaleProof_ = on;
        renderer_.workspace().greyscaleProof = on;
    }
    bool gpuBrushAvailable() override { return renderer_.gpuBrushAvailable(); }
    bool dabPassServes(const BrushEngine& engine) const override {
        return CanvasRenderer::dabPassServes(engine);
    }
    void flushGpuDabs(BrushEngine& engine, TiledCanvas& target, int slot) override {
        renderer_.flushGpuDabs(engine, target, slot);
    }
    void drainReadbacks() override { renderer_.drainReadbacks(); }
    void setStrokeContext(const LayerStack* stack, int activeIndex, Colour background,
                          bool useBackground) override {
        renderer_.setStrokeContext(stack, activeIndex, background, useBackground);
    }
    void setPickupSurfaceSource(const TiledCanvas* canvas, int slot) override {
        renderer_.setPickupSurfaceSource(canvas, slot);
    }
    void setPickupBufferAlpha(float alpha) override { renderer_.setPickupBufferAlpha(alpha); }
    bool pickupImageFailed() const override { return renderer_.pickupImageFailed(); }
    void setTileCacheBudget(uint64_t bytes) override { renderer_.setTileCacheBudget(bytes); }
    void setDabBatching(bool on) override { renderer_.setDabBatching(on); }

    // The renderer's warming, told the other way round: true once nothing is left to build.
    bool warmLayerStackProxies(const CanvasDocument& document, int budgetMs) override;
    void warmStrokeCommitPasses() override {
        if (renderer_.initialised())
            renderer_.warmProxyDownsample();
    }
    bool layerStackProxiesReady(const CanvasDocument& document) const override;
    int64_t proxyBytes() const override;
    int64_t proxyBudgetBytes() const override;

    // Batching, filter stacks and a tile budget of at least 256 MiB from the first pane's
    // renderer; nothing when first is not a GPU pane renderer.
    void adoptPaneSettingsFrom(const PaneRenderer& first) override;

    void setQuickMaskAdjustment(const uint8_t* table, bool on) override {
        renderer_.setQuickMaskAdjustment(table, on);
    }
    void switchOffQuickMaskAdjustment() override { renderer_.switchOffQuickMaskAdjustment(); }
    bool quickMaskAdjustmentOn() const override { return renderer_.quickMaskAdjustmentOn(); }
    void renderQuickMaskOverlay(TiledCanvas* maskCanvas, int slot, const QMatrix4x4& viewProjection,
                                int viewportWidth, int viewportHeight, CanvasShape shape,
                                unsigned targetFramebuffer, const Selection* adjustmentClip, MaskOverlay mode,
                                const Selection* previewSelection, int canvasWidth, int canvasHeight,
                                const MaskFloat* maskFloat) override {
        renderer_.renderQuickMaskOverlay(maskCanvas, slot, viewProjection, viewportWidth, viewportHeight,
                                         shape, targetFramebuffer, adjustmentClip, mode, previewSelection,
                                         canvasWidth, canvasHeight, maskFloat);
    }
    bool drawFloatingImage(const uchar* rgba, int width, int height, quint64 cacheKey, int x, int y,
                           const QMatrix4x4& viewProjection, float opacity) override {
        if (!renderer_.initialised())
            return false;
        renderer_.drawFloatingImage(rgba, width, height, cacheKey, x, y, viewProjection, opacity);
        return true;
    }
    void drawBrushCircle(float centreX, float centreY, float innerRadius, float outerRadius,
                         int viewportWidth, int viewportHeight, float opacity) override {
        renderer_.drawBrushCircle(centreX, centreY, innerRadius, outerRadius, viewportWidth, viewportHeight,
                                  opacity);
    }

private:
    CanvasRenderer renderer_;
    bool greyscaleProof_ = false; // mirrors the workspace flag, which has no const reader
    // The last render call's viewport and canvas, which the dimming cover draws over.
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
};

} // namespace vesk
