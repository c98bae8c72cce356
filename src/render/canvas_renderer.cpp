// The renderer's lifetime, settings, invalidations and composite-road resources.
#include "render/canvas_renderer.h"

#include "core/shader_constants.h"
#include "document/tiles/tiled_canvas.h"
#include "settings/startup_facts.h"

#include <QDebug>
#include <QOpenGLContext>

#include <algorithm>
#include <array>

namespace vesk {

CanvasRenderer::CanvasRenderer() = default;

// Releasing makes GL calls, so the renderer's context must be current when an initialised renderer
// is destroyed. One that was never initialised makes none here.
CanvasRenderer::~CanvasRenderer() {
    if (initialised_)
        releaseGlResources();
}

// Needs a current OpenGL context. The function pointers are resolved first because the GL calls
// below go through them and the tile cache is handed this object as its function table.
void CanvasRenderer::initialise() {
    initializeOpenGLFunctions();
    tileCache_.setFunctions(this);
    // The programs are built on first use (ensureProgram): a frame compiles what it draws.
    programTried_.fill(false);
    context_ = QOpenGLContext::currentContext();
    surface_ = context_ ? context_->surface() : nullptr;
    binaryCache_.open(*this, ProgramBinaryCache::defaultFolder());

    // The unit quad: position and texture coordinate per vertex, drawn as a strip.
    static const float kQuad[16] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1};
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // A vertex is four floats, 16 bytes: position at byte 0, texture coordinate at byte 8.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Set at the end, since other methods take this flag as leave to make GL calls.
    initialised_ = true;
}

// The name is zeroed through the reference, so later tests see the texture as absent and a second
// call does nothing. The helpers below for the other object kinds keep the same rule.
void CanvasRenderer::deleteTexture(GLuint& texture) {
    if (texture)
        glDeleteTextures(1, &texture);
    texture = 0;
}
void CanvasRenderer::deleteFramebuffer(GLuint& framebuffer) {
    if (framebuffer)
        glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
}
void CanvasRenderer::deleteBuffer(GLuint& buffer) {
    if (buffer)
        glDeleteBuffers(1, &buffer);
    buffer = 0;
}
void CanvasRenderer::deleteVertexArray(GLuint& vao) {
    if (vao)
        glDeleteVertexArrays(1, &vao);
    vao = 0;
}

// Before initialisation only the map is emptied. releaseGlResources therefore has to call this
// while initialised_ is still true, or the texture names would be lost without being deleted.
void CanvasRenderer::releaseBrushTextures(BrushTextureMap& map) {
    if (initialised_) {
        for (auto& [key, entry] : map)
            deleteTexture(entry.texture);
    }
    map.clear();
}

// Looks up the cached texture for an owner and returns true when it can be used as it is. On false
// the old texture is gone and entry points at a fresh record in the map, with texture 0, for the
// caller to fill.
bool CanvasRenderer::brushTextureEntry(BrushTextureMap& map, const std::shared_ptr<const void>& owner,
                                       uint64_t generation, BrushTextureEntry*& entry) {
    BrushTextureEntry& e = map[owner.get()];
    entry = &e;
    // The map is keyed by address, which a new object may reuse after the old one dies. Comparing
    // the locked owner catches that case, and the generation catches changed content of the same
    // object.
    if (e.texture && e.generation == generation && e.owner.lock() == owner)
        return true;
    deleteTexture(e.texture);
    e = BrushTextureEntry{owner, generation, 0, 0};
    return false;
}

