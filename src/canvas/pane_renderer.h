#pragma once

#include <QMatrix4x4>
#include <QRect>

#include <cstdint>

#include "core/colour.h"
#include "core/core_types.h"
#include "document/tiles/tile_key.h"
#include "render/live_stroke.h"
#include "render/mask_overlay.h"

#include <vector>

namespace vesk {

class BrushEngine;
struct CanvasDocument;
class LayerFilterStacks;
class LayerStack;
class Selection;
class TiledCanvas;

// Workspace and presentation settings the paint cycle copies into a pane's renderer
// from the settings object before every frame.
struct FrameSettings {
    int32_t workspaceBackground = 2; // 0 leather, 1 plain colour, 2 tiling image, 3 dark leather
    float workspaceColour[3] = {0.18f, 0.18f, 0.19f};
    bool shadowEnabled = true;  // off in seamless view; not set for inactive panes
    bool setsShadow = true;     // false for inactive panes, which keep their own shadow state
    bool borderEnabled = false; // off in seamless view
    Colour borderColour{0.17f, 0.17f, 0.17f, 1.0f};
    int32_t greyscaleProofMode = 0;
    int32_t filterMode = 1; // 1 smooth, 0 nearest
};

// What the canvas widget needs of the renderer of one view pane. GpuPaneRenderer, over the
// GPU canvas renderer, is the widget's default; tests install their own through
// CanvasWidget::setRendererFactory.
// Every call runs on the GUI thread with the widget's context current, except the
// constructor and the destructor of a renderer that was never initialised.
class PaneRenderer {
public:
    virtual ~PaneRenderer() = default;

    // Creates the renderer's GL resources; the pane's 4.5 core context is current.
    virtual void initialise() = 0;
    // Deletes every GL resource; nothing when not initialised. The context is current.
    virtual void releaseGlResources() = 0;
    virtual bool isInitialised() const = 0;

    virtual void setFrameSettings(const FrameSettings& settings) = 0;
    // Pane viewport origin and scissor in device pixels (bottom-up, as GL counts them).
    virtual void setPaneViewport(int originX, int originY, bool scissorOn, const QRect& scissor) = 0;
    virtual void resetStrokeOverlay() {}
    // The buffered stroke in progress, merged into its layer by the next render call.
    virtual void setLiveStroke(const LiveStroke&) {}
    // The paint target's edit-target code while a stroke runs, else -1.
    virtual void setPaintTargetMarker(int32_t) {}
    // The move tool's whole-layer drag shown before it lands: layer index (-1 none), offset in
    // canvas pixels, and whether the offset moves the layer's mask.
    virtual void setLiveLayerMove(int /*index*/, float /*dx*/, float /*dy*/, bool /*maskOnly*/) {}
    // Drawing the eight neighbouring copies of a seamless view.
    virtual void setRepeatPass(bool) {}

    // One frame of the document into the target framebuffer.
    virtual void render(const CanvasDocument& document, const QMatrix4x4& viewProjection, int viewportWidth,
                        int viewportHeight, const Rect& visibleRect, CanvasShape shape, const Colour& paper,
                        unsigned targetFramebuffer) = 0;
    // Work left over from the last frame (proxies deferred, read-backs in flight).
    virtual bool needsAnotherFrame() const { return false; }

