// One frame: workspace, shadow, paper, layers (direct or composite road), outline.
#include "render/canvas_renderer.h"

#include "document/tiles/tiled_canvas.h"
#include "filters/layer_filter_stacks.h"
#include "render/render_stack_of.h"
#include "render/view_scale.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vesk {

// Gives the smallest power of two, capped at 256, that brings the longer side down to 4096 or
// less. Sizes of zero or below give 1.
int CanvasRenderer::proxyFactorFor(int width, int height) {
    const int64_t longest = std::max<int64_t>(width, height);
    if (longest <= 4096)
        return 1;
    // Rounds up: a side of 10000 needs 3, so the loop stops at 4 and the proxy side is 2500. The
    // 64-bit type keeps the addition from overflowing.
    const int64_t need = (longest + 4095) / 4096;
    int factor = 1;
    while (factor < need && factor < 256)
        factor *= 2;
    return factor;
}

// With a reduced proxy the view must be zoomed out at least as far as the proxy is: factor 4 is
// used from zoom 0.25 downwards, so its pixels are not enlarged. At factor 1 proxies serve only
// smooth sampling below full size.
bool CanvasRenderer::proxiesWanted(int factor, float zoom, bool smoothFilter, uint8_t tileFormat) {
    if (tileFormat == 1)
        return false;
    if (factor > 1)
        return zoom <= 1.0f / float(factor);
    return smoothFilter && zoom < 1.0f;
}

// Tells whether the visible layers can be blended one by one straight onto the target. Hidden
// layers never count against it, and a folder does so only when it is isolated, because its
// content must then be merged apart first.
bool CanvasRenderer::flatNormalStack(const RenderStack& stack) const {
    for (size_t i = 0; i < stack.layers.size(); ++i) {
        const RenderLayer& layer = stack.layers[i];
        if (!layer.effectivelyVisible)
            continue;
        if (layer.kind == RenderLayer::GroupFolder && layer.isolatedGroup)
            return false;
        if (layer.kind == RenderLayer::Pixels &&
            (layer.blendMode != BlendMode::Normal || layer.hueBlend > 0.001f || !layer.blendIfDefault ||
             layer.liveFilter || layer.adjustment || layer.clipped ||
             layerHasLiveFilter(static_cast<const Layer*>(layer.identity))))
            return false;
    }
    return true;
}

// Chooses the road for the frame: first by the stack itself, then by live state that can change
// between two frames of the same stack. It has no side effects and does not look at the proxies,
// so render can ask before anything is drawn.
bool CanvasRenderer::needsComposite(const RenderStack& stack) const {
    if (!flatNormalStack(stack))
        return true;
    if (workspace_.greyscaleProof)
        return true;
    if (liveMove_.index >= 0 && liveMove_.maskOnly)
        return true;
    // Previews are drawn by renderLayerToFBO and not by drawLayerDirect, so a slot with a layer
    // index of 0 or more keeps the frame off the direct road until it is switched off with -1.
    for (const FloatingSlot& slot : floatingSlots_) {
        if (slot.layerIndex >= 0)
            return true;
    }
    // A stroke that erases, keeps alpha or blends is merged against its layer's own pixels,
    // which only the composite road has apart; so is one whose layer thins it (mask, opacity).
    const LiveStroke& st = liveStroke_;
    if (st.canvas && st.targetLayer >= 0 && st.targetLayer < int(stack.layers.size())) {
        if (st.erase || st.alphaLock || st.blendMode != BlendMode::Normal)
            return true;
        const RenderLayer& target = stack.layers[size_t(st.targetLayer)];
        if ((target.mask && target.maskEnabled) || target.opacity < 0.999f)
            return true;
    }
    return false;
}

// An entry counts only if it has a filter and is enabled, so a layer whose filters are all
// switched off can still take the direct road.
bool CanvasRenderer::layerHasLiveFilter(const Layer* layer) const {
    if (!filterStacks_)
        return false;
    const std::vector<LayerFilterEntry>* entries = filterStacks_->stackOf(layer);
    if (!entries)
        return false;
    return std::any_of(entries->begin(), entries->end(),
                       [](const LayerFilterEntry& e) { return e.filter && e.enabled; });
}

void CanvasRenderer::render(const LayerStack& stack, const FrameView& view) {
    render(renderStackOf(stack), view);
}