// Returns the renderer to its state before initialise, so the context must still be current.
// Names, sizes and cached keys are reset along with the objects, because after another initialise
// a leftover value would describe something that no longer exists.
void CanvasRenderer::releaseGlResources() {
    if (!initialised_)
        return;
    // Readbacks are finished before the tile cache is cleared, since pixels painted on the GPU may
    // not have reached their tiles yet.
    drainReadbacks();
    releaseReadbackRing();
    tileCache_.clear();
    filterPass_.release();
    releaseUnderlay();
    for (BrushTextureMap* map : {&stampTextures_, &tonePlaneTextures_, &assetTextures_, &assetGreyTextures_})
        releaseBrushTextures(*map);
    for (int i = 0; i < kRendererProgramCount; ++i)
        deleteProgram(RendererProgram(i));
    programTried_.fill(false);
    deleteTexture(lookupStripTexture_);
    deleteTexture(lookup3dTexture_);
    deleteTexture(gradientRampTexture_);
    deleteBuffer(selColourPlusBuffer_);
    lastLookup3d_.reset();
    lastLookup3dSize_ = 0;
    for (FloatingSlot& slot : floatingSlots_)
        deleteTexture(slot.texture);
    floatingSlots_.clear();
    floatMeshCapacity_ = 0;
    deleteBuffer(floatQuadVbo_);
    deleteVertexArray(floatQuadVao_);
    deleteBuffer(floatMeshVbo_);
    deleteVertexArray(floatMeshVao_);
    for (auto& [layer, proxy] : proxies_) {
        deleteTexture(proxy.colourTexture);
        deleteTexture(proxy.maskTexture);
    }
    proxies_.clear();
    deleteBuffer(quadVbo_);
    deleteVertexArray(quadVao_);
    deleteBuffer(dualInstanceVbo_);
    deleteVertexArray(dualVao_);
    deleteFramebuffer(dualCoverageFbo_);
    deleteTexture(dualCoverageTex_);
    deleteTexture(backgroundTexture_);
    // The programs built on first use, one per variant.
    auto dropVariants = [this](auto& variants) {
        for (auto& [key, program] : variants) {
            if (program)
                glDeleteProgram(program);
        }
        variants.clear();
    };
    dropVariants(brushVariants_);
    dropVariants(pickupVariants_);
    dropVariants(compositeVariants_);
    boundTile_ = {};
    for (GLuint& buffer : dabBuffers_)
        deleteBuffer(buffer);
    pendingReadbacks_.clear();
    brushUniforms_.clear();
    brushUniformProgram_ = 0;
    for (GLuint& texture : quickMaskTextures_)
        deleteTexture(texture);
    coverageCopyWidth_ = 0;
    coverageCopyHeight_ = 0;
    deleteTexture(cloneTexture_);
    deleteTexture(pickupTexture_);
    pickupSide_ = 0;
    pickupReady_ = false;
    for (auto& [key, entry] : backdropTextures_)
        deleteTexture(entry.texture);
    backdropTextures_.clear();
    deleteTexture(selectionMaskTexture_);
    selectionRevision_ = -1;
    selectionMaskBytes_ = nullptr;
    deleteCompositeTargets();
    deleteFramebuffer(strokeMergeFbo_);
    deleteTexture(strokeMergeTex_);
    deleteTexture(strokeDstTex_);
    strokeMergeWidth_ = 0;
    strokeMergeHeight_ = 0;
    dualCoverageWidth_ = 0;
    dualCoverageHeight_ = 0;
    deleteTexture(floatingImageTexture_);
    // Also resets the current accumulation and clip base names, which may refer to textures of a
    // group level.
    releaseGroupLevels();
    gpuBrushAvailable_ = false;
    context_ = nullptr;
    surface_ = nullptr;
    // Cleared at the end: the brush texture maps above delete their textures only while it is set.
    initialised_ = false;
}

// Copies the settings that panes share, not any GL object. The tile budget is raised to at least
// 256 MiB: a first pane with 128 MiB gives 256 here, one with 1024 MiB gives 1024.
void CanvasRenderer::adoptPaneSettingsFrom(const CanvasRenderer& first) {
    filterStacks_ = first.filterStacks_;
    dabBatching_ = first.dabBatching_;
    tileCache_.setBudget(std::max<uint64_t>(first.tileCache_.budget(), 268435456ull));
}

// Only stores the rectangle; it reaches GL at the next applyPaneViewport. The values go to
// glScissor unchanged, so x and y count from the lower left corner of the framebuffer.
void CanvasRenderer::setPaneScissor(bool on, int x, int y, int width, int height) {
    scissorOn_ = on;
    scissor_[0] = x;
    scissor_[1] = y;
    scissor_[2] = width;
    scissor_[3] = height;
}

void CanvasRenderer::applyPaneViewport(int width, int height) {
    glViewport(paneX_, paneY_, width, height);
    // The scissor test is switched on here but not off; without a pane scissor the GL state stays
    // as the caller left it.
    if (scissorOn_) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
    }
}

