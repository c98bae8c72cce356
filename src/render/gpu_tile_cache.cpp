/*
 * Keeps one texture per tile and slot and refreshes it when the tile changes. A renderer sets the
 * slot, then calls sync, which goes through ensure for a missing entry and through upload for a
 * stale one. Both record the tile's serial and revision, which the next staleness check compares.
 * The frame counter stamps entries on use, and trim reads those stamps to choose what to delete.
 * bytesHeld_ grows in ensure and shrinks in removeEntry, so entries have to be added and removed
 * through these.
 */
#include "render/gpu_tile_cache.h"

#include "document/tiles/tiled_canvas.h"

#include <algorithm>

namespace vesk {

const uint8_t* GpuTileCache::residentBytes(const std::shared_ptr<Tile>& tile) {
    // The read gate stamps the tile's last use and pages it in when it is not resident.
    return tile->pixelsForRead();
}

// Acts on the bound 2D texture, so the caller binds first.
void GpuTileCache::applySampling() {
    const GLint filter = samplingMode_ == 1 ? GL_LINEAR : GL_NEAREST;
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// Clamps other values, so 5 becomes 1. Filtering is stored in each texture, so the cached ones are
// bound and changed one by one. Without OpenGL functions only the mode is kept, and ensure applies
// it to textures made later.
void GpuTileCache::setSampling(int mode) {
    mode = std::clamp(mode, 0, 1);
    if (mode == samplingMode_)
        return;
    samplingMode_ = mode;
    if (!gl_)
        return;
    for (auto& [key, entry] : entries_) {
        gl_->glBindTexture(GL_TEXTURE_2D, entry.texture);
        applySampling();
    }
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
}

// A hit only refreshes the frame stamp: it neither compares revisions nor binds the texture, which
// is why sync checks for staleness and upload binds for itself. The returned reference survives
// later insertions, since unordered_map does not move its elements, but not the removal of this
// entry.
TileTextureEntry& GpuTileCache::ensure(const std::shared_ptr<Tile>& tile) {
    const uint64_t key = tileCacheKey(currentSlot_, tile->tx(), tile->ty());
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.lastUsedFrame = frame_;
        return it->second;
    }
    TileTextureEntry entry;
    gl_->glGenTextures(1, &entry.texture);
    gl_->glBindTexture(GL_TEXTURE_2D, entry.texture);
    applySampling();
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 is ever filled, so the texture is limited to it.
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    const int n = tile->size();
    const bool rgba8 = tile->isRgba8();
    const uint8_t* bytes = residentBytes(tile);
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, rgba8 ? GL_RGBA8 : GL_RGBA16F, n, n, 0, GL_RGBA,
                      rgba8 ? GL_UNSIGNED_BYTE : GL_HALF_FLOAT, bytes);
    ++uploads_;
    entry.tx = tile->tx();
    entry.ty = tile->ty();
    entry.serial = tile->serial();
    entry.revision = tile->revision();
    entry.lastUsedFrame = frame_;
    entry.bytes = uint32_t(tile->byteSize());
    bytesHeld_ += entry.bytes;
    tile->markDirty(false);
    return entries_.emplace(key, entry).first->second;
}

// Writes into the existing storage, so the entry's byte count and bytesHeld_ stay as they are.
void GpuTileCache::upload(const std::shared_ptr<Tile>& tile) {
    TileTextureEntry& entry = ensure(tile);
    gl_->glBindTexture(GL_TEXTURE_2D, entry.texture);
    const int n = tile->size();
    const bool rgba8 = tile->isRgba8();
    const uint8_t* bytes = residentBytes(tile);
    gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, n, n, GL_RGBA, rgba8 ? GL_UNSIGNED_BYTE : GL_HALF_FLOAT,
                         bytes);
    ++uploads_;
    entry.serial = tile->serial();
    entry.revision = tile->revision();
}

