#pragma once

#include "core/colour.h"
#include "core/core_types.h"
#include "document/tiles/tile_key.h"
#include "render/gpu_tile_cache.h"
#include "render/live_stroke.h"
#include "render/mask_overlay.h"
#include "render/program_binary_cache.h"
#include "render/render_stack.h"
#include "render/renderer_filter_pass.h"
#include "render/shader_sources.h"

#include <QElapsedTimer>
#include <QMatrix4x4>
#include <QOpenGLFunctions_4_5_Core>
#include <QPointF>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QOpenGLContext;
class QSurface;

namespace vesk {

class BrushEngine;
struct GpuDab;
class Layer;
class LayerFilterStacks;
class StampTexture;
class TextureAsset;
class LayerStack;
struct Lut3D;
class Selection;
class Tile;
class TiledCanvas;

// Every program a renderer builds. Each is built the first time a draw or dispatch needs it.
enum class RendererProgram : int {
    Tile,
    Paper,
    QuickMask,
    Workspace,
    Shadow,
    Outline,
    Ring,
    Present,
    StrokeComposite,
    DualTip,
    FloatQuad,
    FloatMesh,
    // Copies of Tile and Paper with their per-draw switches made build-time constants: a
    // software rasteriser runs both sides of a uniform branch, texture fetches included.
    // The six tile copies run in sample-mode order, each unmasked then masked (tileVariant).
    TilePlain,               // Tile with sample mode 0 (nearest tiles), no mask
    TilePlainMasked,         // sample mode 0 and a mask
    TileBilinear,            // sample mode 1 (smooth tiles), no mask
    TileBilinearMasked,      // sample mode 1 and a mask
    TilePremultiplied,       // sample mode 2 (proxies), no mask
    TilePremultipliedMasked, // sample mode 2 and a mask
    PaperRectangle,          // Paper without the ellipse clip
    Brush,
    BatchedBrush,
    Composite,
    ProxyDownsample,
    AdjustLookupTable,
    AdjustHueSaturation,
    AdjustVibrance,
    AdjustInvert,
    AdjustThreshold,
    AdjustColourBalance,
    AdjustSelectiveColour,
    AdjustSelectiveColourPlus,
    AdjustColourLookup,
    AdjustGradientMap,
    Count,
};
inline constexpr int kRendererProgramCount = int(RendererProgram::Count);
inline constexpr int kAdjustmentProgramCount = 10;

// The workspace settings the canvas view copies in before every frame.
struct WorkspaceSettings {
    uint8_t background = 0; // 0 leather, 1 plain colour, 2 tiled image, 3 dark leather
    float plain[3] = {0.18f, 0.18f, 0.19f};
    bool shadow = true;   // the canvas drop shadow and the workspace inner shadow
    bool outline = false; // the one-pixel canvas outline
    Colour outlineColour{0.173f, 0.173f, 0.173f, 1.0f};
    bool greyscaleProof = false;
    int greyscaleProofMode = 0; // 0 perceptual, 1 lightness, 2 luma
};

// The downsampled copy of one layer (and its mask) for zoomed-out views of large canvases:
// the layer reduced by a power-of-two factor into an RGBA8 texture with a mip chain.
struct LayerProxy {
    std::weak_ptr<const void> layer; // expired: another layer now lives at the key's address
    const TiledCanvas* pixels = nullptr;
    const TiledCanvas* mask = nullptr;
    GLuint colourTexture = 0; // premultiplied
    GLuint maskTexture = 0;   // straight
    int32_t proxyWidth = 0;
    int32_t proxyHeight = 0;
    int32_t factor = 0;
    int32_t texelsPerTile = 0;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    bool hasMask = false; // the mask texture belongs to the current state
    uint64_t bytes = 0;
    // Taken from the renderer's count at every write to either texture (a build, a block,
    // mips, a filter change, a texture dropped): equal serials, equal texels.
    uint64_t contentSerial = 0;
    uint64_t lastProxyFrame = 0;
    bool stale = true;
    // Set by a canvas resize: a deferred rebuild keeps the old textures on screen meanwhile.
    bool resized = false;
    // Rebuilt after a resize in a frame too far out to read the full-size level: the textures
    // hold the mip chain from the first halving down (a quarter of the bytes, which a software
    // rasteriser zeroes at allocation), and the full build is still owed.
    bool coarse = false;
    bool colourMipsDirty = false;
    bool maskMipsDirty = false;
};

// A tile the dab pass painted on the GPU whose pixels have not yet come back into the tile.
struct PendingReadback {
    GLuint texture = 0;          // the tile-cache texture holding the newer pixels
    Tile* tile = nullptr;        // the tile to copy into
    std::shared_ptr<Tile> owner; // keeps it alive
    uint64_t generation = 0;     // the flush that last painted it
    bool claimed = false;        // a read of it is in flight
};

// One tile of a read in flight: where its bytes land in the slot's buffer.
struct ReadbackEntry {
    uint64_t key = 0;
    GLuint texture = 0;
    Tile* tile = nullptr;
    std::shared_ptr<Tile> owner;
    uint64_t generation = 0; // the pending generation when the read started
    uint64_t offset = 0;
    uint64_t bytes = 0;
};

// One persistent-mapped pixel-pack buffer of the read-back ring.
struct ReadbackSlot {
    GLuint buffer = 0;
    const uint8_t* mapped = nullptr;
    uint64_t capacity = 0;
    GLsync fence = nullptr; // set while a read is in flight
    uint64_t sequence = 0;  // of the read in flight, to find the oldest
    std::vector<ReadbackEntry> entries;
};
inline constexpr int kReadbackSlotCount = 4;
inline constexpr uint64_t kReadbackSlotBytes = 0x4000000; // 64 MiB
inline constexpr int kReadbackServiceInFlight = 2;

// Faults the read-back ring can be told to act out, for tests of its fallbacks.
enum class ReadbackFault : uint8_t { None, MapFailure, WaitFailure };

// One floating preview: pixels displaced from their layer (transform, lasso paint, warp and
// liquify previews), drawn with the layer whose index it names.
struct FloatingSlot {
    GLuint texture = 0; // owned
    quint64 cacheKey = 0;
    int width = 0;
    int height = 0;
    int layerIndex = -1; // -1: disabled
    float opacity = 1.0f;
    QPointF corners[4];     // top left, top right, bottom right, bottom left, in canvas pixels
    GLuint quadTexture = 0; // the caller's, drawn in quad mode
    int quadX = 0;
    int quadY = 0;
    bool quadMode = false;
    bool erase = false;
    std::vector<float> mesh; // canvas x, canvas y, u, v per vertex; three vertices a triangle
};

// Which road the last frame took, for the caller's diagnostics and for tests.
enum class FrameRoad : uint8_t { None, Direct, Composite };

// What the last frame did with the kept image of everything under the active layer: nothing
// (not wanted, or not safe), drew it anew and kept it, or copied it in.
enum class UnderlayUse : uint8_t { None, Built, Reused };

// Everything OpenGL that shows one view pane of the canvas: programs, the GPU tile cache,
// proxies, the framebuffers of the composite road, the kept image under the active layer.
//
// Threads and context: GUI thread only. Construction and destruction of a renderer that was
// never initialised make no GL call. initialise, render, releaseGlResources and the
// invalidations that delete textures need the pane's OpenGL 4.5 core context current; the
// caller (the canvas widget, or a test) makes it current.
class CanvasRenderer : public QOpenGLFunctions_4_5_Core {
public:
    CanvasRenderer();
    virtual ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    // --- lifetime
    void initialise();
    void releaseGlResources();
    bool initialised() const { return initialised_; }
    // The brush programs compiled: strokes may paint their dabs on the GPU. The first ask
    // builds them, on the context the renderer was initialised with, which it makes current
    // for the build when another one (or none) is; false while not initialised.
    bool gpuBrushAvailable();
    // The GLSL texts the programs are built from; overrides must be set before a program's
    // first use.
    ShaderSources& shaderSources() { return sources_; }
    // The program, built on its first use: needs the context current the first time. A build
    // that failed is not tried again (0, or for a draw program a program that never linked).
    GLuint program(RendererProgram p) { return ensureProgram(p); }
    // Whether the program's build ran (successfully or not) since initialise.
    bool programBuilt(RendererProgram p) const { return programTried_[size_t(p)]; }
    // Cached location of a draw program's uniform (-1 when absent or not cached).
    GLint uniformLocation(RendererProgram p, const char* name) const;
    // A brush program's uniform, through the name cache of the program in use.
    GLint brushUniform(const char* name);
    void setBrushUniformProgram(GLuint program);
    bool ensureFloatQuadProgram();
    bool ensureFloatMeshProgram();
    // Copies what a further pane takes from the first one: the batching flag, the filter
    // stacks and the tile budget raised to at least 256 MiB.
    void adoptPaneSettingsFrom(const CanvasRenderer& first);

