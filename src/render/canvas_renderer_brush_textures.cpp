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

// One texture of one level, linear filtering. Rows are uploaded byte-aligned: one-byte
// pixels of an odd width are not four-byte aligned.
GLuint uploadTexture(QOpenGLFunctions_4_5_Core* gl, GLint internalFormat, int width, int height,
                     GLenum format, const void* pixels, GLint wrap) {
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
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
    entry->texture = colour ? uploadTexture(this, GL_RGBA8, asset->width, asset->height, GL_RGBA,
                                            asset->colourPixels.data(), GL_REPEAT)
                            : uploadTexture(this, GL_R8, asset->width, asset->height, GL_RED,
                                            asset->greyPixels.data(), GL_REPEAT);
    return entry->texture;
}

GLuint CanvasRenderer::textureAssetGreyTexture(const std::shared_ptr<const TextureAsset>& asset) {
    if (!asset || asset->width <= 0 || asset->height <= 0 || !asset->hasPixels())
        return 0;
    BrushTextureEntry* entry = nullptr;
    if (brushTextureEntry(assetGreyTextures_, asset, asset->generation, entry))
        return entry->texture;
    entry->texture =
        uploadTexture(this, GL_R8, asset->width, asset->height, GL_RED, asset->greyPixels.data(), GL_REPEAT);
    return entry->texture;
}

void CanvasRenderer::dropTextureAsset(const void* asset) {
    for (BrushTextureMap* map : {&assetTextures_, &assetGreyTextures_}) {
        const auto it = map->find(asset);
        if (it == map->end())
            continue;
        if (initialised_)
            deleteTexture(it->second.texture);
        map->erase(it);
    }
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
    entry->texture =
        uploadTexture(this, GL_R8, size, size * levels, GL_RED, stacked.data(), GL_CLAMP_TO_EDGE);
    entry->levels = levels;
    *levelsOut = levels;
    return entry->texture;
}

GLuint CanvasRenderer::tonePlaneTexture(const std::shared_ptr<const StampTexture>& stamp) {
    if (!stamp || !stamp->hasTone || stamp->size <= 0 ||
        stamp->tone.size() < size_t(stamp->size) * size_t(stamp->size))
        return 0;
    BrushTextureEntry* entry = nullptr;
    if (brushTextureEntry(tonePlaneTextures_, stamp, stamp->generation, entry))
        return entry->texture;
    entry->texture =
        uploadTexture(this, GL_R8, stamp->size, stamp->size, GL_RED, stamp->tone.data(), GL_CLAMP_TO_EDGE);
    return entry->texture;
}

} // namespace vesk
