// The composite road: the layer stack flattened on the GPU at viewport resolution, with
// isolated and pass-through groups, clipping runs, blend modes, masks and blend-if.
#include "render/canvas_renderer.h"

#include "document/tiles/tiled_canvas.h"

#include <QDebug>

#include <cmath>

namespace vesk {

namespace {
constexpr int kMaxAccumLevels = 8;

// Index of the folder closing the group whose end marker is at endMarker, -1 when none.
int folderOfEndMarker(const RenderStack& stack, int endMarker) {
    int open = 0;
    for (int j = endMarker + 1; j < int(stack.layers.size()); ++j) {
        const uint8_t kind = stack.layers[size_t(j)].kind;
        if (kind == RenderLayer::GroupEnd) {
            ++open;
        } else if (kind == RenderLayer::GroupFolder) {
            if (open == 0)
                return j;
            --open;
        }
    }
    return -1;
}

bool nonTrivialBase(const RenderLayer& layer) {
    return layer.blendMode != BlendMode::Normal || layer.opacity < 0.999f || layer.hueBlend > 0.001f ||
           !layer.blendIfDefault;
}
} // namespace

// The walk's state for one frame. Textures 0 stand for the top level's (the composite
// texture and the composite clip base).
struct CanvasRenderer::CompositeWalk {
    struct GroupFrame {
        int folder = -1;
        bool isolated = false;
        GLuint savedAccum = 0;
        GLuint savedClipBase = 0;
        bool savedClipAvailable = false;
    };
    int depth = 0;
    bool clipAvailable = false;
    bool deepWarned = false;
    std::vector<GroupFrame> frames;
    struct {
        bool open = false;
        BlendMode mode = BlendMode::Normal;
        float opacity = 1.0f;
        float hueBlend = 0.0f;
        const BlendIfData* blendIf = nullptr;
        GLuint savedAccum = 0;
        GLuint savedClipBase = 0;
    } clip;
};

bool CanvasRenderer::isStrokeTarget(int index) const {
    return liveStroke_.canvas && liveStroke_.targetLayer >= 0 && liveStroke_.targetLayer == index;
}

void CanvasRenderer::openAccumLevel(CompositeWalk& walk, int width, int height) {
    ++walk.depth;
    ensureGroupAccumFbo(walk.depth, width, height);
    const GroupLevel& level = groupLevels_[size_t(walk.depth - 1)];
    glBindFramebuffer(GL_FRAMEBUFFER, level.framebuffer);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    currentAccum_ = level.accumTexture;
    currentClipBase_ = level.clipBaseTexture;
}

// The copy of a base is read only by what comes before the next base: clipped layers, a
// clipped group folder after its group, layers behind an adjustment layer. When the next
// layer is itself an ordinary unclipped one it replaces the copy (or, hidden, makes clipping
// unavailable), and after the top layer nothing reads it: the full-viewport copy is skipped.
bool CanvasRenderer::clipBaseWanted(const RenderStack& stack, int index) {
    if (index + 1 >= int(stack.layers.size()))
        return false;
    const RenderLayer& next = stack.layers[size_t(index + 1)];
    return !(next.kind == RenderLayer::Pixels && !next.clipped && !next.adjustment && next.pixels);
}

void CanvasRenderer::copyToClipBase(GLuint source, int width, int height) {
    glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT | GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
    const GLuint target = currentClipBase_ ? currentClipBase_ : clipBaseTex_;
    glCopyImageSubData(source, GL_TEXTURE_2D, 0, 0, 0, 0, target, GL_TEXTURE_2D, 0, 0, 0, 0, width, height,
                       1);
}

void CanvasRenderer::closeClipGroup(CompositeWalk& walk, int width, int height) {
    if (!walk.clip.open)
        return;
    const GLuint groupTexture = currentAccum_;
    currentAccum_ = walk.clip.savedAccum;
    currentClipBase_ = walk.clip.savedClipBase;
    --walk.depth;
    compositeLayerPass(walk.clip.mode, walk.clip.blendIf, width, height, false, walk.clip.opacity,
                       groupTexture, false, walk.clip.hueBlend);
    walk.clip.open = false;
    walk.clipAvailable = false;
}

void CanvasRenderer::closeGroupFolder(const RenderStack& stack, int index, CompositeWalk& walk,
                                      const FrameView& view) {
    if (walk.frames.empty())
        return; // a folder without an open group: unbalanced markers, ignored
    const CompositeWalk::GroupFrame frame = walk.frames.back();
    walk.frames.pop_back();
    if (!frame.isolated) {
        walk.clipAvailable = frame.savedClipAvailable;
        return;
    }
    const int w = view.viewportWidth;
    const int h = view.viewportHeight;
    const RenderLayer& folder = stack.layers[size_t(index)];
    const GLuint groupTexture = currentAccum_;
    currentAccum_ = frame.savedAccum;
    currentClipBase_ = frame.savedClipBase;
    walk.clipAvailable = frame.savedClipAvailable;
    --walk.depth;
    const bool mask = folder.mask && folder.maskEnabled;
    if (mask) {
        tileCache_.setCurrentSlot(index | kMaskSlotBit);
        renderLayerToFBO(folder.mask, nullptr, 1.0f, view.viewProjection, w, h, nullptr, false, nullptr, 1.0f,
                         0.0f, 0.0f);
    }
    compositeLayerPass(folder.passThrough ? BlendMode::Normal : folder.blendMode, folder.blendIf, w, h,
                       folder.clipped && frame.savedClipAvailable, folder.opacity, groupTexture, mask,
                       folder.hueBlend);
    // A closed isolated group is the base of the clipped layers directly above it.
    copyToClipBase(groupTexture, w, h);
    walk.clipAvailable = true;
}

void CanvasRenderer::compositePixelLayer(const RenderStack& stack, int i, CompositeWalk& walk,
                                         const FrameView& view) {
    const int w = view.viewportWidth;
    const int h = view.viewportHeight;
    const RenderLayer& L = stack.layers[size_t(i)];
    const bool clipped = L.clipped && i > 0;
    tileCache_.setCurrentSlot(i);

    // A non-trivial base with visible clipped layers above it: base and clipped layers are
    // combined at full strength in a level of their own and composited as one.
    bool clipGroup = false;
    if (!clipped && walk.depth < kMaxAccumLevels && nonTrivialBase(L)) {
        for (int k = i + 1; k < int(stack.layers.size()); ++k) {
            const RenderLayer& above = stack.layers[size_t(k)];
            if (above.kind != RenderLayer::Pixels || !above.clipped)
                break;
            if (!above.effectivelyVisible)
                continue;
            clipGroup = true;
            break;
        }
    }
    if (clipGroup) {
        walk.clip.open = true;
        walk.clip.mode = L.blendMode;
        walk.clip.opacity = L.opacity;
        walk.clip.hueBlend = L.hueBlend;
        walk.clip.blendIf = L.blendIf;
        walk.clip.savedAccum = currentAccum_;
        walk.clip.savedClipBase = currentClipBase_;
        openAccumLevel(walk, w, h);
        walk.clipAvailable = false;
    }

    // The live stroke is merged under the layer's opacity, as the commit writes it into the
    // layer's pixels.
    const LiveStroke& st = liveStroke_;
    const bool strokeTarget = isStrokeTarget(i);
    float tileOpacity = L.opacity;
    float extraOpacity = 1.0f;
    if (strokeTarget && !st.paintsMask) {
        tileOpacity = 1.0f;
        extraOpacity = L.opacity;
    }
    if (clipGroup) {
        tileOpacity = 1.0f;
        extraOpacity = 1.0f;
    }
    const bool maskEnabled = L.mask && L.maskEnabled;
    const bool maskMoved = liveMove_.index == i && liveMove_.maskOnly;
    const bool maskAsImage = maskEnabled && (maskMoved || strokeTarget);

    QMatrix4x4 matrix = view.viewProjection;
    float dx = 0.0f, dy = 0.0f;
    const Rect savedVisible = visibleRect_;
    if (liveMove_.index == i && !liveMove_.maskOnly) {
        dx = liveMove_.dx;
        dy = liveMove_.dy;
        matrix.translate(dx, dy);
        visibleRect_.x -= int(std::lround(dx)) + 2;
        visibleRect_.y -= int(std::lround(dy)) + 2;
        visibleRect_.width += 4;
        visibleRect_.height += 4;
    }
    const bool mergePixels = strokeTarget && !st.paintsMask;
    renderLayerToFBO(L.pixels, maskEnabled && !maskAsImage ? L.mask : nullptr, tileOpacity, matrix, w, h,
                     L.identity, frameUsesProxies_ && !maskAsImage, mergePixels ? st.canvas : nullptr,
                     st.opacity, dx, dy);
    visibleRect_ = savedVisible;
    runLiveFilters(stack, L, view);

    const BlendMode mode = clipGroup ? BlendMode::Normal : L.blendMode;
    const BlendIfData* blendIf = clipGroup ? nullptr : L.blendIf;
    const bool clip = clipped && walk.clipAvailable;
    GLuint baseSource = layerTex_;
    if (maskAsImage) {
        glMemoryBarrier(GL_TEXTURE_UPDATE_BARRIER_BIT | GL_FRAMEBUFFER_BARRIER_BIT);
        glCopyImageSubData(layerTex_, GL_TEXTURE_2D, 0, 0, 0, 0, spareTex_, GL_TEXTURE_2D, 0, 0, 0, 0, w, h,
                           1);
        QMatrix4x4 maskMatrix = view.viewProjection;
        if (maskMoved) {
            maskMatrix.translate(liveMove_.dx, liveMove_.dy);
            visibleRect_.x -= int(std::lround(liveMove_.dx)) + 2;
            visibleRect_.y -= int(std::lround(liveMove_.dy)) + 2;
            visibleRect_.width += 4;
            visibleRect_.height += 4;
        }
        tileCache_.setCurrentSlot(i | kMaskSlotBit);
        // A mask without a tile reveals; a stroke painting the mask mixes into that white.
        maskImageOnWhite_ = strokeTarget && st.paintsMask;
        renderLayerToFBO(L.mask, nullptr, 1.0f, maskMatrix, w, h, nullptr, false, nullptr, 1.0f, 0.0f, 0.0f);
        maskImageOnWhite_ = false;
        if (strokeTarget && st.paintsMask) {
            // The stroke paints the mask: merged into the mask image, premultiplied over.
            glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
            glViewport(0, 0, w, h);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            mergeStrokeLayer(st.canvas, st.opacity, nullptr, 0, maskMatrix, st.erase);
            glDisable(GL_BLEND);
        }
        visibleRect_ = savedVisible;
        tileCache_.setCurrentSlot(i);
        compositeLayerPass(mode, blendIf, w, h, clip, extraOpacity, spareTex_, true, L.hueBlend);
        baseSource = spareTex_;
    } else {
        compositeLayerPass(mode, blendIf, w, h, clip, extraOpacity, 0, false, L.hueBlend);
    }
    if (!clipped) {
        if (clipBaseWanted(stack, i))
            copyToClipBase(baseSource, w, h);
        walk.clipAvailable = true;
    }
}

void CanvasRenderer::compositeRoad(const RenderStack& stack, const FrameView& view) {
    const int w = view.viewportWidth;
    const int h = view.viewportHeight;
    if (scissorOn_)
        glDisable(GL_SCISSOR_TEST);
    ensureCompositeTargets(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, compositeFbo_);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    drawPaper(stack.width, stack.height, view.viewProjection, view.shape, paperColour_);
    currentAccum_ = 0;
    currentClipBase_ = 0;

    CompositeWalk walk;
    const int count = int(stack.layers.size());
    for (int i = 0; i < count; ++i) {
        const RenderLayer& L = stack.layers[size_t(i)];
        if (walk.clip.open && (L.kind != RenderLayer::Pixels || !L.clipped))
            closeClipGroup(walk, w, h);
        if (L.kind == RenderLayer::GroupEnd) {
            const int folder = folderOfEndMarker(stack, i);
            if (folder < 0)
                continue; // an unmatched end marker is ignored
            const RenderLayer& F = stack.layers[size_t(folder)];
            if (!F.effectivelyVisible) {
                i = folder; // the whole group is hidden
                continue;
            }
            bool isolated = F.isolatedGroup;
            if (isolated && walk.depth >= kMaxAccumLevels) {
                if (!walk.deepWarned)
                    qWarning() << "isolated group nesting deeper than" << kMaxAccumLevels
                               << "- compositing as pass-through";
                walk.deepWarned = true;
                isolated = false;
            }
            walk.frames.push_back({folder, isolated, currentAccum_, currentClipBase_, walk.clipAvailable});
            if (isolated)
                openAccumLevel(walk, w, h);
            walk.clipAvailable = false;
            continue;
        }
        if (L.kind == RenderLayer::GroupFolder) {
            closeGroupFolder(stack, i, walk, view);
            continue;
        }
        const bool base = !(L.clipped && i > 0);
        if (!L.effectivelyVisible || !L.pixels) {
            if (base && !L.effectivelyVisible)
                walk.clipAvailable = false;
            continue;
        }
        if (L.adjustment) {
            // Never a clip base. Clipped or not, it adjusts all that lies below, as the
            // flattener does; inside a clipping group's level that is the base and its run.
            adjustmentLayerPass(L, i, view.viewProjection, w, h, visibleRect_, false);
            continue;
        }
        compositePixelLayer(stack, i, walk, view);
    }
    closeClipGroup(walk, w, h);
    if (!walk.frames.empty()) {
        qWarning() << "group walk finished with" << int(walk.frames.size())
                   << "unclosed group(s) - stack markers are unbalanced";
        currentAccum_ = 0;
        currentClipBase_ = 0;
    }
    walk.depth = 0;

    glMemoryBarrier(GL_TEXTURE_FETCH_BARRIER_BIT | GL_FRAMEBUFFER_BARRIER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, view.targetFramebuffer);
    applyPaneViewport(w, h);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const RendererProgram id = RendererProgram::Present;
    glUseProgram(ensureProgram(id));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, compositeTex_);
    glUniform1i(uniformLocation(id, "uTexture"), 0);
    glUniform1i(uniformLocation(id, "uGreyscale"), workspace_.greyscaleProof ? 1 : 0);
    glUniform1i(uniformLocation(id, "uProofMode"), workspace_.greyscaleProofMode);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

} // namespace vesk
