// Overlays the canvas view draws after a frame: the move tool's floating pixels, the brush
// ring, the quick-mask tint or the greyscale mask preview, and the selection-mask texture the
// preview and the dab pass read.
#include "render/canvas_renderer.h"

#include "document/selection/selection.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"

#include <QPolygonF>
#include <QTransform>

#include <cstring>

namespace vesk {

// Keeps one texture for floating pictures and leaves it bound on unit 0. Pixels are uploaded again
// only when the key or the size differs from the last upload, so a caller that edits the pixels in
// place must pass a new cacheKey or the old picture stays on screen.
void CanvasRenderer::bindFloatingImage(const uchar* rgba, int width, int height, quint64 cacheKey,
                                       bool linear) {
    // True when the texture existed before this call; a newly generated name has no storage, so it
    // must take the upload path whatever the key says.
    const bool fresh = floatingImageTexture_ != 0;
    if (!floatingImageTexture_)
        glGenTextures(1, &floatingImageTexture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, floatingImageTexture_);
    if (!fresh || floatingImageKey_ != cacheKey || floatingImageWidth_ != width ||
        floatingImageHeight_ != height) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With a single level uploaded, capping the level range at 0 keeps the texture complete
        // under any minifying filter.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        floatingImageKey_ = cacheKey;
        floatingImageWidth_ = width;
        floatingImageHeight_ = height;
    }
    // The filter is set outside the upload test because it is not part of the key: the same cached
    // picture can be drawn smooth in one call and nearest in the next.
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// Draws the picture with its top-left corner at canvas position x, y, reusing the tile program.
// Missing pixels or an empty size draw nothing.
void CanvasRenderer::drawFloatingImage(const uchar* rgba, int width, int height, quint64 cacheKey, int x,
                                       int y, const QMatrix4x4& viewProjection, float opacity) {
    // useTileProgram builds the tile program it draws with.
    if (!initialised_ || !rgba || width <= 0 || height <= 0)
        return;
    const bool smooth = tileCache_.samplingMode() == 1;
    bindFloatingImage(rgba, width, height, cacheKey, smooth);
    useTileProgram(smooth ? 1 : 0, false, opacity);
    // The quad spans 0 to 1, and the scale reaches its corners before the translation does. A 200
    // by 100 picture at (50, 30) therefore runs from (50, 30) to (250, 130) in canvas units.
    QMatrix4x4 mvp = viewProjection;
    mvp.translate(float(x), float(y));
    mvp.scale(float(width), float(height));
    glUniformMatrix4fv(boundTile_.mvp, 1, GL_FALSE, mvp.constData());
    glUniform4f(boundTile_.uvClip, 0, 0, 0, 0);
    glEnable(GL_BLEND);
    // Source factor ONE treats the program's output as premultiplied; SRC_ALPHA here would
    // multiply by alpha twice and darken soft edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    // Puts back the straight-alpha blend function that the other draws here also leave behind.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
}

// No matrix is passed: the program places the ring from the centre, the two radii and the
// resolution, so these must share one coordinate space. Zero or negative opacity, or a program
// that fails to build, draws nothing.
void CanvasRenderer::drawBrushCircle(float centreX, float centreY, float innerRadius, float outerRadius,
                                     int viewportWidth, int viewportHeight, float opacity) {
    if (!initialised_ || opacity <= 0.0f)
        return;
    const GLuint program = ensureProgram(RendererProgram::Ring);
    if (!program)
        return;
    const RendererProgram id = RendererProgram::Ring;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform2f(uniformLocation(id, "uCentre"), centreX, centreY);
    glUniform1f(uniformLocation(id, "uInnerRadius"), innerRadius);
    glUniform1f(uniformLocation(id, "uOuterRadius"), outerRadius);
    glUniform2f(uniformLocation(id, "uResolution"), float(viewportWidth), float(viewportHeight));
    glUniform1f(uniformLocation(id, "uOpacity"), opacity);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

// Makes the selection's bytes available as a one-channel texture on the given unit and returns
// whether it did. On false nothing has been bound, so the caller must not switch on sampling of
// it. An upload goes through whichever unit is active on entry and leaves that unit unbound; unit
// 0 is active on a true return.
bool CanvasRenderer::uploadSelectionMask(const Selection* selection, GLenum textureUnit) {
    if (!initialised_ || !selection || !selection->hasBytes())
        return false;
    const std::vector<uint8_t>& bytes = selection->mask();
    const int w = selection->width();
    const int h = selection->height();
    // The upload reads w times h bytes straight from the vector, so a buffer of another length
    // would be read past its end or land skewed.
    if (bytes.size() != size_t(w) * size_t(h))
        return false;
    // The dab pass makes its own upload into the same texture name at stroke start; a texture
    // that is no longer the one cached here is treated as unknown.
    const bool known = selectionMaskTexture_ && selectionMaskSourceTexture_ == selectionMaskTexture_;
    // The cached copy counts as current only if the selection object, its size and its revision
    // all match. Two draws of one selection at revision 7 upload once; an edit that moves it to 8
    // uploads again.
    const bool current = known && selectionMaskSource_ == selection && selectionMaskSourceWidth_ == w &&
                         selectionMaskSourceHeight_ == h &&
                         selectionRevision_ == int64_t(selection->revision());
    if (!current) {
        // glTexSubImage2D can't resize storage, so a texture of another size or of unknown origin
        // is dropped, and the branch below allocates a new one once the name is zero.
        if (selectionMaskTexture_ &&
            (!known || selectionMaskSourceWidth_ != w || selectionMaskSourceHeight_ != h))
            deleteTexture(selectionMaskTexture_);
        // Rows are w single bytes with no padding. At the usual alignment of 4, a mask 5 pixels
        // wide would be read with a stride of 8 and shear.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (selectionMaskTexture_) {
            glBindTexture(GL_TEXTURE_2D, selectionMaskTexture_);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, bytes.data());
        } else {
            glGenTextures(1, &selectionMaskTexture_);
            glBindTexture(GL_TEXTURE_2D, selectionMaskTexture_);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, bytes.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glBindTexture(GL_TEXTURE_2D, 0);
        selectionMaskSource_ = selection;
        selectionMaskSourceTexture_ = selectionMaskTexture_;
        selectionMaskSourceWidth_ = w;
        selectionMaskSourceHeight_ = h;
        selectionRevision_ = int64_t(selection->revision());
        // The dab pass must not take this texture for the stroke's own upload.
        selectionMaskBytes_ = nullptr;
        ++selectionMaskUploads_;
    }
    glActiveTexture(textureUnit);
    glBindTexture(GL_TEXTURE_2D, selectionMaskTexture_);
    glActiveTexture(GL_TEXTURE0);
    return true;
}

// Copies the table into the renderer and makes no GL call; the next overlay draw with the
// adjustment on uploads it. A null table keeps the earlier entries and changes just the switch. A
// non-null one must hold as many bytes as quickMaskTable_.
void CanvasRenderer::setQuickMaskAdjustment(const uint8_t* table, bool on) {
    if (table)
        std::memcpy(quickMaskTable_.data(), table, quickMaskTable_.size());
    quickMaskTableOn_ = on;
    quickMaskTableChanged_ = true;
}

// Draws the canvas's tiles that meet the visible rectangle. The caller must already have bound the
// framebuffer, the quick-mask program and the quad, and set the mode and blending; this sets just
// the matrix and the texture on unit 0.
void CanvasRenderer::drawOverlayTiles(TiledCanvas* canvas, int slot, const QMatrix4x4& viewProjection) {
    const GLint mvpLocation = uniformLocation(RendererProgram::QuickMask, "uMVP");
    // The tile cache works on one current slot at a time, so the caller's slot is put back at the
    // end; otherwise later lookups would go to the overlay's entries.
    const int savedSlot = tileCache_.currentSlot();
    tileCache_.setCurrentSlot(slot);
    glActiveTexture(GL_TEXTURE0);
    canvas->visitTilesInRect(visibleRect_, [&](const std::shared_ptr<Tile>& tile) {
        TileTextureEntry& entry = tileCache_.ensure(tile);
        // Only stale tiles are uploaded, and the dirty flag is cleared after the upload, so an
        // unchanged tile costs just a bind and a draw.
        if (tileCache_.isStale(entry, *tile)) {
            tileCache_.upload(tile);
            tile->markDirty(false);
        }
        tileCache_.touch(entry);
        const float size = float(tile->size());
        QMatrix4x4 mvp = viewProjection;
        // Tile indices become canvas units by multiplying with the tile size: at size 256, tile
        // (3, -1) covers x from 768 to 1024 and y from -256 to 0.
        mvp.translate(float(tile->tx()) * size, float(tile->ty()) * size);
        mvp.scale(size, size);
        glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvp.constData());
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    });
    tileCache_.setCurrentSlot(savedSlot);
}

