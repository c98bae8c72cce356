// The live stroke merge: the stroke buffer shown merged into its layer with every
// stroke-level pass the commit runs on the CPU, so the picture does not change on release.
#include "render/canvas_renderer.h"
#include "render/view_scale.h"

#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"
#include "document/tiles/tiled_canvas.h"

#include <QDebug>

#include <cmath>

namespace vesk {

namespace {

// Shows the unfinished stroke over its layer by one of two routes. A plain stroke has its tiles
// drawn straight into the bound framebuffer with blend factors chosen for erase, alpha lock or
// normal paint. A stroke with wet edges, a blend mode, a texture or a dual tip is first gathered
// in a viewport-sized scratch image, with the second tip's coverage in another, and then
// composited by one full-viewport quad. The scratch images live on the renderer between calls and
// are rebuilt when the viewport size changes. If the composite program or the merge framebuffer
// can't be had, the stroke falls back to the direct route.
GLuint makeScratchTexture(QOpenGLFunctions_4_5_Core* gl, GLenum format, int width, int height) {
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Taps that step past the viewport's border repeat the edge texel instead of wrapping round to
    // the opposite side.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Immutable storage with a single level: a size change needs a new texture, and the minifying
    // filter above must be one that asks for no mipmaps.
    gl->glTexStorage2D(GL_TEXTURE_2D, 1, format, width, height);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A framebuffer around texture; false when the driver calls it incomplete.
bool attach(QOpenGLFunctions_4_5_Core* gl, GLuint& fbo, GLuint texture) {
    // The framebuffer object is made once and given the new texture after a resize. It is left
    // bound, so callers rebind their own target afterwards, whether or not the check succeeds.
    if (!fbo)
        gl->glGenFramebuffers(1, &fbo);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

} // namespace

// Used by both routes of mergeStrokeLayer: the caller picks the target, viewport and blend state
// first, since nothing here sets them. A null mask draws the stroke unmasked, and so does a tile
// for which the mask has no tile at the same position.
void CanvasRenderer::drawStrokeTiles(TiledCanvas* strokeCanvas, float opacity, TiledCanvas* mask,
                                     int maskSlot, const QMatrix4x4& matrix) {
    bindTileProgram(opacity);
    const int savedSlot = tileCache_.currentSlot();
    const float right = float(strokeCanvas->width());
    const float bottom = float(strokeCanvas->height());
    strokeCanvas->visitTilesInRect(visibleRect_, [&](const std::shared_ptr<Tile>& tile) {
        // The program (mask copy or not) is settled before the quad's uniforms go into it.
        const std::shared_ptr<Tile> maskTile = mask ? mask->findTile(tile->tx(), tile->ty()) : nullptr;
        setTileMask(maskTile != nullptr);
        // A refused quad skips just this tile, before its texture is synced.
        if (!setTileQuad(*tile, 0.0f, 0.0f, right, bottom, matrix, boundTile_.mvp, boundTile_.uvClip))
            return;
        // Set again for each drawn tile, because a masked tile before it leaves maskSlot current.
        tileCache_.setCurrentSlot(kStrokeBufferSlot);
        TileTextureEntry* entry = nullptr;
        tileCache_.sync(tile, &entry);
        if (maskTile) {
            tileCache_.setCurrentSlot(maskSlot);
            TileTextureEntry* maskEntry = nullptr;
            tileCache_.sync(maskTile, &maskEntry);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, maskEntry->texture);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, entry->texture);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    });
    // The cache's current slot is shared state, so the caller's choice is put back once the visit
    // ends.
    tileCache_.setCurrentSlot(savedSlot);
    glBindVertexArray(0);
}

// Fills the dual coverage image for the composite shader. dual.dabs is a flat list of triples,
// canvas x and y first, and each surviving triple becomes one instance of the quad. Program and
// texture bindings are not put back; mergeStrokeLayer sets its own after this call.
void CanvasRenderer::renderDualCoverage(const QMatrix4x4& matrix, int width, int height) {
    const RendererProgram id = RendererProgram::DualTip;
    const LiveStroke::Dual& dual = liveStroke_.dual;
    if (dual.dabs.size() < 3 || !dualCoverageFbo_ || !ensureProgram(id))
        return;
    if (!dualVao_) {
        glGenVertexArrays(1, &dualVao_);
        glGenBuffers(1, &dualInstanceVbo_);
        glBindVertexArray(dualVao_);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
        glEnableVertexAttribArray(0);
        // The quad's vertices are 16 bytes apart and the first two floats are read. Attribute 2
        // takes the 12-byte dab triple and, with divisor 1, advances once per instance rather than
        // once per vertex.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, dualInstanceVbo_);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        glVertexAttribDivisor(2, 1);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    const float diameter = dual.size > 1.0f ? dual.size : 1.0f;
    // Half the diagonal of the tip's square, so the box holds the tip at whatever angle it is
    // turned: a diameter of 20 gives 10 * 1.414, about 14.1.
    const float reach = diameter / 2.0f * 1.4142135f;
    // Dabs whose box maps wholly outside the viewport are dropped.
    std::vector<float> kept;
    kept.reserve(dual.dabs.size());
    // The k + 2 bound ignores an incomplete triple at the end: 7 floats give dabs at 0 and 3, and
    // the last float is left out.
    for (size_t k = 0; k + 2 < dual.dabs.size(); k += 3) {
        const float x = dual.dabs[k];
        const float y = dual.dabs[k + 1];
        // All four corners are mapped because a rotated view can make a different corner the
        // extreme one. The result is in clip coordinates, where the viewport spans -1 to 1; a box
        // that just touches an edge is kept.
        float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
        for (const auto& [cx, cy] : {std::pair{x - reach, y - reach}, std::pair{x + reach, y - reach},
                                     std::pair{x - reach, y + reach}, std::pair{x + reach, y + reach}}) {
            const QVector3D p = matrix.map(QVector3D(cx, cy, 0.0f));
            minX = std::min(minX, p.x());
            maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
        if (maxX < -1.0f || minX > 1.0f || maxY < -1.0f || minY > 1.0f)
            continue;
        kept.insert(kept.end(), {x, y, dual.dabs[k + 2]});
    }
    GLuint texture = 0;
    float levels = 1.0f;
    if (dual.tipKind == 2 && dual.stamp) {
        int complete = 0;
        texture = stampLevelsTexture(dual.stamp, &complete);
        // At least 1, so the shader isn't handed a level count of zero when no level is complete
        // yet.
        levels = float(std::max(complete, 1));
    }

    // This pass runs in the middle of mergeStrokeLayer, so the state it changes is read here and
    // restored at the end.
    GLboolean blendWas = glIsEnabled(GL_BLEND);
    GLint framebuffer = 0, viewport[4] = {0, 0, 0, 0}, srcRgb = 0, dstRgb = 0, srcA = 0, dstA = 0;
    GLint equationRgb = 0, equationA = 0;
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstA);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &equationRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &equationA);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);