    virtual void drawWorkspaceBackground() {}
    // A translucent black cover of the canvas's shape over one seamless neighbour.
    virtual void dimCanvasArea(const QMatrix4x4&, CanvasShape, float) {}
    virtual void pruneTextures() {}
    // The GPU copies of one brush texture asset (by address), after its pixels were replaced.
    virtual void dropTextureAsset(const void* /*asset*/) {}
    virtual void invalidateAll() {}
    // Finer invalidations (the cache also notices changed tiles by itself): every cached
    // tile of a slot, the listed tiles of a slot, the proxy of one layer (by address).
    virtual void invalidateLayer(int /*slot*/) {}
    virtual void invalidateTiles(int /*slot*/, const std::vector<TileKey>& /*keys*/) {}
    virtual void invalidateCanvas(const void* /*layer*/) {}
    // invalidateAll, with every layer entry stale and every tile uploaded again at the next
    // paint; every cache entry whose pixel or mask canvas is `canvas`; and the canvas size
    // every cached layer entry is told after a resample.
    virtual void invalidateAllTiles() { invalidateAll(); }
    virtual void invalidateCanvasRefs(const TiledCanvas* /*canvas*/) {}
    virtual void setCanvasSize(int /*width*/, int /*height*/) {}
    // View > Greyscale Proof: the composite is shown in grey (how is the settings' mode).
    virtual bool greyscaleProof() const { return false; }
    virtual void setGreyscaleProof(bool) {}
    // The window's layer filter stacks, which decide whether a layer takes the live-filter road.
    // Only the pointer is kept; no GL work.
    virtual void setLayerFilterStacks(const LayerFilterStacks*) {}
    // Whether the renderer can paint dabs on the GPU. The first ask may build the dab pass,
    // with the pane's context made current for it.
    virtual bool gpuBrushAvailable() { return false; }
    // Whether the GPU dab pass paints this engine's stroke as the CPU would.
    virtual bool dabPassServes(const BrushEngine&) const { return false; }
    // The engine's queued dabs painted into target (its tile-cache slot given) on the GPU.
    virtual void flushGpuDabs(BrushEngine&, TiledCanvas&, int /*slot*/) {}
    // Waits until every tile painted on the GPU holds its pixels in CPU memory.
    virtual void drainReadbacks() {}
    // The colour pickup of the stroke that starts (a GPU renderer's per-pixel pickup): the
    // layers below the active one when it samples every layer (null for none), the
    // background, the active layer's pixels under a buffered stroke and the stroke opacity.
    virtual void setStrokeContext(const LayerStack* /*stack*/, int /*activeIndex*/, Colour /*background*/,
                                  bool /*useBackground*/) {}
    virtual void setPickupSurfaceSource(const TiledCanvas* /*canvas*/, int /*slot*/) {}
    virtual void setPickupBufferAlpha(float /*alpha*/) {}
    // Its pickup image could not be had: strokes pick up one colour per dab instead.
    virtual bool pickupImageFailed() const { return false; }

    // Builds missing proxies within the budget; false when it ran out of time.
    virtual bool warmLayerStackProxies(const CanvasDocument&, int /*budgetMs*/) { return true; }
    // Runs once each compute pass a stroke's commit takes (the proxy update), so that the
    // driver's code for it is made before the frame after the first stroke needs it.
    virtual void warmStrokeCommitPasses() {}
    // Whether every visible layer of the document has a current proxy (nothing to warm).
    virtual bool layerStackProxiesReady(const CanvasDocument&) const { return true; }
    virtual int64_t proxyBytes() const { return 0; }
    virtual int64_t proxyBudgetBytes() const { return 0; }

    // The GPU tile cache's byte budget and whether brush dabs are batched; the main window
    // pushes them into the first pane's renderer when the performance settings change.
    virtual void setTileCacheBudget(uint64_t /*bytes*/) {}
    virtual void setDabBatching(bool /*on*/) {}

    // What a further pane's renderer copies from the first pane's when the pane opens.
    virtual void adoptPaneSettingsFrom(const PaneRenderer& /*first*/) {}

    // The grey lookup (256 bytes) the quick-mask overlay shows every coverage value through
    // while on: the quick-mask adjustments dialog's live preview.
    virtual void setQuickMaskAdjustment(const uint8_t* /*table*/, bool /*on*/) {}
    virtual void switchOffQuickMaskAdjustment() {}
    virtual bool quickMaskAdjustmentOn() const { return false; }

    // --- overlays drawn after render, into the target framebuffer of the last render call
    // The quick-mask tint or the greyscale preview of a mask canvas (its tiles under slot), or
    // of previewSelection without one; see CanvasRenderer::renderQuickMaskOverlay.
    virtual void renderQuickMaskOverlay(TiledCanvas* /*maskCanvas*/, int /*slot*/, const QMatrix4x4& /*vp*/,
                                        int /*viewportWidth*/, int /*viewportHeight*/, CanvasShape /*shape*/,
                                        unsigned /*targetFramebuffer*/, const Selection* /*adjustmentClip*/,
                                        MaskOverlay /*mode*/, const Selection* /*previewSelection*/,
                                        int /*canvasWidth*/, int /*canvasHeight*/,
                                        const MaskFloat* /*maskFloat*/) {}
    // The move tool's lifted pixels (straight RGBA8 rows) at canvas (x, y); false when this
    // renderer cannot draw them, so the caller paints them itself.
    virtual bool drawFloatingImage(const uchar* /*rgba*/, int /*width*/, int /*height*/, quint64 /*cacheKey*/,
                                   int /*x*/, int /*y*/, const QMatrix4x4& /*vp*/, float /*opacity*/) {
        return false;
    }
    // The brush ring in device pixels, origin at the viewport's top-left corner.
    virtual void drawBrushCircle(float /*centreX*/, float /*centreY*/, float /*innerRadius*/,
                                 float /*outerRadius*/, int /*viewportWidth*/, int /*viewportHeight*/,
                                 float /*opacity*/) {}
};

} // namespace vesk