    // --- frame
    // Draws one frame; needs an initialised renderer. Overlays are drawn by the caller after.
    void render(const RenderStack& stack, const FrameView& view);
    // The same for a document's layer stack (see renderStackOf).
    void render(const LayerStack& stack, const FrameView& view);
    // The workspace background alone, under the current viewport into the bound framebuffer.
    void drawWorkspaceBackground(int width, int height);
    void loadBackgroundImage();
    void drawCanvasShadow(int canvasWidth, int canvasHeight, const QMatrix4x4& viewProjection,
                          CanvasShape shape, float zoom);
    void drawCanvasOutline(int canvasWidth, int canvasHeight, const QMatrix4x4& viewProjection,
                           CanvasShape shape, float zoom);
    void dimCanvasArea(const QMatrix4x4& viewProjection, int viewportWidth, int viewportHeight,
                       int canvasWidth, int canvasHeight, bool round, float amount);
    void applyPaneViewport(int width, int height);

    WorkspaceSettings& workspace() { return workspace_; }
    void setPaneViewport(int x, int y) {
        paneX_ = x;
        paneY_ = y;
    }
    void setPaneScissor(bool on, int x = 0, int y = 0, int width = 0, int height = 0);
    void setRepeatPass(bool on) { repeatPass_ = on; }
    // Whether the workspace and the shadow may skip the pixels an opaque paper quad overwrites
    // (on by default; tests switch it off to compare with the whole-viewport passes).
    void setWorkspaceSkipsCanvas(bool on) { workspaceSkipsCanvas_ = on; }
    // Whether tiles, proxies and floating quads draw with the tile program's fixed copies
    // (on by default; tests switch it off to compare with the general program).
    void setFixedTilePrograms(bool on) { fixedTilePrograms_ = on; }
    // Whether layers composite through copies of the composite program with the blend mode
    // and the layer's switches built in (on by default; tests switch it off to compare).
    void setFixedCompositePrograms(bool on) { fixedCompositePrograms_ = on; }
    // Copies of the composite program built so far (0 for one whose build failed).
    size_t compositeVariantCount() const { return compositeVariants_.size(); }
    // The fixed copy of the tile program for a sample mode (0 plain, 1 bilinear over
    // premultiplied texels, 2 already premultiplied) with or without the mask.
    static RendererProgram tileVariant(int sampleMode, bool mask);
    // The scissor strips the last frame drew the workspace in; 0 when it covered the viewport.
    int lastFrameWorkspaceStrips() const { return lastWorkspaceStrips_; }
    // 1 smooth, 0 nearest (clamped); refilters every cached tile and proxy texture.
    void setFilterMode(int mode);
    int filterMode() const { return tileCache_.samplingMode(); }
    void setDabBatching(bool on) { dabBatching_ = on; }
    bool dabBatching() const { return dabBatching_; }
    // The filter stacks of every open document (owned by the main window, which outlives the
    // renderer); null for none.
    void setLayerFilterStacks(const LayerFilterStacks* stacks) { filterStacks_ = stacks; }
    const LayerFilterStacks* layerFilterStacks() const { return filterStacks_; }
    // Whether the layer has a filter entry that is switched on: such a layer is drawn through
    // the composite road. False without stacks or without an entry for the layer.
    bool layerHasLiveFilter(const Layer* layer) const;
    // The live layer-filter pass of this renderer.
    RendererFilterPass& filterPass() { return filterPass_; }
    // The live layer move of the move tool: index -1 for none.
    void setLiveLayerMove(int index, float dx, float dy, bool maskOnly);
    bool proxyWorkPending() const { return proxyWorkPending_; }
    FrameRoad lastFrameRoad() const { return lastRoad_; }
    bool lastFrameNeededComposite() const { return lastNeedsComposite_; }
    float lastFrameZoom() const { return lastZoom_; }
    int lastFrameProxyFactor() const { return lastProxyFactor_; }
    bool lastFrameWantedProxies() const { return lastWantedProxies_; }
    // Whether the direct road keeps what it draws under the active layer between frames (on
    // by default; tests switch it off to compare). Off frees the image.
    void setUnderlayCache(bool on);
    bool underlayCache() const { return underlayCacheOn_; }
    UnderlayUse lastFrameUnderlay() const { return lastUnderlay_; }

    // The proxy factor of a canvas: the power of two that brings its longer side to at most
    // 4096, capped at 256.
    static int proxyFactorFor(int width, int height);
    // Whether a frame at this zoom draws from proxies.
    static bool proxiesWanted(int factor, float zoom, bool smoothFilter, uint8_t tileFormat);

