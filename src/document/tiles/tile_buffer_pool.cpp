#include "document/tiles/tile_buffer_pool.h"

#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace vesk::tilebuffers {

namespace {

// Enough for the tiles a large dab reaches in a few samples, with their before-images.
constexpr size_t kMaxHeldBytes = size_t(32) << 20;
// Smaller buffers are cheap to make and are not what this pool is for.
constexpr size_t kLeastPooledBytes = size_t(64) << 10;

struct Pool {
    std::mutex lock;
    std::vector<PixelBytes> buffers;
    size_t held = 0;

    bool takeInto(size_t n, PixelBytes& out) {
        std::lock_guard guard(lock);
        for (size_t i = buffers.size(); i-- > 0;) {
            if (buffers[i].size() == n) {
                out = std::move(buffers[i]);
                buffers[i] = std::move(buffers.back());
                buffers.pop_back();
                held -= n;
                return true;
            }
        }
        return false;
    }
};

// Never destroyed: tiles owned by static objects go after the statics of this file.
Pool& pool() {
    static Pool* const p = new Pool;
    return *p;
}

} // namespace

PixelBytes take(size_t n) {
    PixelBytes out;
    if (n >= kLeastPooledBytes && pool().takeInto(n, out))
        return out;
    return PixelBytes(n);
}

PixelBytes takeZeroed(size_t n) {
    PixelBytes out;
    if (n >= kLeastPooledBytes && pool().takeInto(n, out)) {
        std::memset(out.data(), 0, n);
        return out;
    }
    return zeroedPixelBytes(n);
}

void give(PixelBytes&& buffer) {
    const size_t n = buffer.size();
    if (n < kLeastPooledBytes || buffer.capacity() != n)
        return;
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    if (p.held + n > kMaxHeldBytes)
        return; // freed by the caller's vector
    p.held += n;
    p.buffers.push_back(std::move(buffer));
}

void clear() {
    std::vector<PixelBytes> gone;
    {
        Pool& p = pool();
        std::lock_guard guard(p.lock);
        gone.swap(p.buffers);
        p.held = 0;
    }
}

size_t heldBytes() {
    Pool& p = pool();
    std::lock_guard guard(p.lock);
    return p.held;
}

} // namespace vesk::tilebuffers