// Mode 1 samples linearly and 0 takes the nearest texel; other values are clamped, so 5 becomes 1.
// The tile cache holds the current mode and learns of a change even before initialisation, while
// proxy textures that already exist have to be updated one by one.
void CanvasRenderer::setFilterMode(int mode) {
    mode = std::clamp(mode, 0, 1);
    if (mode == tileCache_.samplingMode())
        return;
    tileCache_.setSampling(mode);
    if (!initialised_)
        return;
    for (auto& [layer, proxy] : proxies_) {
        noteProxyWrite(proxy);
        for (GLuint texture : {proxy.colourTexture, proxy.maskTexture}) {
            if (!texture)
                continue;
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                            mode == 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mode == 1 ? GL_LINEAR : GL_NEAREST);
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

void CanvasRenderer::setLiveLayerMove(int index, float dx, float dy, bool maskOnly) {
    liveMove_ = {index, dx, dy, maskOnly};
}

// ---------------------------------------------------------------- tile cache and proxies

void CanvasRenderer::trimTileCache() {
    // The callback tells the cache which tiles still have a readback pending, looked up by the
    // same key under which they are listed.
    tileCache_.trim([this](uint64_t key) { return pendingReadbacks_.count(key) != 0; });
}

// Syncs the mask's tiles in the area under the mask's own slot. The current slot is shared state
// of the tile cache, so it is put back afterwards; otherwise the caller's next tiles would be
// filed under the mask.
void CanvasRenderer::syncMaskTiles(TiledCanvas* mask, int slot, const Rect& area) {
    if (!mask)
        return;
    const int saved = tileCache_.currentSlot();
    tileCache_.setCurrentSlot(slot);
    mask->visitTilesInRect(area, [this](const std::shared_ptr<Tile>& tile) { tileCache_.sync(tile); });
    tileCache_.setCurrentSlot(saved);
}

Colour CanvasRenderer::samplePickupPixel(const TiledCanvas& canvas, int x, int y) {
    return tileCache_.samplePixel(canvas, x, y);
}

// Allows an eighth of the video memory, held between 256 and 4096 MB, or 512 MB when the amount is
// unknown. So 8192 MB gives 1024, 1000 MB gives 256 rather than 125, and 65536 MB gives 4096.
uint64_t CanvasRenderer::proxyBudgetBytes(int64_t videoMemoryMB) {
    const int64_t mb = videoMemoryMB <= 0 ? 512 : std::clamp<int64_t>(videoMemoryMB / 8, 256, 4096);
    return uint64_t(mb) * 1048576ull;
}

// Works in two passes: proxies of dead layers are dropped and the rest summed, then the least
// recently used go until the sum fits the budget. With a budget of 512 MB and proxies of 60, 100
// and 440 MB last used in frames 3, 5 and the current 9, the first two go and 440 MB stay.
void CanvasRenderer::pruneTextures() {
    uint64_t total = 0;
    for (auto it = proxies_.begin(); it != proxies_.end();) {
        LayerProxy& proxy = it->second;
        if (proxy.layer.expired()) {
            deleteTexture(proxy.colourTexture);
            deleteTexture(proxy.maskTexture);
            // The cursors are keyed by canvas address, so they go with the proxy; a new canvas at
            // the same address would otherwise find an old cursor. The pointers serve as keys here
            // and are not dereferenced.
            changeCursors_.erase(proxy.pixels);
            changeCursors_.erase(proxy.mask);
            it = proxies_.erase(it);
            continue;
        }
        total += proxy.bytes;
        ++it;
    }
    const uint64_t budget = proxyBudgetBytes(startupFacts().vramMB);
    if (total <= budget)
        return;
    std::vector<std::pair<uint64_t, const void*>> old;
    for (const auto& [layer, proxy] : proxies_) {
        // Proxies used in the current frame are not candidates, so the total may stay above the
        // budget when that frame alone needs more.
        if (proxy.lastProxyFrame < proxyFrame_)
            old.emplace_back(proxy.lastProxyFrame, layer);
    }
    std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Walks the separate list because erasing from proxies_ while looping over it would invalidate
    // the iterator.
    for (const auto& [frame, layer] : old) {
        if (total <= budget)
            break;
        LayerProxy& proxy = proxies_[layer];
        deleteTexture(proxy.colourTexture);
        deleteTexture(proxy.maskTexture);
        changeCursors_.erase(proxy.pixels);
        changeCursors_.erase(proxy.mask);
        // The min keeps the unsigned total from wrapping round below zero.
        total -= std::min(total, proxy.bytes);
        proxies_.erase(layer);
    }
}

// Only sets a flag on an existing proxy; its textures stay, and a layer without a proxy is
// ignored.
void CanvasRenderer::markProxyStale(const void* layer) {
    auto it = proxies_.find(layer);
    if (it != proxies_.end())
        it->second.stale = true;
}

// ---------------------------------------------------------------- invalidation

void CanvasRenderer::invalidateAll() {
    // Leaves the layer proxies and their stale flags alone; invalidateAllTiles covers those as
    // well.
    releaseCaches();
}

// Empties the content caches but keeps programs, composite targets and proxies, so the renderer
// stays initialised. It may also run before initialise, when only the bookkeeping is reset.
void CanvasRenderer::releaseCaches() {
    // Tiles painted on the GPU come home before their textures go.
    if (initialised_) {
        drainReadbacks();
        releaseReadbackRing();
    }
    tileCache_.clear();
    if (initialised_) {
        deleteTexture(selectionMaskTexture_);
        for (auto& [key, entry] : backdropTextures_)
            deleteTexture(entry.texture);
    }
    // Stands outside the check above because releaseBrushTextures makes the same check itself.
    for (BrushTextureMap* map : {&stampTextures_, &tonePlaneTextures_, &assetTextures_, &assetGreyTextures_})
        releaseBrushTextures(*map);
    selectionRevision_ = -1;
    backdropTextures_.clear();
    pickupFlushCount_ = 0;
    pickupSource_ = nullptr;
    pickupSlot_ = -1;
    // The tile textures are gone by now, so an entry left here would refer to nothing that could
    // still be read.
    pendingReadbacks_.clear();
}

// Proxy textures are kept but marked stale, and the change cursors are forgotten so that no
// earlier position in a canvas's changes is carried on.
void CanvasRenderer::invalidateAllTiles() {
    releaseCaches();
    for (auto& [layer, proxy] : proxies_)
        proxy.stale = true;
    changeCursors_.clear();
}

void CanvasRenderer::invalidateLayer(int slot) {
    tileCache_.removeSlot(slot);
    // Cache keys are compared by the low 16 bits of the slot, so slot -1 matches 65535 and slot
    // 65537 matches 1. Pending readbacks of the slot are dropped here without being drained first.
    const int wanted = slot & 0xFFFF;
    for (auto it = pendingReadbacks_.begin(); it != pendingReadbacks_.end();) {
        if (tileCacheSlotOf(it->first) == wanted)
            it = pendingReadbacks_.erase(it);
        else
            ++it;
    }
}

// Removes single tiles of a slot; the pending readback of each goes too, since its texture is no
// longer in the cache.
void CanvasRenderer::invalidateTiles(int slot, const std::vector<TileKey>& keys) {
    tileCache_.removeTiles(slot, keys);
    for (const TileKey& k : keys)
        pendingReadbacks_.erase(tileCacheKey(slot, k.tx, k.ty));
}

void CanvasRenderer::invalidateCanvas(const void* layer) {
    if (layer)
        markProxyStale(layer);
}

// Finds proxies by the canvas they were made from, as pixels or as mask, and goes through all of
// them because several layers may refer to one canvas.
void CanvasRenderer::invalidateCanvasRefs(const TiledCanvas* canvas) {
    if (!canvas)
        return;
    for (auto& [layer, proxy] : proxies_) {
        if (proxy.pixels == canvas || proxy.mask == canvas)
            proxy.stale = true;
    }
}

void CanvasRenderer::setCanvasSize(int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    for (auto& [layer, proxy] : proxies_) {
        // A proxy without textures has nothing to resize and keeps its recorded size. For the
        // others only the new size and the flags are set; no texture is reallocated here.
        if (!proxy.colourTexture && !proxy.maskTexture)
            continue;
        proxy.canvasWidth = width;
        proxy.canvasHeight = height;
        proxy.stale = true;
        proxy.resized = true;
    }
}

// Needs the context current whenever an entry holds a texture, as there is no check of
// initialised_.
void CanvasRenderer::dropBackdropTextures() {
    for (auto& [key, entry] : backdropTextures_)
        deleteTexture(entry.texture);
    backdropTextures_.clear();
}

// ---------------------------------------------------------------- composite road resources

namespace {
GLuint makeTargetTexture(QOpenGLFunctions_4_5_Core* gl, int width, int height) {
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The storage is immutable, so a new size always means a new texture. The format has to agree
    // with the GL_RGBA16F image bindings in compositeLayerPass.
    gl->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA16F, width, height);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// Leaves the new framebuffer bound, so callers save the binding before and restore it after. An
// incomplete framebuffer is still returned, and the caller owns it either way.
GLuint makeFramebuffer(QOpenGLFunctions_4_5_Core* gl, GLuint texture, bool* complete) {
    GLuint fbo = 0;
    gl->glGenFramebuffers(1, &fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    *complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    return fbo;
}
} // namespace

void CanvasRenderer::deleteCompositeTargets() {
    deleteFramebuffer(compositeFbo_);
    deleteFramebuffer(layerFbo_);
    deleteTexture(compositeTex_);
    deleteTexture(layerTex_);
    deleteTexture(clipBaseTex_);
    deleteTexture(spareTex_);
    compositeWidth_ = 0;
    compositeHeight_ = 0;
}

void CanvasRenderer::releaseGroupLevels() {
    for (GroupLevel& level : groupLevels_) {
        deleteFramebuffer(level.framebuffer);
        deleteTexture(level.accumTexture);
        deleteTexture(level.clipBaseTexture);
    }
    groupLevels_.clear();
    // These may name textures just deleted. At 0, compositeLayerPass falls back to the base
    // composite and clip textures.
    currentAccum_ = 0;
    currentClipBase_ = 0;
}

// Does nothing while the size is unchanged; otherwise it rebuilds all targets together, so they
// always share one size.
void CanvasRenderer::ensureCompositeTargets(int width, int height) {
    if (compositeFbo_ && compositeWidth_ == width && compositeHeight_ == height)
        return;
    // The binding is saved because Qt may be drawing into a framebuffer of its own rather than
    // number 0.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    deleteCompositeTargets();
    // Group levels have to go with the old size: ensureGroupAccumFbo keeps an existing level
    // without comparing its dimensions.
    releaseGroupLevels();
    compositeTex_ = makeTargetTexture(this, width, height);
    layerTex_ = makeTargetTexture(this, width, height);
    clipBaseTex_ = makeTargetTexture(this, width, height);
    spareTex_ = makeTargetTexture(this, width, height);
    bool compositeComplete = false;
    bool layerComplete = false;
    compositeFbo_ = makeFramebuffer(this, compositeTex_, &compositeComplete);
    layerFbo_ = makeFramebuffer(this, layerTex_, &layerComplete);
    if (!compositeComplete || !layerComplete)
        qWarning("Composite FBO incomplete");
    // The size is recorded even after an incomplete framebuffer, so the next call with the same
    // size neither rebuilds nor warns again.
    compositeWidth_ = width;
    compositeHeight_ = height;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

// Levels count from 1 to 8 and sit at index level - 1; others are ignored. Asking for level 3 on
// an empty list adds three records but creates textures for the third alone, the others staying
// empty until asked for.
void CanvasRenderer::ensureGroupAccumFbo(int level, int width, int height) {
    if (level < 1 || level > 8)
        return;
    if (int(groupLevels_.size()) < level)
        groupLevels_.resize(size_t(level));
    GroupLevel& record = groupLevels_[size_t(level - 1)];
    if (record.framebuffer)
        return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    record.accumTexture = makeTargetTexture(this, width, height);
    record.clipBaseTexture = makeTargetTexture(this, width, height);
    bool complete = false;
    record.framebuffer = makeFramebuffer(this, record.accumTexture, &complete);
    if (!complete)
        qWarning() << "Group accum FBO incomplete (level" << level << ")";
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

// Blends one source into the accumulation texture with a compute shader, reading and writing that
// texture in place. Image unit 0 is the accumulation, 1 the source, 2 the clip base and 3 the
// layer texture. Inside a group the current group textures replace the base ones, and a
// sourceTexture of 0 means the layer texture.
void CanvasRenderer::compositeLayerPass(BlendMode mode, const BlendIfData* blendIf, int width, int height,
                                        bool clipEnabled, float extraOpacity, GLuint sourceTexture,
                                        bool maskEnabled, float hueBlend) {
    if (!ensureProgram(RendererProgram::Composite))
        return;
    // Default ranges count as no blend-if at all, so the variant without it is chosen. The hue
    // option likewise applies in Normal mode alone.
    const bool blendIfOn = blendIf && !blendIf->isDefault();
    const bool hueOn = mode == BlendMode::Normal && hueBlend > shaderconst::kHueBlendOff;
    const GLuint program = compositeVariant(mode, hueOn, blendIfOn, maskEnabled, clipEnabled);
    glMemoryBarrier(GL_FRAMEBUFFER_BARRIER_BIT);
    glUseProgram(program);
    // A variant may lack some of these uniforms; the location is then -1, which glUniform calls
    // silently ignore.
    auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
    glUniform1i(at("uBlendMode"), int(mode));
    glUniform1f(at("uPerceptualMix"), hueBlend);
    glUniform1f(at("uExtraOpacity"), extraOpacity);
    glUniform1i(at("uMaskEnabled"), maskEnabled ? 1 : 0);
    glBindImageTexture(3, layerTex_, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA16F);
    if (!blendIfOn) {
        // Uniforms keep their values in the program between uses, so the off state is written out
        // each time.
        glUniform1i(at("uBlendIfEnabled"), 0);
        glUniform1i(at("uCustomBlendIfCount"), 0);
    } else {
        // Ranges go as 0..255 floats, (black low, black high, white low, white high).
        auto range = [](const BlendIfRange& r) {
            return std::array<float, 4>{float(r.blackLow), float(r.blackHigh), float(r.whiteLow),
                                        float(r.whiteHigh)};
        };
        std::array<float, 16> thisRanges{};
        std::array<float, 16> underRanges{};
        // Four channels of four floats each lie end to end: the ranges of channel 2 start at index
        // 8.
        for (int c = 0; c < 4; ++c) {
            const auto t = range(blendIf->thisLayer[size_t(c)]);
            const auto u = range(blendIf->underlying[size_t(c)]);
            std::copy(t.begin(), t.end(), thisRanges.begin() + c * 4);
            std::copy(u.begin(), u.end(), underRanges.begin() + c * 4);
        }
        glUniform1i(at("uBlendIfEnabled"), 1);
        glUniform4fv(at("uBlendIfThis"), 4, thisRanges.data());
        glUniform4fv(at("uBlendIfUnder"), 4, underRanges.data());
        // The arrays hold 8 custom channels of 4 floats, 32 in all; further channels are left out.
        // The fourth colour component stays 0.
        const int count = int(std::min<size_t>(blendIf->custom.size(), 8));
        std::array<float, 32> colours{};
        std::array<float, 32> customThis{};
        std::array<float, 32> customUnder{};
        for (int k = 0; k < count; ++k) {
            const CustomBlendIfChannel& ch = blendIf->custom[size_t(k)];
            colours[size_t(k * 4)] = ch.target.r;
            colours[size_t(k * 4 + 1)] = ch.target.g;
            colours[size_t(k * 4 + 2)] = ch.target.b;
            const auto t = range(ch.thisLayer);
            const auto u = range(ch.underlying);
            std::copy(t.begin(), t.end(), customThis.begin() + k * 4);
            std::copy(u.begin(), u.end(), customUnder.begin() + k * 4);
        }
        glUniform1i(at("uCustomBlendIfCount"), count);
        if (count > 0) {
            glUniform4fv(at("uCustomBlendIfColour"), count, colours.data());
            glUniform4fv(at("uCustomBlendIfThis"), count, customThis.data());
            glUniform4fv(at("uCustomBlendIfUnder"), count, customUnder.data());
        }
    }
    glBindImageTexture(0, currentAccum_ ? currentAccum_ : compositeTex_, 0, GL_FALSE, 0, GL_READ_WRITE,
                       GL_RGBA16F);
    glBindImageTexture(1, sourceTexture ? sourceTexture : layerTex_, 0, GL_FALSE, 0, GL_READ_ONLY,
                       GL_RGBA16F);
    glUniform1i(at("uClipEnabled"), clipEnabled ? 1 : 0);
    // Unit 2 is bound only with clipping on; otherwise it may still hold a texture from an earlier
    // pass.
    if (clipEnabled)
        glBindImageTexture(2, currentClipBase_ ? currentClipBase_ : clipBaseTex_, 0, GL_FALSE, 0,
                           GL_READ_ONLY, GL_RGBA16F);
    // Rounds up to groups of 16 pixels a side, so 1920 x 1080 dispatches 120 x 68. Plain division
    // would give 67 rows and leave the last 8 pixel rows undone.
    glDispatchCompute(GLuint((width + 15) / 16), GLuint((height + 15) / 16), 1);
    // The next pass may read this result through an image unit; without the barrier it could still
    // see the old pixels.
    glMemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    glUseProgram(0);
}

} // namespace vesk