    // --- GPU tile cache
    GpuTileCache& tileCache() { return tileCache_; }
    const GpuTileCache& tileCache() const { return tileCache_; }
    void setTileCacheBudget(uint64_t bytes) { tileCache_.setBudget(bytes); }
    void trimTileCache();
    // Brings the mask tiles inside area into the cache under slot, restoring the current slot.
    void syncMaskTiles(TiledCanvas* mask, int slot, const Rect& area);
    Colour samplePickupPixel(const TiledCanvas& canvas, int x, int y);
    // Places one tile's quad; false when the tile lies outside the canvas span.
    bool setTileQuad(const Tile& tile, float left, float top, float right, float bottom,
                     const QMatrix4x4& matrix, GLint mvpLocation, GLint uvClipLocation);

    // --- proxies
    static uint64_t proxyBudgetBytes(int64_t videoMemoryMB);
    // Draws a proxy over the canvas span it stores, into the bound framebuffer with the
    // blending the caller set; nothing without a colour texture.
    void drawProxy(const LayerProxy& proxy, float opacity, bool withMask, const QMatrix4x4& matrix);
    void pruneTextures();
    std::unordered_map<const void*, LayerProxy>& proxies() { return proxies_; }
    const std::unordered_map<const void*, LayerProxy>& proxies() const { return proxies_; }
    std::unordered_map<const TiledCanvas*, int64_t>& changeCursors() { return changeCursors_; }
    // Canvas proxies: building them and keeping them current (canvas_renderer_proxy.cpp).
    // The reduced size of a canvas at a factor: ceil(width / factor) x ceil(height / factor).
    static int proxySideFor(int side, int factor) { return factor > 0 ? (side + factor - 1) / factor : 0; }
    // The block rule for one 8-bit tile on the CPU: out receives (tileSize / factor)^2 RGBA8
    // texels, the premultiplied (or, when not premultiplied, alpha-weighted straight) mean of
    // each factor x factor block, pixels outside the canvas counted as clear.
    static void downsampleTileBlock(Tile& tile, int factor, int canvasWidth, int canvasHeight,
                                    bool premultiplied, uint8_t* out);
    // The whole canvas by the block rule into a proxyWidth x proxyHeight RGBA8 buffer, tiles
    // spread over at most maxThreads worker threads (0: the hardware thread count); no GL.
    // Clears every tile's change-log mark.
    static void downsampleCanvas(TiledCanvas& canvas, int factor, int proxyWidth, int proxyHeight,
                                 bool premultiplied, uint8_t* out, int maxThreads = 0);
    // A proxyWidth x proxyHeight RGBA8 buffer for downsampleCanvas, uninitialised (it writes
    // every texel) and cache-line aligned, which lets the downsample stream its stores. A
    // buffer of 2 MiB and more is aligned to 2 MiB and asks for huge pages: its first writes
    // then fault a page in every 2 MiB instead of every 4 KiB, and the workers no longer queue
    // on the page-table lock.
    struct AlignedFree {
        AlignedFree() : alignment(std::align_val_t(64)) {}
        explicit AlignedFree(std::align_val_t a) : alignment(a) {}
        std::align_val_t alignment;
        void operator()(uint8_t* p) const { ::operator delete[](p, alignment); }
    };
    using ProxyBuffer = std::unique_ptr<uint8_t[], AlignedFree>;
    static ProxyBuffer proxyBuffer(int proxyWidth, int proxyHeight);
    // The next mip level of an RGBA8 level (rows width * 4 bytes apart) into out, of
    // max(1, width / 2) x max(1, height / 2) texels: each the mean of its 2 x 2 block, rounded
    // halves up, a side of one texel counted twice; the odd last column or row of the level
    // above is left out, as GL's level sizes leave it. On up to maxThreads threads; no GL.
    static void halveMipLevel(const uint8_t* level, int width, int height, uint8_t* out, int maxThreads = 0);
    // Brings one layer's proxy up to date (the frame's proxy walk); mask null unless enabled.
    void updateLayerProxy(const std::shared_ptr<const void>& layer, TiledCanvas* pixels, TiledCanvas* mask,
                          int layerIndex);
    // Outside a frame's proxy walk every rebuild runs at once.
    // Builds one proxy texture from every tile of the canvas (created when texture is 0).
    // Coarse: a texture of the first halving's size holding the levels from there down, which
    // a frame whose zoom times the factor is at most kCoarseProxyZoom samples exactly as the
    // full texture.
    void buildProxyFull(GLuint& texture, int proxyWidth, int proxyHeight, int texelsPerTile, int factor,
                        TiledCanvas& canvas, bool premultiplied, bool coarse = false);
    // The zoom (device pixels a canvas pixel, times the proxy factor) up to which a frame reads
    // no proxy's full-size level, at any rotation: trilinear sampling takes levels from
    // log2(1 / zoom) down, and a turned view's footprint estimate can be a square root of two
    // smaller than the axis one.
    static constexpr float kCoarseProxyZoom = 0.35f;
    // Whether every visible ordinary layer has a current proxy.
    bool layerStackProxiesReady(const RenderStack& stack) const;
    bool layerStackProxiesReady(const LayerStack& stack) const;
    // Builds missing proxies within the budget; true when work remains (the budget ran out).
    bool warmLayerStackProxies(const RenderStack& stack, long long budgetMs);
    bool warmLayerStackProxies(const LayerStack& stack, long long budgetMs);
    // Builds the proxy downsample pass and runs it once on a texel of scratch textures: a
    // software rasteriser generates a compute program's code at its first dispatch. Leaves no
    // program bound; the context is current.
    void warmProxyDownsample();
    // The milliseconds clock of the proxy timers (monotonic); tests inject their own.
    void setProxyClock(std::function<int64_t()> clock) { proxyClock_ = std::move(clock); }
    // The next frame's proxy update may regenerate mips at once (set after a read-back drain).
    void forceProxyUpdate() { proxyForce_ = true; }
    uint64_t proxyFrame() const { return proxyFrame_; }
    int proxiesRebuiltThisFrame() const { return proxyRebuilds_; }
    // Proxy blocks downsampled on the GPU since construction, for tests.
    uint64_t gpuProxyBlocks() const { return gpuProxyBlocks_; }

    // --- invalidation (document code; deletes textures at once, so the context is current)
    void invalidateAll();
    void releaseCaches();
    void invalidateAllTiles();
    void invalidateLayer(int slot);
    void invalidateTiles(int slot, const std::vector<TileKey>& keys);
    void invalidateCanvas(const void* layer);
    void invalidateCanvasRefs(const TiledCanvas* canvas);
    void setCanvasSize(int width, int height);
    void dropBackdropTextures();
    std::unordered_map<uint64_t, PendingReadback>& pendingReadbacks() { return pendingReadbacks_; }

