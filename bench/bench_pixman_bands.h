#pragma once

// pixman as the compositing peer, on the same premultiplied pixels as ours and on as many
// threads: the canvas is cut into bands of rows, each band with images of its own (pixman
// images are not shared between threads), composited one band per worker.
//
// The images are PIXMAN_a8r8g8b8 whatever the byte order of the pixels: the operators
// compared here treat the three colour channels alike, so the result is the same bytes, and
// a8r8g8b8 is the format pixman reads and writes in place. OVER then takes its SSE2
// 8888-on-8888 fast path and MULTIPLY its general path without any format conversion (pixman
// has no dedicated multiply fast path); other formats add a fetch and a store per scanline.
#include "core/parallel_for.h"

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vesk::bench {

class PixmanBands {
public:
    // dst and every source are side x side pixels; threads as parallel::forChunks takes them
    // (1: one band on the calling thread, 0: every hardware thread).
    PixmanBands(uint32_t* dst, const std::vector<uint32_t*>& sources, int side, int threads, float opacity)
        : side_(side), threads_(threads) {
        const int bands = std::max(1, parallel::workerCount(side, threads, 16));
        for (int b = 0; b < bands; ++b) {
            const int y0 = int(int64_t(side) * b / bands), y1 = int(int64_t(side) * (b + 1) / bands);
            Band band;
            band.y0 = y0;
            band.rows = y1 - y0;
            band.dstRows = dst + size_t(y0) * size_t(side);
            band.dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, band.rows, band.dstRows, side * 4);
            for (uint32_t* s : sources)
                band.sources.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, side, band.rows,
                                                                s + size_t(y0) * size_t(side), side * 4));
            if (opacity < 1.0f) {
                const pixman_color_t c{0, 0, 0, uint16_t(opacity * 65535.0f + 0.5f)};
                band.mask = pixman_image_create_solid_fill(&c);
            }
            bands_.push_back(band);
        }
    }
    ~PixmanBands() {
        for (Band& band : bands_) {
            for (pixman_image_t* s : band.sources)
                pixman_image_unref(s);
            if (band.mask)
                pixman_image_unref(band.mask);
            pixman_image_unref(band.dst);
        }
    }
    PixmanBands(const PixmanBands&) = delete;
    PixmanBands& operator=(const PixmanBands&) = delete;

    // Each band: its rows filled with `background` (when asked), then every source composited
    // over them in order.
    void composite(pixman_op_t op, bool fill, uint32_t background) {
        parallel::forChunks(int64_t(bands_.size()), threads_, 1, [&](int64_t begin, int64_t end) {
            for (int64_t b = begin; b < end; ++b) {
                Band& band = bands_[size_t(b)];
                if (fill)
                    std::fill(band.dstRows, band.dstRows + size_t(band.rows) * size_t(side_), background);
                for (pixman_image_t* s : band.sources)
                    pixman_image_composite32(op, s, band.mask, band.dst, 0, 0, 0, 0, 0, 0, side_, band.rows);
            }
        });
    }

    int bandCount() const { return int(bands_.size()); }

private:
    struct Band {
        int y0 = 0;
        int rows = 0;
        uint32_t* dstRows = nullptr;
        pixman_image_t* dst = nullptr;
        std::vector<pixman_image_t*> sources;
        pixman_image_t* mask = nullptr;
    };
    int side_;
    int threads_;
    std::vector<Band> bands_;
};

} // namespace vesk::bench
