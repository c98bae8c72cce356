// The frame under the active layer kept as one image: a painter's filters, adjustments,
// strokes and previews change the active layer, and on a software rasteriser the workspace,
// the paper and the layers under it cost most of a zoomed-out frame.
#include "render/canvas_renderer.h"

#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

#include <algorithm>

namespace vesk {

namespace {

bool sameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

bool CanvasRenderer::UnderlayLayer::sameAs(const UnderlayLayer& o, bool content) const {
    return sameOwner(owner, o.owner) && UnderlayLayerState::operator==(o) &&
           (!content || UnderlayLayerTexels::operator==(o));
}

bool CanvasRenderer::UnderlayKey::sameAs(const UnderlayKey& o, bool content) const {
    return UnderlayFrame::operator==(o) &&
           std::equal(
               layers.begin(), layers.end(), o.layers.begin(), o.layers.end(),
               [content](const UnderlayLayer& a, const UnderlayLayer& b) { return a.sameAs(b, content); });
}

void CanvasRenderer::setUnderlayCache(bool on) {
    underlayCacheOn_ = on;
    if (!on)
        releaseUnderlay();
}

void CanvasRenderer::releaseUnderlay() {
    underlayCandidate_ = UnderlayKey{};
    for (UnderlaySlot& slot : underlays_) {
        if (initialised_) {
            deleteFramebuffer(slot.framebuffer);
            deleteTexture(slot.texture);
        }
        slot = UnderlaySlot{};
    }
}

bool CanvasRenderer::underlayTargetMatches() const {
    // The kept image is RGBA8: the target must store and blend what it would have drawn with
    // the same bytes (8-bit unsigned normalised colour, alpha of 8 bits or none, no sRGB, no
    // samples). A target without alpha gets the same colour: nothing drawn reads the
    // destination's alpha.
    auto* gl = const_cast<CanvasRenderer*>(this);
    GLint samples = 0;
    gl->glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
    if (samples != 0)
        return false;
    GLint buffer = GL_NONE, bound = 0;
    gl->glGetIntegerv(GL_DRAW_BUFFER0, &buffer);
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    if (buffer == GL_NONE)
        return false;
    if (bound == 0) {
        if (buffer == GL_BACK)
            buffer = GL_BACK_LEFT;
        else if (buffer == GL_FRONT)
            buffer = GL_FRONT_LEFT;
    }
    const auto query = [&](GLenum name) {
        GLint value = -1;
        gl->glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GLenum(buffer), name, &value);
        return value;
    };
    if (query(GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) == GL_NONE)
        return false;
    const GLint alpha = query(GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    return query(GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE) == 8 &&
           query(GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE) == 8 &&
           query(GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE) == 8 && (alpha == 8 || alpha == 0) &&
           query(GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) == GL_UNSIGNED_NORMALIZED &&
           query(GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING) == GL_LINEAR;
}

bool CanvasRenderer::ensureUnderlayTarget(UnderlaySlot& slot, int width, int height) {
    if (slot.framebuffer && slot.width == width && slot.height == height)
        return true;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    deleteFramebuffer(slot.framebuffer);
    deleteTexture(slot.texture);
    slot.valid = false;
    slot.width = 0;
    slot.height = 0;
    glGenTextures(1, &slot.texture);
    glBindTexture(GL_TEXTURE_2D, slot.texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &slot.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, slot.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (!complete) {
        deleteFramebuffer(slot.framebuffer);
        deleteTexture(slot.texture);
        return false;
    }
    slot.width = width;
    slot.height = height;
    return true;
}

CanvasRenderer::UnderlayPlan CanvasRenderer::planUnderlay(const RenderStack& stack, const FrameView& view) {
    UnderlayPlan plan;
    const int n = int(stack.layers.size());
    const int split = view.activeLayer;
    const int w = view.viewportWidth;
    const int h = view.viewportHeight;
    // Repeat passes draw over a frame already there; a round canvas's paper leaves a stencil
    // the layers above need.
    if (!underlayCacheOn_ || repeatPass_ || split <= 0 || split > n || w <= 0 || h <= 0 ||
        view.shape != CanvasShape::Rectangle)
        return plan;
    if (glIsEnabled(GL_DEPTH_TEST) || glIsEnabled(GL_STENCIL_TEST))
        return plan;
    // The pixels this frame can touch: the pane's viewport, cut by its scissor.
    int x0 = paneX_, y0 = paneY_, x1 = paneX_ + w, y1 = paneY_ + h;
    if (scissorOn_) {
        x0 = std::max(x0, scissor_[0]);
        y0 = std::max(y0, scissor_[1]);
        x1 = std::min(x1, scissor_[0] + scissor_[2]);
        y1 = std::min(y1, scissor_[1] + scissor_[3]);
    } else if (glIsEnabled(GL_SCISSOR_TEST)) {
        return plan; // a scissor the renderer was not told of
    }
    if (x0 >= x1 || y0 >= y1)
        return plan;
    const Rect region{x0, y0, x1 - x0, y1 - y0};
    const bool sameRegionAsLast = region == lastFrameRegion_;
    lastFrameRegion_ = region;

    UnderlayKey& key = underlayCandidate_;
    std::copy(view.viewProjection.constData(), view.viewProjection.constData() + 16, key.matrix.begin());
    key.viewport = Rect{paneX_, paneY_, w, h};
    key.visible = view.visibleRect;
    key.canvasWidth = stack.width;
    key.canvasHeight = stack.height;
    key.tileFormat = stack.tileFormat;
    key.shape = view.shape;
    key.paper = view.paperColour;
    key.background = workspace_.background;
    std::copy(std::begin(workspace_.plain), std::end(workspace_.plain), std::begin(key.plain));
    key.shadow = workspace_.shadow;
    key.backgroundTexture = backgroundTexture_;
    key.skipsCanvas = workspaceSkipsCanvas_;
    key.fixedTiles = fixedTilePrograms_;
    key.proxies = frameUsesProxies_;
    key.sampling = tileCache_.samplingMode();
    key.split = split;
    key.layers.resize(size_t(split));
    bool drawsLayer = false;
    for (int i = 0; i < split; ++i) {
        const RenderLayer& layer = stack.layers[size_t(i)];
        UnderlayLayer& entry = key.layers[size_t(i)];
        entry = UnderlayLayer{};
        entry.owner = layer.owner;
        entry.identity = layer.identity;
        entry.pixels = layer.pixels;
        entry.mask = layer.mask;
        entry.kind = layer.kind;
        entry.visible = layer.effectivelyVisible;
        entry.maskEnabled = layer.maskEnabled;
        entry.opacity = layer.opacity;
        if (layer.kind != RenderLayer::Pixels || !layer.effectivelyVisible || !layer.pixels)
            continue;
        if (isStrokeTarget(i) || liveMove_.index == i)
            return plan;
        drawsLayer = true;
    }
    // With no layer under the active one the copy saves too little to pay for itself.
    if (!drawsLayer || !underlayTargetMatches())
        return plan;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &plan.target);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &plan.readTarget);
    plan.region = region;
    plan.split = split;
    // A frame drawn in part (a stroke's rectangle) keeps its image only where it draws: it
    // builds only when the whole viewport is drawn or the last frame drew the same pixels (a
    // pane's own scissor).
    const bool whole = region == key.viewport;
    plan.mayBuild = whole || sameRegionAsLast;
    for (const UnderlaySlot& slot : underlays_) {
        if (slot.valid && slot.key.sameAs(key, false) && slot.region.contains(region)) {
            // Whether the layers' texels are as they were is known after the proxy walk.
            plan.decideAfterWalk = true;
            return plan;
        }
    }
    if (plan.mayBuild)
        startUnderlayBuild(plan);
    return plan;
}

void CanvasRenderer::startUnderlayBuild(UnderlayPlan& plan) {
    // The image of the same split goes first (it is out of date), else the one used longest ago.
    size_t victim = underlays_[0].lastUse <= underlays_[1].lastUse ? 0 : 1;
    for (size_t i = 0; i < underlays_.size(); ++i) {
        if (underlays_[i].valid && underlays_[i].key.split == plan.split)
            victim = i;
    }
    UnderlaySlot& slot = underlays_[victim];
    slot.valid = false;
    if (!ensureUnderlayTarget(slot, plan.region.right(), plan.region.bottom()))
        return;
    slot.lastUse = ++underlayClock_;
    plan.use = UnderlayUse::Built;
    plan.slot = int(victim);
}

void CanvasRenderer::finishUnderlayPlan(const RenderStack& stack, const FrameView& view, UnderlayPlan& plan) {
    if (plan.use == UnderlayUse::None && !plan.decideAfterWalk)
        return;
    // A proxy's serial says when its texels changed; a tile's texture is its tile's serial and
    // revision, except while the dab pass has painted it ahead of its tile (a read-back
    // pending), when no layer drawn from tiles is kept.
    const auto noteTiles = [](const TiledCanvas* canvas, const Rect& area, std::vector<int64_t>& out) {
        canvas->visitTilesInRect(area, [&out](const std::shared_ptr<Tile>& tile) {
            out.push_back(int64_t(tile->serial()));
            out.push_back(tile->revision());
        });
    };
    UnderlayKey& key = underlayCandidate_;
    bool keyed = true;
    for (int i = 0; i < plan.split && keyed; ++i) {
        const RenderLayer& layer = stack.layers[size_t(i)];
        UnderlayLayer& entry = key.layers[size_t(i)];
        if (layer.kind != RenderLayer::Pixels || !layer.effectivelyVisible || !layer.pixels)
            continue;
        const auto it = frameUsesProxies_ ? proxies_.find(layer.identity) : proxies_.end();
        if (it == proxies_.end() || !it->second.colourTexture) {
            keyed = pendingReadbacks_.empty();
            noteTiles(layer.pixels, view.visibleRect, entry.tiles);
            if (layer.mask && layer.maskEnabled) {
                entry.tiles.push_back(-1);
                noteTiles(layer.mask, view.visibleRect, entry.tiles);
            }
            continue;
        }
        const LayerProxy& proxy = it->second;
        entry.colourTexture = proxy.colourTexture;
        entry.maskTexture = proxy.maskTexture;
        entry.canvasWidth = proxy.canvasWidth;
        entry.canvasHeight = proxy.canvasHeight;
        entry.serial = proxy.contentSerial;
    }
    if (plan.use == UnderlayUse::Built) {
        // Already drawing into the image: it finishes the frame, but is kept only when keyed.
        plan.keep = keyed;
        return;
    }
    plan.decideAfterWalk = false;
    if (!keyed)
        return;
    for (size_t i = 0; i < underlays_.size(); ++i) {
        UnderlaySlot& slot = underlays_[i];
        if (slot.valid && slot.key.sameAs(key, true) && slot.region.contains(plan.region)) {
            slot.lastUse = ++underlayClock_;
            plan.use = UnderlayUse::Reused;
            plan.slot = int(i);
            return;
        }
    }
    if (plan.mayBuild)
        startUnderlayBuild(plan);
}

void CanvasRenderer::copyUnderlay(const UnderlayPlan& plan) {
    const Rect& r = plan.region;
    UnderlaySlot& slot = underlays_[size_t(plan.slot)];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, slot.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(plan.target));
    if (plan.use == UnderlayUse::Built) {
        // The image now holds the under-part of exactly this key, over the region drawn.
        std::swap(slot.key, underlayCandidate_);
        slot.region = r;
        slot.valid = plan.keep;
    }
    glBlitFramebuffer(r.x, r.y, r.right(), r.bottom(), r.x, r.y, r.right(), r.bottom(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(plan.readTarget));
}

} // namespace vesk