    // --- GPU brush dab pass
    // Whether the dab pass paints a stroke of this brush exactly as the CPU would (the
    // per-pixel pickup, which has no CPU twin, aside). Strokes it does not serve (a simulated
    // tip, a stamp without levels) are rasterised on the CPU.
    static bool dabPassServes(const BrushEngine& engine);
    // Paints every queued dab of the engine into the target's tiles where they live in the
    // tile cache under slot, enters each painted tile in the pending read-back map and empties
    // the queue. Nothing (the queue kept) without the brush program; the context is current.
    // Targets other than 8-bit RGBA never reach here (the canvas keeps them off the GPU).
    void flushGpuDabs(BrushEngine& engine, TiledCanvas& target, int slot);
    // The pickup context of a stroke, set at its start: the layers below `activeIndex` of
    // `stack` (null for none) are the backdrop the per-pixel pickup sees under the painted
    // canvas, over the background colour when useBackground. A stack other than the last
    // one drops the cached backdrops.
    void setStrokeContext(const LayerStack* stack, int activeIndex, Colour background, bool useBackground);
    // The active layer's pixels (and their slot) under a buffered stroke's buffer, and the
    // stroke opacity the buffer is seen at; null and 1.0 for a direct stroke.
    void setPickupSurfaceSource(const TiledCanvas* canvas, int slot);
    void setPickupBufferAlpha(float alpha) { pickupBufferAlpha_ = alpha; }
    // The composited backdrop of one tile (RGBA8 texture), 0 without a backdrop.
    GLuint pickupBackdropTexture(int32_t tx, int32_t ty, int32_t tileSize);
    // The side of the per-pixel pickup image for a brush of this size: the dab's diagonal
    // and a margin, within 4 .. 5690 texels.
    static int pickupImageSide(float brushSize);
    // Makes the pickup image side x side texels (RGBA16F), cleared to unwritten when it is
    // new or the stroke changed; 0 when it cannot be had (failed is then set).
    GLuint ensurePickupImage(int side, uint64_t strokeSerial);
    // The pickup image could not be allocated: strokes stop asking for per-pixel pickup.
    bool pickupImageFailed() const { return pickupFailed_; }
    int pickupImageSideNow() const { return pickupSide_; }
    uint64_t pickupFlushCount() const { return pickupFlushCount_; }
    size_t pickupBackdropCount() const { return backdropTextures_.size(); }
    // Flushes counted since construction, for tests.
    uint64_t flushGeneration() const { return flushGeneration_; }
    // The program the last flush used.
    RendererProgram lastDabProgram() const { return lastDabProgram_; }

    // --- read-back ring (GUI thread, context current)
    bool ensureReadbackBuffer(int slot);
    bool startReadback(int slot, bool drain);
    void completeReadback(int slot, bool wait);
    // The non-blocking step: finished reads copied in, new ones started (at most two in
    // flight). Called after every flush and at the start of every frame.
    void serviceReadbacks();
    // The blocking step: after it every GPU-painted tile holds its pixels in CPU memory.
    void drainReadbacks();
    void releaseReadbackRing();
    bool pboReadbackEnabled() const { return pboReadback_; }
    // Set by every drain; the frame pipeline reads and clears it.
    bool takeReadbackDrained() {
        const bool was = readbackDrained_;
        readbackDrained_ = false;
        return was;
    }
    bool readbacksInFlight() const;
    const ReadbackSlot& readbackSlot(int slot) const { return readbackSlots_[size_t(slot)]; }
    void setReadbackFault(ReadbackFault fault) { readbackFault_ = fault; }
    // How many tiles of byteCount bytes the slot packing takes into one 64 MiB buffer.
    static int tilesPerReadbackSlot(uint64_t byteCount);

    // --- composite road resources
    void ensureCompositeTargets(int width, int height);
    void ensureGroupAccumFbo(int level, int width, int height);
    // Blends the source texture (0: the layer texture) into the current accumulation with the
    // mode, blend-if (null: default), clip base, extra opacity, mask image and hue blending.
    void compositeLayerPass(BlendMode mode, const BlendIfData* blendIf, int width, int height,
                            bool clipEnabled, float extraOpacity, GLuint sourceTexture, bool maskEnabled,
                            float hueBlend);
    // Draws one layer into the layer texture; with strokeCanvas, the live stroke merged in.
    void renderLayerToFBO(TiledCanvas* pixels, TiledCanvas* mask, float opacity, const QMatrix4x4& matrix,
                          int width, int height, const void* layer, bool useProxy, TiledCanvas* strokeCanvas,
                          float strokeOpacity, float offsetX, float offsetY);
    // One adjustment layer (slot: its index) applied to the current accumulation through its
    // kind's program, then composited with the layer's mode, opacity and blend-if; the mask,
    // when enabled, is drawn into the layer texture first as the adjustment's coverage.
    void adjustmentLayerPass(const RenderLayer& layer, int slot, const QMatrix4x4& viewProjection, int width,
                             int height, const Rect& visible, bool clipEnabled);
    // 3-D lookup tables uploaded so far (a table is uploaded again only when the table object
    // or its size changes), for tests.
    int lookup3dUploadCount() const { return lookup3dUploads_; }
    GLuint compositeTexture() const { return compositeTex_; }
    // Accumulation levels made so far (each 1..8 deep), for tests.
    int groupLevelCount() const { return int(groupLevels_.size()); }

    // --- live stroke merge
    // The stroke in progress; copied in before every frame by the canvas view.
    void setLiveStroke(const LiveStroke& stroke) { liveStroke_ = stroke; }
    const LiveStroke& liveStroke() const { return liveStroke_; }
    // Back to no live stroke (the mask-edit marker and the live layer move are kept).
    void resetStrokeOverlay() { liveStroke_ = LiveStroke{}; }
    // Draws the stroke canvas into the bound framebuffer with the stroke-level passes of the
    // live stroke (texture, dual tip, wet edges, blend mode) at opacity; mask may be null.
    void mergeStrokeLayer(TiledCanvas* strokeCanvas, float opacity, TiledCanvas* mask, int maskSlot,
                          const QMatrix4x4& matrix, bool erase);
    // The dual tip's coverage of the live stroke in screen space, into the dual target.
    void renderDualCoverage(const QMatrix4x4& matrix, int width, int height);
    // Whether the last merge took the isolated road (scratch target and stroke program).
    bool lastMergeIsolated() const { return lastMergeIsolated_; }
    // --- brush textures (one cache for the dab pass and the live stroke merge)
    // The texture of a texture asset: its colour plane as RGBA8 when it has one, else its
    // grey plane as R8; linear, repeat. Uploaded again when the asset's generation moved on;
    // 0 for no asset or one without pixels.
    GLuint textureAssetTexture(const std::shared_ptr<const TextureAsset>& asset);
    // The asset's grey plane alone as R8 (what coverage samples, also for a colour asset);
    // nearest, repeat. 0 for no asset or one without pixels.
    GLuint textureAssetGreyTexture(const std::shared_ptr<const TextureAsset>& asset);
    // Both copies of one texture asset (by address) go now; its next use uploads it again.
    void dropTextureAsset(const void* asset);
    // The stamp's complete levels stacked top to bottom in one R8 texture, and how many;
    // 0 when the stamp has no levels.
    GLuint stampLevelsTexture(const std::shared_ptr<const StampTexture>& stamp, int* levels);
    // A textured tip's tone plane as an R8 size x size texture; 0 without one.
    GLuint tonePlaneTexture(const std::shared_ptr<const StampTexture>& stamp);

