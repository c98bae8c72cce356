/*
 * Keeps sampled canvas colours and alphas for a window around the area in use, so they survive
 * while that area moves or grows. prepare chooses the window and must come before store, whose
 * index is a row-major position in the current window. An index taken before the window moved no
 * longer fits.
 */
#include "tools/lasso_paint_sample_cache.h"

#include <algorithm>

namespace vesk {

void LassoPaintSampleCache::prepare(const Rect& rect, const Key& key, int canvasWidth, int canvasHeight) {
    if (valid_ && key_ == key && rect.x >= rect_.x && rect.y >= rect_.y && rect.right() <= rect_.right() &&
        rect.bottom() <= rect_.bottom())
        return;
    // A margin of half the size, at least 128, spares a rebuild for each small growth. With x =
    // 300, width 400 and a canvas 800 wide, the window spans 100 to 800. The 64-bit sums cannot
    // overflow.
    const int64_t gx = std::max<int64_t>(128, rect.width / 2);
    const int64_t gy = std::max<int64_t>(128, rect.height / 2);
    const int64_t x0 = std::max<int64_t>(0, int64_t(rect.x) - gx);
    const int64_t y0 = std::max<int64_t>(0, int64_t(rect.y) - gy);
    const int64_t x1 = std::min<int64_t>(canvasWidth, int64_t(rect.x) + rect.width + gx);
    const int64_t y1 = std::min<int64_t>(canvasHeight, int64_t(rect.y) + rect.height + gy);
    if (rect.isEmpty() || x1 <= x0 || y1 <= y0) {
        valid_ = false;
        return;
    }
    const Rect next{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
    const size_t n = size_t(next.width) * size_t(next.height);
    std::vector<uint32_t> colours(key.colours ? n : 0, 0u);
    std::vector<uint8_t> alphas(key.alphas ? n : 0, 0u);
    std::vector<uint8_t> sampled(n, 0u);
    // Samples in the overlap are carried over. rect_ and the old lists must stay in place until
    // this is done, since indexOf has to find positions in the old window.
    if (valid_ && key_ == key) {
        const int32_t ox0 = std::max(next.x, rect_.x), oy0 = std::max(next.y, rect_.y);
        const int32_t ox1 = std::min(next.right(), rect_.right()), oy1 = std::min(next.bottom(), rect_.bottom());
        for (int32_t y = oy0; y < oy1; ++y) {
            for (int32_t x = ox0; x < ox1; ++x) {
                const size_t from = indexOf(x, y);
                const size_t to = size_t(y - next.y) * size_t(next.width) + size_t(x - next.x);
                sampled[to] = sampled_[from];
                if (!colours.empty())
                    colours[to] = colours_[from];
                if (!alphas.empty())
                    alphas[to] = alphas_[from];
            }
        }
    } else {
        fills_ = 0;
    }
    rect_ = next;
    colours_ = std::move(colours);
    alphas_ = std::move(alphas);
    sampled_ = std::move(sampled);
    key_ = key;
    valid_ = true;
}

void LassoPaintSampleCache::store(size_t index, uint32_t colour, uint8_t alpha) {
    if (!colours_.empty())
        colours_[index] = colour;
    if (!alphas_.empty())
        alphas_[index] = alpha;
    sampled_[index] = 1;
    // Counts calls, so storing the same index twice adds 2.
    ++fills_;
}

} // namespace vesk
