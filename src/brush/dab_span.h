#pragma once

#include "core/colour.h"

#include <cstdint>
#include <vector>

namespace vesk {
class TiledCanvas;
}

// The rasteriser's span road: the common dab (an unrotated round tip of one colour, no
// selection, clip, texture, second tip, noise or clone) is painted a row span at a time,
// four pixels at a time with SSE2, the source-over step eight at a time where the processor
// has AVX2 (a scalar build calls the per-pixel formulas of dab_pixel.h instead).
// Source-over with the straight ramp and no dither, the usual case, computes coverage and
// blend in one pass; the other steps compute a coverage row first and then run a paint
// kernel over the row's bytes.
//
// Rows are padded: every row buffer holds paddedLength(n) entries, and a coverage of 0
// marks a pixel the dab does not touch (the pad included), which the paint kernels leave
// as it is.
//
// Which pixels a dab touches, and which lie in its flat core, is decided with the same
// float operations as the per-pixel road, so the same pixels are touched and the same tiles
// created; the coverage row itself is exact. The source-over and tint steps use
// reciprocals and a multiplication by 1/255 where the tile's formulas divide (and the fused
// pass an approximate ramp), which may move a channel by one step of 1/255; the eraser and
// the ceiling mode are exact.
//
// The kernels are pure and reentrant: callers may run them on disjoint rows from several
// threads.
namespace vesk::dabspan {

// One dab the span road paints: what the rasteriser's job says, reduced to the common case.
struct RoundDab {
    enum class Op : uint8_t { Over, Erase, Tint, Raise };

    float x = 0.0f; // centre and radius in pixels
    float y = 0.0f;
    float r = 1.0f;
    int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1; // inclusive pixel box, inside the canvas
    float hardness = 1.0f;                    // effective hardness of the round tip
    float falloff = 0.0f;
    Op op = Op::Over;
    Colour colour;
    float strength = 1.0f; // coverage x strength is the paint amount (before dither)
    float dabOpacity = 1.0f;
    float flow = 1.0f;
    bool dither = false;
    int32_t dabIndex = 0;
};

// Paints the dab into the target's 8-bit tiles, a row span at a time; a tile is created
// only where a pixel is touched, half-float tiles are left alone, and every tile written
// gets one write gate and one write record. Called on the thread that owns the canvas.
//
// Where the processor has AVX2 the source-over kernels run eight pixels at a time; they
// give the same bytes as the four-pixel kernels, which Kernels::FourWide forces (tests
// compare the two).
enum class Kernels : uint8_t { Widest, FourWide };
void paint(const RoundDab& dab, TiledCanvas& target, Kernels kernels = Kernels::Widest);

// The dabs painted in their order, as paint() one after the other would paint them (the same
// bytes, the same tiles created in the same order, the same write records), with the tiles'
// rows shared out over at most maxThreads threads (0: the hardware's): each band of rows
// takes every dab that reaches it in order, and no two bands share a pixel. The tiles are
// fetched and their write gates passed on the calling thread, which owns the canvas.
void paintBatch(const std::vector<RoundDab>& dabs, TiledCanvas& target, int maxThreads,
                Kernels kernels = Kernels::Widest);

// Whether this build and processor run kernels wider than four pixels.
bool wideKernelsAvailable();

inline int paddedLength(int n) {
    return (n + 3) & ~3;
}

// The round tip's profile reduced for the span road. Coverage is > 0 exactly where
// d2 = dx^2 + dy^2 < touchBelow and is 1 (the flat core) where d2 < coreBelow, as the tip's
// own profile decides it for the same d2.
struct RoundProfile {
    float hardness = 1.0f; // as given (the effective hardness)
    float falloff = 0.0f;
    float h = 1.0f;           // clamped to 0..1
    bool exponential = false; // a bent ramp: evaluated pixel by pixel
    float rampScale = 0.0f;   // 1 / (1 - h)
    float touchBelow = 1.0f;
    float coreBelow = 1.0f;
    // The bent ramp's constants, exp(-k) and 1 - exp(-k) for k = 8 x falloff: the tip's
    // profile takes them for every pixel, the span road once per dab, to the same bits.
    float k = 0.0f;
    float expK = 0.0f;
    float expDenom = 1.0f;
};
RoundProfile roundProfile(float hardness, float falloff);

// cov[i] = the round profile at (dx[i], dy), exactly as the tip computes it, 0 where it
// does not touch; entries n .. paddedLength(n) - 1 are set to 0. dx needs paddedLength(n)
// readable entries. Returns whether any cov[i] > 0.
bool roundCoverage(const float* dx, int n, float dy, const RoundProfile& profile, float* cov);

// The paint kernels work on n RGBA8 pixels at p; room (at least n) is how many pixels from
// p may be read and written back unchanged, which lets the last group of a row work in
// place.

// Source-over of colour c at amount[i] (times c.a) on pixels with cov[i] > 0; the stored
// alpha is capped at ceiling.
void over(uint8_t* p, int n, int room, const float* cov, const float* amount, const Colour& c, float ceiling);

// alpha x (1 - amount[i]) on pixels with cov[i] > 0; below 0.001 the pixel is cleared.
void erase(uint8_t* p, int n, int room, const float* cov, const float* amount);

// Moves the colour of non-transparent pixels with cov[i] > 0 toward c by amount[i] x c.a.
void tint(uint8_t* p, int n, int room, const float* cov, const float* amount, const Colour& c);

// The ceiling mode on pixels with cov[i] > 0: the colour becomes c and alpha rises toward
// target at rate cov[i] x flow, with the dither offset of pixel (x + i, y) of dab dabIndex;
// the same bytes as dabpixel::raiseAlphaToward.
void raise(uint8_t* p, int n, int room, const float* cov, const Colour& c, float target, float flow,
           int32_t x, int32_t y, int32_t dabIndex);

} // namespace vesk::dabspan