    // --- floating previews (set before each frame by the previews that show them)
    void setFloatingLayer(const uchar* rgba, int width, int height, quint64 cacheKey,
                          const QPointF corners[4], int layerIndex, float opacity, int slot,
                          bool premultiplied, bool erase);
    void setFloatingTexture(unsigned texture, int width, int height, int x, int y, int layerIndex,
                            float opacity, int slot);
    void setFloatingMesh(int slot, const float* vertices, int vertexCount);
    void drawFloatingPreviews(const QMatrix4x4& matrix, float opacity);
    void drawFloatingQuadTexture(unsigned texture, int width, int height, int x, int y,
                                 const QMatrix4x4& matrix, float opacity);
    const std::vector<FloatingSlot>& floatingSlots() const { return floatingSlots_; }

    // --- overlays drawn by the canvas view after render (canvas_renderer_overlays.cpp)
    // Each draws nothing when its program or its input is missing; none reports an error.
    using MaskOverlay = vesk::MaskOverlay;
    using MaskFloat = vesk::MaskFloat;
    // The move tool's lifted pixels (straight RGBA8 rows, 4-byte aligned) at canvas (x, y).
    void drawFloatingImage(const uchar* rgba, int width, int height, quint64 cacheKey, int x, int y,
                           const QMatrix4x4& viewProjection, float opacity);
    // The brush ring in device pixels, origin at the viewport's top-left corner.
    void drawBrushCircle(float centreX, float centreY, float innerRadius, float outerRadius,
                         int viewportWidth, int viewportHeight, float opacity);
    // The quick-mask tint or the greyscale preview of maskCanvas (its tiles under slot); without
    // a mask canvas, previewSelection is shown as if it were the mask at canvasWidth x
    // canvasHeight. adjustmentClip limits the adjustment table; maskFloat may be null.
    void renderQuickMaskOverlay(TiledCanvas* maskCanvas, int slot, const QMatrix4x4& viewProjection,
                                int viewportWidth, int viewportHeight, CanvasShape shape,
                                unsigned targetFramebuffer, const Selection* adjustmentClip, MaskOverlay mode,
                                const Selection* previewSelection, int canvasWidth, int canvasHeight,
                                const MaskFloat* maskFloat);
    // Makes the selection-mask texture current (uploaded again only when the selection, its
    // size or its revision changed) and binds it on textureUnit; unit 0 is active afterwards.
    // False (nothing bound) for a selection without size or bytes.
    bool uploadSelectionMask(const Selection* selection, GLenum textureUnit);
    // The quick-mask adjustment dialog's table: the 256 bytes and the on flag, set together;
    // the texture is refreshed on the next overlay draw.
    void setQuickMaskAdjustment(const uint8_t* table, bool on);
    void switchOffQuickMaskAdjustment() { quickMaskTableOn_ = false; }
    bool quickMaskAdjustmentOn() const { return quickMaskTableOn_; }
    // Whole-mask uploads of the selection-mask texture since construction, for tests.
    uint64_t selectionMaskUploads() const { return selectionMaskUploads_; }

private:
    struct GroupLevel {
        GLuint framebuffer = 0;
        GLuint accumTexture = 0;
        GLuint clipBaseTexture = 0;
    };
    struct LiveLayerMove {
        int index = -1;
        float dx = 0.0f;
        float dy = 0.0f;
        bool maskOnly = false;
    };
    struct TileDraw {
        const RenderLayer* layer = nullptr;
        int slot = 0;
        bool maskEnabled = false;
        float left = 0, top = 0, right = 0, bottom = 0;
        QMatrix4x4 matrix;
    };

    // programs
    GLuint ensureProgram(RendererProgram id);
    void buildBrushPrograms();
    // The brush program with only the steps in `features` (BrushFeature bits), compiled on
    // first use and kept; the full program when the variant does not build.
    GLuint brushVariant(uint32_t features, bool batched);
    // The steps a flush of this engine needs.
    static uint32_t brushFeatures(const BrushEngine& engine, bool clone);
    std::unordered_map<uint32_t, GLuint> brushVariants_; // key: features << 1 | batched
    void buildCompositeProgram();
    // The composite program for one layer's pass with its blend mode, hue blend, blend-if,
    // mask and clip built in; compiled on first use and kept, the general program when the
    // copy does not build.
    GLuint compositeVariant(BlendMode mode, bool hueBlend, bool blendIf, bool mask, bool clip);
    std::unordered_map<uint32_t, GLuint> compositeVariants_;
    bool fixedCompositePrograms_ = true;
    void buildProxyDownsampleProgram();
    void buildAdjustmentProgram(RendererProgram id);
    GLuint compileAdjustmentProgram(const QByteArray& source);
    GLuint compileStage(GLenum type, const QByteArray& source, const char* failure, int logLimit);
    GLuint linkDrawProgram(GLuint vertex, GLuint fragment, const char* failure, const QByteArray& cacheKey);
    bool ensureFloatProgram(RendererProgram id, const char* label, GLuint& vao, GLuint& vbo,
                            const std::function<void()>& describeVertices);
    GLuint buildDrawProgram(RendererProgram id, const char* vertexFile, const char* fragmentFile, bool blend,
                            const char* prefix);
    GLuint buildComputeProgram(const QByteArray& source, const QByteArray& compileFailure,
                               const QByteArray& linkFailure, const char* afterCompileFailure);
    void cacheUniforms(RendererProgram id);
    void deleteProgram(RendererProgram id);

