// Floating previews: pixels displaced from their layer, drawn with it on the composite road.
#include "render/canvas_renderer.h"

#include <QPolygonF>
#include <QTransform>

namespace vesk {

// Keeps an image in a slot for drawFloatingPreviews, which draws it when the layer at layerIndex
// is the tile cache's current one. Corners are canvas points going round the quad, beginning with
// the image's first pixel. The call resets the slot to its plain four-corner form, so a mesh has
// to be set after it, not before.
void CanvasRenderer::setFloatingLayer(const uchar* rgba, int width, int height, quint64 cacheKey,
                                      const QPointF corners[4], int layerIndex, float opacity, int slot,
                                      bool premultiplied, bool erase) {
    if (slot < 0)
        return;
    // Unusable input switches the slot off but keeps its texture, cache key and size, so the same
    // picture can come back without an upload. A slot past the end holds nothing yet, and the list
    // is not grown for it.
    if (!initialised_ || !rgba || width <= 0 || height <= 0 || layerIndex < 0) {
        if (slot < int(floatingSlots_.size()))
            floatingSlots_[size_t(slot)].layerIndex = -1;
        return;
    }
    ensureFloatQuadProgram();
    if (slot >= int(floatingSlots_.size()))
        floatingSlots_.resize(size_t(slot) + 1);
    FloatingSlot& s = floatingSlots_[size_t(slot)];
    if (!s.texture) {
        glGenTextures(1, &s.texture);
        s.cacheKey = ~cacheKey; // forces the first upload
    }
    // The key stands for the pixels and for their alpha form: new content of the same size shows
    // only when the key changes too.
    if (s.cacheKey != cacheKey || s.width != width || s.height != height) {
        std::vector<uchar> converted;
        const uchar* pixels = rgba;
        if (!premultiplied) {
            converted.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
            for (size_t i = 0; i < converted.size(); i += 4) {
                const unsigned a = converted[i + 3];
                // Rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                // The alpha byte stays as it is.
                for (size_t c = 0; c < 3; ++c)
                    converted[i + c] = uchar((converted[i + c] * a + 127) / 255);
            }
            pixels = converted.data();
        }
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // With a transparent border, linear sampling at the picture's rim fades to nothing instead
        // of smearing the last row or column outwards.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        const float transparent[4] = {0, 0, 0, 0};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, transparent);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        s.cacheKey = cacheKey;
        s.width = width;
        s.height = height;
    }
    for (int i = 0; i < 4; ++i)
        s.corners[i] = corners[i];
    s.layerIndex = layerIndex;
    s.opacity = opacity;
    s.erase = erase;
    s.quadMode = false;
    s.mesh.clear();
}

// Shows a texture that already lives in GL, at a whole-pixel canvas position. Only its name is
// stored, so it has to stay valid for as long as the slot is drawn. The slot's own uploaded
// texture is left alone; setFloatingLayer turns quadMode off to go back to it.
void CanvasRenderer::setFloatingTexture(unsigned texture, int width, int height, int x, int y, int layerIndex,
                                        float opacity, int slot) {
    if (slot < 0)
        return;
    if (!initialised_ || !texture || width <= 0 || height <= 0 || layerIndex < 0) {
        if (slot < int(floatingSlots_.size()))
            floatingSlots_[size_t(slot)].layerIndex = -1;
        return;
    }
    if (slot >= int(floatingSlots_.size()))
        floatingSlots_.resize(size_t(slot) + 1);
    FloatingSlot& s = floatingSlots_[size_t(slot)];
    s.quadTexture = texture;
    s.width = width;
    s.height = height;
    s.quadX = x;
    s.quadY = y;
    s.layerIndex = layerIndex;
    s.opacity = opacity;
    s.quadMode = true;
}

// Copies a triangle list of four floats a vertex, so the caller's array may go away afterwards.
// The slot must exist already. Passing no vertices returns it to the four-corner quad.
void CanvasRenderer::setFloatingMesh(int slot, const float* vertices, int vertexCount) {
    if (slot < 0 || slot >= int(floatingSlots_.size()))
        return;
    FloatingSlot& s = floatingSlots_[size_t(slot)];
    if (!vertices || vertexCount <= 0) {
        s.mesh.clear();
        return;
    }
    ensureFloatMeshProgram();
    s.mesh.assign(vertices, vertices + size_t(vertexCount) * 4);
}

// Draws premultiplied pixels with the tile program. It ends with blending off and the
// straight-alpha function set, so a caller that goes on drawing premultiplied layers has to set
// both again.
void CanvasRenderer::drawFloatingQuadTexture(unsigned texture, int width, int height, int x, int y,
                                             const QMatrix4x4& matrix, float opacity) {
    // useTileProgram builds the tile program it draws with.
    if (!initialised_ || !texture || width <= 0 || height <= 0)
        return;
    useTileProgram(tileCache_.samplingMode() == 1 ? 1 : 0, false, opacity);
    QMatrix4x4 mvp = matrix;
    mvp.translate(float(x), float(y));
    mvp.scale(float(width), float(height));
    glUniformMatrix4fv(boundTile_.mvp, 1, GL_FALSE, mvp.constData());
    glUniform4f(boundTile_.uvClip, 0, 0, 0, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(quadVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
}

// Picks the previews by the tile cache's current slot, so the caller sets that slot first. They
// are drawn in slot order, later ones over earlier ones. On return the premultiplied blend
// function is set, even when the last preview was an eraser.
void CanvasRenderer::drawFloatingPreviews(const QMatrix4x4& matrix, float opacity) {
    const int current = tileCache_.currentSlot();
    for (const FloatingSlot& s : floatingSlots_) {
        if (s.layerIndex != current)
            continue;
        const float alpha = opacity * s.opacity;
        if (s.quadMode) {
            if (s.quadTexture) {
                drawFloatingQuadTexture(s.quadTexture, s.width, s.height, s.quadX, s.quadY, matrix, alpha);
                // The layer's own draw goes on with premultiplied blending.
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            }
            continue;
        }
        if (!s.texture)
            continue;
        glEnable(GL_BLEND);
        // An eraser adds no colour and scales what is there: a source alpha of 0.25 leaves 75% of
        // the target's colour and alpha.
        if (s.erase)
            glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
        else
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        if (!s.mesh.empty() && ensureProgram(RendererProgram::FloatMesh)) {
            const RendererProgram id = RendererProgram::FloatMesh;
            glUseProgram(ensureProgram(id));
            glUniformMatrix4fv(uniformLocation(id, "uMVP"), 1, GL_FALSE, matrix.constData());
            glUniform1i(uniformLocation(id, "uTex"), 0);
            glUniform1f(uniformLocation(id, "uOpacity"), alpha);
            glBindVertexArray(floatMeshVao_);
            glBindBuffer(GL_ARRAY_BUFFER, floatMeshVbo_);
            const size_t bytes = s.mesh.size() * sizeof(float);
            // All meshes share one buffer that only grows. Six vertices take 24 floats, or 96
            // bytes; a later, smaller mesh overwrites the front, and the draw count keeps the
            // stale rest out.
            if (bytes > floatMeshCapacity_) {
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), s.mesh.data(), GL_STREAM_DRAW);
                floatMeshCapacity_ = bytes;
            } else {
                glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), s.mesh.data());
            }
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(s.mesh.size() / 4));
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            continue;
        }
        if (!ensureProgram(RendererProgram::FloatQuad))
            continue;
        QTransform canvasToUv;
        QPolygonF quad;
        for (const QPointF& p : s.corners)
            quad << p;
        // Maps corners 0 to 3 to (0,0), (1,0), (1,1) and (0,1): for a 100 by 50 quad at (10, 20),
        // canvas point (60, 45) becomes (0.5, 0.5). A collapsed quad has no such mapping and is
        // skipped.
        if (!QTransform::quadToSquare(quad, canvasToUv))
            continue;
        // Column-major mat3 of h = M (x, y, 1).
        const float m[9] = {float(canvasToUv.m11()), float(canvasToUv.m12()), float(canvasToUv.m13()),
                            float(canvasToUv.m21()), float(canvasToUv.m22()), float(canvasToUv.m23()),
                            float(canvasToUv.m31()), float(canvasToUv.m32()), float(canvasToUv.m33())};
        // A strip needs the corners as 0, 1, 3, 2; taken in ring order its two triangles would
        // overlap and leave part of the quad empty.
        const float strip[8] = {float(s.corners[0].x()), float(s.corners[0].y()), float(s.corners[1].x()),
                                float(s.corners[1].y()), float(s.corners[3].x()), float(s.corners[3].y()),
                                float(s.corners[2].x()), float(s.corners[2].y())};
        const RendererProgram id = RendererProgram::FloatQuad;
        glUseProgram(ensureProgram(id));
        glUniformMatrix4fv(uniformLocation(id, "uMVP"), 1, GL_FALSE, matrix.constData());
        glUniformMatrix3fv(uniformLocation(id, "uCanvasToUV"), 1, GL_FALSE, m);
        glUniform1i(uniformLocation(id, "uTex"), 0);
        glUniform1f(uniformLocation(id, "uOpacity"), alpha);
        glBindVertexArray(floatQuadVao_);
        glBindBuffer(GL_ARRAY_BUFFER, floatQuadVbo_);
        glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof strip, strip);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace vesk