// Gathers coverage off screen, then colours it in one quad on the target. Without a mask canvas
// the gathering steps are skipped and the preview reads previewSelection instead; with neither
// source nothing is drawn.
void CanvasRenderer::renderQuickMaskOverlay(TiledCanvas* maskCanvas, int slot,
                                            const QMatrix4x4& viewProjection, int viewportWidth,
                                            int viewportHeight, CanvasShape shape, unsigned targetFramebuffer,
                                            const Selection* adjustmentClip, MaskOverlay mode,
                                            const Selection* previewSelection, int canvasWidth,
                                            int canvasHeight, const MaskFloat* maskFloat) {
    const RendererProgram id = RendererProgram::QuickMask;
    if (!initialised_ || viewportWidth <= 0 || viewportHeight <= 0)
        return;
    if (!maskCanvas && (!previewSelection || !previewSelection->hasBytes()))
        return;
    const GLuint program = ensureProgram(id);
    if (!program)
        return;
    // A mask canvas overrides the size passed in; the caller's canvasWidth and canvasHeight count
    // only for a preview taken from a selection.
    if (maskCanvas) {
        canvasWidth = maskCanvas->width();
        canvasHeight = maskCanvas->height();
    }
    const int w = viewportWidth;
    const int h = viewportHeight;
    auto at = [&](const char* name) { return uniformLocation(id, name); };

    // 1. The layer texture is the viewport-space coverage buffer.
    ensureCompositeTargets(w, h);
    glUseProgram(program);
    glBindVertexArray(quadVao_);
    glUniform1i(at("uTexture"), 0);
    glUniform4f(glGetUniformLocation(program, "uUVClip"), 0, 0, 0, 0);
    glUniform2f(at("uViewportOrigin"), 0.0f, 0.0f);
    // glClear and draws both obey the scissor, so a rectangle left on would keep old coverage
    // outside it. The state found here is restored at the end.
    const bool scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);

    if (maskCanvas) {
        // 2. The mask's coverage, tile by tile.
        glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
        glViewport(0, 0, w, h);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        glUniform1i(at("uMode"), 0);
        drawOverlayTiles(maskCanvas, slot, viewProjection);

        // 3. A stroke still being painted into the quick mask shows before its commit.
        if (liveStroke_.canvas && liveStroke_.targetLayer == kQuickMaskSlot) {
            // The stroke is blended over the committed coverage, so it must follow the tile pass,
            // which overwrites with blending off.
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUniform1i(at("uMode"), 3);
            glUniform1f(at("uSrcOpacity"), liveStroke_.opacity);
            glUniform1i(at("uSrcPremul"), 0);
            drawOverlayTiles(liveStroke_.canvas, kStrokeBufferSlot, viewProjection);
            glDisable(GL_BLEND);
        }

        // 4. A picture floating over the quick mask.
        if (maskFloat && maskFloat->pixels && maskFloat->width > 0 && maskFloat->height > 0) {
            QPolygonF quad;
            for (const QPointF& p : maskFloat->corners)
                quad << p;
            QTransform unitToQuad;
            // Fails when the corners don't form a usable quad, for instance when they collapse;
            // the floating picture is then left out and the rest of the overlay still draws.
            if (QTransform::squareToQuad(quad, unitToQuad)) {
                bindFloatingImage(maskFloat->pixels, maskFloat->width, maskFloat->height, maskFloat->cacheKey,
                                  true);
                // The unit quad is mapped onto the four corners, perspective included, and then
                // into view space, so skewed or distorted pictures need no extra geometry.
                const QMatrix4x4 mvp = viewProjection * QMatrix4x4(unitToQuad);
                glUniformMatrix4fv(at("uMVP"), 1, GL_FALSE, mvp.constData());
                glUniform1f(at("uSrcOpacity"), 1.0f);
                glUniform1i(at("uSrcPremul"), maskFloat->premultiplied ? 1 : 0);
                if (maskFloat->cut) {
                    glEnable(GL_BLEND);
                    // A cut adds nothing and scales what is there by one minus the source alpha:
                    // coverage 0.8 under alpha 0.25 becomes 0.6.
                    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
                    glUniform1i(at("uMode"), 3);
                } else if (maskFloat->blendMode != uint8_t(BlendMode::Normal)) {
                    // Other blend modes need the coverage beneath as an input, but a texture can't
                    // be sampled while it is being rendered to, so the framebuffer is copied first
                    // and read from unit 3.
                    GLuint& copy = quickMaskTextures_[1];
                    glActiveTexture(GL_TEXTURE3);
                    if (!copy)
                        glGenTextures(1, &copy);
                    glBindTexture(GL_TEXTURE_2D, copy);
                    // Storage is allocated again only when the viewport size changes; otherwise
                    // the copy overwrites the existing texels.
                    if (coverageCopyWidth_ != w || coverageCopyHeight_ != h) {
                        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 0, 0, w, h, 0);
                        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
                        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
                        coverageCopyWidth_ = w;
                        coverageCopyHeight_ = h;
                    } else {
                        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
                    }
                    glActiveTexture(GL_TEXTURE0);
                    glUniform1i(at("uDstCov"), 3);
                    glUniform1i(at("uBlendMode"), int(maskFloat->blendMode));
                    glUniform2f(at("uViewport"), float(w), float(h));
                    glUniform1i(at("uMode"), 4);
                    // The program receives the destination through uDstCov, so its output replaces
                    // the coverage; fixed-function blending on top would count the destination
                    // twice.
                    glDisable(GL_BLEND);
                } else {
                    glEnable(GL_BLEND);
                    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                    glUniform1i(at("uMode"), 3);
                }
                glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
                glDisable(GL_BLEND);
                glActiveTexture(GL_TEXTURE3);
                glBindTexture(GL_TEXTURE_2D, 0);
                glActiveTexture(GL_TEXTURE0);
            }
        }
    }

    // 5. The display pass: one quad over the canvas.
    glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
    applyPaneViewport(w, h);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUniform1i(at("uMode"), mode == MaskOverlay::Preview ? 2 : 1);
    glUniform1i(at("uPreviewFromSel"), maskCanvas ? 0 : 1);
    glUniform1i(at("uSelMask"), 2);
    // Uniform values persist in the program between draws, so a clip switched on for an earlier
    // frame must be switched off here before the test below may enable it.
    glUniform1i(at("uSelMaskOn"), 0);
    if (!maskCanvas)
        uploadSelectionMask(previewSelection, GL_TEXTURE2);
    glUniform2f(at("uViewport"), float(w), float(h));
    // The off-screen passes used origin zero; the target may show this pane at an offset, so the
    // origin is now the pane's position.
    glUniform2f(at("uViewportOrigin"), float(paneX_), float(paneY_));
    glUniform2f(at("uCanvasSize"), float(canvasWidth), float(canvasHeight));
    glUniform4f(at("uRuby"), 0.85f, 0.10f, 0.12f, 0.5f);
    const bool round = shape == CanvasShape::Round;
    glUniform1i(at("uCircleClip"), round ? 1 : 0);
    if (round) {
        // Half the width and half the height serve as separate radii: a 400 by 300 canvas gets
        // centre (200, 150) and radii 200 and 150, an ellipse rather than a circle.
        glUniform2f(at("uCircleCentre"), float(canvasWidth) * 0.5f, float(canvasHeight) * 0.5f);
        glUniform1f(at("uCircleRadius"), float(canvasWidth) * 0.5f);
        glUniform1f(at("uEllipseRadiusY"), float(canvasHeight) * 0.5f);
    }
    if (quickMaskTableOn_) {
        GLuint& table = quickMaskTextures_[0];
        glActiveTexture(GL_TEXTURE1);
        if (!table) {
            glGenTextures(1, &table);
            glBindTexture(GL_TEXTURE_2D, table);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            // A new texture has no contents, so the upload is forced even if the table itself has
            // not changed since it was set.
            quickMaskTableChanged_ = true;
        } else {
            glBindTexture(GL_TEXTURE_2D, table);
        }
        if (quickMaskTableChanged_) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 256, 1, 0, GL_RED, GL_UNSIGNED_BYTE,
                         quickMaskTable_.data());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            quickMaskTableChanged_ = false;
        }
        glActiveTexture(GL_TEXTURE0);
        glUniform1i(at("uLut"), 1);
        // The upload comes last in the test, so it runs only when a clip applies, and the clip is
        // enabled only if it succeeds. Unit 2 is free here because the preview selection takes it
        // only when there is no mask canvas.
        if (maskCanvas && adjustmentClip && adjustmentClip->hasBytes() &&
            uploadSelectionMask(adjustmentClip, GL_TEXTURE2))
            glUniform1i(at("uSelMaskOn"), 1);
    }
    glUniform1i(at("uLutOn"), quickMaskTableOn_ ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    // Bound only now because a selection upload above works through unit 0 and leaves it empty;
    // binding the coverage earlier could lose it.
    glBindTexture(GL_TEXTURE_2D, layerTex_);
    // Stretches the unit quad over the whole canvas, so the display pass touches no pixel outside
    // the canvas.
    QMatrix4x4 mvp = viewProjection;
    mvp.scale(float(canvasWidth), float(canvasHeight));
    glUniformMatrix4fv(at("uMVP"), 1, GL_FALSE, mvp.constData());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE2}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    // Drops the scissor used for the pane first, then turns the test back on only if it was on at
    // entry, so the caller gets its own state back.
    if (scissorOn_)
        glDisable(GL_SCISSOR_TEST);
    if (scissorWasOn)
        glEnable(GL_SCISSOR_TEST);
}

} // namespace vesk