    // frame
    bool needsComposite(const RenderStack& stack) const;
    bool flatNormalStack(const RenderStack& stack) const;
    void drawPaper(int canvasWidth, int canvasHeight, const QMatrix4x4& viewProjection, CanvasShape shape,
                   Colour fill);
    // The kept image under the active layer, the underlay (canvas_renderer_underlay.cpp).
    // What a layer under the split is, as the frame met it.
    struct UnderlayLayerState {
        const void* identity = nullptr;
        const TiledCanvas* pixels = nullptr;
        const TiledCanvas* mask = nullptr;
        uint8_t kind = 0;
        bool visible = false;
        bool maskEnabled = false;
        float opacity = 1.0f;
        bool operator==(const UnderlayLayerState&) const = default;
    };
    // The texels it was drawn from (known after the frame's proxy walk).
    struct UnderlayLayerTexels {
        GLuint colourTexture = 0;
        GLuint maskTexture = 0;
        int32_t canvasWidth = 0;
        int32_t canvasHeight = 0;
        uint64_t serial = 0;
        // Drawn from tiles: the serial and revision of each tile drawn, then of each mask
        // tile (a texture is uploaded again whenever either differs from its tile's).
        std::vector<int64_t> tiles;
        bool operator==(const UnderlayLayerTexels&) const = default;
    };
    struct UnderlayLayer : UnderlayLayerState, UnderlayLayerTexels {
        std::weak_ptr<const void> owner; // the same control block: the same layer
        // content: the texels too, not only the layer.
        bool sameAs(const UnderlayLayer& other, bool content) const;
    };
    // Everything the pixels under the split depend on on the direct road but the layers (blend
    // modes, blend-if, clipping, live filters, floating previews and the greyscale proof send a
    // frame down the composite road, which keeps no image).
    struct UnderlayFrame {
        std::array<float, 16> matrix{};
        Rect viewport; // the pane, in window pixels
        Rect visible;  // the canvas pixels whose tiles are drawn
        int32_t canvasWidth = 0;
        int32_t canvasHeight = 0;
        uint8_t tileFormat = 0;
        CanvasShape shape = CanvasShape::Rectangle;
        Colour paper{};
        uint8_t background = 0;
        float plain[3] = {0, 0, 0};
        bool shadow = false;
        GLuint backgroundTexture = 0;
        bool skipsCanvas = true;
        bool fixedTiles = true;
        bool proxies = false;
        int sampling = 0;
        int split = 0;
        bool operator==(const UnderlayFrame&) const = default;
    };
    struct UnderlayKey : UnderlayFrame {
        std::vector<UnderlayLayer> layers;
        bool sameAs(const UnderlayKey& other, bool content) const;
    };
    // Two images: a painter's work often swaps between two splits (an adjustment's dialog
    // makes its own layer the active one above the layer it changes, and the OK takes it
    // away again), and each keeps its own.
    struct UnderlaySlot {
        GLuint framebuffer = 0;
        GLuint texture = 0;
        int width = 0;
        int height = 0;
        bool valid = false;
        Rect region; // the window pixels the image holds
        UnderlayKey key;
        uint64_t lastUse = 0;
    };
    struct UnderlayPlan {
        UnderlayUse use = UnderlayUse::None;
        int slot = 0;
        int split = 0;
        bool mayBuild = false;        // the frame draws all the pixels an image would hold
        bool decideAfterWalk = false; // a kept image fits but for the texels, unknown yet
        bool keep = true;             // a build's image is keyed, so kept
        GLint target = 0;             // the framebuffer the frame draws into
        GLint readTarget = 0;         // and the one it reads from, restored after the copy
        Rect region;                  // the window pixels the frame can touch
    };
    // The paper and the layers, with the plan's image: a Built one takes what is drawn under
    // the split and is then copied into the target; a Reused one is copied in and the drawing
    // starts at the split.
    void directRoad(const RenderStack& stack, const FrameView& view, const UnderlayPlan& plan);
    // Before the proxy walk: whether this frame should draw and keep the image (Built), may
    // take a kept one (decideAfterWalk), or neither; fills underlayCandidate_ but for the
    // layers' texels. The walk runs after the workspace, as it did before there were images,
    // unless the frame may take one and so draw no workspace.
    UnderlayPlan planUnderlay(const RenderStack& stack, const FrameView& view);
    // After the walk: the layers' texels into the key, and the choice made.
    void finishUnderlayPlan(const RenderStack& stack, const FrameView& view, UnderlayPlan& plan);
    void startUnderlayBuild(UnderlayPlan& plan);
    bool underlayTargetMatches() const;
    bool ensureUnderlayTarget(UnderlaySlot& slot, int width, int height);
    // Copies the plan's region of the kept image into its target, which is bound afterwards.
    void copyUnderlay(const UnderlayPlan& plan);
    void releaseUnderlay();
    // A write to a proxy's textures: its serial moves on.
    void noteProxyWrite(LayerProxy& proxy) { proxy.contentSerial = ++proxySerial_; }
    // Window rectangles (x, y, width, height) around the pixels the paper of an axis-aligned
    // rectangle surely covers, inside the pane viewport and its scissor; empty when the
    // paper does not hide what is under it or the view is turned.
    std::vector<std::array<int, 4>> stripsAroundCanvas(const FrameView& view, int canvasWidth,
                                                       int canvasHeight) const;
    void compositeRoad(const RenderStack& stack, const FrameView& view);
    struct CompositeWalk;
    void openAccumLevel(CompositeWalk& walk, int width, int height);
    void closeClipGroup(CompositeWalk& walk, int width, int height);
    void compositePixelLayer(const RenderStack& stack, int index, CompositeWalk& walk, const FrameView& view);
    void closeGroupFolder(const RenderStack& stack, int index, CompositeWalk& walk, const FrameView& view);
    void copyToClipBase(GLuint source, int width, int height);
    // Whether anything above a base at index can read its clip-base copy.
    static bool clipBaseWanted(const RenderStack& stack, int index);
    bool isStrokeTarget(int index) const;
    void drawStrokeTiles(TiledCanvas* strokeCanvas, float opacity, TiledCanvas* mask, int maskSlot,
                         const QMatrix4x4& matrix);
    // Live layer filters: the enabled filters of the layer run on the layer texture, seen
    // through the view; the result stays in the layer texture.
    void runLiveFilters(const RenderStack& stack, const RenderLayer& layer, const FrameView& view);

    void drawLayerDirect(const RenderStack& stack, int index, const QMatrix4x4& viewProjection);
    // Binds the tile program for a sample mode, mask and opacity: the fixed copy when it
    // built (and fixed copies are on), else the general program with its switches set.
    void useTileProgram(int sampleMode, bool mask, float opacity);
    // Mask on or off for the next tile draw under the bound tile program; a fixed copy is
    // swapped for its twin only when the answer changes.
    void setTileMask(bool mask);
    // The tile program for the canvas filter mode (sample mode 1 smooth, 0 nearest).
    void bindTileProgram(float opacity, bool mask = false);
    void drawLayerTiles(TiledCanvas* pixels, const Rect& area, const TileDraw& draw);
    void drawLayerTile(const std::shared_ptr<Tile>& tile, const TileDraw& draw);
    void markProxyStale(const void* layer);
    void deleteCompositeTargets();
    void releaseGroupLevels();
    void deleteTexture(GLuint& texture);
    void deleteFramebuffer(GLuint& framebuffer);
    void deleteBuffer(GLuint& buffer);
    void deleteVertexArray(GLuint& vao);

    // life flags
    bool initialised_ = false;
    bool gpuBrushAvailable_ = false;
    ShaderSources sources_;
    ProgramBinaryCache binaryCache_;

    Rect visibleRect_;
    std::unordered_map<const void*, LayerProxy> proxies_;
    uint64_t proxyFrame_ = 0;
    std::unordered_map<uint64_t, PendingReadback> pendingReadbacks_;
    GpuTileCache tileCache_;

