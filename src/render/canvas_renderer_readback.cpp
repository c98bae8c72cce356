// The read-back ring: tiles the dab pass painted on the GPU brought back into their Tile
// objects through four persistent-mapped pixel-pack buffers, at most two reads in flight
// while painting and all four while draining; the tiles of the latest flush wait until a
// later flush no longer paints them, or the drain. Without persistent mapping every tile is
// read synchronously at the drain.
//
// GUI thread with the canvas context current. The only other threads are the copy workers,
// which touch nothing but disjoint tile pixels and the mapped buffer and are joined before
// the completion goes on.
#include "render/canvas_renderer.h"

#include "core/parallel_for.h"
#include "document/tiles/tile.h"

#include <QDebug>

#include <cstring>
#include <limits>

namespace vesk {

namespace {

constexpr GLuint64 kFenceWaitNs = 100000000; // 100 ms

uint64_t tileBytes(const Tile& tile) {
    return uint64_t(tile.size()) * uint64_t(tile.size()) * 4;
}

// The tile made writable: paged in, and handed off by a running save first.
uint8_t* writableTile(Tile& tile) {
    return tile.pixelsForWrite();
}

} // namespace

int CanvasRenderer::tilesPerReadbackSlot(uint64_t byteCount) {
    if (byteCount == 0 || byteCount > kReadbackSlotBytes)
        return 0;
    return int(kReadbackSlotBytes / byteCount);
}

bool CanvasRenderer::readbacksInFlight() const {
    for (const ReadbackSlot& slot : readbackSlots_) {
        if (slot.fence)
            return true;
    }
    return false;
}

bool CanvasRenderer::ensureReadbackBuffer(int index) {
    if (!pboReadback_)
        return false;
    ReadbackSlot& slot = readbackSlots_[size_t(index)];
    if (slot.buffer && slot.mapped)
        return true;
    glGenBuffers(1, &slot.buffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    const GLbitfield flags = GL_MAP_READ_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glBufferStorage(GL_PIXEL_PACK_BUFFER, GLsizeiptr(kReadbackSlotBytes), nullptr,
                    flags | GL_CLIENT_STORAGE_BIT);
    void* mapped = readbackFault_ == ReadbackFault::MapFailure
                       ? nullptr
                       : glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(kReadbackSlotBytes), flags);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (!mapped) {
        deleteBuffer(slot.buffer);
        releaseReadbackRing();
        pboReadback_ = false;
        qDebug().noquote() << "[perf] pbo readback unavailable - using sync fallback";
        return false;
    }
    slot.mapped = static_cast<const uint8_t*>(mapped);
    slot.capacity = kReadbackSlotBytes;
    return true;
}

bool CanvasRenderer::startReadback(int index, bool drain) {
    ReadbackSlot& slot = readbackSlots_[size_t(index)];
    if (slot.fence || pendingReadbacks_.empty() || !ensureReadbackBuffer(index))
        return false;
    slot.entries.clear();
    uint64_t offset = 0;
    for (auto& [key, pending] : pendingReadbacks_) {
        if (pending.claimed || (!drain && pending.generation == flushGeneration_) || !pending.texture ||
            !pending.tile)
            continue;
        const uint64_t bytes = tileBytes(*pending.tile);
        if (bytes > slot.capacity)
            continue; // only the synchronous read takes it
        if (offset + bytes > slot.capacity)
            break;
        pending.claimed = true;
        slot.entries.push_back(
            ReadbackEntry{key, pending.texture, pending.tile, pending.owner, pending.generation, offset, bytes});
        offset += bytes;
    }
    if (slot.entries.empty())
        return false;
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (const ReadbackEntry& e : slot.entries) {
        glBindTexture(GL_TEXTURE_2D, e.texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, reinterpret_cast<void*>(uintptr_t(e.offset)));
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    slot.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    slot.sequence = ++readbackSequence_;
    glFlush();
    return true;
}

void CanvasRenderer::noteTileReadBack(uint64_t key, Tile& tile) {
    // The pixels changed: a new revision (other panes upload them again, signatures move on)
    // and a change-log entry; this renderer's texture already holds them.
    tile.recordWrite();
    tile.markDirty(false);
    if (TileTextureEntry* entry = tileCache_.find(key)) {
        entry->serial = tile.serial();
        entry->revision = tile.revision();
    }
}

void CanvasRenderer::copyReadEntries(ReadbackSlot& slot) {
    struct Copy {
        uint8_t* to;
        const uint8_t* from;
        uint64_t bytes;
    };
    std::vector<Copy> copies;
    std::vector<std::pair<uint64_t, std::shared_ptr<Tile>>> copied;
    for (ReadbackEntry& e : slot.entries) {
        auto it = pendingReadbacks_.find(e.key);
        if (it == pendingReadbacks_.end())
            continue;
        it->second.claimed = false;
        if (it->second.generation != e.generation || it->second.tile != e.tile)
            continue; // painted again since: read again later
        // Paging and the save hand-off are settled here, so the workers never block.
        uint8_t* pixels = writableTile(*e.tile);
        copies.push_back(Copy{pixels, slot.mapped + e.offset, e.bytes});
        copied.emplace_back(e.key, e.owner);
        pendingReadbacks_.erase(it);
    }
    parallel::forEachIndex(int64_t(copies.size()), 8, 8, [&](int64_t i) {
        const Copy& c = copies[size_t(i)];
        std::memcpy(c.to, c.from, size_t(c.bytes));
    });
    for (auto& [key, tile] : copied)
        noteTileReadBack(key, *tile);
    slot.entries.clear();
}

void CanvasRenderer::completeReadback(int index, bool wait) {
    ReadbackSlot& slot = readbackSlots_[size_t(index)];
    if (!slot.fence)
        return;
    GLenum result = GL_WAIT_FAILED;
    if (readbackFault_ != ReadbackFault::WaitFailure) {
        if (!wait) {
            result = glClientWaitSync(slot.fence, 0, 0);
            if (result != GL_ALREADY_SIGNALED && result != GL_CONDITION_SATISFIED)
                return;
        } else {
            result = glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNs);
            while (result == GL_TIMEOUT_EXPIRED)
                result = glClientWaitSync(slot.fence, 0, kFenceWaitNs);
        }
    }
    glDeleteSync(slot.fence);
    slot.fence = nullptr;
    if (result == GL_WAIT_FAILED) {
        // The buffer may never have been filled: nothing is copied, and the tiles stay
        // pending for a later read or the synchronous one at the drain.
        for (const ReadbackEntry& e : slot.entries) {
            auto it = pendingReadbacks_.find(e.key);
            if (it != pendingReadbacks_.end())
                it->second.claimed = false;
        }
        slot.entries.clear();
        if (readbackFault_ == ReadbackFault::WaitFailure || wait) {
            // A wait that fails once fails again: read the rest synchronously from now on.
            releaseReadbackRing();
            pboReadback_ = false;
        }
        return;
    }
    copyReadEntries(slot);
}

void CanvasRenderer::serviceReadbacks() {
    if (!pboReadback_)
        return;
    for (int i = 0; i < kReadbackSlotCount; ++i)
        completeReadback(i, false);
    if (pendingReadbacks_.empty() || !pboReadback_)
        return;
    int inFlight = 0;
    for (const ReadbackSlot& slot : readbackSlots_)
        inFlight += slot.fence ? 1 : 0;
    for (int i = 0; i < kReadbackSlotCount && inFlight < kReadbackServiceInFlight; ++i) {
        if (readbackSlots_[size_t(i)].fence)
            continue;
        if (!startReadback(i, false))
            break;
        ++inFlight;
    }
}

void CanvasRenderer::drainReadbacks() {
    readbackDrained_ = true;
    if (pendingReadbacks_.empty() && !readbacksInFlight())
        return;
    while (pboReadback_) {
        for (int i = 0; i < kReadbackSlotCount; ++i) {
            if (!readbackSlots_[size_t(i)].fence)
                startReadback(i, true);
        }
        int oldest = -1;
        for (int i = 0; i < kReadbackSlotCount; ++i) {
            const ReadbackSlot& slot = readbackSlots_[size_t(i)];
            if (slot.fence && (oldest < 0 || slot.sequence < readbackSlots_[size_t(oldest)].sequence))
                oldest = i;
        }
        if (oldest < 0)
            break;
        completeReadback(oldest, true);
    }
    // The synchronous road for whatever is left (everything without persistent mapping),
    // with the bookkeeping of a ring read.
    glActiveTexture(GL_TEXTURE0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (auto& [key, pending] : pendingReadbacks_) {
        if (!pending.texture || !pending.tile)
            continue;
        uint8_t* pixels = writableTile(*pending.tile);
        glBindTexture(GL_TEXTURE_2D, pending.texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        noteTileReadBack(key, *pending.tile);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    pendingReadbacks_.clear();
}

void CanvasRenderer::releaseReadbackRing() {
    for (ReadbackSlot& slot : readbackSlots_) {
        if (slot.fence)
            glDeleteSync(slot.fence);
        slot.fence = nullptr;
        if (slot.buffer) {
            if (slot.mapped) {
                glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer);
                glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
                glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            }
            deleteBuffer(slot.buffer);
        }
        for (const ReadbackEntry& e : slot.entries) {
            auto it = pendingReadbacks_.find(e.key);
            if (it != pendingReadbacks_.end())
                it->second.claimed = false;
        }
        slot.mapped = nullptr;
        slot.capacity = 0;
        slot.sequence = 0;
        slot.entries.clear();
    }
}

} // namespace vesk
