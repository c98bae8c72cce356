// The brush assets as textures: stamp levels, tone planes and texture assets, uploaded once
// per renderer and shared by the dab pass and the live stroke merge. An entry belongs to its
// asset only while the weak reference still names that object and the asset's generation is
// the one uploaded, so an asset edited in place is uploaded again and a new asset at a freed
// address never inherits an old texture.
#include "render/canvas_renderer.h"

#include "brush/stamp_texture.h"
#include "brush/texture_asset.h"

namespace vesk {

namespace {

void setTextureParameters(QOpenGLFunctions_4_5_Core* gl, GLint wrap) {
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
}

} // namespace

GLuint CanvasRenderer::textureAssetTexture(const std::shared_ptr<const TextureAsset>& asset) {
    if (!asset || asset->width <= 0 || asset->height <= 0 || !asset->hasPixels())
        return 0;
    const size_t plane = size_t(asset->width) * size_t(asset->height);
    const bool colour = asset->hasColour() && asset->colourPixels.size() >= plane * 4;
    if (!colour && asset->greyPixels.size() < plane)
        return 0;
    BrushTextureEntry* entry = nullptr;
    if (brushTextureEntry(assetTextures_, asset, asset->generation, entry))
        return entry->texture;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (colour) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, asset->width, asset->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     asset->colourPixels.data());
    } else {
        // Grey rows are one byte a pixel: an odd width is not four-byte aligned.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, asset->width, asset->height, 0, GL_RED, GL_UNSIGNED_BYTE,
                     asset->greyPixels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    setTextureParameters(this, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    entry->texture = texture;
    return texture;
}

// Level k occupies rows k * size .. (k + 1) * size - 1. Only the complete levels from the
// first are uploaded: a short plane would be read past its end.
GLuint CanvasRenderer::stampLevelsTexture(const std::shared_ptr<const StampTexture>& stamp, int* levelsOut) {
    *levelsOut = 0;
    if (!stamp || !stamp->hasLevels())
        return 0;
    const int levels = stamp->completeLevels();
    if (levels <= 0)
        return 0;
    BrushTextureEntry* entry = nullptr;
    if (brushTextureEntry(stampTextures_, stamp, stamp->generation, entry)) {
        *levelsOut = entry->levels;
        return entry->texture;
    }
    const int size = stamp->size;
    const size_t plane = size_t(size) * size_t(size);
    std::vector<uint8_t> stacked;
    stacked.reserve(plane * size_t(levels));
    for (int k = 0; k < levels; ++k) {
        const std::vector<uint8_t>& level = stamp->levels[size_t(k)];
        stacked.insert(stacked.end(), level.begin(), level.begin() + std::ptrdiff_t(plane));
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size * levels, 0, GL_RED, GL_UNSIGNED_BYTE, stacked.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    setTextureParameters(this, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    entry->texture = texture;
    entry->levels = levels;
    *levelsOut = levels;
    return texture;
}

GLuint CanvasRenderer::tonePlaneTexture(const std::shared_ptr<const StampTexture>& stamp) {
    if (!stamp || !stamp->hasTone || stamp->size <= 0 ||
        stamp->tone.size() < size_t(stamp->size) * size_t(stamp->size))
        return 0;
    BrushTextureEntry* entry = nullptr;
    if (brushTextureEntry(tonePlaneTextures_, stamp, stamp->generation, entry))
        return entry->texture;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, stamp->size, stamp->size, 0, GL_RED, GL_UNSIGNED_BYTE,
                 stamp->tone.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    setTextureParameters(this, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    entry->texture = texture;
    return texture;
}

} // namespace vesk