    // brush textures: stamp levels, tip tone planes, texture assets. Keyed by the object's
    // address, but an entry is this object's only while its weak reference still names it
    // and the object's generation is the one uploaded (a new object at a freed address, or
    // changed planes, make a new texture).
    struct BrushTextureEntry {
        std::weak_ptr<const void> owner;
        uint64_t generation = 0;
        GLuint texture = 0;
        int levels = 0; // stacked stamp levels uploaded
    };
    using BrushTextureMap = std::unordered_map<const void*, BrushTextureEntry>;
    // The entry of owner at generation: the cached one when still fresh (true), else a
    // fresh empty one after deleting the stale texture (false).
    bool brushTextureEntry(BrushTextureMap& map, const std::shared_ptr<const void>& owner,
                           uint64_t generation, BrushTextureEntry*& entry);
    void releaseBrushTextures(BrushTextureMap& map);
    BrushTextureMap stampTextures_;
    BrushTextureMap tonePlaneTextures_;
    BrushTextureMap assetTextures_;
    BrushTextureMap assetGreyTextures_;

    std::array<GLuint, kRendererProgramCount> programs_{};
    std::array<bool, kRendererProgramCount> programTried_{}; // the build ran since initialise
    // The context and surface of initialise, for a build asked with no context current.
    QOpenGLContext* context_ = nullptr;
    QSurface* surface_ = nullptr;
    std::array<std::unordered_map<std::string, GLint>, kRendererProgramCount> uniforms_;
    struct TileLocations {
        GLint mvp = -1, uvClip = -1, texture = -1, mask = -1, hasMask = -1, opacity = -1, sampleMode = -1;
    } tileLoc_;
    // The tile program in use and the state its draws were set up with; mvp and uvClip are
    // its own locations, for setTileQuad.
    struct BoundTileProgram {
        RendererProgram id = RendererProgram::Count;
        int sampleMode = 0;
        bool mask = false;
        float opacity = 1.0f;
        GLint mvp = -1;
        GLint uvClip = -1;
    } boundTile_;
    bool fixedTilePrograms_ = true;

    // adjustment textures
    GLuint lookupStripTexture_ = 0;
    GLuint lookup3dTexture_ = 0;
    GLuint gradientRampTexture_ = 0;
    std::weak_ptr<const Lut3D> lastLookup3d_; // weak: a new table at a freed address is not this one
    int lastLookup3dSize_ = 0;
    int lookup3dUploads_ = 0;
    GLuint selColourPlusBuffer_ = 0;

    GLuint quadVao_ = 0;
    GLuint quadVbo_ = 0;
    GLuint floatQuadVao_ = 0;
    GLuint floatQuadVbo_ = 0;
    GLuint floatMeshVao_ = 0;
    GLuint floatMeshVbo_ = 0;
    size_t floatMeshCapacity_ = 0;
    std::vector<FloatingSlot> floatingSlots_;
    Colour paperColour_{1.0f, 1.0f, 1.0f, 1.0f};

    WorkspaceSettings workspace_;
    GLuint backgroundTexture_ = 0;
    int backgroundWidth_ = 0;
    int backgroundHeight_ = 0;
    bool backgroundTried_ = false;

    // composite road
    GLuint compositeFbo_ = 0;
    GLuint compositeTex_ = 0;
    GLuint layerFbo_ = 0;
    GLuint layerTex_ = 0;
    GLuint clipBaseTex_ = 0;
    GLuint spareTex_ = 0;
    int compositeWidth_ = 0;
    int compositeHeight_ = 0;
    std::vector<GroupLevel> groupLevels_;
    GLuint currentAccum_ = 0;
    GLuint currentClipBase_ = 0;

    // live stroke, brush pass, overlays: their objects are made by those passes
    LiveStroke liveStroke_;
    GLuint strokeMergeFbo_ = 0;
    GLuint strokeMergeTex_ = 0;
    GLuint strokeDstTex_ = 0;
    int strokeMergeWidth_ = 0;
    int strokeMergeHeight_ = 0;
    int dualCoverageWidth_ = 0;
    int dualCoverageHeight_ = 0;
    bool lastMergeIsolated_ = false;
    bool maskImageOnWhite_ = false; // the next layer image starts opaque white (a mask being painted)
    GLuint dualCoverageFbo_ = 0;
    GLuint dualCoverageTex_ = 0;
    GLuint dualInstanceVbo_ = 0;
    GLuint dualVao_ = 0;
    float oneCoatBand_ = 0.04f;
    std::array<GLuint, 2> dabBuffers_{};
    uint64_t flushGeneration_ = 0;
    RendererProgram lastDabProgram_ = RendererProgram::Count;
    const uint8_t* selectionMaskBytes_ = nullptr;
    int selectionMaskWidth_ = 0;
    int selectionMaskHeight_ = 0;
    uint64_t selectionMaskStroke_ = 0;
    std::array<ReadbackSlot, kReadbackSlotCount> readbackSlots_{};
    bool pboReadback_ = true;
    bool readbackDrained_ = false;
    uint64_t readbackSequence_ = 0;
    ReadbackFault readbackFault_ = ReadbackFault::None;
    // Copies finished reads into their tiles and does their bookkeeping; entries whose
    // pending generation moved on are left pending.
    void copyReadEntries(ReadbackSlot& slot);
    // The bookkeeping of a tile whose pixels were just read back under key.
    void noteTileReadBack(uint64_t key, Tile& tile);
    bool prepareDabTile(TiledCanvas& target, int slot, int32_t tx, int32_t ty, std::shared_ptr<Tile>& tile,
                        TileTextureEntry*& entry);
    void setDabTileUniforms(const TiledCanvas& target, int32_t tx, int32_t ty);
    // The per-pixel pickup: the image (brush-space paint, unwritten texels at alpha -1) and
    // the stroke it belongs to; the backdrop of each tile composited on the CPU once and
    // kept while the layers below are unchanged (signature), pruned past 192 entries.
    struct BackdropEntry {
        GLuint texture = 0;
        uint64_t signature = 0;
        uint64_t generation = 0;
    };
    GLuint pickupTexture_ = 0;
    int pickupSide_ = 0;
    uint64_t pickupStroke_ = 0;
    bool pickupReady_ = false;
    bool pickupFailed_ = false;
    float pickupBufferAlpha_ = 1.0f;
    std::unordered_map<uint64_t, BackdropEntry> backdropTextures_;
    uint64_t pickupFlushCount_ = 0;
    const LayerStack* pickupStack_ = nullptr;
    int pickupBackdropIndex_ = -1;
    Colour pickupBackground_{1.0f, 1.0f, 1.0f, 1.0f};
    bool pickupUseBackground_ = false;
    const TiledCanvas* pickupSource_ = nullptr;
    int pickupSlot_ = -1;
    // The per-pixel pickup build of the per-dab program for these features (0 when it
    // does not build).
    GLuint pickupVariant(uint32_t features);
    std::unordered_map<uint32_t, GLuint> pickupVariants_;
    // Deferred pickup: brings the painted pixels of the target under box (canvas pixels)
    // from their tile textures into the tiles, so the CPU pickup reads what the dabs so far
    // have painted. `painted` holds the keys of this flush's painted tiles.
    // The per-pixel pickup's backdrop and surface tiles of tile (tx, ty) on units 8 and 9.
    void bindPickupTiles(int32_t tx, int32_t ty, int32_t tileSize);
    // Takes one deferred dab's pickup and mixes it into the dab's record (index in the dab
    // buffer); false when the dab lays nothing.
    bool deferredPickup(BrushEngine& engine, TiledCanvas& target, int slot, const GpuDab& g, size_t index,
                        const std::unordered_set<uint64_t>& painted,
                        const std::function<Colour(int32_t, int32_t)>& read);
    void syncPickupArea(TiledCanvas& target, int slot, const Rect& box,
                        const std::unordered_set<uint64_t>& painted);
    GLuint cloneTexture_ = 0;
    // What the clone texture holds: the snapshot's bytes, rectangle, fill and stroke.
    const uint8_t* cloneTextureBytes_ = nullptr;
    int32_t cloneTextureRect_[4] = {0, 0, 0, 0};
    uint64_t cloneTextureGeneration_ = 0;
    uint64_t cloneTextureStroke_ = 0;
    // The clone snapshot as an RGBA8 texture of its whole rectangle, uploaded when the
    // snapshot was filled, grown or shifted since; 0 without a snapshot.
    GLuint cloneSourceTexture(const BrushEngine& engine);
    GLuint selectionMaskTexture_ = 0;
    int64_t selectionRevision_ = -1;
    std::array<GLuint, 2> quickMaskTextures_{};
    GLuint floatingImageTexture_ = 0;
    // Overlay state: what the floating-image texture holds, the coverage copy of blend-mode
    // mask floats (quickMaskTextures_[1]) and the adjustment table (quickMaskTextures_[0]),
    // and the selection the selection-mask texture was made from.
    quint64 floatingImageKey_ = 0;
    int floatingImageWidth_ = 0;
    int floatingImageHeight_ = 0;
    int coverageCopyWidth_ = 0;
    int coverageCopyHeight_ = 0;
    std::array<uint8_t, 256> quickMaskTable_{};
    bool quickMaskTableOn_ = false;
    bool quickMaskTableChanged_ = false;
    const Selection* selectionMaskSource_ = nullptr;
    GLuint selectionMaskSourceTexture_ = 0; // the dab pass may replace the texture
    int selectionMaskSourceWidth_ = 0;
    int selectionMaskSourceHeight_ = 0;
    uint64_t selectionMaskUploads_ = 0;
    void bindFloatingImage(const uchar* rgba, int width, int height, quint64 cacheKey, bool linear);
    void drawOverlayTiles(TiledCanvas* canvas, int slot, const QMatrix4x4& viewProjection);
    std::unordered_map<std::string, GLint> brushUniforms_;
    GLuint brushUniformProgram_ = 0;