// Draws in a fixed order: read-backs and cache upkeep, choice of road, workspace and shadow,
// proxies, layers, outline. The choices made early are kept in members that the drawing methods
// read later, such as visibleRect_, paperColour_ and frameUsesProxies_, so they have to be set
// before either road runs.
void CanvasRenderer::render(const RenderStack& stack, const FrameView& view) {
    if (!initialised_)
        return;
    serviceReadbacks();
    const int w = view.viewportWidth;
    const int h = view.viewportHeight;
    const int W = stack.width;
    const int H = stack.height;

    // A repeat pass does not count as a new frame for the cache, and it leaves the workspace
    // background alone as well.
    if (!repeatPass_) {
        tileCache_.advanceFrame();
        trimTileCache();
        // Servicing pending read-backs is the read-back ring's; nothing is ever pending yet.
    }
    // The road is known before anything is drawn (it reads the stack and the live state, not
    // the proxies): on the direct road an axis-aligned rectangle's paper overwrites what lies
    // under it, so the workspace and the shadow need drawing only around the canvas.
    lastNeedsComposite_ = needsComposite(stack) && ensureProgram(RendererProgram::Composite) != 0;
    // An empty list means no cutting: the workspace and the shadow are then drawn over the whole
    // viewport. The composite road and repeat passes take that way.
    const std::vector<std::array<int, 4>> strips = !repeatPass_ && !lastNeedsComposite_
                                                       ? stripsAroundCanvas(view, W, H)
                                                       : std::vector<std::array<int, 4>>{};
    lastWorkspaceStrips_ = int(strips.size());
    // Runs a draw once for each strip with the scissor set to it, then puts the pane's own scissor
    // back, or turns the test off if the pane has none. Without that, the paper and the layers
    // would be cut to the last strip.
    const auto aroundCanvas = [&](const std::function<void()>& draw) {
        if (strips.empty())
            return draw();
        glEnable(GL_SCISSOR_TEST);
        for (const auto& r : strips) {
            glScissor(r[0], r[1], r[2], r[3]);
            draw();
        }
        if (scissorOn_)
            glScissor(scissor_[0], scissor_[1], scissor_[2], scissor_[3]);
        else
            glDisable(GL_SCISSOR_TEST);
    };

    const QMatrix4x4& m = view.viewProjection;
    const float zoom = canvasAxisDevicePixels(m, w, h);
    const int factor = proxyFactorFor(W, H);
    const bool wantProxies = proxiesWanted(factor, zoom, tileCache_.samplingMode() == 1, stack.tileFormat);
    lastZoom_ = zoom;
    lastProxyFactor_ = factor;
    lastWantedProxies_ = wantProxies;
    paperColour_ = view.paperColour;
    visibleRect_ = view.visibleRect;

    // A frame that may take the kept image under the active layer brings the proxies up to
    // date before anything is drawn: the image is taken only while the proxies it was drawn
    // from are unchanged. Any other frame draws the workspace first, so that the rasteriser
    // fills it while the walk runs. The walk uploads and dispatches only; it leaves the
    // viewport, the scissor and the framebuffer alone.
    frameUsesProxies_ = wantProxies;
    // The composite road gets a default plan, so kept images are used by the direct road only.
    UnderlayPlan plan = lastNeedsComposite_ ? UnderlayPlan{} : planUnderlay(stack, view);
    const bool workspaceFirst = !plan.decideAfterWalk;
    // The plan is captured by reference: the lambda acts on whatever use is set when it is called,
    // not when it is defined. For a new kept image it binds that image's framebuffer, so the
    // workspace, the shadow and the layers under the split land in it.
    const auto drawWorkspace = [&] {
        if (plan.use == UnderlayUse::Built)
            glBindFramebuffer(GL_FRAMEBUFFER, underlays_[size_t(plan.slot)].framebuffer);
        applyPaneViewport(w, h);
        if (!repeatPass_)
            aroundCanvas([&] { drawWorkspaceBackground(w, h); });
        if (workspace_.shadow && zoom >= 0.0001f && ensureProgram(RendererProgram::Shadow))
            aroundCanvas([&] { drawCanvasShadow(W, H, m, view.shape, zoom); });
    };
    if (workspaceFirst)
        drawWorkspace();

    proxyWorkPending_ = false;
    ++proxyFrame_;
    // Has to come before the roads, since drawLayerDirect and renderLayerToFBO take what they find
    // in proxies_ and fall back to tiles where there is no colour texture.
    if (wantProxies)
        runProxyWalk(stack, factor);

    finishUnderlayPlan(stack, view, plan);
    lastUnderlay_ = plan.use;
    // The kept image already contains the workspace and the shadow, so neither is drawn here; only
    // the viewport is set for the copy and the layers above the split.
    if (plan.use == UnderlayUse::Reused) {
        applyPaneViewport(w, h);
        directRoad(stack, view, plan);
    } else {
        if (!workspaceFirst)
            drawWorkspace();
        // Adjustment layers and live filters are not drawn by either road yet; everything else
        // the composite road shows as the CPU flattener does.
        if (lastNeedsComposite_)
            compositeRoad(stack, view);
        else
            directRoad(stack, view, plan);
    }
    lastRoad_ = lastNeedsComposite_ ? FrameRoad::Composite : FrameRoad::Direct;

    // Comes after the layers so that none of them covers the line.
    if (workspace_.outline)
        drawCanvasOutline(W, H, m, view.shape, zoom);
    if (scissorOn_)
        glDisable(GL_SCISSOR_TEST);
}