bool GpuTileCache::sync(const std::shared_ptr<Tile>& tile, TileTextureEntry** entryOut) {
    TileTextureEntry* entry = &ensure(tile);
    bool uploaded = false;
    // An entry ensure has just made carries the tile's current serial and revision, so it is not
    // uploaded a second time.
    if (isStale(*entry, *tile)) {
        upload(tile);
        tile->markDirty(false);
        uploaded = true;
    }
    if (entryOut)
        *entryOut = entry;
    return uploaded;
}

TileTextureEntry* GpuTileCache::find(uint64_t key) {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

const TileTextureEntry* GpuTileCache::find(uint64_t key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void GpuTileCache::removeEntry(std::unordered_map<uint64_t, TileTextureEntry>::iterator it) {
    if (gl_ && it->second.texture)
        gl_->glDeleteTextures(1, &it->second.texture);
    // Limited to what is held, so the unsigned total cannot wrap below zero.
    bytesHeld_ -= std::min<uint64_t>(bytesHeld_, it->second.bytes);
    entries_.erase(it);
}

// Candidates are gathered first because removing entries while walking the map would invalidate
// the loop. In frame 10, only entries last used in frame 8 or earlier qualify. If too few do, the
// cache stays over budget.
void GpuTileCache::trim(const std::function<bool(uint64_t)>& pinned) {
    if (bytesHeld_ <= budget_)
        return;
    std::vector<std::pair<uint64_t, uint64_t>> candidates; // last use, key
    for (const auto& [key, entry] : entries_) {
        if (entry.lastUsedFrame + 1 < frame_ && !(pinned && pinned(key)))
            candidates.emplace_back(entry.lastUsedFrame, key);
    }
    std::sort(candidates.begin(), candidates.end());
    // Going below the budget leaves room for new tiles before the next trim: a budget of 1000
    // bytes is trimmed to 900.
    const uint64_t target = budget_ - budget_ / 10;
    for (const auto& [lastUse, key] : candidates) {
        if (bytesHeld_ <= target)
            break;
        removeEntry(entries_.find(key));
    }
}

void GpuTileCache::removeSlot(int slot) {
    // Keys hold only 16 bits of the slot, so the argument is cut the same way before comparing.
    const int wanted = slot & 0xFFFF;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Taken before the removal, which invalidates only the erased iterator.
        auto next = std::next(it);
        if (tileCacheSlotOf(it->first) == wanted)
            removeEntry(it);
        it = next;
    }
}

void GpuTileCache::removeTiles(int slot, const std::vector<TileKey>& keys) {
    for (const TileKey& k : keys) {
        auto it = entries_.find(tileCacheKey(slot, k.tx, k.ty));
        if (it != entries_.end())
            removeEntry(it);
    }
}

// The frame counter, upload count, slot and sampling mode carry on unchanged.
void GpuTileCache::clear() {
    if (gl_) {
        for (auto& [key, entry] : entries_) {
            if (entry.texture)
                gl_->glDeleteTextures(1, &entry.texture);
        }
    }
    entries_.clear();
    bytesHeld_ = 0;
}

Colour GpuTileCache::samplePixel(const TiledCanvas& canvas, int x, int y) {
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height())
        return {};
    const int n = canvas.tileSize();
    const int tx = tileIndexOf(x, n);
    const int ty = tileIndexOf(y, n);
    // A texture can outlive its tile in the cache, so the canvas is asked first and a removed tile
    // reads as transparent.
    if (!canvas.findTile(tx, ty))
        return {};
    TileTextureEntry* entry = find(tileCacheKey(currentSlot_, tx, ty));
    if (!entry)
        return {};
    // Counts as a use, so trim spares the entry in this frame and the next.
    entry->lastUsedFrame = frame_;
    uint8_t px[4] = {0, 0, 0, 0};
    // Reads a single texel at the position inside the tile: x 300 in column 1 of 256-pixel tiles
    // is texel 44. Half-float tiles are converted to bytes too, so their values are clamped to
    // 0..1 and rounded to 1/255 steps.
    gl_->glGetTextureSubImage(entry->texture, 0, x - n * tx, y - n * ty, 0, 1, 1, 1, GL_RGBA,
                              GL_UNSIGNED_BYTE, sizeof px, px);
    return Colour{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
}

} // namespace vesk