    // settings mirrored from the application
    bool dabBatching_ = true;
    const LayerFilterStacks* filterStacks_ = nullptr;
    RendererFilterPass filterPass_;

    // pane view state
    int paneX_ = 0;
    int paneY_ = 0;
    bool scissorOn_ = false;
    int scissor_[4] = {0, 0, 0, 0};
    bool workspaceSkipsCanvas_ = true;
    int lastWorkspaceStrips_ = 0;
    bool repeatPass_ = false;
    LiveLayerMove liveMove_;

    std::unordered_map<const TiledCanvas*, int64_t> changeCursors_;

    // Canvas proxies (canvas_renderer_proxy.cpp)
    int64_t proxyNowMs() const;
    void runProxyWalk(const RenderStack& stack, int factor);
    LayerProxy& proxyEntry(const void* key);
    void resetProxy(LayerProxy& proxy);
    bool proxyCurrent(const LayerProxy& proxy, const RenderLayer& layer, int width, int height) const;
    void buildProxyTextures(LayerProxy& proxy, TiledCanvas& pixels, TiledCanvas* mask, bool coarse = false);
    // The full builds coarse proxies still owe, after a walk that had no other rebuild, within
    // the walk's cut-off.
    void completeCoarseProxies(const RenderStack& stack);
    bool updateProxyBlocks(LayerProxy& proxy, TiledCanvas& canvas, GLuint texture, bool premultiplied,
                           int gpuSlot);
    void downsampleBlockOnGpu(GLuint tileTexture, GLuint proxyTexture, const LayerProxy& proxy, int32_t tx,
                              int32_t ty, int blockWidth, int blockHeight);
    void uploadProxyBlock(GLuint texture, const LayerProxy& proxy, int32_t tx, int32_t ty, int blockWidth,
                          int blockHeight, const uint8_t* texels);
    void setProxyFilter(GLuint texture);
    // The CPU buffer a full build downsamples into. Inside a batch of builds (a frame's proxy
    // walk, a warm) one buffer serves them all, so its pages are faulted in once rather than
    // for every layer and mask; it is freed when the outermost batch ends.
    struct ProxyStagingBatch {
        explicit ProxyStagingBatch(CanvasRenderer& r) : renderer(r) { ++renderer.proxyStagingBatches_; }
        ~ProxyStagingBatch() {
            if (--renderer.proxyStagingBatches_ == 0) {
                renderer.proxyStaging_.reset();
                renderer.proxyStagingBytes_ = 0;
            }
        }
        ProxyStagingBatch(const ProxyStagingBatch&) = delete;
        ProxyStagingBatch& operator=(const ProxyStagingBatch&) = delete;
        CanvasRenderer& renderer;
    };
    ProxyBuffer proxyStaging_;
    size_t proxyStagingBytes_ = 0;
    int proxyStagingBatches_ = 0;
    std::function<int64_t()> proxyClock_;
    int64_t proxyLastUpdateMs_ = -1; // the 120 ms update timer; -1: never started
    int64_t proxyRebuildStartMs_ = 0;
    int proxyRebuilds_ = 0;
    bool proxyUpdatesAllowed_ = false;
    bool frameUsesProxies_ = false;
    bool inProxyWalk_ = false;         // the per-frame rebuild cut-off applies only inside the walk
    bool coarseProxyFrame_ = false;    // this walk's zoom reads no full-size proxy level
    bool coarseBuiltThisWalk_ = false; // a coarse build ends the walk's rebuilds
    uint64_t gpuProxyBlocks_ = 0;

    // frame bookkeeping
    bool proxyWorkPending_ = false;
    bool proxyForce_ = false;
    FrameRoad lastRoad_ = FrameRoad::None;
    bool lastNeedsComposite_ = false;
    float lastZoom_ = 0.0f;
    int lastProxyFactor_ = 1;
    bool lastWantedProxies_ = false;

    // the kept image under the active layer
    bool underlayCacheOn_ = true;
    UnderlayUse lastUnderlay_ = UnderlayUse::None;
    std::array<UnderlaySlot, 2> underlays_{};
    uint64_t underlayClock_ = 0;
    Rect lastFrameRegion_;
    UnderlayKey underlayCandidate_;
    uint64_t proxySerial_ = 0;
};

} // namespace vesk
