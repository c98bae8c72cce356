#pragma once

#include "core/core_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// The edit target's pixels under a lasso paint shape, read once per shape and shared by the
// live preview and the commit: packed RGBA8 colours and alpha bytes of a canvas rectangle,
// each pixel filled on first use. Main thread only; the commit's workers read it while the
// main thread waits for them.
class LassoPaintSampleCache {
public:
    struct Key {
        bool pickupAllLayers = false;
        bool blendOverWhite = false;
        bool colours = false;
        bool alphas = false;
        bool operator==(const Key&) const = default;
    };

    // Makes the cache cover rect with lists for key: kept as it is when it is valid, of the
    // same key and already covers rect; otherwise rect grown by max(128, half its size) on
    // each side and clipped to the canvas, keeping what the old cache had sampled where the
    // two overlap (same key only). An empty result leaves the cache invalid.
    void prepare(const Rect& rect, const Key& key, int canvasWidth, int canvasHeight);
    void invalidate() { valid_ = false; }

    bool isValid() const { return valid_; }
    const Key& key() const { return key_; }
    const Rect& rect() const { return rect_; }
    bool contains(int32_t x, int32_t y) const {
        return valid_ && x >= rect_.x && y >= rect_.y && x < rect_.right() && y < rect_.bottom();
    }
    bool hasColours() const { return valid_ && !colours_.empty(); }
    bool hasAlphas() const { return valid_ && !alphas_.empty(); }
    // The index of a pixel the rectangle contains.
    size_t indexOf(int32_t x, int32_t y) const {
        return size_t(y - rect_.y) * size_t(rect_.width) + size_t(x - rect_.x);
    }
    bool isSampled(size_t index) const { return sampled_[index] != 0; }
    uint32_t colour(size_t index) const { return colours_[index]; }
    uint8_t alpha(size_t index) const { return alphas_[index]; }
    void store(size_t index, uint32_t colour, uint8_t alpha);
    // Pixels filled since the last prepare that made new lists; for tests of the read-once rule.
    uint64_t fills() const { return fills_; }

private:
    Rect rect_;
    std::vector<uint32_t> colours_;
    std::vector<uint8_t> alphas_;
    std::vector<uint8_t> sampled_;
    bool valid_ = false;
    Key key_;
    uint64_t fills_ = 0;
};

} // namespace vesk