// Gives the parts of the pane that the paper will not surely overwrite, as x, y, width and height
// in window pixels. Two results look alike but differ: an empty list tells the caller to draw
// everywhere, while a single rectangle of zero size tells it to draw nowhere.
std::vector<std::array<int, 4>> CanvasRenderer::stripsAroundCanvas(const FrameView& view, int canvasWidth,
                                                                   int canvasHeight) const {
    const QMatrix4x4& m = view.viewProjection;
    const int w = view.viewportWidth;
    const int h = view.viewportHeight;
    if (!workspaceSkipsCanvas_ || view.shape != CanvasShape::Rectangle || canvasWidth <= 0 ||
        canvasHeight <= 0 || w <= 0 || h <= 0)
        return {};
    // Turned, sheared or projective views fall back to the whole viewport.
    if (m(0, 1) != 0.0f || m(1, 0) != 0.0f || m(3, 0) != 0.0f || m(3, 1) != 0.0f || m(3, 2) != 0.0f ||
        m(3, 3) != 1.0f)
        return {};
    // Goes from canvas to clip space to window pixels: a clip x of -0.5 in a pane 800 wide that
    // starts at 100 gives 100 + 0.5 * 0.5 * 800 = 300.
    const auto windowX = [&](float canvasX) {
        return double(paneX_) + (double(m(0, 0)) * canvasX + double(m(0, 3)) + 1.0) * 0.5 * w;
    };
    const auto windowY = [&](float canvasY) {
        return double(paneY_) + (double(m(1, 1)) * canvasY + double(m(1, 3)) + 1.0) * 0.5 * h;
    };
    const double xa = windowX(0.0f), xb = windowX(float(canvasWidth));
    const double ya = windowY(0.0f), yb = windowY(float(canvasHeight));
    // Pixels whose centres lie more than a pixel inside the quad's edges: the paper writes them
    // whatever the rasteriser's edge rule, and the pixels along the edges get both passes.
    const auto inner = [](double a, double b, int& lo, int& hi) {
        // A flipped view swaps the edges, hence the sorting. Edges at 100 and 200 give lo = 101
        // and hi = 199, with hi exclusive: pixels 101 to 198 are left to the paper, while 100 and
        // 199 get both passes.
        const double low = std::min(a, b), high = std::max(a, b);
        lo = int(std::floor(low + 0.5)) + 1;
        hi = int(std::ceil(high - 0.5)) - 1;
    };
    int ix0 = 0, ix1 = 0, iy0 = 0, iy1 = 0;
    inner(xa, xb, ix0, ix1);
    inner(ya, yb, iy0, iy1);
    // The area the workspace pass may touch: the pane viewport, cut by the pane's scissor.
    int vx0 = paneX_, vy0 = paneY_, vx1 = paneX_ + w, vy1 = paneY_ + h;
    if (scissorOn_) {
        vx0 = std::max(vx0, scissor_[0]);
        vy0 = std::max(vy0, scissor_[1]);
        vx1 = std::min(vx1, scissor_[0] + scissor_[2]);
        vy1 = std::min(vy1, scissor_[1] + scissor_[3]);
    }
    if (vx0 >= vx1 || vy0 >= vy1)
        return {};
    // Clamping keeps the strips inside the pane. If the canvas lies outside it, or is too thin to
    // have inner pixels, the range collapses and the whole viewport is drawn.
    ix0 = std::clamp(ix0, vx0, vx1);
    ix1 = std::clamp(ix1, vx0, vx1);
    iy0 = std::clamp(iy0, vy0, vy1);
    iy1 = std::clamp(iy1, vy0, vy1);
    if (ix0 >= ix1 || iy0 >= iy1)
        return {};
    std::vector<std::array<int, 4>> strips;
    const auto add = [&](int x0, int y0, int x1, int y1) {
        if (x0 < x1 && y0 < y1)
            strips.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    // The strips must not overlap, or the blended shadow would be darker where two meet. The outer
    // two take the full width, the side ones only the rows between. In an 800 by 600 pane with
    // inner pixels 101 to 699 across and 51 to 549 up, the left strip is {0, 51, 101, 498}.
    add(vx0, vy0, vx1, iy0); // below
    add(vx0, iy1, vx1, vy1); // above
    add(vx0, iy0, ix0, iy1); // left
    add(ix1, iy0, vx1, iy1); // right
    if (strips.empty())
        strips.push_back({0, 0, 0, 0}); // the canvas hides the whole pane: nothing to draw
    return strips;
}

// Fills the canvas shape with one colour. Blending is left to the caller: the alpha of the fill
// has an effect only if blending is on, as directRoad arranges for round paper and dimCanvasArea
// for its veil.
void CanvasRenderer::drawPaper(int canvasWidth, int canvasHeight, const QMatrix4x4& viewProjection,
                               CanvasShape shape, Colour fill) {
    const bool round = shape == CanvasShape::Round;
    // The rectangle program needs no shape uniforms. Where it cannot be had, the general program
    // draws the rectangle with its circle clip off.
    const RendererProgram id = !round && ensureProgram(RendererProgram::PaperRectangle)
                                   ? RendererProgram::PaperRectangle
                                   : RendererProgram::Paper;
    glUseProgram(ensureProgram(id));
    QMatrix4x4 mvp = viewProjection;
    mvp.scale(float(canvasWidth), float(canvasHeight), 1.0f);
    glUniformMatrix4fv(uniformLocation(id, "uMVP"), 1, GL_FALSE, mvp.constData());
    if (id == RendererProgram::Paper) {
        glUniform1i(uniformLocation(id, "uCircleClip"), round ? 1 : 0);
        if (round) {
            // Centre and radii are in canvas pixels: an 800 by 600 canvas gives centre (400, 300)
            // and radii 400 and 300, an ellipse that touches all four sides.
            glUniform2f(uniformLocation(id, "uCircleCentre"), canvasWidth / 2.0f, canvasHeight / 2.0f);
            glUniform1f(uniformLocation(id, "uCircleRadius"), canvasWidth / 2.0f);
            glUniform1f(uniformLocation(id, "uEllipseRadiusY"), canvasHeight / 2.0f);
        }
        glUniform2f(uniformLocation(id, "uCanvasSize"), float(canvasWidth), float(canvasHeight));
    }
    glUniform4f(uniformLocation(id, "uFillColour"), fill.r, fill.g, fill.b, fill.a);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

// Blends the layers in stack order straight onto the target. With a kept image, the split index
// divides the work: layers below it are in the image, and the others are drawn after copyUnderlay.
// Blending and the stencil test are off on return.
void CanvasRenderer::directRoad(const RenderStack& stack, const FrameView& view, const UnderlayPlan& plan) {
    // A kept image already holds everything under the split: it is copied in, and the
    // drawing starts at the split.
    const bool reused = plan.use == UnderlayUse::Reused;
    const bool built = plan.use == UnderlayUse::Built;
    if (reused)
        copyUnderlay(plan);
    const int first = reused ? plan.split : 0;
    const bool round = view.shape == CanvasShape::Round;
    if (round) {
        glEnable(GL_STENCIL_TEST);
        // glClear obeys the stencil mask, so the mask has to be opened before the clear.
        glStencilMask(0xFF);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        // The paper is drawn twice. The first pass writes no colour and sets the stencil to 1
        // inside the shape; the second paints the paper there. The layers that follow are held to
        // the same shape by the stencil test, as their own quads are rectangular.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        drawPaper(stack.width, stack.height, view.viewProjection, view.shape, paperColour_);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_EQUAL, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        // From here the stencil is only read, so the layer draws cannot alter the shape.
        glStencilMask(0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        drawPaper(stack.width, stack.height, view.viewProjection, view.shape, paperColour_);
        glDisable(GL_BLEND);
    } else if (first == 0) {
        // Rectangular paper replaces what lies under it instead of blending. The strips in render
        // count on this, as they leave the inside of the canvas undrawn.
        glDisable(GL_BLEND);
        drawPaper(stack.width, stack.height, view.viewProjection, view.shape, paperColour_);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Drawing into a new image: once the layers under the split are in, it is copied into the
    // target, where the rest is drawn.
    for (int i = first; i < int(stack.layers.size()); ++i) {
        if (built && i == plan.split)
            copyUnderlay(plan);
        drawLayerDirect(stack, i, view.viewProjection);
    }
    // When the split lies at or past the end of the stack the loop never reaches it, and without
    // this copy the target would not receive the new image.
    if (built && plan.split >= int(stack.layers.size()))
        copyUnderlay(plan);
    glDisable(GL_BLEND);
    if (round) {
        glStencilMask(0xFF);
        glDisable(GL_STENCIL_TEST);
    }
}

// ---------------------------------------------------------------- layer drawing

bool CanvasRenderer::setTileQuad(const Tile& tile, float left, float top, float right, float bottom,
                                 const QMatrix4x4& matrix, GLint mvpLocation, GLint uvClipLocation) {
    // Cuts the tile to the bounds given in layer pixels, working in the tile's own coordinates.
    // With 256-pixel tiles and a right edge at 1000, tile 3 starts at 768 and keeps 232 columns.
    const float n = float(tile.size());
    const float ox = n * float(tile.tx());
    const float oy = n * float(tile.ty());
    const float x0 = std::max(left - ox, 0.0f);
    const float x1 = std::min(right - ox, n);
    const float y0 = std::max(top - oy, 0.0f);
    const float y1 = std::min(bottom - oy, n);
    // Nothing of the tile is left. The uniforms are still those of an earlier tile, so the caller
    // must not draw.
    if (x0 >= x1 || y0 >= y1)
        return false;
    QMatrix4x4 mvp = matrix;
    mvp.translate(ox + x0, oy + y0);
    mvp.scale(x1 - x0, y1 - y0);
    glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp.constData());
    // The first two values are where the texture starts, the last two the share of its size that
    // is lost: 232 of 256 columns from the left edge give 0 and 0.09375. All zeros show the whole
    // texture.
    glUniform4f(uvClipLocation, x0 / n, y0 / n, 1.0f - (x1 - x0) / n, 1.0f - (y1 - y0) / n);
    return true;
}

// Relies on the enum listing the six fixed programs in a row from TilePlain, each sample mode
// without a mask and then with one: mode 1 with a mask is TilePlain + 3. Reordering the enum
// breaks this.
RendererProgram CanvasRenderer::tileVariant(int sampleMode, bool mask) {
    return RendererProgram(int(RendererProgram::TilePlain) + std::clamp(sampleMode, 0, 2) * 2 +
                           (mask ? 1 : 0));
}

// Binds the fixed program for this case, or the general one, which takes the mode and the mask
// flag as uniforms. What was bound goes into boundTile_; setTileMask and the draws read their
// uniform locations there, so this call comes before them.
void CanvasRenderer::useTileProgram(int sampleMode, bool mask, float opacity) {
    RendererProgram id = tileVariant(sampleMode, mask);
    if (!fixedTilePrograms_ || !ensureProgram(id))
        id = RendererProgram::Tile;
    glUseProgram(ensureProgram(id));
    glUniform1i(uniformLocation(id, "uTexture"), 0);
    glUniform1i(uniformLocation(id, "uMask"), 1);
    glUniform1f(uniformLocation(id, "uOpacity"), opacity);
    if (id == RendererProgram::Tile) {
        glUniform1i(tileLoc_.sampleMode, sampleMode);
        glUniform1i(tileLoc_.hasMask, mask ? 1 : 0);
    }
    boundTile_ = {id, sampleMode, mask, opacity, uniformLocation(id, "uMVP"), uniformLocation(id, "uUVClip")};
}

// Does nothing while consecutive tiles agree on having a mask. The general program only flips a
// uniform, but the fixed ones change the program, and then the matrix and clip have to be set
// again, since uniforms belong to a program.
void CanvasRenderer::setTileMask(bool mask) {
    if (boundTile_.mask == mask)
        return;
    if (boundTile_.id == RendererProgram::Tile) {
        glUniform1i(tileLoc_.hasMask, mask ? 1 : 0);
        boundTile_.mask = mask;
        return;
    }
    useTileProgram(boundTile_.sampleMode, mask, boundTile_.opacity);
}

// Leaves the quad's vertex array bound for the run of tiles that follows; the caller unbinds it.
void CanvasRenderer::bindTileProgram(float opacity, bool mask) {
    useTileProgram(tileCache_.samplingMode() == 1 ? 1 : 0, mask, opacity);
    glBindVertexArray(quadVao_);
}

void CanvasRenderer::drawLayerTile(const std::shared_ptr<Tile>& tile, const TileDraw& draw) {
    // The mask copy of the program only where this tile has a mask tile in the cache.
    TileTextureEntry* mask = nullptr;
    if (draw.maskEnabled)
        mask = tileCache_.find(tileCacheKey(draw.slot | kMaskSlotBit, tile->tx(), tile->ty()));
    // Must precede setTileQuad: it may switch programs, and the matrix and clip would otherwise go
    // to the program bound before.
    setTileMask(mask != nullptr);
    if (!setTileQuad(*tile, draw.left, draw.top, draw.right, draw.bottom, draw.matrix, boundTile_.mvp,
                     boundTile_.uvClip))
        return;
    TileTextureEntry& entry = tileCache_.ensure(tile);
    // Fresh pixels also make the layer's proxy out of date, so it is marked here, at the moment
    // the tile's dirty flag is cleared and the change would otherwise be forgotten.
    if (tileCache_.isStale(entry, *tile)) {
        tileCache_.upload(tile);
        tile->markDirty(false);
        if (draw.layer)
            markProxyStale(draw.layer->identity);
    }
    if (mask) {
        tileCache_.touch(*mask);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mask->texture);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, entry.texture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CanvasRenderer::drawLayerTiles(TiledCanvas* pixels, const Rect& area, const TileDraw& draw) {
    pixels->visitTilesInRect(area, [&](const std::shared_ptr<Tile>& tile) { drawLayerTile(tile, draw); });
}

// Draws one pixel layer from its proxy or its tiles, then merges a running stroke on top. Folders,
// hidden layers and layers without pixels draw nothing.
void CanvasRenderer::drawLayerDirect(const RenderStack& stack, int index, const QMatrix4x4& viewProjection) {
    const RenderLayer& layer = stack.layers[size_t(index)];
    if (layer.kind != RenderLayer::Pixels || !layer.effectivelyVisible || !layer.pixels)
        return;
    tileCache_.setCurrentSlot(index);
    TileDraw draw;
    draw.layer = &layer;
    draw.slot = index;
    draw.matrix = viewProjection;
    Rect area = visibleRect_;
    float dx = 0.0f, dy = 0.0f;
    // A layer being moved is drawn with a shifted matrix, so the visible area shifts the other way
    // to find its tiles. With dx = 10.6 and area.x = 100 it starts at 100 - 11 - 2 = 87; the spare
    // 2 pixels on each side cover the rounding.
    if (liveMove_.index == index) {
        dx = liveMove_.dx;
        dy = liveMove_.dy;
        draw.matrix.translate(dx, dy);
        area.x -= int(std::lround(dx)) + 2;
        area.y -= int(std::lround(dy)) + 2;
        area.width += 4;
        area.height += 4;
    }
    // The canvas edges as the moved layer sees them: 30 pixels to the right on a canvas 1000 wide
    // gives -30 to 970. Pixels pushed past the canvas edge are cut off there instead of showing on
    // the workspace.
    draw.left = -dx;
    draw.top = -dy;
    draw.right = float(stack.width) - dx;
    draw.bottom = float(stack.height) - dy;
    draw.maskEnabled = layer.mask && layer.maskEnabled;
    // A stroke into a masked layer shows the mask as it is painted: tiles then.
    const LayerProxy* proxy = nullptr;
    if (frameUsesProxies_ && !(draw.maskEnabled && isStrokeTarget(index))) {
        const auto it = proxies_.find(layer.identity);
        if (it != proxies_.end() && it->second.colourTexture)
            proxy = &it->second;
    }
    if (proxy) {
        drawProxy(*proxy, layer.opacity, draw.maskEnabled, draw.matrix);
    } else {
        // drawLayerTile only looks mask tiles up in the cache, so they must be there before the
        // tiles are drawn; one that is missing means that its tile is drawn unmasked.
        if (draw.maskEnabled)
            syncMaskTiles(layer.mask, index | kMaskSlotBit, area);
        bindTileProgram(layer.opacity);
        drawLayerTiles(layer.pixels, area, draw);
        glBindVertexArray(0);
    }
    // The direct road merges only what plain source-over shows right: a Normal stroke that
    // neither erases, paints the mask nor keeps alpha (the frame's composite test sends the
    // others down the composite road).
    const LiveStroke& st = liveStroke_;
    if (isStrokeTarget(index) && !st.erase && !st.paintsMask && !st.alphaLock &&
        st.blendMode == BlendMode::Normal) {
        // During the merge visibleRect_ holds the shifted area of a moved layer; it is put back
        // because the next layers start from the real one.
        const Rect saved = visibleRect_;
        visibleRect_ = area;
        mergeStrokeLayer(st.canvas, st.opacity * layer.opacity, draw.maskEnabled ? layer.mask : nullptr,
                         index | kMaskSlotBit, draw.matrix, false);
        visibleRect_ = saved;
    }
}

// Draws one layer by itself into layerFbo_ in the order pixels, stroke, floating previews. The
// caller sets the tile cache's current slot first, as it selects the mask tiles and the previews.
// On return that framebuffer is still bound, the viewport is changed and blending is off.
void CanvasRenderer::renderLayerToFBO(TiledCanvas* pixels, TiledCanvas* mask, float opacity,
                                      const QMatrix4x4& matrix, int width, int height, const void* layer,
                                      bool useProxy, TiledCanvas* strokeCanvas, float strokeOpacity,
                                      float offsetX, float offsetY) {
    glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
    glViewport(0, 0, width, height);
    const float clear = maskImageOnWhite_ ? 1.0f : 0.0f;
    glClearColor(clear, clear, clear, clear);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const LayerProxy* proxy = nullptr;
    if (useProxy && layer) {
        const auto it = proxies_.find(layer);
        if (it != proxies_.end() && it->second.colourTexture)
            proxy = &it->second;
    }
    if (proxy) {
        drawProxy(*proxy, opacity, mask != nullptr, matrix);
    } else if (pixels) {
        const int slot = tileCache_.currentSlot();
        TileDraw draw;
        RenderLayer identityOnly; // the proxy to mark stale on an upload
        identityOnly.identity = layer;
        draw.layer = &identityOnly;
        draw.slot = slot;
        draw.matrix = matrix;
        // The offset moves only the cutting edges here. The shift of the pixels themselves has to
        // be in the matrix already.
        draw.left = -offsetX;
        draw.top = -offsetY;
        draw.right = float(pixels->width()) - offsetX;
        draw.bottom = float(pixels->height()) - offsetY;
        draw.maskEnabled = mask != nullptr;
        if (mask)
            syncMaskTiles(mask, slot | kMaskSlotBit, visibleRect_);
        bindTileProgram(opacity);
        drawLayerTiles(pixels, visibleRect_, draw);
        glBindVertexArray(0);
    }
    if (strokeCanvas)
        mergeStrokeLayer(strokeCanvas, strokeOpacity, mask, tileCache_.currentSlot() | kMaskSlotBit, matrix,
                         liveStroke_.erase);
    drawFloatingPreviews(matrix, opacity);
    glDisable(GL_BLEND);
}

// Stretches the proxy over the full canvas size, so its reduced resolution does not matter to the
// matrix. The mask is applied only if it is asked for and the proxy has a mask texture.
void CanvasRenderer::drawProxy(const LayerProxy& proxy, float opacity, bool withMask,
                               const QMatrix4x4& matrix) {
    if (!proxy.colourTexture)
        return;
    const bool mask = withMask && proxy.maskTexture;
    useTileProgram(2, mask, opacity); // proxies are stored premultiplied
    glUniform4f(boundTile_.uvClip, 0, 0, 0, 0);
    QMatrix4x4 mvp = matrix;
    mvp.scale(float(proxy.canvasWidth), float(proxy.canvasHeight));
    glUniformMatrix4fv(boundTile_.mvp, 1, GL_FALSE, mvp.constData());
    if (mask) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, proxy.maskTexture);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, proxy.colourTexture);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

// ---------------------------------------------------------------- workspace and frame

void CanvasRenderer::loadBackgroundImage() {
    // The attempt is made once, even if it finds nothing, so that frames do not go back to the
    // disk. A picture added later is not noticed by this renderer.
    if (backgroundTried_)
        return;
    backgroundTried_ = true;
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/assets/");
    for (const char* name : {"bg.png", "bg.jpg", "bg.jpeg"}) {
        QImage image(folder + QString::fromLatin1(name));
        if (image.isNull())
            continue;
        // Four bytes a pixel make each row a multiple of 4, which matches the unpack alignment set
        // below.
        image = image.convertToFormat(QImage::Format_RGBA8888);
        glGenTextures(1, &backgroundTexture_);
        glBindTexture(GL_TEXTURE_2D, backgroundTexture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.constBits());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D, 0);
        backgroundWidth_ = image.width();
        backgroundHeight_ = image.height();
        return;
    }
}

// Covers the viewport with blending off, so nothing of the earlier content shows through. Picture
// mode falls back to mode 0 when no picture could be loaded.
void CanvasRenderer::drawWorkspaceBackground(int width, int height) {
    const RendererProgram id = RendererProgram::Workspace;
    glDisable(GL_BLEND);
    glUseProgram(ensureProgram(id));
    glBindVertexArray(quadVao_);
    glUniform2f(uniformLocation(id, "uResolution"), float(width), float(height));
    int mode = workspace_.background;
    if (mode == 2) {
        loadBackgroundImage();
        if (backgroundTexture_) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, backgroundTexture_);
            glUniform1i(uniformLocation(id, "uBgTex"), 0);
            glUniform2f(uniformLocation(id, "uBgTexSize"), float(backgroundWidth_), float(backgroundHeight_));
        } else {
            mode = 0;
        }
    }
    if (mode != 2) {
        // The shader reads no picture then, but llvmpipe compiles a pass for each kind of
        // texture bound to the sampler's unit: whatever the last frame's overlays left there
        // cost a 50-100 ms compile on the first frame that met it (the one after a filter's OK
        // among them). Nothing bound is the same every frame.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glUniform1i(uniformLocation(id, "uMode"), mode);
    glUniform3f(uniformLocation(id, "uPlain"), workspace_.plain[0], workspace_.plain[1], workspace_.plain[2]);
    glUniform1i(uniformLocation(id, "uInnerShadow"), workspace_.shadow ? 1 : 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}

void CanvasRenderer::drawCanvasShadow(int canvasWidth, int canvasHeight, const QMatrix4x4& viewProjection,
                                      CanvasShape shape, float zoom) {
    const RendererProgram id = RendererProgram::Shadow;
    // Also guards the division by zoom below.
    if (zoom < 0.0001f || !ensureProgram(id))
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ensureProgram(id));
    // Dividing by zoom keeps the shadow the same size on screen: at zoom 0.5 the reach is 28
    // canvas pixels and the margin 32, so a canvas 1000 wide gets a quad 1064 wide that starts at
    // -32.
    const float reach = 14.0f / zoom;
    const float margin = reach + 4.0f;
    glUniformMatrix4fv(uniformLocation(id, "uMVP"), 1, GL_FALSE, viewProjection.constData());
    glUniform2f(uniformLocation(id, "uQuadOrigin"), -margin, -margin);
    glUniform2f(uniformLocation(id, "uQuadSize"), canvasWidth + 2 * margin, canvasHeight + 2 * margin);
    glUniform2f(uniformLocation(id, "uCanvasSize"), float(canvasWidth), float(canvasHeight));
    glUniform1i(uniformLocation(id, "uShape"), shape == CanvasShape::Round ? 1 : 0);
    glUniform2f(uniformLocation(id, "uLightDir"), 0.410365f, 0.911922f);
    glUniform1f(uniformLocation(id, "uSize"), reach);
    glUniform1f(uniformLocation(id, "uStrength"), 0.22f);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

void CanvasRenderer::drawCanvasOutline(int canvasWidth, int canvasHeight, const QMatrix4x4& viewProjection,
                                       CanvasShape shape, float zoom) {
    const RendererProgram id = RendererProgram::Outline;
    if (zoom < 0.0001f || !ensureProgram(id))
        return;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ensureProgram(id));
    // The quad is larger than the canvas by 3 screen pixels on each side, so that a line along the
    // edge is not cut off.
    const float margin = 3.0f / zoom;
    const Colour& c = workspace_.outlineColour;
    glUniformMatrix4fv(uniformLocation(id, "uMVP"), 1, GL_FALSE, viewProjection.constData());
    glUniform2f(uniformLocation(id, "uQuadOrigin"), -margin, -margin);
    glUniform2f(uniformLocation(id, "uQuadSize"), canvasWidth + 2 * margin, canvasHeight + 2 * margin);
    glUniform2f(uniformLocation(id, "uCanvasSize"), float(canvasWidth), float(canvasHeight));
    glUniform1i(uniformLocation(id, "uShape"), shape == CanvasShape::Round ? 1 : 0);
    glUniform1f(uniformLocation(id, "uWidth"), 1.0f);
    glUniform4f(uniformLocation(id, "uColour"), c.r, c.g, c.b, 1.0f);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

// Darkens the canvas with black at the given strength, in the shape of the paper. It sets the
// pane's viewport itself, so it can run after render, and strengths above 1 count as 1.
void CanvasRenderer::dimCanvasArea(const QMatrix4x4& viewProjection, int viewportWidth, int viewportHeight,
                                   int canvasWidth, int canvasHeight, bool round, float amount) {
    if (amount <= 0.0f || canvasWidth < 1 || canvasHeight < 1)
        return;
    applyPaneViewport(viewportWidth, viewportHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawPaper(canvasWidth, canvasHeight, viewProjection, round ? CanvasShape::Round : CanvasShape::Rectangle,
              Colour{0.0f, 0.0f, 0.0f, std::min(amount, 1.0f)});
    glDisable(GL_BLEND);
    // Ends as render does, with the pane's scissor test off, so that later drawing is not cut to
    // this pane.
    if (scissorOn_)
        glDisable(GL_SCISSOR_TEST);
}

} // namespace vesk