    glBindFramebuffer(GL_FRAMEBUFFER, dualCoverageFbo_);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    // GL_MAX ignores the blend factors. Two overlapping dabs of 0.5 stay at 0.5 with it, while the
    // screen branch builds them up to 0.5 * (1 - 0.5) + 0.5 = 0.75.
    if (dual.combineMax) {
        glBlendEquation(GL_MAX);
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE); // screen: 1 - (1 - a)(1 - b)
    }
    // With no dab in view the clear above still counts: the coverage is zero instead of the
    // previous frame's.
    if (!kept.empty()) {
        glUseProgram(ensureProgram(id));
        glUniformMatrix4fv(uniformLocation(id, "uMVP"), 1, GL_FALSE, matrix.constData());
        glUniform1f(uniformLocation(id, "uRadius"), diameter / 2.0f);
        glUniform1i(uniformLocation(id, "uTipType"), dual.tipKind);
        glUniform1f(uniformLocation(id, "uHardness"), dual.hardness);
        glUniform1i(uniformLocation(id, "uStampTexture"), 0);
        glUniform1f(uniformLocation(id, "uStampMipLevels"), levels);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindBuffer(GL_ARRAY_BUFFER, dualInstanceVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kept.size() * sizeof(float)), kept.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindVertexArray(dualVao_);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(kept.size() / 3));
        glBindVertexArray(0);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The equation matters as much as the factors: mergeStrokeLayer resets only the factors, so a
    // GL_MAX left behind would carry over into the composite and later draws.
    glBlendEquationSeparate(GLenum(equationRgb), GLenum(equationA));
    glBlendFuncSeparate(GLenum(srcRgb), GLenum(dstRgb), GLenum(srcA), GLenum(dstA));
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (blendWas)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

// Expects blending enabled with premultiplied source-over factors, which a normal stroke on the
// direct route uses as they are. Both routes leave those factors set on return, and the isolated
// one also rebinds the caller's draw framebuffer and viewport. A null stroke canvas draws nothing.
void CanvasRenderer::mergeStrokeLayer(TiledCanvas* strokeCanvas, float opacity, TiledCanvas* mask,
                                      int maskSlot, const QMatrix4x4& matrix, bool erase) {
    if (!strokeCanvas)
        return;
    const LiveStroke& st = liveStroke_;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2];
    const int h = viewport[3];

    // Erasing, painting on a mask and alpha lock take precedence over the brush's blend mode; such
    // strokes are put down with fixed blend factors instead.
    const bool blendPass = st.blendMode != BlendMode::Normal && !erase && !st.paintsMask && !st.alphaLock;
    const bool textureOn = st.texture.on && st.texture.depth > 0.0f && st.texture.asset &&
                           st.texture.asset->width >= 1 && st.texture.asset->height >= 1 &&
                           st.texture.asset->hasPixels();
    // Needs at least one whole dab triple, and for tip kind 2 a stamp whose levels exist;
    // otherwise the stroke is shown without the second tip.
    bool dualOn = st.dual.on && st.dual.size >= 1.0f &&
                  (st.dual.tipKind != 2 || (st.dual.stamp && st.dual.stamp->hasLevels())) &&
                  st.dual.dabs.size() >= 3 && w > 0 && h > 0;
    const bool wantsMerge = (st.wetEdges || blendPass || textureOn || dualOn) && w > 0 && h > 0;
    const GLuint program = wantsMerge ? ensureProgram(RendererProgram::StrokeComposite) : 0;
    bool isolated = wantsMerge && program;

    // Read before the scratch targets are built, because attach leaves its own framebuffer bound.
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    if (dualOn && (dualCoverageWidth_ != w || dualCoverageHeight_ != h || !dualCoverageFbo_)) {
        deleteTexture(dualCoverageTex_);
        dualCoverageTex_ = makeScratchTexture(this, GL_R16F, w, h);
        dualCoverageWidth_ = w;
        dualCoverageHeight_ = h;
        if (!attach(this, dualCoverageFbo_, dualCoverageTex_)) {
            qWarning("dual coverage FBO incomplete");
            deleteFramebuffer(dualCoverageFbo_);
            // A zero width can't match w, so the next call that wants the dual tip tries again.
            dualCoverageWidth_ = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    }
    // Without a coverage target the second tip is dropped, but wantsMerge is already settled, so
    // the stroke still takes the isolated route.
    dualOn = dualOn && dualCoverageFbo_;
    if (isolated && (strokeMergeWidth_ != w || strokeMergeHeight_ != h || !strokeMergeFbo_)) {
        deleteTexture(strokeMergeTex_);
        // The destination copy must match the viewport too. It is dropped here and made again only
        // when a blend mode needs it.
        deleteTexture(strokeDstTex_);
        strokeMergeTex_ = makeScratchTexture(this, GL_RGBA16F, w, h);
        strokeMergeWidth_ = w;
        strokeMergeHeight_ = h;
        if (!attach(this, strokeMergeFbo_, strokeMergeTex_)) {
            qWarning("stroke merge FBO incomplete");
            deleteFramebuffer(strokeMergeFbo_);
            strokeMergeWidth_ = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    }
    isolated = isolated && strokeMergeFbo_;
    lastMergeIsolated_ = isolated;

    if (!isolated) {
        // Erase scales the layer by 1 - source alpha: at 0.25 it keeps 0.75 of colour and alpha.
        // Alpha lock weights the paint by the alpha already there and leaves that alpha alone:
        // source 0.8 with alpha 0.8 over 0.2 with alpha 0.5 gives 0.8 * 0.5 + 0.2 * 0.2 = 0.44,
        // alpha still 0.5.
        if (erase)
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
        else if (st.alphaLock)
            glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        drawStrokeTiles(strokeCanvas, opacity, mask, maskSlot, matrix);
        if (erase || st.alphaLock)
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        return;
    }

    // Texture and dual tip bite the coverage before the opacity, as the commit does.
    const bool holdBack = textureOn || dualOn;
    // A blend mode needs the colour underneath as shader input, and a texture can't be dependably
    // sampled while it is being drawn to, so the target is copied first. The copy starts at the
    // viewport's origin, which puts a pane's corner at texel 0, 0 like the merge image.
    if (blendPass) {
        if (!strokeDstTex_)
            strokeDstTex_ = makeScratchTexture(this, GL_RGBA16F, w, h);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
        glBindTexture(GL_TEXTURE_2D, strokeDstTex_);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], w, h);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, strokeMergeFbo_);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Opacity goes in once, here or through uStrokeOpacity below. Applied in both places, 0.5
    // would come out as 0.25.
    drawStrokeTiles(strokeCanvas, holdBack ? 1.0f : opacity, mask, maskSlot, matrix);
    if (dualOn)
        renderDualCoverage(matrix, w, h);

    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The shader's result already includes the copied destination, so it replaces the pixels;
    // blending it again would count the layer twice.
    if (blendPass)
        glDisable(GL_BLEND);
    else if (erase)
        glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    else if (st.alphaLock)
        glBlendFuncSeparate(GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    const RendererProgram id = RendererProgram::StrokeComposite;
    auto at = [&](const char* name) { return uniformLocation(id, name); };
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, strokeMergeTex_);
    glUniform1i(at("uTexture"), 0);
    glActiveTexture(GL_TEXTURE1);
    // Without a blend mode this also clears the mask texture that drawStrokeTiles may have left on
    // unit 1.
    glBindTexture(GL_TEXTURE_2D, blendPass ? strokeDstTex_ : 0);
    glUniform1i(at("uDst"), 1);
    glUniform2f(at("uTexel"), 1.0f / float(std::max(w, 1)), 1.0f / float(std::max(h, 1)));
    // The rim width is held in canvas pixels (capped as the commit caps it); the shader
    // rounds each tap to whole canvas pixels and scales it to the screen.
    const float zoom = canvasAxisDevicePixels(matrix, w, h);
    glUniform1f(at("uTapPx"), std::min(st.wetRimRadius, 64.0f));
    glUniform1f(at("uTapZoom"), zoom);
    glUniform1f(at("uFill"), st.wetFill);
    glUniform1i(at("uWet"), st.wetEdges ? 1 : 0);
    glUniform1f(at("uStrokeOpacity"), holdBack ? opacity : 1.0f);
    glUniform1i(at("uDualOn"), dualOn ? 1 : 0);
    glUniform1i(at("uDualCov"), 3);
    if (dualOn) {
        glUniform1i(at("uDualModeM"), int(st.dual.mode));
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, dualCoverageTex_);
    }
    glUniform1i(at("uSTexOn"), textureOn ? 1 : 0);
    glUniform1i(at("uStrokePattern"), 2);
    if (textureOn) {
        const LiveStroke::Texture& t = st.texture;
        bool invertible = false;
        const QMatrix4x4 inverse = matrix.inverted(&invertible);
        // Three viewport corners taken back to canvas pixels: an origin and the edge vectors
        // across and up. They tie the pattern to the canvas while the view pans, zooms or turns.
        // If the view runs from canvas x 400 to 900, c00.x is 400 and cdx.x is 500, so halfway
        // across is 650.
        const QVector3D c00 = inverse.map(QVector3D(-1, -1, 0));
        const QVector3D cdx = inverse.map(QVector3D(1, -1, 0)) - c00;
        const QVector3D cdy = inverse.map(QVector3D(-1, 1, 0)) - c00;
        glUniform2f(at("uSTexC00"), c00.x(), c00.y());
        glUniform2f(at("uSTexCdx"), cdx.x(), cdx.y());
        glUniform2f(at("uSTexCdy"), cdy.x(), cdy.y());
        glUniform2f(at("uSTexTile"), t.tileX, t.tileY);
        glUniform2f(at("uSTexPhase"), t.phaseX, t.phaseY);
        glUniform2f(at("uSTexOffset"), t.offsetX, t.offsetY);
        // Degrees to radians with the sign turned: a rotation of 90 gives about -1.571, so cosine
        // 0 and sine -1.
        const float a = -t.rotation * 0.017453292f;
        glUniform1f(at("uSTexRotCos"), std::cos(a));
        glUniform1f(at("uSTexRotSin"), std::sin(a));
        glUniform1f(at("uSTexBright"), t.brightness);
        glUniform1f(at("uSTexContrast"), t.contrast);
        glUniform1i(at("uSTexInvert"), t.invert ? 1 : 0);
        glUniform1i(at("uSTexMode"), int(t.mode));
        glUniform1f(at("uSTexDepth"), t.depth);
        glUniform1i(at("uSTexIsColour"), t.asset->hasColour() ? 1 : 0);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, textureAssetTexture(t.asset));
    }
    // Mode 0 also covers a stroke whose brush has a blend mode that erase, mask painting or alpha
    // lock has overruled.
    glUniform1i(at("uMode"), blendPass ? int(st.blendMode) : 0);
    glUniform1f(at("uOneCoatBand"), st.oneCoatBand);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    // Empties the extra units so the scratch images are not still bound there when a later call
    // draws or copies into them.
    for (GLenum unit : {GL_TEXTURE3, GL_TEXTURE2, GL_TEXTURE1}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // Only the blend-mode pass switched blending off; the other passes still have it on from the
    // merge.
    if (blendPass)
        glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace vesk
